#include "vm/threads/object_monitor.h"

#include <atomic>
#include <bit>
#include <limits>

#include "platform/console.h"
#include "platform/lock.h"
#include "platform/thread.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/threads/scheduler.h"

namespace ixo {

namespace {

constexpr ByteView kNoMessage = classlib::name("");

// Every record, numbered from 1 in the order made (a handle entry's
// monitor word names its record by that number, 0 for none). Records live
// in blocks that never move, block b holding kFirstBlock << b of them, so a
// record's address is good for the heap's whole life and a lookup needs no
// lock: it reads the entry's monitor word (acquire) and then the block,
// which was published before the word. Making a record takes the lock.
struct MonitorTable {
  static constexpr uint32_t kFirstBlockBits = 6;
  static constexpr uint32_t kFirstBlock = 1u << kFirstBlockBits;
  // Enough blocks for a record per handle number.
  static constexpr uint32_t kBlocks = 32 - kFirstBlockBits;
  Lock lock;
  std::atomic<ObjectMonitor*> blocks[kBlocks] = {};
  // Records made; written under the lock only.
  uint32_t count = 0;
};

MonitorTable& monitorTable() {
  static MonitorTable table;
  return table;
}

// The block and the place in it of record `number` (1-based).
struct RecordPlace {
  uint32_t block;
  uint32_t offset;
};

RecordPlace placeOf(uint32_t number) {
  uint64_t position = uint64_t{number} - 1 + MonitorTable::kFirstBlock;
  auto block = static_cast<uint32_t>(std::bit_width(position) - 1 - MonitorTable::kFirstBlockBits);
  return {block, static_cast<uint32_t>(position - (uint64_t{MonitorTable::kFirstBlock} << block))};
}

ObjectMonitor* recordAt(uint32_t number) {
  RecordPlace place = placeOf(number);
  return monitorTable().blocks[place.block].load(std::memory_order_acquire) + place.offset;
}

// The entry's monitor word, read and written atomically: lookups run
// without the table's lock.
std::atomic_ref<uint32_t> monitorWord(uint32_t handle) { return std::atomic_ref<uint32_t>(handleEntry(handle).monitor); }

// Makes the handle's record unless another thread just made it, and
// answers its number. The record is complete, and its block published,
// before its number reaches the entry.
uint32_t makeRecord(uint32_t handle) {
  MonitorTable& table = monitorTable();
  table.lock.acquire();
  std::atomic_ref<uint32_t> word = monitorWord(handle);
  uint32_t number = word.load(std::memory_order_relaxed);
  if (number == 0) {
    number = table.count + 1;
    RecordPlace place = placeOf(number);
    if (place.offset == 0) {
      table.blocks[place.block].store(new ObjectMonitor[MonitorTable::kFirstBlock << place.block],
                                      std::memory_order_release);
    }
    recordAt(number)->object = handle;
    table.count = number;
    word.store(number, std::memory_order_release);
  }
  table.lock.release();
  return number;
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
  owner = nullptr;
  count = 0;
}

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

ObjectMonitor* getObjectMonitor(uint32_t handle) {
  if (handle == 0 || !handleInRange(handle)) return nullptr;
  uint32_t number = monitorWord(handle).load(std::memory_order_acquire);
  return recordAt(number != 0 ? number : makeRecord(handle));
}

ObjectMonitor* getClassMonitor(ClassRecord* record) { return getObjectMonitor(classObjectFor(record)); }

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
  thread->savedCount = monitor->count;
  monitor->waitSet.append(thread);
  thread->awaitedMonitor = monitor;
  monitor->owner = nullptr;
  monitor->count = 0;
  monitor->release();
  thread->state = ThreadState::kWaiting;
  setDeadline(thread, deadlineAfter(timeoutMillis));
  yieldRequest().requested = true;
  return true;
}

bool wakeWaitersWhenFree(uint32_t handle) {
  if (!isLiveHandle(handle) || handleEntry(handle).monitor == 0) return true;
  ObjectMonitor* monitor = getObjectMonitor(handle);
  if (monitor->owner != nullptr) return false;
  while (VmThread* waiter = monitor->waitSet.first) monitor->wake(waiter);
  return true;
}

int64_t deadlineAfter(int64_t millis) {
  if (millis < 0) return kNoDeadline;
  int64_t now = static_cast<int64_t>(tickMillis());
  return millis > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + millis;
}

Lock& monitorTableLock() { return monitorTable().lock; }

void resetMonitor(uint32_t monitorIndex) {
  if (monitorIndex == 0 || monitorIndex > monitorTable().count) return;
  recordAt(monitorIndex)->reset();
}

void wakeWaitersSoon(uint32_t handle) {
  if (!wakeWaitersWhenFree(handle)) nativeInterfacePost(handle);
}

void installMonitorHooks() {
  heap().hooks.resetMonitor = resetMonitor;
  heap().hooks.wakeWaiters = wakeWaitersSoon;
  heap().hooks.monitorTableLock = &monitorTableLock();
}

void releaseMonitors() {
  MonitorTable& table = monitorTable();
  for (std::atomic<ObjectMonitor*>& block : table.blocks) delete[] block.exchange(nullptr);
  table.count = 0;
}

}  // namespace ixo
