// Reflected invocation: ixo/reflect/Method and ixo/reflect/Constructor
// objects call their target through two marker natives whose functions do
// nothing themselves. The interpreter recognises them and asks this module
// to prepare the call: the ixo/sys/Wrapper arguments become argument
// words, the method is selected, and the call is either made at once (a
// native target) or handed back, so that the interpreter runs the target's
// frame on the same green thread behind a marker link: its result is boxed
// into the result wrapper (methods) or replaced by the new object
// (constructors) when that frame returns.
//
// Runs under the VmLock.
#pragma once
#include <array>
#include <cstdint>

#include "vm/classes/class_record.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// Marker bits of a FrameLink's operand word (vm/exec/interpreter.h): the frame
// runs a Method invocation (its result is boxed into the wrapper that is
// the marker native's last argument) or a Constructor invocation (its
// result is the new object, kept on the native root stack meanwhile).
constexpr uint32_t kMethodMarkerLink = 0x80000000;
constexpr uint32_t kConstructorMarkerLink = 0x40000000;

// The most argument words of a reflected call: a method's declared
// parameters take at most 15 words (the 4-bit count of its VM flags), and a
// receiver or new object one more.
constexpr uint32_t kMaxReflectedCallWords = 16;

// A prepared reflected call. count < 0: the call is done and `result` is
// the marker native's result. Otherwise the interpreter runs `method` of
// `owner` with the `count` first words of `words`. The words are held in
// place, not on the C++ heap: the interpreter leaves the block that holds a
// ReflectedCall by computed goto, which runs no destructor.
struct ReflectedCall {
  uint32_t result = 0;
  ClassRecord* owner = nullptr;
  MethodRecord* method = nullptr;
  std::array<uint32_t, kMaxReflectedCallWords> words{};
  int32_t count = -1;
};

// The two marker natives (their functions do nothing; the interpreter
// tells them apart by these addresses).
uint32_t nativeMethodInvokeMarker(uint32_t* args);
uint32_t nativeConstructorNewInstanceMarker(uint32_t* args);

// Prepares a Method invocation from the marker's argument words: the
// Method object, the receiver (null for a static method), the Wrapper
// array of arguments, the result Wrapper. An instance method runs the
// method a call of it selects on the receiver (selectMethod), unless the
// access word has kAccessExactCall; a static one selected (a subclass
// recompiled to make the method static) or conflicting default methods
// raise java/lang/IncompatibleClassChangeError. Refused, with result 0
// and nothing raised: a Method object whose record word does not check, no
// receiver or none that has the method, an abstract target or one that is
// not public while the Method's access word is neither public nor
// accessible (java/lang/Object's finalize is exempt: the finaliser calls
// every finalize through it), and a null argument array. Any other argument
// array that is not an object array or does not give
// exactly the method's argument words raises
// java/lang/IllegalArgumentException "wrong number of arguments", and
// nothing runs. A target without bytecode runs at once and the result is
// the result Wrapper.
ReflectedCall invokeReflectedMethod(const uint32_t* markerArgs);
// Prepares a Constructor invocation: the Constructor object and the
// Wrapper array of arguments; the new object is word 0. Refused like a
// method call when the record is not an instance initialiser, the arguments
// do not fit (raising as for a method, before any instance is made) or no
// instance can be made (an abstract class or an interface;
// a failed allocation leaves its exception pending). A bytecode
// constructor's new object stays on the native root stack until its frame
// returns; a native one runs at once and the result is the new object.
ReflectedCall newReflectedInstance(const uint32_t* markerArgs);
// Stores result words into a Wrapper by its type letter; answers the words
// used. 'B', 'C', 'I', 'S', 'Z': the word sign-extended into the 64-bit
// value (the letter stays); 'J': two words into the 64-bit value; 'D': two
// words into the double; 'F': the float word widened into the double; 'V':
// nothing (1); any other letter: the word becomes the object value. A
// handle that is not a Wrapper takes nothing (0).
uint32_t wrapperSetValue(uint32_t wrapper, const uint32_t* words);
// The words of a Wrapper's value by its type letter (1 or 2), into words:
// 'B', 'C', 'I', 'S', 'Z' the low word of the 64-bit value; 'J' its two
// words; 'D' the double's two words; 'F' the double narrowed to a float;
// any other letter the object value. A handle that is not a Wrapper gives
// one word 0.
uint32_t wrapperGetValue(uint32_t wrapper, uint32_t* words);
// The argument words a Wrapper array stands for: 2 for each element of
// type 'J' or 'D', 1 for every other element (nulls and non-Wrappers
// included); 0 when the handle is not an object array.
uint32_t countWrapperSlots(uint32_t wrapperArray);

// Fields of ixo/reflect/Method and ixo/reflect/Constructor objects (the
// reflection natives fill them, a reflected call reads them).
constexpr uint32_t kMethodObjectRecord = 1;           // the MethodRecord's MetaRef
constexpr uint32_t kMethodObjectDeclaringRecord = 2;  // the declaring ClassRecord's MetaRef
constexpr uint32_t kMethodObjectReturnType = 3;       // the letter after ')'
constexpr uint32_t kMethodObjectDescriptor = 4;       // String
constexpr uint32_t kMethodObjectAccess = 5;           // the record's access flags, see below
constexpr uint32_t kMethodObjectDeclaringClass = 6;   // Class object
constexpr uint32_t kMethodObjectReflect = 7;          // the Reflect it came from
constexpr uint32_t kMethodObjectName = 8;             // String
constexpr uint32_t kMethodObjectFields = 8;
// Bits of the access word that allow calling a method whose record is not
// public: the public bit, and the accessible bit the class library sets.
constexpr uint32_t kAccessPublic = 0x0001;
constexpr uint32_t kAccessAccessible = 0x10000000;
// The bit of the machine's own Method objects (calls into the machine from
// other OS threads): the record runs as it is on a receiver of its class,
// without dispatch and whatever its access, an instance initialiser
// included, as a direct call would run it.
constexpr uint32_t kAccessExactCall = 0x20000000;

// The body of a language object that must be an instance with at least
// `fields` fields (the toolkit's check, vm/heap/native_access.h); null for
// anything else.
uint32_t* instanceFields(uint32_t handle, uint32_t fields);

}  // namespace ixo
