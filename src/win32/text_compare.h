// Case and order of text in the stand-in. Letters change case by the Unicode
// simple case mappings (those of the C library's built-in UTF-8 locale,
// whatever locale the process runs in); surrogates stay as they are.
// CompareStringW and CompareStringA order texts by the locale's ICU collator:
// the full (tertiary) strength, or with NORM_IGNORECASE the secondary
// strength, which ignores case but not accents.
#pragma once
#include "win32/locale_info.h"
#include "win32/types.h"

constexpr DWORD NORM_IGNORECASE = 0x1;

constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Change the case of the length units of the text in place; answer the
// units handled (0 for a null text).
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
// The same over UTF-8 bytes: only the ASCII letters change, so the text
// stays valid UTF-8 of the same length.
DWORD CharLowerBuffA(LPSTR text, DWORD length);
DWORD CharUpperBuffA(LPSTR text, DWORD length);

// Classes of a unit by the same Unicode data (the C library's built-in
// UTF-8 locale); surrogates belong to none. The narrow forms take a byte of
// UTF-8 text, so only ASCII bytes belong to a class.
BOOL IsCharUpperW(WCHAR unit);
BOOL IsCharLowerW(WCHAR unit);
BOOL IsCharAlphaW(WCHAR unit);
BOOL IsCharAlphaNumericW(WCHAR unit);
BOOL IsCharUpperA(CHAR unit);
BOOL IsCharLowerA(CHAR unit);
BOOL IsCharAlphaA(CHAR unit);
BOOL IsCharAlphaNumericA(CHAR unit);

// A negative length means NUL-terminated. Answers 0 with
// ERROR_INVALID_PARAMETER for an unknown locale or a null text, and with
// ERROR_INVALID_FLAGS for flags other than NORM_IGNORECASE.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB);
// The same over UTF-8 texts.
int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB);
