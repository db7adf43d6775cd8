/*
 * Tests the emulated VirtualAlloc, VirtualFree and VirtualProtect against a 64 KiB allocation
 * granule and 4 KiB pages. It covers aligned reservations, commits rounded to whole pages,
 * decommitted pages coming back as zero, per-page protection, error codes, and a service seam that
 * caps the size of a reservation. The fixture clears that cap after each test, so a limit set in
 * one test cannot refuse the reservations of another.
 */
#include "win32/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "win32/errors.h"
#include "win32/service_seams.h"

namespace {

// Reservation bases are multiples of this value, and GetSystemInfo must report the same one.
constexpr SIZE_T granule = 65536;
constexpr SIZE_T page = 4096;

class Win32VirtualMemory : public ::testing::Test {
 protected:
  // Runs after every test in the fixture, so the cap set in TheSeamMakesLargeReservationsFail is
  // not seen by the other tests.
  void TearDown() override { win32::serviceSeams().reservationLimit = 0; }
};

TEST_F(Win32VirtualMemory, ReservationsAreAlignedAndCommittedInPlace) {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 1 << 20, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // The base of a reservation lies on a granule boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % granule, 0u);
  // Commits round to whole pages and answer the first page.
  char* middle = static_cast<char*>(VirtualAlloc(base + 3 * page + 10, 100, MEM_COMMIT, PAGE_READWRITE));
  // The range base + 3*page + 10, 100 bytes long, lies wholly in the fourth page, so the answer is
  // rounded down to base + 3*page.
  EXPECT_EQ(middle, base + 3 * page);
  std::memset(middle, 0x5A, page);
  // Committing committed pages again keeps their contents.
  ASSERT_NE(VirtualAlloc(base, 4 * page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // Byte 100 of the fourth page keeps the 0x5A written above. base[0] is in a page committed only
  // now, so it reads zero.
  EXPECT_EQ(middle[100], 0x5A);
  EXPECT_EQ(base[0], 0);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST_F(Win32VirtualMemory, DecommittedPagesComeBackAsZero) {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 4 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  std::memset(base, 0x77, 4 * page);
  // Decommits the second and third pages, which drops their contents.
  ASSERT_TRUE(VirtualFree(base + page, 2 * page, MEM_DECOMMIT));
  ASSERT_NE(VirtualAlloc(base + page, 2 * page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(base[0], 0x77);
  // The recommitted pages, from base[page] to base[3*page - 1], read zero. The first and fourth
  // pages keep 0x77.
  EXPECT_EQ(base[page], 0);
  EXPECT_EQ(base[3 * page - 1], 0);
  EXPECT_EQ(base[3 * page], 0x77);
  // Size 0 with the base decommits the whole reservation.
  ASSERT_TRUE(VirtualFree(base, 0, MEM_DECOMMIT));
  ASSERT_NE(VirtualAlloc(base, 4 * page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // After a decommit of the whole reservation, even the first page comes back zero.
  EXPECT_EQ(base[0], 0);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST_F(Win32VirtualMemory, ProtectionChangesOnlyCommittedPages) {
  // A whole granule is reserved with no access, and only its first page gets committed.
  char* base = static_cast<char*>(VirtualAlloc(nullptr, granule, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(base, page, PAGE_READONLY, &old));
  EXPECT_EQ(old, PAGE_READWRITE);
  // A size of 1 still covers the whole first page. The old protection returned is the one set by
  // the call before.
  ASSERT_TRUE(VirtualProtect(base, 1, PAGE_READWRITE, &old));
  EXPECT_EQ(old, PAGE_READONLY);
  base[0] = 1;
  // The range runs into the second page, which is only reserved, so the call fails with
  // ERROR_INVALID_ADDRESS.
  EXPECT_FALSE(VirtualProtect(base, 2 * page, PAGE_READONLY, &old));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // A protection value that is not accepted is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(VirtualProtect(base, page, 0x1234, &old));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

// The page states are kept only around what was committed: commits far
// into a reservation, then below and above it, and decommits on either
// side of them, each leave exactly their own pages committed.
TEST_F(Win32VirtualMemory, PageStatesFollowCommitsAnywhereInTheReservation) {
  // 64 granules, which is 4 MiB, reserved without access.
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 64 * granule, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  DWORD old = 0;
  // Commits out of order: far in, then below, then above.
  for (SIZE_T at : {40 * granule, 2 * granule, 60 * granule}) {
    ASSERT_NE(VirtualAlloc(base + at, page, MEM_COMMIT, PAGE_READWRITE), nullptr) << at;
  }
  // Decommitting pages that were never committed, at the start and at the end, succeeds and leaves
  // the committed pages alone.
  ASSERT_TRUE(VirtualFree(base, page, MEM_DECOMMIT));
  ASSERT_TRUE(VirtualFree(base + 63 * granule, page, MEM_DECOMMIT));
  for (SIZE_T at : {2 * granule, 40 * granule, 60 * granule}) {
    EXPECT_TRUE(VirtualProtect(base + at, page, PAGE_READONLY, &old)) << at;
    EXPECT_EQ(old, PAGE_READWRITE) << at;
  }
  // The neighbours of the committed pages and the decommitted ends stay uncommitted, so protecting
  // them fails. For example, 2*granule + page is the page just after the one committed at
  // 2*granule.
  for (SIZE_T at : {SIZE_T{0}, granule, 2 * granule + page, 39 * granule, 61 * granule, 63 * granule}) {
    EXPECT_FALSE(VirtualProtect(base + at, page, PAGE_READONLY, &old)) << at;
  }
  // Decommitting the page at 40 granules leaves it uncommitted, so protecting it fails.
  ASSERT_TRUE(VirtualFree(base + 40 * granule, page, MEM_DECOMMIT));
  EXPECT_FALSE(VirtualProtect(base + 40 * granule, page, PAGE_READONLY, &old));
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST_F(Win32VirtualMemory, BadRequestsAreRefused) {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, granule, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // The range crosses the end of the reservation by one page.
  EXPECT_EQ(VirtualAlloc(base + granule - page, 2 * page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // A reservation of size 0 is refused.
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A protection value that is not accepted is refused here as well.
  EXPECT_EQ(VirtualAlloc(nullptr, page, MEM_RESERVE, 0x99), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A range so near the top of the address space that its end would wrap past zero is refused.
  EXPECT_EQ(VirtualAlloc(reinterpret_cast<void*>(~uintptr_t{0} - page), 2 * page, MEM_COMMIT, PAGE_READWRITE),
            nullptr);
  // A reservation cannot be made over another one.
  EXPECT_EQ(VirtualAlloc(base + page, page, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // A release needs a size of 0.
  EXPECT_FALSE(VirtualFree(base, page, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A release must start at the base of the reservation.
  EXPECT_FALSE(VirtualFree(base + page, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  // A second release of the same base fails.
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  // Once freed, the address can be asked for again; it is rounded down to
  // the granule.
  char* again = static_cast<char*>(VirtualAlloc(base + 0x1234, page, MEM_RESERVE, PAGE_READWRITE));
  // base is aligned to the granule, and 0x1234 is less than one granule, so base + 0x1234 rounds
  // down to base.
  EXPECT_EQ(again, base);
  if (again != nullptr) VirtualFree(again, 0, MEM_RELEASE);
}

TEST_F(Win32VirtualMemory, TheSeamMakesLargeReservationsFail) {
  // The cap is 8.5 MiB, so 10 MiB and 9 MiB go over it and 8 MiB fits.
  win32::serviceSeams().reservationLimit = 8 * 1024 * 1024 + 512 * 1024;
  EXPECT_EQ(VirtualAlloc(nullptr, 10 << 20, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // A reservation made together with a commit is capped as well.
  EXPECT_EQ(VirtualAlloc(nullptr, 9 << 20, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  void* fits = VirtualAlloc(nullptr, 8 << 20, MEM_RESERVE, PAGE_READWRITE);
  EXPECT_NE(fits, nullptr);
  VirtualFree(fits, 0, MEM_RELEASE);
}

TEST_F(Win32VirtualMemory, SystemInfoGivesTheGranularity) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // The granule and page size assumed by the tests above must be the ones the system reports.
  EXPECT_EQ(info.dwAllocationGranularity, granule);
  EXPECT_EQ(info.dwPageSize, page);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

}  // namespace
