/*
 * Implements the VmLock as a re-entrant ticket lock: a mutex guards the tickets, owner and count,
 * and a condition variable wakes the waiters whenever the served ticket moves on.
 */
#include "vm/threads/vm_lock.h"

namespace ixo {

// Never destroyed: threads of native libraries may still enter it while
// the process's exit handlers run.
VmLock& vmLock() {
  static VmLock* lock = new VmLock;
  return *lock;
}

void VmLock::enter() {
  std::unique_lock hold(mutex_);
  std::thread::id self = std::this_thread::get_id();
  if (count_ > 0 && owner_ == self) {
    ++count_;
    return;
  }
  uint64_t ticket = nextTicket_++;
  // A thread proceeds only when its own ticket is being served and the count has dropped to zero.
  turn_.wait(hold, [&] { return serving_ == ticket && count_ == 0; });
  owner_ = self;
  count_ = 1;
}

bool VmLock::leave() {
  std::lock_guard hold(mutex_);
  if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
  if (--count_ == 0) {
    owner_ = std::thread::id();
    ++serving_;
    turn_.notify_all();
  }
  return true;
}

int32_t VmLock::releaseAll() {
  std::lock_guard hold(mutex_);
  if (count_ == 0 || owner_ != std::this_thread::get_id()) return 0;
  int32_t count = count_;
  count_ = 0;
  owner_ = std::thread::id();
  ++serving_;
  turn_.notify_all();
  return count;
}

void VmLock::reenter(int32_t count) {
  enter();
  std::lock_guard hold(mutex_);
  // enter() leaves the count at 1, so it is overwritten here; a count of 0 or less becomes 1.
  count_ = count > 0 ? count : 1;
}

bool VmLock::ownedByCaller() {
  std::lock_guard hold(mutex_);
  return count_ > 0 && owner_ == std::this_thread::get_id();
}

int32_t VmLock::waiters() {
  std::lock_guard hold(mutex_);
  uint64_t held = count_ > 0 ? 1 : 0;
  // With tickets 0–4 handed out (nextTicket_ 5) and ticket 3 holding the lock (serving_ 3), this
  // gives 5 − 3 − 1 = 1 waiter.
  return static_cast<int32_t>(nextTicket_ - serving_ - held);
}

}  // namespace ixo
