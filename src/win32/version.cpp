/*
 * Fills OSVERSIONINFOW from uname's release string, reading at most three numbers separated by
 * dots, such as "6.1.0". Any number it cannot read stays 0, and all three stay 0 if uname fails.
 */
#include "win32/version.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "win32/errors.h"

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (info == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  utsname system{};
  DWORD numbers[3] = {};
  if (uname(&system) == 0) {
    const char* at = system.release;
    for (DWORD& number : numbers) {
      char* end = nullptr;
      number = static_cast<DWORD>(std::strtoul(at, &end, 10));
      // Stops at the first number not followed by a dot, so "5.15" gives 5, 15 and 0.
      if (end == at || *end != '.') break;
      at = end + 1;
    }
  }
  info->dwMajorVersion = numbers[0];
  info->dwMinorVersion = numbers[1];
  info->dwBuildNumber = numbers[2];
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = 0;
  return TRUE;
}
