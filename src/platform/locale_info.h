// Locale services: collation of texts by a locale, the locale's items
// (month and day names, separators, language and country names), number
// patterns, numbers formatted with a locale's symbols and parsed back, the
// list of known locales and the time zone described in one text.
//
// Everything here answers through return values (false, 0, -1, null); none
// of it raises language exceptions. The locale ids are Win32 LCIDs: 0x0400
// and 0x0800 name the default locale.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/lock.h"
#include "platform/ref_object.h"
#include "platform/sorter.h"
#include "platform/string.h"
#include "win32/local_time.h"
#include "win32/locale_info.h"
#include "win32/types.h"

namespace ixo {

// Compare flags of the collation functions.
constexpr uint32_t kCompareIgnoreCase = 1;
// '*' and '?' in either text are wildcards (see compareStringsW).
constexpr uint32_t kComparePattern = 8;

// -1, 0 or 1 by CompareStringW. Case is ignored when kCompareIgnoreCase is
// set or the two lengths differ, so texts of different lengths always
// compare without regard to case. A failing compare answers 0.
//
// Pattern mode: both texts are walked while both have units; a '*' in
// either makes them equal, a '?' in either matches any unit, other pairs
// compare unit by unit (ignoring case only with kCompareIgnoreCase) and the
// walk stops at the first unequal pair. A walk that reached the end of
// either text answers lengthA - lengthB (not cut to -1..1); otherwise text a
// is cut at its first '*' and the texts are compared whole without pattern
// mode.
int32_t compareStringsW(LCID locale, const WCHAR* a, int32_t lengthA, const WCHAR* b, int32_t lengthB,
                        uint32_t flags);
// The same over UTF-8 texts with CompareStringA. Its pattern mode answers
// -1 or 1 from the first unequal pair directly and lengthA - lengthB when
// text a is empty or the walk ends.
int32_t compareStringsA(LCID locale, const char* a, int32_t lengthA, const char* b, int32_t lengthB, uint32_t flags);
// Index of the first '*' among the n units, -1 when there is none.
int32_t indexOfStar(const WCHAR* text, int32_t n);

class LocaleInfo : public RefObject {
 public:
  // A locale id of -1 means LOCALE_SYSTEM_DEFAULT.
  explicit LocaleInfo(LCID locale);

  // The three compare operations take the collation lock. Whether the
  // wide CompareStringW works is decided once per process; when it does,
  // UTF-8 texts are decoded and compareStringsW is used, otherwise UTF-16
  // texts are encoded as UTF-8 for compareStringsA.
  virtual int32_t compareWideUtf8(const WCHAR* a, int32_t lengthA, const char* b, int32_t lengthB, uint32_t flags);
  virtual int32_t compareUtf8(const char* a, int32_t lengthA, const char* b, int32_t lengthB, uint32_t flags);
  virtual int32_t compareWide(const WCHAR* a, int32_t lengthA, const WCHAR* b, int32_t lengthB, uint32_t flags);

  // Compares in whichever forms the Strings already hold: UTF-16 when both
  // have it, else UTF-16 against UTF-8, else UTF-8 against UTF-8.
  int32_t compareStrings(const String* a, const String* b, uint32_t flags);

  // The first day of the week, 0 = Monday ... 6 = Sunday; 0 on failure.
  int32_t firstDayOfWeek();
  // Clears the text and appends the item that the kind selects (month and
  // day names, AM/PM, currency symbol, language and country names, date
  // formats; a negative kind names an item directly); false for an unknown
  // kind or index.
  bool getItemText(int32_t kind, int32_t index, TextBuffer& out);
  // The first i in 0 .. count - 1 whose item (firstItem + i) equals the text
  // without regard to case; -1 when none does.
  int32_t matchItem(LCTYPE firstItem, WideView text, int32_t count);

  LCID localeId() const { return locale_; }

 private:
  LCID locale_;
};

// Guards the compare operations' scratch buffers and the once-only test.
EventLock& collationLock();

// The process's LocaleInfo of the default locale (LOCALE_SYSTEM_DEFAULT).
LocaleInfo& defaultLocaleInfo();

// Orders Strings by a locale (for Sorter: the sorted int32 elements are
// indices into the comparator's String array). Null Strings order first.
class StringComparator : public IndexComparator {
 public:
  StringComparator(LocaleInfo& locale, uint32_t flags, String* const* strings = nullptr)
      : locale_(locale), flags_(flags), strings_(strings) {}

  using IndexComparator::compare;
  // Both non-null: LocaleInfo::compareStrings; both null: 0; only a null:
  // -1; only b null: 1.
  int32_t compare(const String* a, const String* b) const;

 protected:
  int32_t compareElements(int32_t a, int32_t b, SortContext& context) override;

 private:
  LocaleInfo& locale_;
  uint32_t flags_;
  String* const* strings_;
};

// Appends a locale item (GetLocaleInfoW, else GetLocaleInfoA decoded as
// UTF-8); for items 2 and 3 the letters A-Z become lower case. False, with
// nothing appended, when both fail.
bool appendLocaleInfo(LCID locale, LCTYPE item, TextBuffer& out);

// The ids of the locales the flags select (0 means LCID_SUPPORTED) as a
// std::malloc'ed array that the caller frees with std::free; the count goes
// to `count`. Null (count 0) on failure.
LCID* listLocales(DWORD flags, int32_t& count);

// The unit in upper (or lower) case.
WCHAR changeCase(WCHAR unit, bool upper);

// Appends the time zone as "standard name|windows|-bias;delta" and, when
// the zone has daylight time, ";" and the daylight and standard transition
// dates. False when the zone cannot be read.
bool getTimeZone(TextBuffer& out);
// Appends year;month;day;day of week;hour;minute;second;millisecond, each
// with the buffer's number format.
void appendTransitionDate(const SYSTEMTIME& date, TextBuffer& out);

// A number pattern's demands. parsePattern fills every field but currency
// and noRounding, which the caller sets afterwards.
struct NumberFormat {
  int32_t minimumIntegerDigits = 0;
  int32_t reserved = 0;
  // -1 none given, 0 drop trailing zeros, n > 0 keep at least n digits.
  int32_t fractionTrimming = 0;
  // 0 none, -1 the locale's digit count, n > 0 exactly n.
  int32_t fractionDigits = 0;
  uint8_t grouping = 0;
  uint8_t currencySymbol = 0;
  // Use the locale's currency separators, grouping, digits and patterns.
  uint8_t currency = 0;
  uint8_t noRounding = 0;

  // Reads a pattern such as "#,##0.00": '0' before '.' counts a minimum
  // integer digit, '.' starts the fraction, '0' after it adds a fraction
  // digit, '#' after it trims trailing zeros, ',' groups, '$' shows the
  // currency symbol; every other character is ignored.
  void parsePattern(const WCHAR* pattern, int32_t length);
};

// The locale's number symbols, cached for one locale and one currency flag.
// Only under numberLock().
struct NumberSymbols {
  bool loaded = false;
  LCID locale = 0;
  bool currency = false;
  TextBuffer currencySymbol;
  TextBuffer thousandsSeparator;
  TextBuffer grouping;
  TextBuffer decimalSeparator;
  TextBuffer digitCount;
  TextBuffer negativeSign;
  // "+" when the locale gives none.
  TextBuffer positiveSign;

  // Reloads the texts only when the cache is empty or the locale or flag
  // differs.
  void load(LCID locale, bool currency);
};

// The number lock guards the symbol cache and the formatting buffers.
EventLock& numberLock();
NumberSymbols& numberSymbols();

// The k-th (from 0) ';'-separated number of the grouping text; the default
// when that number is 0 or absent.
int32_t groupingSize(int32_t k, int32_t defaultSize, WideView grouping);
// The sign pattern that the locale item selects: "$" the currency symbol,
// "-" the negative sign, "." the digits, anything else copied. The item's
// number goes through the mapping when it is below mappingCount; numbers
// outside 0-15 give "($.)".
const WCHAR* negativePattern(LCID locale, LCTYPE item, const int32_t* mapping, int32_t mappingCount);
// Appends the text from its last unit to its first.
void appendReversed(WideView text, TextBuffer& out);

// Appends the value with the locale's symbols and the format's demands.
// Always true.
bool formatInteger(LCID locale, const NumberFormat& format, int64_t value, TextBuffer& out);
bool formatDecimal(LCID locale, const NumberFormat& format, double value, TextBuffer& out);

// Scans a number with the symbols (loaded, under numberLock()) from text up
// to end into *integer or *decimal (whichever is not null). Answers where
// the scan stopped; `failed` tells whether a number was read.
const WCHAR* parseLocaleNumber(const NumberSymbols& symbols, const WCHAR* text, const WCHAR* end, int64_t* integer,
                               double* decimal, bool& failed);
// Parses a whole number text with the locale's symbols; exactly one of
// integer and decimal is not null. False when there is no number.
bool parseNumber(LCID locale, bool currency, const WCHAR* text, int32_t length, int64_t* integer, double* decimal);

}  // namespace ixo
