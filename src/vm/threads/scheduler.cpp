#include "vm/threads/scheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/thread.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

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

// Never destroyed: a thread of a native library that the stopped machine
// abandoned may still take its lock while the exit handlers run.
SchedulerState& schedulerState() {
  static SchedulerState* state = new SchedulerState;
  return *state;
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

SchedulerHooks& schedulerHooks() {
  static constinit SchedulerHooks hooks{};
  return hooks;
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
    if (schedulerHooks().runSlice != nullptr) schedulerHooks().runSlice(thread);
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
