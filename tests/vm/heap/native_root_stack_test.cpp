/*
 * Checks how the native root stack is sized, grown and emptied. Failures show up as pending
 * VirtualMachineError exceptions, which is why the class-loading fixture is used. Each test works
 * on the fixture's own stack, which TearDown releases before the class-loading teardown runs.
 */
#include "vm/heap/native_root_stack.h"

#include <gtest/gtest.h>

#include "../class_loading_fixture.h"
#include "vm/classes/pending_exception.h"

namespace ixo {
namespace {

class NativeRootStackTest : public classtest::ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    defineCoreClasses();
    // The stack reports its failures as this class, so it has to exist before any test triggers
    // one.
    ASSERT_NE(defineEmpty("java/lang/VirtualMachineError", "java/lang/Throwable"), nullptr);
  }
  void TearDown() override {
    stack_.release();
    ClassLoadingTest::TearDown();
  }

  NativeRootStack stack_;
};

TEST_F(NativeRootStackTest, TheFirstBlockHoldsAQuarterOfItsBytes) {
  ASSERT_TRUE(stack_.setUp(1000));
  // 1000 bytes at four bytes per entry gives 250 entries. Reading items[249] shows that the last
  // entry exists and starts at zero.
  EXPECT_EQ(stack_.capacity, 250);
  EXPECT_EQ(stack_.top, 0);
  EXPECT_EQ(stack_.items[249], 0u);
  ASSERT_TRUE(stack_.setUp(0));
  EXPECT_EQ(stack_.capacity, 0);
}

TEST_F(NativeRootStackTest, AFullStackDoublesAndKeepsItsEntries) {
  for (uint32_t i = 0; i < 201; ++i) {
    ASSERT_TRUE(stack_.push(100001 + i));
    if (i == 0) {
      EXPECT_EQ(stack_.capacity, NativeRootStack::kFirstCapacity);
    }
  }
  // After the doublings the capacity is 400. Each of the 201 entries keeps its place through the
  // copies, and growing raises no exception.
  EXPECT_EQ(stack_.capacity, 400);
  for (uint32_t i = 0; i < 201; ++i) ASSERT_EQ(stack_.items[i], 100001 + i);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(NativeRootStackTest, PoppingAnEmptyStackIsAnUnderflow) {
  ASSERT_TRUE(stack_.push(100001));
  EXPECT_TRUE(stack_.pop());
  EXPECT_FALSE(stack_.pop());
  EXPECT_EQ(stack_.top, 0);
  expectPending("java/lang/VirtualMachineError", "native stack space underflow");
}

TEST_F(NativeRootStackTest, AStackThatCannotGrowRefusesThePush) {
  // A capacity whose double leaves the int32 range: no block of that size
  // is ever asked for, so the entries themselves are never touched.
  uint32_t block[1] = {};
  stack_.items = block;
  stack_.top = stack_.capacity = 0x40000000;
  EXPECT_FALSE(stack_.push(100001));
  EXPECT_EQ(stack_.top, 0x40000000);
  EXPECT_EQ(stack_.items, block);
  stack_ = NativeRootStack{};
  expectPending("java/lang/VirtualMachineError", "out of native stack space");
}

}  // namespace
}  // namespace ixo
