#include "vm/threads/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../machine_fixture.h"
#include "natives/thread_natives.h"
#include "platform/thread.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/heap/heap.h"
#include "vm/start/bootstrap.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::MachineTest;
using classtest::text;
using classtest::view;

constexpr uint32_t kStartCallbackThreadKey = 0xf40a5631;

// A core library of its own: a Thread with the machine's sleep native and
// an uncaughtException that records its call (and throws when told to),
// and green threads that each take one path through the scheduler.
std::vector<std::pair<std::string, std::string>> javaSources() {
  std::vector<std::pair<std::string, std::string>> sources = {
      {"Object.java",
       "package java.lang; public class Object {\n"
       "  public Object() {}\n"
       "  public final native void wait(long millis, int nanos, boolean forever) throws InterruptedException;\n"
       "}\n"},
      {"String.java", "package java.lang; public final class String { private char[] value; private int interned; }"},
      {"Throwable.java",
       "package java.lang; public class Throwable { private String message; private String stackTrace; }"},
      {"Thread.java",
       "package java.lang; public class Thread {\n"
       "  private int context;\n"
       "  public static Thread system, current;\n"
       "  static Thread uncaughtThread; static Throwable uncaughtThrowable; static int uncaughtContext, rethrow;\n"
       "  public void run() {}\n"
       "  public native void sleep_aaaZg(long millis, int word, Thread joined) throws InterruptedException;\n"
       "  public static void uncaughtException(Thread thread, Throwable throwable) {\n"
       "    uncaughtThread = thread; uncaughtThrowable = throwable; uncaughtContext = thread.context;\n"
       "    if (rethrow != 0) throw new Error();\n"
       "  }\n"
       "}\n"},
      // Yields forever, counting its slices in the test's native (bound by
      // key, as in every class of a system package).
      {"Spinner.java",
       "package ixo.test; public class Spinner extends Thread {\n"
       "  static native void tick();\n"
       "  public void run() {\n"
       "    for (;;) { tick(); try { sleep_aaaZg(0, 0, null); } catch (InterruptedException e) {} }\n"
       "  }\n"
       "}\n"},
      // A Cache native stands in for one that gives up the processor; the
      // looper calls it three times at most.
      {"Cache.java", "package ixo.sys; public final class Cache { public static native int spin(int n); }"},
      {"Threads.java",
       "class Boom extends RuntimeException {}\n"
       // Sleeps `millis` (-1: until interrupted) at the end of every slice;
       // `order` tells when its last slice began among all sleepers'.
       "class Sleeper extends Thread {\n"
       "  static int clock;\n"
       "  long millis; int slices, interrupts, order;\n"
       "  public void run() {\n"
       "    for (;;) {\n"
       "      slices++; order = ++clock;\n"
       "      try { sleep_aaaZg(millis, 1, null); } catch (InterruptedException e) { interrupts++; }\n"
       "    }\n"
       "  }\n"
       "}\n"
       // Yields `steps` times, then ends.
       "class Stepper extends Thread {\n"
       "  int steps;\n"
       "  public void run() {\n"
       "    while (steps > 0) { steps--; try { sleep_aaaZg(0, 0, null); } catch (InterruptedException e) {} }\n"
       "  }\n"
       "}\n"
       // outcome 1: the join returned; 2: it was interrupted.
       "class Joiner extends Thread {\n"
       "  Thread target; int outcome;\n"
       "  public void run() {\n"
       "    try { sleep_aaaZg(-1, 1, target); outcome = 1; } catch (InterruptedException e) { outcome = 2; }\n"
       "  }\n"
       "}\n"
       // Joins with a long time-out, then sleeps until interrupted.
       "class TimedJoiner extends Thread {\n"
       "  Thread target; int joins, wakes;\n"
       "  public void run() {\n"
       "    try { sleep_aaaZg(100000, 1, target); joins++; sleep_aaaZg(-1, 1, null); wakes++; }\n"
       "    catch (InterruptedException e) {}\n"
       "  }\n"
       "}\n"
       "class CacheLooper extends Thread {\n"
       "  int calls;\n"
       "  public void run() { while (calls < 3) { calls++; ixo.sys.Cache.spin(0); } }\n"
       "}\n"
       "class Thrower extends Thread { public void run() { throw new Boom(); } }\n"
       "class Waiter extends Thread {\n"
       "  Object lock; int woken;\n"
       "  public void run() {\n"
       "    synchronized (lock) { try { lock.wait(0, 0, true); woken++; } catch (InterruptedException e) {} }\n"
       "  }\n"
       "}\n"
       "class Target {\n"
       "  int calls; Object argument;\n"
       "  public void callBack(Object argument) { calls++; this.argument = argument; }\n"
       "}\n"},
  };
  const std::pair<const char*, const char*> exceptions[] = {{"Exception", "Throwable"},
                                                            {"RuntimeException", "Exception"},
                                                            {"InterruptedException", "Exception"},
                                                            {"Error", "Throwable"},
                                                            {"VirtualMachineError", "Error"}};
  for (const auto& [name, superName] : exceptions) {
    sources.push_back({std::string(name) + ".java", "package java.lang; public class " + std::string(name) +
                                                        " extends " + superName + " {}"});
  }
  return sources;
}

std::atomic<int> spinnerTicks{0};
uint32_t nativeTick(uint32_t*) {
  ++spinnerTicks;
  return 0;
}

// Asks the running thread to give up the processor, as a native that
// parks it would.
uint32_t nativeCacheSpin(uint32_t* args) {
  yieldRequest().requested = true;
  return args[0];
}

// Polls the condition for up to ten seconds.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// The SystemThread's loop on a thread of its own, ended through the exit
// flag.
class LoopThread {
 public:
  LoopThread() : thread_(systemThreadLoop) {}
  ~LoopThread() { stop(); }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  void stop() {
    if (!thread_.joinable()) return;
    schedulerState().exitRequested = true;
    wakeScheduler();
    thread_.join();
  }

 private:
  std::thread thread_;
};

// The machine with the test library and the thread natives. The process's
// contexts, scheduler state and Thread statics are set aside and put back.
class SchedulerTest : public MachineTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(javaSources(), "-bootclasspath /nonexistent");
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    std::vector<NativeMethodEntry> natives(threadNatives().begin(), threadNatives().end());
    natives.push_back({nativeKey(view("ixo/test/Spinner"), view("tick"), view("()V")), nativeTick, "()V", kStaticNative});
    natives.push_back(
        {nativeKey(view("ixo/sys/Cache"), view("spin"), view("(I)I")), nativeCacheSpin, "(I)I", kStaticNative});
    setUpMachine(NativeRows(natives));
    savedContexts_ = std::exchange(threadContexts(), ThreadContexts{});
    SchedulerState& scheduler = schedulerState();
    savedWakeFlag_ = std::exchange(scheduler.wakeFlag, false);
    for (int i = 0; i < 2; ++i) savedQueues_[i] = std::exchange(scheduler.queues[i], {});
    savedCurrentQueue_ = std::exchange(scheduler.current, 0);
    savedHeld_ = std::exchange(scheduler.held, {});
    InterpreterState& state = interpreterState();
    savedSystemSlot_ = std::exchange(state.threadSystemSlot, nullptr);
    savedCurrentSlot_ = std::exchange(state.threadCurrentSlot, nullptr);
    spinnerTicks = 0;
    // Records made for an earlier heap must not answer for this one's
    // handles.
    releaseMonitors();
  }

  void TearDown() override {
    releaseMonitors();
    releaseThreadContexts();
    threadContexts() = savedContexts_;
    SchedulerState& scheduler = schedulerState();
    scheduler.exitRequested = false;
    scheduler.wakeFlag = savedWakeFlag_;
    for (int i = 0; i < 2; ++i) scheduler.queues[i] = savedQueues_[i];
    scheduler.current = savedCurrentQueue_;
    scheduler.held = savedHeld_;
    InterpreterState& state = interpreterState();
    state.threadSystemSlot = savedSystemSlot_;
    state.threadCurrentSlot = savedCurrentSlot_;
    yieldRequest().requested = false;
    MachineTest::TearDown();
  }

  static ClassRecord* classNamed(const char* name) {
    ClassRecord* record = findClass(view(name), 0);
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  // The word of an instance field (the first word of a long).
  static uint32_t& field(uint32_t object, const char* name) {
    ClassRecord* declaring = nullptr;
    const FieldRecord* found = findFieldByName(bodyClass(objectBody(object)), view(name), &declaring);
    EXPECT_NE(found, nullptr) << name;
    return objectBody(object)[1 + found->slot];
  }

  static uint32_t& threadStatic(const char* name) {
    const FieldRecord* found = findFieldByName(classNamed("java/lang/Thread"), view(name), nullptr);
    EXPECT_NE(found, nullptr) << name;
    return *reinterpret_cast<uint32_t*>(found->staticStorage);
  }

  // A started green thread of the class; `set` gives its fields their
  // values first.
  static uint32_t start(const char* className, const std::function<void(uint32_t)>& set = nullptr) {
    uint32_t object = newInstance(classNamed(className));
    EXPECT_NE(object, 0u);
    if (set) set(object);
    EXPECT_TRUE(startVmThread(object));
    return object;
  }

  static uint32_t startSleeper(int64_t millis) {
    return start("Sleeper", [millis](uint32_t object) {
      uint32_t* words = &field(object, "millis");
      words[0] = static_cast<uint32_t>(millis);
      words[1] = static_cast<uint32_t>(static_cast<uint64_t>(millis) >> 32);
    });
  }

  // One pass; answers the wait it asks for.
  static int64_t pass() {
    bool exit = false;
    int64_t wait = scheduleRound(exit);
    EXPECT_FALSE(exit);
    EXPECT_FALSE(exceptionPending()) << "a pass leaves no exception behind";
    return wait;
  }

  static inline std::unique_ptr<CompiledJava> java;

 private:
  ThreadContexts savedContexts_;
  bool savedWakeFlag_ = false;
  std::vector<uint32_t> savedQueues_[2];
  int savedCurrentQueue_ = 0;
  std::vector<uint32_t> savedHeld_;
  uint32_t* savedSystemSlot_ = nullptr;
  uint32_t* savedCurrentSlot_ = nullptr;
};

// ---- Selection and the wait ----

TEST_F(SchedulerTest, WithNothingToRunThePassAsksForTheIdleWaitUnlessWoken) {
  VmLockGuard vm;
  EXPECT_EQ(pass(), kIdleWaitMillis);
  wakeScheduler();
  EXPECT_EQ(pass(), 0) << "the wake flag asks for another pass";
  EXPECT_EQ(pass(), kIdleWaitMillis) << "the pass consumed the flag";
  bool exit = false;
  schedulerState().exitRequested = true;
  EXPECT_EQ(scheduleRound(exit), 0);
  EXPECT_TRUE(exit);
}

TEST_F(SchedulerTest, AThreadIsSelectedInThePassWhoseTimeEqualsItsDeadline) {
  VmLockGuard vm;
  uint32_t sleeper = startSleeper(0);
  EXPECT_EQ(pass(), 0);
  VmThread* thread = threadOfObject(sleeper);
  ASSERT_EQ(thread->state, ThreadState::kSleeping);
  // Repeated until the clock stood still across a pass, which then saw
  // exactly the deadline.
  bool sawEqualTime = false;
  for (int attempt = 0; attempt < 100 && !sawEqualTime; ++attempt) {
    uint32_t slices = field(sleeper, "slices");
    uint64_t before = tickMillis();
    setDeadline(thread, static_cast<int64_t>(before));
    EXPECT_EQ(pass(), 0);
    sawEqualTime = tickMillis() == before;
    EXPECT_EQ(field(sleeper, "slices"), slices + 1) << "selected, not left for a later pass";
  }
  EXPECT_TRUE(sawEqualTime);
}

TEST_F(SchedulerTest, ThePassAsksToWaitUntilTheNearestDeadline) {
  VmLockGuard vm;
  uint32_t sleepers[] = {startSleeper(5000), startSleeper(3000), startSleeper(-1), startSleeper(7000)};
  EXPECT_EQ(pass(), 0) << "the first slices";
  int64_t wait = pass();
  EXPECT_LE(wait, 3000);
  EXPECT_GT(wait, 2000);
  for (uint32_t sleeper : sleepers) EXPECT_EQ(field(sleeper, "slices"), 1u);
}

// Threads come due in any order, by an interrupt or by a deadline; the
// pass runs them newest context first, as the context list has them.
TEST_F(SchedulerTest, ThePassRunsItsThreadsInListOrderWhateverMadeThemDue) {
  VmLockGuard vm;
  uint32_t sleepers[4];
  for (uint32_t& sleeper : sleepers) sleeper = startSleeper(-1);
  EXPECT_EQ(pass(), 0);
  for (int i = 1; i < 4; ++i) EXPECT_LT(field(sleepers[i], "order"), field(sleepers[i - 1], "order"));

  interruptThread(threadOfObject(sleepers[0]));
  setDeadline(threadOfObject(sleepers[2]), static_cast<int64_t>(tickMillis()));
  interruptThread(threadOfObject(sleepers[1]));
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(sleepers[3], "slices"), 1u) << "neither ready nor due";
  EXPECT_LT(field(sleepers[2], "order"), field(sleepers[1], "order"));
  EXPECT_LT(field(sleepers[1], "order"), field(sleepers[0], "order"));
  EXPECT_EQ(field(sleepers[0], "slices"), 2u);
}

// ---- The end of a thread ----

// A joiner whose time ran out is no joiner any more: the end of the thread
// it joined leaves it asleep.
TEST_F(SchedulerTest, AJoinerWhoseTimeRanOutIsNotWokenWhenTheThreadEnds) {
  VmLockGuard vm;
  uint32_t target = start("Stepper", [](uint32_t object) { field(object, "steps") = 2; });
  uint32_t joiner = start("TimedJoiner", [target](uint32_t object) { field(object, "target") = target; });
  EXPECT_EQ(pass(), 0);
  VmThread* thread = threadOfObject(joiner);
  ASSERT_EQ(thread->state, ThreadState::kJoining);
  setDeadline(thread, static_cast<int64_t>(tickMillis()));
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(joiner, "joins"), 1u);
  ASSERT_EQ(thread->state, ThreadState::kSleeping);

  EXPECT_EQ(pass(), 0);  // the target ends
  EXPECT_EQ(threadOfObject(target), nullptr);
  EXPECT_FALSE(thread->ready);
  pass();
  EXPECT_EQ(field(joiner, "wakes"), 0u);
}

TEST_F(SchedulerTest, EveryJoinerBecomesReadyWhenTheThreadEndsAndAnInterruptedOneIsInterrupted) {
  VmLockGuard vm;
  uint32_t target = start("Stepper", [](uint32_t object) { field(object, "steps") = 1; });
  uint32_t joiners[2];
  for (uint32_t& joiner : joiners) {
    joiner = start("Joiner", [target](uint32_t object) { field(object, "target") = target; });
  }
  EXPECT_EQ(pass(), 0);
  VmThread* plain = threadOfObject(joiners[0]);
  VmThread* interrupted = threadOfObject(joiners[1]);
  ASSERT_EQ(plain->state, ThreadState::kJoining);
  ASSERT_EQ(interrupted->state, ThreadState::kJoining);
  // The flag alone, so that only the end of the joined thread delivers it.
  interrupted->interrupted = true;

  EXPECT_EQ(pass(), 0);  // the target ends
  EXPECT_EQ(threadOfObject(target), nullptr);
  EXPECT_TRUE(plain->ready);
  EXPECT_FALSE(plain->interruptOnResume);
  EXPECT_TRUE(interrupted->ready);
  EXPECT_TRUE(interrupted->interruptOnResume);
  EXPECT_FALSE(interrupted->interrupted);
  EXPECT_EQ(field(joiners[0], "outcome"), 0u) << "ready for the next pass, not run in this one";

  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(joiners[0], "outcome"), 1u);
  EXPECT_EQ(field(joiners[1], "outcome"), 2u) << "InterruptedException";
  EXPECT_FALSE(plain->inUse);
  EXPECT_FALSE(interrupted->inUse);
}

TEST_F(SchedulerTest, AnUncaughtExceptionGoesToThreadUncaughtExceptionAndWhatThatThrowsIsDropped) {
  VmLockGuard vm;
  uint32_t thrower = start("Thrower");
  VmThread* context = threadOfObject(thrower);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(threadStatic("uncaughtThread"), thrower);
  uint32_t throwable = threadStatic("uncaughtThrowable");
  ASSERT_TRUE(isLiveHandle(throwable));
  EXPECT_EQ(text(bodyClass(objectBody(throwable))->name()), "Boom");
  EXPECT_EQ(objectBody(thrower)[1], 0u) << "the Thread forgot its context";
  EXPECT_FALSE(context->inUse);

  // The pass goes on after a handler that throws: the sleeper, started
  // first, comes after the thrower in the context list.
  threadStatic("rethrow") = 1;
  uint32_t sleeper = startSleeper(-1);
  uint32_t second = start("Thrower");
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(threadStatic("uncaughtThread"), second);
  EXPECT_EQ(field(sleeper, "slices"), 1u);
}

// The Cache natives of one word in and out run in place, without a frame,
// yet their call is a yield point as any native's.
TEST_F(SchedulerTest, AnInPlaceCacheNativeThatAsksToYieldEndsTheSlice) {
  VmLockGuard vm;
  ClassRecord* savedCache = std::exchange(coreClasses().cache, classNamed("ixo/sys/Cache"));
  uint32_t looper = start("CacheLooper");
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(looper, "calls"), 1u) << "the slice ended after the first call";
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(looper, "calls"), 2u);
  coreClasses().cache = savedCache;
}

// When uncaughtException runs, the Thread has already given up its
// context: it is no longer alive.
TEST_F(SchedulerTest, AThreadEndedByAnExceptionIsNoLongerAliveInUncaughtException) {
  VmLockGuard vm;
  start("Thrower");
  threadStatic("uncaughtContext") = 12345;
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(threadStatic("uncaughtContext"), 0u);
}

TEST_F(SchedulerTest, ACallbackThreadCallsBackOnceAndFreesItsContextAndHolds) {
  VmLockGuard vm;
  uint32_t target = newInstance(classNamed("Target"));
  uint32_t argument = newInstance(classNamed("java/lang/Object"));
  NativeFunction startCallback = nullptr;
  for (const NativeMethodEntry& entry : threadNatives()) {
    if (entry.key == kStartCallbackThreadKey) startCallback = entry.function;
  }
  ASSERT_NE(startCallback, nullptr);
  uint32_t args[] = {target, argument};
  ASSERT_EQ(startCallback(args), 1u);
  VmThread* context = threadContexts().head;
  ASSERT_EQ(context->kind, ThreadKind::kCallback);
  EXPECT_EQ(schedulerState().held, (std::vector<uint32_t>{target, argument}));

  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(target, "calls"), 1u);
  EXPECT_EQ(field(target, "argument"), argument);
  EXPECT_FALSE(context->inUse);
  EXPECT_TRUE(schedulerState().held.empty());
  EXPECT_EQ(pass(), kIdleWaitMillis);
  EXPECT_EQ(field(target, "calls"), 1u);

  // The free context serves the next thread, as a Thread again.
  uint32_t sleeper = startSleeper(-1);
  EXPECT_EQ(threadOfObject(sleeper), context);
  EXPECT_EQ(context->kind, ThreadKind::kThread);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(sleeper, "slices"), 1u);
}

// ---- Posted objects ----

TEST_F(SchedulerTest, APostedObjectWakesItsWaitersOnlyInAPassWhereItsMonitorIsFree) {
  VmLockGuard vm;
  uint32_t lock = newInstance(classNamed("java/lang/Object"));
  uint32_t waiter = start("Waiter", [lock](uint32_t object) { field(object, "lock") = lock; });
  EXPECT_EQ(pass(), 0);
  VmThread* thread = threadOfObject(waiter);
  ASSERT_EQ(thread->state, ThreadState::kWaiting);
  ObjectMonitor* monitor = getObjectMonitor(lock);
  ASSERT_EQ(monitor->owner, nullptr);

  VmThread holder;
  ASSERT_EQ(enterMonitor(&holder, monitor), MonitorEntry::kAcquired);
  nativeInterfacePost(lock);
  for (int owned = 0; owned < 2; ++owned) {
    pass();
    EXPECT_EQ(thread->state, ThreadState::kWaiting);
    EXPECT_EQ(field(waiter, "woken"), 0u);
    SchedulerState& scheduler = schedulerState();
    EXPECT_EQ(scheduler.queues[scheduler.current], std::vector<uint32_t>{lock}) << "kept for the next pass";
  }

  exitMonitor(&holder, monitor);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(field(waiter, "woken"), 1u) << "woken and run in the same pass";
  EXPECT_FALSE(thread->inUse);
  EXPECT_EQ(monitor->owner, nullptr);
  EXPECT_TRUE(schedulerState().queues[0].empty() && schedulerState().queues[1].empty());
}

// ---- The SystemThread's loop ----

TEST_F(SchedulerTest, AnIdleLoopWakesAtOnceWhenAThreadIsStarted) {
  wakeScheduler();
  LoopThread loop;
  // The loop holds the VmLock except while it waits for the wake event or
  // hands the lock over to a waiting thread. Once it has consumed the wake
  // flag, holding the lock while the loop does not wait for it means the
  // loop waits for the event.
  auto loopIdles = [] {
    EventLockGuard hold(schedulerState().lock);
    return !schedulerState().wakeFlag && vmLock().waiters() == 0;
  };
  vmLock().enter();
  while (!loopIdles()) {
    vmLock().leave();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vmLock().enter();
  }
  start("ixo/test/Spinner");
  vmLock().leave();
  EXPECT_TRUE(eventually([] { return spinnerTicks > 0; }));
}

TEST_F(SchedulerTest, AThreadWaitingForTheVmLockGetsItBetweenPassesWhileGreenThreadsRun) {
  {
    VmLockGuard vm;
    start("ixo/test/Spinner");
  }
  LoopThread loop;
  ASSERT_TRUE(eventually([] { return spinnerTicks > 0; }));
  std::atomic<bool> visited{false};
  int ticksSeen = 0;
  VmThread* runningSeen = nullptr;
  std::thread visitor([&] {
    VmLockGuard vm;
    ticksSeen = spinnerTicks;
    runningSeen = threadContexts().running;
    visited = true;
  });
  EXPECT_TRUE(eventually([&] { return visited.load(); }));
  if (visited) {
    EXPECT_EQ(runningSeen, nullptr) << "no slice was under way";
    EXPECT_TRUE(eventually([&] { return spinnerTicks > ticksSeen + 1; })) << "the passes go on";
  }
  loop.stop();
  visitor.join();
}

}  // namespace
}  // namespace ixo
