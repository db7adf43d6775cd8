// Tasks, the object pool, the blocking queue and two small list helpers.
//
// A Task is a unit of work that runs on a NativeThread of its own, on the
// host's main thread through the host's task queue, or directly; it records
// whether it has started and finished so that others can wait for it and
// interrupt it. The ObjectPool keeps finished worker objects for reuse,
// keyed by a 32-bit type id. BlockingQueue is the ring buffer through which
// threads hand each other tasks and events: a taker waits with a time-out, a
// putter never waits.
//
// Lock order: a queue's monitor may be held while a task's monitor is
// entered (a task queue completes the tasks it discards), never the other
// way round. The pool's lock is a leaf.
#pragma once
#include <cstdint>

#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "platform/thread.h"

namespace ixo {

// Every field is guarded by the task's monitor.
class Task : public SyncObject {
 public:
  Task();
  ~Task() override;

  // Runs the task on the calling thread: binds the thread (delivering an
  // interrupt that came before it), runs run and afterRun outside the
  // monitor, then marks the task done and wakes its waiters.
  virtual void runWrapper();
  // The work.
  virtual void run() = 0;
  virtual void afterRun() {}
  // The first call starts a NativeThread that runs the task; it answers
  // false when that thread could not start, and the task is then done. A
  // later call starts nothing and answers whether the first one succeeded.
  // With releaseCaller the caller's reference is dropped when the answer is
  // true.
  virtual bool start(bool releaseCaller);
  // Marks the task interrupted and, while it runs, interrupts its thread;
  // an interrupt that comes before a thread is bound is delivered when the
  // thread binds.
  virtual void interrupt();

  // Done without (further) work: done is set, the bound thread let go and
  // every waiter woken.
  void markDone();
  // Blocks until the task is done; false when the wait was interrupted.
  bool waitUntilDone();
  // Runs the task on the host's main thread and waits for it: directly when
  // the caller is the main thread or no main thread is recorded yet,
  // otherwise posted to the host. False when the host no longer takes tasks
  // or the wait was interrupted. (Built with the host.)
  bool runOnMainThread();

  uint8_t started = 0;
  uint8_t done = 0;
  // An interrupt that came while no thread was bound.
  uint8_t interruptPending = 0;
  // The thread running the task (counted), while it runs.
  NativeThread* boundThread = nullptr;
  // Used when the task starts its own thread; the last error of a failed
  // start comes back here.
  ThreadAttributes attributes;
  uint8_t interrupted = 0;
  // The task's own thread could not be started.
  uint8_t startFailed = 0;
};

// Keeps finished objects for reuse, keyed by their pool type key. Objects
// lie in the pool through their own pool key and link, so the pool
// allocates nothing; it has no size limit and never frees its objects.
class ObjectPool {
 public:
  // The newest object whose type key equals typeKey (0: of any type),
  // taken out of the pool; null when there is none.
  RefObject* take(uint32_t typeKey);
  // Puts an object back; its pool type key must be set.
  void put(RefObject* object) {
    EventLockGuard guard(lock);
    object->poolLink = head;
    head = object;
    ++count;
  }

  // Guarded by the lock's critical section.
  RefObject* head = nullptr;
  EventLock lock;
  int32_t count = 0;
};

// The process's pool, built on first use and never destroyed.
ObjectPool& objectPool();

// A ring buffer of fixed-size elements that grows as needed. Every
// operation runs under the queue's monitor; takers sleep in Monitor::wait.
class BlockingQueue : public SyncObject {
 public:
  explicit BlockingQueue(uint32_t elementSize);
  // Clears (with this level's disposal, which does nothing) and frees the
  // storage. A subclass whose elements own something clears in its own
  // destructor.
  ~BlockingQueue() override;

  // Disposes of an element that clear removes without handing it out.
  virtual void disposeElement(void* /*element*/) {}
  uint32_t elementSize() const { return elementSize_; }

  // Copies the element in; with front it is the next one taken. False when
  // the queue is closed or no memory could be had. Never waits, so
  // `interrupted` is always left false.
  bool put(const void* element, bool& interrupted, bool front);
  // Copies the oldest element out. Waits at most timeoutMillis for one
  // (0: not at all; negative: without limit). False when the time ran out,
  // the queue is or became closed, or the wait was interrupted (then
  // `interrupted` is set).
  bool take(void* element, bool& interrupted, int64_t timeoutMillis);
  // put, retried while it reports an interruption.
  bool add(const void* element, bool front);
  // Disposes of every queued element, oldest first, and empties the queue.
  void clear();
  // Clears, refuses every later put and take, and wakes every taker.
  void close();

  // Guarded by the monitor.
  uint8_t* storage = nullptr;
  uint32_t capacity = 0;
  int32_t readIndex = 0;
  int32_t writeIndex = 0;
  int32_t count = 0;
  int32_t growthStep = 100;
  uint8_t closed = 0;

 private:
  // Makes room for one more element; false when no memory could be had.
  bool grow();
  uint8_t* slot(int32_t index) const { return storage + static_cast<size_t>(index) * elementSize_; }

  uint32_t elementSize_;
};

// The host's queue of counted Task pointers. A task that the queue discards
// without handing it out (clear, close, destruction) will never run: it is
// marked done, so whoever waits for it is woken, and the queue's reference
// is dropped.
class TaskQueue : public BlockingQueue {
 public:
  TaskQueue() : BlockingQueue(sizeof(Task*)) {}
  ~TaskQueue() override { clear(); }
  void disposeElement(void* element) override;
};

// A node of a singly linked list; subclasses carry the data.
struct ListNode {
  ListNode* link = nullptr;

  // Removes the node from the list that starts in *head and clears its
  // link; nothing when it is not in that list.
  void unlink(ListNode** head);
};

class ListIterator {
 public:
  explicit ListIterator(ListNode* first) : current(first) {}
  bool hasMore() const { return current != nullptr; }
  // Moves to the current node's link and answers the node it left, so the
  // caller may unlink that node.
  ListNode* next() {
    ListNode* node = current;
    current = node->link;
    return node;
  }

  ListNode* current;
};

// A time-out in ms counted from the moment the deadline was made.
struct Deadline {
  explicit Deadline(int64_t timeoutMillis) : timeoutMillis(timeoutMillis), startTick(tickMillis()) {}

  // -1 for a negative time-out (no limit); 0 for a zero one or once it has
  // run out; else the ms that are left.
  int64_t remaining() const;

  int64_t timeoutMillis;
  uint64_t startTick;
};

}  // namespace ixo
