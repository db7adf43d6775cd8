// Directory searches of the stand-in. The last name of the search path is a
// pattern with the Win32 wildcards: '*' matches any run of characters, '?'
// exactly one, letters match without regard to case, and a final ".*" also
// matches names without a further dot (so "*.*" matches every name). A
// pattern without wildcards names one file. "." and ".." are listed when the
// pattern matches them, as on Win32.
#pragma once
#include <string_view>

#include "win32/types.h"

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};

// The first match, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no
// match) or ERROR_PATH_NOT_FOUND (no such directory).
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// The next match; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

namespace win32 {
bool matchesWildcard(std::u16string_view name, std::u16string_view pattern);
}
