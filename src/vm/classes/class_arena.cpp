/*
 * Reserves address space once and commits it in granule-rounded steps upward from a top offset.
 * The ClassArea bump-allocates from regions of that space, and ClassBlocks keeps an
 * address-ordered free list over chunks of it. The MetaRef conversions check against the top, so
 * only committed space is reachable. The singletons are built lazily and never deleted. Building
 * the arena also stores its base in ArenaBase, and both allocators build the arena first, so the
 * unchecked decode has a base once anything has been allocated.
 */
#include "vm/classes/class_arena.h"

#include <algorithm>
#include <cstring>

#include "win32/virtual_memory.h"

// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer, clang answers
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define IXO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IXO_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(IXO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace ixo {

namespace {

constexpr uint64_t kUnit = ClassArena::kAlignment;

// For example, roundUp(13, 8) is 16, while 0 stays 0.
uint64_t roundUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

// Class data holds the only pointers to some heap blocks (the bytes of
// system classes), so the leak checker of sanitizer builds must scan the
// arena like the heap; it reads only the committed parts.
void watchForLeakChecker(const char* base, uint64_t size, bool watch) {
#if defined(IXO_ADDRESS_SANITIZER)
  if (watch) {
    __lsan_register_root_region(base, size);
  } else {
    __lsan_unregister_root_region(base, size);
  }
#else
  (void)base, (void)size, (void)watch;
#endif
}

}  // namespace

// When the reservation fails, base_ stays null and end_ stays 0, so takeSpace and fromMetaRef
// refuse everything.
ClassArena::ClassArena(uint64_t windowSize) {
  uint64_t size = kWindowStart + windowSize;
  base_ = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
  if (base_ == nullptr) return;
  end_ = size;
  watchForLeakChecker(base_, end_, true);
}

ClassArena::~ClassArena() {
  if (base_ == nullptr) return;
  watchForLeakChecker(base_, end_, false);
  VirtualFree(base_, 0, MEM_RELEASE);
}

char* ClassArena::takeSpace(uint64_t size, uint64_t& taken) {
  // A request of 0 still takes one granule. Comparing with end_ - top_ rather than adding to top_
  // keeps a huge request from wrapping.
  uint64_t rounded = roundUp(std::max<uint64_t>(size, 1), win32::allocationGranularity);
  if (base_ == nullptr || rounded > end_ - top_) return nullptr;
  char* space = base_ + top_;
  // A failed commit leaves top_ unchanged, so the space can be tried again.
  if (VirtualAlloc(space, rounded, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
  top_ += rounded;
  taken = rounded;
  return space;
}

bool ClassArena::contains(const void* address) const {
  auto at = reinterpret_cast<uintptr_t>(address);
  auto base = reinterpret_cast<uintptr_t>(base_);
  // The lower half is never handed out, so an address there counts as outside.
  return base_ != nullptr && at >= base + kWindowStart && at < base + top_;
}

MetaRef ClassArena::toMetaRef(const void* address) const {
  if (!contains(address)) return 0;
  uint64_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base_);
  return offset % kAlignment == 0 ? static_cast<MetaRef>(offset) : 0;
}

void* ClassArena::fromMetaRef(MetaRef ref) const {
  // Bit 31, alignment and the top are all checked, so a stray word never yields an address in the
  // lower half or in uncommitted space.
  if ((ref & kWindowStart) == 0 || ref % kAlignment != 0 || ref >= top_) return nullptr;
  return base_ + ref;
}

bool ClassArea::setUp(uint32_t bytes) {
  uint64_t size = roundUp(std::max<uint64_t>(bytes, 1), kUnit);
  if (!takeRegion(size)) return false;
  // The clamp only matters near the 32-bit limit: a bytes value of 0xFFFFFFFF rounds to
  // 0x100000000, giving a chunk size of 0xFFFFFFF8.
  chunkSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX & ~(kUnit - 1)));
  return true;
}

bool ClassArea::takeRegion(uint64_t bytes) {
  uint64_t taken = 0;
  char* region = arena_.takeSpace(bytes, taken);
  if (region == nullptr) return false;
  // The rest of the old region is never handed out; its blocks stay valid.
  totalBytes += regionSize_ - used_;
  region_ = region;
  // The granted size may exceed the request because of granule rounding, and the extra is usable.
  regionSize_ = taken;
  used_ = 0;
  return true;
}

void* ClassArea::allocate(uint32_t n) {
  // A request of 0 takes 8 bytes, and 13 takes 16.
  uint64_t size = n == 0 ? kUnit : roundUp(n, kUnit);
  if (region_ == nullptr || size > regionSize_ - used_) {
    // Without a first region from setUp, a non-growable area always answers null.
    if (!growable || !takeRegion(std::max<uint64_t>(size, chunkSize))) return nullptr;
  }
  // Regions are fresh arena space and no block is handed out twice, so the
  // block already reads as zero.
  char* block = region_ + used_;
  used_ += size;
  totalBytes += size;
  return block;
}

void* ClassBlocks::allocate(uint32_t n) {
  // A block must be able to hold a free-list node once it is freed.
  uint64_t needed = std::max<uint64_t>(kUnit + roundUp(n, kUnit), sizeof(FreeBlock));
  for (int attempt = 0; attempt < 2; ++attempt) {
    FreeBlock** link = &firstFree_;
    for (FreeBlock* block = firstFree_; block != nullptr; link = &block->next, block = block->next) {
      if (block->size < needed) continue;
      uint64_t size = block->size;
      // The block is split only when the rest can hold a free node. Otherwise the whole block is
      // handed out and its true size goes in the header, so free gives all of it back.
      if (size - needed >= sizeof(FreeBlock)) {
        auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<char*>(block) + needed);
        *rest = FreeBlock{size - needed, block->next};
        *link = rest;
        size = needed;
      } else {
        *link = block->next;
      }
      char* start = reinterpret_cast<char*>(block);
      // Zeroing is needed because a reused block still holds old data and free-list links.
      std::memset(start, 0, size);
      *reinterpret_cast<uint64_t*>(start) = size;
      bytesInUse += size;
      return start + kUnit;
    }
    // After a new chunk is linked in, which may merge with the last free block, the second pass
    // finds room.
    if (!addChunk(needed)) return nullptr;
  }
  return nullptr;
}

void ClassBlocks::free(void* block) {
  if (block == nullptr) return;
  char* start = static_cast<char*>(block) - kUnit;
  // Reads the size header written by allocate, 8 bytes before the block.
  uint64_t size = *reinterpret_cast<uint64_t*>(start);
  bytesInUse -= size;
  insertFree(start, size);
}

bool ClassBlocks::addChunk(uint64_t needed) {
  uint64_t taken = 0;
  char* chunk = arena_.takeSpace(std::max<uint64_t>(needed, kChunkSize), taken);
  if (chunk == nullptr) return false;
  insertFree(chunk, taken);
  return true;
}

// Walks to the first free block above start and merges with the previous block when it ends
// exactly at start. For example, a previous block at A of size 32 absorbs a block freed at A + 32.
// The following block is then merged too if it is adjacent.
void ClassBlocks::insertFree(char* start, uint64_t size) {
  FreeBlock* previous = nullptr;
  FreeBlock* next = firstFree_;
  while (next != nullptr && reinterpret_cast<char*>(next) < start) {
    previous = next;
    next = next->next;
  }
  FreeBlock* block;
  if (previous != nullptr && reinterpret_cast<char*>(previous) + previous->size == start) {
    block = previous;
    block->size += size;
  } else {
    block = reinterpret_cast<FreeBlock*>(start);
    *block = FreeBlock{size, next};
    (previous == nullptr ? firstFree_ : previous->next) = block;
  }
  if (next != nullptr && reinterpret_cast<char*>(block) + block->size == reinterpret_cast<char*>(next)) {
    block->size += next->size;
    block->next = next->next;
  }
}

ClassArena& classArena() {
  // Built once on the heap and never deleted, so the process's arena stays reserved until the
  // process ends. The base is stored before any caller can decode a MetaRef.
  static ClassArena* arena = [] {
    auto* made = new ClassArena;
    ArenaBase::address = made->base();
    return made;
  }();
  return *arena;
}

ClassArea& classArea() {
  static ClassArea* area = new ClassArea(classArena());
  return *area;
}

ClassBlocks& classBlocks() {
  static ClassBlocks* blocks = new ClassBlocks(classArena());
  return *blocks;
}

void* allocateZeroed(uint32_t n) { return classBlocks().allocate(n); }

void freeBlock(void* block) { classBlocks().free(block); }

}  // namespace ixo
