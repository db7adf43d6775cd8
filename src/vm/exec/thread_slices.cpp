#include "vm/exec/thread_slices.h"

#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"

namespace ixo {

namespace {

// The method of the object's class (or a superclass) by name and
// descriptor; null when there is none or the handle is not an instance.
MethodRecord* methodOfObject(uint32_t handle, ByteView name, ByteView descriptor) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr || isArrayBody(body)) return nullptr;
  ClassRecord* declaring = nullptr;
  return const_cast<MethodRecord*>(findMethod(bodyClass(body), name, descriptor, &declaring));
}

// A callback thread: the target's callBack runs as a direct call, so it
// cannot yield; what it throws is printed and dropped.
void runCallback(VmThread* thread) {
  if (MethodRecord* callBack = methodOfObject(thread->threadObject, classlib::kCallBack, classlib::kCallBackDescriptor)) {
    uint32_t args[2] = {thread->threadObject, thread->secondObject};
    interpret(callBack->owner, callBack, args, 2, nullptr, nullptr);
    if (exceptionPending()) printPendingException();
  }
  releaseHeldObject(thread->threadObject);
  releaseHeldObject(thread->secondObject);
  freeThreadContext(thread);
}

// The thread ended: its joiners become ready, its Thread object forgets
// the context, an uncaught exception goes to Thread.uncaughtException
// (what that throws is dropped), and the context is free again.
void endThread(VmThread* thread) {
  uint32_t object = thread->threadObject;
  ThreadQueue& joining = threadContexts().joining;
  for (VmThread* other = joining.first; other != nullptr;) {
    VmThread* joiner = other;
    other = other->queueLink;
    if (joiner == thread || !joiner->inUse || joiner->secondObject != object) continue;
    joining.remove(joiner);
    makeReady(joiner);
    if (joiner->interrupted) joiner->interruptOnResume = true;
    joiner->interrupted = false;
  }
  // The Thread is no longer alive when its handler sees it.
  if (uint32_t* body = checkedObjectBody(object); body != nullptr && !isArrayBody(body)) {
    if (bodyClass(body)->instanceSlotCount >= 1) body[1] = 0;
  }
  if (exceptionPending()) {
    uint32_t exception = heap().pendingException;
    clearPendingException();
    ClassRecord* threadClass = findLoadedClass(classlib::kThread);
    const MethodRecord* handler =
        threadClass == nullptr
            ? nullptr
            : findMethod(threadClass, classlib::kUncaughtException, classlib::kUncaughtExceptionDescriptor, nullptr);
    if (handler != nullptr && exception != 0) {
      uint32_t args[2] = {object, exception};
      invokeMethod(handler->owner, const_cast<MethodRecord*>(handler), args, 2);
    }
    clearPendingException();
  }
  freeThreadContext(thread);
}

// After a slice that did not finish: a runnable thread wants the next
// pass; one that parked a blocking call starts it.
void afterSlice(VmThread* thread) {
  thread->ready = false;
  thread->selected = false;
  if (thread->state == ThreadState::kRunnable) {
    makeReady(thread);
  } else if (thread->state == ThreadState::kNativeParked) {
    startNativeCall(thread, true);
  }
}

}  // namespace

bool runSlice(VmThread* thread) {
  if (thread->kind == ThreadKind::kCallback) {
    runCallback(thread);
    return false;
  }
  if (thread->state == ThreadState::kNativeParked) {
    startNativeCall(thread, !thread->started);
    thread->started = true;
    return false;
  }
  InvocationEnd end;
  if (!thread->started) {
    thread->registers.pendingMethod = nullptr;
    thread->started = true;
    MethodRecord* run = methodOfObject(thread->threadObject, classlib::kRun, classlib::kNoArgumentsVoid);
    if (run == nullptr) return true;
    end = interpret(run->owner, run, &thread->threadObject, 1, nullptr, thread);
  } else {
    if (thread->state == ThreadState::kReacquiring || thread->state == ThreadState::kNativeRunning) return false;
    if (thread->state == ThreadState::kWaiting && thread->awaitedMonitor != nullptr) {
      thread->awaitedMonitor->wake(thread);
      if (thread->state == ThreadState::kReacquiring) return false;
    }
    if (thread->state == ThreadState::kJoining) threadContexts().joining.remove(thread);
    thread->state = ThreadState::kRunnable;
    end = interpret(nullptr, nullptr, nullptr, 0, nullptr, thread);
  }
  if (end != InvocationEnd::kYielded && thread->registers.finished) return true;
  afterSlice(thread);
  return false;
}

void installThreadSlices() {
  schedulerHooks().runSlice = [](VmThread* thread) {
    if (runSlice(thread)) endThread(thread);
  };
}

}  // namespace ixo
