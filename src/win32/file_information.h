// GetFileAttributesExW of the stand-in: the attributes, times and size of
// the file a path names, read from the file's own status (links are
// followed). Unlike a directory search, the path is never a pattern: '*'
// and '?' are ordinary characters of a name. Attributes and times are those
// of GetFileAttributesW and FindFirstFileW; a directory's size is 0.
#pragma once
#include "win32/types.h"

enum GET_FILEEX_INFO_LEVELS {
  GetFileExInfoStandard,
  GetFileExMaxInfoLevel,
};

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

// Fills a WIN32_FILE_ATTRIBUTE_DATA (the only level); fails with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND as GetFileAttributesW does.
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);
