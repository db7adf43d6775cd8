// Conversions between the UTF-16 of the Win32 interface and the standard
// UTF-8 that Linux file names, arguments and environment use.
#pragma once
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {
// Standard UTF-8 (surrogate pairs become four-byte forms); an unpaired
// surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
std::string toUtf8(LPCWSTR text);
// The bytes toUtf8 makes of the text, counted without making them.
size_t utf8Length(std::u16string_view text);
// Invalid bytes become U+FFFD, one for each byte that starts no valid
// sequence (overlong forms and encoded surrogates are invalid); four-byte
// forms become surrogate pairs.
std::u16string toUtf16(std::string_view text);
// The same units counted, and written to out (room for that many), so
// that a large text is decoded straight to where it goes.
size_t utf16Length(std::string_view text);
void toUtf16(std::string_view text, char16_t* out);
// Whether the bytes are UTF-8 throughout (no sequence toUtf16 replaces).
bool isUtf8(std::string_view text);
}  // namespace win32
