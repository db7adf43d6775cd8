// Paths of the stand-in. Paths are Linux paths: '\' is accepted as a
// separator and turned into '/', text crosses to Linux as UTF-8, and there
// are no drive letters (the root "/" is the one volume).
#pragma once
#include <string>
#include <string_view>

#include "win32/types.h"

// The full form of a path, made lexically: a relative path is put after the
// current directory and "." and ".." are resolved without asking the file
// system (the file need not exist). filePart, when given, receives the
// start of the last name in the buffer (null when the path ends in '/').
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD size, LPWSTR buffer, LPWSTR* filePart);
DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);
// $TMPDIR, else "/tmp", always ending in '/'.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

namespace win32 {

// A Win32 path as Linux takes it: '\' becomes '/', UTF-8.
std::string linuxPath(LPCWSTR path);
std::string linuxPath(LPCSTR path);
// The current directory, or "" with errno set.
std::string currentDirectory();
// The lexical full form of a Linux path; "" when the current directory
// cannot be read.
std::string fullPath(std::string_view path);
// Sets the last error after a call on the path failed with err. Linux says
// ENOENT both for a missing file and for a missing directory on the way;
// Win32 tells them apart (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND).
DWORD setLastErrorForPath(int err, const std::string& path);

}  // namespace win32
