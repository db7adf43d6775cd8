// Class objects: the java/lang/Class instance of every loaded class, made
// on first use and kept in the class record, and those of primitive and
// array types, kept by type name.
//
// A java/lang/Class instance's fields, by position: 1 the class record's
// MetaRef (0 for a primitive or array type), 2 its name String (interned;
// "Lname;" for a class, the type name with dots for a type), 3 the defining
// loader (0 for the system loader and for types), 4 the name getName
// answers (cached), 5 the class's recycle cache.
//
// Both kinds live as long as the machine: the collector marks the Class
// object of every loaded class and every entry of the type table. A class
// that is unloaded takes its Class object's last root with it.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/class_record.h"
#include "vm/native_binding.h"

namespace ixo {

// The Class object of the class; 0 with an allocation failure pending.
uint32_t classObjectFor(ClassRecord* record);
// The Class object of a primitive or array type by its type name
// ("I", "[I", "[Ljava/lang/String;").
uint32_t classObjectForName(ByteView typeName);
// The Class object of an object's class or array type; 0 for 0.
uint32_t classObjectOfObject(uint32_t handle);
// The class record of a Class object (field 1), or null for a type or for
// anything that is not a Class object.
ClassRecord* classOfClassObject(uint32_t classObject);
// The name java/lang/Class.getName answers: a class's name with dots, a
// primitive type's keyword, an array type's name with dots.
uint32_t classObjectName(uint32_t classObject);
// markObject on the Class object of every type (a collector root).
void markTypeClassObjects();
// Forgets the Class objects of types (with the heap, at tear-down).
void releaseClassObjects();
// The natives over Class objects that running programs need at once:
// Object.getClass, Class.getName, getSuperclass and isInterface.
NativeRows classObjectNatives();

}  // namespace ixo
