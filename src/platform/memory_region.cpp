#include "platform/memory_region.h"

#include <new>

#include "win32/virtual_memory.h"

namespace ixo {

namespace {

// n rounded up to a multiple of the granule, capped at the largest
// multiple that a 32-bit size can hold.
uint32_t roundUp(uint32_t n, uint32_t granule) {
  uint64_t rounded = (uint64_t{n} + granule - 1) / granule * granule;
  uint64_t largest = uint64_t{UINT32_MAX} / granule * granule;
  return static_cast<uint32_t>(rounded < largest ? rounded : largest);
}

}  // namespace

MemoryRegion* MemoryRegion::reserve(uint32_t n, uintptr_t userValue) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  uint32_t granule = system.dwAllocationGranularity;
  uint32_t size = roundUp(n, granule);
  void* base = nullptr;
  // Back off in steps of about 1 MB, and granule by granule once less than
  // two steps are left.
  uint32_t step = granule * ((granule + 1048575) / granule);
  while (size >= granule) {
    base = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE);
    if (base != nullptr) break;
    if (size < 2 * uint64_t{step}) step = granule;
    size -= step;
  }
  if (base == nullptr) return nullptr;
  auto* region = new (std::nothrow) MemoryRegion;
  if (region == nullptr) {
    VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  region->granularity = granule;
  region->reservedSize = size;
  region->base = static_cast<char*>(base);
  region->userValue = userValue;
  return region;
}

void MemoryRegion::release(MemoryRegion* region) {
  if (region == nullptr) return;
  VirtualFree(region->base, 0, MEM_RELEASE);
  delete region;
}

char* MemoryRegion::growthStart(uint32_t grow) const {
  return topDown ? committedStart() - grow : base + committedSize;
}

uint32_t MemoryRegion::setCommitted(uint32_t n) {
  uint32_t target = roundUp(n, granularity);
  if (target > reservedSize) target = reservedSize;
  if (target > committedSize) {
    // Memory may run short: commit as many granules as can be had.
    uint32_t grow = target - committedSize;
    while (grow > 0 && VirtualAlloc(growthStart(grow), grow, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      grow -= granularity;
    }
    committedSize += grow;
  } else if (target < committedSize) {
    uint32_t shrink = committedSize - target;
    char* start = topDown ? committedStart() : base + target;
    if (VirtualFree(start, shrink, MEM_DECOMMIT)) committedSize = target;
  }
  return committedSize;
}

}  // namespace ixo
