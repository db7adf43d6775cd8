#include "vm/threads/vm_thread.h"

#include <gtest/gtest.h>

#include <utility>

namespace ixo {
namespace {

// Every order of taking threads out from the front, the back and the
// middle leaves the others in arrival order, and a thread queued elsewhere
// is not taken out of this queue.
TEST(ThreadQueueTest, KeepsArrivalOrderAndRemovesFromAnywhere) {
  VmThread a, b, c, d;
  ThreadQueue queue, other;
  for (VmThread* thread : {&a, &b, &c, &d}) queue.append(thread);
  EXPECT_TRUE(queue.remove(&b));
  EXPECT_FALSE(queue.remove(&b));
  EXPECT_TRUE(queue.remove(&d));
  EXPECT_EQ(queue.last, &c);
  queue.append(&b);
  other.append(&d);
  EXPECT_FALSE(queue.remove(&d)) << "d waits in another queue";
  EXPECT_EQ(queue.takeFirst(), &a);
  EXPECT_EQ(queue.takeFirst(), &c);
  EXPECT_EQ(queue.takeFirst(), &b);
  EXPECT_EQ(queue.takeFirst(), nullptr);
  EXPECT_EQ(queue.last, nullptr);
  EXPECT_EQ(other.takeFirst(), &d);
  queue.append(&d);
  EXPECT_EQ(queue.first, &d) << "a thread taken out may queue again";
  EXPECT_EQ(queue.last, &d);
}

// A new thread takes the free context that comes first in the list, the
// most recently made one, so the order in which threads run follows the
// list as it did when each context was first made.
TEST(ThreadContextsTest, AllocationTakesTheNewestFreeContextThenMakesANewOne) {
  ThreadContexts saved = std::exchange(threadContexts(), ThreadContexts{});
  VmThread* made[4];
  for (VmThread*& thread : made) {
    thread = allocThreadContext();
    ASSERT_NE(thread, nullptr);
    thread->inUse = true;
  }
  freeThreadContext(made[1]);
  freeThreadContext(made[2]);
  for (int expected : {2, 1}) {
    VmThread* thread = allocThreadContext();
    EXPECT_EQ(thread, made[expected]);
    thread->inUse = true;
  }
  VmThread* fresh = allocThreadContext();
  EXPECT_EQ(fresh->index, 4u);
  EXPECT_EQ(threadContexts().head, fresh);
  releaseThreadContexts();
  threadContexts() = saved;
}

}  // namespace
}  // namespace ixo
