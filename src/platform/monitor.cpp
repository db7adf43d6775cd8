#include "platform/monitor.h"

#include "platform/thread.h"

namespace ixo {
namespace {

// Waits that must end only by a state change are re-armed this often.
constexpr int64_t longestWait = 4294967295LL;

WaiterRecord* freeWaiterRecords = nullptr;

void append(WaiterRecord*& head, WaiterRecord* record) {
  record->next = nullptr;
  WaiterRecord** slot = &head;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = record;
}

WaiterRecord* popFirst(WaiterRecord*& head) {
  WaiterRecord* first = head;
  if (first != nullptr) {
    head = first->next;
    first->next = nullptr;
  }
  return first;
}

// False when the record is not in the list.
bool unlink(WaiterRecord*& head, WaiterRecord* record) {
  for (WaiterRecord** slot = &head; *slot != nullptr; slot = &(*slot)->next) {
    if (*slot == record) {
      *slot = record->next;
      record->next = nullptr;
      return true;
    }
  }
  return false;
}

// Blocks on the record's wake-up lock until a hand-off made it the owner.
void sleepUntilOwner(WaiterRecord* record) {
  EventLock& wake = record->wakeLock();
  wake.enter();
  while (record->state != WaiterRecord::owning) wake.wait(longestWait);
  wake.leave();
}

// Changes a record's state under its wake-up lock and wakes its thread.
void wakeWithState(WaiterRecord* record, int32_t state) {
  EventLock& wake = record->wakeLock();
  EventLockGuard guard(wake);
  record->state = state;
  wake.signal();
}

// The object's monitor, made under monitorRecordLock so that two threads
// locking a fresh object at once make only one. Once made it never changes,
// so later locks find it without the lock.
Monitor& monitorOf(SyncObject& object) {
  if (Monitor* made = object.madeMonitor()) return *made;
  EventLockGuard guard(monitorRecordLock());
  Monitor* made = object.monitor.load(std::memory_order_relaxed);
  if (made == nullptr) {
    made = new Monitor;
    object.monitor.store(made, std::memory_order_release);
  }
  return *made;
}

}  // namespace

EventLock& WaiterRecord::wakeLock() { return threadRecord != nullptr ? threadRecord->eventLock : ownLock; }

NativeThread* WaiterRecord::nativeThread() { return threadRecord != nullptr ? threadRecord->thread : nullptr; }

WaiterRecord* takeWaiterRecord() {
  EventLockGuard guard(threadTableLock());
  WaiterRecord* record = popFirst(freeWaiterRecords);
  if (record == nullptr) record = new WaiterRecord;
  record->threadHandle = GetCurrentThread();
  record->threadId = GetCurrentThreadId();
  // A thread stays registered for as long as it can use a monitor, so the
  // lookup holds for the record's whole use.
  record->threadRecord = findThreadRecord(record->threadId);
  record->savedRecursion = 0;
  record->state = WaiterRecord::waiting;
  return record;
}

void returnWaiterRecord(WaiterRecord* record) {
  EventLockGuard guard(threadTableLock());
  record->next = freeWaiterRecords;
  freeWaiterRecords = record;
}

bool Monitor::ownedByCaller() const { return owner != nullptr && owner->threadId == GetCurrentThreadId(); }

void Monitor::enter() {
  eventLock.enter();
  if (ownedByCaller()) {
    ++recursionCount;
    eventLock.leave();
    return;
  }
  WaiterRecord* record = takeWaiterRecord();
  if (owner == nullptr) {
    record->state = WaiterRecord::owning;
    owner = record;
    recursionCount = 1;
    eventLock.leave();
    return;
  }
  record->savedRecursion = 1;
  append(entryQueue, record);
  eventLock.leave();
  sleepUntilOwner(record);
}

void Monitor::exit() {
  EventLockGuard guard(eventLock);
  if (!ownedByCaller() || --recursionCount != 0) return;
  returnWaiterRecord(owner);
  owner = nullptr;
  handOff();
}

// Critical section held. Woken waiters go before new entrants, each group
// in arrival order.
void Monitor::handOff() {
  WaiterRecord* next = popFirst(notifiedQueue);
  if (next == nullptr) next = popFirst(entryQueue);
  if (next == nullptr) return;
  owner = next;
  recursionCount = next->savedRecursion;
  wakeWithState(next, WaiterRecord::owning);
}

void Monitor::notifyAll() {
  EventLockGuard guard(eventLock);
  if (!ownedByCaller()) return;
  while (WaiterRecord* record = popFirst(waitSet)) {
    append(notifiedQueue, record);
    wakeWithState(record, WaiterRecord::notified);
  }
}

bool Monitor::wait(int64_t timeoutMillis) {
  eventLock.enter();
  if (!ownedByCaller()) {
    eventLock.leave();
    return false;
  }
  WaiterRecord* record = owner;
  record->savedRecursion = recursionCount;
  record->state = WaiterRecord::waiting;
  append(waitSet, record);
  owner = nullptr;
  recursionCount = 0;
  handOff();
  eventLock.leave();

  // An interrupt sets the thread's mark and its wake-up event under the same
  // lock that is held here while both are tested, so none is lost.
  EventLock& wake = record->wakeLock();
  NativeThread* thread = record->nativeThread();
  wake.enter();
  bool interrupted = thread != nullptr && thread->interruptFlag != 0;
  if (!interrupted && record->state == WaiterRecord::waiting) {
    wake.wait(timeoutMillis < 0 ? longestWait : timeoutMillis);
  }
  wake.leave();

  // Timed out or interrupted without a notify: queue up as if notified.
  eventLock.enter();
  if (unlink(waitSet, record)) append(notifiedQueue, record);
  if (owner == nullptr) handOff();
  eventLock.leave();

  wake.enter();
  while (record->state != WaiterRecord::owning) wake.wait(longestWait);
  interrupted = thread != nullptr && thread->interruptFlag != 0;
  if (thread != nullptr) thread->interruptFlag = 0;
  wake.leave();
  return !interrupted;
}

uint8_t Monitor::setFlag(uint8_t value) {
  enter();
  uint8_t result = 0;
  if (flag != value) {
    flag = value;
    notifyAll();
    result = value;
  }
  exit();
  return result;
}

int Monitor::waitForFlag(int64_t timeoutMillis) {
  uint64_t start = tickMillis();
  enter();
  int result;
  for (;;) {
    if (flag != 0) {
      result = 1;
      break;
    }
    int64_t remaining = timeoutMillis;
    if (timeoutMillis > 0) remaining -= static_cast<int64_t>(tickMillis() - start);
    if (timeoutMillis == 0 || (timeoutMillis > 0 && remaining <= 0)) {
      result = 0;
      break;
    }
    if (!wait(remaining)) {
      result = -1;
      break;
    }
  }
  exit();
  return result;
}

MonitorLock::MonitorLock(SyncObject& object) : monitor_(monitorOf(object)) { monitor_.enter(); }

}  // namespace ixo
