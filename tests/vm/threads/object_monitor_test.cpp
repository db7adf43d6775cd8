#include "vm/threads/object_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread.h"
#include "vm/heap/heap.h"

namespace ixo {
namespace {

// Monitors over hand-made contexts: the hand-over rules do not need a heap.
// The contexts' ready list and deadline queue are the test's own.
class ObjectMonitorTest : public ::testing::Test {
 protected:
  VmThread a, b, c;
  ObjectMonitor monitor;

  void SetUp() override { savedContexts_ = std::exchange(threadContexts(), ThreadContexts{}); }
  void TearDown() override { threadContexts() = savedContexts_; }

  // a waits in the monitor (as wait does for the owner a).
  void waitIn(VmThread& thread) {
    thread.savedCount = monitor.count;
    monitor.waitSet.append(&thread);
    thread.awaitedMonitor = &monitor;
    thread.state = ThreadState::kWaiting;
    monitor.owner = nullptr;
    monitor.count = 0;
    monitor.release();
  }

 private:
  ThreadContexts savedContexts_;
};

TEST_F(ObjectMonitorTest, ARecursiveOwnerMustExitAsOftenAsItEntered) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(enterMonitor(&a, &monitor), MonitorEntry::kAcquired);
  EXPECT_EQ(enterMonitor(&b, &monitor), MonitorEntry::kQueued);
  EXPECT_EQ(b.state, ThreadState::kEntering);
  EXPECT_TRUE(exitMonitor(&a, &monitor));
  EXPECT_TRUE(exitMonitor(&a, &monitor));
  EXPECT_EQ(monitor.owner, &a) << "one enter is still held";
  EXPECT_TRUE(exitMonitor(&a, &monitor));
  EXPECT_EQ(monitor.owner, &b);
  EXPECT_EQ(monitor.count, 1);
  EXPECT_TRUE(b.ready);
  EXPECT_EQ(b.state, ThreadState::kRunnable);
  EXPECT_FALSE(exitMonitor(&a, &monitor)) << "a no longer owns it";
}

TEST_F(ObjectMonitorTest, ReacquiringWaitersGoBeforeEnteringThreadsWithTheirOldCount) {
  enterMonitor(&a, &monitor);
  enterMonitor(&a, &monitor);
  waitIn(a);  // a gives up a count of 2
  EXPECT_EQ(monitor.owner, nullptr);
  enterMonitor(&b, &monitor);  // b owns it now
  EXPECT_EQ(enterMonitor(&c, &monitor), MonitorEntry::kQueued);
  monitor.wake(&a);  // notified while b owns it: a queues to re-acquire
  EXPECT_EQ(a.state, ThreadState::kReacquiring);
  a.interrupted = true;
  exitMonitor(&b, &monitor);
  EXPECT_EQ(monitor.owner, &a) << "the waiter before the entering thread";
  EXPECT_EQ(monitor.count, 2);
  EXPECT_TRUE(a.interruptOnResume) << "an interrupt during the wait reaches it once it runs";
  EXPECT_EQ(a.awaitedMonitor, nullptr);
  exitMonitor(&a, &monitor);
  exitMonitor(&a, &monitor);
  EXPECT_EQ(monitor.owner, &c);
  EXPECT_FALSE(c.interruptOnResume);
}

TEST_F(ObjectMonitorTest, AWokenWaiterOwnsAFreeMonitorAtOnce) {
  enterMonitor(&a, &monitor);
  waitIn(a);
  monitor.wake(&a);
  EXPECT_EQ(monitor.owner, &a);
  EXPECT_EQ(monitor.count, 1);
  EXPECT_TRUE(a.ready);
  EXPECT_TRUE(monitor.waitSet.empty());
}

TEST_F(ObjectMonitorTest, TheSystemContextNeverWaits) {
  VmThread system;
  system.canSuspend = false;
  enterMonitor(&a, &monitor);
  EXPECT_EQ(enterMonitor(&system, &monitor), MonitorEntry::kCannotWait);
  EXPECT_TRUE(monitor.entryQueue.empty());
}

// A negative time has no deadline; a time too long for the clock ends at
// its largest time instead of wrapping into the past.
TEST(DeadlineTest, IsTheClockPlusTheTimeWithoutWrapping) {
  constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t millis;
    bool none;
    bool longest;
  };
  const Case cases[] = {{-1, true, false},          {std::numeric_limits<int64_t>::min(), true, false},
                        {0, false, false},          {1500, false, false},
                        {kLongest - 1, false, true}, {kLongest, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.millis);
    int64_t before = static_cast<int64_t>(tickMillis());
    int64_t deadline = deadlineAfter(c.millis);
    int64_t after = static_cast<int64_t>(tickMillis());
    if (c.none) {
      EXPECT_EQ(deadline, kNoDeadline);
    } else if (c.longest) {
      EXPECT_EQ(deadline, kLongest);
    } else {
      EXPECT_GE(deadline, before + c.millis);
      EXPECT_LE(deadline, after + c.millis);
    }
  }
}

// An object whose handle goes to a new one while threads are still queued
// on its monitor (a program can drop every reference to it): they leave
// the queues, so removing them later changes nothing.
TEST_F(ObjectMonitorTest, AResetMonitorLetsItsQueuedThreadsGo) {
  enterMonitor(&a, &monitor);
  waitIn(a);
  enterMonitor(&b, &monitor);
  enterMonitor(&c, &monitor);
  monitor.reset();
  EXPECT_EQ(monitor.owner, nullptr);
  EXPECT_TRUE(monitor.waitSet.empty());
  EXPECT_TRUE(monitor.entryQueue.empty());
  EXPECT_EQ(a.queue, nullptr);
  EXPECT_EQ(c.queue, nullptr);
  EXPECT_FALSE(monitor.waitSet.remove(&a));
  enterMonitor(&b, &monitor);
  EXPECT_EQ(enterMonitor(&c, &monitor), MonitorEntry::kQueued) << "c may queue again";
}

// Records found through handles of a heap of the test's own (the process's
// heap and records are saved and put back).
class MonitorLookupTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kObjects = 300;

  void SetUp() override {
    saved_ = heap();
    heap() = Heap{};
    releaseMonitors();
    ASSERT_TRUE(initHeap(16, 1024 * 1024));
    for (uint32_t i = 0; i < kObjects; ++i) ASSERT_EQ(allocate(4, true), kFirstHandle + i);
  }
  void TearDown() override {
    releaseMonitors();
    releaseHeap();
    heap() = saved_;
  }

 private:
  Heap saved_;
};

// Threads that find the same handles' records at once, none holding a
// lock, each made in a different order: every handle gets exactly one
// record, which all of them see, and no two handles share one.
TEST_F(MonitorLookupTest, ThreadsLookingUpAtOnceAgreeOnOneRecordPerHandle) {
  constexpr uint32_t kThreads = 4;
  std::vector<std::vector<ObjectMonitor*>> found(kThreads, std::vector<ObjectMonitor*>(kObjects));
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &found] {
      for (uint32_t n = 0; n < kObjects; ++n) {
        uint32_t i = t % 2 == 0 ? n : kObjects - 1 - n;
        found[t][i] = getObjectMonitor(kFirstHandle + i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<ObjectMonitor*> distinct;
  for (uint32_t i = 0; i < kObjects; ++i) {
    for (uint32_t t = 1; t < kThreads; ++t) ASSERT_EQ(found[t][i], found[0][i]) << i;
    EXPECT_EQ(found[0][i]->object, kFirstHandle + i);
    distinct.push_back(found[0][i]);
  }
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST_F(MonitorLookupTest, ARecordStaysWithItsHandleAndIsClearedForItsNextObject) {
  EXPECT_EQ(getObjectMonitor(0), nullptr);
  EXPECT_EQ(getObjectMonitor(kFirstHandle + kObjects), nullptr) << "beyond the table";
  VmThread owner;
  ObjectMonitor* monitor = getObjectMonitor(kFirstHandle + 7);
  ASSERT_EQ(enterMonitor(&owner, monitor), MonitorEntry::kAcquired);
  // Records of later handles fill further blocks; none moves the first.
  for (uint32_t i = 0; i < kObjects; ++i) getObjectMonitor(kFirstHandle + i);
  EXPECT_EQ(getObjectMonitor(kFirstHandle + 7), monitor);
  EXPECT_EQ(monitor->owner, &owner);
  resetMonitor(handleEntry(kFirstHandle + 7).monitor);
  EXPECT_EQ(monitor->owner, nullptr);
  EXPECT_EQ(monitor->count, 0);
  EXPECT_EQ(getObjectMonitor(kFirstHandle + 7), monitor);
  EXPECT_EQ(monitor->object, kFirstHandle + 7);
}

}  // namespace
}  // namespace ixo
