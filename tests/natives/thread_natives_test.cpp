/*
 * Drives the thread natives through their rows, looking each key up in threadNatives() and passing
 * argument words as compiled code would, with each 64-bit time split into a low and a high word.
 * The fixture defines a Thread class with one int field and swaps the process-wide thread
 * contexts, wake flag, system slot, yield request and held list for fresh ones, so no test
 * inherits scheduler state. TearDown puts each of them back. Most tests call running() first to
 * put the green thread into the state of a running slice. They then call one native and check the
 * pending exception, the thread's state, deadline and queue, and whether a yield was asked for.
 */
#include "natives/thread_natives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../vm/machine_fixture.h"
#include "platform/thread.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"

namespace ixo {
namespace {

using classtest::ClassWriter;

// Keys of the rows these tests call. call() matches them against threadNatives() and fails the
// test when no row has the key.
constexpr uint32_t kThreadStart = 0x7e90e20a;
constexpr uint32_t kThreadSleep = 0x7e9005e2;
constexpr uint32_t kThreadInterrupt = 0x7e90fcd5;
constexpr uint32_t kIsSystemThread = 0xf40a81e6;
constexpr uint32_t kMonitorNotify = 0x7e50e68a;
constexpr uint32_t kMonitorWait = 0x7e50d24a;
constexpr uint32_t kCurrentTimeMillis = 0x89d0e5d4;

// A handle word that names no live object. The notify case that uses it expects
// VirtualMachineError with the no-monitor message.
constexpr uint32_t kDeadHandle = 0x7FFFFFF0;
constexpr uint32_t kStartCallbackThread = 0xf40a5631;
// A time in ms that no deadline can add to the clock: Long.MAX_VALUE.
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// Runs the first row whose key matches, with args as the argument words. data() is passed without
// a length, so args must hold every word the native reads. An unknown key records a failure and
// answers 0 so that the test can go on.
uint32_t call(uint32_t key, std::vector<uint32_t> args) {
  for (const NativeMethodEntry& entry : threadNatives()) {
    if (entry.key == key) return entry.function(args.data());
  }
  ADD_FAILURE() << "no thread native " << std::hex << key;
  return 0;
}

// The low word is sent first. For -1 both words are 0xFFFFFFFF. For kForever the low word is
// 0xFFFFFFFF and the high word is 0x7FFFFFFF. The cast to uint64_t before the shift keeps the sign
// bit from being shifted in.
uint32_t low(int64_t value) { return static_cast<uint32_t>(value); }
uint32_t high(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32); }

// An interruptible blocking call that records its cancellations.
class CancelRecorder : public NativeCallHandler {
 public:
  // With interruptible set, an interrupt of a thread blocked in this call reaches cancel(). The
  // test then reads cancels to see that the call was cancelled and the thread was not flagged.
  CancelRecorder() : NativeCallHandler(0x7e57ee01) { interruptible = true; }
  void cancel() override { ++cancels; }
  int cancels = 0;
};

// A Thread class with its context field and the exceptions the natives
// raise; the system Thread, two started green threads and a Thread that
// never started. The process's contexts, wake flag and Thread statics are
// set aside and put back.
class ThreadNativesTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    // No rows are bound into the machine; call() reaches the natives through threadNatives()
    // directly.
    setUpMachine(NativeRows());
    defineCoreClasses();
    // Each exception the natives may raise is defined, so that raising it finds a class.
    for (const char* name : {"java/lang/InterruptedException", "java/lang/IllegalMonitorStateException",
                             "java/lang/VirtualMachineError", "ixo/sys/InvalidThreadException"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    ClassWriter writer("java/lang/Thread");
    // The only field, held in body word 1 after the class word; the code below reads and writes it
    // as objectBody(...)[1].
    writer.addField(0, "context", "I");
    ClassRecord* threadClass = define("java/lang/Thread", writer.bytes());
    ASSERT_NE(threadClass, nullptr);

    // Each exchange saves the process value and installs a clean one, so that contexts or monitors
    // left by other tests cannot make a thread look busy.
    savedContexts_ = std::exchange(threadContexts(), ThreadContexts{});
    savedWakeFlag_ = std::exchange(schedulerState().wakeFlag, false);
    // isSystemThread compares against the object this slot points at; here that is systemSlot_,
    // which holds system_.
    savedSystemSlot_ = std::exchange(interpreterState().threadSystemSlot, &systemSlot_);
    savedYield_ = std::exchange(yieldRequest().requested, false);
    savedHeld_ = std::exchange(schedulerState().held, {});
    releaseMonitors();

    system_ = newInstance(threadClass);
    // The context word stores the context index plus one, so the 0 left in a fresh Thread such as
    // unstarted_ reads as no context.
    objectBody(system_)[1] = systemThreadContext()->index + 1;
    systemSlot_ = system_;
    for (uint32_t* green : {&green_, &otherGreen_}) {
      *green = newInstance(threadClass);
      // Each green Thread gets a context of its own, so green() and threadOfObject(otherGreen_)
      // return different threads.
      ASSERT_TRUE(startVmThread(*green));
    }
    unstarted_ = newInstance(threadClass);
    lock_ = newInstance(findLoadedClass(classlib::kObject));
    // Starting the threads can set the wake flag, so it is cleared; a test then sees only what its
    // own native sets.
    schedulerState().wakeFlag = false;
  }

  void TearDown() override {
    releaseMonitors();
    // Contexts allocated during the test are freed before the saved table is put back over them.
    releaseThreadContexts();
    threadContexts() = savedContexts_;
    schedulerState().wakeFlag = savedWakeFlag_;
    interpreterState().threadSystemSlot = savedSystemSlot_;
    yieldRequest().requested = savedYield_;
    schedulerState().held = savedHeld_;
    MachineTest::TearDown();
  }

  VmThread* green() { return threadOfObject(green_); }

  // The green thread as it is while its slice runs: the running one,
  // runnable, not ready, without a deadline, in no queue (the scheduler
  // takes a joiner or waiter out of its queue before its next slice).
  void running(VmThread* thread) {
    // A joiner or waiter left queued by an earlier case is taken out first. Otherwise the queue
    // would still point at a thread that the next case treats as running.
    if (thread->queue != nullptr) thread->queue->remove(thread);
    threadContexts().running = thread;
    thread->ready = false;
    thread->state = ThreadState::kRunnable;
    setDeadline(thread, kNoDeadline);
    thread->interrupted = false;
    thread->interruptOnResume = false;
    // Cleared so that each case sees only the yield its own call asks for.
    yieldRequest().requested = false;
  }

  // The deadline of a sleep or wait of `millis` that began between the
  // clock readings `before` and `after`: none for a negative time, the
  // clock's largest time for one too long to add.
  static void expectDeadline(const VmThread* thread, int64_t millis, int64_t before, int64_t after) {
    // The start time falls between the two clock readings, so a correct deadline lies in [before +
    // millis, after + millis]. For example, millis 250 with readings 1000 and 1001 allows 1250 or
    // 1251.
    if (millis < 0) {
      EXPECT_FALSE(thread->hasDeadline());
    } else if (millis == kForever) {
      EXPECT_EQ(thread->deadline, kForever);
    } else {
      EXPECT_GE(thread->deadline, before + millis);
      EXPECT_LE(thread->deadline, after + millis);
    }
  }

  // Clears whatever was raised, so that a failure in one case does not leak into the next.
  void expectNothingRaised(const std::string& what) {
    EXPECT_FALSE(exceptionPending()) << what << ": " << pendingFailure().className;
    clearPendingException();
  }

  // Handles made in SetUp: green_ and otherGreen_ have started contexts, unstarted_ has none, and
  // lock_ is a plain Object used as a monitor.
  uint32_t system_ = 0;
  uint32_t green_ = 0;
  uint32_t otherGreen_ = 0;
  uint32_t unstarted_ = 0;
  uint32_t lock_ = 0;

 private:
  // The word threadSystemSlot points at while a test runs.
  uint32_t systemSlot_ = 0;
  ThreadContexts savedContexts_;
  bool savedWakeFlag_ = false;
  uint32_t* savedSystemSlot_ = nullptr;
  bool savedYield_ = false;
  std::vector<uint32_t> savedHeld_;
};

// ---- Sleep, yield and join ----

TEST_F(ThreadNativesTest, AYieldOfTheSystemThreadOrAThreadWithoutContextReturnsAtOnce) {
  struct Case {
    uint32_t thread;
    int64_t millis;
    uint32_t word;
    const char* raised;
  };
  // As the cases show, millis 0 with word 0 is a yield, and any other pairing counts as a sleep,
  // which a Thread without a green context cannot do.
  const Case cases[] = {
      {system_, 0, 0, nullptr},
      {unstarted_, 0, 0, nullptr},
      // Anything but a yield needs a green thread.
      {system_, 0, 1, "ixo/sys/InvalidThreadException"},
      {system_, 10, 0, "ixo/sys/InvalidThreadException"},
      {unstarted_, -1, 1, "ixo/sys/InvalidThreadException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thread << " " << c.millis << " " << c.word);
    // Argument words are the Thread, millis low, millis high, the word, and the Thread to join (0
    // for none). The native always answers 0.
    EXPECT_EQ(call(kThreadSleep, {c.thread, low(c.millis), high(c.millis), c.word, 0}), 0u);
    if (c.raised == nullptr) {
      expectNothingRaised("yield");
    } else {
      expectPending(c.raised, "");
      clearPendingException();
    }
    // Whether the call succeeds or raises, the system context is never parked and no switch is
    // asked for.
    EXPECT_FALSE(yieldRequest().requested);
    EXPECT_EQ(systemThreadContext()->state, ThreadState::kRunnable);
  }
}

TEST_F(ThreadNativesTest, SleepParksTheGreenThreadUntilItsDeadlineOrTheEndOfTheJoinedThread) {
  struct Case {
    int64_t millis;
    uint32_t word;
    bool join;
    ThreadState state;
  };
  const Case cases[] = {
      {-1, 1, false, ThreadState::kSleeping},  // until interrupted
      {0, 0, false, ThreadState::kSleeping},   // a yield: due at the next pass
      {250, 1, false, ThreadState::kSleeping},
      {kForever, 1, false, ThreadState::kSleeping},
      {-1, 1, true, ThreadState::kJoining},
      {100, 1, true, ThreadState::kJoining},
  };
  VmThread* thread = green();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.millis << " " << c.word << " " << c.join);
    // Resets the thread before each case, because the previous case left it sleeping or joining.
    running(thread);
    // A join records the joined Thread here. Zeroing the field first shows that the call itself
    // set it.
    thread->secondObject = 0;
    uint32_t joined = c.join ? otherGreen_ : 0;
    int64_t before = static_cast<int64_t>(tickMillis());
    EXPECT_EQ(call(kThreadSleep, {green_, low(c.millis), high(c.millis), c.word, joined}), 0u);
    int64_t after = static_cast<int64_t>(tickMillis());
    expectNothingRaised("sleep");
    // Every sleep, yield and join asks the scheduler to switch away from the running thread.
    EXPECT_TRUE(yieldRequest().requested);
    EXPECT_EQ(thread->state, c.state);
    EXPECT_EQ(thread->secondObject, joined);
    expectDeadline(thread, c.millis, before, after);
  }
}

// Only the running green thread can give up the processor: a sleep, yield
// or join asked for another Thread, or from the system context (a direct
// call, which must never hold up the SystemThread), raises and leaves every
// thread as it was.
TEST_F(ThreadNativesTest, SleepingOutsideTheRunningGreenThreadRaisesAndChangesNoThread) {
  struct Case {
    const char* what;
    bool inOtherThread;
    int64_t millis;
    uint32_t word;
    bool join;
  };
  const Case cases[] = {
      {"system context sleeps", false, 100, 1, false}, {"system context sleeps forever", false, -1, 1, false},
      {"system context yields", false, 0, 0, false},   {"system context joins", false, -1, 1, true},
      {"other thread sleeps", true, 100, 1, false},    {"other thread joins", true, 100, 1, true},
  };
  VmThread* thread = green();
  VmThread* other = threadOfObject(otherGreen_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running(thread);
    // A deadline no case would set, so the check below shows that the failed call left it alone.
    setDeadline(thread, 12345);
    // The running thread is the other green thread, or nullptr for the system context, so green_
    // is never the one running.
    threadContexts().running = c.inOtherThread ? other : nullptr;
    uint32_t joined = c.join ? otherGreen_ : 0;
    EXPECT_EQ(call(kThreadSleep, {green_, low(c.millis), high(c.millis), c.word, joined}), 0u);
    expectPending("ixo/sys/InvalidThreadException", "");
    clearPendingException();
    EXPECT_EQ(thread->state, ThreadState::kRunnable);
    EXPECT_EQ(thread->deadline, 12345);
    EXPECT_EQ(thread->secondObject, 0u);
    EXPECT_EQ(other->state, ThreadState::kRunnable);
    EXPECT_FALSE(yieldRequest().requested);
  }
}

TEST_F(ThreadNativesTest, APendingInterruptMakesSleepRaiseAtOnceAndIsCleared) {
  VmThread* thread = green();
  // Checked for both a timed sleep and a yield: each tests the interrupt before parking.
  for (int64_t millis : {int64_t{100}, int64_t{0}}) {
    running(thread);
    thread->interrupted = true;
    thread->interruptOnResume = true;
    EXPECT_EQ(call(kThreadSleep, {green_, low(millis), high(millis), 0, 0}), 0u);
    expectPending("java/lang/InterruptedException", "");
    clearPendingException();
    // Raising consumes the interrupt: both flags are cleared and the thread stays runnable.
    EXPECT_FALSE(thread->interrupted);
    EXPECT_FALSE(thread->interruptOnResume);
    EXPECT_EQ(thread->state, ThreadState::kRunnable);
    EXPECT_FALSE(yieldRequest().requested);
  }
}

// ---- Interrupts ----

TEST_F(ThreadNativesTest, AnInterruptMakesTheThreadReadyUnlessItWaitsForAMonitorOrAWorker) {
  struct Case {
    ThreadState state;
    bool ready;
    bool interruptOnResume;
  };
  // A thread entering or reacquiring a monitor, or inside a running native call, is not readied.
  // Sleeping, joining and waiting threads are readied and marked interruptOnResume.
  const Case cases[] = {
      {ThreadState::kRunnable, true, false},     {ThreadState::kSleeping, true, true},
      {ThreadState::kJoining, true, true},       {ThreadState::kEntering, false, false},
      {ThreadState::kWaiting, true, true},       {ThreadState::kReacquiring, false, false},
      {ThreadState::kNativeParked, true, false}, {ThreadState::kNativeRunning, false, false},
  };
  VmThread* thread = green();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    running(thread);
    thread->state = c.state;
    schedulerState().wakeFlag = false;
    // Words are the Thread, a clear flag and an interrupt flag. The answer 1 comes from a Thread
    // that has a context.
    EXPECT_EQ(call(kThreadInterrupt, {green_, 0, 1}), 1u);
    EXPECT_TRUE(thread->interrupted);
    EXPECT_EQ(thread->ready, c.ready);
    EXPECT_EQ(thread->interruptOnResume, c.interruptOnResume);
    // The scheduler is woken in every case, even where the thread is not readied.
    EXPECT_TRUE(schedulerState().wakeFlag);
  }
  // The system Thread and a Thread without context are not interrupted.
  for (uint32_t other : {system_, unstarted_}) EXPECT_EQ(call(kThreadInterrupt, {other, 0, 1}), 0u);
  EXPECT_FALSE(systemThreadContext()->interrupted);
  expectNothingRaised("interrupt");
}

TEST_F(ThreadNativesTest, AnInterruptOfAnInterruptibleBlockingCallOnlyCancelsTheCall) {
  VmThread* thread = green();
  for (ThreadState state : {ThreadState::kNativeParked, ThreadState::kNativeRunning}) {
    CancelRecorder blocking;
    running(thread);
    thread->state = state;
    // An interruptible pending call takes the interrupt in place of the thread's flag, in both
    // native states.
    thread->pendingNativeCall = &blocking;
    EXPECT_EQ(call(kThreadInterrupt, {green_, 0, 1}), 1u);
    EXPECT_EQ(blocking.cancels, 1);
    EXPECT_FALSE(thread->interrupted);
    EXPECT_FALSE(thread->ready);
    // Cleared before blocking goes out of scope, so the context is left with no pointer to a
    // destroyed handler.
    thread->pendingNativeCall = nullptr;
  }
}

TEST_F(ThreadNativesTest, TestingTheInterruptFlagWithClearAnswersOneOnceThenZero) {
  // Words after the Thread are the clear flag and the interrupt flag. {0,1} sets the flag and
  // answers 1, {0,0} only reads it, and {1,0} reads and clears it, so the second {1,0} and the
  // {0,0} after it both answer 0.
  ASSERT_EQ(call(kThreadInterrupt, {green_, 0, 1}), 1u);
  EXPECT_EQ(call(kThreadInterrupt, {green_, 0, 0}), 1u);
  EXPECT_EQ(call(kThreadInterrupt, {green_, 0, 0}), 1u) << "a test without clear keeps the flag";
  EXPECT_EQ(call(kThreadInterrupt, {green_, 1, 0}), 1u);
  EXPECT_EQ(call(kThreadInterrupt, {green_, 1, 0}), 0u);
  EXPECT_EQ(call(kThreadInterrupt, {green_, 0, 0}), 0u);
  // Threads without a green context always answer 0.
  for (uint32_t other : {system_, unstarted_}) EXPECT_EQ(call(kThreadInterrupt, {other, 1, 0}), 0u);
}

// ---- Monitors ----

TEST_F(ThreadNativesTest, MonitorMisuseRaisesTheMonitorErrors) {
  enum Native { kNotify, kWait };
  enum Owner { kNobody, kOther, kCaller };
  struct Case {
    const char* what;
    Native native;
    uint32_t object;
    bool inGreenThread;
    Owner owner;
    const char* raised;
    const char* message;
  };
  const Case cases[] = {
      {"notify null", kNotify, 0, true, kNobody, "java/lang/VirtualMachineError", "No monitor for object"},
      {"wait null", kWait, 0, true, kNobody, "java/lang/VirtualMachineError", "No monitor for object"},
      {"notify dead", kNotify, kDeadHandle, false, kNobody, "java/lang/VirtualMachineError", "No monitor for object"},
      {"wait free", kWait, lock_, true, kNobody, "java/lang/IllegalMonitorStateException", ""},
      {"wait owned", kWait, lock_, true, kOther, "java/lang/IllegalMonitorStateException", ""},
      {"notify owned", kNotify, lock_, true, kOther, "java/lang/IllegalMonitorStateException", ""},
      {"notify free", kNotify, lock_, false, kNobody, "java/lang/IllegalMonitorStateException", ""},
      {"wait system", kWait, lock_, false, kCaller, "ixo/sys/InvalidThreadException", ""},
      // The system context never waits, whether it owns the monitor or not.
      {"wait system free", kWait, lock_, false, kNobody, "ixo/sys/InvalidThreadException", ""},
  };
  VmThread* thread = green();
  VmThread* other = threadOfObject(otherGreen_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running(thread);
    // nullptr stands for a direct call from the system context.
    threadContexts().running = c.inGreenThread ? thread : nullptr;
    ObjectMonitor* monitor = getObjectMonitor(lock_);
    VmThread* owner = c.owner == kOther ? other : c.owner == kCaller ? currentVmThread() : nullptr;
    *monitor = ObjectMonitor{};
    if (owner != nullptr) {
      ASSERT_EQ(enterMonitor(owner, monitor), MonitorEntry::kAcquired);
    }
    // Notify words are the object and an all flag. Wait words are the object, millis low, millis
    // high, a further word, and the forever flag. Both natives answer 0 even when they raise.
    EXPECT_EQ(c.native == kNotify ? call(kMonitorNotify, {c.object, 1})
                                  : call(kMonitorWait, {c.object, 0, 0, 0, 1}),
              0u);
    threadContexts().running = nullptr;
    expectPending(c.raised, c.message);
    clearPendingException();
    // A failed call leaves the owner as it was. In "notify owned", for example, the other thread
    // still owns the monitor.
    EXPECT_EQ(monitor->owner, owner);
    EXPECT_EQ(thread->state, ThreadState::kRunnable);
    EXPECT_FALSE(yieldRequest().requested);
  }
}

// wait gives the monitor up whatever its count and joins the wait set; a
// wait of 0 ms is due at the next pass, a negative one or the forever form
// has no deadline.
TEST_F(ThreadNativesTest, WaitGivesUpTheMonitorUntilItsDeadline) {
  struct Case {
    int64_t millis;
    bool forever;
  };
  // {250, true} carries a time but also the forever flag, so, like -1, it ends with no deadline.
  const Case cases[] = {{0, false}, {250, false}, {-1, false}, {250, true}, {kForever, false}};
  VmThread* thread = green();
  ObjectMonitor* monitor = getObjectMonitor(lock_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.millis << " " << c.forever);
    running(thread);
    *monitor = ObjectMonitor{};
    enterMonitor(thread, monitor);
    // Entered twice, so the wait must give up a count of 2 and keep it in savedCount.
    enterMonitor(thread, monitor);
    int64_t before = static_cast<int64_t>(tickMillis());
    // The nonzero fourth word does not move the deadline checked below.
    EXPECT_EQ(call(kMonitorWait, {lock_, low(c.millis), high(c.millis), 999, c.forever ? 1u : 0u}), 0u);
    int64_t after = static_cast<int64_t>(tickMillis());
    expectNothingRaised("wait");
    EXPECT_EQ(thread->state, ThreadState::kWaiting);
    EXPECT_EQ(thread->awaitedMonitor, monitor);
    EXPECT_EQ(monitor->waitSet.first, thread);
    EXPECT_EQ(thread->savedCount, 2);
    EXPECT_EQ(monitor->owner, nullptr);
    EXPECT_TRUE(yieldRequest().requested);
    // The forever form is checked as -1, which expectDeadline reads as no deadline.
    expectDeadline(thread, c.forever ? -1 : c.millis, before, after);
  }
}

// Waiters queue to own the monitor again in the order they waited, ahead
// of a thread entering afresh, each with its own count.
TEST_F(ThreadNativesTest, NotifyWakesTheWaitersInTheOrderTheyWaited) {
  ObjectMonitor* monitor = getObjectMonitor(lock_);
  VmThread* first = green();
  VmThread* second = threadOfObject(otherGreen_);
  // A third Thread of the same class, found through the class of green_'s body.
  uint32_t thirdObject = newInstance(bodyClass(objectBody(green_)));
  ASSERT_TRUE(startVmThread(thirdObject));
  VmThread* third = threadOfObject(thirdObject);
  // Distinct entry counts let the final checks show that each waiter gets back its own count.
  int32_t counts[] = {1, 3, 2};
  VmThread* waiters[] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    running(waiters[i]);
    // Each waiter enters its number of times and then waits forever, in the order first, second,
    // third.
    for (int count = 0; count < counts[i]; ++count) enterMonitor(waiters[i], monitor);
    call(kMonitorWait, {lock_, 0, 0, 0, 1});
    expectNothingRaised("wait");
  }
  // The system Thread's direct call owns the monitor and notifies one, then
  // all; a thread queues to enter meanwhile.
  VmThread* notifier = systemThreadContext();
  // Notify needs an owner; here it is the system context, since running is set to nullptr next.
  ASSERT_EQ(enterMonitor(notifier, monitor), MonitorEntry::kAcquired);
  threadContexts().running = nullptr;
  // The all flag 0 moves only the oldest waiter to reacquiring, and the others keep waiting.
  EXPECT_EQ(call(kMonitorNotify, {lock_, 0}), 0u);
  EXPECT_EQ(first->state, ThreadState::kReacquiring);
  EXPECT_EQ(second->state, ThreadState::kWaiting);
  // A context that never waited. It queues to enter while the first waiter is already reacquiring.
  VmThread entrant;
  ASSERT_EQ(enterMonitor(&entrant, monitor), MonitorEntry::kQueued);
  // The all flag 1 moves the remaining waiters out, leaving the wait set empty.
  EXPECT_EQ(call(kMonitorNotify, {lock_, 1}), 0u);
  EXPECT_TRUE(monitor->waitSet.empty());
  expectNothingRaised("notify");
  EXPECT_EQ(call(kMonitorNotify, {lock_, 1}), 0u) << "an empty wait set";
  expectNothingRaised("notify");

  // Releasing hands the monitor to the first reacquirer. The loop's exits then pass it down the
  // waiters in wait order, and the entrant gets it last.
  exitMonitor(notifier, monitor);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(monitor->owner, waiters[i]);
    EXPECT_EQ(monitor->count, counts[i]);
    EXPECT_EQ(waiters[i]->state, ThreadState::kRunnable);
    EXPECT_TRUE(waiters[i]->ready);
    for (int count = 0; count < counts[i]; ++count) exitMonitor(waiters[i], monitor);
  }
  EXPECT_EQ(monitor->owner, &entrant);
}

// ---- Starting threads, the system Thread and the clock ----

TEST_F(ThreadNativesTest, StartGivesTheThreadAReadyContextAndWakesTheScheduler) {
  // Start answers 0 whether or not it starts anything.
  EXPECT_EQ(call(kThreadStart, {unstarted_}), 0u);
  VmThread* thread = threadOfObject(unstarted_);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->threadObject, unstarted_);
  EXPECT_EQ(thread->kind, ThreadKind::kThread);
  // The context is ready to be scheduled but has not begun to run, so started stays false.
  EXPECT_TRUE(thread->inUse && thread->ready && !thread->started);
  EXPECT_TRUE(schedulerState().wakeFlag);
}

// Field 1 is written only in a Thread: anything else starts nothing and
// keeps its words.
TEST_F(ThreadNativesTest, StartingWhatIsNotAThreadStartsNothing) {
  uint32_t array = newArray(kTypeInt, 1);
  ASSERT_NE(array, 0u);
  size_t contexts = threadContexts().table.size();
  // Only a Thread may have field 1 written. An Object, an int array and null gain no context.
  for (uint32_t object : {lock_, array, 0u}) {
    EXPECT_EQ(call(kThreadStart, {object}), 0u);
    EXPECT_EQ(threadContexts().table.size(), contexts);
  }
  // An unchanged type code and length show that start wrote nothing into the array's body.
  EXPECT_EQ(arrayHeader(objectBody(array))->typeCode, kTypeInt);
  EXPECT_EQ(arrayHeader(objectBody(array))->length, 1);
  EXPECT_FALSE(schedulerState().wakeFlag);
}

// A callback thread takes the first free context, whatever a thread left
// in it, and holds its target and argument until it has run.
TEST_F(ThreadNativesTest, ACallbackThreadReadiesAFreeContextAndHoldsItsTargetAndArgument) {
  VmThread* reused = green();
  // The green context is freed and then dirtied, so the test can see which fields the callback
  // start resets.
  freeThreadContext(reused);
  reused->started = true;
  reused->state = ThreadState::kSleeping;
  reused->interruptOnResume = true;
  reused->registers.stack.depth = 7;
  size_t contexts = threadContexts().table.size();
  // Words are the target and the argument. The answer 1 reports that a context was readied.
  EXPECT_EQ(call(kStartCallbackThread, {lock_, unstarted_}), 1u);
  EXPECT_EQ(threadContexts().table.size(), contexts) << "no new context";
  EXPECT_EQ(reused->kind, ThreadKind::kCallback);
  EXPECT_EQ(reused->threadObject, lock_);
  EXPECT_EQ(reused->secondObject, unstarted_);
  EXPECT_TRUE(reused->inUse && reused->ready);
  EXPECT_FALSE(reused->started || reused->interruptOnResume);
  EXPECT_EQ(reused->state, ThreadState::kRunnable);
  EXPECT_EQ(reused->registers.stack.depth, 0u);
  // Both objects are kept in held, in argument order.
  EXPECT_EQ(schedulerState().held, (std::vector<uint32_t>{lock_, unstarted_}));
  EXPECT_TRUE(schedulerState().wakeFlag);
}

TEST_F(ThreadNativesTest, OnlyTheThreadInTheStaticSystemIsTheSystemThread) {
  EXPECT_EQ(call(kIsSystemThread, {system_}), 1u);
  EXPECT_EQ(call(kIsSystemThread, {green_}), 0u);
  EXPECT_EQ(call(kIsSystemThread, {0}), 0u);
  // With no slot set, no Thread is the system Thread.
  interpreterState().threadSystemSlot = nullptr;
  EXPECT_EQ(call(kIsSystemThread, {system_}), 0u);
}

TEST_F(ThreadNativesTest, CurrentTimeMillisIsTheWallClockInTwoWords) {
  uint32_t first = call(kCurrentTimeMillis, {});
  // The native answers the low word and leaves the high word in NativeResult::words[1].
  int64_t millis = static_cast<int64_t>(uint64_t{first} | uint64_t{NativeResult::words[1]} << 32);
  // Allows one minute of difference from the host clock.
  EXPECT_NEAR(static_cast<double>(millis), static_cast<double>(currentTimeMillis()), 60000.0);
  uint32_t next = call(kCurrentTimeMillis, {});
  // A later reading is never earlier than the first.
  EXPECT_GE(static_cast<int64_t>(uint64_t{next} | uint64_t{NativeResult::words[1]} << 32), millis);
}

}  // namespace
}  // namespace ixo
