/*
 * A growable ring buffer of handles, plus a process-wide list of registered queues that
 * markRegisteredHandleQueues marks for the collector. When add finds the buffer full, it rebuilds
 * it oldest first from index 0, and take and mark then walk from head_ modulo the capacity.
 */
#include "vm/heap/handle_queue.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "vm/heap/collector.h"

namespace ixo {

namespace {

// A function-local static, built on first use, so a queue can register before anything else has
// run.
std::vector<HandleQueue*>& registeredQueues() {
  static std::vector<HandleQueue*> queues;
  return queues;
}

}  // namespace

HandleQueue::HandleQueue(bool registered) : registered_(registered) {
  if (registered_) registeredQueues().push_back(this);
}

HandleQueue::~HandleQueue() {
  if (!registered_) return;
  auto& queues = registeredQueues();
  queues.erase(std::remove(queues.begin(), queues.end(), this), queues.end());
}

bool HandleQueue::add(uint32_t handle) {
  uint32_t capacity = this->capacity();
  if (count_ == capacity) {
    std::vector<uint32_t> grown;
    try {
      // For example, capacity 0 grows to 1, 1 grows to 3, and 127 grows to 227; a failed resize
      // leaves the queue untouched.
      grown.resize(capacity + std::min(kGrowthStep, capacity + 1));
    } catch (const std::bad_alloc&) {
      return false;
    }
    // When the capacity is 0, count_ is 0 too, so the loop never takes a modulo by zero.
    for (uint32_t i = 0; i < count_; ++i) grown[i] = items_[(head_ + i) % capacity];
    items_.swap(grown);
    head_ = 0;
    tail_ = count_;
    capacity = this->capacity();
  }
  items_[tail_] = handle;
  tail_ = (tail_ + 1) % capacity;
  ++count_;
  assert(count_ <= capacity);
  return true;
}

uint32_t HandleQueue::take() {
  if (count_ == 0) return 0;
  uint32_t handle = items_[head_];
  head_ = (head_ + 1) % capacity();
  --count_;
  return handle;
}

void HandleQueue::mark() const {
  for (uint32_t i = 0; i < count_; ++i) markObject(items_[(head_ + i) % capacity()]);
}

void markRegisteredHandleQueues() {
  for (const HandleQueue* queue : registeredQueues()) queue->mark();
}

}  // namespace ixo
