/*
 * Tests of the class arena, the class area carved from it and the class-blocks allocator over it,
 * each checked through what it hands out. The tests expect the arena to give out space in whole 64
 * KiB granules inside a window and to map pointers to MetaRefs and back, refusing anything it did
 * not hand out. They expect an area to return 8-aligned, zeroed, non-overlapping blocks from
 * regions it takes from an arena, and to take new regions only when growable. They expect the
 * blocks allocator to merge neighbouring freed blocks and to zero space it gives out again.
 */
#include "vm/classes/class_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ixo {
namespace {

// The unit the arena is expected to round space up to: takeSpace(1) reports 65536 taken.
constexpr uint64_t kGranule = 65536;

// Byte-by-byte check; a size of 0 gives true.
bool isZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// A valid ref has bit 31 set and is a multiple of 8; fromMetaRef must refuse zero, a cleared bit
// 31, a misaligned value and anything past the space taken, and toMetaRef must give 0 for stack,
// interior and null pointers.
TEST(ClassArenaTest, MetaRefsNameArenaDataAndNothingElse) {
  ClassArena arena(4 * kGranule);
  ASSERT_TRUE(arena.ready());
  ClassArea area(arena);
  area.growable = true;
  area.chunkSize = 1000;
  auto* block = static_cast<char*>(area.allocate(24));
  ASSERT_NE(block, nullptr);
  MetaRef ref = arena.toMetaRef(block);
  EXPECT_NE(ref & 0x80000000u, 0u);
  EXPECT_EQ(ref % 8, 0u);
  EXPECT_EQ(arena.fromMetaRef(ref), block);

  EXPECT_EQ(arena.fromMetaRef(0), nullptr);
  EXPECT_EQ(arena.fromMetaRef(ref & 0x7FFFFFFFu), nullptr) << "bit 31 clear";
  EXPECT_EQ(arena.fromMetaRef(ref + 4), nullptr) << "misaligned";
  // kWindowStart plus spaceTaken() is one past the last taken byte, so the first ref that must be
  // refused.
  EXPECT_EQ(arena.fromMetaRef(static_cast<MetaRef>(ClassArena::kWindowStart + arena.spaceTaken())), nullptr)
      << "above the space taken";
  int local = 0;
  EXPECT_EQ(arena.toMetaRef(&local), 0u);
  EXPECT_EQ(arena.toMetaRef(block + 4), 0u);
  EXPECT_EQ(arena.toMetaRef(nullptr), 0u);
}

// The process-wide arena behind the free functions allocateZeroed, toMetaRef, fromMetaRef and
// freeBlock.
TEST(ClassArenaTest, ProcessArenaReservesTheWholeWindow) {
  ClassArena& arena = classArena();
  ASSERT_TRUE(arena.ready());
  void* block = allocateZeroed(40);
  ASSERT_NE(block, nullptr);
  MetaRef ref = toMetaRef(block);
  EXPECT_GE(ref, ClassArena::kWindowStart);
  EXPECT_EQ(fromMetaRef<void>(ref), block);
  freeBlock(block);
}

// A two-granule window: takeSpace(1) takes one granule, a request of kGranule + 1 would need two
// of the one left and fails, exactly kGranule fits, and then even one byte is refused.
TEST(ClassArenaTest, AFullWindowRefusesSpace) {
  ClassArena arena(2 * kGranule);
  uint64_t taken = 0;
  EXPECT_NE(arena.takeSpace(1, taken), nullptr);
  EXPECT_EQ(taken, kGranule);
  EXPECT_EQ(arena.takeSpace(kGranule + 1, taken), nullptr);
  EXPECT_NE(arena.takeSpace(kGranule, taken), nullptr);
  EXPECT_EQ(arena.takeSpace(1, taken), nullptr);
  EXPECT_EQ(arena.spaceTaken(), 2 * kGranule);
}

// allocate(0) once took one byte and left every later block misaligned.
TEST(ClassAreaTest, EveryBlockIsAlignedZeroedAndDistinct) {
  ClassArena arena(4 * kGranule);
  ClassArea area(arena);
  area.growable = true;
  area.chunkSize = 1000;
  struct Block {
    char* at;
    uint32_t size;
  };
  std::vector<Block> blocks;
  uint64_t expectedTotal = 0;
  // Zero appears twice to check that empty requests still take a full 8 bytes each. Expected
  // total: eight sizes of 8 or less give 64, 9 and 13 give 16 each, 24 gives 24, so 120 bytes.
  for (uint32_t size : {0u, 1u, 0u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 24u}) {
    auto* at = static_cast<char*>(area.allocate(size));
    ASSERT_NE(at, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << "after blocks up to size " << size;
    EXPECT_TRUE(isZero(at, size));
    // Filling each block makes a later block that overlaps it fail isZero.
    std::memset(at, 0xAB, size);
    blocks.push_back(Block{at, size});
    expectedTotal += size == 0 ? 8 : (size + 7) / 8 * 8;
  }
  for (size_t i = 1; i < blocks.size(); ++i) {
    // Each block starts at or after the end of the one before; an empty block counts as one byte
    // so two empty blocks may not share an address.
    EXPECT_GE(blocks[i].at, blocks[i - 1].at + std::max<uint32_t>(blocks[i - 1].size, 1)) << i;
  }
  EXPECT_EQ(area.totalBytes, expectedTotal);
}

// An area with no region that is not growable can hand out nothing.
TEST(ClassAreaTest, AnAreaThatCannotGrowRunsOut) {
  ClassArena arena(8 * kGranule);
  ClassArea unset(arena);
  EXPECT_EQ(unset.allocate(8), nullptr) << "no region and not growable";

  ClassArea area(arena);
  ASSERT_TRUE(area.setUp(1000));
  EXPECT_EQ(area.chunkSize, 1000u);
  // The region set up holds 40000 and then 20000 but not a second 40000, so it lies between 60000
  // and 80000 bytes.
  EXPECT_NE(area.allocate(40000), nullptr);
  EXPECT_EQ(area.allocate(40000), nullptr);
  EXPECT_NE(area.allocate(20000), nullptr) << "what still fits is handed out";
}

TEST(ClassAreaTest, AGrowableAreaCountsTheRestOfARegionAsSpent) {
  ClassArena arena(16 * kGranule);
  ClassArea area(arena);
  ASSERT_TRUE(area.setUp(1000));
  area.growable = true;
  auto* first = static_cast<char*>(area.allocate(60000));
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, 60000);
  auto* second = static_cast<char*>(area.allocate(10000));
  ASSERT_NE(second, nullptr);
  // The 10000 do not fit in the 5536 left of the first 65536-byte region, so a new region is taken
  // and the unused 5536 are counted: 60000 + 5536 + 10000 = 75536.
  EXPECT_EQ(area.totalBytes, 60000u + (kGranule - 60000) + 10000);
  // A request above the chunk size gets a region of its own size.
  auto* large = static_cast<char*>(area.allocate(200000));
  ASSERT_NE(large, nullptr);
  std::memset(large, 2, 200000);
  EXPECT_EQ(first[59999], 1) << "earlier blocks stay valid";

  // An arena of one granule cannot serve two granules, but the failed request leaves room for a
  // small one.
  ClassArena small(kGranule);
  ClassArea starved(small);
  starved.growable = true;
  starved.chunkSize = 1000;
  EXPECT_EQ(starved.allocate(2 * kGranule), nullptr) << "the arena has no room";
  EXPECT_NE(starved.allocate(100), nullptr);
}

TEST(ClassBlocksTest, FreedBlocksAreMergedAndReusedZeroed) {
  ClassArena arena(16 * kGranule);
  ClassBlocks blocks(arena);
  auto* a = static_cast<char*>(blocks.allocate(100));
  auto* b = static_cast<char*>(blocks.allocate(100));
  auto* c = static_cast<char*>(blocks.allocate(100));
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  for (char* block : {a, b, c}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_NE(arena.toMetaRef(block), 0u);
    std::memset(block, 0x5A, 100);
  }
  // Freed in reverse order so merging has to join a block with the one before it.
  blocks.free(b);
  blocks.free(a);
  // a and b merged: a block of both sizes fits where they were.
  auto* merged = static_cast<char*>(blocks.allocate(200));
  EXPECT_EQ(merged, a);
  EXPECT_TRUE(isZero(merged, 200));
  EXPECT_EQ(c[99], 0x5A) << "the neighbour is untouched";
  blocks.free(merged);
  blocks.free(c);
  // Freeing null is accepted and changes no count.
  blocks.free(nullptr);
  // Every byte handed out has been freed.
  EXPECT_EQ(blocks.bytesInUse, 0u);
}

TEST(ClassBlocksTest, LargeBlocksAndAFullArena) {
  ClassArena arena(4 * kGranule);
  ClassBlocks blocks(arena);
  // The four-granule window holds 262144 bytes, less than 300000.
  EXPECT_EQ(blocks.allocate(300000), nullptr) << "more than the window holds";
  void* block = blocks.allocate(200000);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(isZero(block, 200000));
  blocks.free(block);
  EXPECT_EQ(blocks.allocate(200000), block) << "the freed space is used again";
}

}  // namespace
}  // namespace ixo
