/*
 * Tests three locking layers: EventLock, a critical section with an event whose long waits are
 * split into slices; Lock, a reentrant lock that counts holds and waiters; and Monitor, with an
 * entry queue, a wait set and a queue of notified threads, plus interrupts and a flag.
 * InstantTimeouts records the millisecond slices passed down to each wait, and eventually() polls
 * queueLength until a thread is parked, which fixes the order of cross-thread steps. Monitor::wait
 * returns true after a notify or a time-out and false for a non-owner or an interrupt. waitForFlag
 * returns 1 for the flag, 0 on time-out and -1 on interrupt.
 */
#include "platform/monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/lock.h"
#include "platform/thread.h"
#include "thread_test_support.h"

namespace ixo {
namespace {

// Reads ownership under the monitor's event lock, the same guard the Lock tests take before
// reading its fields.
bool ownedByCaller(Monitor& monitor) {
  EventLockGuard guard(monitor.eventLock);
  return monitor.ownedByCaller();
}

}  // namespace

TEST(EventLock, LongWaitsRunInSlicesOfTwoToTheThirtyOneMinusOne) {
  EventLock lock;
  InstantTimeouts seam;
  lock.enter();
  EXPECT_FALSE(lock.wait(5000000000LL));
  lock.leave();
  // 5000000000 ms is two full slices of 2147483647 plus the rest: 5000000000 - 4294967294 =
  // 705032706.
  EXPECT_EQ(seam.recorded(), (std::vector<uint32_t>{2147483647u, 2147483647u, 705032706u}));
}

TEST(EventLock, ZeroTimeoutGivesUpAtOnce) {
  EventLock lock;
  InstantTimeouts seam;
  lock.enter();
  EXPECT_FALSE(lock.wait(0));
  lock.leave();
  // A zero time-out still makes one wait call, with 0.
  EXPECT_EQ(seam.recorded(), (std::vector<uint32_t>{0u}));
}

// A negative time-out waits without limit; a finite one ends early when the
// event is set. The setter holds the critical section, as every user does,
// so its signal comes after the waiter's reset.
TEST(EventLock, SignalEndsTheWait) {
  for (int64_t timeout : {-1LL, 3600000LL}) {
    EventLock lock;
    bool waiting = false;
    std::thread setter([&] {
      // eventually repeats this until it returns true; while the main thread holds the lock before
      // its wait the guard cannot be taken, so the setter sees waiting only after the wait has let
      // the critical section go.
      eventually([&] {
        EventLockGuard guard(lock);
        if (waiting) lock.signal();
        return waiting;
      });
    });
    lock.enter();
    waiting = true;
    if (timeout < 0) {
      InstantTimeouts seam;
      EXPECT_TRUE(lock.wait(timeout));
      // A negative time-out reaches the system as one INFINITE wait, where Monitor::wait slices it
      // instead.
      EXPECT_EQ(seam.recorded(), (std::vector<uint32_t>{INFINITE}));
    } else {
      EXPECT_TRUE(lock.wait(timeout));
    }
    lock.leave();
    setter.join();
  }
}

TEST(Lock, OwnerReentersAndOthersWaitForTheLastRelease) {
  Lock lock;
  lock.acquire();
  lock.acquire();
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    lock.acquire();
    acquired = true;
    EXPECT_TRUE(lock.release());
  });
  // waiterCount reaching 1 shows the other thread is blocked in acquire, not merely started,
  // before the releases are counted.
  EXPECT_TRUE(eventually([&] {
    EventLockGuard guard(lock.eventLock);
    return lock.waiterCount == 1;
  }));
  EXPECT_TRUE(lock.release());
  // Two acquires need two releases: after the first, this thread still owns the lock and the other
  // stays blocked.
  EXPECT_FALSE(acquired.load());
  EXPECT_EQ(lock.ownerId, GetCurrentThreadId());
  EXPECT_TRUE(lock.release());
  other.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(lock.holdCount, 0);
  EXPECT_EQ(lock.ownerId, 0u);
}

TEST(Lock, ReleaseByANonOwnerChangesNothing) {
  Lock lock;
  EXPECT_FALSE(lock.release());
  lock.acquire();
  std::thread other([&] { EXPECT_FALSE(lock.release()); });
  other.join();
  EXPECT_EQ(lock.holdCount, 1);
  EXPECT_TRUE(lock.release());
  EXPECT_FALSE(lock.release());
}

TEST(Monitor, BlockedEntrantsGetOwnershipInArrivalOrder) {
  Monitor monitor;
  std::vector<int> order;
  std::vector<std::thread> threads;
  monitor.enter();
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      monitor.enter();
      order.push_back(i);
      monitor.exit();
    });
    // Each thread starts only after the previous one is queued, which fixes the arrival order that
    // ownership must follow.
    EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::entryQueue) == i + 1; }));
  }
  monitor.exit();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(Monitor, NotifiedWaiterOwnsBeforeALaterEntrant) {
  Monitor monitor;
  std::vector<std::string> order;
  std::thread waiter([&] {
    monitor.enter();
    EXPECT_TRUE(monitor.wait(-1));
    order.push_back("waiter");
    monitor.exit();
  });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  monitor.enter();
  monitor.notifyAll();
  std::thread entrant([&] {
    monitor.enter();
    order.push_back("entrant");
    monitor.exit();
  });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::entryQueue) == 1; }));
  // The notified waiter sits in its own queue, apart from the entry queue, and the exit hands
  // ownership to it first.
  EXPECT_EQ(queueLength(monitor, &Monitor::notifiedQueue), 1);
  monitor.exit();
  waiter.join();
  entrant.join();
  EXPECT_EQ(order, (std::vector<std::string>{"waiter", "entrant"}));
}

TEST(Monitor, RecursiveOwnerNeedsAsManyExits) {
  Monitor monitor;
  for (int i = 0; i < 3; ++i) monitor.enter();
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    monitor.enter();
    acquired = true;
    monitor.exit();
  });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::entryQueue) == 1; }));
  monitor.exit();
  monitor.exit();
  // Three enters need three exits: after two, the caller still owns the monitor.
  EXPECT_TRUE(ownedByCaller(monitor));
  EXPECT_FALSE(acquired.load());
  monitor.exit();
  other.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(monitor.owner, nullptr);
}

// A negative time-out is 2^32 - 1 ms, not unlimited; the recursion count
// comes back after the wait.
TEST(Monitor, WaitTimesOutAndRestoresTheRecursionCount) {
  Monitor monitor;
  for (int i = 0; i < 3; ++i) monitor.enter();
  {
    InstantTimeouts seam;
    // 2^32 - 1 is 2 × 2147483647 + 1, hence three slices; a wait that runs out its time still
    // returns true.
    EXPECT_TRUE(monitor.wait(-1));
    EXPECT_EQ(seam.recorded(), (std::vector<uint32_t>{2147483647u, 2147483647u, 1u}));
  }
  EXPECT_EQ(monitor.recursionCount, 3);
  uint64_t start = tickMillis();
  EXPECT_TRUE(monitor.wait(20));
  EXPECT_GE(tickMillis() - start, 20u);
  EXPECT_EQ(monitor.recursionCount, 3);
  EXPECT_TRUE(ownedByCaller(monitor));
  for (int i = 0; i < 3; ++i) monitor.exit();
  EXPECT_EQ(monitor.owner, nullptr);
}

TEST(Monitor, NonOwnersCannotWaitNotifyOrExit) {
  Monitor monitor;
  EXPECT_FALSE(monitor.wait(0));
  std::thread waiter([&] {
    monitor.enter();
    EXPECT_TRUE(monitor.wait(-1));
    monitor.exit();
  });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  // The main thread does not own the monitor, so this notifyAll and exit change nothing and the
  // waiter stays in the wait set.
  monitor.notifyAll();
  monitor.exit();
  EXPECT_FALSE(monitor.wait(0));
  EXPECT_EQ(queueLength(monitor, &Monitor::waitSet), 1) << "nobody was notified";

  monitor.enter();
  monitor.notifyAll();
  monitor.exit();
  waiter.join();
}

TEST(Monitor, InterruptEndsAWaitOnceTheMonitorIsOwnedAgain) {
  Monitor monitor;
  std::atomic<int> result{-1};
  std::atomic<bool> stillMarked{true};
  auto* thread = new FunctionThread([&] {
    monitor.enter();
    result = monitor.wait(-1) ? 1 : 0;
    stillMarked = NativeThread::interrupted();
    monitor.exit();
  });
  ASSERT_TRUE(thread->start(false));
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  monitor.enter();
  // The interrupt moves the waiter to the notified queue, but the main thread still owns the
  // monitor, so the wait cannot return yet.
  thread->interrupt();
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::notifiedQueue) == 1; }));
  EXPECT_EQ(result.load(), -1) << "returned without the monitor";
  monitor.exit();
  join(*thread);
  // 0 is the false return that marks an interrupted wait.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(stillMarked.load()) << "the wait cleared the mark";
  thread->dropRef();
}

TEST(Monitor, InterruptDoesNotEndEnterButStaysPending) {
  Monitor monitor;
  monitor.enter();
  std::atomic<bool> owned{false};
  std::atomic<int> laterWait{-1};
  auto* thread = new FunctionThread([&] {
    monitor.enter();
    owned = true;
    laterWait = monitor.wait(0) ? 1 : 0;
    monitor.exit();
  });
  ASSERT_TRUE(thread->start(false));
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::entryQueue) == 1; }));
  // An interrupt to a thread blocked in enter leaves it queued; the mark stays set until the
  // thread's next wait, which then returns false at once.
  thread->interrupt();
  EXPECT_FALSE(owned.load());
  EXPECT_EQ(queueLength(monitor, &Monitor::entryQueue), 1);
  monitor.exit();
  join(*thread);
  EXPECT_TRUE(owned.load());
  EXPECT_EQ(laterWait.load(), 0) << "the next wait reports the interrupt";
  thread->dropRef();
}

TEST(Monitor, SetFlagNotifiesOnlyOnAChange) {
  Monitor monitor;
  std::thread waiter([&] {
    monitor.enter();
    EXPECT_TRUE(monitor.wait(-1));
    monitor.exit();
  });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  // Setting the flag to its current value 0 returns 0 and wakes nobody; 1 is a change, so it
  // returns 1 and wakes the waiter.
  EXPECT_EQ(monitor.setFlag(0), 0);
  EXPECT_EQ(queueLength(monitor, &Monitor::waitSet), 1) << "woke nobody";
  EXPECT_EQ(monitor.setFlag(1), 1);
  waiter.join();
  EXPECT_EQ(monitor.setFlag(1), 0);
  EXPECT_EQ(monitor.flag, 1);
}

TEST(Monitor, WaitForFlagAnswersAtOnceForZeroTimeout) {
  Monitor monitor;
  // A zero time-out answers with the current flag without waiting: 0 before setFlag(1), 1 after.
  EXPECT_EQ(monitor.waitForFlag(0), 0);
  monitor.setFlag(1);
  EXPECT_EQ(monitor.waitForFlag(0), 1);
  EXPECT_EQ(monitor.waitForFlag(-1), 1);
  EXPECT_EQ(monitor.owner, nullptr);
}

TEST(Monitor, WaitForFlagTimesOut) {
  Monitor monitor;
  uint64_t start = tickMillis();
  EXPECT_EQ(monitor.waitForFlag(30), 0);
  EXPECT_GE(tickMillis() - start, 30u);
  EXPECT_EQ(monitor.owner, nullptr);
}

TEST(Monitor, WaitForFlagSeesTheFlagSetByAnotherThread) {
  Monitor monitor;
  std::atomic<int> result{-2};
  std::thread waiter([&] { result = monitor.waitForFlag(-1); });
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  monitor.setFlag(1);
  waiter.join();
  EXPECT_EQ(result.load(), 1);
}

TEST(Monitor, WaitForFlagReportsAnInterrupt) {
  Monitor monitor;
  std::atomic<int> result{-2};
  auto* thread = new FunctionThread([&] { result = monitor.waitForFlag(3600000); });
  ASSERT_TRUE(thread->start(false));
  EXPECT_TRUE(eventually([&] { return queueLength(monitor, &Monitor::waitSet) == 1; }));
  thread->interrupt();
  join(*thread);
  // -1 is waitForFlag's report of an interrupt, distinct from 0 for a time-out.
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(monitor.owner, nullptr);
  thread->dropRef();
}

}  // namespace ixo
