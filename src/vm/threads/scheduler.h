// The scheduler of green threads: the scheduler lock with its wake event,
// the scheduling pass, the SystemThread that runs passes, the system queue
// of posted objects and the held-object list.
//
// Lock order: the VmLock before the scheduler lock. The SystemThread lets
// the VmLock go while it holds the scheduler lock only to wait on the wake
// event; nobody waits for the VmLock while holding the scheduler lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/lock.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

// The longest idle wait of the SystemThread, in milliseconds.
constexpr int64_t kIdleWaitMillis = 86400000;

struct SchedulerState {
  // Guards the wake flag, the system queues, the held objects and the
  // scheduling fields of the contexts that wakers change.
  EventLock lock;
  bool wakeFlag = false;
  // Posted objects whose waiters are to be woken; one queue is current, the
  // other collects the objects retried at the next pass.
  std::vector<uint32_t> queues[2];
  int current = 0;
  // Handles kept alive for native code (collection roots), one entry per
  // hold.
  std::vector<uint32_t> held;
  // Blocking calls whose waiting thread another OS thread made ready
  // (readyParkedCall): each thread is made ready at the next pass while it
  // is still parked on that call.
  std::vector<std::pair<VmThread*, NativeCallHandler*>> readiedCalls;
  // Set to end the SystemThread's loop; read without a lock.
  std::atomic<bool> exitRequested{false};
  // The threads of the current pass in list order; the SystemThread's own
  // (no lock), kept between passes for its capacity.
  std::vector<VmThread*> selected;
};

SchedulerState& schedulerState();
// Installs into the heap's hooks the marking of the posted objects and of
// the objects held for native code, each under the scheduler's lock.
void installSchedulerHooks();

// Sets the wake flag and the wake event.
void wakeScheduler();
// Appends the handle to the system queue and wakes the scheduler: the
// object's waiters are woken at a pass in which its monitor is free.
void nativeInterfacePost(uint32_t handle);
// From any OS thread, without the VmLock: the thread parked on the call
// runs the call's execute again at the next pass (nothing happens when it
// no longer waits for that call).
void readyParkedCall(VmThread* thread, NativeCallHandler* handler);
// The held-object list: a hold keeps the object alive until released.
void holdObject(uint32_t handle);
void releaseHeldObject(uint32_t handle);

// What a pass does with each thread it selects, installed by the
// interpreter's side at start-up (vm/exec/thread_slices.h): runs one slice of
// the thread, or its callback, or starts its parked native call, and ends
// the thread when it finished. Null: selected threads do not run.
struct SchedulerHooks {
  void (*runSlice)(VmThread* thread) = nullptr;
};

SchedulerHooks& schedulerHooks();
// One scheduling pass (VmLock held): runs every selected thread once.
// Returns how long to wait for the next pass (0: at once); sets `exit` when
// the machine's exit was requested.
int64_t scheduleRound(bool& exit);
// The SystemThread's loop: passes until the exit flag is set.
void systemThreadLoop();

}  // namespace ixo
