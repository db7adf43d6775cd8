#include "vm/exec/library_call.h"

#include <bit>
#include <cassert>
#include <string>

#include "vm/base/word_orders.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/native_access.h"
#include "vm/threads/scheduler.h"

namespace ixo {

namespace {

constexpr ByteView kError = classlib::name("java/lang/Error");

// The 32-bit result word of a one-word return kind.
uint32_t resultWord(int32_t value, char returnLetter) {
  switch (returnLetter) {
    case 'B': return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value)));
    case 'C': return static_cast<uint16_t>(value);
    case 'S': return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
    default: return static_cast<uint32_t>(value);
  }
}

// The message of a native that returned holding the VmLock: its class,
// name and descriptor.
std::string lockLeftHeld(const MethodRecord* method) {
  std::string text = "Native method ";
  if (method != nullptr) {
    ByteView owner = method->owner->name();
    for (int32_t i = 0; i < owner.length; ++i) text += owner.text[i] == '/' ? '.' : owner.text[i];
    ByteView name = method->owner->utf8At(method->nameIndex);
    ByteView descriptor = method->owner->utf8At(method->descriptorIndex);
    text.append(".").append(name.text, static_cast<size_t>(name.length));
    text.append(descriptor.text, static_cast<size_t>(descriptor.length));
  }
  return text + " returned holding the machine lock";
}

}  // namespace

DllNativeCall::DllNativeCall() : NativeCallHandler(kPoolId) {
  initCallEnvironment(environment);
  // A library's function cannot be cancelled: the machine's stop does not
  // wait for it.
  waitedForAtExit = false;
}

void DllNativeCall::fill(MethodRecord* method, const uint32_t* words) {
  this->method = method;
  function = method->native;
  synchronous = (method->vmFlags & kMethodSynchronousNative) != 0;
  bool isStatic = (method->accessFlags & kAccStatic) != 0;
  target = isStatic ? reinterpret_cast<IxoTarget>(method->owner) : IxoTarget{words[0]};
  const uint32_t* next = isStatic ? words : words + 1;
  DescriptorShape shape = descriptorShape(method->owner->utf8At(method->descriptorIndex));
  // The class-file check keeps every method within the 4 bits of its
  // argument words, so a method has fewer parameters than slots.
  assert(shape.parameters < kMaxLibraryParameters);
  for (int32_t i = 0; i < shape.parameters; ++i) {
    slots[i].words[0] = *next++;
    slots[i].words[1] = (method->parameterMask & (1u << i)) != 0 ? *next++ : 0;
  }
  returnLetter = shape.returnLetter;
  ByteView descriptor = method->owner->utf8At(method->descriptorIndex);
  int32_t close = descriptor.lastIndexOf(')');
  returnType = ByteView(descriptor.text + close + 1, descriptor.length - close - 1, false);
}

void DllNativeCall::work() {
  // A native that returns holding the VmLock more often than at its call
  // would keep every other thread out for good: the extra holds go, and
  // the call fails.
  int32_t holds = libraryLockHolds();
  callFunction();
  if (leaveLibraryLockHolds(holds) == 0) return;
  std::string message = lockLeftHeld(method);
  setError(kError.text, ByteView(message.data(), static_cast<int32_t>(message.size()), false));
}

void DllNativeCall::callFunction() {
  result[0] = result[1] = 0;
  IxoEnv* env = &environment.table;
  switch (returnLetter) {
    case 'V':
      functionAs<IxoVoidNative>(function)(env, target, slots);
      return;
    case 'J': {
      int64_t value = functionAs<IxoLongNative>(function)(env, target, slots);
      splitWords(static_cast<uint64_t>(value), wordOrders().longWord, result);
      return;
    }
    case 'F':
      result[0] = std::bit_cast<uint32_t>(functionAs<IxoFloatNative>(function)(env, target, slots));
      return;
    case 'D': {
      double value = functionAs<IxoDoubleNative>(function)(env, target, slots);
      splitWords(std::bit_cast<uint64_t>(value), wordOrders().doubleWord, result);
      return;
    }
    default:
      result[0] = resultWord(functionAs<IxoWordNative>(function)(env, target, slots), returnLetter);
  }
}

void DllNativeCall::storeResult(uint32_t* words) {
  uint32_t exception = takeEnvironmentPending(environment);
  if (exception == 0 && !answersDeclaredType()) {
    raisePending(kClassCastException, returnType);
    return;
  }
  if (exception == 0) {
    words[0] = result[0];
    words[1] = result[1];
    return;
  }
  // Still held, so the trace's String may be made first.
  captureStackTrace(exception, 0);
  raiseObject(exception);
  releaseHeldObject(exception);
}

bool DllNativeCall::answersDeclaredType() const {
  bool reference = returnLetter == 'L' || returnLetter == '[';
  return !reference || referenceFits(result[0], returnType);
}

void DllNativeCall::discard() {
  forgetEnvironmentHolds(environment);
  dropRef();
}

void DllNativeCall::recycle() {
  releaseEnvironmentHolds(environment);
  if (uint32_t left = takeEnvironmentPending(environment)) releaseHeldObject(left);
  environment.thread = nullptr;
  NativeCallHandler::recycle();
}

uint32_t callDllNative(MethodRecord* method, const uint32_t* words) {
  auto* call = takeNativeCallHandler<DllNativeCall>();
  call->environment.thread = threadContexts().running;
  call->fill(method, words);
  return call->call(call->synchronous);
}

}  // namespace ixo
