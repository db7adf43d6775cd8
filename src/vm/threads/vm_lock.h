// The VmLock: the one lock under which machine state is touched. Whoever
// runs language code or changes the heap, the class tables or a green
// thread holds it: the SystemThread while it runs scheduling passes, the
// start-up thread while it launches, workers while they complete a blocking
// call, OS threads calling into the machine.
//
// It is re-entrant and fair: waiting threads get it in the order they
// asked for it (a ticket lock), so the SystemThread, which takes it again
// at once after handing it off, cannot starve an OS thread waiting for it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ixo {

class VmLock {
 public:
  // Waits for the lock (the owner only counts up).
  void enter();
  // Leaves it once; false (nothing changes) when the caller is not the
  // owner. The last leave hands it to the next waiter.
  bool leave();
  // Leaves it completely and returns the recursion count to give to
  // reenter; 0 when the caller is not the owner.
  int32_t releaseAll();
  // Takes the lock again (behind earlier waiters) with the given count.
  void reenter(int32_t count);
  bool ownedByCaller();
  // Threads waiting for the lock now.
  int32_t waiters();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  // Tickets: the next to hand out and the one being served.
  uint64_t nextTicket_ = 0;
  uint64_t serving_ = 0;
  std::thread::id owner_;
  int32_t count_ = 0;
};

VmLock& vmLock();

// Holds the VmLock for a scope.
class VmLockGuard {
 public:
  VmLockGuard() { vmLock().enter(); }
  ~VmLockGuard() { vmLock().leave(); }
  VmLockGuard(const VmLockGuard&) = delete;
  VmLockGuard& operator=(const VmLockGuard&) = delete;
};

}  // namespace ixo
