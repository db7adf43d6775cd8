// Green threads: the VmThread context of every language thread, its
// scheduling states, the interpreter registers it keeps between slices,
// and the pool of contexts.
//
// A green thread runs only while the SystemThread (vm/threads/scheduler.h) gives it
// a slice under the VmLock; between slices its whole execution state lives
// here. The system Thread has a context of its own (made at bootstrap, not
// in the context list) that direct calls use for monitors: it can never
// suspend.
//
// Everything here is touched under the VmLock; the scheduling fields
// (ready, selected, deadline, state changes made by wakers) also under the
// scheduler lock where vm/threads/scheduler.h says so.
//
// So that a scheduling pass costs what the threads that run cost, however
// many others wait, the contexts keep a ready list and a deadline queue
// beside the flags: a thread is made ready only through makeReady and given
// a deadline only through setDeadline.
#pragma once
#include <cstdint>
#include <queue>
#include <vector>

#include "vm/classes/class_record.h"
#include "vm/threads/deadline_queue.h"
#include "vm/threads/word_stack.h"

namespace ixo {

struct ObjectMonitor;
struct VmThread;
class NativeCallHandler;

enum class ThreadState : int32_t {
  kRunnable = 0,
  // Sleeping or yielding: runs again at its deadline or when made ready.
  kSleeping = 1,
  // Joining the Thread in secondObject.
  kJoining = 2,
  // Queued to enter a monitor another thread owns.
  kEntering = 3,
  // In a monitor's wait set.
  kWaiting = 4,
  // Notified, queued to own its monitor again.
  kReacquiring = 5,
  // A blocking native call is pending and not yet handed to a worker.
  kNativeParked = 6,
  // A blocking native call runs on a worker.
  kNativeRunning = 7,
};

enum class ThreadKind : int32_t {
  // Runs run "()V" of the Thread object.
  kThread = 1,
  // Runs callBack "(Ljava/lang/Object;)V" of the target with the argument.
  kCallback = 2,
};

// The interpreter's registers of a green thread between two slices. Code
// positions are offsets into the method's code; the stack's words are
// addressed by index, so the word array may move while the thread waits.
struct ThreadRegisters {
  WordStack stack;
  // The depth at which the thread's outermost frame (its link) begins.
  uint32_t entryDepth = 0;
  uint32_t localsIndex = 0;
  // The next free operand word.
  uint32_t operandIndex = 0;
  // The next instruction, and the instruction being executed (for a frame
  // parked in a call, its invoke instruction).
  uint32_t pcOffset = 0;
  uint32_t currentOffset = 0;
  MethodRecord* method = nullptr;
  // A call to make when the thread resumes: a synchronized native whose
  // monitor the thread waited for (argumentCount words on the operand
  // stack), or, with a negative count, a blocking native whose result words
  // wait in resultWords.
  MethodRecord* pendingMethod = nullptr;
  int32_t pendingCount = 0;
  // The native the thread gave up the processor in (a sleep, a wait, a
  // blocking call), null otherwise; an exception raised for the thread
  // before it runs again is traced from it (ParkedNativeFrame).
  MethodRecord* parkedNative = nullptr;
  // Set when the outermost frame has returned.
  bool finished = false;
  uint32_t resultWords[2] = {0, 0};
  // The thread's copies of the heap's pendingException and exceptionInHand.
  uint32_t pendingException = 0;
  uint32_t exceptionInHand = 0;
};

// A queue of VmThreads in arrival order, linked both ways through their
// queueLink and queuePrev, with each thread naming the queue it is in: a
// thread joins at the tail and leaves from anywhere (a waiter whose time
// ran out) in constant time, so ten thousand waiters cost no more each
// than one.
struct ThreadQueue {
  VmThread* first = nullptr;
  VmThread* last = nullptr;
  // The thread must be in no queue.
  void append(VmThread* thread);
  // Takes the first thread out; null when empty.
  VmThread* takeFirst();
  // Takes the thread out wherever it is; false when it is not queued here.
  bool remove(VmThread* thread);
  bool empty() const { return first == nullptr; }
};

struct VmThread {
  // Link of the context list.
  VmThread* next = nullptr;
  // The queue that holds this one (a monitor's entry queue, wait set or
  // re-acquire queue, or the joining threads; a thread is in at most one),
  // and its neighbours there.
  ThreadQueue* queue = nullptr;
  VmThread* queueLink = nullptr;
  VmThread* queuePrev = nullptr;
  ThreadRegisters registers;
  // The context belongs to a live thread.
  bool inUse = false;
  // The Thread object (kind kThread) or the callback target (kCallback).
  uint32_t threadObject = 0;
  // The Thread being joined (kJoining) or the callback argument.
  uint32_t secondObject = 0;
  ThreadKind kind = ThreadKind::kThread;
  // The language thread's interrupt flag.
  bool interrupted = false;
  // Wants the processor at the next pass. Set only by makeReady; cleared
  // directly (the ready list passes over a listed thread no longer ready).
  bool ready = false;
  // In ThreadContexts::ready, at most once. Invariant: ready implies
  // readyListed.
  bool readyListed = false;
  // Its first slice has run.
  bool started = false;
  // Chosen to run in the current pass.
  bool selected = false;
  // tickMillis time to wake at; kNoDeadline (or 0) for none. Set only by
  // setDeadline, which keeps the deadline queue.
  int64_t deadline = -1;
  // Place + 1 in ThreadContexts::deadlines; 0 when not there. Invariant:
  // non-zero exactly when the thread has a deadline.
  uint32_t deadlineSlot = 0;
  ThreadState state = ThreadState::kRunnable;
  // The monitor count to restore after wait.
  int32_t savedCount = 0;
  // The monitor whose wait set or re-acquire queue holds the thread.
  ObjectMonitor* awaitedMonitor = nullptr;
  // Raise java/lang/InterruptedException when the thread next runs.
  bool interruptOnResume = false;
  // The blocking call of state kNativeParked or kNativeRunning.
  NativeCallHandler* pendingNativeCall = nullptr;
  // False only for the system Thread's context, which must never wait.
  bool canSuspend = true;
  // Position in the context table; a Thread object's field 1 holds it + 1.
  uint32_t index = 0;

  bool hasDeadline() const { return deadline != -1 && deadline != 0; }
};

constexpr int64_t kNoDeadline = -1;

// The contexts of the machine: every VmThread ever made, newest first
// (never freed), and the system Thread's context. The running thread is
// the one whose slice the interpreter runs, null during direct calls made
// outside any slice. A context's index grows with its age, so list order
// is the order of falling indices.
struct ThreadContexts {
  VmThread* head = nullptr;
  // Every context by its index.
  std::vector<VmThread*> table;
  VmThread* system = nullptr;
  VmThread* running = nullptr;
  // Threads made ready since the last pass selected, in no order.
  std::vector<VmThread*> ready;
  // Every in-use context with a deadline.
  DeadlineQueue deadlines;
  // The threads in state kJoining, in the order they began to join.
  ThreadQueue joining;
  // The indices of freed contexts, the highest (the first in list order)
  // on top; an index whose context is in use again is dropped when met.
  std::priority_queue<uint32_t> freeIndices;
};

ThreadContexts& threadContexts();

// Set by what makes the running green thread give up the processor (a
// wait, a sleep, a yield); the interpreter ends the thread's slice at its
// next yield point and clears it; direct calls leave it set.
struct YieldRequest {
  bool requested = false;
};

inline YieldRequest& yieldRequest() {
  static constinit YieldRequest instance{};
  return instance;
}

// The first free context in list order, or a new one at the head of the
// list; its word stack has kWordStackInitialWords zeroed words. Null when
// memory ran out. The caller marks it in use.
VmThread* allocThreadContext();
// The thread ended: the context is free for allocThreadContext, without
// objects, readiness or deadline.
void freeThreadContext(VmThread* thread);
// Sets ready and lists the thread for the next pass.
void makeReady(VmThread* thread);
// Gives the thread a deadline (kNoDeadline: none) in the deadline queue.
void setDeadline(VmThread* thread, int64_t deadline);
// Starts a green thread for the Thread object: takes a context, stores it in
// the Thread's field 1 and wakes the scheduler. False (nothing started)
// when the object is not a Thread with that slot or no context could be
// made.
bool startVmThread(uint32_t threadHandle);
// Gives a Thread object the context: stores index + 1 in its field 1 and
// the object in the context. False (nothing written) when the object is not
// a java/lang/Thread with that slot.
bool attachThreadContext(uint32_t threadHandle, VmThread* thread);
// The context named by a Thread object's field 1 (index + 1), or null.
VmThread* threadOfObject(uint32_t threadHandle);
// The system Thread's context, made on first use: it is not in the context
// list and can never suspend. Null when memory ran out.
VmThread* systemThreadContext();
// The thread the current code acts for in monitors, waits and blocking
// calls: the running green thread, else the system Thread's context.
VmThread* currentVmThread();
// Frees every context and its word stack (the machine's tear-down).
void releaseThreadContexts();

}  // namespace ixo
