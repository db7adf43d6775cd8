/*
 * Gives each object handle a lazily made monitor record, found through the handle entry's 1-based
 * monitor word and a one-entry cache under the table lock. enterMonitor counts reentries, takes a
 * free monitor or queues the thread. exit and wait drop ownership, and release hands it on,
 * preferring notified waiters with their saved count over fresh entrants. wait moves the owner
 * into the wait set and asks the interpreter to yield; notify moves waiters out.
 */
#include "vm/object_monitor.h"

#include <limits>
#include <vector>

#include "platform/console.h"
#include "platform/lock.h"
#include "platform/thread.h"
#include "vm/class_objects.h"
#include "vm/heap.h"
#include "vm/interpreter.h"
#include "vm/pending_exception.h"

namespace ixo {

namespace {

constexpr ByteView kNoMessage = classlib::name("");

// Every record by index - 1 (the handle entry's monitor word), the lock that
// guards making and finding them, and the last lookup.
struct MonitorTable {
  Lock lock;
  // Owned here; a monitor word w names records[w - 1], so word 0 means no record yet.
  std::vector<ObjectMonitor*> records;
  uint32_t cachedHandle = 0;
  ObjectMonitor* cachedMonitor = nullptr;
};

MonitorTable& monitorTable() {
  static MonitorTable table;
  return table;
}

// The diagnostic of a queue that names a thread waiting for another
// monitor; processing goes on.
void reportProblem() { consoleWrite(WideView(u"Problem!\n")); }

// The thread becomes runnable owning the monitor; an interrupt that came
// while it waited reaches it when it runs (only when asked: a thread that
// entered afresh keeps its flag and gets no exception).
void handTo(ObjectMonitor* monitor, VmThread* thread, int32_t count, bool deliverInterrupt) {
  monitor->owner = thread;
  monitor->count = count;
  makeReady(thread);
  thread->state = ThreadState::kRunnable;
  thread->awaitedMonitor = nullptr;
  if (deliverInterrupt && thread->interrupted) thread->interruptOnResume = true;
}

// The monitor of the handle for the current thread's wait and notify, or
// null with java/lang/VirtualMachineError pending (a null object).
ObjectMonitor* monitorForWaiting(uint32_t handle) {
  ObjectMonitor* monitor = isLiveHandle(handle) ? getObjectMonitor(handle) : nullptr;
  if (monitor == nullptr) raisePending(kVirtualMachineError, kNoMonitorMessage);
  return monitor;
}

}  // namespace

// Callers clear owner and count first. A waiter that held count 3 gets 3 back, while an entrant
// starts at 1. Answers the new owner, or null with the monitor left free.
VmThread* ObjectMonitor::release() {
  if (VmThread* waiter = reacquireQueue.takeFirst()) {
    if (waiter->awaitedMonitor != this) reportProblem();
    handTo(this, waiter, waiter->savedCount, true);
    return waiter;
  }
  if (VmThread* entrant = entryQueue.takeFirst()) {
    handTo(this, entrant, 1, false);
    return entrant;
  }
  return nullptr;
}

// If the monitor is owned, the thread queues to reacquire and loses its deadline, so a timeout no
// longer ends its wait; if it is free, the thread takes it at once.
void ObjectMonitor::wake(VmThread* thread) {
  waitSet.remove(thread);
  if (owner != nullptr) {
    reacquireQueue.append(thread);
    thread->state = ThreadState::kReacquiring;
    setDeadline(thread, kNoDeadline);
    return;
  }
  handTo(this, thread, thread->savedCount, true);
}

void ObjectMonitor::reset() {
  for (ThreadQueue* queue : {&waitSet, &entryQueue, &reacquireQueue}) {
    while (queue->takeFirst() != nullptr) {
    }
  }
  *this = ObjectMonitor{};
}

// False, changing nothing, when the thread is not the owner. Count 2 becomes 1 and the owner keeps
// the monitor; count 1 becomes 0 and the monitor is freed and handed on.
bool ObjectMonitor::exit(VmThread* thread) {
  if (owner != thread) return false;
  if (thread->awaitedMonitor != nullptr) reportProblem();
  if (--count <= 0) {
    owner = nullptr;
    count = 0;
    release();
  }
  return true;
}

// Handle 0 or out of range gives null. On first use a record is appended and the word is set to
// the new size, so the first record gets word 1 at records[0].
ObjectMonitor* getObjectMonitor(uint32_t handle) {
  if (handle == 0 || !handleInRange(handle)) return nullptr;
  MonitorTable& table = monitorTable();
  table.lock.acquire();
  ObjectMonitor* monitor = nullptr;
  if (table.cachedHandle == handle && table.cachedMonitor != nullptr) {
    monitor = table.cachedMonitor;
  } else {
    HandleEntry& entry = handleEntry(handle);
    if (entry.monitor == 0) {
      table.records.push_back(new ObjectMonitor);
      entry.monitor = static_cast<uint32_t>(table.records.size());
    }
    monitor = table.records[entry.monitor - 1];
    table.cachedHandle = handle;
    table.cachedMonitor = monitor;
  }
  monitor->object = handle;
  table.lock.release();
  return monitor;
}

ObjectMonitor* getClassMonitor(ClassRecord* record) { return getObjectMonitor(classObjectFor(record)); }

// A thread that cannot suspend gets kCannotWait and nothing changes; a queued one later receives
// ownership from release with count 1.
MonitorEntry enterMonitor(VmThread* thread, ObjectMonitor* monitor) {
  if (monitor->owner == thread) {
    ++monitor->count;
    return MonitorEntry::kAcquired;
  }
  if (monitor->owner == nullptr) {
    monitor->owner = thread;
    monitor->count = 1;
    return MonitorEntry::kAcquired;
  }
  if (!thread->canSuspend) return MonitorEntry::kCannotWait;
  monitor->entryQueue.append(thread);
  thread->state = ThreadState::kEntering;
  setDeadline(thread, kNoDeadline);
  return MonitorEntry::kQueued;
}

bool exitMonitor(VmThread* thread, ObjectMonitor* monitor) { return monitor->exit(thread); }

bool notifyObjectMonitor(uint32_t handle, bool all) {
  ObjectMonitor* monitor = monitorForWaiting(handle);
  if (monitor == nullptr) return false;
  if (monitor->owner == nullptr || monitor->owner != currentVmThread()) {
    raisePending(kIllegalMonitorStateException, kNoMessage);
    return false;
  }
  // wake removes the waiter from the wait set, so with all set the loop ends once the set is
  // empty; otherwise only the first waiter moves.
  do {
    VmThread* waiter = monitor->waitSet.first;
    if (waiter == nullptr) break;
    monitor->wake(waiter);
  } while (all);
  return true;
}

bool waitOnObjectMonitor(uint32_t handle, int64_t timeoutMillis, bool forever) {
  if (forever) timeoutMillis = -1;
  ObjectMonitor* monitor = monitorForWaiting(handle);
  if (monitor == nullptr) return false;
  VmThread* thread = currentVmThread();
  if (thread == nullptr || !thread->canSuspend) {
    raisePending(kInvalidThreadException, kNoMessage);
    return false;
  }
  if (thread->interrupted) {
    thread->interrupted = false;
    raisePending(kInterruptedException, kNoMessage);
    return false;
  }
  if (monitor->owner != thread) {
    raisePending(kIllegalMonitorStateException, kNoMessage);
    return false;
  }
  // The depth is saved before it is zeroed, so release or wake can restore it.
  thread->savedCount = monitor->count;
  monitor->waitSet.append(thread);
  thread->awaitedMonitor = monitor;
  monitor->owner = nullptr;
  monitor->count = 0;
  monitor->release();
  thread->state = ThreadState::kWaiting;
  setDeadline(thread, deadlineAfter(timeoutMillis));
  interpreterState().yieldRequested = true;
  return true;
}

bool wakeWaitersWhenFree(uint32_t handle) {
  // Reads the monitor word directly so no record is made for an object that never had one.
  if (!isLiveHandle(handle) || handleEntry(handle).monitor == 0) return true;
  ObjectMonitor* monitor = getObjectMonitor(handle);
  // Answers false while the monitor is owned. Once it is free, the first waiter takes it and each
  // later one finds it owned and joins the reacquire queue.
  if (monitor->owner != nullptr) return false;
  while (VmThread* waiter = monitor->waitSet.first) monitor->wake(waiter);
  return true;
}

// A negative value means no deadline, and the sum saturates: now 1000 plus 500 gives 1500, while a
// huge timeout gives the int64 maximum.
int64_t deadlineAfter(int64_t millis) {
  if (millis < 0) return kNoDeadline;
  int64_t now = static_cast<int64_t>(tickMillis());
  return millis > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + millis;
}

Lock& monitorTableLock() { return monitorTable().lock; }

void resetMonitor(uint32_t monitorIndex) {
  MonitorTable& table = monitorTable();
  if (monitorIndex == 0 || monitorIndex > table.records.size()) return;
  table.records[monitorIndex - 1]->reset();
}

void installMonitorHooks() { heap().hooks.resetMonitor = resetMonitor; }

void releaseMonitors() {
  MonitorTable& table = monitorTable();
  for (ObjectMonitor* monitor : table.records) delete monitor;
  table.records.clear();
  table.cachedHandle = 0;
  table.cachedMonitor = nullptr;
}

}  // namespace ixo
