/*
 * Implements the blocking waits of EventLock and the ownership steps of Lock. A Lock's fields are
 * read and changed only inside its EventLock's critical section, and a waiting thread leaves that
 * section while it sleeps on the event.
 */
#include "platform/lock.h"

namespace ixo {

EventLock::EventLock() {
  InitializeCriticalSection(&section);
  event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

EventLock::~EventLock() {
  CloseHandle(event);
  DeleteCriticalSection(&section);
}

bool EventLock::wait(int64_t timeoutMillis) {
  constexpr int64_t slice = 2147483647LL;
  // Clears any signal set before this call, so only a signal made after the section is left ends
  // this wait.
  ResetEvent(event);
  leave();
  bool signalled = true;
  if (timeoutMillis < 0) {
    WaitForSingleObject(event, INFINITE);
  } else {
    int64_t remaining = timeoutMillis;
    for (;;) {
      DWORD step = static_cast<DWORD>(remaining < slice ? remaining : slice);
      if (WaitForSingleObject(event, step) != WAIT_TIMEOUT) break;
      remaining -= step;
      if (remaining <= 0) {
        signalled = false;
        break;
      }
    }
  }
  enter();
  ResetEvent(event);
  return signalled;
}

Lock::Lock() = default;

void Lock::takeOwnership() {
  ++holdCount;
  ownerHandle = GetCurrentThread();
  ownerId = GetCurrentThreadId();
  // Pairs with the enter in acquire: the section taken there is left here.
  eventLock.leave();
}

bool Lock::release() {
  EventLockGuard guard(eventLock);
  if (ownerId != GetCurrentThreadId() || holdCount == 0) return false;
  if (--holdCount == 0) {
    ownerHandle = nullptr;
    ownerId = 0;
    // A waiter counts itself under the critical section before it waits,
    // so with none counted there is nobody to wake.
    if (waiterCount > 0) eventLock.signal();
  }
  return true;
}

}  // namespace ixo
