/*
 * Checks conversion between SYSTEMTIME and FILETIME, a count of 100-nanosecond units since
 * 1601-01-01, in both directions at fixed dates. It also checks that impossible dates and negative
 * times are rejected, that GetSystemTimeAsFileTime agrees with time(), and that a test seam shifts
 * the 32-bit tick counter alone.
 */
#include "win32/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "win32/errors.h"
#include "win32/seams.h"

namespace {

struct KnownDate {
  SYSTEMTIME time;  // year, month, day of week, day, hour, minute, second, ms
  int64_t fileTime;
};

}  // namespace

TEST(Win32Clock, SystemTimesAndFileTimesConvertBothWaysAtKnownDates) {
  // Day of week is checked as well: 1601-01-01 was a Monday (1) and 1970-01-01 a Thursday (4). One
  // millisecond is 10000 units, so the last millisecond of 1969 is the Unix epoch minus 10000.
  // Noon on 2000-02-29 is 951825600 seconds after that epoch, and 2038-01-19 03:14:08 is 2^31
  // seconds after it.
  const KnownDate dates[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, win32::fileTimeUnixEpoch},
      {{1969, 12, 3, 31, 23, 59, 59, 999}, win32::fileTimeUnixEpoch - 10000},
      {{2000, 2, 2, 29, 12, 0, 0, 0}, win32::fileTimeUnixEpoch + 951825600LL * 10000000},
      {{2038, 1, 2, 19, 3, 14, 8, 0}, win32::fileTimeUnixEpoch + 2147483648LL * 10000000},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0LL},
  };
  for (const KnownDate& date : dates) {
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&date.time, &fileTime)) << date.time.wYear;
    EXPECT_EQ(win32::fileTimeToInt(fileTime), date.fileTime) << date.time.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wYear, date.time.wYear);
    EXPECT_EQ(back.wMonth, date.time.wMonth);
    EXPECT_EQ(back.wDayOfWeek, date.time.wDayOfWeek) << date.time.wYear;
    EXPECT_EQ(back.wDay, date.time.wDay);
    EXPECT_EQ(back.wHour, date.time.wHour);
    EXPECT_EQ(back.wMinute, date.time.wMinute);
    EXPECT_EQ(back.wSecond, date.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, date.time.wMilliseconds);
  }
}

TEST(Win32Clock, ImpossibleDatesAndNegativeFileTimesAreRejected) {
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0},   // not a leap year
      {1900, 2, 0, 29, 0, 0, 0, 0},   // century, not a leap year
      {2024, 4, 0, 31, 0, 0, 0, 0},   // April has 30 days
      {2024, 13, 0, 1, 0, 0, 0, 0},   // month
      {2024, 1, 0, 0, 0, 0, 0, 0},    // day
      {2024, 1, 0, 1, 24, 0, 0, 0},   // hour
      {2024, 1, 0, 1, 0, 0, 0, 1000}, // milliseconds
      {1600, 12, 0, 31, 0, 0, 0, 0},  // before FILETIME's epoch
  };
  for (const SYSTEMTIME& time : bad) {
    FILETIME fileTime;
    // Clearing the error first shows that each failing call sets ERROR_INVALID_PARAMETER itself.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // 2024 is divisible by 4 and not by 100, so its 29 February is accepted.
  SYSTEMTIME leapDay{2024, 2, 0, 29, 0, 0, 0, 0};
  FILETIME fileTime;
  EXPECT_TRUE(SystemTimeToFileTime(&leapDay, &fileTime));

  FILETIME negative = win32::intToFileTime(-1);
  SYSTEMTIME out;
  // -1 is one unit before 1601-01-01, so no SYSTEMTIME exists for it.
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &out));
}

TEST(Win32Clock, SystemTimeFollowsTheWallClock) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // A FILETIME counts 10,000,000 units per second; moved onto the Unix epoch, it must be within
  // two seconds of time().
  int64_t seconds = (win32::fileTimeToInt(now) - win32::fileTimeUnixEpoch) / 10000000;
  EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 2);
}

TEST(Win32Clock, TickOffsetSeamMovesOnlyThe32BitCounter) {
  win32::TestSeams& seams = win32::testSeams();
  ULONGLONG ticks = GetTickCount64();
  EXPECT_NE(ticks, 0u);
  // Put the 32-bit counter 1000 ms before its wrap.
  seams.tickCountOffset = 0xFFFFFFFFu - 1000u - static_cast<DWORD>(ticks);
  DWORD nearWrap = GetTickCount();
  ULONGLONG ticksAfter = GetTickCount64();
  // Cleared straight after the reads so the shift cannot reach the checks below or any later test.
  seams.tickCountOffset = 0;
  EXPECT_GE(nearWrap, 0xFFFFFFFFu - 1000u);
  // The 32-bit reading may pass its target only by the time the 64-bit counter advanced, and under
  // 1000 ms elapse, so it does not wrap here.
  EXPECT_LE(nearWrap - (0xFFFFFFFFu - 1000u), ticksAfter - ticks);
  EXPECT_GE(ticksAfter, ticks) << "the 64-bit counter is not moved";
  EXPECT_LT(ticksAfter - ticks, 1000u);
}
