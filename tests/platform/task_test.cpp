/*
 * Tests threads and tasks, the object pool, the blocking queue, the task queue, list nodes and
 * deadlines. A task runs its body and then afterRun on a thread of its own; tests keep in step
 * with it through Gate monitors the body blocks on, eventually() polls of monitor wait sets or
 * reference counts, and waitUntilDone. Reference counts are checked throughout: start(true) hands
 * the creator's reference to the thread, a task queue owns one reference per queued task, and a
 * thread lets go of its task only after it is done, so tests wait for a count of 1 before
 * inspecting or releasing.
 */
#include "platform/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "thread_test_support.h"
#include "win32/seams.h"

namespace ixo {
namespace {

// A task that runs a function and counts its afterRun calls.
class FunctionTask : public Task {
 public:
  // The body defaults to doing nothing.
  explicit FunctionTask(std::function<void()> body = [] {}) : body_(std::move(body)) {}
  void run() override { body_(); }
  void afterRun() override { ++afterRuns; }

  // Atomic because afterRun runs on the task's thread while the test reads the count.
  std::atomic<int> afterRuns{0};

 private:
  std::function<void()> body_;
};

// Waits until nobody but the test holds the object (a task's thread lets go
// of it only after the task is done).
void waitUntilOnlyOwner(RefObject& object) {
  // The count is read under the reference-count lock and polled until it falls to 1 or eventually
  // gives up.
  ASSERT_TRUE(eventually([&object] {
    EventLockGuard guard(refCountLock());
    return object.count() == 1;
  }));
}

// A monitor that a task body blocks on until the test opens it.
struct Gate {
  Monitor monitor;

  void open() { monitor.setFlag(1); }
  // 1 once opened, -1 when the waiting thread was interrupted.
  int pass() { return monitor.waitForFlag(-1); }
};

// The number of threads queued in the monitor's wait set.
int waitingThreads(Monitor& monitor) { return queueLength(monitor, &Monitor::waitSet); }

// 0 while nobody has locked the object, so no monitor exists yet.
int waitingThreads(SyncObject& object) {
  // Asking must not make a monitor, so an object never locked counts as having no waiters.
  Monitor* monitor = object.madeMonitor();
  return monitor != nullptr ? waitingThreads(*monitor) : 0;
}

}  // namespace

TEST(Task, StartRunsOnItsOwnThreadOnce) {
  std::atomic<int> runs{0};
  NativeThread* runner = nullptr;
  Gate gate;
  auto* task = new FunctionTask([&] {
    ++runs;
    runner = NativeThread::current();
    gate.pass();
  });
  // start(false) leaves the creator's reference with the test.
  ASSERT_TRUE(task->start(false));
  // The body is still held at the gate, so this start cannot run it a second time.
  EXPECT_TRUE(task->start(false)) << "a second start reports the first one's success";
  gate.open();
  ASSERT_TRUE(task->waitUntilDone());
  waitUntilOnlyOwner(*task);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(task->afterRuns.load(), 1);
  EXPECT_NE(runner, nullptr);
  EXPECT_EQ(task->boundThread, nullptr) << "the thread is let go once the task is done";
  EXPECT_TRUE(task->start(false)) << "after the end too";
  // The test's reference is the last one, so this frees the task.
  task->dropRef();
}

TEST(Task, StartWithReleaseFlagHandsTheReferenceOver) {
  std::atomic<bool> ran{false};
  auto* task = new FunctionTask([&] { ran = true; });
  task->addRef();  // the test's own, to watch the task
  // start(true) hands the creator's reference to the thread, which drops it when done; the test's
  // extra one keeps the task alive to be checked.
  ASSERT_TRUE(task->start(true));
  ASSERT_TRUE(task->waitUntilDone());
  waitUntilOnlyOwner(*task);
  EXPECT_TRUE(ran.load());
  task->dropRef();
}

TEST(Task, FailedStartIsRecordedAndWakesWaiters) {
  std::atomic<int> runs{0};
  auto* task = new FunctionTask([&] { ++runs; });
  std::atomic<int> waitResult{-1};
  auto* waiter = new FunctionThread([&] { waitResult = task->waitUntilDone() ? 1 : 0; });
  ASSERT_TRUE(waiter->start(false));
  // The waiter must already be blocked in waitUntilDone, to show that the failed start wakes it.
  ASSERT_TRUE(eventually([&] { return waitingThreads(*task) == 1; }));

  // The seam makes the next thread start fail.
  win32::testSeams().failThreadStarts = 1;
  EXPECT_FALSE(task->start(true)) << "the thread could not start";
  EXPECT_EQ(task->count(), 1) << "the caller keeps its reference on failure";
  EXPECT_EQ(task->attributes.lastError, ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_TRUE(eventually([&] { return waitResult.load() != -1; })) << "the waiter is still blocked";
  join(*waiter);
  EXPECT_EQ(waitResult.load(), 1) << "the waiter was woken with the task done";
  // A failed start marks the task done, which is why the waiter sees true.
  EXPECT_EQ(task->done, 1);
  EXPECT_FALSE(task->start(true)) << "a later start reports the failure again";
  EXPECT_EQ(task->count(), 1);
  EXPECT_EQ(runs.load(), 0);
  waiter->dropRef();
  task->dropRef();
}

TEST(Task, InterruptBeforeTheThreadBindsIsDeliveredWhenItRuns) {
  std::atomic<bool> interruptedInRun{false};
  auto* task = new FunctionTask([&] { interruptedInRun = NativeThread::interrupted(); });
  {
    // Holding the monitor keeps the new thread out of the run wrapper, so
    // the interrupt comes before any thread is bound.
    MonitorLock hold(*task);
    ASSERT_TRUE(task->start(false));
    task->interrupt();
    EXPECT_EQ(task->interruptPending, 1);
    EXPECT_EQ(task->boundThread, nullptr);
  }
  // Once the lock is released the thread binds and runs, and the pending interrupt reaches it, so
  // the body sees it.
  ASSERT_TRUE(task->waitUntilDone());
  waitUntilOnlyOwner(*task);
  EXPECT_TRUE(interruptedInRun.load());
  EXPECT_EQ(task->interrupted, 1);
  EXPECT_EQ(task->interruptPending, 0);
  task->dropRef();
}

TEST(Task, InterruptWhileRunningWakesTheThreadsWait) {
  Gate gate;
  std::atomic<int> passed{0};
  auto* task = new FunctionTask([&] { passed = gate.pass(); });
  ASSERT_TRUE(task->start(false));
  // The interrupt comes only once the body waits on the gate, so it is that wait the interrupt
  // ends.
  ASSERT_TRUE(eventually([&] { return waitingThreads(gate.monitor) == 1; }));
  task->interrupt();
  ASSERT_TRUE(task->waitUntilDone());
  waitUntilOnlyOwner(*task);
  EXPECT_EQ(passed.load(), -1) << "the wait reported the interrupt";
  task->dropRef();
}

TEST(Task, InterruptOfATaskNotStartedOnlyMarksIt) {
  std::atomic<bool> interruptedInRun{true};
  auto* task = new FunctionTask([&] { interruptedInRun = NativeThread::interrupted(); });
  // With no thread yet, interrupt only sets interrupted; nothing is pending, so the thread started
  // later runs without it.
  task->interrupt();
  EXPECT_EQ(task->interrupted, 1);
  EXPECT_EQ(task->interruptPending, 0);
  ASSERT_TRUE(task->start(false));
  ASSERT_TRUE(task->waitUntilDone());
  waitUntilOnlyOwner(*task);
  EXPECT_FALSE(interruptedInRun.load());
  task->dropRef();
}

TEST(Task, RunWrapperOnAThreadOfItsOwnRunsDirectly) {
  std::vector<std::string> order;
  struct Ordered : FunctionTask {
    explicit Ordered(std::vector<std::string>& order) : FunctionTask([&order] { order.push_back("run"); }), order(order) {}
    void afterRun() override { order.push_back("afterRun"); }
    std::vector<std::string>& order;
  };
  auto* task = new Ordered(order);
  // Called on the test's own thread, runWrapper runs the body and then afterRun and marks the task
  // started and done, but binds no thread.
  task->runWrapper();
  EXPECT_EQ(order, (std::vector<std::string>{"run", "afterRun"}));
  EXPECT_EQ(task->started, 1);
  EXPECT_EQ(task->done, 1);
  EXPECT_EQ(task->boundThread, nullptr) << "this thread was not started by the thread layer";
  // The task is already done, so this returns at once.
  EXPECT_TRUE(task->waitUntilDone());
  task->dropRef();
}

TEST(Task, WaitUntilDoneReportsAnInterrupt) {
  auto* task = new FunctionTask;
  std::atomic<int> waitResult{-1};
  auto* waiter = new FunctionThread([&] { waitResult = task->waitUntilDone() ? 1 : 0; });
  ASSERT_TRUE(waiter->start(false));
  // The task is never started, so the waiter stays blocked until its own interrupt ends the wait
  // with false.
  ASSERT_TRUE(eventually([&] { return waitingThreads(*task) == 1; }));
  waiter->interrupt();
  join(*waiter);
  EXPECT_EQ(waitResult.load(), 0);
  waiter->dropRef();
  task->dropRef();
}

namespace {

// Objects that only carry a pool key.
struct Pooled : RefObject {
  explicit Pooled(uint32_t key) { poolTypeKey = key; }
};

}  // namespace

TEST(ObjectPool, TakesByTypeKeyAndKeyZeroTakesTheNewest) {
  // The pool holds stack objects here and does not release them.
  ObjectPool pool;
  Pooled a1(0xA), b(0xB), a2(0xA);
  pool.put(&a1);
  pool.put(&b);
  EXPECT_EQ(pool.count, 2);
  EXPECT_EQ(pool.take(0), &b) << "key 0: the one put back last, of any type";
  pool.put(&b);
  pool.put(&a2);
  // b sits behind a2, so take searches past objects with other keys and unlinks from the middle,
  // clearing b's link.
  EXPECT_EQ(pool.take(0xB), &b) << "found under a newer object of another type";
  EXPECT_EQ(b.poolLink, nullptr);
  // Within one key, the object put back last comes out first.
  EXPECT_EQ(pool.take(0xA), &a2);
  EXPECT_EQ(pool.take(0xA), &a1);
  EXPECT_EQ(pool.take(0xA), nullptr);
  EXPECT_EQ(pool.take(0), nullptr);
  EXPECT_EQ(pool.count, 0);
}

namespace {

// A queue of ints that records what it disposes of.
class IntQueue : public BlockingQueue {
 public:
  // Each element is one int copied into the ring.
  IntQueue() : BlockingQueue(sizeof(int)) {}
  // clear runs here so the elements go through this class's disposeElement while it still exists.
  ~IntQueue() override { clear(); }
  void disposeElement(void* element) override { disposed.push_back(*static_cast<int*>(element)); }

  bool put(int value, bool front = false) {
    // Starts true so the check shows put reset it.
    bool interrupted = true;
    bool result = BlockingQueue::put(&value, interrupted, front);
    EXPECT_FALSE(interrupted) << "put never waits";
    return result;
  }
  // The element, or -1 when take failed; `interrupted` receives its flag.
  int take(int64_t timeout, bool* interrupted = nullptr) {
    int value = -1;
    bool flag = false;
    // No test puts -1, so it can stand for a failed take.
    if (!BlockingQueue::take(&value, flag, timeout)) value = -1;
    if (interrupted != nullptr) *interrupted = flag;
    return value;
  }
  std::vector<int> drain() {
    std::vector<int> values;
    // Takes with time-out 0 until one fails, collecting the elements in queue order.
    for (int value = take(0); value != -1; value = take(0)) values.push_back(value);
    return values;
  }

  std::vector<int> disposed;
};

// The queue's monitor, made by a first lock if needed.
Monitor& monitorOf(BlockingQueue& queue) {
  // The lock makes the monitor if the queue has none yet, so the wait-set checks always have one
  // to read.
  MonitorLock lock(queue);
  return lock.monitor();
}

}  // namespace

TEST(BlockingQueue, GrowsFromZeroToOneToThreeKeepingOrder) {
  auto* queue = new IntQueue;
  EXPECT_EQ(queue->capacity, 0u);
  queue->put(1);
  EXPECT_EQ(queue->capacity, 1u);
  queue->put(2);
  queue->put(3);
  EXPECT_EQ(queue->capacity, 3u) << "1, then 3";
  queue->put(4);
  // Each growth doubles and adds one: 0 to 1, 1 to 3, 3 to 7.
  EXPECT_EQ(queue->capacity, 7u);
  EXPECT_EQ(queue->drain(), (std::vector<int>{1, 2, 3, 4}));
  queue->dropRef();
}

TEST(BlockingQueue, GrowthOfAWrappedRingKeepsOrder) {
  auto* queue = new IntQueue;
  for (int i = 1; i <= 3; ++i) queue->put(i);
  EXPECT_EQ(queue->take(0), 1);
  EXPECT_EQ(queue->take(0), 2);
  // After two takes the read index is at 3's slot, so 4 and 5 wrap into the slots before it; the
  // growth must copy them in queue order, not slot order.
  queue->put(4);
  queue->put(5);  // the ring now wraps: 3 | 4 5
  EXPECT_EQ(queue->capacity, 3u);
  queue->put(6);  // grows
  EXPECT_EQ(queue->capacity, 7u);
  EXPECT_EQ(queue->drain(), (std::vector<int>{3, 4, 5, 6}));
  queue->dropRef();
}

TEST(BlockingQueue, FrontPutIsTakenNext) {
  struct Case {
    const char* name;
    std::vector<int> before;  // plain puts
    int takenFirst;           // takes before the front put
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"empty queue: a plain put", {}, 0, {9}},
      {"A then B", {1, 2}, 0, {9, 1, 2}},
      {"full ring", {1, 2, 3}, 0, {9, 1, 2, 3}},
      {"read index inside the ring", {1, 2, 3, 4}, 2, {9, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* queue = new IntQueue;
    for (int value : c.before) queue->put(value);
    for (int i = 0; i < c.takenFirst; ++i) queue->take(0);
    // A front put places 9 just before the current read index, whether the ring is empty, full or
    // already read into.
    queue->put(9, true);
    EXPECT_EQ(queue->drain(), c.expected);
    queue->dropRef();
  }
}

TEST(BlockingQueue, TakeOnAnEmptyQueueTimesOut) {
  auto* queue = new IntQueue;
  bool interrupted = true;
  EXPECT_EQ(queue->take(0, &interrupted), -1) << "timeout 0: at once";
  EXPECT_FALSE(interrupted);
  // A 50 ms time-out must wait at least 50 ms by the tick clock and then fail without an
  // interrupt.
  uint64_t start = tickMillis();
  EXPECT_EQ(queue->take(50, &interrupted), -1);
  EXPECT_GE(tickMillis() - start, 50u);
  EXPECT_FALSE(interrupted);
  queue->dropRef();
}

TEST(BlockingQueue, PutWakesAWaitingTaker) {
  // Negative and very long (beyond 32 bits) time-outs both wait for the put.
  for (int64_t timeout : {int64_t{-1}, int64_t{5000000000}}) {
    SCOPED_TRACE(timeout);
    auto* queue = new IntQueue;
    std::atomic<int> taken{0};
    auto* taker = new FunctionThread([&] { taken = queue->take(timeout); });
    ASSERT_TRUE(taker->start(false));
    // The put comes only once the taker waits, so it is the put that wakes it.
    ASSERT_TRUE(eventually([&] { return waitingThreads(monitorOf(*queue)) == 1; }));
    queue->put(42);
    join(*taker);
    EXPECT_EQ(taken.load(), 42);
    taker->dropRef();
    queue->dropRef();
  }
}

TEST(BlockingQueue, CloseWakesEveryTakerAndRefusesLaterUse) {
  auto* queue = new IntQueue;
  queue->put(7);
  queue->take(0);
  std::atomic<int> results[2] = {0, 0};
  std::atomic<bool> flags[2] = {true, true};
  NativeThread* takers[2];
  for (int i = 0; i < 2; ++i) {
    takers[i] = new FunctionThread([&, i] {
      bool interrupted;
      results[i] = queue->take(-1, &interrupted);
      flags[i] = interrupted;
    });
    ASSERT_TRUE(takers[i]->start(false));
  }
  ASSERT_TRUE(eventually([&] { return waitingThreads(monitorOf(*queue)) == 2; }));
  // Both takers wake with a failed take and no interrupt flag.
  queue->close();
  for (int i = 0; i < 2; ++i) {
    join(*takers[i]);
    EXPECT_EQ(results[i].load(), -1);
    EXPECT_FALSE(flags[i].load());
    takers[i]->dropRef();
  }
  // After close, put and add fail and take finds nothing.
  EXPECT_FALSE(queue->put(8));
  int eight = 8;
  EXPECT_FALSE(queue->add(&eight, false));
  EXPECT_EQ(queue->take(0), -1);
  queue->dropRef();
}

TEST(BlockingQueue, InterruptingATakerEndsItsTake) {
  auto* queue = new IntQueue;
  std::atomic<int> result{0};
  std::atomic<bool> interrupted{false};
  auto* taker = new FunctionThread([&] {
    bool flag;
    result = queue->take(-1, &flag);
    interrupted = flag;
  });
  ASSERT_TRUE(taker->start(false));
  ASSERT_TRUE(eventually([&] { return waitingThreads(monitorOf(*queue)) == 1; }));
  // The interrupt ends the unlimited wait: take fails and reports the interrupt.
  taker->interrupt();
  join(*taker);
  EXPECT_EQ(result.load(), -1);
  EXPECT_TRUE(interrupted.load());
  queue->dropRef();
  taker->dropRef();
}

TEST(BlockingQueue, ClearAndCloseDisposeOldestFirst) {
  auto* queue = new IntQueue;
  for (int i = 1; i <= 3; ++i) queue->put(i);
  queue->take(0);
  queue->put(4);
  // The front put places 0 ahead of 2, 3 and 4, so clear disposes 0, 2, 3, 4 in queue order.
  queue->put(0, true);
  queue->clear();
  EXPECT_EQ(queue->disposed, (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(queue->count, 0);
  queue->put(5);
  // close disposes what is left, here 5.
  queue->close();
  EXPECT_EQ(queue->disposed, (std::vector<int>{0, 2, 3, 4, 5}));
  queue->dropRef();
}

TEST(BlockingQueue, AddPutsLikePut) {
  auto* queue = new IntQueue;
  int one = 1, two = 2;
  EXPECT_TRUE(queue->add(&one, false));
  // add with true puts at the front, like a front put.
  EXPECT_TRUE(queue->add(&two, true));
  EXPECT_EQ(queue->drain(), (std::vector<int>{2, 1}));
  queue->dropRef();
}

TEST(TaskQueue, DiscardedTasksAreCompletedWithoutRunningAndReleased) {
  auto* queue = new TaskQueue;
  std::atomic<int> runs{0};
  auto* kept = new FunctionTask([&] { ++runs; });
  auto* discarded = new FunctionTask([&] { ++runs; });
  discarded->addRef();  // the test's own, to watch it
  bool interrupted;
  Task* element = kept;
  kept->addRef();  // the queue's
  // The queue holds one Task* per element and owns a reference to each; kept's extra addRef is the
  // queue's.
  ASSERT_TRUE(queue->put(&element, interrupted, false));
  element = discarded;
  ASSERT_TRUE(queue->put(&element, interrupted, false));  // the queue takes the creator's reference

  std::atomic<int> waitResult{-1};
  auto* waiter = new FunctionThread([&] { waitResult = discarded->waitUntilDone() ? 1 : 0; });
  ASSERT_TRUE(waiter->start(false));
  ASSERT_TRUE(eventually([&] { return waitingThreads(*discarded) == 1; }));

  Task* taken = nullptr;
  // take hands the queue's reference on kept to the taker, which drops it.
  ASSERT_TRUE(queue->take(&taken, interrupted, 0));
  EXPECT_EQ(taken, kept);
  taken->dropRef();
  // close completes discarded without running it, wakes its waiter and drops the queue's
  // reference.
  queue->close();
  ASSERT_TRUE(eventually([&] { return waitResult.load() != -1; })) << "the waiter is still blocked";
  join(*waiter);
  EXPECT_EQ(waitResult.load(), 1);
  EXPECT_EQ(discarded->done, 1);
  EXPECT_EQ(discarded->count(), 1) << "the queue's reference was dropped";
  EXPECT_EQ(runs.load(), 0);

  auto* late = new FunctionTask;
  element = late;
  // A put to a closed queue fails and takes no reference, so the creator still owns late.
  EXPECT_FALSE(queue->put(&element, interrupted, false));
  EXPECT_EQ(late->count(), 1);
  late->dropRef();
  waiter->dropRef();
  discarded->dropRef();
  kept->dropRef();
  queue->dropRef();
}

TEST(ListNode, UnlinkAndIterate) {
  ListNode a, b, c, stranger;
  a.link = &b;
  b.link = &c;
  ListNode* head = &a;
  // Unlinking a node that is not in the list leaves the list whole.
  stranger.unlink(&head);
  std::vector<ListNode*> seen;
  for (ListIterator it(head); it.hasMore();) seen.push_back(it.next());
  EXPECT_EQ(seen, (std::vector<ListNode*>{&a, &b, &c}));

  // Unlinking clears the node's own link and joins its neighbours.
  b.unlink(&head);
  EXPECT_EQ(b.link, nullptr);
  EXPECT_EQ(a.link, &c);
  // Unlinking the head moves the head pointer on.
  a.unlink(&head);
  EXPECT_EQ(head, &c);
  c.unlink(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(Deadline, Remaining) {
  // A negative time-out of any size means no limit, reported as -1; 0 means nothing is left.
  EXPECT_EQ(Deadline(-1).remaining(), -1);
  EXPECT_EQ(Deadline(-5000000000).remaining(), -1);
  EXPECT_EQ(Deadline(0).remaining(), 0);
  int64_t left = Deadline(5000000000).remaining();
  EXPECT_GT(left, 4999000000) << "64-bit time-outs are kept whole";
  EXPECT_LE(left, 5000000000);
  Deadline past(10);
  // Moving the start 10 back makes a deadline of 10 already spent, reported as 0, not negative.
  past.startTick -= 10;
  EXPECT_EQ(past.remaining(), 0) << "run out";
}

}  // namespace ixo
