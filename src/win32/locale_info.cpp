#include "win32/locale_info.h"

#include <algorithm>
#include <string_view>

#include "win32/errors.h"
#include "win32/text_answers.h"

namespace {

struct LocaleItem {
  LCTYPE item;
  const char* text;
};

// The items of English (United States); the texts are ASCII, so they serve
// both widths.
constexpr LocaleItem defaultItems[] = {
    {LOCALE_SLANGUAGE, "English (United States)"},
    {LOCALE_SABBREVLANGNAME, "ENU"},
    {LOCALE_SNATIVELANGNAME, "English"},
    {LOCALE_SCOUNTRY, "United States"},
    {LOCALE_SABBREVCTRYNAME, "USA"},
    {LOCALE_SNATIVECTRYNAME, "United States"},
    {LOCALE_SDECIMAL, "."},
    {LOCALE_STHOUSAND, ","},
    {LOCALE_SGROUPING, "3;0"},
    {LOCALE_IDIGITS, "2"},
    {LOCALE_SCURRENCY, "$"},
    {LOCALE_SMONDECIMALSEP, "."},
    {LOCALE_SMONTHOUSANDSEP, ","},
    {LOCALE_SMONGROUPING, "3;0"},
    {LOCALE_ICURRDIGITS, "2"},
    {LOCALE_ICURRENCY, "0"},
    {LOCALE_INEGCURR, "0"},
    {LOCALE_SSHORTDATE, "M/d/yyyy"},
    {LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"},
    {LOCALE_S1159, "AM"},
    {LOCALE_S2359, "PM"},
    {LOCALE_SPOSITIVESIGN, ""},
    {LOCALE_SNEGATIVESIGN, "-"},
    {LOCALE_SENGLANGUAGE, "English"},
    {LOCALE_SENGCOUNTRY, "United States"},
    {LOCALE_IFIRSTDAYOFWEEK, "6"},
    {LOCALE_INEGNUMBER, "1"},
};

constexpr const char* dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};

// Finds the item's text; false with the reason set as the last error.
bool findItem(LCID locale, LCTYPE item, std::string_view& text) {
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_EN_US) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (const LocaleItem& entry : defaultItems) {
    if (entry.item == item) return text = entry.text, true;
  }
  // Abbreviations are the first three letters of the names.
  if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7) return text = dayNames[item - LOCALE_SDAYNAME1], true;
  if (item >= LOCALE_SABBREVDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7) {
    return text = std::string_view(dayNames[item - LOCALE_SABBREVDAYNAME1], 3), true;
  }
  if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12) {
    return text = monthNames[item - LOCALE_SMONTHNAME1], true;
  }
  if (item >= LOCALE_SABBREVMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12) {
    return text = std::string_view(monthNames[item - LOCALE_SABBREVMONTHNAME1], 3), true;
  }
  SetLastError(ERROR_INVALID_FLAGS);
  return false;
}

template <typename Char>
int localeAnswer(LCID locale, LCTYPE item, Char* buffer, int size) {
  std::string_view text;
  if (!findItem(locale, item, text)) return 0;
  int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (buffer == nullptr || size < needed) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return needed;
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE item, LPWSTR buffer, int size) {
  if (win32::refuseWideCall()) return 0;
  return localeAnswer(locale, item, buffer, size);
}

int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buffer, int size) {
  return localeAnswer(locale, item, buffer, size);
}
