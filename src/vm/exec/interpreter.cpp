#include "vm/exec/interpreter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "vm/base/core_classes.h"
#include "vm/base/word_orders.h"
#include "vm/classes/code_check.h"
#include "vm/classes/linker.h"
#include "vm/classes/method_selection.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/opcodes.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/library_call.h"
#include "vm/exec/numeric_conversions.h"
#include "vm/exec/quick_code.h"
#include "vm/exec/reflected_call.h"
#include "vm/exec/thread_roots.h"
#include "vm/exec/thread_slices.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

static_assert(std::endian::native == std::endian::little, "two-word values are kept low word first");

InterpreterState& interpreterState() {
  static constinit InterpreterState state{};
  return state;
}

namespace {

constexpr ByteView kNoMessage = classlib::name("");

// ---- Words ----

float wordToFloat(uint32_t word) { return std::bit_cast<float>(word); }
uint32_t floatToWord(float value) { return std::bit_cast<uint32_t>(value); }
int64_t readLong(const uint32_t* words) {
  int64_t value;
  std::memcpy(&value, words, sizeof value);
  return value;
}
void writeLong(uint32_t* words, int64_t value) { std::memcpy(words, &value, sizeof value); }
double readDouble(const uint32_t* words) {
  double value;
  std::memcpy(&value, words, sizeof value);
  return value;
}
void writeDouble(uint32_t* words, double value) { std::memcpy(words, &value, sizeof value); }

// Two words move as one 8-byte store, read as two 4-byte loads: a later
// 8-byte load of a long or double must not meet two 4-byte stores, and
// 4-byte loads are served by whatever store wrote the words (the two words
// of dup2 may be two ints that were pushed one by one).
void copyWords2(uint32_t* to, const uint32_t* from) {
  uint64_t value = uint64_t{from[0]} | uint64_t{from[1]} << 32;
  std::memcpy(to, &value, 8);
}

int32_t signed16(const uint8_t* p) { return static_cast<int16_t>(bigEndian16(p)); }
int32_t signed32(const uint8_t* p) { return static_cast<int32_t>(bigEndian32(p)); }

// ---- Arithmetic without undefined behaviour ----

// Division by -1 negates with wrapping, so the smallest value divided by -1
// stays itself and its remainder is 0. The divisor is not 0.
template <typename Int>
Int divide(Int a, Int b) {
  using Unsigned = std::make_unsigned_t<Int>;
  return b == -1 ? static_cast<Int>(Unsigned{0} - static_cast<Unsigned>(a)) : a / b;
}
template <typename Int>
Int remainder(Int a, Int b) {
  return b == -1 ? 0 : a % b;
}
template <typename Int>
Int wrapAdd(Int a, Int b) {
  using Unsigned = std::make_unsigned_t<Int>;
  return static_cast<Int>(static_cast<Unsigned>(a) + static_cast<Unsigned>(b));
}
template <typename Int>
Int wrapSub(Int a, Int b) {
  using Unsigned = std::make_unsigned_t<Int>;
  return static_cast<Int>(static_cast<Unsigned>(a) - static_cast<Unsigned>(b));
}
template <typename Int>
Int wrapMul(Int a, Int b) {
  using Unsigned = std::make_unsigned_t<Int>;
  return static_cast<Int>(static_cast<Unsigned>(a) * static_cast<Unsigned>(b));
}
template <typename Float>
int32_t compareFloats(Float a, Float b, int32_t unordered) {
  if (a > b) return 1;
  if (a < b) return -1;
  return a == b ? 0 : unordered;
}

// ---- The word stack ----

// Grows the stack until `words` more fit above its depth: each step to
// 4 * capacity + 1000 bytes, at most the limit. False with
// java/lang/StackOverflowError pending when it cannot grow further.
bool ensureRoom(WordStack& stack, uint32_t words) {
  while (stack.depth + words >= stack.capacity) {
    uint32_t bytes = std::min(4 * stack.capacity + kWordStackGrowthBytes, kWordStackLimitBytes);
    uint32_t capacity = bytes / 4;
    auto* base = capacity > stack.capacity ? static_cast<uint32_t*>(std::calloc(capacity, 4)) : nullptr;
    if (base == nullptr) {
      raisePending(kStackOverflowError, kNoMessage);
      return false;
    }
    if (stack.base != nullptr) std::memcpy(base, stack.base, size_t{stack.capacity} * 4);
    std::free(stack.base);
    stack.base = base;
    stack.capacity = capacity;
  }
  return true;
}

// Argument words may lie in the stack itself (a native calling back in
// with its own arguments): they are then taken by index, which survives
// the stack's growth.
void argumentsByIndex(const WordStack& stack, const uint32_t*& args, uint32_t& argsIndex) {
  if (args != nullptr && args >= stack.base && args < stack.base + stack.capacity) {
    argsIndex = static_cast<uint32_t>(args - stack.base);
    args = nullptr;
  }
}

FrameLink* linkAt(WordStack& stack, uint32_t index) { return reinterpret_cast<FrameLink*>(stack.base + index); }

// The method of the caller of the frame whose link lies at linkIndex: the
// caller's method word, two below the link.
MethodRecord* callerMethod(const WordStack& stack, uint32_t linkIndex) {
  return decodeMetaRef<MethodRecord>(stack.base[linkIndex - kFrameTrailerWords]);
}

// Checks the method's code before its first run and makes the copy it runs
// (vm/exec/quick_code.h); false with an exception pending when it fails.
bool prepareCode(MethodRecord* method) {
  if (method->codeCheck == CodeCheck::kPassed) return true;
  if (!checkCode(method)) return false;
  makeQuickCode(method);
  return true;
}

// Writes the method and class words that end a bytecode frame.
void writeFrameTrailer(uint32_t* trailer, const MethodRecord* method) {
  trailer[0] = encodeMetaRef(method);
  trailer[1] = encodeMetaRef(method->owner);
}

// Builds a bytecode frame for the method at the stack's depth: the link,
// the argument words (from `args`, or, when it is null, from stack index
// argsIndex) and the method and class words.
// The operand words are cleared while an exception is in hand, so they keep
// no object alive. Returns the new frame's locals index, or 0 with an
// exception pending (code that fails its check, no room).
uint32_t pushBytecodeFrame(WordStack& stack, MethodRecord* method, const FrameLink& link, const uint32_t* args,
                           uint32_t argsIndex, uint32_t count) {
  if (!prepareCode(method)) return 0;
  argumentsByIndex(stack, args, argsIndex);
  if (!ensureRoom(stack, bytecodeFrameWords(method))) return 0;
  uint32_t linkIndex = stack.depth;
  *linkAt(stack, linkIndex) = link;
  uint32_t* locals = stack.base + linkIndex + kLinkWords;
  uint32_t words = std::min<uint32_t>(count, method->maxLocals);
  std::memmove(locals, args != nullptr ? args : stack.base + argsIndex, size_t{words} * 4);
  uint32_t* trailer = locals + method->maxLocals + method->maxStack;
  if (heap().exceptionInHand != 0) std::memset(locals + method->maxLocals, 0, size_t{method->maxStack} * 4);
  writeFrameTrailer(trailer, method);
  stack.depth = linkIndex + bytecodeFrameWords(method);
  return linkIndex + kLinkWords;
}

// ---- Monitors ----

constexpr ByteView kNoMethodMonitorMessage = classlib::name("No monitor found for synchronized method");
constexpr ByteView kSystemThreadWaitMessage = classlib::name("System Thread should not wait!");
constexpr ByteView kSystemThreadOwnerMessage = classlib::name("System Thread should have owned the monitor!");

// The thread monitors act for: the running green thread, else the system
// Thread's context (direct calls).
VmThread* actingThread(VmThread* thread) { return thread != nullptr ? thread : systemThreadContext(); }

// The monitor of a synchronized method: its class's for a static method,
// the receiver's otherwise.
ObjectMonitor* methodMonitor(const MethodRecord* method, const uint32_t* args) {
  if ((method->accessFlags & kAccStatic) != 0) return getClassMonitor(method->owner);
  return getObjectMonitor(args[0]);
}

// Enters the monitor of a synchronized method (any other method has none):
// kQueued when the thread must wait for it, kCannotWait with an exception
// pending when it cannot be entered.
MonitorEntry enterMethodMonitor(const MethodRecord* method, const uint32_t* args, VmThread* thread) {
  if ((method->accessFlags & kAccSynchronized) == 0) return MonitorEntry::kAcquired;
  ObjectMonitor* monitor = methodMonitor(method, args);
  VmThread* acting = actingThread(thread);
  if (monitor == nullptr || acting == nullptr) {
    raisePending(kVirtualMachineError, kNoMethodMonitorMessage);
    return MonitorEntry::kCannotWait;
  }
  MonitorEntry entry = enterMonitor(acting, monitor);
  if (entry == MonitorEntry::kCannotWait) raisePending(kInvalidThreadException, kNoMessage);
  return entry;
}

// Leaves the monitor of a synchronized method; false when the thread did
// not own it.
bool exitMethodMonitor(const MethodRecord* method, const uint32_t* args, VmThread* thread) {
  if ((method->accessFlags & kAccSynchronized) == 0) return true;
  ObjectMonitor* monitor = methodMonitor(method, args);
  VmThread* acting = actingThread(thread);
  return monitor != nullptr && acting != nullptr && exitMonitor(acting, monitor);
}

// ---- Natives ----

enum class NativeEnd {
  // The native returned; its result words are in hand.
  kReturned,
  // An exception is pending (the native raised, or it could not be bound
  // or entered).
  kFailed,
  // The thread must wait for the method's monitor: nothing was called.
  kMonitorBusy,
  // The native parked the thread on a blocking call: the result comes when
  // the thread resumes.
  kParked,
};

// Calls a native method with the argument words (from `args`, or, when it
// is null, from stack index argsIndex) in a native frame: the link, the
// words, their count, the method and the class. The first result word goes
// into `result`, the second is NativeResult::words[1]. With monitorHeld the
// thread already owns a synchronized method's monitor.
NativeEnd callNative(WordStack& stack, MethodRecord* method, const FrameLink& link, const uint32_t* args,
                     uint32_t argsIndex, uint32_t count, uint32_t& result, VmThread* thread, bool monitorHeld) {
  NativeFunction function = method->native != nullptr ? method->native : bindNativeOnCall(method);
  if (function == nullptr) return NativeEnd::kFailed;
  argumentsByIndex(stack, args, argsIndex);
  if (!ensureRoom(stack, kLinkWords + count + kNativeCountWords + kFrameTrailerWords)) return NativeEnd::kFailed;
  const uint32_t* words = args != nullptr ? args : stack.base + argsIndex;
  if (!monitorHeld) {
    MonitorEntry entry = enterMethodMonitor(method, words, thread);
    if (entry == MonitorEntry::kCannotWait) return NativeEnd::kFailed;
    if (entry == MonitorEntry::kQueued) return NativeEnd::kMonitorBusy;
  }
  uint32_t linkIndex = stack.depth;
  *linkAt(stack, linkIndex) = link;
  uint32_t* frameWords = stack.base + linkIndex + kLinkWords;
  std::memmove(frameWords, words, size_t{count} * 4);
  frameWords[count] = count;
  frameWords[count + 1] = toMetaRef(method);
  frameWords[count + 2] = toMetaRef(method->owner);
  stack.depth = linkIndex + kLinkWords + count + kNativeCountWords + kFrameTrailerWords;
  InterpreterState& state = interpreterState();
  state.currentMethod = method;
  state.currentClass = method->owner;
  bool library = (method->vmFlags & kMethodLibraryNative) != 0;
  result = library ? callDllNative(method, frameWords) : function(frameWords);
  exitMethodMonitor(method, stack.base + linkIndex + kLinkWords, thread);
  stack.depth = linkIndex;
  if (exceptionPending()) return NativeEnd::kFailed;
  return thread != nullptr && thread->state == ThreadState::kNativeParked ? NativeEnd::kParked : NativeEnd::kReturned;
}

// The natives of ixo/sys/Cache that take one word and give one are called
// in place on the operand stack.
bool isInPlaceNative(const MethodRecord* method, uint32_t words) {
  return method->owner == coreClasses().cache && method->native != nullptr &&
         (method->vmFlags & kMethodLibraryNative) == 0 && words == 1 &&
         method->returnWords() == 1 && (method->accessFlags & kAccSynchronized) == 0;
}

// ---- Reflected calls ----

bool isMarkerLink(const FrameLink& link) {
  return (link.operandIndex & (kMethodMarkerLink | kConstructorMarkerLink)) != 0;
}

bool isMarkerNative(const MethodRecord* method) {
  return method->native == nativeMethodInvokeMarker || method->native == nativeConstructorNewInstanceMarker;
}

// The end of a reflected call whose target frame (popped) was linked at
// linkIndex: the marker native's frame below the link goes too. A Method
// call's result words go into the result wrapper (the marker's last
// argument), which becomes the result; a Constructor call's result is the
// new object, taken off the native root stack. Answers the marker native
// frame's link index and the result word.
struct MarkerEnd {
  uint32_t linkIndex;
  uint32_t result;
};

MarkerEnd finishMarkerCall(WordStack& stack, uint32_t linkIndex, const uint32_t* resultWords, uint32_t resultCount) {
  const uint32_t* base = stack.base;
  bool isMethod = (linkAt(stack, linkIndex)->operandIndex & kMethodMarkerLink) != 0;
  uint32_t count = base[linkIndex - kFrameTrailerWords - kNativeCountWords];
  uint32_t argsIndex = linkIndex - kFrameTrailerWords - kNativeCountWords - count;
  uint32_t result = 0;
  if (isMethod) {
    result = count > 0 ? base[argsIndex + count - 1] : 0;
    if (resultCount > 0 && result != 0 && !exceptionPending()) wrapperSetValue(result, resultWords);
  } else {
    NativeRootStack& roots = heap().nativeRoots;
    result = roots.top > 0 ? roots.items[roots.top - 1] : 0;
    roots.pop();
  }
  return {argsIndex - kLinkWords, result};
}

// Pushes the frame of a marker native with its argument words at argsIndex
// (it stays below the target's frame while the target runs); answers its
// argument words' index, or 0 with an exception pending.
uint32_t pushMarkerFrame(WordStack& stack, MethodRecord* marker, const FrameLink& link, uint32_t argsIndex,
                         uint32_t count) {
  if (!ensureRoom(stack, kLinkWords + count + kNativeCountWords + kFrameTrailerWords)) return 0;
  uint32_t linkIndex = stack.depth;
  *linkAt(stack, linkIndex) = link;
  uint32_t* words = stack.base + linkIndex + kLinkWords;
  std::memmove(words, stack.base + argsIndex, size_t{count} * 4);
  words[count] = count;
  words[count + 1] = toMetaRef(marker);
  words[count + 2] = toMetaRef(marker->owner);
  stack.depth = linkIndex + kLinkWords + count + kNativeCountWords + kFrameTrailerWords;
  return linkIndex + kLinkWords;
}

// ---- Exceptions ----

// The class of the pending exception, and its object. Every raise leaves
// an object once the heap is set up; a raise only recorded by name (no heap,
// or a class that cannot be instantiated) gives the class found by that
// name, and dispatch makes the object when a handler wants it. The pending
// state is cleared.
struct TakenException {
  ClassRecord* exceptionClass;
  uint32_t object;
  PendingFailure failure;
};

TakenException takePendingException() {
  TakenException taken{nullptr, 0, pendingFailure()};
  uint32_t* body = checkedObjectBody(heap().pendingException);
  if (body != nullptr && !isArrayBody(body)) {
    taken.object = heap().pendingException;
    taken.exceptionClass = bodyClass(body);
  } else {
    const std::string& name = taken.failure.className;
    taken.exceptionClass = findLoadedClass(ByteView(name.data(), static_cast<int32_t>(name.size()), false));
  }
  clearPendingException();
  return taken;
}

void restorePendingException(const TakenException& taken) {
  const std::string& name = taken.failure.className;
  ByteView message(taken.failure.message.data(), static_cast<int32_t>(taken.failure.message.size()), false);
  if (taken.object != 0) return raiseObject(taken.object, message);
  raisePending(ByteView(name.data(), static_cast<int32_t>(name.size()), false), message);
}

// Makes the thrown object the pending exception. An array cannot be
// thrown: the code check does not track types, so athrow may meet one.
void throwObject(uint32_t handle) {
  if (bodyClass(objectBody(handle)) == nullptr) {
    raisePending(kIncompatibleClassChangeError, kNoMessage);
    return;
  }
  raiseObject(handle);
}

// The handler pc of the first entry of the method's table that covers the
// offset and catches the class (catch-all entries, and typed entries whose
// class resolves and the exception's class is assignable to); -1 for none.
int32_t findHandler(const MethodRecord* method, uint32_t offset, ClassRecord* exceptionClass) {
  for (uint32_t i = 0; i < method->exceptionCount; ++i) {
    const ExceptionEntry& entry = method->exceptionTable[i];
    if (offset < entry.startPc || offset >= entry.endPc) continue;
    if (entry.catchType != 0) {
      ClassRecord* caught = resolveClassRef(method->owner, entry.catchType);
      if (caught == nullptr) clearPendingException();
      if (caught == nullptr || !isAssignableFrom(exceptionClass, caught)) continue;
    }
    return entry.handlerPc;
  }
  return -1;
}

// Where exception dispatch goes on: a bytecode frame by its locals index and
// method, and the offset of its current instruction (in a caller, its
// invoke instruction).
struct FramePosition {
  uint32_t localsIndex;
  MethodRecord* method;
  uint32_t offset;
};

// Takes the pending exception for dispatch and keeps its object on the
// native root stack until the dispatch ends (dropRootedException): the
// search may resolve a catch type through a user loader, which may
// collect, and nothing else holds the object meanwhile. When no root can
// be had, the java/lang/VirtualMachineError raised instead is dispatched
// by its class alone (a system class, never unloaded), and a handler gets
// a new instance of it.
TakenException takeRootedException() {
  TakenException taken = takePendingException();
  if (taken.object == 0 || pushNativeRoot(taken.object)) return taken;
  taken = takePendingException();
  taken.object = 0;
  return taken;
}

void dropRootedException(const TakenException& taken) {
  if (taken.object != 0) popNativeRoot();
}

// Searches the frames of the invocation, from the given one outwards, for a
// handler of the pending exception, popping each frame that has none. True
// with the position at the handler and the exception as the frame's only
// operand (it is then the exception in hand); false, with the exception
// pending again, when the invocation's own frame was popped.
bool dispatchException(WordStack& stack, uint32_t entryDepth, FramePosition& frame, VmThread* thread) {
  TakenException taken = takeRootedException();
  for (;;) {
    int32_t handler = findHandler(frame.method, frame.offset, taken.exceptionClass);
    if (handler >= 0) {
      uint32_t object = taken.object != 0 ? taken.object : newInstance(taken.exceptionClass);
      heap().exceptionInHand = object;
      dropRootedException(taken);
      uint32_t* operands = stack.base + frame.localsIndex + frame.method->maxLocals;
      operands[0] = object;
      std::memset(operands + 1, 0, size_t{frame.method->maxStack - 1u} * 4);
      frame.offset = static_cast<uint32_t>(handler);
      return true;
    }
    exitMethodMonitor(frame.method, stack.base + frame.localsIndex, thread);
    uint32_t linkIndex = frame.localsIndex - kLinkWords;
    if (linkIndex != entryDepth && isMarkerLink(*linkAt(stack, linkIndex))) {
      // A reflected constructor's new object is rooted beneath the
      // exception; the exception's root goes back into the slot it left.
      dropRootedException(taken);
      linkIndex = finishMarkerCall(stack, linkIndex, nullptr, 0).linkIndex;
      if (taken.object != 0) pushNativeRoot(taken.object);
    }
    stack.depth = linkIndex;
    if (linkIndex == entryDepth) {
      restorePendingException(taken);
      dropRootedException(taken);
      return false;
    }
    const FrameLink& link = *linkAt(stack, linkIndex);
    frame = {link.localsIndex, callerMethod(stack, linkIndex), link.invokeOffset - 1};
  }
}

// ---- Invocation ----

// The bytes of the invoke instruction at pc.
uint32_t invokeLength(const uint8_t* pc) { return baseOpcode(*pc) == kOp_invokeinterface ? 5 : 3; }

// The link of a call made by the invoke instruction at pc, whose arguments
// begin at argsIndex.
FrameLink invokeLink(const uint8_t* pc, const uint8_t* code, uint32_t length, uint32_t localsIndex,
                     uint32_t argsIndex) {
  uint32_t invokeOffset = static_cast<uint32_t>(pc - code);
  return FrameLink{invokeOffset + 1, invokeOffset + length + 1, localsIndex, argsIndex};
}

// The method an invoke instruction runs and its argument words, receiver
// included. A null method with nothing pending: the call is skipped
// (java/lang/Object's initialiser, which does nothing).
struct CallTarget {
  MethodRecord* method;
  uint32_t words;
};

ByteView methodName(const MethodRecord* method) { return method->owner->utf8At(method->nameIndex); }

// The name of a method reference, for the messages of a reference that
// does not resolve.
ByteView referenceName(const ClassRecord* record, uint32_t index) {
  ByteView name;
  ByteView descriptor;
  return memberNameAndType(record, index, name, descriptor) ? name : kNoMessage;
}

CallTarget failCall(ByteView exception, ByteView message) {
  if (!exceptionPending()) raisePending(exception, message);
  return {nullptr, 0};
}

// The method an interface reference selects on the receiver's class,
// which the lookup checks against the reference's class, kept in that
// class's lookup cache.
const MethodRecord* interfaceTarget(ClassRecord* referrer, uint32_t index, const uint32_t* receiverBody) {
  if (isArrayBody(receiverBody)) return nullptr;
  return resolveMethodRef(referrer, index, bodyClass(receiverBody), nullptr);
}

bool isInterface(const ClassRecord* record) { return (record->accessFlags & kAccInterface) != 0; }

// The receiver check's full answer, when the receiver is neither the
// owner's class nor a subclass: an array runs java/lang/Object's methods
// only; an instance runs an interface's when its class implements it.
[[gnu::noinline]] bool receiverFitsSlowly(ClassRecord* receiver, ClassRecord* owner) {
  if (receiver == nullptr) return owner->depth == 0 && sameText(owner->name(), classlib::kObject);
  return isInterface(owner) && isAssignableFrom(receiver, owner);
}

// Whether a method of `owner` may run on the receiver: the receiver is an
// instance of it. A method's code, and a dispatch index into the
// receiver's class, are only right for such a receiver; the code check
// does not track types, so the interpreter checks. One comparison in the
// common case.
[[gnu::always_inline]] inline bool receiverFits(const uint32_t* receiverBody, ClassRecord* owner) {
  ClassRecord* receiver = bodyClass(receiverBody);
  return isSubclassOf(receiver, owner) || receiverFitsSlowly(receiver, owner);
}

// The method of invokevirtual on a receiver that fits the method's class
// (selectMethod: its class's dispatch entry at the method's index; for an
// array receiver the built-in java/lang/Object method of the same name and
// descriptor).
const MethodRecord* virtualTarget(const MethodRecord* method, const uint32_t* receiverBody) {
  return selectMethod(isArrayBody(receiverBody) ? nullptr : bodyClass(receiverBody), method);
}

bool isStatic(const MethodRecord* method) { return (method->accessFlags & kAccStatic) != 0; }

// Resolves and selects the method of the invoke instruction at pc with its
// arguments on top of the operand stack (sp the next free word). Null with
// an exception pending when the reference does not resolve, names a method
// of the other kind than the instruction calls (a static one for
// invokestatic, an instance method for the others: code compiled against
// an older version of the class), the receiver is null or not of the
// method's class (for a method owned by an interface, which invokevirtual
// looks up by name, of the reference's class), the receiver has no such
// method or the method is abstract. An interface call's reference may
// name no method of its interface (the receiver's class is searched
// instead), but not a static one.
CallTarget selectTarget(ClassRecord* referrer, const uint8_t* pc, const uint32_t* sp) {
  uint8_t opcode = baseOpcode(*pc);
  uint32_t index = bigEndian16(pc + 1);
  bool cached = referrer->resolved != nullptr && referrer->resolved[index] != 0;
  const MethodRecord* method = resolveMethodEntry(referrer, index);
  uint32_t words = 0;
  if (opcode == kOp_invokeinterface) {
    if (method == nullptr && exceptionPending()) return {nullptr, 0};
    words = pc[3];
  } else {
    if (method == nullptr) return failCall(kNoSuchMethodError, referenceName(referrer, index));
    words = method->argumentWords() + (opcode == kOp_invokestatic ? 0 : 1);
  }
  if (method != nullptr && isStatic(method) != (opcode == kOp_invokestatic)) {
    return failCall(kIncompatibleClassChangeError, kNoMessage);
  }
  if (opcode != kOp_invokestatic) {
    const uint32_t* body = checkedObjectBody(sp[-static_cast<int32_t>(words)]);
    if (body == nullptr) return failCall(kNullPointerException, kNoMessage);
    if (opcode == kOp_invokeinterface || (opcode == kOp_invokevirtual && isInterface(method->owner))) {
      method = interfaceTarget(referrer, index, body);
      cached = false;
    } else if ((method->vmFlags & kMethodInitializer) != 0 && method->owner->depth == 0) {
      return {nullptr, words};
    } else if (!receiverFits(body, method->owner)) {
      return failCall(kIncompatibleClassChangeError, methodName(method));
    } else if (opcode == kOp_invokevirtual) {
      method = virtualTarget(method, body);
    }
    if (method == nullptr) return failCall(kNoSuchMethodError, referenceName(referrer, index));
    if (isStatic(method)) return failCall(kIncompatibleClassChangeError, kNoMessage);
  }
  if ((method->accessFlags & kAccAbstract) != 0) {
    return failCall(kAbstractMethodError, cached ? kNoMessage : methodName(method));
  }
  return {const_cast<MethodRecord*>(method), words};
}

// ---- Quickening ----

// The record of the referrer's resolved entry when it is of the kind; null
// when it is not (never resolved, or forgotten for a class being unloaded),
// and the quick form then runs its base instruction. A quick form exists
// only in a class with a resolved table.
template <typename T>
[[gnu::always_inline]] inline T* resolvedAs(const ClassRecord* referrer, uint32_t index, ResolvedKind kind) {
  uint32_t entry = referrer->resolved[index];
  if ((entry & (kResolvedRecordBit | kResolvedKindMask)) != (kResolvedRecordBit | static_cast<uint32_t>(kind))) {
    return nullptr;
  }
  return decodeMetaRef<T>(entry & ~kResolvedKindMask);
}

uint32_t* staticSlot(const FieldRecord* field) { return reinterpret_cast<uint32_t*>(field->staticStorage); }

// The class word of an instance body without its flags; 0 for an array.
inline uint32_t classWordOf(const uint32_t* body) { return body[0] & ~kBodyFlagMask; }

// A field instruction whose field resolved and, for an instance field, whose
// receiver (its body) passed the checks: its quick form by the base and
// the field's size, and its site's cache filled for the field and that
// receiver's class. A static field is cached only once its class is
// initialised. The cache comes first, the opcode after it.
void quickenField(MethodRecord* method, const uint8_t* pc, const FieldRecord* field, const uint32_t* receiver) {
  if (method->fieldCaches == nullptr || method->owner->resolved == nullptr) return;
  FieldCache& cache = method->fieldCaches[fieldSite(pc)];
  if (resolvedAs<const void>(method->owner, cache.constantIndex, ResolvedKind::kField) != field) return;
  bool isStatic = (field->accessFlags & kAccStatic) != 0;
  if (isStatic && (field->owner->vmFlags & kClassInitialised) == 0) return;
  bool twoWords = (field->accessFlags & kFieldTwoSlots) != 0;
  uint8_t quick = 0;
  switch (baseOpcode(*pc)) {
    case kOp_getfield: quick = twoWords ? kOp_getfield2_quick : kOp_getfield_quick; break;
    case kOp_putfield: quick = twoWords ? kOp_putfield2_quick : kOp_putfield_quick; break;
    case kOp_getstatic: quick = twoWords ? kOp_getstatic2_quick : kOp_getstatic_quick; break;
    default: quick = twoWords ? kOp_putstatic2_quick : kOp_putstatic_quick; break;
  }
  if (isStatic) {
    cache = {staticSlot(field), classWord(field->owner), 0, cache.constantIndex};
  } else {
    cache = {nullptr, classWordOf(receiver), field->slot, cache.constantIndex};
  }
  quicken(method, pc, quick);
}

// An ldc form that pushed a number or an interned String: the value goes
// into the class's constant slot, then the instruction reads it from there.
// Class constants, and Strings that could not be made, stay as they are.
void quickenConstant(MethodRecord* method, const uint8_t* pc, uint32_t index, uint64_t value) {
  if (method->quickCode == nullptr || index >= method->owner->constantPoolCount) return;
  uint8_t base = baseOpcode(*pc);
  if (base != kOp_ldc2_w) {
    uint8_t tag = constantTag(method->owner, index);
    if (tag != kTagInteger && tag != kTagFloat && !(tag == kTagString && value != 0)) return;
  }
  uint64_t* slots = constantSlotsOf(method->owner);
  if (slots == nullptr) return;
  slots[index] = value;
  quicken(method, pc, base == kOp_ldc ? kOp_ldc_quick : base == kOp_ldc_w ? kOp_ldc_w_quick : kOp_ldc2_w_quick);
}

// The natives of java/lang/Math from one or two doubles to a double are
// functions of their arguments alone: they touch nothing else and raise
// nothing, so they may run in place on the operand stack.
bool isPlainMathNative(const MethodRecord* method) {
  constexpr uint16_t kKind = kAccNative | kAccStatic | kAccSynchronized;
  if ((method->accessFlags & kKind) != (kAccNative | kAccStatic) || method->native == nullptr ||
      (method->vmFlags & kMethodLibraryNative) != 0 || method->owner->loader != 0 ||
      !sameText(method->owner->name(), classlib::name("java/lang/Math"))) {
    return false;
  }
  ByteView descriptor = method->owner->utf8At(method->descriptorIndex);
  return sameText(descriptor, classlib::name("(D)D")) || sameText(descriptor, classlib::name("(DD)D"));
}

// The quick form of invokestatic: Math.sqrt inline, the plain math natives
// in place, any other method by its resolved record.
uint8_t staticCallForm(const MethodRecord* method) {
  if (!isPlainMathNative(method)) return kOp_invokestatic_quick;
  return sameText(methodName(method), classlib::name("sqrt")) ? kOp_sqrt_quick : kOp_invokemath_quick;
}

// Calls a plain math native on its argument words where they lie.
double callPlainMath(const MethodRecord* method, uint32_t* args) {
  uint32_t words[2] = {method->native(args), NativeResult::words[1]};
  return readDouble(words);
}

// An invoke whose target was selected (a null method: java/lang/Object's
// initialiser, skipped): its quick form. An interface call fills its site's
// cache with the receiver's class and the method; a call of a method owned
// by an interface through invokevirtual stays as it is.
void quickenCall(MethodRecord* method, const uint8_t* pc, const uint32_t* sp, const CallTarget& target) {
  uint8_t base = baseOpcode(*pc);
  if (base == kOp_invokeinterface) {
    uint8_t site = pc[4];
    if (method->quickCode == nullptr || site >= method->interfaceCacheCount) return;
    method->interfaceCaches[site] = {bodyClass(objectBody(sp[-static_cast<int32_t>(target.words)])), target.method};
    quicken(method, pc, kOp_invokeinterface_quick);
    return;
  }
  const ClassRecord* referrer = method->owner;
  if (method->quickCode == nullptr || referrer->resolved == nullptr) return;
  const auto* resolved = resolvedAs<const MethodRecord>(referrer, bigEndian16(pc + 1), ResolvedKind::kMethod);
  if (resolved == nullptr) return;
  if (target.method == nullptr) {
    if (base == kOp_invokespecial) quicken(method, pc, kOp_initobject_quick);
    return;
  }
  switch (base) {
    case kOp_invokestatic:
      if ((resolved->owner->vmFlags & kClassInitialised) != 0) quicken(method, pc, staticCallForm(resolved));
      break;
    case kOp_invokespecial:
      quicken(method, pc, kOp_invokespecial_quick);
      break;
    default:
      if (!isInterface(resolved->owner) && (resolved->vmFlags & kMethodInitializer) == 0) {
        quicken(method, pc, kOp_invokevirtual_quick);
      }
      break;
  }
}

// ---- Objects and arrays ----

// Raises what an array access that failed its checks raises:
// java/lang/NullPointerException for a null (or stale) handle,
// java/lang/IncompatibleClassChangeError for anything but an array of the
// kind (the code check does not track types),
// java/lang/ArrayIndexOutOfBoundsException for an index outside it.
[[gnu::noinline]] void raiseArrayFault(uint32_t handle, uint32_t typeCode, uint32_t otherTypeCode) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr) return raisePending(kNullPointerException, kNoMessage);
  uint32_t code = arrayHeader(body)->typeCode;
  if (!isArrayBody(body) || (code != typeCode && code != otherTypeCode)) {
    return raisePending(kIncompatibleClassChangeError, kNoMessage);
  }
  raisePending(kArrayIndexOutOfBoundsException, kNoMessage);
}

// The address of element `index` of an array whose type code is one of the
// two given, or null when the access fails its checks (the caller raises
// the fault with raiseArrayFault once the instruction is recorded). The
// checks of the common case stay inline; raising is out of line.
// The body is reached from the entry's offset, not through a null test of
// an address: one compare fewer on every access.
template <typename T>
[[gnu::always_inline]] inline T* arrayElement(uint32_t handle, uint32_t index, uint32_t typeCode,
                                              uint32_t otherTypeCode) {
  if (!handleInRange(handle)) return nullptr;
  uint32_t offset = handleEntry(handle).body;
  if (offset == kNoBody) return nullptr;
  auto* body = reinterpret_cast<uint32_t*>(heap().base + offset);
  const ArrayHeader* header = arrayHeader(body);
  bool kind = isArrayBody(body) && (header->typeCode == typeCode || header->typeCode == otherTypeCode);
  if (!kind || index >= static_cast<uint32_t>(header->length)) return nullptr;
  return arrayElements<T>(body) + index;
}

// The name of a class constant of a class file (array types have no record,
// so their descriptor is read from the constant); the empty view otherwise.
enum class CastResult { kNo, kYes, kFailed };

// Whether a non-null object is an instance of class constant `index` of the
// referrer (checkcast and instanceof). Instances go through two caches: the
// last success of the process, tested before the constant is resolved, and
// the object class's last assignable target. Arrays answer yes for
// java/lang/Object, java/lang/Cloneable and java/io/Serializable, and are
// tested against an array-type constant by descriptor.
CastResult instanceOfConstant(uint32_t handle, ClassRecord* referrer, uint32_t index) {
  uint32_t* body = objectBody(handle);
  InterpreterState& state = interpreterState();
  ClassRecord* objectClass = bodyClass(body);
  if (objectClass != nullptr && state.castObjectClass == objectClass && state.castIndex == index &&
      state.castReferrer == referrer) {
    return CastResult::kYes;
  }
  ClassRecord* target = resolveClassRef(referrer, index);
  if (target == nullptr) {
    if (exceptionPending()) return CastResult::kFailed;
    ByteView descriptor = classConstantName(referrer, index);
    return isArrayBody(body) && isArrayInstanceOf(objectTypeOf(handle), descriptor) ? CastResult::kYes
                                                                                   : CastResult::kNo;
  }
  if (objectClass == nullptr) return arraysAreInstancesOf(target->name()) ? CastResult::kYes : CastResult::kNo;
  if (objectClass->lastAssignable != target && !isAssignableFrom(objectClass, target)) return CastResult::kNo;
  objectClass->lastAssignable = target;
  state.castObjectClass = objectClass;
  state.castIndex = index;
  state.castReferrer = referrer;
  return CastResult::kYes;
}

// The field of a field instruction, or null with an exception pending: the
// reference must resolve and name a static field exactly when the
// instruction is getstatic or putstatic.
const FieldRecord* fieldOf(ClassRecord* referrer, uint32_t index, bool isStatic) {
  const FieldRecord* field = resolveFieldRef(referrer, index);
  if (field != nullptr && ((field->accessFlags & kAccStatic) != 0) != isStatic) {
    raisePending(kIncompatibleClassChangeError, kNoMessage);
    return nullptr;
  }
  return field;
}

// The words of an instance field of the object, or null with an exception
// raised: a null handle, or an object that is not of the field's class
// (an array, or an instance whose slot holds some other field).
uint32_t* instanceSlot(uint32_t handle, const FieldRecord* field) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr) {
    raisePending(kNullPointerException, kNoMessage);
    return nullptr;
  }
  if (!isSubclassOf(bodyClass(body), field->owner)) {
    raisePending(kIncompatibleClassChangeError, field->owner->utf8At(field->nameIndex));
    return nullptr;
  }
  assert(field->slot + ((field->accessFlags & kFieldTwoSlots) != 0 ? 2u : 1u) <= bodyClass(body)->instanceSlotCount);
  return body + 1 + field->slot;
}

// The 8 bytes of an ldc2_w constant. A class file's entries were checked to
// lie inside the class when it was read, so the common case is one table
// read; packed classes go the general way.
inline const uint8_t* wideConstantPayload(const ClassRecord* record, uint32_t index) {
  if (!record->isPacked() && record->constantOffsets != nullptr && index - 1 < record->constantPoolCount - 1u) {
    uint32_t offset = record->constantOffsets[index - 1];
    if (offset != 0 && uint64_t{offset} + 9 <= record->classLength) return record->classData + offset + 1;
  }
  return constantPayload(record, index, 8);
}

// ldc of a class constant: the Class object of the class, or of the array
// type a class file's constant names.
uint32_t classConstantObject(ClassRecord* referrer, uint32_t index) {
  ClassRecord* record = resolveClassRef(referrer, index);
  if (record != nullptr) return classObjectFor(record);
  if (exceptionPending()) return 0;
  ByteView descriptor = classConstantName(referrer, index);
  return descriptor.length > 1 && descriptor.text[0] == '[' ? classObjectForName(descriptor) : 0;
}

// anewarray: an object array of the constant's class, or for an array-type
// constant an array of arrays whose header keeps that descriptor.
uint32_t newArrayOfConstant(ClassRecord* referrer, uint32_t index, int32_t count) {
  ClassRecord* element = resolveClassRef(referrer, index);
  if (element != nullptr) return newObjectArray(element, count);
  if (exceptionPending()) return 0;
  ByteView name = classConstantName(referrer, index);
  if (!isFieldTypeDescriptor(name)) {
    raisePending(kNoClassDefFoundError, name);
    return 0;
  }
  ByteView descriptor = internClassName(name);
  if (descriptor.length < 2) {
    raisePending(kIncompatibleClassChangeError, kNoMessage);
    return 0;
  }
  uint32_t array = newArray(kTypeArray, count);
  if (array != 0) arrayHeader(objectBody(array))->element = toMetaRef(descriptor.text);
  return array;
}

// new: an instance of the constant's class; java/lang/InstantiationError
// with the class name when none can be made of it.
uint32_t newObjectOfConstant(ClassRecord* referrer, uint32_t index) {
  ClassRecord* record = resolveClassRef(referrer, index);
  uint32_t object = record != nullptr ? newInstance(record) : 0;
  if (object == 0 && !exceptionPending()) {
    raisePending(kInstantiationError, record != nullptr ? record->name() : classConstantName(referrer, index));
  }
  return object;
}

// multianewarray: the dimensions' lengths are the top words, outermost
// first; the constant is the array's descriptor.
uint32_t newMultiArrayOfConstant(ClassRecord* referrer, uint32_t index, uint32_t dimensions, const uint32_t* lengths) {
  ByteView descriptor = classConstantName(referrer, index);
  if (descriptor.length < 2 || descriptor.text[0] != '[') {
    raisePending(kIncompatibleClassChangeError, kNoMessage);
    return 0;
  }
  int32_t sizes[255];
  for (uint32_t i = 0; i < dimensions; ++i) sizes[i] = static_cast<int32_t>(lengths[i]);
  return newMultiArray(static_cast<int32_t>(dimensions), descriptor.subView(1, descriptor.length), sizes);
}

// lookupswitch of code without a copy: a binary search of the sorted pairs
// for the key.
int32_t lookupOffset(const uint8_t* operands, int32_t key) {
  int32_t low = 0;
  int32_t high = signed32(operands + 4) - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    const uint8_t* pair = operands + 8 + 8 * middle;
    int32_t match = signed32(pair);
    if (match == key) return signed32(pair + 4);
    if (match < key) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return signed32(operands);
}

// tableswitch of code without a copy: a bounds test and an index.
int32_t tableOffset(const uint8_t* operands, int32_t key) {
  int32_t low = signed32(operands + 4);
  int32_t high = signed32(operands + 8);
  if (key < low || key > high) return signed32(operands);
  return signed32(operands + 12 + 4 * (static_cast<int64_t>(key) - low));
}

// ---- Argument packing ----

// The wrapper class of each primitive type by its descriptor letter, in the
// order of InterpreterState::wrapperClasses.
struct WrapperKind {
  char letter;
  ByteView className;
};
constexpr WrapperKind kWrapperTable[] = {
    {'Z', classlib::kBoolean}, {'B', classlib::kByte},  {'C', classlib::kCharacter}, {'S', classlib::kShort},
    {'I', classlib::kInteger}, {'F', classlib::kFloat}, {'J', classlib::kLong},      {'D', classlib::kDouble},
};
static_assert(std::size(kWrapperTable) == kWrapperKinds);

// How a parameter becomes its array element: boxed into the wrapper at an
// index of kWrapperTable, as the reference word it is, or null (a letter
// that names no type, which reads no local).
constexpr int8_t kReferenceElement = -1;
constexpr int8_t kNullElement = -2;

int8_t elementOf(WCHAR letter) {
  if (letter == u'L' || letter == u'[') return kReferenceElement;
  for (uint32_t i = 0; i < kWrapperKinds; ++i) {
    if (kWrapperTable[i].letter == letter) return static_cast<int8_t>(i);
  }
  return kNullElement;
}

uint32_t localsOfElement(int8_t element) {
  if (element == kNullElement) return 0;
  if (element == kReferenceElement) return 1;
  char letter = kWrapperTable[element].letter;
  return letter == 'J' || letter == 'D' ? 2 : 1;
}

// The elements of a method's parameters and the local words they read.
struct PackingPlan {
  std::vector<int8_t> elements;
  uint64_t localWords = 0;
};

// Plans the parameters of a method descriptor: "(", the parameters, ")".
// An "L" parameter runs to ";", and a run of "[" takes the type after it
// too. False when the descriptor is not of that form.
bool planPacking(WideView descriptor, PackingPlan& plan) {
  const WCHAR* text = descriptor.text;
  int32_t length = descriptor.length;
  if (length < 1 || text[0] != u'(') return false;
  int32_t i = 1;
  while (i < length && text[i] != u')') {
    int8_t element = elementOf(text[i]);
    while (i < length && text[i] == u'[') ++i;
    if (i < length && text[i] == u'L') {
      while (i < length && text[i] != u';') ++i;
    }
    if (i >= length || text[i] == u')') return false;
    ++i;
    plan.elements.push_back(element);
    plan.localWords += localsOfElement(element);
  }
  return i < length;
}

// The method descriptor that the handle of a 0xFE instruction leads to: the
// java/lang/String in field 4 of the object in field 1 of the handle's
// object. The null view when the handle leads to none; valid until the next
// allocation.
WideView packedDescriptor(uint32_t handle) {
  const uint32_t* holder = instanceFields(handle, 1);
  const uint32_t* target = holder != nullptr ? instanceFields(holder[1], 4) : nullptr;
  const uint32_t* string = target != nullptr ? instanceFields(target[4], 1) : nullptr;
  if (string == nullptr || !sameText(bodyClass(string)->name(), classlib::kString)) return WideView();
  return javaStringView(target[4]);
}

// The class of that name for the system loader, looked up once and kept in
// `cache`; null with an exception pending when there is none.
ClassRecord* keptClass(ClassRecord*& cache, ByteView name) {
  if (cache == nullptr) {
    cache = requireClass(name, 0);
    // requireClass answers a missing java/lang/Object without raising.
    if (cache == nullptr && !exceptionPending()) raisePending(kNoClassDefFoundError, name);
  }
  return cache;
}

// Whether a descriptor the handle of a 0xFE instruction leads to has the
// parameters of the method's own, which the code check saw to it that the
// locals after local 0 hold.
bool sameParameters(WideView packed, ByteView own) {
  for (int32_t i = 0; i < own.length; ++i) {
    if (i >= packed.length || packed.text[i] != static_cast<uint8_t>(own.text[i])) return false;
    if (own.text[i] == ')') return true;
  }
  return false;
}

// 0xFE: a new Object array with one element per parameter of the method
// descriptor the handle leads to, filled from the locals of the frame at
// localsIndex from local 1 on (local 0 is the receiver). The array is a
// native root while the wrappers are made. 0 with an exception pending:
// java/lang/IncompatibleClassChangeError when the handle leads to no
// descriptor, to one whose parameters are not the running method's or
// need more than the frame's maxLocals, else what making the objects
// raised.
uint32_t packArguments(WordStack& stack, uint32_t localsIndex, const MethodRecord* method, uint32_t handle) {
  PackingPlan plan;
  WideView descriptor = packedDescriptor(handle);
  if (!sameParameters(descriptor, method->owner->utf8At(method->descriptorIndex)) || !planPacking(descriptor, plan) ||
      1 + plan.localWords > method->maxLocals) {
    raisePending(kIncompatibleClassChangeError, kNoMessage);
    return 0;
  }
  InterpreterState& state = interpreterState();
  ClassRecord* objectClass = keptClass(state.packedArrayClass, classlib::kObject);
  if (objectClass == nullptr) return 0;
  uint32_t array = newObjectArray(objectClass, static_cast<int32_t>(plan.elements.size()));
  if (array == 0 || !pushNativeRoot(array)) return 0;
  uint32_t local = 1;
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    int8_t element = plan.elements[i];
    // Making a wrapper may run a class initialiser, which may move the
    // stack, and may collect, which moves bodies: both are read afresh.
    const uint32_t* words = stack.base + localsIndex + local;
    uint32_t value = 0;
    if (element == kReferenceElement) {
      value = words[0];
    } else if (element != kNullElement) {
      value = boxPrimitive(state.wrapperClasses[element], kWrapperTable[element].className, words);
      if (value == 0) {
        popNativeRoot();
        return 0;
      }
    }
    arrayElements<uint32_t>(objectBody(array))[i] = value;
    local += localsOfElement(element);
  }
  return popNativeRoot() ? array : 0;
}

}  // namespace

uint32_t boxPrimitive(ClassRecord*& cache, ByteView className, const uint32_t* words) {
  bool twoWords = sameText(className, classlib::kLong) || sameText(className, classlib::kDouble);
  // Copied first: the words may lie on a stack that resolving the class
  // moves.
  uint32_t value[2] = {words[0], twoWords ? words[1] : 0};
  ClassRecord* record = keptClass(cache, className);
  if (record == nullptr) return 0;
  if (record->instanceSlotCount < (twoWords ? 2 : 1)) {
    raisePending(kIncompatibleClassChangeError, className);
    return 0;
  }
  uint32_t box = newInstance(record);
  if (box == 0) {
    if (!exceptionPending()) raisePending(kInstantiationError, className);
    return 0;
  }
  uint32_t* body = objectBody(box);
  body[1] = value[0];
  if (twoWords) body[2] = value[1];
  return box;
}

namespace {

// ---- The instruction loop ----

// Where the loop starts: the frame at localsIndex running `method`, its
// operand top, the instruction to execute and the one being executed (they
// differ only for a thread resumed after a call).
struct LoopStart {
  uint32_t localsIndex;
  uint32_t operandIndex;
  MethodRecord* method;
  uint32_t pcOffset;
  uint32_t currentOffset;
  // A resumed thread's pending call: the native and its argument words (a
  // negative count: its result words wait in the thread's registers).
  MethodRecord* pendingMethod = nullptr;
  int32_t pendingCount = 0;
};

// What a resumed thread does first.
enum class ResumeAction {
  // Go on at the saved pc.
  kContinue,
  // An exception is pending: dispatch it at the current instruction.
  kRaise,
  // A blocking native completed: push its result words and go on after
  // the invoke instruction.
  kNativeResult,
  // The thread now owns a synchronized native's monitor: make the call.
  kNativeCall,
};

// Runs the bytecode frame on top of the stack, whose link lies at
// entryDepth, and every frame it calls, until that frame returns (or is
// popped by an exception), the invocation is abandoned or, with a thread,
// the thread yields.
InvocationEnd run(WordStack& stack, uint32_t entryDepth, uint32_t* result, VmThread* thread, const LoopStart& start,
                  ResumeAction action) {
  static const void* labels[256];
  static bool labelsReady = false;
  if (!labelsReady) {
    for (const void*& label : labels) label = &&op_undefined;
#define IXO_OPCODE_LABEL(name, number, length) labels[number] = &&op_##name;
    IXO_OPCODES(IXO_OPCODE_LABEL)
#undef IXO_OPCODE_LABEL
#define IXO_QUICK_OPCODE_LABEL(name, number, length, base) labels[number] = &&op_##name;
    IXO_QUICK_OPCODES(IXO_QUICK_OPCODE_LABEL)
#undef IXO_QUICK_OPCODE_LABEL
    labelsReady = true;
  }
  InterpreterState& state = interpreterState();

  // The cached registers. The stack's base moves when the stack grows, and
  // any call out of the loop (resolution, allocation, natives, nested
  // invocations) may grow it: SPILL keeps the locals and operand pointers
  // as indexes and records the current instruction for stack traces before
  // such a call, RELOAD rebuilds the pointers after it.
  uint32_t* base = stack.base;
  uint32_t localsIndex = start.localsIndex;
  uint32_t operandIndex = start.operandIndex;
  MethodRecord* method = start.method;
  uint32_t* lv = base + localsIndex;
  uint32_t* sp = base + operandIndex;
  const uint8_t* code = method->code;
  const uint8_t* pc = code + start.pcOffset;
  // The result words of a return, kept as one 8-byte value.
  uint32_t r[2] = {0, 0};
  uint32_t resultWords = 0;
  // The callee of an invoke instruction and its argument words.
  MethodRecord* callee = nullptr;
  uint32_t calleeWords = 0;
  bool monitorHeld = false;
  // A yield right after a call returned: the call's invoke instruction is
  // the current one (where an exception raised at resumption is caught).
  const uint8_t* yieldInvoke = nullptr;
  // A yield in or right after a native: the native the thread parked in.
  MethodRecord* yieldNative = nullptr;

#define SPILL()                                \
  do {                                         \
    localsIndex = static_cast<uint32_t>(lv - base); \
    operandIndex = static_cast<uint32_t>(sp - base); \
    state.currentPc = pc;                      \
  } while (0)
#define RELOAD()                   \
  do {                             \
    base = stack.base;             \
    lv = base + localsIndex;       \
    sp = base + operandIndex;      \
  } while (0)
#define DISPATCH() goto* labels[*pc]
#define NEXT(n)   \
  do {            \
    pc += (n);    \
    DISPATCH();   \
  } while (0)
// The trace of the exception starts at the raising instruction.
#define RAISE(exceptionClass, message)         \
  do {                                         \
    state.currentPc = pc;                      \
    raisePending((exceptionClass), (message)); \
    goto exception;                            \
  } while (0)
// An array access at pc that failed arrayElement's checks.
#define ARRAY_FAULT(handle, typeCode, otherTypeCode)               \
  do {                                                             \
    state.currentPc = pc;                                          \
    raiseArrayFault((handle), (typeCode), (otherTypeCode));        \
    goto exception;                                                \
  } while (0)
#define CHECK_PENDING() \
  if (exceptionPending()) goto exception
// A yield point: a green thread gives up the processor here when asked
// to; the instruction at pc runs when it resumes. Direct calls go on.
#define YIELD_POINT(invoke, native)                     \
  do {                                                 \
    if (thread != nullptr && yieldRequest().requested) { \
      yieldRequest().requested = false;                  \
      yieldInvoke = (invoke);                          \
      yieldNative = (native);                          \
      goto yield_thread;                               \
    }                                                  \
  } while (0)
// A step of the fuzz builds' budget (InterpreterState::stepsLeft); nothing
// in other builds.
#if IXO_STEP_BUDGET
#define STEP()                                  \
  do {                                          \
    if (--state.stepsLeft < 0) goto abandon;    \
  } while (0)
#else
#define STEP() \
  do {         \
  } while (0)
#endif
// A jump by the offset; backward ones are steps.
#define JUMP(offset)              \
  do {                            \
    int32_t jump = (offset);      \
    if (jump <= 0) STEP();        \
    NEXT(jump);                   \
  } while (0)
#define BRANCH_IF(condition) JUMP((condition) ? signed16(pc + 1) : 3)
#define INT_BINARY(expression)                               \
  do {                                                       \
    int32_t b = static_cast<int32_t>(sp[-1]);                \
    int32_t a = static_cast<int32_t>(sp[-2]);                \
    sp[-2] = static_cast<uint32_t>(expression);              \
    --sp;                                                    \
    NEXT(1);                                                 \
  } while (0)
#define LONG_BINARY(expression)        \
  do {                                 \
    int64_t b = readLong(sp - 2);      \
    int64_t a = readLong(sp - 4);      \
    writeLong(sp - 4, (expression));   \
    sp -= 2;                           \
    NEXT(1);                           \
  } while (0)
#define LONG_SHIFT(expression)                \
  do {                                        \
    uint32_t b = sp[-1] & 63;                 \
    int64_t a = readLong(sp - 3);             \
    writeLong(sp - 3, (expression));          \
    --sp;                                     \
    NEXT(1);                                  \
  } while (0)
#define FLOAT_BINARY(expression)               \
  do {                                         \
    float b = wordToFloat(sp[-1]);             \
    float a = wordToFloat(sp[-2]);             \
    sp[-2] = floatToWord(expression);          \
    --sp;                                      \
    NEXT(1);                                   \
  } while (0)
#define DOUBLE_BINARY(expression)         \
  do {                                    \
    double b = readDouble(sp - 2);        \
    double a = readDouble(sp - 4);        \
    writeDouble(sp - 4, (expression));    \
    sp -= 2;                              \
    NEXT(1);                              \
  } while (0)
#define ARRAY_LOAD(T, code1, code2)                                                          \
  do {                                                                                       \
    T* element = arrayElement<T>(sp[-2], sp[-1], (code1), (code2));                          \
    if (element == nullptr) ARRAY_FAULT(sp[-2], (code1), (code2));                           \
    sp[-2] = static_cast<uint32_t>(*element);                                                \
    --sp;                                                                                    \
    NEXT(1);                                                                                 \
  } while (0)
#define ARRAY_STORE(T, code1, code2)                                                         \
  do {                                                                                       \
    T* element = arrayElement<T>(sp[-3], sp[-2], (code1), (code2));                          \
    if (element == nullptr) ARRAY_FAULT(sp[-3], (code1), (code2));                           \
    *element = static_cast<T>(sp[-1]);                                                       \
    sp -= 3;                                                                                 \
    NEXT(1);                                                                                 \
  } while (0)
#define ARRAY_LOAD2(T, code1)                                                                \
  do {                                                                                       \
    T* element = arrayElement<T>(sp[-2], sp[-1], (code1), (code1));                          \
    if (element == nullptr) ARRAY_FAULT(sp[-2], (code1), (code1));                           \
    std::memcpy(sp - 2, element, 8);                                                         \
    NEXT(1);                                                                                 \
  } while (0)
#define ARRAY_STORE2(T, code1)                                                               \
  do {                                                                                       \
    T* element = arrayElement<T>(sp[-4], sp[-3], (code1), (code1));                          \
    if (element == nullptr) ARRAY_FAULT(sp[-4], (code1), (code1));                           \
    std::memcpy(element, sp - 2, 8);                                                         \
    sp -= 4;                                                                                 \
    NEXT(1);                                                                                 \
  } while (0)

// GCC reaches each further label of a handler shared by several opcodes
// through a jump of its own, so the short hot handlers are expanded once
// per opcode. FOR_LOCALS expands one for each of the four _0 ... _3 forms
// of a run: HANDLER(label, local, length).
#define FOR_LOCALS(HANDLER, before, after) \
  HANDLER(before##0##after, 0, 1)          \
  HANDLER(before##1##after, 1, 1)          \
  HANDLER(before##2##after, 2, 1)          \
  HANDLER(before##3##after, 3, 1)
#define PUSH_WORD(label, value) \
  label:                        \
  *sp++ = (value);              \
  NEXT(1);
#define PUSH_PAIR(label, write, value) \
  label:                               \
  write(sp, (value));                  \
  sp += 2;                             \
  NEXT(1);
#define LOAD_WORD(label, local, length) \
  label:                                \
  *sp++ = lv[local];                    \
  NEXT(length);
// A long or double local was written whole, by its store or the frame's
// set-up, so one 8-byte load reads it.
#define LOAD_PAIR(label, local, length) \
  label:                                \
  std::memcpy(sp, lv + (local), 8);     \
  sp += 2;                              \
  NEXT(length);
#define STORE_WORD(label, local, length) \
  label:                                 \
  lv[local] = *--sp;                     \
  NEXT(length);
#define STORE_PAIR(label, local, length) \
  label:                                 \
  sp -= 2;                               \
  copyWords2(lv + (local), sp);          \
  NEXT(length);
// Superinstructions: the local of the first load is in the opcode, the
// second load is the next byte (one of the one-byte one-word loads, which
// come in runs of four from iload_0 on, one run per type: the local is the
// opcode's place in its run).
  static_assert(kOp_aload_3 - kOp_iload_0 == 19);
#define LOAD_LOAD(label, local, length)        \
  label:                                       \
  sp[0] = lv[local];                           \
  sp[1] = lv[(pc[length] - kOp_iload_0) & 3];  \
  sp += 2;                                     \
  NEXT((length) + 1);
#define LOAD_LOAD_IALOAD(label, local, length)                                                              \
  label: {                                                                                                  \
    int32_t* element = arrayElement<int32_t>(lv[local], lv[(pc[1] - kOp_iload_0) & 3], kTypeInt, kTypeInt); \
    if (element == nullptr) {                                                                               \
      /* The iaload raised, with both loads done. */                                                        \
      sp[0] = lv[local];                                                                                    \
      sp[1] = lv[(pc[1] - kOp_iload_0) & 3];                                                                \
      sp += 2;                                                                                              \
      pc += 2;                                                                                              \
      ARRAY_FAULT(sp[-2], kTypeInt, kTypeInt);                                                              \
    }                                                                                                       \
    *sp++ = static_cast<uint32_t>(*element);                                                                \
    NEXT(3);                                                                                                \
  }
// unordered: what a comparison with NaN pushes.
#define COMPARE_FLOATS(label, unordered)                                                                   \
  label:                                                                                                   \
  sp[-2] = static_cast<uint32_t>(compareFloats(wordToFloat(sp[-2]), wordToFloat(sp[-1]), (unordered))); \
  --sp;                                                                                                    \
  NEXT(1);
#define COMPARE_DOUBLES(label, unordered)                                                             \
  label:                                                                                              \
  sp[-4] = static_cast<uint32_t>(compareFloats(readDouble(sp - 4), readDouble(sp - 2), (unordered))); \
  sp -= 3;                                                                                            \
  NEXT(1);
#define COMPARE_BRANCH(label, condition) \
  label:                                 \
  sp -= 2;                               \
  BRANCH_IF(condition);

  switch (action) {
    case ResumeAction::kContinue:
      break;
    case ResumeAction::kRaise:
      pc = code + start.currentOffset;
      goto exception;
    case ResumeAction::kNativeResult: {
      pc = code + start.currentOffset;
      const MethodRecord* called = start.pendingMethod;
      if (called->returnWords() > 0) *sp++ = thread->registers.resultWords[0];
      if (called->returnWords() > 1) *sp++ = thread->registers.resultWords[1];
      NEXT(invokeLength(pc));
    }
    case ResumeAction::kNativeCall:
      pc = code + start.currentOffset;
      callee = start.pendingMethod;
      calleeWords = static_cast<uint32_t>(start.pendingCount);
      monitorHeld = true;
      goto invoke_native;
  }
  DISPATCH();

op_nop:
  NEXT(1);
  PUSH_WORD(op_aconst_null, 0)
  PUSH_WORD(op_iconst_m1, static_cast<uint32_t>(-1))
  PUSH_WORD(op_iconst_0, 0)
  PUSH_WORD(op_iconst_1, 1)
  PUSH_WORD(op_iconst_2, 2)
  PUSH_WORD(op_iconst_3, 3)
  PUSH_WORD(op_iconst_4, 4)
  PUSH_WORD(op_iconst_5, 5)
  PUSH_WORD(op_fconst_0, floatToWord(0.0f))
  PUSH_WORD(op_fconst_1, floatToWord(1.0f))
  PUSH_WORD(op_fconst_2, floatToWord(2.0f))
  PUSH_PAIR(op_lconst_0, writeLong, 0)
  PUSH_PAIR(op_lconst_1, writeLong, 1)
  PUSH_PAIR(op_dconst_0, writeDouble, 0.0)
  PUSH_PAIR(op_dconst_1, writeDouble, 1.0)
op_bipush:
  *sp++ = static_cast<uint32_t>(static_cast<int8_t>(pc[1]));
  NEXT(2);
op_sipush:
  *sp++ = static_cast<uint32_t>(signed16(pc + 1));
  NEXT(3);
op_ldc:
op_ldc_w: {
  bool narrow = baseOpcode(*pc) == kOp_ldc;
  uint32_t index = narrow ? pc[1] : bigEndian16(pc + 1);
  SPILL();
  bool isClass = constantTag(method->owner, index) == kTagClass;
  uint32_t value = isClass ? classConstantObject(method->owner, index) : constantValue(method->owner, index);
  RELOAD();
  CHECK_PENDING();
  if (!isClass) quickenConstant(method, pc, index, value);
  *sp++ = value;
  NEXT(narrow ? 2 : 3);
}
op_ldc2_w: {
  uint32_t index = bigEndian16(pc + 1);
  const uint8_t* payload = wideConstantPayload(method->owner, index);
  if (payload == nullptr) RAISE(kIncompatibleClassChangeError, kNoMessage);
  WordPair pair = readConstantPair(payload);
  uint32_t words[2] = {pair.low, pair.high};
  quickenConstant(method, pc, index, uint64_t{pair.low} | uint64_t{pair.high} << 32);
  copyWords2(sp, words);
  sp += 2;
  NEXT(3);
}
// The constant slots of a class whose ldc forms were quickened hold their
// values.
op_ldc_quick:
  *sp++ = static_cast<uint32_t>(method->owner->constantSlots[pc[1]]);
  NEXT(2);
op_ldc_w_quick:
  *sp++ = static_cast<uint32_t>(method->owner->constantSlots[bigEndian16(pc + 1)]);
  NEXT(3);
op_ldc2_w_quick:
  std::memcpy(sp, &method->owner->constantSlots[bigEndian16(pc + 1)], 8);
  sp += 2;
  NEXT(3);

  LOAD_WORD(op_iload, pc[1], 2)
  LOAD_WORD(op_fload, pc[1], 2)
  LOAD_WORD(op_aload, pc[1], 2)
  LOAD_PAIR(op_lload, pc[1], 2)
  LOAD_PAIR(op_dload, pc[1], 2)
  FOR_LOCALS(LOAD_WORD, op_iload_, )
  FOR_LOCALS(LOAD_WORD, op_fload_, )
  FOR_LOCALS(LOAD_WORD, op_aload_, )
  FOR_LOCALS(LOAD_PAIR, op_lload_, )
  FOR_LOCALS(LOAD_PAIR, op_dload_, )

op_iaload:
  ARRAY_LOAD(int32_t, kTypeInt, kTypeInt);

// Superinstructions: the local of the first load is in the opcode, the
// second load is the next byte (one of the one-byte one-word loads).
  FOR_LOCALS(LOAD_LOAD, op_load, _load)
  LOAD_LOAD(op_load_load, pc[1], 2)
op_load_load_op:
  sp[0] = lv[pc[1]];
  sp[1] = lv[pc[3]];
  sp += 2;
  NEXT(4);
// An iload and the int constant after it: iconst_m1 ... iconst_5 (the
// value is the opcode's distance from iconst_0) or bipush.
op_iload_const:
  sp[0] = lv[pc[1]];
  if (pc[2] == kOp_bipush) {
    sp[1] = static_cast<uint32_t>(static_cast<int8_t>(pc[3]));
    sp += 2;
    NEXT(4);
  }
  sp[1] = static_cast<uint32_t>(int32_t{pc[2]} - kOp_iconst_0);
  sp += 2;
  NEXT(3);
  FOR_LOCALS(LOAD_LOAD_IALOAD, op_load, _load_iaload)
op_aload0_getfield: {
  // The getfield's fast path, of a one- or two-word field; until it is
  // quickened, and whenever that does not apply, aload_0 alone.
  bool twoWords = pc[1] == kOp_getfield2_quick;
  if ((pc[1] == kOp_getfield_quick || twoWords) && isLiveHandle(lv[0])) {
    const FieldCache& cache = method->fieldCaches[fieldSite(pc + 1)];
    uint32_t* body = objectBody(lv[0]);
    if (classWordOf(body) == cache.classWord) {
      if (twoWords) {
        copyWords2(sp, body + 1 + cache.slot);
        sp += 2;
      } else {
        *sp++ = body[1 + cache.slot];
      }
      NEXT(4);
    }
  }
  *sp++ = lv[0];
  NEXT(1);
}
op_iinc_goto:
  lv[pc[1]] += static_cast<uint32_t>(static_cast<int8_t>(pc[2]));
  pc += 3;
  JUMP(signed16(pc + 1));
// Superinstructions of an iload and the array load after it: the array is
// on the stack, the index in the iload's local. A fault is raised at the
// array load's own offset, with the index pushed as the iload left it.
#define INDEX_FAULT(code1, code2)        \
  do {                                   \
    *sp++ = lv[pc[1]];                   \
    pc += 2;                             \
    ARRAY_FAULT(sp[-2], (code1), (code2)); \
  } while (0)
#define INDEX_LOAD(label, T, code1, code2)                                  \
  label: {                                                                  \
    T* element = arrayElement<T>(sp[-1], lv[pc[1]], (code1), (code2));      \
    if (element == nullptr) INDEX_FAULT((code1), (code2));                  \
    sp[-1] = static_cast<uint32_t>(*element);                               \
    NEXT(3);                                                                \
  }
#define INDEX_LOAD2(label, T, code1)                                        \
  label: {                                                                  \
    T* element = arrayElement<T>(sp[-1], lv[pc[1]], (code1), (code1));      \
    if (element == nullptr) INDEX_FAULT((code1), (code1));                  \
    std::memcpy(sp - 1, element, 8);                                        \
    ++sp;                                                                   \
    NEXT(3);                                                                \
  }
  INDEX_LOAD(op_iload_iaload, int32_t, kTypeInt, kTypeInt)
  INDEX_LOAD2(op_iload_laload, int64_t, kTypeLong)
  INDEX_LOAD(op_iload_faload, uint32_t, kTypeFloat, kTypeFloat)
  INDEX_LOAD2(op_iload_daload, double, kTypeDouble)
  INDEX_LOAD(op_iload_aaload, uint32_t, kTypeObject, kTypeArray)
  INDEX_LOAD(op_iload_baload, int8_t, kTypeByte, kTypeBoolean)
  INDEX_LOAD(op_iload_caload, uint16_t, kTypeChar, kTypeChar)
  INDEX_LOAD(op_iload_saload, int16_t, kTypeShort, kTypeShort)
#undef INDEX_LOAD2
#undef INDEX_LOAD
#undef INDEX_FAULT
// Superinstructions of an aload, an iload and the array load after them:
// the array and the index are both in the loads' locals, the array load at
// pc + at. When the access fails its checks the first load runs alone, and
// the instructions after it, which are as the class had them, raise the
// fault at the array load's own offset.
#define ARRAY_INDEX_LOAD(label, first, arrayLocal, indexLocal, at, T, typeCode, push, words)   \
  label: {                                                                                  \
    T* element = arrayElement<T>(lv[arrayLocal], lv[indexLocal], (typeCode), (typeCode));   \
    if (element == nullptr) goto first;                                                     \
    push;                                                                                   \
    sp += (words);                                                                          \
    NEXT((at) + 1);                                                                         \
  }
  ARRAY_INDEX_LOAD(op_aload_iload_iaload, op_aload, pc[1], pc[3], 4, int32_t, kTypeInt,
                   *sp = static_cast<uint32_t>(*element), 1)
  ARRAY_INDEX_LOAD(op_aload_iload_daload, op_aload, pc[1], pc[3], 4, double, kTypeDouble,
                   std::memcpy(sp, element, 8), 2)
  ARRAY_INDEX_LOAD(op_aload0_iload_iaload, op_aload_0, 0, pc[2], 3, int32_t, kTypeInt,
                   *sp = static_cast<uint32_t>(*element), 1)
#undef ARRAY_INDEX_LOAD
// dup2 and a daload after it: the element is pushed over the array and the
// index (read as two words: they were pushed one by one, and one 8-byte
// load of them would wait for both stores to finish). When the access
// fails its checks dup2 runs alone, and the daload raises the fault.
op_dup2_daload: {
  double* element = arrayElement<double>(sp[-2], sp[-1], kTypeDouble, kTypeDouble);
  if (element == nullptr) goto op_dup2;
  std::memcpy(sp, element, 8);
  sp += 2;
  NEXT(2);
}
// Superinstructions of a dload and the double arithmetic after it, whose
// right operand is the local.
#define LOCAL_DOUBLE_BINARY(label, op)                           \
  label:                                                         \
  writeDouble(sp - 2, readDouble(sp - 2) op readDouble(lv + pc[1])); \
  NEXT(3);
  LOCAL_DOUBLE_BINARY(op_dload_dadd, +)
  LOCAL_DOUBLE_BINARY(op_dload_dsub, -)
  LOCAL_DOUBLE_BINARY(op_dload_dmul, *)
#undef LOCAL_DOUBLE_BINARY
op_faload:
  ARRAY_LOAD(uint32_t, kTypeFloat, kTypeFloat);
op_aaload:
  ARRAY_LOAD(uint32_t, kTypeObject, kTypeArray);
op_baload:
  ARRAY_LOAD(int8_t, kTypeByte, kTypeBoolean);
op_caload:
  ARRAY_LOAD(uint16_t, kTypeChar, kTypeChar);
op_saload:
  ARRAY_LOAD(int16_t, kTypeShort, kTypeShort);
op_laload:
  ARRAY_LOAD2(int64_t, kTypeLong);
op_daload:
  ARRAY_LOAD2(double, kTypeDouble);

  STORE_WORD(op_istore, pc[1], 2)
  STORE_WORD(op_fstore, pc[1], 2)
  STORE_WORD(op_astore, pc[1], 2)
  STORE_PAIR(op_lstore, pc[1], 2)
  STORE_PAIR(op_dstore, pc[1], 2)
  FOR_LOCALS(STORE_WORD, op_istore_, )
  FOR_LOCALS(STORE_WORD, op_fstore_, )
  FOR_LOCALS(STORE_WORD, op_astore_, )
  FOR_LOCALS(STORE_PAIR, op_lstore_, )
  FOR_LOCALS(STORE_PAIR, op_dstore_, )

op_iastore:
  ARRAY_STORE(uint32_t, kTypeInt, kTypeInt);
op_fastore:
  ARRAY_STORE(uint32_t, kTypeFloat, kTypeFloat);
op_bastore:
  ARRAY_STORE(uint8_t, kTypeByte, kTypeBoolean);
op_castore:
  ARRAY_STORE(uint16_t, kTypeChar, kTypeChar);
op_sastore:
  ARRAY_STORE(uint16_t, kTypeShort, kTypeShort);
op_lastore:
  ARRAY_STORE2(int64_t, kTypeLong);
op_dastore:
  ARRAY_STORE2(double, kTypeDouble);
op_aastore: {
  uint32_t* element = arrayElement<uint32_t>(sp[-3], sp[-2], kTypeObject, kTypeArray);
  if (element == nullptr) ARRAY_FAULT(sp[-3], kTypeObject, kTypeArray);
  uint32_t value = sp[-1];
  if (value != 0) {
    if (!isLiveHandle(value)) RAISE(kIncompatibleClassChangeError, kNoMessage);
    ObjectType array = objectTypeOf(sp[-3]);
    SPILL();
    bool storable = canStoreInArray(objectTypeOf(value), &array);
    RELOAD();
    CHECK_PENDING();
    if (!storable) RAISE(kArrayStoreException, kNoMessage);
    element = arrayElements<uint32_t>(objectBody(sp[-3])) + sp[-2];
  }
  *element = value;
  sp -= 3;
  NEXT(1);
}

op_pop:
  --sp;
  NEXT(1);
op_pop2:
  sp -= 2;
  NEXT(1);
op_dup:
  sp[0] = sp[-1];
  ++sp;
  NEXT(1);
op_dup_x1:
  sp[0] = sp[-1];
  sp[-1] = sp[-2];
  sp[-2] = sp[0];
  ++sp;
  NEXT(1);
op_dup_x2:
  sp[0] = sp[-1];
  sp[-1] = sp[-2];
  sp[-2] = sp[-3];
  sp[-3] = sp[0];
  ++sp;
  NEXT(1);
op_dup2:
  copyWords2(sp, sp - 2);
  sp += 2;
  NEXT(1);
op_dup2_x1:
  sp[1] = sp[-1];
  sp[0] = sp[-2];
  sp[-1] = sp[-3];
  sp[-2] = sp[1];
  sp[-3] = sp[0];
  sp += 2;
  NEXT(1);
op_dup2_x2:
  sp[1] = sp[-1];
  sp[0] = sp[-2];
  sp[-1] = sp[-3];
  sp[-2] = sp[-4];
  sp[-3] = sp[1];
  sp[-4] = sp[0];
  sp += 2;
  NEXT(1);
op_swap:
  std::swap(sp[-1], sp[-2]);
  NEXT(1);

op_iadd:
  INT_BINARY(wrapAdd(a, b));
op_isub:
  INT_BINARY(wrapSub(a, b));
op_imul:
  INT_BINARY(wrapMul(a, b));
op_idiv:
  if (sp[-1] == 0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  INT_BINARY(divide(a, b));
op_irem:
  if (sp[-1] == 0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  INT_BINARY(remainder(a, b));
op_iand:
  INT_BINARY(a & b);
op_ior:
  INT_BINARY(a | b);
op_ixor:
  INT_BINARY(a ^ b);
op_ishl:
  INT_BINARY(static_cast<uint32_t>(a) << (b & 31));
op_ishr:
  INT_BINARY(a >> (b & 31));
op_iushr:
  INT_BINARY(static_cast<uint32_t>(a) >> (b & 31));
op_ladd:
  LONG_BINARY(wrapAdd(a, b));
op_lsub:
  LONG_BINARY(wrapSub(a, b));
op_lmul:
  LONG_BINARY(wrapMul(a, b));
op_ldiv:
  if (readLong(sp - 2) == 0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  LONG_BINARY(divide(a, b));
op_lrem:
  if (readLong(sp - 2) == 0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  LONG_BINARY(remainder(a, b));
op_land:
  LONG_BINARY(a & b);
op_lor:
  LONG_BINARY(a | b);
op_lxor:
  LONG_BINARY(a ^ b);
op_lshl:
  LONG_SHIFT(static_cast<int64_t>(static_cast<uint64_t>(a) << b));
op_lshr:
  LONG_SHIFT(a >> b);
op_lushr:
  LONG_SHIFT(static_cast<int64_t>(static_cast<uint64_t>(a) >> b));
op_fadd:
  FLOAT_BINARY(a + b);
op_fsub:
  FLOAT_BINARY(a - b);
op_fmul:
  FLOAT_BINARY(a * b);
op_fdiv:
  if (wordToFloat(sp[-1]) == 0.0f) RAISE(kArithmeticException, kDivisionByZeroMessage);
  FLOAT_BINARY(a / b);
op_frem:
  if (wordToFloat(sp[-1]) == 0.0f) RAISE(kArithmeticException, kDivisionByZeroMessage);
  FLOAT_BINARY(std::fmod(a, b));
op_dadd:
  DOUBLE_BINARY(a + b);
op_dsub:
  DOUBLE_BINARY(a - b);
op_dmul:
  DOUBLE_BINARY(a * b);
op_ddiv:
  if (readDouble(sp - 2) == 0.0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  DOUBLE_BINARY(a / b);
op_drem:
  if (readDouble(sp - 2) == 0.0) RAISE(kArithmeticException, kDivisionByZeroMessage);
  DOUBLE_BINARY(std::fmod(a, b));
op_ineg:
  sp[-1] = 0u - sp[-1];
  NEXT(1);
op_lneg:
  writeLong(sp - 2, wrapSub<int64_t>(0, readLong(sp - 2)));
  NEXT(1);
op_fneg:
  sp[-1] ^= 0x80000000u;
  NEXT(1);
op_dneg:
  writeDouble(sp - 2, -readDouble(sp - 2));
  NEXT(1);
op_iinc:
  lv[pc[1]] += static_cast<uint32_t>(static_cast<int8_t>(pc[2]));
  NEXT(3);

op_i2l:
  writeLong(sp - 1, static_cast<int32_t>(sp[-1]));
  ++sp;
  NEXT(1);
op_i2f:
  sp[-1] = floatToWord(static_cast<float>(static_cast<int32_t>(sp[-1])));
  NEXT(1);
op_i2d:
  writeDouble(sp - 1, static_cast<int32_t>(sp[-1]));
  ++sp;
  NEXT(1);
op_l2i:
  --sp;
  sp[-1] = static_cast<uint32_t>(readLong(sp - 1));
  NEXT(1);
op_l2f:
  --sp;
  sp[-1] = floatToWord(static_cast<float>(readLong(sp - 1)));
  NEXT(1);
op_l2d:
  writeDouble(sp - 2, static_cast<double>(readLong(sp - 2)));
  NEXT(1);
op_f2i:
  sp[-1] = static_cast<uint32_t>(saturatingCast<int32_t>(wordToFloat(sp[-1])));
  NEXT(1);
op_f2l:
  writeLong(sp - 1, saturatingCast<int64_t>(wordToFloat(sp[-1])));
  ++sp;
  NEXT(1);
op_f2d:
  writeDouble(sp - 1, wordToFloat(sp[-1]));
  ++sp;
  NEXT(1);
op_d2i:
  --sp;
  sp[-1] = static_cast<uint32_t>(saturatingCast<int32_t>(readDouble(sp - 1)));
  NEXT(1);
op_d2l:
  writeLong(sp - 2, saturatingCast<int64_t>(readDouble(sp - 2)));
  NEXT(1);
op_d2f:
  --sp;
  sp[-1] = floatToWord(static_cast<float>(readDouble(sp - 1)));
  NEXT(1);
op_i2b:
  sp[-1] = static_cast<uint32_t>(static_cast<int8_t>(sp[-1]));
  NEXT(1);
op_i2c:
  sp[-1] &= 0xFFFF;
  NEXT(1);
op_i2s:
  sp[-1] = static_cast<uint32_t>(static_cast<int16_t>(sp[-1]));
  NEXT(1);

op_lcmp: {
  int64_t b = readLong(sp - 2);
  int64_t a = readLong(sp - 4);
  sp -= 3;
  sp[-1] = static_cast<uint32_t>(a > b ? 1 : a < b ? -1 : 0);
  NEXT(1);
}
// Superinstructions of lcmp and the branch after it, which jumps from its
// own offset.
#define LONG_COMPARE_BRANCH(label, condition) \
  label: {                                    \
    int64_t b = readLong(sp - 2);             \
    int64_t a = readLong(sp - 4);             \
    sp -= 4;                                  \
    ++pc;                                     \
    BRANCH_IF(condition);                     \
  }
  LONG_COMPARE_BRANCH(op_lcmp_ifeq, a == b)
  LONG_COMPARE_BRANCH(op_lcmp_ifne, a != b)
  LONG_COMPARE_BRANCH(op_lcmp_iflt, a < b)
  LONG_COMPARE_BRANCH(op_lcmp_ifge, a >= b)
  LONG_COMPARE_BRANCH(op_lcmp_ifgt, a > b)
  LONG_COMPARE_BRANCH(op_lcmp_ifle, a <= b)
#undef LONG_COMPARE_BRANCH
  COMPARE_FLOATS(op_fcmpl, -1)
  COMPARE_FLOATS(op_fcmpg, 1)
  COMPARE_DOUBLES(op_dcmpl, -1)
  COMPARE_DOUBLES(op_dcmpg, 1)

op_ifeq:
  BRANCH_IF(*--sp == 0);
op_ifne:
  BRANCH_IF(*--sp != 0);
op_iflt:
  BRANCH_IF(static_cast<int32_t>(*--sp) < 0);
op_ifge:
  BRANCH_IF(static_cast<int32_t>(*--sp) >= 0);
op_ifgt:
  BRANCH_IF(static_cast<int32_t>(*--sp) > 0);
op_ifle:
  BRANCH_IF(static_cast<int32_t>(*--sp) <= 0);
  COMPARE_BRANCH(op_if_icmpeq, sp[0] == sp[1])
  COMPARE_BRANCH(op_if_acmpeq, sp[0] == sp[1])
  COMPARE_BRANCH(op_if_icmpne, sp[0] != sp[1])
  COMPARE_BRANCH(op_if_acmpne, sp[0] != sp[1])
  COMPARE_BRANCH(op_if_icmplt, static_cast<int32_t>(sp[0]) < static_cast<int32_t>(sp[1]))
  COMPARE_BRANCH(op_if_icmpge, static_cast<int32_t>(sp[0]) >= static_cast<int32_t>(sp[1]))
  COMPARE_BRANCH(op_if_icmpgt, static_cast<int32_t>(sp[0]) > static_cast<int32_t>(sp[1]))
  COMPARE_BRANCH(op_if_icmple, static_cast<int32_t>(sp[0]) <= static_cast<int32_t>(sp[1]))
op_ifnull:
  BRANCH_IF(*--sp == 0);
op_ifnonnull:
  BRANCH_IF(*--sp != 0);
op_goto_:
  JUMP(signed16(pc + 1));
op_goto_w:
  JUMP(signed32(pc + 1));
op_jsr:
  *sp++ = static_cast<uint32_t>(pc + 3 - code) + 1;
  JUMP(signed16(pc + 1));
op_jsr_w:
  *sp++ = static_cast<uint32_t>(pc + 5 - code) + 1;
  JUMP(signed32(pc + 1));
op_ret:
  STEP();
  pc = code + lv[pc[1]] - 1;
  DISPATCH();
// The copy keeps its switches decoded (vm/exec/quick_code.h); code that
// runs without a copy is decoded as the class has it.
op_tableswitch: {
  int32_t key = static_cast<int32_t>(*--sp);
  JUMP(code == method->quickCode ? quickTableJump(pc, key) : tableOffset(code + ((pc - code + 4) & ~3), key));
}
op_lookupswitch: {
  int32_t key = static_cast<int32_t>(*--sp);
  JUMP(code == method->quickCode ? quickLookupJump(pc, key) : lookupOffset(code + ((pc - code + 4) & ~3), key));
}

op_wide: {
  uint32_t index = bigEndian16(pc + 2);
  switch (pc[1]) {
    case kOp_iload:
    case kOp_fload:
    case kOp_aload:
      *sp++ = lv[index];
      break;
    case kOp_lload:
    case kOp_dload:
      copyWords2(sp, lv + index);
      sp += 2;
      break;
    case kOp_istore:
    case kOp_fstore:
    case kOp_astore:
      lv[index] = *--sp;
      break;
    case kOp_lstore:
    case kOp_dstore:
      sp -= 2;
      copyWords2(lv + index, sp);
      break;
    case kOp_ret:
      STEP();
      pc = code + lv[index] - 1;
      DISPATCH();
    default:  // iinc, the only other instruction the code check lets wide widen
      lv[index] += static_cast<uint32_t>(signed16(pc + 4));
      NEXT(6);
  }
  NEXT(4);
}

op_getstatic:
op_putstatic:
op_getfield:
op_putfield: {
  uint8_t opcode = baseOpcode(*pc);
  bool isStatic = opcode == kOp_getstatic || opcode == kOp_putstatic;
  SPILL();
  const FieldRecord* field = fieldOf(method->owner, fieldConstantIndex(method, pc), isStatic);
  RELOAD();
  if (field == nullptr) goto exception;
  uint32_t words = (field->accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
  bool put = opcode == kOp_putstatic || opcode == kOp_putfield;
  // putfield finds its object below the value, getfield on top.
  int32_t objectAt = put ? -1 - static_cast<int32_t>(words) : -1;
  uint32_t* target = isStatic ? staticSlot(field) : instanceSlot(sp[objectAt], field);
  if (target == nullptr) goto exception;
  quickenField(method, pc, field, isStatic ? nullptr : objectBody(sp[objectAt]));
  if (put) {
    sp -= words;
    if (words == 2) {
      copyWords2(target, sp);
    } else {
      *target = *sp;
    }
    sp -= isStatic ? 0 : 1;
  } else {
    sp -= isStatic ? 0 : 1;
    if (words == 2) {
      copyWords2(sp, target);
    } else {
      *sp = *target;
    }
    sp += words;
  }
  NEXT(3);
}

// The quick field forms: the site's cache, filled for the kind and size the
// form was made for, and for an instance field a live receiver of exactly
// the cached class (tested on the handle, so no null test of the body's
// address follows); anything else runs the base instruction.
#define QUICK_RECEIVER(at, base)                                     \
  const FieldCache& cache = method->fieldCaches[fieldSite(pc)];      \
  if (!isLiveHandle(sp[at])) goto op_##base;                         \
  uint32_t* body = objectBody(sp[at]);                               \
  if (classWordOf(body) != cache.classWord) goto op_##base;          \
  uint32_t* slot = body + 1 + cache.slot
#define QUICK_STATIC(base)                                              \
  uint32_t* slot = method->fieldCaches[fieldSite(pc)].staticSlot; \
  if (slot == nullptr) goto op_##base
op_getfield_quick: {
  QUICK_RECEIVER(-1, getfield);
  sp[-1] = *slot;
  NEXT(3);
}
op_getfield2_quick: {
  QUICK_RECEIVER(-1, getfield);
  copyWords2(sp - 1, slot);
  ++sp;
  NEXT(3);
}
op_putfield_quick: {
  QUICK_RECEIVER(-2, putfield);
  *slot = sp[-1];
  sp -= 2;
  NEXT(3);
}
op_putfield2_quick: {
  QUICK_RECEIVER(-3, putfield);
  copyWords2(slot, sp - 2);
  sp -= 3;
  NEXT(3);
}
op_getstatic_quick: {
  QUICK_STATIC(getstatic);
  *sp++ = *slot;
  NEXT(3);
}
op_getstatic2_quick: {
  QUICK_STATIC(getstatic);
  copyWords2(sp, slot);
  sp += 2;
  NEXT(3);
}
op_putstatic_quick: {
  QUICK_STATIC(putstatic);
  *slot = *--sp;
  NEXT(3);
}
op_putstatic2_quick: {
  QUICK_STATIC(putstatic);
  sp -= 2;
  copyWords2(slot, sp);
  NEXT(3);
}
#undef QUICK_RECEIVER
#undef QUICK_STATIC

op_invokevirtual:
op_invokespecial:
op_invokestatic:
op_invokeinterface: {
  SPILL();
  CallTarget target = selectTarget(method->owner, pc, sp);
  RELOAD();
  if (target.method == nullptr) {
    CHECK_PENDING();
    quickenCall(method, pc, sp, target);
    sp -= target.words;
    NEXT(invokeLength(pc));
  }
  quickenCall(method, pc, sp, target);
  callee = target.method;
  calleeWords = target.words;
  goto invoke_target;
}

// The quick invokes: the resolved method (a virtual call's through the
// receiver's dispatch array, an interface call's from its site's cache for
// the receiver's class) on a receiver that fits it; anything else runs the
// base instruction, which raises or selects as it always does.
#define QUICK_METHOD(base)                                                                                   \
  const auto* resolved = resolvedAs<const MethodRecord>(method->owner, bigEndian16(pc + 1), ResolvedKind::kMethod); \
  if (resolved == nullptr) goto op_##base
op_invokestatic_quick: {
  QUICK_METHOD(invokestatic);
  if ((resolved->accessFlags & kAccAbstract) != 0) goto op_invokestatic;
  callee = const_cast<MethodRecord*>(resolved);
  calleeWords = resolved->argumentWords();
  goto invoke_target;
}
// A plain math native (isPlainMathNative) without its frame, but only when
// the frame would fit, so the stack's limit is met where it always was; the
// call is a yield point as any native's.
#define QUICK_MATH(result)                                                                                  \
  do {                                                                                                     \
    QUICK_METHOD(invokestatic);                                                                            \
    uint32_t words = resolved->argumentWords();                                                            \
    if (stack.depth + kLinkWords + words + kNativeCountWords + kFrameTrailerWords >= stack.capacity) {     \
      goto op_invokestatic;                                                                                \
    }                                                                                                      \
    state.currentMethod = resolved;                                                                        \
    state.currentClass = resolved->owner;                                                                  \
    double value = (result);                                                                               \
    sp -= words;                                                                                           \
    writeDouble(sp, value);                                                                                \
    sp += 2;                                                                                               \
    pc += 3;                                                                                               \
    YIELD_POINT(pc - 3, const_cast<MethodRecord*>(resolved));                                              \
    DISPATCH();                                                                                            \
  } while (0)
op_sqrt_quick:
  QUICK_MATH(std::sqrt(readDouble(sp - 2)));
op_invokemath_quick:
  QUICK_MATH(callPlainMath(resolved, sp - words));
#undef QUICK_MATH
op_invokespecial_quick: {
  QUICK_METHOD(invokespecial);
  uint32_t words = resolved->argumentWords() + 1;
  const uint32_t* body = checkedObjectBody(sp[-static_cast<int32_t>(words)]);
  if (body == nullptr || (resolved->accessFlags & kAccAbstract) != 0 || !receiverFits(body, resolved->owner)) {
    goto op_invokespecial;
  }
  callee = const_cast<MethodRecord*>(resolved);
  calleeWords = words;
  goto invoke_target;
}
op_invokevirtual_quick: {
  QUICK_METHOD(invokevirtual);
  uint32_t words = resolved->argumentWords() + 1;
  const uint32_t* body = checkedObjectBody(sp[-static_cast<int32_t>(words)]);
  if (body == nullptr || isArrayBody(body)) goto op_invokevirtual;
  const ClassRecord* receiver = bodyClass(body);
  if (!isSubclassOf(receiver, resolved->owner)) goto op_invokevirtual;
  const MethodRecord* selected = resolved;
  if (resolved->virtualIndex != MethodRecord::kNotVirtual) {
    if (resolved->virtualIndex >= receiver->dispatchCount()) goto op_invokevirtual;
    selected = dispatchMethod(receiver, resolved);
  }
  // The full form raises for these (a subclass may hold a static method
  // in the resolved method's entry).
  if ((selected->accessFlags & (kAccAbstract | kAccStatic)) != 0) goto op_invokevirtual;
  callee = const_cast<MethodRecord*>(selected);
  calleeWords = words;
  goto invoke_target;
}
#undef QUICK_METHOD
op_invokeinterface_quick: {
  uint32_t words = pc[3];
  const uint32_t* body = checkedObjectBody(sp[-static_cast<int32_t>(words)]);
  if (body == nullptr || isArrayBody(body)) goto op_invokeinterface;
  const InterfaceCache& cache = method->interfaceCaches[pc[4]];
  if (cache.receiver != bodyClass(body)) goto op_invokeinterface;
  callee = const_cast<MethodRecord*>(cache.method);
  calleeWords = words;
  goto invoke_target;
}
op_initobject_quick:
  if (!isLiveHandle(sp[-1])) goto op_invokespecial;
  --sp;
  NEXT(3);

invoke_target: {
  // callee is the method the invoke at pc runs, with calleeWords argument
  // words on top of the operand stack.
  monitorHeld = false;
  if ((callee->accessFlags & kAccNative) == 0) {
    if (callee->hasCode()) goto invoke_bytecode;
    // A method without code returns at once: its arguments go and zero
    // words of its result kind (0, 0L, null) come back, so the caller's
    // stack has the words its descriptor promised.
    sp -= calleeWords;
    for (uint32_t i = 0; i < callee->returnWords(); ++i) *sp++ = 0;
    NEXT(invokeLength(pc));
  }
  if (callee->native == nullptr && bindNativeOnCall(callee) == nullptr) goto exception;
  if (isMarkerNative(callee)) goto invoke_marker;
  if (isInPlaceNative(callee, calleeWords)) {
    // One word in, one word out, no frame: the argument word becomes the
    // result. The call is a yield point as any native's.
    SPILL();
    state.currentMethod = callee;
    state.currentClass = callee->owner;
    uint32_t value = callee->native(sp - 1);
    RELOAD();
    CHECK_PENDING();
    sp[-1] = value;
    pc += 3;
    YIELD_POINT(pc - 3, callee);
    DISPATCH();
  }
  goto invoke_native;
}

invoke_marker: {
  // A reflected call: the target runs behind a marker link, above the
  // marker native's frame, on this same thread; a native target or a
  // refused call ends at once with the marker's result.
  STEP();
  SPILL();
  uint32_t length = invokeLength(pc);
  uint32_t argsIndex = operandIndex - calleeWords;
  FrameLink link = invokeLink(pc, code, length, localsIndex, argsIndex);
  uint32_t markerArgs = pushMarkerFrame(stack, callee, link, argsIndex, calleeWords);
  if (markerArgs == 0) {
    RELOAD();
    goto exception;
  }
  bool isMethod = callee->native == nativeMethodInvokeMarker;
  interpreterState().currentMethod = callee;
  interpreterState().currentClass = callee->owner;
  ReflectedCall call = isMethod ? invokeReflectedMethod(stack.base + markerArgs) : newReflectedInstance(stack.base + markerArgs);
  if (exceptionPending() || call.count < 0) {
    stack.depth = markerArgs - kLinkWords;
    RELOAD();
    CHECK_PENDING();
    sp = base + argsIndex;
    *sp++ = call.result;
    pc += length;
    YIELD_POINT(pc - length, nullptr);
    DISPATCH();
  }
  FrameLink markerLink{0, 0, 0, isMethod ? kMethodMarkerLink : kConstructorMarkerLink};
  uint32_t calleeLocals =
      pushBytecodeFrame(stack, call.method, markerLink, call.words.data(), 0, static_cast<uint32_t>(call.count));
  RELOAD();
  if (calleeLocals == 0) {
    // The target cannot run (its code failed the check, or no room): the
    // marker frame goes, and a constructor's new object with it.
    if (!isMethod) heap().nativeRoots.pop();
    stack.depth = markerArgs - kLinkWords;
    goto exception;
  }
  method = call.method;
  lv = base + calleeLocals;
  sp = lv + method->maxLocals;
  code = method->code;
  pc = code;
  SPILL();
  MonitorEntry entry = enterMethodMonitor(method, lv, thread);
  RELOAD();
  if (entry == MonitorEntry::kCannotWait) goto exception;
  if (entry == MonitorEntry::kQueued) goto yield_thread;
  DISPATCH();
}

invoke_native: {
  // pc is at the invoke instruction; the arguments are the top operand
  // words.
  SPILL();
  uint32_t length = invokeLength(pc);
  uint32_t argsIndex = operandIndex - calleeWords;
  FrameLink link = invokeLink(pc, code, length, localsIndex, argsIndex);
  uint32_t first = 0;
  NativeEnd end = callNative(stack, callee, link, nullptr, argsIndex, calleeWords, first, thread, monitorHeld);
  RELOAD();
  switch (end) {
    case NativeEnd::kFailed:
      goto exception;
    case NativeEnd::kMonitorBusy:
      // The call is made when the thread resumes owning the monitor.
      thread->registers.pendingMethod = callee;
      thread->registers.pendingCount = static_cast<int32_t>(calleeWords);
      goto yield_thread;
    case NativeEnd::kParked:
      // The result words come when the thread resumes.
      thread->registers.pendingMethod = callee;
      thread->registers.pendingCount = -1;
      sp = base + argsIndex;
      yieldNative = callee;
      goto yield_thread;
    case NativeEnd::kReturned:
      break;
  }
  if (state.startupErrorCode != 0) goto abandon;
  sp = base + argsIndex;
  if (callee->returnWords() > 1) {
    uint32_t words[2] = {first, NativeResult::words[1]};
    copyWords2(sp, words);
    sp += 2;
  } else if (callee->returnWords() > 0) {
    *sp++ = first;
  }
  pc += length;
  YIELD_POINT(pc - length, callee);
  DISPATCH();
}

invoke_bytecode: {
  STEP();
  uint32_t length = invokeLength(pc);
  auto argsIndex = static_cast<uint32_t>(sp - base) - calleeWords;
  FrameLink link = invokeLink(pc, code, length, static_cast<uint32_t>(lv - base), argsIndex);
  uint32_t calleeLocals = stack.depth + kLinkWords;
  if (callee->codeCheck == CodeCheck::kPassed && stack.depth + bytecodeFrameWords(callee) < stack.capacity &&
      heap().exceptionInHand == 0) {
    // The common case, pushFrame's work inline: checked code, room on the
    // stack, no operand words to clear; the arguments lie below the new
    // frame.
    *linkAt(stack, stack.depth) = link;
    std::memcpy(base + calleeLocals, base + argsIndex, size_t{std::min<uint32_t>(calleeWords, callee->maxLocals)} * 4);
    writeFrameTrailer(base + calleeLocals + callee->maxLocals + callee->maxStack, callee);
    stack.depth += bytecodeFrameWords(callee);
  } else {
    SPILL();
    calleeLocals = pushBytecodeFrame(stack, callee, link, nullptr, argsIndex, calleeWords);
    RELOAD();
    if (calleeLocals == 0) goto exception;
  }
  method = callee;
  lv = base + calleeLocals;
  sp = lv + method->maxLocals;
  code = method->code;
  pc = code;
  if ((method->accessFlags & kAccSynchronized) != 0) {
    SPILL();
    MonitorEntry entry = enterMethodMonitor(method, lv, thread);
    RELOAD();
    if (entry == MonitorEntry::kCannotWait) goto exception;
    // Queued: the thread starts the method once it owns the monitor.
    if (entry == MonitorEntry::kQueued) goto yield_thread;
  }
  DISPATCH();
}

op_ireturn:
op_freturn:
op_areturn:
  r[0] = sp[-1];
  resultWords = 1;
  goto return_frame;
op_lreturn:
op_dreturn:
  copyWords2(r, sp - 2);
  resultWords = 2;
  goto return_frame;
op_return_:
  resultWords = 0;
  goto return_frame;
op_unboxreturn: {
  // The value to return is boxed as boxPrimitive boxes it: field 1 holds
  // its first word, field 2 the second of a long or double. return and
  // areturn return it as it is. The code check saw to it that a return
  // follows and that the operand stack has room for the second word.
  uint8_t next = pc[1];
  if (next != kOp_return_ && next != kOp_areturn) {
    bool twoWords = next == kOp_lreturn || next == kOp_dreturn;
    if (!isLiveHandle(sp[-1])) RAISE(kNullPointerException, kNoMessage);
    // An array, or an instance without room for the value.
    const uint32_t* box = instanceFields(sp[-1], twoWords ? 2 : 1);
    if (box == nullptr) RAISE(kIncompatibleClassChangeError, kNoMessage);
    sp[-1] = box[1];
    if (twoWords) *sp++ = box[2];
  }
  NEXT(1);
}

return_frame: {
  // Pops the frame; the invocation's own frame ends the loop, any other
  // hands the result words to its caller, which goes on after its invoke.
  // That is a green thread's yield point; direct calls never yield.
  heap().exceptionInHand = 0;
  if ((method->accessFlags & kAccSynchronized) != 0) exitMethodMonitor(method, lv, thread);
  uint32_t linkIndex = static_cast<uint32_t>(lv - base) - kLinkWords;
  if (linkIndex != entryDepth && isMarkerLink(*linkAt(stack, linkIndex))) {
    // The end of a reflected call: the marker native returns its result.
    MarkerEnd end = finishMarkerCall(stack, linkIndex, r, resultWords);
    linkIndex = end.linkIndex;
    r[0] = end.result;
    resultWords = 1;
  }
  stack.depth = linkIndex;
  if (linkIndex == entryDepth) {
    if (result != nullptr) *result = r[0];
    if (resultWords == 2) NativeResult::words[1] = r[1];
    if (thread != nullptr) {
      thread->registers.resultWords[0] = r[0];
      thread->registers.resultWords[1] = r[1];
      thread->registers.finished = true;
    }
    return InvocationEnd::kReturned;
  }
  const FrameLink& link = *linkAt(stack, linkIndex);
  sp = base + (link.operandIndex & kOperandIndexMask);
  if (resultWords == 2) {
    copyWords2(sp, r);
    sp += 2;
  } else if (resultWords == 1) {
    *sp++ = r[0];
  }
  lv = base + link.localsIndex;
  method = callerMethod(stack, linkIndex);
  code = method->code;
  pc = code + link.returnOffset - 1;
  YIELD_POINT(code + link.invokeOffset - 1, nullptr);
  DISPATCH();
}

op_new_: {
  SPILL();
  uint32_t object = newObjectOfConstant(method->owner, bigEndian16(pc + 1));
  RELOAD();
  if (object == 0) goto exception;
  *sp++ = object;
  NEXT(3);
}
op_newarray: {
  SPILL();
  uint32_t array = newArray(pc[1], static_cast<int32_t>(sp[-1]));
  RELOAD();
  if (array == 0) goto exception;
  sp[-1] = array;
  NEXT(2);
}
op_anewarray: {
  SPILL();
  uint32_t array = newArrayOfConstant(method->owner, bigEndian16(pc + 1), static_cast<int32_t>(sp[-1]));
  RELOAD();
  if (array == 0) goto exception;
  sp[-1] = array;
  NEXT(3);
}
op_multianewarray: {
  uint32_t dimensions = pc[3];
  SPILL();
  uint32_t array = newMultiArrayOfConstant(method->owner, bigEndian16(pc + 1), dimensions, sp - dimensions);
  RELOAD();
  if (array == 0) goto exception;
  sp -= dimensions;
  *sp++ = array;
  NEXT(4);
}
op_arraylength: {
  uint32_t* body = checkedObjectBody(sp[-1]);
  if (body == nullptr) RAISE(kNullPointerException, kNoMessage);
  if (!isArrayBody(body)) RAISE(kIncompatibleClassChangeError, kNoMessage);
  sp[-1] = static_cast<uint32_t>(arrayHeader(body)->length);
  NEXT(1);
}
op_athrow:
  if (!isLiveHandle(sp[-1])) RAISE(kNullPointerException, kNoMessage);
  SPILL();
  throwObject(sp[-1]);
  RELOAD();
  goto exception;
op_checkcast:
op_instanceof: {
  uint32_t object = sp[-1];
  bool isCast = *pc == kOp_checkcast;
  if (object == 0) {
    sp[-1] = 0;
    NEXT(3);
  }
  if (!isLiveHandle(object)) RAISE(kIncompatibleClassChangeError, kNoMessage);
  SPILL();
  CastResult cast = instanceOfConstant(object, method->owner, bigEndian16(pc + 1));
  RELOAD();
  if (cast == CastResult::kFailed) goto exception;
  if (!isCast) {
    sp[-1] = cast == CastResult::kYes ? 1 : 0;
  } else if (cast == CastResult::kNo) {
    std::string text = objectTypeText(object);
    RAISE(kClassCastException, ByteView(text.data(), static_cast<int32_t>(text.size()), false));
  }
  NEXT(3);
}
op_monitorenter:
op_monitorexit: {
  uint32_t object = sp[-1];
  if (!isLiveHandle(object)) RAISE(kNullPointerException, kNoMessage);
  --sp;
  SPILL();
  ObjectMonitor* monitor = getObjectMonitor(object);
  VmThread* acting = actingThread(thread);
  if (*pc == kOp_monitorexit) {
    if (acting == nullptr || !exitMonitor(acting, monitor)) RAISE(kVirtualMachineError, kMonitorExitFaultMessage);
    NEXT(1);
  }
  MonitorEntry entry = acting != nullptr ? enterMonitor(acting, monitor) : MonitorEntry::kCannotWait;
  if (entry == MonitorEntry::kCannotWait) {
    // The system Thread's context never waits: the trace tells where.
    captureStackTrace(0, 0);
    RAISE(kInvalidThreadException, kNoMessage);
  }
  pc += 1;
  // Queued: the thread owns the monitor when it next runs.
  if (entry == MonitorEntry::kQueued) goto yield_thread;
  DISPATCH();
}

op_packarguments: {
  // Pushes local 0, the handle and the frame's arguments packed into an
  // Object array for the method the handle describes.
  uint32_t handle = bigEndian32(pc + 1);
  SPILL();
  uint32_t array = packArguments(stack, localsIndex, method, handle);
  RELOAD();
  if (array == 0) goto exception;
  sp[0] = lv[0];
  sp[1] = handle;
  sp[2] = array;
  sp += 3;
  NEXT(5);
}

op_undefined:
abandon:
  // Nothing is returned and nothing raised; a green thread ends here, since
  // its registers describe no place to go on from.
  stack.depth = entryDepth;
  if (thread != nullptr) thread->registers.finished = true;
  return InvocationEnd::kAbandoned;

yield_thread: {
  // pc is the instruction to run when the thread resumes; an invoke whose
  // call is pending is both that and the current instruction.
  SPILL();
  ThreadRegisters& registers = thread->registers;
  registers.localsIndex = localsIndex;
  registers.operandIndex = operandIndex;
  registers.method = method;
  registers.pcOffset = static_cast<uint32_t>(pc - code);
  registers.currentOffset = yieldInvoke != nullptr ? static_cast<uint32_t>(yieldInvoke - code) : registers.pcOffset;
  registers.parkedNative = yieldNative;
  registers.finished = false;
  return InvocationEnd::kYielded;
}

exception: {
  // pc is still at the instruction that raised (or the invoke whose callee
  // raised).
  SPILL();
  FramePosition frame{localsIndex, method, static_cast<uint32_t>(pc - code)};
  if (!dispatchException(stack, entryDepth, frame, thread)) {
    if (thread != nullptr) thread->registers.finished = true;
    return InvocationEnd::kReturned;
  }
  localsIndex = frame.localsIndex;
  method = frame.method;
  operandIndex = localsIndex + method->maxLocals + 1;
  RELOAD();
  code = method->code;
  pc = code + frame.offset;
  CHECK_PENDING();
  STEP();
  DISPATCH();
}

#undef SPILL
#undef RELOAD
#undef DISPATCH
#undef NEXT
#undef RAISE
#undef ARRAY_FAULT
#undef CHECK_PENDING
#undef YIELD_POINT
#undef STEP
#undef JUMP
#undef BRANCH_IF
#undef INT_BINARY
#undef LONG_BINARY
#undef LONG_SHIFT
#undef FLOAT_BINARY
#undef DOUBLE_BINARY
#undef ARRAY_LOAD
#undef ARRAY_STORE
#undef ARRAY_LOAD2
#undef ARRAY_STORE2
}

WordStack& wordStack() {
  WordStack& stack = interpreterState().stack;
  if (stack.base == nullptr) {
    stack.base = static_cast<uint32_t*>(std::calloc(kWordStackInitialWords, 4));
    stack.capacity = stack.base != nullptr ? kWordStackInitialWords : 0;
    stack.depth = 0;
  }
  return stack;
}

void purgeCheckcastCache(const DyingClasses& dying) {
  InterpreterState& state = interpreterState();
  if (dying.contains(state.castObjectClass) || dying.contains(state.castReferrer)) {
    state.castObjectClass = nullptr;
    state.castReferrer = nullptr;
  }
}

}  // namespace

namespace {

// What an invocation saves at entry and restores at exit: the stack and
// thread that ran before it, and the value of Thread.current.
class InvocationScope {
 public:
  explicit InvocationScope(VmThread* thread) {
    InterpreterState& state = interpreterState();
    ThreadContexts& contexts = threadContexts();
    savedActive_ = state.active;
    savedRunning_ = contexts.running;
    contexts.running = thread;
    state.active = thread != nullptr ? &thread->registers.stack : &wordStack();
    if (state.threadCurrentSlot != nullptr) {
      savedCurrent_ = *state.threadCurrentSlot;
      uint32_t system = state.threadSystemSlot != nullptr ? *state.threadSystemSlot : 0;
      *state.threadCurrentSlot = thread != nullptr ? thread->threadObject : system;
    }
  }
  ~InvocationScope() {
    InterpreterState& state = interpreterState();
    if (state.threadCurrentSlot != nullptr) *state.threadCurrentSlot = savedCurrent_;
    state.active = savedActive_;
    threadContexts().running = savedRunning_;
  }
  InvocationScope(const InvocationScope&) = delete;
  InvocationScope& operator=(const InvocationScope&) = delete;

 private:
  WordStack* savedActive_;
  VmThread* savedRunning_;
  uint32_t savedCurrent_ = 0;
};

// One level of direct-call nesting for as long as it lives; entered()
// is false (and nothing counted) when the limit is reached.
class DirectCallNesting {
 public:
  DirectCallNesting() : entered_(interpreterState().directCallDepth < kDirectCallDepthLimit) {
    if (entered_) ++interpreterState().directCallDepth;
  }
  ~DirectCallNesting() {
    if (entered_) --interpreterState().directCallDepth;
  }
  DirectCallNesting(const DirectCallNesting&) = delete;
  DirectCallNesting& operator=(const DirectCallNesting&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

constexpr FrameLink kNativeEntry{0, 0, 0, 0};

// A direct call of a native: a synchronized one takes its monitor for the
// system Thread, which must not wait for it.
InvocationEnd callNativeDirectly(MethodRecord* method, const uint32_t* args, uint32_t count, uint32_t* result) {
  uint32_t first = 0;
  NativeEnd end = callNative(wordStack(), method, kNativeEntry, args, 0, count, first, nullptr, false);
  if (end == NativeEnd::kMonitorBusy) raisePending(kVirtualMachineError, kSystemThreadWaitMessage);
  if (end == NativeEnd::kReturned && result != nullptr) *result = first;
  return InvocationEnd::kReturned;
}

// A direct call of a bytecode method on the shared stack.
InvocationEnd callDirectly(MethodRecord* method, const uint32_t* args, uint32_t count, uint32_t* result) {
  if (!method->hasCode()) return InvocationEnd::kReturned;
  WordStack& stack = wordStack();
  uint32_t entryDepth = stack.depth;
  uint32_t localsIndex = pushBytecodeFrame(stack, method, kNativeEntry, args, 0, count);
  if (localsIndex == 0) return InvocationEnd::kReturned;
  MonitorEntry entry = enterMethodMonitor(method, stack.base + localsIndex, nullptr);
  if (entry != MonitorEntry::kAcquired) {
    if (entry == MonitorEntry::kQueued) raisePending(kVirtualMachineError, kSystemThreadWaitMessage);
    stack.depth = entryDepth;
    return InvocationEnd::kReturned;
  }
  LoopStart start{localsIndex, localsIndex + method->maxLocals, method, 0, 0};
  return run(stack, entryDepth, result, nullptr, start, ResumeAction::kContinue);
}

// Moves a thread's exception slots into the heap's (entry) or back (yield).
void loadThreadExceptions(ThreadRegisters& registers) {
  if (registers.pendingException != 0) raiseObject(registers.pendingException);
  heap().exceptionInHand = registers.exceptionInHand;
  registers.pendingException = 0;
  registers.exceptionInHand = 0;
}
void saveThreadExceptions(ThreadRegisters& registers) {
  registers.pendingException = exceptionPending() ? heap().pendingException : 0;
  registers.exceptionInHand = heap().exceptionInHand;
  clearPendingException();
  heap().exceptionInHand = 0;
}

// The new call with a thread: the method becomes its outermost frame.
InvocationEnd startThread(VmThread* thread, MethodRecord* method, const uint32_t* args, uint32_t count,
                          uint32_t* result) {
  ThreadRegisters& registers = thread->registers;
  WordStack& stack = registers.stack;
  registers.entryDepth = stack.depth;
  registers.finished = false;
  if ((method->accessFlags & kAccNative) != 0 || !method->hasCode()) {
    // A thread whose run method has no bytecode is done at once.
    uint32_t first = 0;
    if ((method->accessFlags & kAccNative) != 0) {
      callNative(stack, method, kNativeEntry, args, 0, count, first, thread, false);
    }
    if (result != nullptr) *result = first;
    registers.finished = true;
    return InvocationEnd::kReturned;
  }
  uint32_t localsIndex = pushBytecodeFrame(stack, method, kNativeEntry, args, 0, count);
  if (localsIndex == 0) {
    registers.finished = true;
    return InvocationEnd::kReturned;
  }
  LoopStart start{localsIndex, localsIndex + method->maxLocals, method, 0, 0};
  MonitorEntry entry = enterMethodMonitor(method, stack.base + localsIndex, thread);
  if (entry == MonitorEntry::kCannotWait) {
    stack.depth = registers.entryDepth;
    registers.finished = true;
    return InvocationEnd::kReturned;
  }
  if (entry == MonitorEntry::kQueued) {
    registers.localsIndex = start.localsIndex;
    registers.operandIndex = start.operandIndex;
    registers.method = method;
    registers.pcOffset = registers.currentOffset = 0;
    return InvocationEnd::kYielded;
  }
  return run(stack, registers.entryDepth, result, thread, start, ResumeAction::kContinue);
}

// The resume form: the thread goes on where it yielded. The pending call
// is taken out of the registers; the loop records a new one if it parks
// the thread again.
InvocationEnd resumeThread(VmThread* thread, uint32_t* result) {
  ThreadRegisters& registers = thread->registers;
  if (thread->interruptOnResume) {
    thread->interruptOnResume = false;
    thread->interrupted = false;
    ParkedNativeFrame frame(thread);
    raisePending(kInterruptedException, kNoMessage);
  }
  registers.parkedNative = nullptr;
  LoopStart start{registers.localsIndex, registers.operandIndex, registers.method, registers.pcOffset,
                  registers.currentOffset, registers.pendingMethod, registers.pendingCount};
  registers.pendingMethod = nullptr;
  registers.pendingCount = 0;
  ResumeAction action = ResumeAction::kContinue;
  if (exceptionPending()) {
    action = ResumeAction::kRaise;
  } else if (start.pendingMethod != nullptr) {
    action = start.pendingCount < 0 ? ResumeAction::kNativeResult : ResumeAction::kNativeCall;
  }
  return run(registers.stack, registers.entryDepth, result, thread, start, action);
}

}  // namespace

InvocationEnd interpret(ClassRecord* owner, MethodRecord* method, const uint32_t* args, uint32_t count,
                        uint32_t* result, VmThread* thread) {
  assert(method == nullptr || method->owner == owner);
  (void)owner;
  assert(wordOrders().longWord == 0 && wordOrders().doubleWord == 0);
  InvocationScope scope(thread);
  if (thread == nullptr) {
    DirectCallNesting nesting;
    if (!nesting.entered()) {
      raisePending(kStackOverflowError, kNoMessage);
      return InvocationEnd::kReturned;
    }
    if ((method->accessFlags & kAccNative) != 0) return callNativeDirectly(method, args, count, result);
    return callDirectly(method, args, count, result);
  }
  loadThreadExceptions(thread->registers);
  InvocationEnd end = method != nullptr ? startThread(thread, method, args, count, result) : resumeThread(thread, result);
  if (end == InvocationEnd::kYielded) saveThreadExceptions(thread->registers);
  return end;
}

void invokeMethod(ClassRecord* owner, MethodRecord* method, const uint32_t* args, uint32_t count) {
  interpret(owner, method, args, count, nullptr, nullptr);
}

ParkedNativeFrame::ParkedNativeFrame(VmThread* thread) {
  const ThreadRegisters& registers = thread->registers;
  MethodRecord* native = registers.parkedNative;
  WordStack& stack = thread->registers.stack;
  assert(interpreterState().active == &stack && "the thread's stack is the one traced");
  if (native == nullptr) return;
  if (!ensureRoom(stack, kLinkWords + kNativeCountWords + kFrameTrailerWords)) {
    clearPendingException();
    return;
  }
  stack_ = &stack;
  depth_ = stack.depth;
  *linkAt(stack, depth_) = FrameLink{registers.currentOffset + 1, registers.pcOffset + 1, registers.localsIndex,
                                     registers.operandIndex};
  uint32_t* words = stack.base + depth_ + kLinkWords;
  words[0] = 0;  // no argument words
  words[1] = toMetaRef(native);
  words[2] = toMetaRef(native->owner);
  stack.depth = depth_ + kLinkWords + kNativeCountWords + kFrameTrailerWords;
  // The innermost frame is the native: no bytecode position.
  savedPc_ = std::exchange(interpreterState().currentPc, nullptr);
}

ParkedNativeFrame::~ParkedNativeFrame() {
  if (stack_ == nullptr) return;
  stack_->depth = depth_;
  interpreterState().currentPc = savedPc_;
}

namespace {

bool runInitializer(MethodRecord* clinit) {
  invokeMethod(clinit->owner, clinit, nullptr, 0);
  return !exceptionPending();
}

// loadClass(String, boolean) of a language class loader, with the name in
// the language's dotted form; the answer is a Class object, whose field 1
// names its class. The loader is the program's, and so is that field: only
// a java/lang/Class object whose record is a class of the tables, of the
// name asked for, is taken.
ClassRecord* callLoadClass(ByteView name, uint32_t loader) {
  uint32_t* body = checkedObjectBody(loader);
  if (body == nullptr || isArrayBody(body)) return nullptr;
  ClassRecord* declaring = nullptr;
  const MethodRecord* loadClass = findMethod(bodyClass(body), classlib::kLoadClass, classlib::kLoadClassDescriptor,
                                             &declaring);
  if (loadClass == nullptr || (loadClass->accessFlags & kAccStatic) != 0) return nullptr;
  std::string dotted(name.text, static_cast<size_t>(name.length));
  std::replace(dotted.begin(), dotted.end(), '/', '.');
  uint32_t nameString = newStringFromBytes(dotted.data(), static_cast<int32_t>(dotted.size()));
  if (nameString == 0) return nullptr;
  uint32_t args[3] = {loader, nameString, 0};
  uint32_t classObject = 0;
  interpret(loadClass->owner, const_cast<MethodRecord*>(loadClass), args, 3, &classObject, nullptr);
  ClassRecord* record = exceptionPending() ? nullptr : classOfClassObject(classObject);
  return record != nullptr && sameText(record->name(), name) ? record : nullptr;
}

}  // namespace

void installInterpreterHooks() {
  installThreadRoots();
  installThreadSlices();
  ClassHooks& hooks = classHooks();
  hooks.purgeCheckcastCache = purgeCheckcastCache;
  hooks.runInitializer = runInitializer;
  hooks.callLoadClass = callLoadClass;
}

void releaseWordStack() {
  InterpreterState& state = interpreterState();
  std::free(state.stack.base);
  state.stack = WordStack{};
  // The classes die with the machine's class tables.
  state.packedArrayClass = nullptr;
  std::fill(std::begin(state.wrapperClasses), std::end(state.wrapperClasses), nullptr);
}

}  // namespace ixo
