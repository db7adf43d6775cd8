// The two simple blocking primitives of the platform: EventLock (a critical
// section with an auto-reset event to wait on) and Lock (a re-entrant lock
// that any thread may barge into). Monitors build on EventLock.
#pragma once
#include <cstdint>

#include "win32/win32.h"

namespace ixo {

class EventLock {
 public:
  EventLock();
  ~EventLock();
  EventLock(const EventLock&) = delete;
  EventLock& operator=(const EventLock&) = delete;

  void enter() { EnterCriticalSection(&section); }
  void leave() { LeaveCriticalSection(&section); }
  void signal() { SetEvent(event); }
  // Waits for the event with the critical section held by the caller; the
  // section is left while waiting. Negative: no limit; longer waits run in
  // slices of 2^31 - 1 ms. True when signalled, false when the time ran out.
  bool wait(int64_t timeoutMillis);

  HANDLE event;
  CRITICAL_SECTION section;
};

// Scoped hold of an EventLock's critical section.
class EventLockGuard {
 public:
  explicit EventLockGuard(EventLock& lock) : lock_(lock) { lock_.enter(); }
  ~EventLockGuard() { lock_.leave(); }
  EventLockGuard(const EventLockGuard&) = delete;
  EventLockGuard& operator=(const EventLockGuard&) = delete;

 private:
  EventLock& lock_;
};

class Lock {
 public:
  Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Blocks while another thread holds the lock; the owner only counts up.
  void acquire() {
    eventLock.enter();
    DWORD self = GetCurrentThreadId();
    while (holdCount != 0 && ownerId != self) {
      ++waiterCount;
      eventLock.wait(4294967295LL);
      --waiterCount;
    }
    takeOwnership();
  }
  // False (and nothing changes) when the caller is not the owner.
  bool release();
  void takeOwnership();

  EventLock eventLock;
  HANDLE ownerHandle = nullptr;
  DWORD ownerId = 0;
  int32_t waiterCount = 0;
  int32_t holdCount = 0;
  uint32_t reserved = 0;
  uint8_t flag = 0;
};

}  // namespace ixo
