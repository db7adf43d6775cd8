#include "natives/thread_natives.h"

#include "platform/thread.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"

namespace ixo {

namespace {

constexpr ByteView kNoMessage = classlib::name("");

bool isSystemThreadObject(uint32_t handle) {
  const uint32_t* system = interpreterState().threadSystemSlot;
  return handle != 0 && system != nullptr && *system == handle;
}

// The green thread of a Thread object: not the system Thread, and with a
// context in its field 1. Otherwise null, with
// ixo/sys/InvalidThreadException raised when asked.
VmThread* requireGreenThread(uint32_t handle, bool raise) {
  VmThread* thread = isSystemThreadObject(handle) ? nullptr : threadOfObject(handle);
  if (thread == nullptr && raise) raisePending(kInvalidThreadException, kNoMessage);
  return thread;
}

// The running green thread when the Thread object is its own: only the
// thread whose slice runs can give up the processor. Anything else gets
// ixo/sys/InvalidThreadException and no thread's state changes: the system
// context (direct calls, which cannot yield and must never hold up the
// SystemThread) and a Thread other than the running one.
VmThread* requireRunningThread(uint32_t handle) {
  VmThread* thread = requireGreenThread(handle, true);
  if (thread != nullptr && thread != threadContexts().running) {
    raisePending(kInvalidThreadException, kNoMessage);
    return nullptr;
  }
  return thread;
}

// start(): the Thread runs run() from its first slice.
uint32_t nativeThreadStart(uint32_t* args) {
  startVmThread(args[0]);
  return 0;
}

// sleep, yield and join in one: (thread, ms, word, thread to join).
uint32_t nativeThreadSleep(uint32_t* args) {
  int64_t millis = longArgument(args + 1);
  uint32_t word = args[3];
  uint32_t joined = args[4];
  if (millis == 0 && word == 0 && requireGreenThread(args[0], false) == nullptr) return 0;
  VmThread* thread = requireRunningThread(args[0]);
  if (thread == nullptr) return 0;
  if (thread->interrupted) {
    thread->interrupted = false;
    thread->interruptOnResume = false;
    raisePending(kInterruptedException, kNoMessage);
    return 0;
  }
  if (joined != 0) {
    thread->secondObject = joined;
    thread->state = ThreadState::kJoining;
    threadContexts().joining.append(thread);
  } else {
    thread->state = ThreadState::kSleeping;
  }
  setDeadline(thread, deadlineAfter(millis));
  yieldRequest().requested = true;
  return 0;
}

// (thread, clear, interrupt): interrupts the thread, or tests (and with
// clear, clears) its flag.
uint32_t nativeThreadInterrupt(uint32_t* args) {
  VmThread* thread = requireGreenThread(args[0], false);
  if (args[2] != 0) {
    if (thread == nullptr) return 0;
    interruptThread(thread);
    return 1;
  }
  if (thread == nullptr) return 0;
  bool interrupted = thread->interrupted;
  if (args[1] != 0) thread->interrupted = false;
  return interrupted ? 1 : 0;
}

uint32_t nativeIsSystemThread(uint32_t* args) { return isSystemThreadObject(args[0]) ? 1 : 0; }

// A callback thread: the target's callBack(argument) runs at the next pass.
uint32_t nativeStartCallbackThread(uint32_t* args) {
  VmThread* thread = allocThreadContext();
  if (thread == nullptr) return 0;
  thread->kind = ThreadKind::kCallback;
  thread->threadObject = args[0];
  thread->secondObject = args[1];
  thread->registers.stack.depth = 0;
  makeReady(thread);
  thread->started = false;
  thread->state = ThreadState::kRunnable;
  thread->interruptOnResume = false;
  thread->inUse = true;
  holdObject(args[0]);
  holdObject(args[1]);
  wakeScheduler();
  return 1;
}

// (object, all)
uint32_t nativeObjectMonitorNotify(uint32_t* args) {
  notifyObjectMonitor(args[0], args[1] != 0);
  return 0;
}

// (object, ms, nanoseconds, forever): the nanoseconds are not used.
uint32_t nativeObjectMonitorWait(uint32_t* args) {
  waitOnObjectMonitor(args[0], longArgument(args + 1), args[4] != 0);
  return 0;
}

// The wall clock in milliseconds since 1970, as the millisecond counter
// estimates it.
uint32_t nativeCurrentTimeMillis(uint32_t*) {
  tickMillis();
  TickClock& clock = tickClock();
  clock.lock.enter();
  int64_t now = clock.base + static_cast<int64_t>(clock.counter);
  clock.lock.leave();
  return returnLong(now);
}

constexpr NativeMethodEntry kThreadNatives[] = {
    {0x7e90e20a, nativeThreadStart, "()V", kInstanceNative},
    {0x7e9005e2, nativeThreadSleep, "(JILjava/lang/Thread;)V", kInstanceNative},
    {0x7e90fcd5, nativeThreadInterrupt, "(ZZ)I", kInstanceNative},
    {0xf40a81e6, nativeIsSystemThread, "(Ljava/lang/Object;)Z", kStaticNative},
    {0xf40a5631, nativeStartCallbackThread, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0x7e50e68a, nativeObjectMonitorNotify, "(Z)V", kInstanceNative},
    {0x7e50d24a, nativeObjectMonitorWait, "(JIZ)V", kInstanceNative},
    {0x89d0e5d4, nativeCurrentTimeMillis, "()J", kStaticNative},
};

}  // namespace

void interruptThread(VmThread* thread) {
  bool inCall = thread->state == ThreadState::kNativeParked || thread->state == ThreadState::kNativeRunning;
  if (inCall && thread->pendingNativeCall != nullptr && thread->pendingNativeCall->interruptible) {
    thread->pendingNativeCall->interrupt();
    return;
  }
  thread->interrupted = true;
  ThreadState state = thread->state;
  if (state != ThreadState::kNativeRunning && state != ThreadState::kEntering && state != ThreadState::kReacquiring) {
    makeReady(thread);
  }
  if (state == ThreadState::kSleeping || state == ThreadState::kJoining || state == ThreadState::kWaiting) {
    thread->interruptOnResume = true;
  }
  wakeScheduler();
}

NativeRows threadNatives() { return kThreadNatives; }

}  // namespace ixo
