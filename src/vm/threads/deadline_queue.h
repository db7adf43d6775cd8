// The deadline queue of the green threads: every context with a deadline
// (a sleep, a timed wait or join), in a binary min-heap by deadline. Each
// thread knows its place (VmThread::deadlineSlot), so a deadline is set,
// moved or dropped in O(log n), and the scheduling pass finds the due
// threads and the nearest deadline without looking at any other thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ixo {

struct VmThread;

class DeadlineQueue {
 public:
  // Gives the thread the deadline (a tickMillis time; kNoDeadline or 0 for
  // none) and moves it to its place here, or out when it has none.
  void set(VmThread* thread, int64_t deadline);
  // The thread with the earliest deadline; null when none has one.
  VmThread* earliest() const { return heap_.empty() ? nullptr : heap_.front(); }
  size_t size() const { return heap_.size(); }

 private:
  void insert(VmThread* thread);
  void remove(VmThread* thread);
  // Puts the thread at position `at` and records the position in it.
  void place(size_t at, VmThread* thread);
  // Restores the heap order for the thread at `at`, upward or downward.
  void siftUp(size_t at);
  void siftDown(size_t at);

  // Invariant: no thread's deadline is later than its children's
  // (positions 2i+1 and 2i+2), and heap_[i]->deadlineSlot == i + 1.
  std::vector<VmThread*> heap_;
};

}  // namespace ixo
