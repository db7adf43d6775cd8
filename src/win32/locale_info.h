// Locale items of the stand-in, answered from ICU's locale data.
//
// Locale ids are Win32 LCIDs. A table of the stand-in maps the LCIDs of the
// major locales to ICU locale names; a locale answers when ICU has data for
// its language. LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT name the
// default locale, read once from IXO_LOCALE, else LC_ALL, LC_MESSAGES or
// LANG (the first that is set and not empty; "C", "POSIX", an unset variable
// or a language ICU does not know mean en-US). Any other locale fails with
// ERROR_INVALID_PARAMETER, any other item with ERROR_INVALID_FLAGS.
//
// Items that are Windows' own (the sign-pattern numbers, the grouping text,
// the three-letter language abbreviation, date formats in Windows' letters)
// are derived from ICU's patterns and codes, with a small table of the
// stand-in where the derivation misses.
#pragma once
#include <string>

#include "win32/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_EN_US = 0x0409;

// Accepted with any item and ignored: the stand-in has no user overrides.
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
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
constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x0013;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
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
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
constexpr LCTYPE LOCALE_SNAN = 0x0069;
constexpr LCTYPE LOCALE_SPOSINFINITY = 0x006A;
constexpr LCTYPE LOCALE_SNEGINFINITY = 0x006B;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;

constexpr DWORD LCID_INSTALLED = 0x1;
constexpr DWORD LCID_SUPPORTED = 0x2;

// With size 0 the size the item needs, its NUL included; otherwise copies
// the item and its NUL and answers that count, or 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
//
// Texts come from ICU: names of months (standalone forms) and days, AM/PM,
// number and currency symbols, the locale's language and country in English
// and in its own language, the ISO codes. LOCALE_SPOSITIVESIGN is empty, as
// Windows has it for nearly every locale. Date and time formats are ICU's
// short and full date and medium time patterns in Windows' letters, with
// four-digit years and plain spaces.
int GetLocaleInfoW(LCID locale, LCTYPE item, LPWSTR buffer, int size);
// The same in UTF-8 bytes.
int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buffer, int size);

using LOCALE_ENUMPROCW = BOOL (*)(LPWSTR localeId);
using LOCALE_ENUMPROCA = BOOL (*)(LPSTR localeId);

// Calls the callback with each locale of the stand-in's table that ICU has
// data for, as 8 hexadecimal digits ("00000409"), until it answers FALSE.
// LCID_INSTALLED and LCID_SUPPORTED list the same locales; other flags fail
// with ERROR_INVALID_FLAGS, a null callback with ERROR_INVALID_PARAMETER.
BOOL EnumSystemLocalesW(LOCALE_ENUMPROCW callback, DWORD flags);
BOOL EnumSystemLocalesA(LOCALE_ENUMPROCA callback, DWORD flags);

namespace win32 {

// The ICU locale name ("de_DE") of a locale id; empty, with
// ERROR_INVALID_PARAMETER set, for a locale the stand-in does not know.
std::string icuLocaleName(LCID locale);

// Reads the default locale again from the environment (it is otherwise
// read once); for tests that change IXO_LOCALE or LANG.
void reloadDefaultLocale();

// Tests: the item of the locale answers the text instead of ICU's answer
// (for forms no locale of ICU has); a null text ends that.
void setTestLocaleItem(LCID locale, LCTYPE item, const char16_t* text);

}  // namespace win32
