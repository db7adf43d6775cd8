/*
 * Answers Win32's local-time calls from the C library's time zone. Before each query, loadZone
 * re-reads TZ under the environment lock, and localtime_r supplies the offset and daylight flag.
 * The file-time conversions shift by the offset in force now, counted in 100-nanosecond units.
 * GetTimeZoneInformation walks the current year a day at a time and bisects each change of the
 * daylight flag to the second. It then writes those changes as Win32 weekday-of-month rules.
 */
#include "win32/local_time.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/process_env.h"

namespace {

// FILETIME counts 100-nanosecond units, so an offset of 3600 seconds becomes 36,000,000,000 units.
constexpr int64_t unitsPerSecond = 10000000;

// Reloads the zone from TZ; under the environment lock because tzset reads
// the environment.
void loadZone() {
  std::lock_guard<std::mutex> guard(win32::environmentLock());
  tzset();
}

// localtime_r fills a local struct rather than the C library's shared one. Callers run loadZone
// first so that a changed TZ is seen.
struct tm localAt(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  return local;
}

// tm_gmtoff is in seconds east of UTC, daylight saving included; e.g. +7200 becomes 72,000,000,000
// units.
int64_t offsetNowUnits() {
  loadZone();
  return static_cast<int64_t>(localAt(time(nullptr)).tm_gmtoff) * unitsPerSecond;
}

// Fails with ERROR_INVALID_PARAMETER on a null pointer, on a sum that overflows int64, or on a
// negative result; the output is left untouched then.
BOOL shiftFileTime(const FILETIME* from, FILETIME* to, int64_t units) {
  int64_t value;
  if (from == nullptr || to == nullptr || __builtin_add_overflow(win32::fileTimeToInt(*from), units, &value) ||
      value < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *to = win32::intToFileTime(value);
  return TRUE;
}

// The first instant in (from, to] whose daylight flag differs from from's;
// the flag changes at most once within the span searched.
time_t changeWithin(time_t from, time_t to) {
  // The bisection keeps from on the original flag and to on the other one. For example, one
  // 86400-second day narrows in about 17 halvings to the first second with the new flag.
  bool before = localAt(from).tm_isdst > 0;
  while (to - from > 1) {
    time_t middle = from + (to - from) / 2;
    if ((localAt(middle).tm_isdst > 0) == before) from = middle;
    else to = middle;
  }
  return to;
}

// Month is 1 to 12. Under the Gregorian leap rule, 2000 is a leap year and 1900 is not.
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// A change as Win32 writes a yearly rule: month, weekday, its occurrence in
// the month (5 = last) and the local time on the clock before the change.
SYSTEMTIME ruleDate(time_t change, long offsetBefore) {
  // Adding the offset in force before the change and reading with gmtime_r gives the wall clock
  // just before it; e.g. a change at 01:00 UTC with offset +3600 reads 02:00.
  time_t clock = change + offsetBefore;
  struct tm local;
  gmtime_r(&clock, &local);
  SYSTEMTIME date{};
  date.wMonth = static_cast<WORD>(local.tm_mon + 1);
  date.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  // A day within the month's last seven is written as 5; e.g. 25 March gives 25+7=32 > 31, so 5.
  // Otherwise the occurrence is counted, so 8 March gives (8-1)/7+1 = 2.
  bool last = local.tm_mday + 7 > daysInMonth(local.tm_year + 1900, local.tm_mon + 1);
  date.wDay = static_cast<WORD>(last ? 5 : (local.tm_mday - 1) / 7 + 1);
  date.wHour = static_cast<WORD>(local.tm_hour);
  date.wMinute = static_cast<WORD>(local.tm_min);
  return date;
}

// Copies at most 31 bytes, widening each one unchanged, and terminates the result, which fits the
// 32-WCHAR name fields. A null name gives an empty one.
void copyName(WCHAR* to, const char* name) {
  size_t length = std::min<size_t>(name == nullptr ? 0 : std::strlen(name), 31);
  for (size_t i = 0; i < length; ++i) to[i] = static_cast<unsigned char>(name[i]);
  to[length] = 0;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  return shiftFileTime(fileTime, localFileTime, offsetNowUnits());
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  return shiftFileTime(localFileTime, fileTime, -offsetNowUnits());
}

BOOL SetLocalTime(const SYSTEMTIME*) { return SetLastError(ERROR_PRIVILEGE_NOT_HELD), FALSE; }

void GetLocalTime(SYSTEMTIME* time) {
  loadZone();
  timespec now;
  // Whole seconds and milliseconds both come from this one reading, so they describe the same
  // instant.
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local = localAt(now.tv_sec);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second's 60 is clamped to 59.
  time->wSecond = static_cast<WORD>(std::min(local.tm_sec, 59));
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* information) {
  if (information == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), TIME_ZONE_ID_INVALID;
  loadZone();
  *information = TIME_ZONE_INFORMATION{};
  // The struct was just cleared, so any field not written below stays zero.
  time_t now = time(nullptr);
  struct tm current = localAt(now);
  // tm_mon and the time fields are zero, so timegm reads this as midnight UTC on 1 January of the
  // current local year.
  struct tm newYear{};
  newYear.tm_year = current.tm_year;
  newYear.tm_mday = 1;
  time_t start = timegm(&newYear);
  // Day by day through the year, narrowing each change of the daylight flag
  // to its second.
  time_t toDaylight = 0, toStandard = 0;
  // Both offsets start at the current one, so a zone with no daylight period keeps them equal.
  long standardOffset = current.tm_gmtoff, daylightOffset = current.tm_gmtoff;
  // 366 days cover a leap year, and the last step looks into the next year. When one direction of
  // change occurs twice, the later one is kept.
  for (time_t day = start; day < start + 366 * 86400; day += 86400) {
    struct tm before = localAt(day), after = localAt(day + 86400);
    if (before.tm_isdst > 0) daylightOffset = before.tm_gmtoff;
    else standardOffset = before.tm_gmtoff;
    if ((before.tm_isdst > 0) == (after.tm_isdst > 0)) continue;
    (after.tm_isdst > 0 ? toDaylight : toStandard) = changeWithin(day, day + 86400);
  }
  {
    // tzname is written by tzset, so it is read under the same lock that tzset runs under.
    std::lock_guard<std::mutex> guard(win32::environmentLock());
    copyName(information->StandardName, tzname[0]);
    copyName(information->DaylightName, tzname[1]);
  }
  // Win32's bias is in minutes west of UTC: a tm_gmtoff of +3600 gives Bias -60.
  information->Bias = static_cast<LONG>(-standardOffset / 60);
  // A year lacking either change stops here, so DaylightBias and both dates keep their zeroes.
  if (toDaylight == 0 || toStandard == 0) return TIME_ZONE_ID_UNKNOWN;
  // e.g. a daylight offset of +7200 and a standard offset of +3600 give DaylightBias -60.
  information->DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
  // Each change is read on the clock in force before it: standard time for the change to daylight,
  // daylight time for the change back.
  information->DaylightDate = ruleDate(toDaylight, standardOffset);
  information->StandardDate = ruleDate(toStandard, daylightOffset);
  return current.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
