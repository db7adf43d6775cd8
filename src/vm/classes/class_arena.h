// The class arena: one reservation of address space that holds every piece
// of class data (class, field and method records, their tables, reference
// maps, copied class bytes), so that any of it can be named by a 32-bit
// word wherever the machine keeps a class or method in a word: the class
// word of an object body, a frame's method word, a resolved constant-pool
// entry. Such a word is a MetaRef: the data's offset from the arena's base.
//
// Layout. The reservation is 4 GB, so the base plus any 32-bit word stays
// inside it. Space is handed out only from its upper half: a MetaRef always
// has bit 31 set, so it is never 0 and can never be mistaken for an object
// handle (small numbers from 100001). Space is taken from the bottom of the
// upper half upwards and committed as it is taken (committing only sets the
// protection; a page gets memory when it is first touched), so everything
// below the arena's top is readable and a MetaRef checked against the top
// can always be read through.
//
// Three users take space from the arena:
//   - the ClassArea, the permanent bump allocator of the system loader's
//     classes, in regions of at least its chunk size;
//   - the class blocks, a freeable allocator for the classes that language
//     class loaders define, which the collector frees again when the loader
//     has died;
//   - later, the mapped container images, whose packed records are then
//     reachable by MetaRef too.
//
// Everything here runs under the VmLock, like all class loading.
#pragma once
#include <cassert>
#include <cstdint>

namespace ixo {

// The offset of class data from the arena's base: 8-byte aligned, bit 31
// set. 0 stands for "none".
using MetaRef = uint32_t;

class ClassArena {
 public:
  static constexpr uint32_t kWindowStart = 0x80000000u;
  static constexpr uint64_t kFullWindow = 0x80000000u;
  static constexpr uint32_t kAlignment = 8;

  // Reserves the lower half and a window of `windowSize` bytes above it
  // (the process's arena: the full 2 GB window, 4 GB in all). Nothing is
  // committed. ready() is false when the reservation failed.
  explicit ClassArena(uint64_t windowSize = kFullWindow);
  ~ClassArena();
  ClassArena(const ClassArena&) = delete;
  ClassArena& operator=(const ClassArena&) = delete;

  bool ready() const { return base_ != nullptr; }

  // Takes `size` bytes of fresh space, rounded up to the allocation granule
  // and committed (fresh pages read as zero); `taken` receives the rounded
  // size. Null when the window has no room or the memory cannot be
  // committed.
  char* takeSpace(uint64_t size, uint64_t& taken);

  // The MetaRef of an address, 0 unless it is 8-byte aligned and inside the
  // space taken so far.
  MetaRef toMetaRef(const void* address) const;
  // The address of a MetaRef, null unless it has bit 31 set, is 8-byte
  // aligned and lies below the top, so a word from elsewhere never leads
  // outside the arena's readable space.
  void* fromMetaRef(MetaRef ref) const;
  // True when the address lies in the space taken so far.
  bool contains(const void* address) const;
  char* base() const { return base_; }

  // Bytes of the window taken so far.
  uint64_t spaceTaken() const { return top_ - kWindowStart; }

 private:
  char* base_ = nullptr;
  uint64_t end_ = 0;
  uint64_t top_ = kWindowStart;
};

// The permanent allocator of the system loader's classes: a bump allocator
// over regions taken from the arena. The start-up code sets up the first
// region with the class-area size option and makes the area growable; a
// further region is at least the chunk size. Nothing is ever given back.
class ClassArea {
 public:
  // The class-area size option's default.
  static constexpr uint32_t kDefaultSize = 500000;

  explicit ClassArea(ClassArena& arena) : arena_(arena) {}

  // Takes the first region of `bytes` (rounded up to 8), which also becomes
  // the chunk size of further regions. False when the arena has no room.
  bool setUp(uint32_t bytes);
  // A zeroed block of n bytes rounded up to a multiple of 8, so every block
  // is 8-byte aligned and has a MetaRef. A request of 0 takes one 8-byte
  // unit: every answer is a distinct block. When the current region has no
  // room and the area is growable, the rest of the region is counted as
  // spent and a new region of max(n, chunk size) is taken. Null when the
  // area cannot supply the block (not growable, or the arena is full).
  void* allocate(uint32_t n);

  bool growable = false;
  // The least size of a further region.
  uint32_t chunkSize = kDefaultSize;
  // Bytes handed out, the unused rests of abandoned regions included.
  uint64_t totalBytes = 0;

 private:
  bool takeRegion(uint64_t bytes);

  ClassArena& arena_;
  char* region_ = nullptr;
  uint64_t regionSize_ = 0;
  uint64_t used_ = 0;
};

// The freeable allocator of classes that language class loaders define: a
// free list of blocks in address order, first fit, a free block merged with
// its free neighbours. Each block carries an 8-byte header with its size,
// so blocks stay 8-byte aligned. Chunks come from the arena and are never
// given back; freed blocks are reused.
class ClassBlocks {
 public:
  // The least space taken from the arena at a time.
  static constexpr uint32_t kChunkSize = 256 * 1024;

  explicit ClassBlocks(ClassArena& arena) : arena_(arena) {}

  // A zeroed block of at least n bytes, 8-byte aligned; null when the arena
  // is full.
  void* allocate(uint32_t n);
  // Gives a block of allocate back; null is ignored.
  void free(void* block);

  // Bytes in blocks handed out and not freed, headers included.
  uint64_t bytesInUse = 0;

 private:
  struct FreeBlock {
    uint64_t size;
    FreeBlock* next;
  };

  void insertFree(char* start, uint64_t size);
  bool addChunk(uint64_t needed);

  ClassArena& arena_;
  FreeBlock* firstFree_ = nullptr;
};

// The process's arena, class area and class blocks; built on first use,
// never freed (class data lives until the process ends).
ClassArena& classArena();
ClassArea& classArea();
ClassBlocks& classBlocks();

// A zeroed block from the class blocks, or null: the memory of every table
// of a class that a user loader defines.
void* allocateZeroed(uint32_t n);
// Gives a block of allocateZeroed back; null is ignored.
void freeBlock(void* block);

// MetaRef conversions over the process's arena. fromMetaRef checks its
// word and is the one to use for words that come from outside (language
// code, container images, a native's argument).
inline MetaRef toMetaRef(const void* address) { return classArena().toMetaRef(address); }
template <typename T>
T* fromMetaRef(MetaRef ref) {
  return static_cast<T*>(classArena().fromMetaRef(ref));
}

// The base of the process's arena, kept where the unchecked decode reads
// it without a call; set when classArena() is first built.
struct ArenaBase {
  static inline char* address = nullptr;
};

// The address of a MetaRef that the machine wrote itself (the class word of
// a body, a frame's method word, a resolved side-table entry, a dispatch
// entry): one addition, checked only by a debug-build assertion.
template <typename T>
inline T* decodeMetaRef(MetaRef ref) {
  assert(classArena().fromMetaRef(ref) != nullptr);
  return reinterpret_cast<T*>(ArenaBase::address + ref);
}

// The MetaRef of a record the machine keeps in the arena (a method or class
// record written into a frame): one subtraction, checked only by a
// debug-build assertion.
inline MetaRef encodeMetaRef(const void* address) {
  auto ref = static_cast<MetaRef>(static_cast<const char*>(address) - ArenaBase::address);
  assert(ref == toMetaRef(address));
  return ref;
}

}  // namespace ixo
