// Per-thread last error of the stand-in, the errno mapping, and the fixed
// table of English system texts that FormatMessage answers from.
#pragma once
#include "win32/types.h"

DWORD GetLastError();
void SetLastError(DWORD code);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

// Writes the system text for a code (ending in CR LF) into the buffer and
// answers its length in units without the NUL; 0 with ERROR_MR_MID_NOT_FOUND
// (317) when the code has no text, ERROR_INSUFFICIENT_BUFFER when it does
// not fit. With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the
// address of a pointer that receives a block to free with LocalFree.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);
HANDLE LocalFree(HANDLE memory);

namespace win32 {
// The Win32 code that stands for a Linux errno value.
DWORD errorFromErrno(int err);
// Sets the last error from errno (or from the given value) and answers it.
DWORD setLastErrorFromErrno();
DWORD setLastErrorFromErrno(int err);
// The fixed English text of a code, or null when the table has none.
const char* systemErrorText(DWORD code);
}  // namespace win32
