// The reflection natives: the class library's view of classes through
// ixo/reflect/Reflect, ixo/reflect/Field, ixo/reflect/Method and
// ixo/reflect/Constructor objects, which these natives make and fill field
// by field from the class model; field access through ixo/sys/Wrapper
// objects; the declared exceptions of a method; class definition by a
// language class loader; and the two marker natives through which Method
// and Constructor objects call their target (the interpreter performs those
// calls, vm/exec/reflected_call.h). The natives of java/lang/Class live with the
// Class objects (vm/heap/class_objects.h).
//
// Object layouts, by field (field n is word n of the body):
//   ixo/reflect/Reflect: 1 the ClassRecord's MetaRef (0 for an array type);
//     2 the type name String (a class's internal name; an array type's name
//     as given); 3 the Class object (0 for an array type).
//   ixo/reflect/Field: 1 the FieldRecord's MetaRef; 2 the type letter (the
//     descriptor's first character); 3 the descriptor String; 4 the access
//     word (the record's flags; made public when accessibility is asked);
//     5 the declaring Class; 6 the Reflect it came from; 7 the name String.
//   ixo/reflect/Method and ixo/reflect/Constructor: vm/exec/reflected_call.h.
//
// Names arrive as Strings and are reduced to 8-bit text (each character's
// low byte). Missing classes, members or access give null; nothing is
// raised. Every native runs on the SystemThread under the VmLock.
#pragma once
#include <cstdint>

#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// Fields of an ixo/reflect/Reflect object.
constexpr uint32_t kReflectRecord = 1;
constexpr uint32_t kReflectTypeName = 2;
constexpr uint32_t kReflectClassObject = 3;
constexpr uint32_t kReflectFields = 3;

// Fields of an ixo/reflect/Field object.
constexpr uint32_t kFieldObjectRecord = 1;
constexpr uint32_t kFieldObjectType = 2;
constexpr uint32_t kFieldObjectDescriptor = 3;
constexpr uint32_t kFieldObjectAccess = 4;
constexpr uint32_t kFieldObjectDeclaringClass = 5;
constexpr uint32_t kFieldObjectReflect = 6;
constexpr uint32_t kFieldObjectName = 7;
constexpr uint32_t kFieldObjectFields = 7;

// Flags of nativeReflectField and nativeReflectMethod.
constexpr uint32_t kReflectDeclaredOnly = 0x1;
constexpr uint32_t kReflectMakeAccessible = 0x4;
constexpr uint32_t kReflectInitializersAllowed = 0x8;

// The Field, Method and Constructor classes, looked up (for the system loader) the
// first time either is needed and remembered for as long as the machine's
// memory is not released (vmMemoryReleases). A plain record, so tests can
// put it back.
struct ReflectionClasses {
  ClassRecord* field = nullptr;
  ClassRecord* method = nullptr;
  ClassRecord* constructor = nullptr;
  uint32_t releases = 0;
};
ReflectionClasses& reflectionClasses();

NativeRows reflectionNatives();

// ---- The natives ----

// Type name String: a new Reflect, or null. A name beginning with '[' and
// longer than two characters is an array type: no class record, the given
// String as type name. Any other name is a class's: '.' becomes '/', a
// trailing ';' drops the first and last characters (an L...; descriptor),
// and the class must be found for the system loader and defined by it. An
// empty or null name gives null.
uint32_t nativeReflectForName(uint32_t* args);
// Reflect (receiver), name String, descriptor String, flags, constructor
// flag, Method or Constructor object or null: the method of that name and
// descriptor (a descriptor ending with ')' matches any return type), in the
// Reflect's class only with flag kReflectDeclaredOnly or for a constructor,
// else also through its superclasses and interfaces. A constructor request
// takes only initialisers; a method request refuses them unless
// kReflectInitializersAllowed is set. The given object (which must be a
// Method, or a Constructor for a constructor request), or a new one, is
// filled and answered; null when nothing fits.
uint32_t nativeReflectMethod(uint32_t* args);
// Reflect, declared-only flag: the Field objects of the class's own fields,
// or of the public fields of the class and its superclasses (from the class
// upwards), each class counted only when it is itself public.
uint32_t nativeReflectFields(uint32_t* args);
// Reflect, name String, flags, Field object: fills the Field with the field
// of that name. With kReflectDeclaredOnly the class's own field of any
// access; else with kReflectMakeAccessible the nearest one of any access in
// the class and its superclasses; else the public field a public class
// declares, searched as Class.getField searches: the class's own, then its
// superinterfaces' (depth first, in declaration order), then the
// superclass's in the same way. With kReflectMakeAccessible the access word
// is made public. True when the Field was filled.
uint32_t nativeReflectField(uint32_t* args);
// Reflect, declared-only flag, constructors flag: the Method or Constructor
// objects of the class (below, in reflection_natives.cpp).
uint32_t nativeReflectMethods(uint32_t* args);
// Field, target object, Wrapper: moves the field's value into the Wrapper
// (get) or out of it (set) by the field's type letter, which the Wrapper
// takes. 0 (nothing moved) for a Field that does not check, no Wrapper, a
// field and Field access word that are both not public, or an instance
// field without a target. A target whose class neither declares nor
// inherits the field raises java/lang/IllegalArgumentException; so does a
// set of an object that the field's type cannot hold. Static fields
// initialise their class first.
uint32_t nativeFieldGet(uint32_t* args);
uint32_t nativeFieldSet(uint32_t* args);
// Method or Constructor object: a Class[] of its declared exceptions in
// list order; null with the resolution's exception pending when one does
// not resolve.
uint32_t nativeMethodExceptionTypes(uint32_t* args);
// Loader (receiver), name String, byte[], offset, length: defines the class
// from a copy of the bytes for the loader and answers its Class object.
// A null name or array: java/lang/NullPointerException; a negative offset
// or length or a range beyond the array:
// java/lang/ArrayIndexOutOfBoundsException; a failed definition raises as
// the class-file reader does.
uint32_t nativeDefineClass(uint32_t* args);

}  // namespace ixo
