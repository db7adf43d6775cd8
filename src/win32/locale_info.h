// Locale items of the stand-in. Until the locale services are built over a
// locale database, the stand-in knows one locale: the default, English
// (United States), id 0x0409, which LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT also name. Its items come from a small fixed table:
// the names of the language and country, the number and currency symbols,
// the date formats and the names of months and days. Any other locale fails
// with ERROR_INVALID_PARAMETER and any other item with ERROR_INVALID_FLAGS.
#pragma once
#include "win32/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_EN_US = 0x0409;

constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
// Day names, Monday first: 0x2A-0x30; abbreviated: 0x31-0x37.
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
// Month names: 0x38-0x43; abbreviated: 0x44-0x4F.
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;

// With size 0 the size the item needs, its NUL included; otherwise copies
// the item and its NUL and answers that count, or 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
int GetLocaleInfoW(LCID locale, LCTYPE item, LPWSTR buffer, int size);
// The same in UTF-8 bytes.
int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buffer, int size);
