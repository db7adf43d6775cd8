/*
 * Checks MemoryRegion reservation, commitment and release through its public fields, with a
 * reservation limit set in win32::serviceSeams(). Reservations are whole granules of 65536 bytes;
 * when a size cannot be reserved under the limit, reserve backs off first by megabytes and then by
 * granules, and returns null only if nothing fits. setCommitted rounds up to granules, clamps to
 * the reservation and returns the committed size, and memory decommitted and committed again reads
 * as zero. A topDown region commits from its end instead of its base.
 */
#include "platform/memory_region.h"

#include <gtest/gtest.h>

#include <cstring>

#include "win32/service_seams.h"

namespace ixo {
namespace {

constexpr uint32_t granule = 65536;
constexpr uint32_t megabyte = 1 << 20;

class MemoryRegions : public ::testing::Test {
 protected:
  // The limit would otherwise carry over into the next test; 0 is the value the other tests
  // reserve under.
  void TearDown() override { win32::serviceSeams().reservationLimit = 0; }
};

TEST_F(MemoryRegions, ReservationsAreWholeGranules) {
  MemoryRegion* region = MemoryRegion::reserve(1, 0xC0FFEE);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->granularity, granule);
  EXPECT_EQ(region->reservedSize, granule);
  EXPECT_EQ(region->committedSize, 0u);
  EXPECT_EQ(region->userValue, 0xC0FFEEu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(region->base) % granule, 0u);
  MemoryRegion::release(region);

  EXPECT_EQ(MemoryRegion::reserve(0, 0), nullptr);
  MemoryRegion::release(nullptr);

  // The largest request keeps a size that 32 bits can hold.
  region = MemoryRegion::reserve(UINT32_MAX, 0);
  ASSERT_NE(region, nullptr);
  // 65535 whole granules, 4294901760 bytes: this request is rounded down, where a small one such
  // as 1 is rounded up.
  EXPECT_EQ(region->reservedSize, UINT32_MAX / granule * granule);
  MemoryRegion::release(region);
}

TEST_F(MemoryRegions, ReservationBacksOffByMegabytesThenByGranules) {
  struct Case {
    uint32_t asked;
    uint64_t limit;  // reservations above this fail
    uint32_t expected;
  };
  // Traces: 10 MB under 3 MB + 5 steps down a megabyte at a time and stops at 3 MB. Under 860000
  // no megabyte fits, so granules come off 1 MB until 851968, 1 MB less 3 granules, fits. 10 MB +
  // 1 rounds up to 10 MB + one granule and whole megabytes come off that, leaving 1 MB + one
  // granule under 1.5 MB. Three granules cannot lose a megabyte, so one granule goes.
  const Case cases[] = {
      {10 * megabyte, 3 * megabyte + 5, 3 * megabyte},
      {10 * megabyte, 2 * megabyte - 1, megabyte},
      {10 * megabyte, megabyte - 1, megabyte - granule},
      {10 * megabyte, 860000, megabyte - 3 * granule},
      {10 * megabyte + 1, megabyte + megabyte / 2, megabyte + granule},
      {3 * granule, 2 * granule, 2 * granule},
  };
  for (const Case& c : cases) {
    win32::serviceSeams().reservationLimit = c.limit;
    MemoryRegion* region = MemoryRegion::reserve(c.asked, 0);
    ASSERT_NE(region, nullptr) << c.asked << " limited to " << c.limit;
    EXPECT_EQ(region->reservedSize, c.expected) << c.asked << " limited to " << c.limit;
    MemoryRegion::release(region);
  }
  win32::serviceSeams().reservationLimit = 1;
  EXPECT_EQ(MemoryRegion::reserve(10 * megabyte, 0), nullptr);
}

TEST_F(MemoryRegions, CommitmentGrowsAndShrinksInGranules) {
  MemoryRegion* region = MemoryRegion::reserve(4 * granule, 0);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->setCommitted(1), granule);
  std::memset(region->base, 0x5A, granule);
  EXPECT_EQ(region->setCommitted(granule + 1), 2 * granule);
  EXPECT_EQ(region->base[0], 0x5A);
  std::memset(region->base + granule, 0x6B, granule);
  EXPECT_EQ(region->setCommitted(2 * granule), 2 * granule);

  // A request beyond the four reserved granules is clamped to the reservation rather than failing.
  EXPECT_EQ(region->setCommitted(100 * granule), 4 * granule);
  EXPECT_EQ(region->committedSize, 4 * granule);

  // Decommitted memory is given back: committed again, it reads as zero.
  EXPECT_EQ(region->setCommitted(granule), granule);
  EXPECT_EQ(region->base[granule - 1], 0x5A);
  EXPECT_EQ(region->setCommitted(0), 0u);
  EXPECT_EQ(region->setCommitted(2 * granule), 2 * granule);
  EXPECT_EQ(region->base[0], 0);
  EXPECT_EQ(region->base[granule], 0);
  MemoryRegion::release(region);
}

// A top-down region commits from its end: its committed part is always the
// last committedSize bytes, and a shrink gives back the lowest of them.
TEST_F(MemoryRegions, ATopDownRegionCommitsFromItsEnd) {
  MemoryRegion* region = MemoryRegion::reserve(4 * granule, 0);
  ASSERT_NE(region, nullptr);
  region->topDown = true;
  char* end = region->base + region->reservedSize;
  EXPECT_EQ(region->setCommitted(1), granule);
  EXPECT_EQ(region->committedStart(), end - granule);
  end[-1] = 0x5A;
  EXPECT_EQ(region->setCommitted(3 * granule), 3 * granule);
  EXPECT_EQ(region->committedStart(), end - 3 * granule);
  std::memset(end - 3 * granule, 0x6B, granule);
  EXPECT_EQ(end[-1], 0x5A) << "growth keeps what the top held";

  // The lowest committed granule goes back and reads as zero when it
  // comes again; the granules above keep their bytes.
  EXPECT_EQ(region->setCommitted(2 * granule), 2 * granule);
  EXPECT_EQ(end[-1], 0x5A);
  EXPECT_EQ(region->setCommitted(3 * granule), 3 * granule);
  EXPECT_EQ(end[-3 * static_cast<int64_t>(granule)], 0);
  MemoryRegion::release(region);
}

}  // namespace
}  // namespace ixo
