#include "vm/object_monitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/thread.h"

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

}  // namespace
}  // namespace ixo
