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
// A type is known by one Class object whatever form its name is asked in:
// the type table is keyed by the name with slashes ("[Ljava/lang/String;"),
// so the class files' descriptors, an array's type and Class.forName's
// dotted names meet in one entry.
//
// The natives of java/lang/Class live here too: loading by name (the
// caller's loader is asked when the system loader has no such class),
// names, superclass, interfaces, member classes, modifiers, the loader.
//
// Both kinds live as long as the machine: the collector marks the Class
// object of every loaded class and every entry of the type table. A class
// that is unloaded takes its Class object's last root with it.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/string.h"
#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// The Class object of the class; 0 with an allocation failure pending.
uint32_t classObjectFor(ClassRecord* record);
// A new Class[] filled with the Class objects of the records (null entries
// stay null); 0 with an allocation failure pending.
uint32_t classArray(const std::vector<ClassRecord*>& records);
// The Class object of a primitive or array type by its type name
// ("I", "[I", "[Ljava/lang/String;" or "[Ljava.lang.String;").
uint32_t classObjectForName(ByteView typeName);
// The Class object of an object's class or array type; 0 for 0.
uint32_t classObjectOfObject(uint32_t handle);
// The class record of a Class object (field 1), or null for a type, for
// anything that is not a java/lang/Class, and for a field that names no
// class of the tables (reflection can write it). Every reading of a Class
// object's record goes through here.
ClassRecord* classOfClassObject(uint32_t classObject);
// The name java/lang/Class.getName answers: a class's name with dots, a
// primitive type's keyword, an array type's name with dots.
uint32_t classObjectName(uint32_t classObject);
// markObject on the Class object of every type (a collector root).
void markTypeClassObjects();
// Forgets the Class objects of types (with the heap, at tear-down).
void releaseClassObjects();
// Object.getClass and the natives of java/lang/Class.
NativeRows classObjectNatives();

// ---- The natives of java/lang/Class (receiver first) ----

// Class.forName(name): '.' or '/' separated; a class of the system loader,
// else of the calling class's user loader; an array type whose element
// class exists. Null name: java/lang/NullPointerException; anything else
// not found: java/lang/ClassNotFoundException with the name.
uint32_t nativeForName(uint32_t* args);
// The same for the characters start .. end - 1 of the String; a range that
// String.substring would refuse raises what it raises
// (java/lang/StringIndexOutOfBoundsException).
uint32_t nativeForNameRange(uint32_t* args);
// The Class of a type name without looking anything up; of one letter.
uint32_t nativeClassForName(uint32_t* args);
uint32_t nativeClassForPrimitive(uint32_t* args);
// The Class of each direct interface (null for one that does not resolve);
// null for a type.
uint32_t nativeClassInterfaces(uint32_t* args);
// The member classes the InnerClasses attribute names with this class as
// their outer class, in attribute order.
uint32_t nativeClassInnerClasses(uint32_t* args);
// isAssignableFrom(other) of two classes; false for types and null.
uint32_t nativeClassIsAssignableFrom(uint32_t* args);
// The access flags as stored (a packed class shows kAccPacked); 0x0411
// (public final abstract) for a type.
uint32_t nativeClassModifiers(uint32_t* args);
// The defining user loader; null for the system loader, packed classes and
// types.
uint32_t nativeClassLoader(uint32_t* args);
// The Class of the superclass: null for java/lang/Object, interfaces and
// primitive types; java/lang/Object's for an array type.
uint32_t nativeClassSuperclass(uint32_t* args);

}  // namespace ixo
