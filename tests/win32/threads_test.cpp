/*
 * Tests the emulated thread calls built on pthreads: the id and stack size given by CreateThread
 * and its error codes, the exit code and signalled state of a thread handle, and priorities. Probe
 * keeps a thread running until the test sets its go event, so the state seen while the thread runs
 * holds still. The test seams report the stack size last requested, count SetThreadPriority calls
 * and make a set number of thread starts fail.
 */
#include "win32/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>

#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/sync.h"

namespace {

// Handed to a thread: it records what it saw, then waits for the go event.
struct Probe {
  // Manual-reset and unsignalled at first, so one SetEvent releases the thread for good.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD idSeen = 0;
  size_t stackSize = 0;
  ~Probe() { CloseHandle(go); }
};

// Runs on the new thread. It records its own id and the stack size pthreads really gave it, then
// blocks until go and exits with 42 for GetExitCodeThread to report.
DWORD probeRoutine(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->idSeen = GetCurrentThreadId();
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &probe->stackSize);
  pthread_attr_destroy(&attributes);
  WaitForSingleObject(probe->go, INFINITE);
  return 42;
}

DWORD returnAtOnce(LPVOID) { return 0; }

}  // namespace

TEST(Win32Threads, ThreadRunsWithItsIdAndAStackOfAtLeast256K) {
  Probe probe;
  DWORD id = 0;
  // 20 KiB is recorded by the seam as requested. The probe still sees a stack of at least
  // win32::minimumThreadStack.
  HANDLE thread = CreateThread(nullptr, 20 * 1024, probeRoutine, &probe, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(win32::testSeams().lastThreadStackSize.load(), 20u * 1024);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(thread), id);

  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // The thread is blocked on go, so it still counts as running.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT) << "not signalled while running";

  SetEvent(probe.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The handle of a finished thread stays signalled for every later wait.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "stays signalled";
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(probe.idSeen, id);
  EXPECT_GE(probe.stackSize, win32::minimumThreadStack);
  EXPECT_TRUE(CloseHandle(thread));
  // Once the handle is closed it is invalid, and the exit code can no longer be read.
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32Threads, FailThreadStartsSeamFailsThatManyCreations) {
  win32::TestSeams& seams = win32::testSeams();
  // The seam counts down once per refused creation and reaches zero after two, so the third
  // CreateThread succeeds.
  seams.failThreadStarts = 2;
  for (int i = 0; i < 2; ++i) {
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, returnAtOnce, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
  EXPECT_EQ(seams.failThreadStarts.load(), 0);
  HANDLE thread = CreateThread(nullptr, 0, returnAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Win32Threads, CreationRejectsWhatCannotBeHad) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Sizes whose rounding to pages overflows, and sizes no memory can hold.
  for (SIZE_T size : {SIZE_T(-1), SIZE_T(-1024), SIZE_T(1) << 60}) {
    SetLastError(0);
    // Each of these sizes must fail cleanly with ERROR_NOT_ENOUGH_MEMORY. The size is printed if
    // the check fails.
    EXPECT_EQ(CreateThread(nullptr, size, returnAtOnce, nullptr, 0, nullptr), nullptr) << size;
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << size;
  }
}

TEST(Win32Threads, PrioritiesAreRecordedAndCounted) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, probeRoutine, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The seam counter is shared by every test, so the count is compared with its value just before
  // the call.
  int before = win32::testSeams().setThreadPriorityCalls.load();
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(win32::testSeams().setThreadPriorityCalls.load(), before + 1);
  SetEvent(probe.go);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // After CloseHandle both calls fail. GetThreadPriority reports the failure as
  // THREAD_PRIORITY_ERROR_RETURN.
  EXPECT_FALSE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
}
