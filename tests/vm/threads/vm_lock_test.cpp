/*
 * Tests VmLock as a nesting lock where leave tells whether the caller owned it. It also tests
 * releaseAll and reenter: the owner drops every level at once, queued threads run in arrival
 * order, and the owner then takes the lock back with its old count.
 */
#include "vm/threads/vm_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ixo {
namespace {

// Polls every millisecond with no timeout, so a condition that never holds hangs the test.
void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(VmLockTest, IsReentrantAndOnlyTheOwnerLeaves) {
  VmLock lock;
  lock.enter();
  lock.enter();
  EXPECT_TRUE(lock.ownedByCaller());
  bool leftByOther = true;
  // A leave from a thread that never entered returns false and leaves the owner's count as it was.
  std::thread([&] { leftByOther = lock.leave(); }).join();
  EXPECT_FALSE(leftByOther);
  EXPECT_TRUE(lock.leave());
  EXPECT_TRUE(lock.ownedByCaller()) << "one enter is still held";
  EXPECT_TRUE(lock.leave());
  EXPECT_FALSE(lock.ownedByCaller());
  EXPECT_FALSE(lock.leave());
}

// The SystemThread hands the lock off between passes by leaving it and
// entering again at once: a thread that was waiting must get it first.
TEST(VmLockTest, AHandOffServesWaitersInArrivalOrderBeforeTheOwnerAgain) {
  VmLock lock;
  lock.enter();
  lock.enter();
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 1; i <= 2; ++i) {
    int expected = i;
    waiters.emplace_back([&, expected] {
      lock.enter();
      order.push_back(expected);
      lock.leave();
    });
    // Waiting until each thread is counted fixes the arrival order: waiter 1 is queued before
    // waiter 2 starts.
    waitUntil([&] { return lock.waiters() == expected; });
  }
  int32_t count = lock.releaseAll();
  EXPECT_EQ(count, 2);
  // Returns only after both waiters have entered and left, so 0 lands last in order.
  lock.reenter(count);
  order.push_back(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(lock.leave());
  EXPECT_TRUE(lock.leave()) << "the recursion count came back";
  for (std::thread& waiter : waiters) waiter.join();
}

}  // namespace
}  // namespace ixo
