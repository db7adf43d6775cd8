// Tick counts and system times of the stand-in. Ticks come from
// CLOCK_MONOTONIC; system times are UTC FILETIMEs (100 ns units since
// 1601-01-01).
#pragma once
#include "win32/types.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetSystemTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

namespace win32 {
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t fileTimeUnixEpoch = 116444736000000000LL;
int64_t fileTimeToInt(const FILETIME& time);
FILETIME intToFileTime(int64_t value);
}  // namespace win32
