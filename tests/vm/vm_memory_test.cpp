#include "vm/vm_memory.h"

#include <gtest/gtest.h>

#include "vm/class_arena.h"
#include "vm/class_record.h"

namespace ixo {
namespace {

// The launcher's memory set-up makes the class area ready for class
// definitions, once per process.
TEST(VmMemoryTest, TheClassAreaIsSetUpOnce) {
  ClassArea& area = classArea();
  bool growable = area.growable;
  ClassTables saved = classTables();
  ASSERT_TRUE(initVmMemory(1000, 500000, 32000));
  EXPECT_TRUE(vmMemoryReady());
  EXPECT_TRUE(area.growable);
  uint64_t spent = area.totalBytes;
  EXPECT_NE(area.allocate(64), nullptr);
  EXPECT_TRUE(initVmMemory(1000, 900000, 32000));
  EXPECT_EQ(area.totalBytes, spent + 64) << "a second call takes no new region";
  classTables() = saved;
  area.growable = growable;
}

}  // namespace
}  // namespace ixo
