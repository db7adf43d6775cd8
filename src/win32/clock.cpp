/*
 * Converts between monotonic tick counts, the realtime clock and Win32 FILETIME and SYSTEMTIME
 * values. Civil dates become day counts since 1970-01-01 and back through era arithmetic over
 * 400-year cycles of 146097 days, and FILETIMEs are shifted by fileTimeUnixEpoch to meet those
 * counts. GetSystemTime reads the realtime clock as a FILETIME and splits it through
 * FileTimeToSystemTime.
 */
#include "win32/clock.h"

#include <ctime>

#include "win32/errors.h"
#include "win32/seams.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day falls last. For 1970-01-01, y becomes 1969, era
  // 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

unsigned daysInMonth(unsigned year, unsigned month) {
  static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: February 1900 has 28 days and February 2000 has 29.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 from 1970-01-01 to 0000-03-01, undoing the 719468 that daysFromCivil subtracts.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace

namespace win32 {

int64_t fileTimeToInt(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME intToFileTime(int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  return FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

}  // namespace win32

ULONGLONG GetTickCount64() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec / 1000000);
}

DWORD GetTickCount() {
  // The 64-bit count is cut to 32 bits and the seam's offset is added, both wrapping modulo 2^32,
  // so the result rolls over about every 49.7 days.
  return static_cast<DWORD>(GetTickCount64()) + win32::testSeams().tickCountOffset.load();
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t value = win32::fileTimeUnixEpoch + static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
  *time = win32::intToFileTime(value);
}

void GetSystemTime(SYSTEMTIME* time) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FileTimeToSystemTime(&now, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime) {
  // Years 1601 to 30827 keep the FILETIME positive and in range. The day is checked against the
  // month's real length, so February 29 passes only in a leap year.
  if (st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > daysInMonth(st->wYear, st->wMonth) ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 || st->wYear < 1601 ||
      st->wYear > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay);
  int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000 + st->wSecond * 1000 + st->wMilliseconds;
  *fileTime = win32::intToFileTime(win32::fileTimeUnixEpoch + ms * 10000);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* st) {
  int64_t value = win32::fileTimeToInt(*fileTime);
  // A FILETIME with its top bit set reads as negative and is refused.
  if (value < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ms = (value - win32::fileTimeUnixEpoch) / 10000;
  // Division truncates toward 0, so a time before 1970 is moved down one millisecond to floor it.
  // A difference of -1 gives ms -1, which then splits into day -1 and rest 86399999, that is
  // 1969-12-31 23:59:59.999.
  if ((value - win32::fileTimeUnixEpoch) % 10000 < 0) --ms;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  st->wYear = static_cast<WORD>(year);
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(day);
  // 1970-01-01 was a Thursday (4).
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
  st->wHour = static_cast<WORD>(rest / 3600000);
  st->wMinute = static_cast<WORD>(rest / 60000 % 60);
  st->wSecond = static_cast<WORD>(rest / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(rest % 1000);
  return TRUE;
}
