/*
 * Tests the local-time conversions and time-zone queries by setting TZ to POSIX rules and
 * comparing results with what localtime_r reports for the same zone. The fixture captures TZ at
 * construction and restores it in TearDown, so each test may switch zones freely with useZone.
 */
#include "win32/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "win32/clock.h"
#include "win32/errors.h"

namespace {

// Runs each test in a time zone given by a POSIX rule and restores the
// process's own afterwards.
class Win32LocalTime : public ::testing::Test {
 protected:
  // tzset is needed again so the C library drops the test's zone; otherwise later tests would
  // still convert with it.
  void TearDown() override {
    if (hadZone) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void useZone(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }
  // Member initialisers run at construction, before any useZone, so they capture the process's own
  // TZ; the value is copied because setenv may invalidate the pointer getenv returned.
  const char* old = std::getenv("TZ");
  bool hadZone = old != nullptr;
  std::string savedZone = old != nullptr ? old : "";
};

TEST_F(Win32LocalTime, ConversionsUseTheOffsetInForceNow) {
  useZone("CET-1CEST,M3.5.0,M10.5.0/3");
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds and FILETIME counts 100-ns units, so it is scaled by 10^7: CET in
  // winter, 3600 s, becomes 36,000,000,000.
  int64_t offset = static_cast<int64_t>(local.tm_gmtoff) * 10000000;
  // Summer, winter and the hour that is skipped in spring all convert with
  // the same offset, so the way back always gives the time started from.
  for (int64_t utc : {133300000000000000LL, 133500000000000000LL, 133562196000000000LL}) {
    FILETIME from = win32::intToFileTime(utc), local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&from, &local));
    EXPECT_EQ(win32::fileTimeToInt(local), utc + offset);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(win32::fileTimeToInt(back), utc);
  }
  // Local midnight of 1601 east of Greenwich lies before the first FILETIME.
  FILETIME early = win32::intToFileTime(0), out;
  useZone("JST-9");
  // With JST-9 the offset is 9 h, so 0 minus 9×3600×10^7 is negative and the conversion fails.
  EXPECT_FALSE(LocalFileTimeToFileTime(&early, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32LocalTime, TimeZoneRulesOfBothHemispheres) {
  struct Case {
    const char* rule;
    LONG bias;
    LONG daylightBias;
    SYSTEMTIME toDaylight;  // month, weekday, occurrence, hour
    SYSTEMTIME toStandard;
    const char16_t* standardName;
    const char16_t* daylightName;
  };
  // The SYSTEMTIME initialisers follow the field order year, month, weekday, day, hour: M3.5.0
  // becomes month 3, Sunday, fifth (last) occurrence, hour 2 by default, while the /3 of M10.5.0/3
  // gives hour 3.
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, {0, 3, 0, 5, 2, 0, 0, 0}, {0, 10, 0, 5, 3, 0, 0, 0}, u"CET", u"CEST"},
      {"EST5EDT,M3.2.0,M11.1.0", 300, -60, {0, 3, 0, 2, 2, 0, 0, 0}, {0, 11, 0, 1, 2, 0, 0, 0}, u"EST", u"EDT"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, {0, 10, 0, 1, 2, 0, 0, 0}, {0, 4, 0, 1, 3, 0, 0, 0}, u"AEST",
       u"AEDT"},
  };
  for (const Case& c : cases) {
    useZone(c.rule);
    TIME_ZONE_INFORMATION zone;
    DWORD answer = GetTimeZoneInformation(&zone);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // The answer depends on today's date, so it is compared with localtime_r's tm_isdst rather
    // than a fixed value.
    EXPECT_EQ(answer, local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD) << c.rule;
    // Bias is minutes west of UTC: CET-1 gives -60, EST5 gives 300, AEST-10 gives -600; each
    // rule's daylight time is one hour ahead, hence DaylightBias -60.
    EXPECT_EQ(zone.Bias, c.bias) << c.rule;
    EXPECT_EQ(zone.StandardBias, 0) << c.rule;
    EXPECT_EQ(zone.DaylightBias, c.daylightBias) << c.rule;
    for (auto [got, expected] : {std::pair{zone.DaylightDate, c.toDaylight}, {zone.StandardDate, c.toStandard}}) {
      EXPECT_EQ(got.wYear, 0) << c.rule;
      EXPECT_EQ(got.wMonth, expected.wMonth) << c.rule;
      EXPECT_EQ(got.wDayOfWeek, expected.wDayOfWeek) << c.rule;
      EXPECT_EQ(got.wDay, expected.wDay) << c.rule;
      EXPECT_EQ(got.wHour, expected.wHour) << c.rule;
      EXPECT_EQ(got.wMinute, 0) << c.rule;
    }
    EXPECT_EQ(std::u16string(zone.StandardName), c.standardName);
    EXPECT_EQ(std::u16string(zone.DaylightName), c.daylightName);
  }
}

TEST_F(Win32LocalTime, AZoneWithoutDaylightSavingHasNoRule) {
  useZone("JST-9");
  TIME_ZONE_INFORMATION zone;
  // Without daylight saving the answer is TIME_ZONE_ID_UNKNOWN and both transition months stay 0.
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(zone.Bias, -540);
  EXPECT_EQ(zone.DaylightBias, 0);
  EXPECT_EQ(zone.StandardDate.wMonth, 0);
  EXPECT_EQ(zone.DaylightDate.wMonth, 0);
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST_F(Win32LocalTime, LocalTimeIsTheSystemTimeShifted) {
  useZone("JST-9");
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  FILETIME localTime, utcTime;
  ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcTime));
  int64_t difference = win32::fileTimeToInt(localTime) - win32::fileTimeToInt(utcTime);
  // The two clocks are read one after the other, so the difference may stray from 9 hours by up to
  // 2 seconds (2×10^7 units).
  EXPECT_NEAR(static_cast<double>(difference), 9 * 3600 * 10000000.0, 2 * 10000000.0);
}

}  // namespace
