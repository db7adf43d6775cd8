// Native threads and the millisecond clocks. Every thread started here is
// registered by id in a 19-bucket table, so that the lock layer can make it
// sleep on its own record's event and an interrupt can wake it from any wait.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"

namespace ixo {

class NativeThread;
class Task;

// How a new OS thread is made.
struct ThreadAttributes {
  // A Win32 thread priority; 0 leaves the default.
  int32_t priority = 0;
  // In KB; 0 takes the system default.
  int32_t stackSize = 0;
  // The system error of a failed creation.
  DWORD lastError = 0;
};

// Copied by every new NativeThread; the program entry sets it before any
// thread is made.
extern ThreadAttributes defaultThreadAttributes;

// One running thread's entry in the thread table; pooled, never freed.
struct ThreadRecord {
  HANDLE handle = nullptr;
  DWORD id = 0;
  NativeThread* thread = nullptr;
  ThreadRecord* next = nullptr;
  // Every wait of the thread blocks on this lock's event.
  EventLock eventLock;
};

// Guards the thread table, the pools of ThreadRecords and WaiterRecords and
// the start and interrupt state of every NativeThread. Re-entrant.
EventLock& threadTableLock();

constexpr int threadTableBuckets = 19;

// The following four require threadTableLock.
// The record of a thread id, moved to the head of its bucket; null when the
// id is not registered.
ThreadRecord* findThreadRecord(DWORD id);
void linkThreadRecord(ThreadRecord* record);
void unlinkThreadRecord(ThreadRecord* record);
// The first record of the bucket an id falls in.
ThreadRecord* threadBucketHead(DWORD id);

using ThreadRoutine = int32_t (*)(void* argument);

// Starts routine(argument) on a new OS thread with the attributes' stack
// size and priority (the default priority without attributes). The handle
// and id go into the record; without one the handle is closed. On failure
// the attributes get the system error and the result is false.
bool createNativeThread(ThreadRecord* record, ThreadRoutine routine, void* argument, ThreadAttributes* attributes);

// The system's OS thread object: runs its own run operation or an attached
// Task. Started at most once; joiners wait on the join monitor for finished.
class NativeThread : public SyncObject {
 public:
  explicit NativeThread(Task* task = nullptr);
  ~NativeThread() override;

  // The thread's work; the base runs the attached task, if any.
  virtual void run();
  // Starts the OS thread, which holds a reference while it runs. With
  // releaseCaller the caller's reference is dropped on success. A second
  // start does nothing and answers whether the first one succeeded.
  bool start(bool releaseCaller);
  // Records the exit state, marks the thread finished and wakes joiners.
  void finish(int32_t state);
  // Wakes the running thread out of any wait (a blocking read of a pipe or
  // a terminal fails as cancelled) and marks it interrupted; a thread that
  // is not running is not marked.
  void interrupt();
  // Reads and clears the calling thread's interrupted mark; false for a
  // thread not started here.
  static bool interrupted();
  // The calling thread's NativeThread, null for a thread not started here.
  static NativeThread* current();

  enum ExitState : int32_t { ranToEnd = 0, couldNotStart = 2 };

  // The rest are guarded by threadTableLock (start and interrupt state) or
  // the join monitor (finished and the exit state).
  ThreadRecord* threadRecord = nullptr;
  uint8_t interruptFlag = 0;
  uint8_t started = 0;
  uint8_t finished = 0;
  Monitor joinMonitor;
  Task* attachedTask;
  // Also written by a failed start under threadTableLock, and read there by
  // every later start while the thread may be finishing under the join
  // monitor alone: hence atomic.
  std::atomic<int32_t> exitState{ranToEnd};
  DWORD lastError = 0;
  ThreadAttributes attributes;

 private:
  static int32_t threadMain(void* argument);
};

// The attached task's reference and run. This header knows Task only by
// name (task.h includes it), so NativeThread reaches the task through these.
void addTaskRef(Task* task);
void dropTaskRef(Task* task);
void runTaskWrapper(Task* task);

// Milliseconds of a monotonic counter that never runs backwards and is never
// 0 (0 means "no deadline" to its users). Every time-out of the system counts
// with it.
uint64_t tickMillis();

// The state of tickMillis, under its lock: base + counter estimates the
// wall clock in ms since 1970 (the machine's time native reads it).
struct TickClock {
  EventLock lock;
  bool started = false;
  // The last reading came from the 32-bit counter (a test seam).
  bool narrow = false;
  uint64_t lastTick = 0;
  int64_t base = 0;
  uint64_t counter = 0;
};
TickClock& tickClock();

// Milliseconds since 1970-01-01 00:00:00 UTC by the system time.
int64_t currentTimeMillis();
// Milliseconds of the system time since the first call (which gives 0).
int64_t elapsedMillis();
void sleepFiveSeconds();

// State of the thread library: the base of elapsedMillis (set once under
// the lock, read without it afterwards) and the optional entry thread's
// routine, result and done flag (set under the lock, which then signals its
// event).
struct ThreadLibrary {
  EventLock lock;
  std::atomic<bool> elapsedBaseSet{false};
  int64_t elapsedBase = 0;
  ThreadRoutine entry = nullptr;
  void* entryArgument = nullptr;
  int32_t entryResult = 0;
  bool entryDone = false;
};
ThreadLibrary& threadLibrary();

// Starts the entry routine, when given, on a new OS thread outside the
// thread table. 1, or 0 when that thread could not be started (the
// attributes, when given, hold the system error).
int initThreadLibrary(ThreadRoutine entry, void* argument, ThreadAttributes* attributes);

}  // namespace ixo
