#include "vm/start/vm_memory.h"

#include <gtest/gtest.h>

#include "vm/classes/class_arena.h"
#include "vm/classes/class_record.h"
#include "vm/heap/heap.h"
#include "vm/start/launcher.h"
#include "vm/start/system_properties.h"

namespace ixo {
namespace {

// Each test starts and ends without the machine's memory and with the
// process's class tables, class hooks and maximum heap size put back.
class VmMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    releaseVmMemory();
    savedTables_ = classTables();
    savedHooks_ = classHooks();
    savedGrowable_ = classArea().growable;
    savedMaxHeap_ = startSettings().maxHeapBytes;
  }
  void TearDown() override {
    releaseVmMemory();
    classTables() = savedTables_;
    classHooks() = savedHooks_;
    classArea().growable = savedGrowable_;
    startSettings().maxHeapBytes = savedMaxHeap_;
  }

 private:
  ClassTables savedTables_;
  ClassHooks savedHooks_{};
  bool savedGrowable_ = false;
  uint32_t savedMaxHeap_ = 0;
};

// The launcher's memory set-up makes the class area ready for class
// definitions, the native root stack and the heap, once per process.
TEST_F(VmMemoryTest, TheAreasAreSetUpOnce) {
  ASSERT_TRUE(initVmMemory(1000, 500000, 32000));
  EXPECT_TRUE(vmMemoryReady());
  ClassArea& area = classArea();
  EXPECT_TRUE(area.growable);
  Heap& state = heap();
  EXPECT_EQ(state.minimumSize, 32016u);
  EXPECT_GE(state.committedSize, 32016u);
  EXPECT_EQ(state.committedSize % 16, 0u);
  EXPECT_EQ(state.handleCount, 0u);
  EXPECT_EQ(state.nativeRoots.capacity, 250);
  EXPECT_TRUE(heapConsistent());
  uint32_t loader = allocate(8, false);
  ASSERT_NE(classHooks().loaderAlive, nullptr);
  EXPECT_TRUE(classHooks().loaderAlive(loader));
  EXPECT_FALSE(classHooks().loaderAlive(loader + 1)) << "no such handle";

  uint64_t spent = area.totalBytes;
  EXPECT_NE(area.allocate(64), nullptr);
  EXPECT_TRUE(initVmMemory(4000, 900000, 64000));
  EXPECT_EQ(area.totalBytes, spent + 64) << "a second call takes no new region";
  EXPECT_EQ(state.minimumSize, 32016u);
  EXPECT_EQ(state.nativeRoots.capacity, 250);

  releaseVmMemory();
  EXPECT_FALSE(vmMemoryReady());
  EXPECT_EQ(state.region, nullptr);
  ASSERT_TRUE(initVmMemory(1000, 500000, 32000));
  EXPECT_EQ(area.totalBytes, spent + 64) << "the class area is kept for the process";
}

// A machine started again in the same process keeps nothing of the one
// before: its properties go, and the count of releases that the natives'
// caches check moves on.
TEST_F(VmMemoryTest, ReleasingForgetsWhatTheMachineCached) {
  ASSERT_TRUE(initVmMemory(1000, 500000, 32000));
  setSystemProperty(WideView(u"windows.version"), u"mobile 6", 8);
  ASSERT_NE(systemProperty(WideView(u"windows.version")), nullptr);
  uint32_t releases = vmMemoryReleases();
  releaseVmMemory();
  EXPECT_EQ(systemProperty(WideView(u"windows.version")), nullptr);
  EXPECT_EQ(vmMemoryReleases(), releases + 1);
}

TEST_F(VmMemoryTest, AnInitialHeapAboveTheMaximumRaisesTheMaximum) {
  startSettings().maxHeapBytes = 1024;
  ASSERT_TRUE(initVmMemory(1000, 500000, 100000));
  EXPECT_EQ(startSettings().maxHeapBytes, 100016u);
  EXPECT_GE(heap().region->reservedSize, 100016u);
  EXPECT_GE(heap().committedSize, 100016u);
}

}  // namespace
}  // namespace ixo
