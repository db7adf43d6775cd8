#include "vm/scheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/thread.h"
#include "vm/exceptions.h"
#include "vm/collector.h"
#include "vm/heap.h"
#include "vm/interpreter.h"
#include "vm/classes/linker.h"
#include "vm/native_call.h"
#include "vm/object_monitor.h"
#include "vm/classes/pending_exception.h"
#include "vm/vm_lock.h"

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

// Reads and clears the wake flag, wakes the waiters of every posted
// object whose monitor is free (objects whose monitor is owned wait for a
// later pass) and makes the readied calls' threads ready. 0 when something
// was woken or the flag was set, else the timeout. Scheduler lock held.
int64_t wakeMonitorWaiters(int64_t timeout) {
  SchedulerState& scheduler = schedulerState();
  bool woke = scheduler.wakeFlag;
  scheduler.wakeFlag = false;
  std::vector<uint32_t>& current = scheduler.queues[scheduler.current];
  std::vector<uint32_t>& other = scheduler.queues[1 - scheduler.current];
  for (uint32_t handle : current) {
    ObjectMonitor* monitor = getObjectMonitor(handle);
    if (monitor == nullptr) continue;
    if (monitor->owner != nullptr) {
      other.push_back(handle);
      continue;
    }
    while (VmThread* waiter = monitor->waitSet.first) {
      monitor->wake(waiter);
      woke = true;
    }
  }
  current.clear();
  scheduler.current = 1 - scheduler.current;
  for (auto [thread, handler] : scheduler.readiedCalls) {
    if (thread->state == ThreadState::kNativeParked && thread->pendingNativeCall == handler) makeReady(thread);
  }
  scheduler.readiedCalls.clear();
  return woke ? 0 : timeout;
}

// Chooses the thread for this pass: not ready and without a deadline.
void select(VmThread* thread, std::vector<VmThread*>& selected) {
  thread->selected = true;
  thread->ready = false;
  setDeadline(thread, kNoDeadline);
  selected.push_back(thread);
}

// Selects the threads of this pass, the ready ones and those whose deadline
// has come, into `selected` in list order; answers how long to wait when
// none is selected. Looks at no other thread.
int64_t selectThreads(int64_t now, std::vector<VmThread*>& selected) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  int64_t wait = wakeMonitorWaiters(kIdleWaitMillis);
  ThreadContexts& contexts = threadContexts();
  for (VmThread* thread : contexts.ready) {
    thread->readyListed = false;
    if (thread->inUse && thread->ready) select(thread, selected);
  }
  contexts.ready.clear();
  while (VmThread* thread = contexts.deadlines.earliest()) {
    if (thread->deadline > now) {
      wait = std::min(wait, thread->deadline - now);
      break;
    }
    // Every ready thread was listed, and the list selected them all.
    assert(!thread->ready && "a ready thread is in the ready list");
    if (thread->inUse) {
      select(thread, selected);
    } else {
      setDeadline(thread, kNoDeadline);
    }
  }
  if (selected.empty()) return wait;
  std::sort(selected.begin(), selected.end(), [](VmThread* a, VmThread* b) { return a->index > b->index; });
  return 0;
}

// Waits for the wake event for at most `wait` ms with the VmLock let go.
void idleWait(int64_t wait) {
  SchedulerState& scheduler = schedulerState();
  scheduler.lock.enter();
  if (wakeMonitorWaiters(wait) != 0) {
    int32_t count = vmLock().releaseAll();
    scheduler.lock.wait(wait);
    scheduler.lock.leave();
    vmLock().reenter(count);
    return;
  }
  scheduler.lock.leave();
}

}  // namespace

SchedulerState& schedulerState() {
  static SchedulerState state;
  return state;
}

void wakeScheduler() {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  scheduler.wakeFlag = true;
  scheduler.lock.signal();
}

void nativeInterfacePost(uint32_t handle) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  scheduler.queues[scheduler.current].push_back(handle);
  scheduler.wakeFlag = true;
  scheduler.lock.signal();
}

void installSchedulerHooks() {
  HeapHooks& hooks = heap().hooks;
  hooks.markPostedObjects = [] {
    SchedulerState& scheduler = schedulerState();
    EventLockGuard hold(scheduler.lock);
    for (const auto& queue : scheduler.queues) {
      for (uint32_t handle : queue) markObject(handle);
    }
  };
  hooks.markHeldObjects = [] {
    SchedulerState& scheduler = schedulerState();
    EventLockGuard hold(scheduler.lock);
    for (uint32_t handle : scheduler.held) markObject(handle);
  };
}

void readyParkedCall(VmThread* thread, NativeCallHandler* handler) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  scheduler.readiedCalls.emplace_back(thread, handler);
  scheduler.wakeFlag = true;
  scheduler.lock.signal();
}

void holdObject(uint32_t handle) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  scheduler.held.push_back(handle);
}

void releaseHeldObject(uint32_t handle) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard hold(scheduler.lock);
  auto found = std::find(scheduler.held.begin(), scheduler.held.end(), handle);
  if (found != scheduler.held.end()) scheduler.held.erase(found);
}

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

int64_t scheduleRound(bool& exit) {
  SchedulerState& scheduler = schedulerState();
  exit = scheduler.exitRequested.load(std::memory_order_acquire);
  if (exit) return 0;
  std::vector<VmThread*>& selected = scheduler.selected;
  selected.clear();
  int64_t wait = selectThreads(static_cast<int64_t>(tickMillis()), selected);
  if (wait > 0) return wait;
  for (VmThread* thread : selected) {
    if (scheduler.exitRequested.load(std::memory_order_acquire)) break;
    if (!thread->inUse || !thread->selected) continue;
    thread->ready = false;
    thread->selected = false;
    if (runSlice(thread)) endThread(thread);
    clearPendingException();
  }
  return 0;
}

void systemThreadLoop() {
  VmLock& lock = vmLock();
  lock.enter();
  for (;;) {
    bool exit = false;
    int64_t wait = scheduleRound(exit);
    if (exit) break;
    if (lock.waiters() > 0) {
      // Let OS threads waiting for the lock in between two passes.
      int32_t count = lock.releaseAll();
      lock.reenter(count);
      continue;
    }
    if (wait > 0) idleWait(wait);
  }
  lock.leave();
}

}  // namespace ixo
