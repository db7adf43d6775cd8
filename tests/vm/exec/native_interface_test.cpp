#include "vm/exec/native_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../machine_fixture.h"
#include "vm/exec/library_call.h"
#include "vm/exec/method_caller.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"

namespace ixo {
namespace {

int32_t heldCount(uint32_t handle) {
  SchedulerState& scheduler = schedulerState();
  EventLockGuard guard(scheduler.lock);
  return static_cast<int32_t>(std::count(scheduler.held.begin(), scheduler.held.end(), handle));
}

class NativeInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { fillNativeInterface(table_); }
  IxoNativeInterface table_;
};

TEST_F(NativeInterfaceTest, TheLoadTableIsNoEnvironmentAndACallEnvironmentPointsAtItself) {
  EXPECT_EQ(table_.self, nullptr);
  EXPECT_EQ(table_.reserved, nullptr);
  EXPECT_EQ(callEnvironmentOf(&table_), nullptr);
  EXPECT_EQ(callEnvironmentOf(nullptr), nullptr);
  CallEnvironment environment;
  initCallEnvironment(environment);
  EXPECT_EQ(callEnvironmentOf(&environment.table), &environment);
}

// The interface with the machine's memory set up.
class RunningInterfaceTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    setUpMachine(NativeRows());
    fillNativeInterface(table_);
  }
  IxoNativeInterface table_;
};

TEST_F(RunningInterfaceTest, HoldsOfAnEnvironmentCountAndAllEndWithItsCall) {
  constexpr uint32_t kHandle = 100123;
  auto* call = takeNativeCallHandler<DllNativeCall>();
  IxoEnv* env = &call->environment.table;
  // Two holds stand once in the held list; one release leaves it held.
  env->holdObject(env, kHandle, 1);
  env->holdObject(env, kHandle, 1);
  env->holdObject(env, kHandle + 1, 1);
  EXPECT_EQ(heldCount(kHandle), 1);
  env->holdObject(env, kHandle, 2);
  EXPECT_EQ(heldCount(kHandle), 1);
  // Recycling the call releases what it still holds, and its nodes are
  // reused by the next call.
  int32_t freeBefore = freeHoldNodeCount();
  call->recycle();
  EXPECT_EQ(heldCount(kHandle), 0);
  EXPECT_EQ(heldCount(kHandle + 1), 0);
  EXPECT_EQ(freeHoldNodeCount(), freeBefore + 2);
  auto* next = takeNativeCallHandler<DllNativeCall>();
  next->environment.table.holdObject(&next->environment.table, kHandle, 1);
  EXPECT_EQ(freeHoldNodeCount(), freeBefore + 1);
  next->recycle();
}

TEST_F(RunningInterfaceTest, AReleaseOfAHandleTheHolderDoesNotHoldLeavesOtherHoldsAlone) {
  constexpr uint32_t kHandle = 100456;
  holdObject(kHandle);
  CallEnvironment environment;
  initCallEnvironment(environment);
  IxoEnv* env = &environment.table;
  env->holdObject(env, kHandle, 2);
  EXPECT_EQ(heldCount(kHandle), 1);
  // Released once more than held: the extra release does nothing either.
  env->holdObject(env, kHandle, 1);
  env->holdObject(env, kHandle, 2);
  env->holdObject(env, kHandle, 2);
  EXPECT_EQ(heldCount(kHandle), 1);
  // The load-time table is a holder of its own: its release of an object
  // held only through an environment takes nothing away.
  env->holdObject(env, kHandle + 1, 1);
  table_.holdObject(&table_, kHandle + 1, 2);
  EXPECT_EQ(heldCount(kHandle + 1), 1);
  // Its holds count too, and stand beside the environment's.
  table_.holdObject(&table_, kHandle + 1, 1);
  table_.holdObject(&table_, kHandle + 1, 1);
  EXPECT_EQ(heldCount(kHandle + 1), 2);
  table_.holdObject(&table_, kHandle + 1, 2);
  EXPECT_EQ(heldCount(kHandle + 1), 2);
  releaseEnvironmentHolds(environment);
  EXPECT_EQ(heldCount(kHandle + 1), 1);
  table_.holdObject(&table_, kHandle + 1, 2);
  EXPECT_EQ(heldCount(kHandle + 1), 0);
  releaseHeldObject(kHandle);
}

// A native that returns holding the VmLock more often than at its call
// would lock every other thread out: the extra holds go and the call
// fails with java/lang/Error. A vmLock(0) without its vmLock(1) leaves
// nothing, not even a hold of the caller's own.
TEST_F(RunningInterfaceTest, ANativeReturningWithTheVmLockHeldLosesTheHoldsAndFails) {
  IxoWordNative keepsLock = [](IxoEnv* env, IxoTarget, const IxoSlot*) {
    env->vmLock(1);
    env->vmLock(1);
    env->vmLock(0);
    return 1;
  };
  auto* call = takeNativeCallHandler<DllNativeCall>();
  call->function = functionAs<NativeFunction>(keepsLock);
  call->returnLetter = 'I';
  call->work();
  EXPECT_FALSE(vmLock().ownedByCaller());
  ASSERT_NE(call->errorClass, nullptr);
  EXPECT_STREQ(call->errorClass, "java/lang/Error");
  EXPECT_NE(std::string(call->message.view().text).find("returned holding the machine lock"), std::string::npos);
  call->errorClass = nullptr;
  call->recycle();
  VmLockGuard own;
  table_.vmLock(0);
  EXPECT_TRUE(vmLock().ownedByCaller());
}

// Once the machine has stopped, and after its memory is gone, the
// interface touches nothing: callMethod answers 1 and leaves the result
// words alone, holds and the lock are refused. The method pointer is never
// read.
TEST_F(RunningInterfaceTest, AfterTheStopNothingIsCalledHeldOrLocked) {
  constexpr uint32_t kHandle = 100789;
  auto* method = reinterpret_cast<IxoMethod>(uintptr_t{8});
  CallEnvironment environment;
  initCallEnvironment(environment);
  IxoEnv* env = &environment.table;
  stopMethodCalls();
  for (int round = 0; round < 2; ++round) {
    for (IxoNativeInterface* table : {&table_, env}) {
      uint32_t result[2] = {0xdeadbeef, 0xfeedface};
      EXPECT_EQ(table->callMethod(table, method, 0, nullptr, result, 0), 1) << round;
      EXPECT_EQ(result[0], 0xdeadbeef);
      EXPECT_EQ(result[1], 0xfeedface);
      table->holdObject(table, kHandle, 1);
      EXPECT_EQ(heldCount(kHandle), 0) << round;
    }
    table_.vmLock(1);
    EXPECT_FALSE(vmLock().ownedByCaller()) << round;
    table_.vmLock(0);
    // Then the memory goes, as the machine's shutdown has it.
    VmLockGuard vm;
    releaseVmMemory();
  }
  ASSERT_TRUE(initVmMemory(4000, 500000, 1 << 20));
}

TEST_F(NativeInterfaceTest, BeforeTheMachineHasMemoryEveryFunctionAnswersZeroOrNull) {
  ASSERT_FALSE(vmMemoryReady());
  // Never dereferenced: nothing runs without memory.
  auto* cls = reinterpret_cast<IxoClass>(uintptr_t{8});
  auto* field = reinterpret_cast<IxoField>(uintptr_t{8});
  auto* method = reinterpret_cast<IxoMethod>(uintptr_t{8});
  uint16_t* characters = reinterpret_cast<uint16_t*>(uintptr_t{8});
  EXPECT_EQ(table_.newString(3, &characters, nullptr), 0u);
  EXPECT_EQ(characters, nullptr);
  EXPECT_EQ(table_.newArrayForDescriptor("I", 3), 0u);
  EXPECT_EQ(table_.findClassQuietly("java/lang/String"), nullptr);
  EXPECT_EQ(table_.findFieldInClass(cls, "x", "I"), nullptr);
  EXPECT_EQ(table_.findMethodByStrings(cls, "x", "()V"), nullptr);
  EXPECT_EQ(table_.callMethod(&table_, method, 0, nullptr, nullptr, 0), 1);
  EXPECT_EQ(table_.newInstance(cls), 0u);
  EXPECT_EQ(table_.pendingExceptionOf(&table_, 1, 0), 0u);
  EXPECT_EQ(table_.pendingExceptionOf(&table_, 0, 100001), 0u);
  EXPECT_EQ(table_.isAssignableFrom(cls, cls), 0);
  EXPECT_EQ(table_.superclassOf(cls), nullptr);
  EXPECT_EQ(table_.fieldAddress(field, 100001), nullptr);
  EXPECT_EQ(table_.ensureClassObject(cls), 0u);
  EXPECT_EQ(table_.classObjectOfObject(100001), 0u);
  EXPECT_EQ(table_.objectBody(100001), nullptr);
}

TEST_F(NativeInterfaceTest, LongAndDoubleWordsGoBothWays) {
  uint32_t words[2];
  table_.putLongArg(0x89abcdef, 0x01234567, words);
  EXPECT_EQ(table_.getLongArg(words), 0x0123456789abcdefLL);
  EXPECT_EQ(table_.convertLongWords(0, 0, words, 1), 0x0123456789abcdefLL);
  EXPECT_EQ(table_.convertLongWords(0xffffffff, 0xffffffff, words, 0), -1);
  EXPECT_EQ(table_.getLongArg(words), -1);
  table_.putDoubleArg(-2.5, words);
  EXPECT_EQ(table_.getDoubleArg(words), -2.5);
  EXPECT_EQ(table_.convertDoubleWords(1e300, words, 0), 1e300);
  EXPECT_EQ(table_.convertDoubleWords(0, words, 1), 1e300);
}

TEST_F(NativeInterfaceTest, SortsWordsWithOrWithoutAComparator) {
  std::vector<uint32_t> words = {3, static_cast<uint32_t>(-1), 2, 3, 0};
  EXPECT_EQ(table_.sortHandles(words.data(), 5, nullptr, nullptr, 0), 0);
  EXPECT_EQ(words, (std::vector<uint32_t>{static_cast<uint32_t>(-1), 0, 2, 3, 3}));
  // By the low digit, descending; equal ones keep their order.
  std::vector<uint32_t> keyed = {11, 22, 31, 12};
  IxoCompare byDigit = [](void* context, uint32_t left, uint32_t right) {
    ++*static_cast<int*>(context);
    return static_cast<int32_t>(left % 10) - static_cast<int32_t>(right % 10);
  };
  int compared = 0;
  EXPECT_EQ(table_.sortHandles(keyed.data(), 4, byDigit, &compared, 1), 0);
  EXPECT_EQ(keyed, (std::vector<uint32_t>{22, 12, 11, 31}));
  EXPECT_GT(compared, 0);
}

TEST(DescriptorShapeTest, CountsParametersAndFindsTheReturnLetter) {
  const struct {
    const char* descriptor;
    int32_t parameters;
    char returnLetter;
  } cases[] = {
      {"()V", 0, 'V'},
      {"(JI)J", 2, 'J'},
      {"([[Ljava/lang/String;D[I)[I", 3, '['},
      {"(Ljava/lang/Object;)F", 1, 'F'},
      {"(I", -1, 'V'},
      {"I)V", -1, 'V'},
  };
  for (const auto& test : cases) {
    DescriptorShape shape = descriptorShape(ByteView(test.descriptor));
    EXPECT_EQ(shape.parameters, test.parameters) << test.descriptor;
    EXPECT_EQ(shape.returnLetter, test.returnLetter) << test.descriptor;
  }
}

}  // namespace
}  // namespace ixo
