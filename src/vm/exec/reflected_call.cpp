#include "vm/exec/reflected_call.h"

#include <bit>
#include <cassert>
#include <cstddef>

#include "vm/base/core_classes.h"
#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/classes/method_selection.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

constexpr ByteView kWrongArgumentCountMessage = classlib::name("wrong number of arguments");

// Fields of an ixo/sys/Wrapper (vm/heap/native_access.h).
constexpr uint32_t kWrapperType = 1;
constexpr uint32_t kWrapperObject = 2;
constexpr uint32_t kWrapperLong = 3;    // two words in wordOrders().longWord
constexpr uint32_t kWrapperDouble = 5;  // two words in wordOrders().doubleWord

// The toolkit's check of an instance and its field count.
class InstanceFields : public ObjectRef {
 public:
  explicit InstanceFields(uint32_t handle) : ObjectRef(handle) {}
  uint32_t* body(uint32_t fields) const { return instanceBody(fields); }
};

uint32_t* wrapperBody(uint32_t wrapper) { return instanceFields(wrapper, WrapperRef::kFields); }

double wrapperDouble(const uint32_t* body) {
  return std::bit_cast<double>(joinWords(body + kWrapperDouble, wordOrders().doubleWord));
}

// ---- Arguments ----

// The elements of an object array, null for anything else (a null or
// forged handle, a primitive array, an array of arrays).
const uint32_t* wrapperElements(uint32_t wrapperArray, int32_t& length) {
  uint32_t* body = checkedObjectBody(wrapperArray);
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != kTypeObject) return nullptr;
  length = arrayHeader(body)->length;
  return arrayElements<uint32_t>(body);
}

uint32_t wrapperSlots(uint32_t wrapper) {
  const uint32_t* body = wrapperBody(wrapper);
  return body != nullptr && (body[kWrapperType] == 'J' || body[kWrapperType] == 'D') ? 2 : 1;
}

// Whether the Wrapper array supplies exactly the method's argument words
// (the receiver not counted). A method never runs with words missing or
// extra, which would leave stale stack words in its locals: anything but a
// null array that does not fit raises java/lang/IllegalArgumentException.
// A null array is refused quietly.
bool argumentsFit(const MethodRecord* method, uint32_t wrapperArray) {
  if (wrapperArray == 0) return false;
  int32_t length = 0;
  if (wrapperElements(wrapperArray, length) != nullptr && countWrapperSlots(wrapperArray) == method->argumentWords()) {
    return true;
  }
  raisePending(kIllegalArgumentException, kWrongArgumentCountMessage);
  return false;
}

// Appends the words of each Wrapper of the array, in order, to the call's
// words, which argumentsFit has found room for.
void appendWrapperWords(uint32_t wrapperArray, ReflectedCall& call) {
  int32_t length = 0;
  const uint32_t* elements = wrapperElements(wrapperArray, length);
  uint32_t at = static_cast<uint32_t>(call.count);
  for (int32_t i = 0; elements != nullptr && i < length; ++i) {
    uint32_t value[2];
    uint32_t words = wrapperGetValue(elements[i], value);
    assert(at + words <= kMaxReflectedCallWords);
    for (uint32_t k = 0; k < words; ++k) call.words[at++] = value[k];
  }
  call.count = static_cast<int32_t>(at);
}

// ---- Targets ----

struct ReflectedMethod {
  MethodRecord* record = nullptr;
  uint32_t access = 0;
};

// The method record and access word of a Method or Constructor object; a
// null record when the object has no such fields or its record word does
// not check.
ReflectedMethod reflectedMethod(uint32_t object) {
  const uint32_t* body = instanceFields(object, kMethodObjectAccess);
  if (body == nullptr) return {};
  return {checkedMethodRecord(body[kMethodObjectRecord]), body[kMethodObjectAccess]};
}

// Whether the receiver's class (null for an array) is the method's class,
// a subclass or an implementation of it: only then may the call run, or
// another class's method of the same name would.
bool receiverOfOwner(ClassRecord* receiverClass, ClassRecord* owner) {
  if (receiverClass == nullptr) return sameText(owner->name(), classlib::kObject);
  return isAssignableFrom(receiverClass, owner);
}

// The method a call on the receiver runs, selected as invokevirtual and
// invokeinterface select it (selectMethod). Null for no receiver, a
// receiver that is not of the method's class, or no such method; null with
// java/lang/IncompatibleClassChangeError pending when the selected method
// is static (a subclass recompiled to make it static) or the receiver's
// default methods conflict.
MethodRecord* receiverTarget(MethodRecord* method, uint32_t receiver) {
  const uint32_t* body = checkedObjectBody(receiver);
  if (body == nullptr) return nullptr;
  ClassRecord* receiverClass = isArrayBody(body) ? nullptr : bodyClass(body);
  if (!receiverOfOwner(receiverClass, method->owner)) return nullptr;
  const MethodRecord* selected = selectMethod(receiverClass, method);
  if (selected != nullptr && (selected->accessFlags & kAccStatic) != 0) {
    raisePending(kIncompatibleClassChangeError, selected->owner->utf8At(selected->nameIndex));
    return nullptr;
  }
  return const_cast<MethodRecord*>(selected);
}

// The method itself for an exact call: the receiver must be of its class
// (its fields are read), and nothing is looked up again.
MethodRecord* exactTarget(MethodRecord* method, uint32_t receiver) {
  const uint32_t* body = checkedObjectBody(receiver);
  if (body == nullptr) return nullptr;
  return receiverOfOwner(isArrayBody(body) ? nullptr : bodyClass(body), method->owner) ? method : nullptr;
}

// Abstract methods are never called; a method whose record is not public
// only when the Method object's access word is public, accessible or
// exact.
bool callAllowed(const MethodRecord* method, uint32_t access) {
  if ((method->accessFlags & kAccAbstract) != 0) return false;
  return (method->accessFlags & kAccessPublic) != 0 ||
         (access & (kAccessPublic | kAccessAccessible | kAccessExactCall)) != 0;
}

bool isConstructor(const MethodRecord* method) {
  return (method->vmFlags & kMethodInitializer) != 0 && (method->accessFlags & kAccStatic) == 0;
}

// Bytecode runs in a frame the interpreter pushes; everything else (a
// native, a method without code) is called at once.
bool runsAsBytecode(const MethodRecord* method) { return (method->accessFlags & kAccNative) == 0 && method->hasCode(); }

// Starts a prepared call of the method: its argument words follow (the
// receiver or new object first, when `first` is given).
void startCall(ReflectedCall& call, MethodRecord* method, const uint32_t* first) {
  call.owner = method->owner;
  call.method = method;
  call.count = 0;
  if (first != nullptr) call.words[call.count++] = *first;
}

// Calls the target of a prepared call now (a direct call), its result words
// into resultWords; the call is then done.
void callNow(ReflectedCall& call, uint32_t* resultWords) {
  interpret(call.owner, call.method, call.words.data(), static_cast<uint32_t>(call.count), &resultWords[0], nullptr);
  resultWords[1] = NativeResult::words[1];
  call.count = -1;
}

}  // namespace

uint32_t nativeMethodInvokeMarker(uint32_t* /*args*/) { return 0; }
uint32_t nativeConstructorNewInstanceMarker(uint32_t* /*args*/) { return 0; }

uint32_t* instanceFields(uint32_t handle, uint32_t fields) { return InstanceFields(handle).body(fields); }

uint32_t wrapperGetValue(uint32_t wrapper, uint32_t* words) {
  const uint32_t* body = wrapperBody(wrapper);
  if (body == nullptr) {
    words[0] = 0;
    return 1;
  }
  switch (body[kWrapperType]) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      words[0] = static_cast<uint32_t>(joinWords(body + kWrapperLong, wordOrders().longWord));
      return 1;
    case 'J':
      splitWords(joinWords(body + kWrapperLong, wordOrders().longWord), wordOrders().longWord, words);
      return 2;
    case 'D':
      splitWords(joinWords(body + kWrapperDouble, wordOrders().doubleWord), wordOrders().doubleWord, words);
      return 2;
    case 'F':
      words[0] = std::bit_cast<uint32_t>(static_cast<float>(wrapperDouble(body)));
      return 1;
    default:
      words[0] = body[kWrapperObject];
      return 1;
  }
}

uint32_t wrapperSetValue(uint32_t wrapper, const uint32_t* words) {
  uint32_t* body = wrapperBody(wrapper);
  if (body == nullptr) return 0;
  switch (body[kWrapperType]) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      splitWords(static_cast<uint64_t>(int64_t{static_cast<int32_t>(words[0])}), wordOrders().longWord, body + kWrapperLong);
      return 1;
    case 'V':
      return 1;
    case 'J':
      splitWords(joinWords(words, wordOrders().longWord), wordOrders().longWord, body + kWrapperLong);
      return 2;
    case 'D':
      splitWords(joinWords(words, wordOrders().doubleWord), wordOrders().doubleWord, body + kWrapperDouble);
      return 2;
    case 'F': {
      double widened = std::bit_cast<float>(words[0]);
      splitWords(std::bit_cast<uint64_t>(widened), wordOrders().doubleWord, body + kWrapperDouble);
      return 1;
    }
    default:
      body[kWrapperObject] = words[0];
      return 1;
  }
}

uint32_t countWrapperSlots(uint32_t wrapperArray) {
  int32_t length = 0;
  const uint32_t* elements = wrapperElements(wrapperArray, length);
  uint32_t slots = 0;
  for (int32_t i = 0; elements != nullptr && i < length; ++i) slots += wrapperSlots(elements[i]);
  return slots;
}

ReflectedCall invokeReflectedMethod(const uint32_t* markerArgs) {
  // Copied first: a target called now runs on the word stack that holds
  // the marker's words, and may grow it.
  const uint32_t methodObject = markerArgs[0];
  const uint32_t receiver = markerArgs[1];
  const uint32_t arguments = markerArgs[2];
  const uint32_t resultWrapper = markerArgs[3];
  ReflectedCall call;
  ReflectedMethod reflected = reflectedMethod(methodObject);
  MethodRecord* method = reflected.record;
  if (method == nullptr) return call;
  // The finaliser calls every object's finalize through Object's, whatever
  // its access.
  bool trusted = method == coreClasses().objectFinalize;
  bool isStatic = (method->accessFlags & kAccStatic) != 0;
  if (!isStatic) {
    method = (reflected.access & kAccessExactCall) != 0 ? exactTarget(method, receiver) : receiverTarget(method, receiver);
  }
  if (method == nullptr || (!trusted && !callAllowed(method, reflected.access)) || !argumentsFit(method, arguments)) {
    return call;
  }
  startCall(call, method, isStatic ? nullptr : &receiver);
  appendWrapperWords(arguments, call);
  if (runsAsBytecode(method)) return call;
  uint32_t resultWords[2] = {};
  callNow(call, resultWords);
  call.result = resultWrapper;
  // A target that raised leaves the wrapper as it was.
  if (method->returnWords() > 0 && !exceptionPending()) wrapperSetValue(resultWrapper, resultWords);
  return call;
}

ReflectedCall newReflectedInstance(const uint32_t* markerArgs) {
  const uint32_t constructorObject = markerArgs[0];
  const uint32_t arguments = markerArgs[1];
  ReflectedCall call;
  MethodRecord* constructor = reflectedMethod(constructorObject).record;
  if (constructor == nullptr || !isConstructor(constructor) || !argumentsFit(constructor, arguments)) return call;
  // An abstract class or an interface gives no instance, and nothing is
  // raised; a failed allocation leaves its exception pending.
  uint32_t object = newInstance(constructor->owner);
  if (object == 0 || !pushNativeRoot(object)) return call;
  startCall(call, constructor, &object);
  // The array's body is read after the allocation, which may have moved it.
  appendWrapperWords(arguments, call);
  if (runsAsBytecode(constructor)) return call;
  uint32_t resultWords[2] = {};
  callNow(call, resultWords);
  popNativeRoot();
  call.result = object;
  return call;
}

}  // namespace ixo
