/*
 * Rejects a null path or record and any level but GetFileExInfoStandard, maps the path to Linux,
 * reads its status and copies attributes, times and size into the record.
 */
#include "win32/file_information.h"

#include <cerrno>

#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/paths.h"

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (path == nullptr || level != GetFileExInfoStandard || information == nullptr) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  std::string target = win32::linuxPath(path);
  win32::FileStatus status;
  if (!win32::statusOfPath(target, status)) return win32::setLastErrorForPath(errno, target), FALSE;
  win32::copyStatus(status, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information));
  return TRUE;
}
