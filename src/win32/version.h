// The system version of the stand-in: a Windows NT platform whose version
// numbers are those of the running Linux kernel (uname's release, "6.1.0"
// giving 6, 1 and 0), with no service pack.
#pragma once
#include "win32/types.h"

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

// dwOSVersionInfoSize must be at least sizeof(OSVERSIONINFOW)
// (ERROR_INSUFFICIENT_BUFFER); only the fields of OSVERSIONINFOW are
// written.
BOOL GetVersionExW(OSVERSIONINFOW* info);
