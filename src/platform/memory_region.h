// A block of address space reserved once and committed from its start as
// far as its owner needs, so that a large structure (the object heap, a
// block of data appended to the module file) grows in place and never
// moves. Reservation backs off when the address space is fragmented, so a
// region may be smaller than asked for; commitment grows and shrinks in
// whole allocation granules.
#pragma once
#include <cstdint>

namespace ixo {

struct MemoryRegion {
  // Reserves about n bytes: n rounded up to the allocation granularity,
  // less when the address space has no room for that much (the owner reads
  // reservedSize). Nothing is committed. Null when n is 0 or not even one
  // granule could be reserved.
  static MemoryRegion* reserve(uint32_t n, uintptr_t userValue);
  // Gives the address space back and frees the record (null is ignored).
  // Deleting the record alone keeps the memory, for owners that hand out
  // blocks that outlive the record.
  static void release(MemoryRegion* region);

  // Commits or decommits from the base so that n bytes, rounded up to the
  // granularity and at most the reserved size, are committed. Answers the
  // committed size, which is less than asked for when memory ran short.
  uint32_t setCommitted(uint32_t n);

  uint32_t granularity = 0;
  uint32_t reservedSize = 0;
  uint32_t committedSize = 0;
  char* base = nullptr;
  uintptr_t userValue = 0;
};

}  // namespace ixo
