#include "vm/exec/method_caller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "natives/reflection_natives.h"
#include "natives/thread_natives.h"
#include "vm/base/word_orders.h"
#include "vm/classes/linker.h"
#include "vm/exec/recycle_cache.h"
#include "vm/exec/reflected_call.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;

constexpr uint32_t kVmMethodCallDone = 0xd1ddcd94;

// The methods called into.
const std::pair<std::string, std::string> kTarget = {
    "Target.java",
    "package test;\n"
    "public class Target {\n"
    "  public static long mix(double d, int i) { return (long) (d * 10) + i; }\n"
    "  public static int fail(String message) { throw new IllegalStateException(message); }\n"
    "  public String greet(String whom) { return \"hello \" + whom; }\n"
    "  public static long j() { return 0; }\n"
    "  public static double d() { return 0; }\n"
    "  public static float f() { return 0; }\n"
    "  public static Object l() { return null; }\n"
    "  public static boolean z() { return false; }\n"
    "  public static byte b() { return 0; }\n"
    "  private static int secret(int x) { return x + 1; }\n"
    "  int base;\n"
    "  public Target() {}\n"
    "  Target(int base) { this.base = base; }\n"
    "  int plus(int x) { return base + x; }\n"
    "}\n"};

// A VmMethodCall in place of the library's that records the fields the
// machine filled, answers with what the test set and completes at once
// unless told to hold the call.
const std::pair<std::string, std::string> kRecordingCall = {
    "VmMethodCall.java",
    "package ixo.nativeaccess;\n"
    "import ixo.sys.Wrapper;\n"
    "public final class VmMethodCall {\n"
    "  private int completion;\n"
    "  private Wrapper result;\n"
    "  private Throwable exception;\n"
    "  private Object unused4;\n"
    "  private Object unused5;\n"
    "  private Class type;\n"
    "  private String name;\n"
    "  private String descriptor;\n"
    "  private Object receiver;\n"
    "  private Wrapper[] arguments;\n"
    "  private Object target;\n"
    "  public static int calls;\n"
    "  public static int lastId;\n"
    "  public static Class lastType;\n"
    "  public static String lastName;\n"
    "  public static String lastDescriptor;\n"
    "  public static Object lastReceiver;\n"
    "  public static Object lastTarget;\n"
    "  public static Wrapper[] lastArguments;\n"
    "  public static Wrapper answer;\n"
    "  public static Throwable failure;\n"

    "  public static boolean hold;\n"
    "  public void execute(boolean now) {\n"
    "    calls++;\n"
    "    lastId = completion; lastType = type; lastName = name; lastDescriptor = descriptor;\n"
    "    lastReceiver = receiver; lastTarget = target; lastArguments = arguments;\n"

    "    result = answer;\n"
    "    exception = failure;\n"
    "    if (!hold) vmMethodCallDone(completion);\n"
    "  }\n"
    "  public static void answer(char type, long integer, double real, Object object) {\n"
    "    answer = new Wrapper(); answer.type = type; answer.longValue = integer; answer.doubleValue = real;\n"
    "    answer.object = object;\n"
    "  }\n"
    "  public static void fail(String message) { failure = new IllegalStateException(message); }\n"

    "  public static native void vmMethodCallDone(int id);\n"
    "}\n"};

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

std::string text(String* string) {
  if (string == nullptr) return "<none>";
  WideView view = string->wideView();
  return std::string(view.text, view.text + view.length);
}

// The bundled library with the thread, reflection, Class and call natives;
// the collector installed (IXO_GC_EVERY_ALLOCATION applies). The process's
// green threads and scheduler state are set aside and put back.
class MethodCallerTest : public classtest::BundledLibraryTest {
 protected:
  void setUpCalls(const CompiledJava& java) {
    for (NativeRows rows : {threadNatives(), reflectionNatives(), methodCallerNatives()}) {
      natives_.insert(natives_.end(), rows.begin(), rows.end());
    }
    setUpLibrary(java);
    installCollector();
    savedContexts_ = std::exchange(threadContexts(), ThreadContexts{});
    SchedulerState& scheduler = schedulerState();
    savedWakeFlag_ = std::exchange(scheduler.wakeFlag, false);
    savedHeld_ = std::exchange(scheduler.held, {});
    releaseMonitors();
  }

  void TearDown() override {
    releaseMonitors();
    releaseThreadContexts();
    threadContexts() = savedContexts_;
    SchedulerState& scheduler = schedulerState();
    scheduler.exitRequested = false;
    scheduler.wakeFlag = savedWakeFlag_;
    scheduler.held = savedHeld_;
    BundledLibraryTest::TearDown();
  }

  static ClassRecord* named(const char* name) {
    ClassRecord* record = findClass(view(name), 0);
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  static uint32_t& staticWord(const char* className, const char* name) {
    const FieldRecord* found = findFieldByName(named(className), view(name), nullptr);
    EXPECT_NE(found, nullptr) << name;
    return *reinterpret_cast<uint32_t*>(found->staticStorage);
  }

  // A caller of the static method of test/Target (VmLock taken here).
  static std::unique_ptr<MethodCaller> targetCaller(const char* name, const char* descriptor) {
    VmLockGuard vm;
    auto caller = std::make_unique<MethodCaller>();
    EXPECT_TRUE(caller->findInClass(view(name), view(descriptor), named("test/Target"), true)) << name;
    return caller;
  }

  static std::string exceptionClass(const MethodCaller& caller) {
    VmLockGuard vm;
    ClassRecord* record = ObjectRef(caller.lastException()).classOf();
    return record == nullptr ? "<none>" : std::string(record->name().text, record->name().length);
  }

  std::vector<uint32_t> savedHeld_;

 private:
  ThreadContexts savedContexts_;
  bool savedWakeFlag_ = false;
};

// ---- The machine's side, against a recording VmMethodCall ----

class MethodCallProtocolTest : public MethodCallerTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(std::vector{kTarget, kRecordingCall}, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override { setUpCalls(*java); }

  static uint32_t& recorded(const char* name) { return staticWord("ixo/nativeaccess/VmMethodCall", name); }

  static void answer(char type, int64_t integer, double real, uint32_t object) {
    uint32_t words[2];
    splitWords(static_cast<uint64_t>(integer), wordOrders().longWord, words);
    uint32_t realWords[2];
    splitWords(std::bit_cast<uint64_t>(real), wordOrders().doubleWord, realWords);
    callStatic("ixo/nativeaccess/VmMethodCall", "answer", "(CJDLjava/lang/Object;)V",
               {static_cast<uint32_t>(type), words[0], words[1], realWords[0], realWords[1], object});
  }

  static void done(uint32_t id) {
    VmLockGuard vm;
    uint32_t args[1] = {id};
    for (const NativeMethodEntry& entry : methodCallerNatives()) {
      if (entry.key == kVmMethodCallDone) entry.function(args);
    }
  }

  static int32_t callsMade() {
    VmLockGuard vm;
    return static_cast<int32_t>(recorded("calls"));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

// A double and an int go into two wrappers of types 'D' and 'I'; a static
// method gets no receiver; the class travels with it, and the target is a
// Method object of the record itself, called exactly (no name, no
// descriptor, no lookup on the language side).
TEST_F(MethodCallProtocolTest, ArgumentsArePackedIntoTypedWrappers) {
  auto caller = targetCaller("mix", "(DI)J");
  caller->pushDouble(2.5);
  caller->pushWord(static_cast<uint32_t>(-3));
  answer('J', 28, 0, 0);
  ASSERT_TRUE(callIntoVm(*caller));
  EXPECT_EQ(caller->result[0], 28u);
  VmLockGuard vm;
  EXPECT_EQ(recorded("lastName"), 0u);
  EXPECT_EQ(recorded("lastDescriptor"), 0u);
  const uint32_t* target = instanceFields(recorded("lastTarget"), kMethodObjectFields);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(ObjectRef(recorded("lastTarget")).classOf(), named("ixo/reflect/Method"));
  EXPECT_EQ(target[kMethodObjectRecord], toMetaRef(caller->method));
  EXPECT_EQ(target[kMethodObjectReturnType], uint32_t{'J'});
  EXPECT_NE(target[kMethodObjectAccess] & kAccessExactCall, 0u);
  EXPECT_EQ(recorded("lastType"), classObjectFor(named("test/Target")));
  EXPECT_EQ(recorded("lastReceiver"), 0u);
  uint32_t arguments = recorded("lastArguments");
  ASSERT_EQ(ArrayRange(arguments).length(), 2);
  const uint32_t* first = objectBody(arrayElements<uint32_t>(objectBody(arguments))[0]);
  const uint32_t* second = objectBody(arrayElements<uint32_t>(objectBody(arguments))[1]);
  EXPECT_EQ(first[1], uint32_t{'D'});
  EXPECT_EQ(std::bit_cast<double>(joinWords(first + 5, wordOrders().doubleWord)), 2.5);
  EXPECT_EQ(second[1], uint32_t{'I'});
  EXPECT_EQ(static_cast<int64_t>(joinWords(second + 3, wordOrders().longWord)), -3);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(MethodCallProtocolTest, ResultsAreTakenFromTheWrapperByTheReturnType) {
  uint32_t object = 0;
  {
    VmLockGuard vm;
    object = newStringFromBytes("x", 1);
    holdObject(object);
  }
  const float kFloat = 1.5f;
  const struct {
    const char* name;
    const char* descriptor;
    char type;
    int64_t integer;
    double real;
    uint32_t object;
    uint32_t first, second;
  } cases[] = {
      {"j", "()J", 'I', -2, 0, 0, 0xFFFFFFFE, 0xFFFFFFFF},
      {"j", "()J", 'D', 5, 0, 0, 0, 0},
      {"d", "()D", 'D', 0, 0.5, 0, 0, 0x3FE00000},
      {"f", "()F", 'F', 0, 1.5, 0, std::bit_cast<uint32_t>(kFloat), 0},
      {"l", "()Ljava/lang/Object;", 'L', 0, 0, object, object, 0},
      {"l", "()Ljava/lang/Object;", 'I', 7, 0, object, 0, 0},
      {"z", "()Z", 'Z', 1, 0, 0, 1, 0},
      // A false boolean answers 0.
      {"z", "()Z", 'Z', 0, 0, 0, 0, 0},
      {"z", "()Z", 'I', 1, 0, 0, 0, 0},
      {"b", "()B", 'B', -1, 0, 0, 0xFFFFFFFF, 0},
      {"b", "()B", 'L', 4, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto caller = targetCaller(c.name, c.descriptor);
    answer(c.type, c.integer, c.real, c.object);
    ASSERT_TRUE(callIntoVm(*caller)) << c.name;
    uint32_t expected[2] = {c.first, c.second};
    if (c.descriptor[2] == 'J' || c.descriptor[2] == 'D') {
      // The second word of the table is the high half.
      uint64_t bits = (uint64_t{c.second} << 32) | c.first;
      splitWords(bits, c.descriptor[2] == 'J' ? wordOrders().longWord : wordOrders().doubleWord, expected);
    }
    EXPECT_EQ(caller->result[0], expected[0]) << c.descriptor << " from type " << c.type;
    EXPECT_EQ(caller->result[1], expected[1]) << c.descriptor << " from type " << c.type;
  }
}

// The target is made once per method and remembered (alive across a
// collection): a later call of that method carries the same object, and
// another method gets one of its own.
TEST_F(MethodCallProtocolTest, TheTargetIsMadeOncePerMethodAndRemembered) {
  auto caller = targetCaller("j", "()J");
  ASSERT_TRUE(callIntoVm(*caller));
  uint32_t target = 0;
  {
    VmLockGuard vm;
    target = recorded("lastTarget");
    recorded("lastTarget") = 0;
    collectGarbage();
  }
  ASSERT_NE(target, 0u);
  ASSERT_TRUE(callIntoVm(*caller));
  VmLockGuard vm;
  EXPECT_EQ(recorded("lastTarget"), target);
  EXPECT_EQ(instanceFields(target, kMethodObjectFields)[kMethodObjectRecord], toMetaRef(caller->method));
  auto other = std::make_unique<MethodCaller>();
  ASSERT_TRUE(other->findInClass(view("d"), view("()D"), named("test/Target"), true));
  vmLock().leave();
  ASSERT_TRUE(callIntoVm(*other));
  vmLock().enter();
  EXPECT_NE(recorded("lastTarget"), target);
}

TEST_F(MethodCallProtocolTest, AnExceptionOfTheCallBecomesTheLastExceptionAndStaysOutOfTheMachine) {
  callStatic("ixo/nativeaccess/VmMethodCall", "fail", "(Ljava/lang/String;)V", {newStringFromBytes("broken", 6)});
  auto caller = targetCaller("j", "()J");
  EXPECT_FALSE(callIntoVm(*caller));
  EXPECT_EQ(text(caller->exceptionText()), "broken");
  EXPECT_EQ(exceptionClass(*caller), "java/lang/IllegalStateException");
  EXPECT_FALSE(exceptionPending());
}

TEST_F(MethodCallProtocolTest, AMethodThatCannotBeFoundIsANoSuchMethodErrorNotLeftPending) {
  MethodCaller caller;
  {
    VmLockGuard vm;
    EXPECT_FALSE(caller.find(view("absent"), view("()V"), 0));
    EXPECT_FALSE(exceptionPending());
  }
  EXPECT_EQ(text(caller.exceptionText()), "Method not found: absent()V");
  EXPECT_FALSE(callIntoVm(caller));
  EXPECT_EQ(exceptionClass(caller), "java/lang/NoSuchMethodError");
  VmLockGuard vm;
  // Not public: greet is public, but a private one would not be found.
  MethodCaller unresolved;
  EXPECT_FALSE(unresolved.findInClass(view("<init>"), view("(I)V"), named("test/Target"), true));
  EXPECT_EQ(text(unresolved.exceptionText()), "Method not found: <init>(I)V");
}

// The completion id is all the language side can name: a number that is
// not the id of a call under way wakes nobody.
TEST_F(MethodCallProtocolTest, AForgedOrStaleCompletionIdIsIgnored) {
  {
    VmLockGuard vm;
    recorded("hold") = 1;
  }
  auto first = targetCaller("j", "()J");
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    callIntoVm(*first);
    finished = true;
  });
  ASSERT_TRUE(eventually([] { return callsMade() == 1; }));
  uint32_t id = 0;
  {
    VmLockGuard vm;
    id = recorded("lastId");
  }
  for (uint32_t forged : {id + 1, id - 1, 0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) done(forged);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load());
  done(id);
  worker.join();
  EXPECT_TRUE(finished.load());

  auto second = targetCaller("j", "()J");
  finished = false;
  std::thread next([&] {
    callIntoVm(*second);
    finished = true;
  });
  ASSERT_TRUE(eventually([] { return callsMade() == 2; }));
  done(id);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load()) << "the first call's id is stale";
  {
    VmLockGuard vm;
    id = recorded("lastId");
  }
  done(id);
  next.join();
}

// A caller holding the VmLock several times lets go of all of them while
// it waits, and holds it as often afterwards.
TEST_F(MethodCallProtocolTest, ACallerHoldingTheVmLockRecursivelyReleasesItWhileWaiting) {
  {
    VmLockGuard vm;
    recorded("hold") = 1;
  }
  auto caller = targetCaller("j", "()J");
  std::atomic<int> leaves{0};
  std::thread worker([&] {
    VmLock& lock = vmLock();
    lock.enter();
    lock.enter();
    callIntoVm(*caller);
    while (lock.leave()) ++leaves;
  });
  ASSERT_TRUE(eventually([] { return callsMade() == 1; }));
  {
    VmLockGuard vm;
    done(recorded("lastId"));
  }
  worker.join();
  EXPECT_EQ(leaves.load(), 2);
}

// When the machine stops, the language side will finish no call. A caller
// waiting then fails at once, even though it gets the VmLock only after the
// machine's memory is gone (it must touch neither the heap nor the call
// object), and every later call fails without reaching the language side.
TEST_F(MethodCallProtocolTest, StoppingTheMachineFailsTheWaitingCallAndEveryLaterOne) {
  {
    VmLockGuard vm;
    recorded("hold") = 1;
  }
  auto waiting = targetCaller("j", "()J");
  auto later = targetCaller("d", "()D");
  std::atomic<bool> finished{false};
  bool ok = true;
  int leaves = 0;
  std::thread worker([&] {
    VmLock& lock = vmLock();
    lock.enter();
    lock.enter();
    ok = callIntoVm(*waiting);
    while (lock.leave()) ++leaves;
    finished = true;
  });
  ASSERT_TRUE(eventually([] { return callsMade() == 1; }));
  {
    // As the machine's shutdown does: stop, then release the memory, all
    // before the waiter can have the VmLock back.
    VmLockGuard vm;
    stopMethodCalls();
    EXPECT_FALSE(callIntoVm(*later));
    EXPECT_EQ(text(later->exceptionText()), "The virtual machine has stopped.");
    EXPECT_EQ(recorded("calls"), 1u);
    releaseVmMemory();
  }
  if (!eventually([&] { return finished.load(); })) {
    // Still waiting: it can never be woken now.
    worker.detach();
    FAIL() << "the waiting call did not return";
  }
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(leaves, 2);
  EXPECT_EQ(waiting->lastException(), 0u);
  EXPECT_EQ(text(waiting->exceptionText()), "The virtual machine has stopped.");
  EXPECT_FALSE(callIntoVm(*later)) << "no memory, no call";
}

// ---- Through the bundled library's VmMethodCall, on green threads ----

// The SystemThread's loop on a thread of its own, ended through the exit
// flag.
class LoopThread {
 public:
  LoopThread() {
    schedulerState().exitRequested = false;
    thread_ = std::thread(systemThreadLoop);
  }
  ~LoopThread() {
    schedulerState().exitRequested = true;
    wakeScheduler();
    thread_.join();
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

 private:
  std::thread thread_;
};

class CallIntoVmTest : public MethodCallerTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(std::vector{kTarget}, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override { setUpCalls(*java); }

  // Runs the call on a worker OS thread while the loop runs green threads.
  static bool callFromWorker(MethodCaller& caller, const std::function<void()>& whileHeld = nullptr) {
    bool ok = false;
    LoopThread loop;
    std::thread worker([&] {
      VmLockGuard vm;
      ok = callIntoVm(caller);
      if (whileHeld) whileHeld();
    });
    worker.join();
    return ok;
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(CallIntoVmTest, ALanguageSideThrowFromAWorkerReturnsFalseWithTheExceptionAndNothingPending) {
  auto caller = targetCaller("fail", "(Ljava/lang/String;)I");
  {
    VmLockGuard vm;
    uint32_t message = newStringFromBytes("from the worker", 15);
    holdObject(message);
    caller->pushWord(message);
  }
  EXPECT_FALSE(callFromWorker(*caller));
  EXPECT_EQ(text(caller->exceptionText()), "from the worker");
  EXPECT_EQ(exceptionClass(*caller), "java/lang/IllegalStateException");
  VmLockGuard vm;
  EXPECT_FALSE(exceptionPending());
}

TEST_F(CallIntoVmTest, ResultsComeBackAndASecondCallGoesThroughTheRememberedTarget) {
  auto caller = targetCaller("mix", "(DI)J");
  for (int round = 0; round < 2; ++round) {
    caller->resetArguments();
    caller->pushDouble(2.5);
    caller->pushWord(3);
    ASSERT_TRUE(callFromWorker(*caller)) << text(caller->exceptionText());
    EXPECT_EQ(static_cast<int64_t>(joinWords(caller->result, wordOrders().longWord)), 28) << round;
  }
}

// From another OS thread the record itself runs, as a direct call would
// run it: a private static method, a constructor on an object made
// without one, a package-private instance method.
TEST_F(CallIntoVmTest, PrivatePackageAndConstructorRecordsRunFromAWorker) {
  MethodCaller secret;
  {
    VmLockGuard vm;
    ASSERT_TRUE(secret.findInClass(view("secret"), view("(I)I"), named("test/Target"), false));
    secret.pushWord(7);
  }
  ASSERT_TRUE(callFromWorker(secret)) << text(secret.exceptionText());
  EXPECT_EQ(secret.result[0], 8u);

  uint32_t object = 0;
  MethodCaller constructor;
  MethodCaller plus;
  {
    VmLockGuard vm;
    object = newInstance(named("test/Target"));
    holdObject(object);
    ASSERT_TRUE(constructor.findInClass(view("<init>"), view("(I)V"), named("test/Target"), false));
    ASSERT_TRUE(plus.findInClass(view("plus"), view("(I)I"), named("test/Target"), false));
    constructor.receiver = object;
    constructor.resetArguments();
    constructor.pushWord(40);
    plus.receiver = object;
    plus.resetArguments();
    plus.pushWord(2);
  }
  ASSERT_TRUE(callFromWorker(constructor)) << text(constructor.exceptionText());
  ASSERT_TRUE(callFromWorker(plus)) << text(plus.exceptionText());
  EXPECT_EQ(plus.result[0], 42u);
  VmLockGuard vm;
  releaseHeldObject(object);
}

TEST_F(CallIntoVmTest, AnInstanceMethodRunsOnTheReceiverAndAnObjectResultIsUsableUnderTheLock) {
  MethodCaller caller;
  {
    VmLockGuard vm;
    uint32_t receiver = takeRecycledInstance(named("test/Target"));
    holdObject(receiver);
    ASSERT_TRUE(caller.prepare(view("greet"), view("(Ljava/lang/String;)Ljava/lang/String;"), receiver));
    uint32_t whom = newStringFromBytes("world", 5);
    holdObject(whom);
    caller.pushWord(whom);
  }
  std::string greeting;
  EXPECT_TRUE(callFromWorker(caller, [&] { greeting = narrowStringCopy(caller.result[0]); }));
  EXPECT_EQ(greeting, "hello world");
}

}  // namespace
}  // namespace ixo
