/*
 * Tests the native thread layer: the NativeThread lifecycle of start, join, dropRef and interrupt;
 * the thread record table; createNativeThread; initThreadLibrary; and the tick and wall clocks.
 * The win32 test seams force thread start failures, narrow the tick counter to 32 bits, and record
 * stack sizes and SetThreadPriority calls. openHandleCount checks that nothing leaks. Process-wide
 * state such as defaultThreadAttributes and the seams is restored by the tests that change it.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "thread_test_support.h"
#include "win32/seams.h"

namespace ixo {
namespace {

// An event handle closed at the end of the test.
struct Event {
  // A manual-reset event, created unsignaled.
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  HANDLE handle;
};

// A ThreadRoutine that signals the event passed as its argument and returns 0.
int32_t setEvent(void* event) {
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}

// Fills the pools of thread and waiter records, so that handle counts taken
// afterwards do not see their events appear.
void warmUpPools() {
  auto* thread = new FunctionThread([] {});
  // start(false) keeps the caller's reference, hence the dropRef after the join.
  thread->start(false);
  join(*thread);
  thread->dropRef();
  std::vector<WaiterRecord*> records;
  // Four waiter records are taken and returned, so they stay pooled for later handle counts.
  for (int i = 0; i < 4; ++i) records.push_back(takeWaiterRecord());
  for (WaiterRecord* record : records) returnWaiterRecord(record);
}

}  // namespace

TEST(NativeThread, RunsOnANewThreadWhereCurrentIsItself) {
  // A thread not started through NativeThread has no current object.
  EXPECT_EQ(NativeThread::current(), nullptr) << "the main thread was not started here";
  NativeThread* seen = nullptr;
  DWORD runnerId = 0;
  auto* thread = new FunctionThread([&] {
    seen = NativeThread::current();
    runnerId = GetCurrentThreadId();
  });
  ASSERT_TRUE(thread->start(false));
  join(*thread);
  EXPECT_EQ(seen, thread);
  EXPECT_NE(runnerId, GetCurrentThreadId());
  EXPECT_EQ(thread->exitState.load(), NativeThread::ranToEnd);
  // After the join, the thread record has gone back to its pool.
  EXPECT_EQ(thread->threadRecord, nullptr) << "its record went back to the pool";
  thread->dropRef();
}

TEST(NativeThread, SecondStartStartsNoSecondThread) {
  std::atomic<int> runs{0};
  Event go;
  auto* thread = new FunctionThread([&] {
    ++runs;
    WaitForSingleObject(go.handle, INFINITE);
  });
  EXPECT_TRUE(thread->start(false));
  // A second start while the thread runs returns true without starting another thread; `runs`
  // stays at 1.
  EXPECT_TRUE(thread->start(false));
  SetEvent(go.handle);
  join(*thread);
  EXPECT_TRUE(thread->start(false)) << "after the end too";
  EXPECT_EQ(runs.load(), 1);
  thread->dropRef();
}

// Later starts read the exit state while the thread may be recording it:
// each answers the first start's success (and the race checker, when built
// in, sees the two meet).
TEST(NativeThread, StartsRacingTheThreadsEndAnswerTheFirstStartsSuccess) {
  // 200 rounds of 200 extra starts each, to widen the window in which a start meets the thread's
  // end.
  for (int round = 0; round < 200; ++round) {
    auto* thread = new FunctionThread([] {});
    ASSERT_TRUE(thread->start(false));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(thread->start(false)) << "round " << round;
    join(*thread);
    thread->dropRef();
  }
}

TEST(NativeThread, FailedStartIsFinalAndJoinersSeeIt) {
  std::atomic<int> runs{0};
  auto* thread = new FunctionThread([&] { ++runs; });
  // The next thread start fails, reporting ERROR_NOT_ENOUGH_MEMORY.
  win32::testSeams().failThreadStarts = 1;
  // Even start(true) leaves the reference with the caller when it fails, so the count stays 1.
  EXPECT_FALSE(thread->start(true)) << "the caller keeps its reference on failure";
  EXPECT_EQ(thread->count(), 1);
  EXPECT_EQ(thread->exitState.load(), NativeThread::couldNotStart);
  EXPECT_EQ(thread->lastError, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(thread->threadRecord, nullptr);
  EXPECT_FALSE(thread->start(false)) << "later starts fail too";

  int32_t joinedState = -1;
  std::thread joiner([&] {
    thread->joinMonitor.enter();
    while (!thread->finished) thread->joinMonitor.wait(-1);
    joinedState = thread->exitState.load();
    thread->joinMonitor.exit();
  });
  joiner.join();
  EXPECT_EQ(joinedState, NativeThread::couldNotStart);
  EXPECT_EQ(runs.load(), 0);
  thread->dropRef();
}

TEST(NativeThread, StartWithReleaseLeavesTheObjectToTheRunningThread) {
  // Records which thread ran the destructor.
  struct Tracked : FunctionThread {
    Tracked(std::function<void()> body, std::atomic<DWORD>& destroyer)
        : FunctionThread(std::move(body)), destroyer_(destroyer) {}
    ~Tracked() override { destroyer_ = GetCurrentThreadId(); }
    std::atomic<DWORD>& destroyer_;
  };
  Event go;
  std::atomic<DWORD> runner{0};
  std::atomic<DWORD> destroyer{0};
  auto* thread = new Tracked(
      [&] {
        runner = GetCurrentThreadId();
        WaitForSingleObject(go.handle, INFINITE);
      },
      destroyer);
  // start(true) hands the caller's reference to the thread, so the test never calls dropRef and
  // must not touch `thread` after this.
  ASSERT_TRUE(thread->start(true));
  // Still 0 while the body waits on `go`, so the object is alive.
  EXPECT_EQ(destroyer.load(), 0u);
  SetEvent(go.handle);
  EXPECT_TRUE(eventually([&] { return destroyer.load() != 0; }));
  EXPECT_EQ(destroyer.load(), runner.load()) << "the thread dropped the last reference";
}

TEST(NativeThread, InterruptMarksOnlyARunningThreadAndInterruptedClearsTheMark) {
  EXPECT_FALSE(NativeThread::interrupted()) << "not a thread of ours";
  bool markedAtStart = true, marked = false, markedAgain = true;
  auto* thread = new FunctionThread([&] {
    markedAtStart = NativeThread::interrupted();
  });
  thread->interrupt();
  // interrupt() before start leaves the flag clear; after the end it does too.
  EXPECT_EQ(thread->interruptFlag, 0) << "not started yet";
  thread->start(false);
  join(*thread);
  thread->interrupt();
  EXPECT_EQ(thread->interruptFlag, 0) << "ended";
  EXPECT_FALSE(markedAtStart);
  thread->dropRef();

  Event go;
  thread = new FunctionThread([&] {
    WaitForSingleObject(go.handle, INFINITE);
    marked = NativeThread::interrupted();
    markedAgain = NativeThread::interrupted();
  });
  thread->start(false);
  // Interrupted while the body waits; the first interrupted() call returns true and clears the
  // mark, so the second returns false.
  thread->interrupt();
  SetEvent(go.handle);
  join(*thread);
  EXPECT_TRUE(marked);
  EXPECT_FALSE(markedAgain);
  thread->dropRef();
}

TEST(NativeThread, EndedThreadsLeaveNoHandlesBehind) {
  // Pool events are created first, so they are already in the `before` count.
  warmUpPools();
  size_t before = win32::openHandleCount();
  auto* thread = new FunctionThread([] {});
  thread->start(false);
  join(*thread);
  thread->dropRef();
  EXPECT_EQ(win32::openHandleCount(), before);
}

TEST(ThreadTable, RecordsSharingABucketAreFoundAndMovedToTheFront) {
  // Ids far above Linux thread ids; the negative one has the same magnitude
  // as the first, so all three fall in one bucket.
  const DWORD first = 0x7FFFFFF0u;
  // One bucket count below `first`, so it falls in the same bucket.
  const DWORD second = first - threadTableBuckets;
  const DWORD negative = static_cast<DWORD>(-static_cast<int32_t>(first));
  const DWORD lowest = 0x80000000u;  // -2^31: its magnitude does not fit 32 bits
  ThreadRecord records[4];
  const DWORD ids[4] = {first, second, negative, lowest};
  // The table lock is held for every link, lookup and unlink below.
  EventLockGuard guard(threadTableLock());
  for (int i = 0; i < 4; ++i) {
    records[i].id = ids[i];
    linkThreadRecord(&records[i]);
  }
  // The head of the shared bucket is records[2], the last of the three linked into it.
  EXPECT_EQ(threadBucketHead(first), &records[2]);
  EXPECT_EQ(threadBucketHead(second), &records[2]);
  // A successful find moves the record to the bucket head.
  EXPECT_EQ(findThreadRecord(first), &records[0]);
  EXPECT_EQ(threadBucketHead(first), &records[0]);
  EXPECT_EQ(findThreadRecord(second), &records[1]);
  EXPECT_EQ(threadBucketHead(first), &records[1]);
  EXPECT_EQ(findThreadRecord(negative), &records[2]);
  EXPECT_EQ(findThreadRecord(lowest), &records[3]);
  EXPECT_EQ(findThreadRecord(first + 1), nullptr);
  // The records live on the stack, so all are unlinked before the test returns.
  for (ThreadRecord& record : records) unlinkThreadRecord(&record);
  for (DWORD id : ids) EXPECT_EQ(findThreadRecord(id), nullptr);
}

TEST(CreateNativeThread, PassesStackSizeInBytesAndSetsOnlyNonZeroPriorities) {
  struct Case {
    bool withAttributes;
    ThreadAttributes attributes;
    int32_t defaultPriority;
    uintptr_t stackBytes;
    int priorityCalls;
  };
  // Stack sizes are in units of 1024 bytes (20 → 20480). A nonzero priority costs one
  // SetThreadPriority call. Given attributes with priority 0 make no call even when the default is
  // highest; with no attributes the default priority is applied.
  const Case cases[] = {
      {true, {0, 20, 0}, 0, 20480, 0},
      {true, {THREAD_PRIORITY_ABOVE_NORMAL, 0, 0}, 0, 0, 1},
      {true, {0, 0, 0}, THREAD_PRIORITY_HIGHEST, 0, 0},
      {false, {}, THREAD_PRIORITY_HIGHEST, 0, 1},
  };
  win32::TestSeams& seams = win32::testSeams();
  // The global defaults are saved and restored at the end.
  ThreadAttributes saved = defaultThreadAttributes;
  for (const Case& c : cases) {
    defaultThreadAttributes.priority = c.defaultPriority;
    ThreadAttributes attributes = c.attributes;
    // Preset so success can be seen to clear it to 0.
    attributes.lastError = 12345;
    Event done;
    ThreadRecord record;
    int callsBefore = seams.setThreadPriorityCalls.load();
    ASSERT_TRUE(createNativeThread(&record, setEvent, done.handle, c.withAttributes ? &attributes : nullptr));
    EXPECT_EQ(seams.lastThreadStackSize.load(), c.stackBytes);
    EXPECT_EQ(seams.setThreadPriorityCalls.load() - callsBefore, c.priorityCalls);
    if (c.withAttributes) {
      EXPECT_EQ(attributes.lastError, 0u);
    }
    EXPECT_NE(record.id, 0u);
    EXPECT_EQ(GetThreadId(record.handle), record.id);
    // Waits for the thread to end before its handle is closed.
    EXPECT_EQ(WaitForSingleObject(record.handle, INFINITE), WAIT_OBJECT_0);
    CloseHandle(record.handle);
  }
  defaultThreadAttributes = saved;
}

TEST(CreateNativeThread, WithoutARecordTheHandleIsClosed) {
  Event done;
  size_t before = win32::openHandleCount();
  ASSERT_TRUE(createNativeThread(nullptr, setEvent, done.handle, nullptr));
  // With no record, the handle is closed before createNativeThread returns, so the count is
  // unchanged.
  EXPECT_EQ(win32::openHandleCount(), before);
  EXPECT_EQ(WaitForSingleObject(done.handle, INFINITE), WAIT_OBJECT_0);
}

TEST(CreateNativeThread, FailureLeavesTheErrorInTheAttributes) {
  ThreadAttributes attributes;
  win32::testSeams().failThreadStarts = 1;
  ThreadRecord record;
  EXPECT_FALSE(createNativeThread(&record, setEvent, nullptr, &attributes));
  EXPECT_EQ(attributes.lastError, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(record.handle, nullptr);

  attributes.stackSize = -1;
  // A negative stack size also fails and leaves the same error.
  EXPECT_FALSE(createNativeThread(&record, setEvent, nullptr, &attributes)) << "a negative stack size";
  EXPECT_EQ(attributes.lastError, ERROR_NOT_ENOUGH_MEMORY);
}

TEST(InitThreadLibrary, RunsTheEntryRoutineOnItsOwnThread) {
  static DWORD entryThread;
  ThreadRoutine entry = [](void* argument) -> int32_t {
    entryThread = GetCurrentThreadId();
    return *static_cast<int32_t*>(argument) + 1;
  };
  int32_t argument = 41;
  ThreadAttributes attributes{0, 20, 0};
  // Returns 1 on success; the stack size of 20 becomes 20480 bytes.
  EXPECT_EQ(initThreadLibrary(entry, &argument, &attributes), 1);
  EXPECT_EQ(win32::testSeams().lastThreadStackSize.load(), 20480u);
  ThreadLibrary& library = threadLibrary();
  library.lock.enter();
  while (!library.entryDone) library.lock.wait(-1);
  EXPECT_EQ(library.entryResult, 42);
  library.lock.leave();
  EXPECT_NE(entryThread, GetCurrentThreadId());
}

TEST(InitThreadLibrary, ReportsAnEntryThreadThatCannotStart) {
  win32::TestSeams& seams = win32::testSeams();
  // Sentinel: it survives the call only if no thread is created, which is the case for a null
  // entry, yet the call still returns 1.
  seams.lastThreadStackSize = 777;
  EXPECT_EQ(initThreadLibrary(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(seams.lastThreadStackSize.load(), 777u) << "no entry, no thread";

  ThreadAttributes attributes;
  seams.failThreadStarts = 1;
  // A failed entry thread returns 0 and leaves the error in the attributes.
  EXPECT_EQ(initThreadLibrary(setEvent, nullptr, &attributes), 0);
  EXPECT_EQ(attributes.lastError, ERROR_NOT_ENOUGH_MEMORY);
}

TEST(TickMillis, NeverZeroNeverBackwardsAndTracksTheWallClock) {
  uint64_t previous = tickMillis();
  EXPECT_NE(previous, 0u);
  // 10000 reads, each nonzero and none lower than the one before.
  for (int i = 0; i < 10000; ++i) {
    uint64_t now = tickMillis();
    ASSERT_GE(now, previous);
    previous = now;
  }
  TickClock& clock = tickClock();
  clock.lock.enter();
  // base plus counter, read under the clock lock, must be within one second of the wall clock.
  int64_t estimate = clock.base + static_cast<int64_t>(clock.counter);
  clock.lock.leave();
  EXPECT_LE(std::llabs(estimate - currentTimeMillis()), 1000);
}

// With the 32-bit counter of the seam the clock goes on from the wall clock
// when the counter goes back, at its wrap or otherwise, and it never goes
// backwards itself.
TEST(TickMillis, KeepsIncreasingWhenThe32BitCounterGoesBack) {
  win32::TestSeams& seams = win32::testSeams();
  struct Restore {
    // Restores the seams on any exit, including a failed ASSERT.
    ~Restore() {
      win32::testSeams().narrowTickCount = false;
      win32::testSeams().tickCountOffset = 0;
    }
  } restore;
  // DWORD arithmetic wraps modulo 2^32, so the narrowed counter then reads `value`.
  auto putCounterAt = [&seams](DWORD value) { seams.tickCountOffset = value - static_cast<DWORD>(GetTickCount64()); };
  // Switching counters restarts the deltas, so that placing the counter is
  // not itself a jump.
  auto restartCounterAt = [&](DWORD value) {
    seams.narrowTickCount = false;
    tickMillis();
    putCounterAt(value);
    seams.narrowTickCount = true;
  };
  restartCounterAt(0x80000000u);
  uint64_t previous = tickMillis();
  // The counter jumps back one hour (3600000 ms); the clock must rise by less than half of that.
  putCounterAt(0x80000000u - 3600000u);
  uint64_t afterJump = tickMillis();
  EXPECT_GE(afterJump, previous);
  EXPECT_LT(afterJump - previous, 3600000u / 2) << "follows the wall clock, not the jump";

  // 21 ms before the wrap. The loop runs until the counter reads below 2^31, checking that each
  // reading is nonzero and non-decreasing.
  restartCounterAt(0xFFFFFFFFu - 20u);
  previous = tickMillis();
  EXPECT_TRUE(eventually([&] {
    uint64_t now = tickMillis();
    EXPECT_NE(now, 0u);
    EXPECT_GE(now, previous);
    previous = now;
    return GetTickCount() < 0x80000000u;
  })) << "the counter wraps within 20 ms";
  uint64_t afterWrap = tickMillis();
  EXPECT_GE(afterWrap, previous);
  EXPECT_TRUE(eventually([&] { return tickMillis() > afterWrap; })) << "and goes on counting";
}

TEST(WallClock, CurrentAndElapsedMillis) {
  // Within 2 s of time() scaled to milliseconds.
  EXPECT_LE(std::llabs(currentTimeMillis() - static_cast<int64_t>(time(nullptr)) * 1000), 2000);
  int64_t first = elapsedMillis();
  // elapsedMillis starts at or above 0 and does not decrease.
  EXPECT_GE(first, 0);
  EXPECT_GE(elapsedMillis(), first);
}

}  // namespace ixo
