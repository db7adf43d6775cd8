/*
 * Maps Win32 critical sections to recursive pthread mutexes and events to Waitable objects stored
 * in the handle table. A Waitable keeps its signalled flag under its own mutex and condition
 * variable, and an auto-reset object clears the flag in the same locked step that satisfies a
 * wait. WaitForSingleObject blocks on one object, while WaitForMultipleObjects polls several with
 * backoff because no single lock covers them.
 */
#include "win32/sync.h"

#include <chrono>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/threads.h"

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Recursive, so the owning thread can enter again; each enter needs a matching leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  // The attributes are needed only during init, so they can be destroyed right after.
  pthread_mutexattr_destroy(&attributes);
}

// The spin count is ignored and the call always reports success.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  // The owner gets TRUE again, because the mutex is recursive.
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

namespace win32 {

void Waitable::set() {
  std::lock_guard<std::mutex> guard(lock_);
  signalled_ = true;
  // Wakes every waiter; for auto-reset objects, the first to retake the lock clears the flag, and
  // the others see their predicate false and keep waiting.
  changed_.notify_all();
}

void Waitable::reset() {
  std::lock_guard<std::mutex> guard(lock_);
  // No notify: no waiter is waiting for the unsignalled state.
  signalled_ = false;
}

bool Waitable::isSignalled() {
  std::lock_guard<std::mutex> guard(lock_);
  return signalled_;
}

bool Waitable::wait(DWORD milliseconds) {
  std::unique_lock<std::mutex> guard(lock_);
  if (milliseconds == INFINITE) {
    // The predicate form absorbs spurious wake-ups.
    changed_.wait(guard, [this] { return signalled_; });
  } else {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // With 0 milliseconds the deadline is already past, so this only checks the flag once, which
    // is the poll that WaitForMultipleObjects relies on.
    if (!changed_.wait_until(guard, deadline, [this] { return signalled_; })) return false;
  }
  // Cleared under the same lock that saw the signal, so only one waiter consumes an auto-reset
  // signal.
  if (!manualReset_) signalled_ = false;
  return true;
}

}  // namespace win32

namespace {

HANDLE createEvent(BOOL manualReset, BOOL initialState) {
  return win32::registerHandle(std::make_shared<win32::Waitable>(manualReset != FALSE, initialState != FALSE));
}

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  return createEvent(manualReset, initialState);
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
  return createEvent(manualReset, initialState);
}

BOOL SetEvent(HANDLE event) {
  auto waitable = win32::lookupHandleAs<win32::Waitable>(event);
  if (waitable == nullptr) return FALSE;
  waitable->set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto waitable = win32::lookupHandleAs<win32::Waitable>(event);
  if (waitable == nullptr) return FALSE;
  waitable->reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto waitable = win32::lookupHandleAs<win32::Waitable>(object);
  // An unknown handle answers WAIT_FAILED.
  if (waitable == nullptr) return WAIT_FAILED;
  win32::TestSeams& seams = win32::testSeams();
  // On the test seam's chosen thread, the requested time is recorded and any finite wait becomes
  // an immediate poll; INFINITE is kept.
  if (seams.instantTimeoutThread.load() == GetCurrentThreadId()) {
    seams.recordedWaits.push_back(milliseconds);
    if (milliseconds != INFINITE) milliseconds = 0;
  }
  return waitable->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<win32::Waitable>> waitables;
  for (DWORD i = 0; i < count; ++i) {
    auto waitable = win32::lookupHandleAs<win32::Waitable>(objects[i]);
    if (waitable == nullptr) return WAIT_FAILED;
    waitables.push_back(std::move(waitable));
  }
  // Objects have separate locks, so several at once are polled: a short
  // sleep between rounds, measured against a monotonic deadline.
  auto start = std::chrono::steady_clock::now();
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (auto& w : waitables) all = all && w->isSignalled();
      if (all) {
        // wait(0) consumes the signal of each auto-reset object after all were seen signalled.
        for (auto& w : waitables) w->wait(0);
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        // Objects are tried in index order, so the lowest signalled index wins.
        if (waitables[i]->wait(0)) return WAIT_OBJECT_0 + i;
      }
    }
    // Checked after a full round, so a zero time-out still polls once.
    if (milliseconds != INFINITE &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
      return WAIT_TIMEOUT;
    std::this_thread::sleep_for(pause);
    // The pause doubles from 50 µs: 100, 200 and so on up to 3200 µs, then stays there.
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
}
