// A queue of object handles that the collector treats as a root: the
// finalisation queue, and the queue behind every java/lang/ref/
// ReferenceQueue (which a ReferenceQueue names by peer id in its first
// field).
//
// A ring buffer, oldest entry at head. When full it grows by
// min(growth step, capacity + 1) entries, so an empty queue grows to 1, 3,
// 7, 15, ..., 127, 227 and then by the growth step, and the entries are
// laid out oldest first from index 0 again.
//
// A registered queue joins the process-wide list that the collector marks
// and leaves it when it is destroyed.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ref_object.h"

namespace ixo {

class HandleQueue : public RefObject {
 public:
  static constexpr uint32_t kGrowthStep = 100;

  explicit HandleQueue(bool registered);
  ~HandleQueue() override;

  // Appends at the tail; false when memory ran out (nothing changes).
  bool add(uint32_t handle);
  // Takes the oldest handle out; 0 when empty.
  uint32_t take();
  // markObject on every entry, oldest first.
  void mark() const;
  uint32_t count() const { return count_; }
  uint32_t capacity() const { return static_cast<uint32_t>(items_.size()); }

 private:
  // Invariant: count_ <= capacity(); head_ and tail_ lie below capacity()
  // (both 0 while the capacity is 0); tail_ == (head_ + count_) % capacity.
  std::vector<uint32_t> items_;
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  uint32_t count_ = 0;
  bool registered_;
};

// markObject on every entry of every registered queue.
void markRegisteredHandleQueues();

}  // namespace ixo
