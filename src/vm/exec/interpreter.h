// The bytecode interpreter: the word stack with its frames, the entry and
// exit of an invocation, the instruction loop, method invocation, returns
// and exception dispatch.
//
// Word stack. All frames of an invocation live on one array of 32-bit
// words. A frame, from low to high addresses:
//
//   word  0  FrameLink.invokeOffset   the caller's invoke instruction (offset + 1)
//   word  1  FrameLink.returnOffset   the caller's pc after it (offset + 1)
//   word  2  FrameLink.localsIndex    stack index of the caller's local 0
//   word  3  FrameLink.operandIndex   stack index of the caller's operand top, its arguments popped
//   bytecode method:
//   word  4 ... 4 + L - 1             locals (L = maxLocals; arguments first, receiver in local 0)
//   word  4 + L ... 4 + L + S - 1     operand words (S = maxStack)
//   word  4 + L + S                   the method record's MetaRef
//   word  5 + L + S                   the class record's MetaRef
//   native method:
//   word  4 ... 4 + A - 1             argument words (A of them, receiver first)
//   word  4 + A                       A
//   word  5 + A, 6 + A                the method and class MetaRefs
//
// The stack's depth lies just above the class word of the newest frame; a
// frame entered from native code has a link of four zero words. Code
// addresses are bytecode offsets + 1, so 0 stands for none and a link never
// holds a pointer. The method and class of a caller are the two words just
// below its callee's link.
//
// Two-word values (long, double) take two consecutive words in the host's
// order, which is the order natives expect here (longWordOrder and
// doubleWordOrder are 0 on a little-endian host).
//
// Exceptions. An exception is pending while exceptionPending() is true;
// its object is heap().pendingException (heap().exceptionInHand while a
// handler runs), and a raise only recorded by name (no heap, or a core
// without Throwable's fields) gets its object when a handler takes it.
// Everything the interpreter needs to know of the pending exception goes
// through one function (takePendingException in interpreter.cpp). A raise
// inside the loop first stores currentPc, so the trace that the new
// Throwable captures starts at the raising instruction.
//
// Green threads. A thread's slice runs on the thread's own word stack and
// ends only at a yield point: after a return or a native call when a yield
// was requested, at a monitor the thread must wait for, or after a native
// that parked the thread on a blocking call. Its registers then go into
// its VmThread (vm/threads/vm_thread.h). Direct calls (start-up, class
// initialisers, natives calling back) run on the shared stack and never
// yield.
//
// The machine's own two opcodes, which the class library's compiled code
// uses: 0xFE (a 32-bit handle follows) packs the frame's arguments into a
// new Object array by the method descriptor the handle leads to, primitive
// values boxed into their wrappers (boxPrimitive), and pushes local 0, the
// handle and the array; 0xFF before a return unboxes the wrapper on top
// into the one or two words the return takes.
//
// Library natives and the reflective marker natives arrive with their own
// parts of the machine: see the seams named in interpreter.cpp.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_record.h"
#include "vm/classes/pending_exception.h"
#include "vm/threads/word_stack.h"

namespace ixo {

struct VmThread;

inline constexpr ByteView kDivisionByZeroMessage = classlib::name("/ by zero");
inline constexpr ByteView kMonitorExitFaultMessage = classlib::name("Monitor Exit Fault");

// Direct calls nest on the C++ stack of the OS thread that makes them: an
// initialiser that needs another class initialised, a user loader whose
// loadClass defines a class whose superclass it must load, a native that
// calls back. A direct call made while this many are under way raises
// java/lang/StackOverflowError instead of running.
constexpr uint32_t kDirectCallDepthLimit = 512;

// The C++ stack one level of that nesting takes at most: the deepest
// paths (a class defined from loadClass, a class initialiser) measured
// about 3 KB in an optimised build and three to four times that under the
// sanitizers; the figures leave room over those.
// GCC names the sanitizers with macros, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IXO_SANITIZED_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IXO_SANITIZED_STACK 1
#endif
#endif
#if defined(IXO_SANITIZED_STACK)
constexpr uint32_t kDirectCallStackBytes = 16 * 1024;
#else
constexpr uint32_t kDirectCallStackBytes = 6 * 1024;
#endif
// The stack of an OS thread that runs the interpreter (the SystemThread):
// every allowed level of nesting, and 2 MB for the outermost slice and the
// natives that run at the deepest level.
constexpr uint32_t kInterpreterThreadStackBytes = kDirectCallDepthLimit * kDirectCallStackBytes + 2 * 1024 * 1024;

struct FrameLink {
  uint32_t invokeOffset;
  uint32_t returnOffset;
  uint32_t localsIndex;
  uint32_t operandIndex;
};
constexpr uint32_t kLinkWords = 4;
static_assert(sizeof(FrameLink) == kLinkWords * sizeof(uint32_t));
// The method and class words that end every frame.
constexpr uint32_t kFrameTrailerWords = 2;
// A native frame's argument count word.
constexpr uint32_t kNativeCountWords = 1;
// The link's operand index keeps 30 bits; the top two mark reflective links.
constexpr uint32_t kOperandIndexMask = 0x3FFFFFFF;

// Words a bytecode frame takes, link included.
inline uint32_t bytecodeFrameWords(const MethodRecord* method) {
  return kLinkWords + method->maxLocals + method->maxStack + kFrameTrailerWords;
}

// The primitive types whose values argument packing boxes, one wrapper
// class each (the order of the interpreter's table of them).
constexpr uint32_t kWrapperKinds = 8;

// The process-wide state of the interpreter.
struct InterpreterState {
  // The shared stack: direct calls run on it (made with
  // kWordStackInitialWords on first use and grown up to the limit). A green
  // thread's slice runs on the thread's own stack.
  WordStack stack;
  // The stack the running code is on (stack traces walk it); null outside
  // any invocation.
  WordStack* active = nullptr;
  // The instruction being executed, written before every call out of the
  // loop (stack traces read it).
  const uint8_t* currentPc = nullptr;
  // The native being called (natives read them).
  const MethodRecord* currentMethod = nullptr;
  ClassRecord* currentClass = nullptr;
  // The direct calls under way, each nested in the one before (at most
  // kDirectCallDepthLimit).
  uint32_t directCallDepth = 0;
  // A fatal start-up error code; while it is not 0 an invocation ends after
  // the native that set it.
  uint16_t startupErrorCode = 0;
  // The storage of java/lang/Thread's statics "current" (the thread that
  // runs, written at every entry and restored at exit) and "system" (the
  // machine's own thread); null until bootstrap found them.
  uint32_t* threadCurrentSlot = nullptr;
  uint32_t* threadSystemSlot = nullptr;
  // The last successful checkcast or instanceof: the object's class, the
  // constant index and the class whose constant it was.
  const ClassRecord* castObjectClass = nullptr;
  uint32_t castIndex = 0;
  const ClassRecord* castReferrer = nullptr;
  // The classes argument packing makes objects of, resolved for the system
  // loader on first use and kept (system classes are never unloaded):
  // java/lang/Object for its arrays and the wrapper of each primitive
  // type. Null until then, and again after the machine's tear-down.
  ClassRecord* packedArrayClass = nullptr;
  ClassRecord* wrapperClasses[kWrapperKinds] = {};
#if IXO_STEP_BUDGET
  // Fuzz builds only: the steps code may still take, one per backward
  // branch, subroutine return, switch, bytecode call and handler entry (so
  // between two steps each frame only runs forward). Once it falls below
  // 0 every invocation is abandoned at its next step, as after a start-up
  // error; whoever sets it sets it back.
  int64_t stepsLeft = INT64_MAX;
#endif
};

InterpreterState& interpreterState();

// How an invocation of interpret ended.
enum class InvocationEnd {
  // The invocation's own frame returned, with or without an exception
  // pending (a green thread's finished flag is then set).
  kReturned,
  // The green thread gave up the processor; its registers are saved.
  kYielded,
  // An undefined opcode or a start-up error code abandoned it: nothing is
  // returned and nothing raised. A green thread is finished.
  kAbandoned,
};

// Runs a method, in one of three forms:
// - direct call (thread null): the method with the argument words
//   (receiver first; count words) runs to completion on the shared stack
//   and yields are ignored. The first result word goes through `result`
//   (when not null), the second of a two-word result is
//   NativeResult::words[1]. A method without code returns at once.
// - new call with a thread: the method becomes the thread's outermost
//   frame, and the thread runs until it finishes, yields or is abandoned.
// - resume (thread given, method null): the thread goes on where it
//   yielded, first making a pending call or taking a blocking native's
//   result.
// A thread's pending exception is moved into the heap's slots at entry and
// left there when its outermost frame ends; a yield saves it back.
InvocationEnd interpret(ClassRecord* owner, MethodRecord* method, const uint32_t* args, uint32_t count,
                        uint32_t* result, VmThread* thread = nullptr);
// interpret without a thread and without a result.
void invokeMethod(ClassRecord* owner, MethodRecord* method, const uint32_t* args, uint32_t count);

// While it lives, the native a green thread gave up the processor in
// (ThreadRegisters::parkedNative) is again the innermost frame of the
// thread's stack, linked to its caller at the invoke instruction, so that
// an exception raised for the thread there (an interrupt of a sleep or a
// wait, the failure of a blocking call) traces ":<native method>" and the
// caller's line as one raised by any native. The thread's stack must be the
// active one. Without a parked native, or without room, nothing changes.
class ParkedNativeFrame {
 public:
  explicit ParkedNativeFrame(VmThread* thread);
  ~ParkedNativeFrame();
  ParkedNativeFrame(const ParkedNativeFrame&) = delete;
  ParkedNativeFrame& operator=(const ParkedNativeFrame&) = delete;

 private:
  WordStack* stack_ = nullptr;
  uint32_t depth_ = 0;
  const uint8_t* savedPc_ = nullptr;
};

// A new object of the named wrapper class holding a primitive value: word 0
// in field 1 and, for java/lang/Long and java/lang/Double, word 1 in field 2
// (the words are read before anything runs). The class is resolved for the
// system loader once and kept in `cache`, which the caller owns. 0 with an
// exception pending when the class cannot be found or made, or has too few
// fields for the value.
uint32_t boxPrimitive(ClassRecord*& cache, ByteView className, const uint32_t* words);

// Installs the interpreter's purge of its checkcast cache into class
// loading, for classes being unloaded.
void installInterpreterHooks();
// Frees the interpreter's word stack and forgets the classes it kept (the
// machine's tear-down).
void releaseWordStack();

}  // namespace ixo
