// Object monitors: every language object can be locked (monitorenter,
// synchronized methods) and waited on (wait, notify, notifyAll). All
// language threads are green threads of one OS thread, so a monitor never
// blocks an OS thread: it keeps queues of VmThreads and changes their
// scheduling states.
//
// A record is made on first use and kept for the heap's whole life: the
// handle's entry names it by index (HandleEntry::monitor, index + 1), a
// dead handle keeps it, and the allocator resets it when the handle is
// given to a new object. So a looked-up pair (handle, record) stays right.
//
// Monitor state (owner, count, queues) is touched only by the VmLock
// holder, so entering and leaving take no lock of their own. Finding a
// handle's record takes none either (see MonitorTable); the monitor table
// lock serialises making records against each other and against the
// collector's compaction. It is taken inside the VmLock and inside the
// scheduler lock, never the other way round.
#pragma once
#include <cstdint>

#include "platform/lock.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

inline constexpr ByteView kNoMonitorMessage = classlib::name("No monitor for object");

struct ObjectMonitor {
  // The handle whose entry names this record, set when the record is made;
  // a record stays with its handle for the heap's life.
  uint32_t object = 0;
  VmThread* owner = nullptr;
  // Threads in state kWaiting, in the order they called wait.
  ThreadQueue waitSet;
  // Threads in state kEntering, first come first served.
  ThreadQueue entryQueue;
  // Woken waiters in state kReacquiring; they go before entering threads.
  ThreadQueue reacquireQueue;
  // The owner's recursion count.
  int32_t count = 0;

  // Hands the free monitor on: to the first re-acquiring waiter (with its
  // saved count), else to the first entering thread (count 1). Returns the
  // new owner, or null when the monitor stays free.
  VmThread* release();
  // Takes the thread out of the wait set: it owns the monitor at once when
  // it is free, else it queues to re-acquire.
  void wake(VmThread* thread);
  // The owner leaves once; false when the thread is not the owner.
  bool exit(VmThread* thread);
  // Back to a new record for the object that gets the handle next (owner,
  // count and queues cleared). A program can drop every reference to an
  // object that threads are queued on: they leave the queues, so that none
  // names a queue it is not in.
  void reset();
};

enum class MonitorEntry {
  kAcquired,
  // Queued in the entry queue (state kEntering): the thread must yield and
  // owns the monitor when it next runs.
  kQueued,
  // The thread cannot suspend (the system Thread's context) and the
  // monitor is owned by another.
  kCannotWait,
};

// The record of the handle, made when there is none; null for handle 0.
ObjectMonitor* getObjectMonitor(uint32_t handle);
// The monitor of a class's Class object (static synchronized methods);
// null when the Class object cannot be made.
ObjectMonitor* getClassMonitor(ClassRecord* record);
// Enters the monitor for the thread.
MonitorEntry enterMonitor(VmThread* thread, ObjectMonitor* monitor);
// Leaves once; false when the thread is not the owner.
bool exitMonitor(VmThread* thread, ObjectMonitor* monitor);
// notify / notifyAll for the current thread (currentVmThread). Raises as
// the language expects; false with an exception pending.
bool notifyObjectMonitor(uint32_t handle, bool all);
// wait for the current thread: gives the monitor up, joins the wait set
// and asks the running thread to yield. A negative timeout (or forever)
// waits without a deadline. False with an exception pending.
bool waitOnObjectMonitor(uint32_t handle, int64_t timeoutMillis, bool forever);
// Wakes every waiter of the handle's monitor when no thread owns it (the
// first becomes the owner, the others queue to re-acquire); false, with
// nothing woken, when it is owned. An object without a record has no
// waiters.
bool wakeWaitersWhenFree(uint32_t handle);
// The tickMillis time at which a sleep or wait of `millis` ends: none
// (kNoDeadline) for a negative time; a time too long for the clock ends at
// its largest value rather than wrapping into the past.
int64_t deadlineAfter(int64_t millis);
// The lock that serialises making records; the collector holds it while
// it moves bodies.
Lock& monitorTableLock();
// Clears owner, queues and count of the record whose handle is reused (the
// allocator's hook).
void resetMonitor(uint32_t monitorIndex);
// Wakes the waiters of the object's monitor now when it is free, else at
// a scheduling pass in which it is free (so a thread that is about to wait
// on it is not missed).
void wakeWaitersSoon(uint32_t handle);
// Installs resetMonitor and wakeWaitersSoon into the heap.
void installMonitorHooks();
// Frees every record (the heap's tear-down).
void releaseMonitors();

}  // namespace ixo
