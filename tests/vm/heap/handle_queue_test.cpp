/*
 * Tests HandleQueue, a first-in first-out ring of 32-bit handles: add appends, take answers the
 * oldest handle or zero once nothing is held, and capacity and count report the ring's size and
 * fill. The tests check the growth sequence, order across wrap-around and growth, and behaviour
 * when empty.
 */
#include "vm/heap/handle_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ixo {
namespace {

// Capacity goes from c to 2c + 1 while that stays below the step (1, 3, ... 63, 127), then adds
// the step: 127 + 100 = 227, then 327, which holds all 300 handles.
TEST(HandleQueue, GrowsByDoublingPlusOneUpToTheStepThenByTheStep) {
  HandleQueue queue(false);
  std::vector<uint32_t> capacities;
  for (uint32_t handle = 1; handle <= 300; ++handle) {
    ASSERT_TRUE(queue.add(handle));
    // Records a capacity only when it changes, so the vector lists each size the ring took once,
    // in order.
    if (capacities.empty() || capacities.back() != queue.capacity()) capacities.push_back(queue.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 7, 15, 31, 63, 127, 227, 327}));
  EXPECT_EQ(queue.count(), 300u);
  for (uint32_t handle = 1; handle <= 300; ++handle) ASSERT_EQ(queue.take(), handle);
  EXPECT_EQ(queue.take(), 0u);
}

// Adds and takes in bursts, so the ring wraps around several times and
// grows while its entries wrap; every take must answer the oldest entry.
TEST(HandleQueue, TakesOldestFirstAcrossWrapAroundAndGrowth) {
  HandleQueue queue(false);
  std::deque<uint32_t> expected;
  uint32_t next = 100001;
  struct Burst {
    int adds;
    int takes;
  };
  const Burst bursts[] = {{7, 4}, {4, 5}, {6, 3}, {9, 9}, {20, 17}, {3, 10}};
  for (const Burst& burst : bursts) {
    for (int i = 0; i < burst.adds; ++i) {
      ASSERT_TRUE(queue.add(next));
      expected.push_back(next++);
    }
    for (int i = 0; i < burst.takes; ++i) {
      uint32_t want = expected.empty() ? 0 : expected.front();
      if (!expected.empty()) expected.pop_front();
      ASSERT_EQ(queue.take(), want) << "after " << next - 100001 << " adds";
    }
    ASSERT_EQ(queue.count(), expected.size());
  }
  // Peak fill is 25 entries, during the fifth burst (5 left + 20 added), and 25 fits in 31, the
  // fifth size of the 1, 3, 7, 15, 31 sequence.
  EXPECT_EQ(queue.capacity(), 31u) << "never more than 25 entries were held at once";
}

TEST(HandleQueue, TakeOnAnEmptyQueueGivesZero) {
  HandleQueue queue(false);
  EXPECT_EQ(queue.take(), 0u);
  // A fresh queue reports capacity zero, and take on it still answers zero.
  EXPECT_EQ(queue.capacity(), 0u);
  ASSERT_TRUE(queue.add(7));
  EXPECT_EQ(queue.take(), 7u);
  EXPECT_EQ(queue.take(), 0u);
  EXPECT_EQ(queue.count(), 0u);
}

}  // namespace
}  // namespace ixo
