// How the stand-in's functions hand text back to their callers: the Win32
// buffer convention, and the switch that makes wide functions refuse so the
// callers' narrow fall-backs can run.
#pragma once
#include <string_view>

#include "win32/types.h"

namespace win32 {

// Copies an answer into the caller's buffer by the Win32 rule: when it fits
// with its NUL, the length without the NUL; otherwise the size needed with
// the NUL, and the buffer is left alone.
DWORD copyTextAnswer(std::u16string_view text, LPWSTR buffer, DWORD size);
DWORD copyTextAnswer(std::string_view text, LPSTR buffer, DWORD size);

// The same for functions that truncate instead: copies at most size - 1
// units and a NUL; answers the units copied, and size with
// ERROR_INSUFFICIENT_BUFFER when the text was cut.
DWORD copyTruncatedAnswer(std::u16string_view text, LPWSTR buffer, DWORD size);
DWORD copyTruncatedAnswer(std::string_view text, LPSTR buffer, DWORD size);

// True, with ERROR_CALL_NOT_IMPLEMENTED set, when the test switch says wide
// functions are missing. Only wide functions that have a narrow twin ask.
bool refuseWideCall();

}  // namespace win32
