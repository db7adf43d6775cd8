// Local time of the stand-in, from the C library's local time zone (the TZ
// variable, else /etc/localtime).
#pragma once
#include "win32/types.h"

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// Both conversions apply the offset from UTC that is in force now, daylight
// saving included, whatever the date converted, as Win32 does; so a time
// converted one way and back is always the time started from.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
void GetLocalTime(SYSTEMTIME* time);
// Never sets the machine's clock: fails with ERROR_PRIVILEGE_NOT_HELD, as
// for a process without the right (the tests run as root, and a clock
// changed by a program would change it for everything on the machine).
BOOL SetLocalTime(const SYSTEMTIME* time);
// The zone's rule for the current year: the standard bias, and for a zone
// with daylight saving the two changes as "n-th weekday of the month" dates
// (wYear 0, wDay 1 to 5 with 5 for the last) at the local time before each
// change. A zone without daylight saving answers TIME_ZONE_ID_UNKNOWN with
// zero dates.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* information);
