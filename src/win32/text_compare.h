// Case and order of text in the stand-in. Letters are lowered by the
// Unicode simple case mappings (those of the C library's built-in UTF-8
// locale, whatever locale the process runs in); surrogates stay as they are.
// CompareStringW knows the stand-in's one locale (locale_info.h) and orders
// texts by their UTF-16 units, after lowering both with NORM_IGNORECASE: a
// plain order, not a language's collation.
#pragma once
#include "win32/locale_info.h"
#include "win32/types.h"

constexpr DWORD NORM_IGNORECASE = 0x1;

constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Lowers the length units of the text in place; answers the units handled.
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
// A negative length means NUL-terminated. Answers 0 with
// ERROR_INVALID_PARAMETER for another locale or a null text, and with
// ERROR_INVALID_FLAGS for flags other than NORM_IGNORECASE.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB);
