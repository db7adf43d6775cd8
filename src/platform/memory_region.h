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

  // Commits or decommits from the base (from the end for a top-down
  // region) so that n bytes, rounded up to the granularity and at most the
  // reserved size, are committed. Answers the committed size, which is
  // less than asked for when memory ran short.
  uint32_t setCommitted(uint32_t n);
  // The start of the committed part: the base, or for a top-down region
  // the committed size below its end.
  char* committedStart() const { return topDown ? base + reservedSize - committedSize : base; }

  uint32_t granularity = 0;
  uint32_t reservedSize = 0;
  uint32_t committedSize = 0;
  char* base = nullptr;
  uintptr_t userValue = 0;
  // Set by the owner before the first commit: the committed part ends at
  // the end of the reservation and grows downwards (a table indexed down
  // from a fixed top).
  bool topDown = false;

 private:
  // Where `grow` more committed bytes begin.
  char* growthStart(uint32_t grow) const;
};

}  // namespace ixo
