// The reflection natives: the class library's view of classes through
// ixo/reflect/Reflect, ixo/reflect/Method and ixo/reflect/Constructor
// objects, which these natives make and fill field by field from the class
// model. Here so far: looking a type up by name, looking one method or
// constructor up by name and descriptor, and the two marker natives through
// which Method and Constructor objects call their target (the interpreter
// performs those calls, vm/reflected_call.h).
//
// Object layouts, by field (field n is word n of the body):
//   ixo/reflect/Reflect: 1 the ClassRecord's MetaRef (0 for an array type);
//     2 the type name String (a class's internal name; an array type's name
//     as given); 3 the Class object (0 for an array type).
//   ixo/reflect/Method and ixo/reflect/Constructor: vm/reflected_call.h.
//
// Names arrive as Strings and are reduced to 8-bit text (each character's
// low byte). Missing classes, members or access give null; nothing is
// raised. Every native runs on the SystemThread under the VmLock.
#pragma once
#include <cstdint>

#include "vm/class_record.h"
#include "vm/native_binding.h"

namespace ixo {

// Fields of an ixo/reflect/Reflect object.
constexpr uint32_t kReflectRecord = 1;
constexpr uint32_t kReflectTypeName = 2;
constexpr uint32_t kReflectClassObject = 3;
constexpr uint32_t kReflectFields = 3;

// Flags of nativeReflectMethod.
constexpr uint32_t kReflectDeclaredOnly = 0x1;
constexpr uint32_t kReflectInitializersAllowed = 0x8;

// The Method and Constructor classes, looked up (for the system loader) the
// first time either is needed and remembered. A plain record, so tests can
// put it back.
struct ReflectionClasses {
  ClassRecord* method = nullptr;
  ClassRecord* constructor = nullptr;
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

}  // namespace ixo
