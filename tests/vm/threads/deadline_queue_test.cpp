#include "vm/threads/deadline_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vm/threads/vm_thread.h"

namespace ixo {
namespace {

// The earliest deadline among the threads, kNoDeadline when none has one.
int64_t earliestOf(const std::vector<VmThread>& threads) {
  int64_t earliest = kNoDeadline;
  for (const VmThread& thread : threads) {
    if (thread.hasDeadline() && (earliest == kNoDeadline || thread.deadline < earliest)) earliest = thread.deadline;
  }
  return earliest;
}

// The threads' places in the queue (deadlineSlot, position + 1) form a
// heap: exactly the threads with a deadline have one, the places run from 1
// without gaps, and no thread's deadline is earlier than that of the thread
// in the parent place (slot / 2).
void expectHeap(const std::vector<VmThread>& threads) {
  std::vector<const VmThread*> bySlot(threads.size() + 1, nullptr);
  size_t placed = 0;
  for (const VmThread& thread : threads) {
    ASSERT_EQ(thread.deadlineSlot != 0, thread.hasDeadline());
    if (thread.deadlineSlot == 0) continue;
    ASSERT_LE(thread.deadlineSlot, threads.size());
    ASSERT_EQ(bySlot[thread.deadlineSlot], nullptr) << "two threads in one place";
    bySlot[thread.deadlineSlot] = &thread;
    ++placed;
  }
  for (size_t slot = 1; slot <= placed; ++slot) {
    ASSERT_NE(bySlot[slot], nullptr) << "a gap at " << slot;
    if (slot > 1) {
      ASSERT_LE(bySlot[slot / 2]->deadline, bySlot[slot]->deadline) << "place " << slot;
    }
  }
}

// Deadlines set, moved earlier and later, dropped (kNoDeadline, and 0,
// which also means none) and set again in a random order: the places stay
// a heap, the queue answers the earliest and holds exactly the threads with
// a deadline, and it gives them up in the order of their deadlines.
TEST(DeadlineQueueTest, AlwaysAnswersTheEarliestOfTheThreadsWithADeadline) {
  std::vector<VmThread> threads(40);
  DeadlineQueue queue;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(threads.size()) - 1);
  std::uniform_int_distribution<int64_t> when(-10, 60);
  for (int step = 0; step < 5000; ++step) {
    VmThread& thread = threads[pick(random)];
    int64_t deadline = when(random);
    queue.set(&thread, deadline < 0 ? kNoDeadline : deadline);
    SCOPED_TRACE(step);
    ASSERT_NO_FATAL_FAILURE(expectHeap(threads));
    auto withDeadline = std::count_if(threads.begin(), threads.end(), [](const VmThread& t) { return t.hasDeadline(); });
    ASSERT_EQ(queue.size(), static_cast<size_t>(withDeadline));
    int64_t earliest = earliestOf(threads);
    if (earliest == kNoDeadline) {
      ASSERT_EQ(queue.earliest(), nullptr);
    } else {
      ASSERT_NE(queue.earliest(), nullptr);
      ASSERT_EQ(queue.earliest()->deadline, earliest);
    }
  }
  int64_t previous = 0;
  while (VmThread* thread = queue.earliest()) {
    EXPECT_GE(thread->deadline, previous);
    previous = thread->deadline;
    queue.set(thread, kNoDeadline);
    EXPECT_EQ(thread->deadlineSlot, 0u);
  }
  EXPECT_EQ(earliestOf(threads), kNoDeadline);
}

}  // namespace
}  // namespace ixo
