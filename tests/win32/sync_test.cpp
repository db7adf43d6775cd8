/*
 * Tests the emulated Win32 synchronization calls: recursive critical sections, auto- and
 * manual-reset events, timed and infinite waits, waits on several handles at once, and the error
 * codes for bad handles and bad arguments. Events made through the Event guard are closed when the
 * test ends. In the cross-thread cases a std::thread signals while the test thread waits, and that
 * thread is joined before the guard closes the handle.
 */
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "win32/errors.h"

namespace {

using Clock = std::chrono::steady_clock;

// An event handle closed at the end of the test.
struct Event {
  // manualReset chooses whether a satisfied wait leaves the event signalled, and signalled sets
  // its starting state.
  Event(bool manualReset, bool signalled) : handle(CreateEventW(nullptr, manualReset, signalled, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  HANDLE handle;
};

}  // namespace

TEST(Win32Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // A second entry by the owning thread succeeds, so the section is now held twice.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  // Probes from a new thread that is joined before the lambda returns, so the answer shows the
  // section's state at the call. A probe that succeeds leaves again, so it does not keep
  // ownership.
  auto otherCanEnter = [&section] {
    bool entered = false;
    std::thread other([&] {
      entered = TryEnterCriticalSection(&section) != FALSE;
      if (entered) LeaveCriticalSection(&section);
    });
    other.join();
    return entered;
  };
  LeaveCriticalSection(&section);
  // After one of the two leaves, the test thread still owns the section, so the other thread's try
  // fails.
  EXPECT_FALSE(otherCanEnter()) << "still held once";
  LeaveCriticalSection(&section);
  // Both entries are now left, so another thread can take the section.
  EXPECT_TRUE(otherCanEnter());
  DeleteCriticalSection(&section);
}

TEST(Win32Sync, AutoResetEventReleasesOneWaitThenResets) {
  Event event(false, true);
  // The first zero-timeout wait consumes the starting signal, and the second finds the event
  // already reset.
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event.handle));
  // Setting and then resetting leaves no signal for a waiter.
  EXPECT_TRUE(ResetEvent(event.handle));
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(Win32Sync, ManualResetEventStaysSignalledUntilReset) {
  Event event(true, false);
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
  SetEvent(event.handle);
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  // Unlike auto-reset, a satisfied wait on a manual-reset event does not clear it, so a second
  // wait also succeeds.
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  ResetEvent(event.handle);
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(Win32Sync, TimedWaitRunsOutNoEarlierThanAsked) {
  Event event(false, false);
  auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(event.handle, 30), WAIT_TIMEOUT);
  // Only a lower bound is checked, because the scheduler may wake the thread late. The steady
  // clock keeps the measurement free of wall-clock changes.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Win32Sync, WaitEndsWhenAnotherThreadSetsTheEvent) {
  Event event(false, false);
  // The setter may run before or after the wait begins. Either way the auto-reset signal is
  // pending or wakes the waiter, so the INFINITE wait returns.
  std::thread setter([&] { SetEvent(event.handle); });
  EXPECT_EQ(WaitForSingleObject(event.handle, INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST(Win32Sync, BadHandlesFail) {
  HANDLE stale = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(stale);
  // A handle that is already closed is refused and reported as ERROR_INVALID_HANDLE. It is not
  // waited on.
  EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(stale));
  // A null handle is refused as well.
  EXPECT_FALSE(ResetEvent(nullptr));
}

TEST(Win32Sync, WaitForAnyAnswersTheLowestSignalledIndexAndConsumesOnlyIt) {
  Event first(false, false), second(false, true), third(false, true);
  HANDLE handles[] = {first.handle, second.handle, third.handle};
  // second and third are both signalled. The answer is the lowest index, 1, and only that event is
  // consumed, so the next call answers 2 and the third call times out.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 20), WAIT_TIMEOUT);

  std::thread setter([&] { SetEvent(first.handle); });
  // The other thread sets first while the wait blocks, so index 0 is answered.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST(Win32Sync, WaitForAllNeedsEveryObject) {
  Event manual(true, true), automatic(false, false);
  HANDLE handles[] = {manual.handle, automatic.handle};
  // manual is signalled but automatic is not, so the wait for all of them times out.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual.handle, 0), WAIT_OBJECT_0) << "a failed wait-all consumes nothing";
  SetEvent(automatic.handle);
  // Both handles are now signalled, and a wait for all of them answers WAIT_OBJECT_0.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic.handle, 0), WAIT_TIMEOUT) << "auto-reset object consumed";
  EXPECT_EQ(WaitForSingleObject(manual.handle, 0), WAIT_OBJECT_0);
}

TEST(Win32Sync, WaitForMultipleRejectsBadArguments) {
  Event event(false, true);
  // One slot more than the limit, each slot holding the same signalled event.
  HANDLE handles[MAXIMUM_WAIT_OBJECTS + 1];
  for (HANDLE& h : handles) h = event.handle;
  // Counts of 0 and MAXIMUM_WAIT_OBJECTS + 1 are both out of range. Clearing the last error first
  // proves the code comes from this call.
  for (DWORD count : {0u, MAXIMUM_WAIT_OBJECTS + 1}) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(count, handles, FALSE, 0), WAIT_FAILED) << count;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << count;
  }
  // A null array is refused even with a count of 1.
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
  HANDLE withBad[] = {event.handle, nullptr};
  // A null handle beside a signalled one fails the whole wait with ERROR_INVALID_HANDLE.
  EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
