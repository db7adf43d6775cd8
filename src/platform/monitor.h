// Monitors: re-entrant locks with wait and notify whose ownership passes
// first-in first-out from thread to thread. Each waiting or owning thread is
// represented by a pooled WaiterRecord; a thread sleeps on its wake-up lock
// (its thread record's EventLock when the thread layer started it, so that an
// interrupt reaches it, else the record's own) until a hand-off makes its
// record the owner.
#pragma once
#include <cstdint>

#include "platform/lock.h"
#include "platform/ref_object.h"

namespace ixo {

class NativeThread;
struct ThreadRecord;

// One thread's place in one monitor, as owner or waiter.
struct WaiterRecord {
  enum State : int32_t { waiting = 0, notified = 1, owning = 2 };

  HANDLE threadHandle = nullptr;
  DWORD threadId = 0;
  // The thread's entry in the thread table, or null for a thread the thread
  // layer did not start; fixed while the record is in use.
  ThreadRecord* threadRecord = nullptr;
  // Used as the wake-up lock of threads without a thread record.
  EventLock ownLock;
  int32_t savedRecursion = 0;
  // Changed under the monitor's critical section and the wake-up lock.
  int32_t state = waiting;
  WaiterRecord* next = nullptr;

  EventLock& wakeLock();
  NativeThread* nativeThread();
};

// Records come from one free list guarded by threadTableLock and are never
// freed. A taken record is filled in for the calling thread.
WaiterRecord* takeWaiterRecord();
void returnWaiterRecord(WaiterRecord* record);

class Monitor {
 public:
  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Re-entrant; blocks until the caller owns the monitor. The wait cannot be
  // interrupted.
  void enter();
  // Undoes one enter of the owner; at the last one the monitor passes to the
  // next thread. A caller that is not the owner changes nothing.
  void exit();
  // Moves every waiter, in order, to the threads that own the monitor next.
  // Only the owner can notify.
  void notifyAll();
  // Gives the monitor up, sleeps until notified, interrupted or timed out
  // (negative: 2^32 - 1 ms) and takes it back with the same recursion count.
  // False when the caller did not own the monitor or its thread was
  // interrupted; a time-out and a notify both give true.
  bool wait(int64_t timeoutMillis);
  // Sets the flag byte and notifies every waiter; 0 when the flag already
  // had the value, else the value.
  uint8_t setFlag(uint8_t value);
  // 1 once the flag byte is set, 0 when the time ran out (at once for 0;
  // negative: no limit), -1 when the wait was interrupted.
  int waitForFlag(int64_t timeoutMillis);

  bool ownedByCaller() const;

  // Its critical section guards the fields below; its event is unused.
  EventLock eventLock;
  WaiterRecord* entryQueue = nullptr;
  WaiterRecord* waitSet = nullptr;
  WaiterRecord* notifiedQueue = nullptr;
  WaiterRecord* owner = nullptr;
  int32_t recursionCount = 0;
  // A closed or done flag for the monitor's owner object.
  uint8_t flag = 0;

 private:
  void handOff();
};

// Scoped ownership of a SyncObject's monitor, which it creates on first use.
class MonitorLock {
 public:
  explicit MonitorLock(SyncObject& object);
  ~MonitorLock() { monitor_.exit(); }
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;

  Monitor& monitor() const { return monitor_; }

 private:
  Monitor& monitor_;
};

}  // namespace ixo
