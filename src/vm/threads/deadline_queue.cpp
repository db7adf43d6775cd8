/*
 * Keeps green-thread deadlines in a min-heap. Each thread stores its position plus one in
 * deadlineSlot, and place is the only heap write, so each slot stays current.
 */
#include "vm/threads/deadline_queue.h"

#include <cassert>

#include "vm/threads/vm_thread.h"

namespace ixo {

void DeadlineQueue::set(VmThread* thread, int64_t deadline) {
  bool had = thread->deadlineSlot != 0;
  assert(!had || heap_[thread->deadlineSlot - 1] == thread);
  thread->deadline = deadline;
  // A thread without a deadline leaves the heap if it was in it.
  if (!thread->hasDeadline()) {
    if (had) remove(thread);
    return;
  }
  if (!had) return insert(thread);
  // A changed deadline may move either way, and at most one sift moves it.
  siftUp(thread->deadlineSlot - 1);
  siftDown(thread->deadlineSlot - 1);
}

void DeadlineQueue::insert(VmThread* thread) {
  heap_.push_back(thread);
  place(heap_.size() - 1, thread);
  siftUp(heap_.size() - 1);
}

void DeadlineQueue::remove(VmThread* thread) {
  size_t at = thread->deadlineSlot - 1;
  thread->deadlineSlot = 0;
  VmThread* last = heap_.back();
  heap_.pop_back();
  // Otherwise the last thread fills the hole, and it may belong above or below it.
  if (last == thread) return;
  place(at, last);
  siftUp(at);
  // siftUp may have moved it, so its slot is read again.
  siftDown(last->deadlineSlot - 1);
}

void DeadlineQueue::place(size_t at, VmThread* thread) {
  heap_[at] = thread;
  thread->deadlineSlot = static_cast<uint32_t>(at + 1);
}

void DeadlineQueue::siftUp(size_t at) {
  VmThread* thread = heap_[at];
  while (at > 0) {
    size_t parent = (at - 1) / 2;
    if (heap_[parent]->deadline <= thread->deadline) break;
    place(at, heap_[parent]);
    at = parent;
  }
  place(at, thread);
}

void DeadlineQueue::siftDown(size_t at) {
  VmThread* thread = heap_[at];
  for (;;) {
    size_t child = 2 * at + 1;
    if (child >= heap_.size()) break;
    if (child + 1 < heap_.size() && heap_[child + 1]->deadline < heap_[child]->deadline) ++child;
    if (thread->deadline <= heap_[child]->deadline) break;
    place(at, heap_[child]);
    at = child;
  }
  place(at, thread);
  assert(at == 0 || heap_[(at - 1) / 2]->deadline <= thread->deadline);
}

}  // namespace ixo
