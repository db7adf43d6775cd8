#include "vm/exec/native_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../machine_fixture.h"
#include "platform/monitor.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/threads/vm_lock.h"
#include "win32/files.h"
#include "win32/processes.h"
#include "win32/seams.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::MachineTest;

// A core library with the exceptions that blocking calls raise.
std::vector<std::pair<std::string, std::string>> javaSources() {
  std::vector<std::pair<std::string, std::string>> sources = {
      {"Object.java", "package java.lang; public class Object { public Object() {} }"},
      {"String.java", "package java.lang; public final class String { private char[] value; private int interned; }"},
      {"Throwable.java",
       "package java.lang; public class Throwable { private String message; private String stackTrace; }"},
      {"IOException.java", "package java.io; public class IOException extends Exception {}"},
      {"Files.java", "package a; public class Files { static native int read(); }"},
  };
  for (const char* name : {"Exception", "Error", "VirtualMachineError", "InterruptedException"}) {
    std::string superName = name[0] == 'V' ? "Error" : name[0] == 'I' ? "Exception" : "Throwable";
    sources.push_back({std::string(name) + ".java",
                       "package java.lang; public class " + std::string(name) + " extends " + superName + " {}"});
  }
  return sources;
}

// A blocking call whose work runs `body` and whose result words are
// {first, second}.
class TestCall : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = 0x7e570001;
  TestCall() : NativeCallHandler(kPoolId) {}

  void storeResult(uint32_t* words) override {
    words[0] = first;
    words[1] = second;
  }
  void work() override {
    workedOn = std::this_thread::get_id();
    if (body) body(*this);
  }
  void recycle() override {
    body = nullptr;
    NativeCallHandler::recycle();
  }

  std::function<void(TestCall&)> body;
  uint32_t first = 42;
  uint32_t second = 7;
  std::thread::id workedOn;
};

TestCall* newCall(std::function<void(TestCall&)> body = nullptr, bool interruptible = false) {
  TestCall* call = takeNativeCallHandler<TestCall>();
  call->body = std::move(body);
  call->interruptible = interruptible;
  call->first = 42;
  call->second = 7;
  call->workedOn = std::thread::id();
  return call;
}

// Forgets to store its result.
class NoResultCall : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = 0x7e570002;
  NoResultCall() : NativeCallHandler(kPoolId) {}
};

// Completes on the calling thread: with its result, without completing, or
// through the base execute.
class OwnExecuteCall : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = 0x7e570003;
  enum Mode { kCompletes, kStaysPending, kBaseExecute };
  OwnExecuteCall() : NativeCallHandler(kPoolId) { runsOnWorker = false; }

  bool execute(VmThread* caller, bool mayDefer, uint32_t* words) override {
    if (mode == kBaseExecute) return NativeCallHandler::execute(caller, mayDefer, words);
    words[0] = 5;
    words[1] = 6;
    return mode == kCompletes;
  }

  Mode mode = kCompletes;
};

// Holds workers in `work` until opened, counting those that came.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitForEntered(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

// A work that blocks in an interruptible wait until it is interrupted.
struct InterruptibleWait {
  Monitor monitor;
  std::atomic<bool> entered{false};
  std::atomic<int> result{2};

  std::function<void(TestCall&)> body() {
    return [this](TestCall&) {
      entered = true;
      result = monitor.waitForFlag(-1);
    };
  }
};

struct Raised {
  std::string className;
  std::string message;
};

class NativeCallTest : public MachineTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(javaSources(), "-bootclasspath /nonexistent");
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    setUpMachine(NativeRows());
    installExceptionHooks();
  }

  void TearDown() override {
    win32::testSeams().failThreadStarts = 0;
    EXPECT_TRUE(stopNativeCallWorkers());
    threadContexts().running = nullptr;
    for (VmThread* thread : threads_) *thread = freshContext(thread);
    MachineTest::TearDown();
  }

  // A context of a green thread that can suspend, as startVmThread leaves
  // it.
  static VmThread freshContext(VmThread* thread) {
    VmThread fresh;
    fresh.next = thread->next;
    fresh.index = thread->index;
    fresh.registers.stack = thread->registers.stack;
    fresh.registers.stack.depth = 0;
    return fresh;
  }

  // A green thread that parked the call; the caller holds the VmLock.
  VmThread* park(NativeCallHandler* call) {
    VmThread* thread = allocThreadContext();
    *thread = freshContext(thread);
    thread->inUse = true;
    threads_.push_back(thread);
    threadContexts().running = thread;
    EXPECT_EQ(call->call(), 0u);
    threadContexts().running = nullptr;
    EXPECT_EQ(thread->state, ThreadState::kNativeParked);
    EXPECT_EQ(thread->pendingNativeCall, call);
    EXPECT_EQ(thread->registers.pendingCount, -1);
    return thread;
  }

  // Parks the call on a new thread and starts it on a worker.
  VmThread* startOnWorker(NativeCallHandler* call) {
    VmLockGuard vm;
    VmThread* thread = park(call);
    EXPECT_FALSE(startNativeCall(thread, true));
    EXPECT_EQ(thread->state, ThreadState::kNativeRunning);
    return thread;
  }

  // Polls the condition under the VmLock, letting the lock go in between.
  static bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
      {
        VmLockGuard vm;
        if (condition()) return true;
      }
      Sleep(1);
    }
    return false;
  }

  static bool waitUntilRunnable(VmThread* thread) {
    return waitUntil([thread] { return thread->state == ThreadState::kRunnable; });
  }

  // The class and message of the exception pending in the thread, taken
  // out of it; empty texts for none.
  static Raised takeRaised(VmThread* thread) {
    VmLockGuard vm;
    uint32_t handle = std::exchange(thread->registers.pendingException, 0);
    if (handle == 0) return {};
    raiseObject(handle);
    return takePending();
  }

  // Records the native a/Files.read()I as the one the thread parked in, as
  // the interpreter does when the call parks.
  static void recordParkedNative(VmThread* thread) {
    ClassRecord* owner = findClass(classtest::view("a/Files"), 0);
    const MethodRecord* method = owner == nullptr ? nullptr : findMethod(owner, "read", "()I", nullptr);
    ASSERT_NE(method, nullptr);
    thread->registers.parkedNative = const_cast<MethodRecord*>(method);
  }

  static Raised takePending() {
    Raised raised{pendingFailure().className, pendingFailure().message};
    clearPendingException();
    return raised;
  }

  static inline std::unique_ptr<CompiledJava> java;
  std::vector<VmThread*> threads_;
};

TEST_F(NativeCallTest, WithoutASuspendableGreenThreadTheCallRunsInlineAndAnswersAtOnce) {
  enum Caller { kNoGreenThread, kSynchronous, kCannotSuspend };
  for (Caller caller : {kNoGreenThread, kSynchronous, kCannotSuspend}) {
    SCOPED_TRACE(caller);
    VmLockGuard vm;
    VmThread current;
    current.canSuspend = caller != kCannotSuspend;
    threadContexts().running = caller == kNoGreenThread ? nullptr : &current;
    TestCall* call = newCall();
    NativeResult::words[1] = 0;

    EXPECT_EQ(call->call(caller == kSynchronous), 42u);
    threadContexts().running = nullptr;

    EXPECT_EQ(NativeResult::words[1], 7u);
    EXPECT_EQ(call->workedOn, std::this_thread::get_id());
    EXPECT_EQ(current.state, ThreadState::kRunnable);
    EXPECT_EQ(current.pendingNativeCall, nullptr);
    EXPECT_FALSE(exceptionPending());
    // Recycled: the pool hands the same handler out again.
    EXPECT_EQ(takeNativeCallHandler<TestCall>(), call);
    call->recycle();
  }
  EXPECT_EQ(nativeCallWorkerCounts().running, 0);
}

TEST_F(NativeCallTest, AParkedCallCompletesOnAWorkerIntoItsThread) {
  TestCall* call = newCall();
  VmThread* thread = startOnWorker(call);

  ASSERT_TRUE(waitUntilRunnable(thread));
  VmLockGuard vm;
  EXPECT_NE(call->workedOn, std::this_thread::get_id());
  EXPECT_EQ(thread->registers.resultWords[0], 42u);
  EXPECT_EQ(thread->registers.resultWords[1], 7u);
  EXPECT_TRUE(thread->ready);
  EXPECT_EQ(thread->pendingNativeCall, nullptr);
  // The interpreter takes the result words through the pending call.
  EXPECT_EQ(thread->registers.pendingCount, -1);
  EXPECT_EQ(thread->registers.pendingException, 0u);
  EXPECT_FALSE(exceptionPending());
  NativeCallWorkerCounts counts = nativeCallWorkerCounts();
  EXPECT_EQ(counts.idle, 1);
  EXPECT_EQ(counts.busy, 0);
}

TEST_F(NativeCallTest, ErrorsRecordedByWorkAreRaisedInTheCallingThread) {
  struct Case {
    const char* name;
    std::function<void(TestCall&)> record;
    Raised expected;
  };
  const Case cases[] = {
      {"setError with a message beyond ASCII",
       [](TestCall& call) { call.setError("java/lang/VirtualMachineError", u"disk \u00e4 full", -1); },
       {"java/lang/VirtualMachineError", "disk \u00e4 full"}},
      {"setError without a message", [](TestCall& call) { call.setError("java/io/IOException", nullptr, 0); },
       {"java/io/IOException", ""}},
      {"setIOError with a record", [](TestCall& call) { call.setIOError(new IoError(u"no medium", -1)); },
       {"java/io/IOException", "no medium"}},
      {"setLastIOError",
       [](TestCall& call) {
         SetLastError(ERROR_FILE_NOT_FOUND);
         call.setLastIOError(nullptr);
       },
       {"java/io/IOException", "The system cannot find the file specified."}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    VmThread* thread = startOnWorker(newCall(test.record));
    ASSERT_TRUE(waitUntilRunnable(thread));
    Raised raised = takeRaised(thread);
    EXPECT_EQ(raised.className, test.expected.className);
    EXPECT_EQ(raised.message, test.expected.message);
  }
}

TEST_F(NativeCallTest, AnExceptionDeliveredToAThreadCarriesTheThreadsFrames) {
  TestCall* call = newCall([](TestCall& call) { call.setError("java/io/IOException", u"gone", -1); });
  VmThread* thread;
  {
    VmLockGuard vm;
    thread = park(call);
    recordParkedNative(thread);
    ASSERT_FALSE(startNativeCall(thread, true));
  }
  ASSERT_TRUE(waitUntilRunnable(thread));
  VmLockGuard vm;
  const uint32_t* trace = throwableField(thread->registers.pendingException, kThrowableTraceField);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(narrowStringCopy(*trace), " \tat a.Files.read(Files.java:<native method>)\n");
}

TEST_F(NativeCallTest, AHandlerWithoutStoreResultRaisesVirtualMachineError) {
  VmLockGuard vm;
  EXPECT_EQ(takeNativeCallHandler<NoResultCall>()->call(), NativeResult::words[0]);
  Raised raised = takePending();
  EXPECT_EQ(raised.className, "java/lang/VirtualMachineError");
  EXPECT_EQ(raised.message, "NativeCallThread::No return value set.");
}

TEST_F(NativeCallTest, AHandlerWithItsOwnExecuteCompletesOnTheCallingThread) {
  {
    VmLockGuard vm;
    auto* call = takeNativeCallHandler<OwnExecuteCall>();
    call->mode = OwnExecuteCall::kCompletes;
    VmThread* thread = park(call);
    EXPECT_TRUE(startNativeCall(thread, true));
    EXPECT_EQ(thread->state, ThreadState::kRunnable);
    EXPECT_TRUE(thread->ready);
    EXPECT_EQ(thread->pendingNativeCall, nullptr);
    EXPECT_EQ(thread->registers.resultWords[0], 5u);
    EXPECT_EQ(thread->registers.resultWords[1], 6u);
  }
  struct Case {
    OwnExecuteCall::Mode mode;
    const char* message;
  };
  for (Case test : {Case{OwnExecuteCall::kStaysPending, "NativeCallHandler::execute() must return true in this thread."},
                    Case{OwnExecuteCall::kBaseExecute, "Unimplemented NativeCallHandler::execute()"}}) {
    SCOPED_TRACE(test.message);
    VmLockGuard vm;
    auto* call = takeNativeCallHandler<OwnExecuteCall>();
    call->mode = test.mode;
    call->call();
    Raised raised = takePending();
    EXPECT_EQ(raised.className, "java/lang/VirtualMachineError");
    EXPECT_EQ(raised.message, test.message);
  }
}

TEST_F(NativeCallTest, SixSimultaneousCallsLeaveFiveIdleWorkersOnceQuiet) {
  int startedBefore = nativeCallWorkerCounts().started;
  Gate gate;
  std::vector<VmThread*> threads;
  for (int i = 0; i < 6; ++i) threads.push_back(startOnWorker(newCall([&gate](TestCall&) { gate.pass(); })));
  ASSERT_TRUE(gate.waitForEntered(6));
  EXPECT_EQ(nativeCallWorkerCounts().busy, 6);

  gate.open();
  for (VmThread* thread : threads) ASSERT_TRUE(waitUntilRunnable(thread));
  ASSERT_TRUE(waitUntil([] { return nativeCallWorkerCounts().running == 5; }));
  NativeCallWorkerCounts counts = nativeCallWorkerCounts();
  EXPECT_EQ(counts.idle, 5);
  EXPECT_EQ(counts.busy, 0);
  EXPECT_EQ(counts.started - startedBefore, 6);
}

TEST_F(NativeCallTest, InterruptingAnInterruptibleCallEndsItsWaitWithInterruptedException) {
  InterruptibleWait wait;
  TestCall* call = newCall(wait.body(), true);
  VmThread* thread = startOnWorker(call);
  ASSERT_TRUE(waitUntil([&] { return wait.entered.load(); }));
  {
    VmLockGuard vm;
    call->interrupt();
  }
  ASSERT_TRUE(waitUntilRunnable(thread));
  EXPECT_EQ(wait.result, -1);
  Raised raised = takeRaised(thread);
  EXPECT_EQ(raised.className, "java/lang/InterruptedException");
  EXPECT_EQ(raised.message, "");
}

TEST_F(NativeCallTest, AThreadInterruptedBeforeTheCallCancelsOnlyAnInterruptibleOne) {
  for (bool interruptible : {true, false}) {
    SCOPED_TRACE(interruptible);
    std::atomic<bool> worked{false};
    VmThread* thread;
    {
      VmLockGuard vm;
      thread = park(newCall([&worked](TestCall&) { worked = true; }, interruptible));
      thread->interrupted = true;
      // An interruptible call completes at once, without a worker.
      EXPECT_EQ(startNativeCall(thread, true), interruptible);
    }
    ASSERT_TRUE(waitUntilRunnable(thread));
    EXPECT_EQ(worked, !interruptible);
    VmLockGuard vm;
    EXPECT_EQ(thread->interrupted, !interruptible);
    EXPECT_EQ(takeRaised(thread).className, interruptible ? "java/lang/InterruptedException" : "");
  }
}

TEST_F(NativeCallTest, ACallNoWorkerCanTakeFailsInsteadOfWaitingForever) {
  win32::testSeams().failThreadStarts = 1000;
  VmLockGuard vm;
  VmThread* thread = park(newCall());
  // The exception of the code that holds the VmLock is no business of the
  // call's.
  raisePending(kIOException, classlib::name("held"));
  EXPECT_TRUE(startNativeCall(thread, true));
  EXPECT_EQ(takePending().message, "held");
  EXPECT_EQ(thread->state, ThreadState::kRunnable);
  EXPECT_TRUE(thread->ready);
  EXPECT_EQ(thread->pendingNativeCall, nullptr);
  Raised raised = takeRaised(thread);
  EXPECT_EQ(raised.className, "java/lang/VirtualMachineError");
  EXPECT_EQ(raised.message, "NativeCallThread::No worker thread could be started.");
}

TEST_F(NativeCallTest, ACallWhoseWorkerCannotStartWaitsForABusyWorker) {
  Gate gate;
  TestCall* first = newCall([&gate](TestCall&) { gate.pass(); });
  VmThread* firstThread = startOnWorker(first);
  ASSERT_TRUE(gate.waitForEntered(1));
  win32::testSeams().failThreadStarts = 1000;
  TestCall* second = newCall();
  second->first = 9;
  VmThread* secondThread = startOnWorker(second);
  EXPECT_EQ(nativeCallWorkerCounts().queued, 1);

  gate.open();
  ASSERT_TRUE(waitUntilRunnable(firstThread));
  ASSERT_TRUE(waitUntilRunnable(secondThread));
  VmLockGuard vm;
  EXPECT_EQ(secondThread->registers.resultWords[0], 9u);
  EXPECT_EQ(secondThread->registers.pendingException, 0u);
  NativeCallWorkerCounts counts = nativeCallWorkerCounts();
  EXPECT_EQ(counts.queued, 0);
  EXPECT_EQ(counts.running, 1);
}

TEST_F(NativeCallTest, StoppingTheWorkersInterruptsTheirCallsAndEndsEveryWorker) {
  // One worker blocked in a call that is not interruptible, and one idle.
  InterruptibleWait wait;
  VmThread* thread = startOnWorker(newCall(wait.body()));
  ASSERT_TRUE(waitUntil([&] { return wait.entered.load(); }));
  VmThread* done = startOnWorker(newCall());
  ASSERT_TRUE(waitUntilRunnable(done));
  EXPECT_EQ(nativeCallWorkerCounts().idle, 1);

  EXPECT_TRUE(stopNativeCallWorkers());
  NativeCallWorkerCounts counts = nativeCallWorkerCounts();
  EXPECT_EQ(counts.running, 0);
  EXPECT_EQ(counts.idle, 0);
  VmLockGuard vm;
  EXPECT_EQ(thread->state, ThreadState::kRunnable);
  EXPECT_EQ(takeRaised(thread).className, "java/lang/InterruptedException");
}

// A call the stop does not wait for (a library's native, which no cancel
// ends) holds up nothing: its worker is abandoned, and when its work
// returns the call is discarded without completing into its thread.
TEST_F(NativeCallTest, ACallTheStopDoesNotWaitForIsAbandonedAndDiscardedWhenItReturns) {
  static std::atomic<int> discarded{0};
  class UnwaitedCall : public TestCall {
   public:
    UnwaitedCall() { waitedForAtExit = false; }
    void discard() override {
      ++discarded;
      TestCall::discard();
    }
  };
  Gate gate;
  auto* call = new UnwaitedCall;
  call->body = [&](TestCall&) { gate.pass(); };
  VmThread* thread = startOnWorker(call);
  ASSERT_TRUE(gate.waitForEntered(1));
  EXPECT_TRUE(stopNativeCallWorkers(2000));
  EXPECT_EQ(nativeCallWorkerCounts().running, 1);
  gate.open();
  ASSERT_TRUE(waitUntil([] { return nativeCallWorkerCounts().running == 0; }));
  EXPECT_EQ(discarded.load(), 1);
  VmLockGuard vm;
  EXPECT_EQ(thread->state, ThreadState::kNativeRunning) << "nothing completes into the stopped machine";
  // The handler is gone: the thread lets go of it, as the stopped machine's
  // release of its threads does.
  thread->pendingNativeCall = nullptr;
  thread->state = ThreadState::kRunnable;
}

// A worker blocked reading a pipe that brings nothing (standard input that
// never ends) does not hold up the stop: its read is cancelled.
TEST_F(NativeCallTest, StoppingTheWorkersCancelsABlockedRead) {
  HANDLE readEnd;
  HANDLE writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  std::atomic<bool> entered{false};
  std::atomic<BOOL> succeeded{TRUE};
  VmThread* thread = startOnWorker(newCall([&](TestCall&) {
    char byte;
    DWORD got = 0;
    entered = true;
    succeeded = ReadFile(readEnd, &byte, 1, &got, nullptr);
  }));
  ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
  EXPECT_TRUE(stopNativeCallWorkers());
  EXPECT_FALSE(succeeded.load());
  {
    VmLockGuard vm;
    EXPECT_EQ(thread->state, ThreadState::kRunnable);
  }
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
}

}  // namespace
}  // namespace ixo
