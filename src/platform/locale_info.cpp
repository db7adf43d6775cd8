#include "platform/locale_info.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/system_services.h"
#include "win32/errors.h"
#include "win32/text_compare.h"

namespace ixo {

namespace {

// ---- Collation ----

int32_t orderOf(int answer) { return answer == CSTR_LESS_THAN ? -1 : answer == CSTR_GREATER_THAN ? 1 : 0; }

// Null texts compare as empty ones.
template <typename Char>
const Char* orEmpty(const Char* text) {
  static constexpr Char empty[1] = {};
  return text != nullptr ? text : empty;
}

// Units one character takes at the start of the text: a surrogate pair or a
// UTF-8 sequence stays whole, so the collator never sees half a character.
int32_t characterLength(const WCHAR* text, int32_t available) {
  bool pair = available >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
  return pair ? 2 : 1;
}

int32_t characterLength(const char* text, int32_t available) {
  auto lead = static_cast<uint8_t>(text[0]);
  int32_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length <= available ? length : 1;
}

int callCompare(LCID locale, DWORD flags, const WCHAR* a, int32_t lengthA, const WCHAR* b, int32_t lengthB) {
  return CompareStringW(locale, flags, a, lengthA, b, lengthB);
}

int callCompare(LCID locale, DWORD flags, const char* a, int32_t lengthA, const char* b, int32_t lengthB) {
  return CompareStringA(locale, flags, a, lengthA, b, lengthB);
}

// Whole texts: case is ignored when asked or when the lengths differ.
template <typename Char>
int32_t compareWhole(LCID locale, const Char* a, int32_t lengthA, const Char* b, int32_t lengthB, uint32_t flags) {
  DWORD compareFlags = (flags & kCompareIgnoreCase) || lengthA != lengthB ? NORM_IGNORECASE : 0;
  return orderOf(callCompare(locale, compareFlags, orEmpty(a), lengthA, orEmpty(b), lengthB));
}

// How a pattern walk ended: at a '*' (the texts are equal), at the end of
// either text, or at the first unequal pair of characters with its order.
struct PatternWalk {
  enum { star, end, unequal } stop;
  int32_t order;
};

template <typename Char>
PatternWalk walkPattern(LCID locale, const Char* a, int32_t lengthA, const Char* b, int32_t lengthB, uint32_t flags) {
  DWORD unitFlags = (flags & kCompareIgnoreCase) ? NORM_IGNORECASE : 0;
  int32_t i = 0, j = 0;
  while (i < lengthA && j < lengthB) {
    if (a[i] == '*' || b[j] == '*') return {PatternWalk::star, 0};
    int32_t stepA = characterLength(a + i, lengthA - i);
    int32_t stepB = characterLength(b + j, lengthB - j);
    if (a[i] != '?' && b[j] != '?') {
      int answer = callCompare(locale, unitFlags, a + i, stepA, b + j, stepB);
      if (answer != CSTR_EQUAL) return {PatternWalk::unequal, orderOf(answer)};
    }
    i += stepA;
    j += stepB;
  }
  return {PatternWalk::end, 0};
}

// ---- Statics of the collation and the numbers ----

// The collation scratch, only under collationLock().
struct CollationScratch {
  TextBuffer wide[2];
  ByteTextBuffer narrow[2];
};

CollationScratch& collationScratch() {
  static CollationScratch scratch;
  return scratch;
}

// Whether CompareStringW works, decided once, under collationLock().
bool wideCollation() {
  static const bool works = CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, u"a", 1, u"a", 1) != 0;
  return works;
}

TextBuffer& decoded(int slot, const char* text, int32_t length) {
  TextBuffer& buffer = collationScratch().wide[slot];
  buffer.reset(0);
  buffer.appendUtf8(text, length);
  return buffer;
}

ByteTextBuffer& encoded(int slot, const WCHAR* text, int32_t length) {
  ByteTextBuffer& buffer = collationScratch().narrow[slot];
  buffer.reset(0);
  buffer.appendWideAsUtf8(text, length);
  return buffer;
}

// The formatted number, built under numberLock().
TextBuffer& formattingText() {
  static TextBuffer text;
  return text;
}

}  // namespace

EventLock& collationLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

int32_t indexOfStar(const WCHAR* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == u'*') return i;
  }
  return -1;
}

int32_t compareStringsW(LCID locale, const WCHAR* a, int32_t lengthA, const WCHAR* b, int32_t lengthB,
                        uint32_t flags) {
  if (!(flags & kComparePattern)) return compareWhole(locale, a, lengthA, b, lengthB, flags);
  PatternWalk walk = walkPattern(locale, a, lengthA, b, lengthB, flags);
  if (walk.stop == PatternWalk::star) return 0;
  if (walk.stop == PatternWalk::end) return lengthA - lengthB;
  int32_t star = indexOfStar(a, lengthA);
  return compareWhole(locale, a, star < 0 ? lengthA : star, b, lengthB, flags & ~kComparePattern);
}

int32_t compareStringsA(LCID locale, const char* a, int32_t lengthA, const char* b, int32_t lengthB, uint32_t flags) {
  if (!(flags & kComparePattern)) return compareWhole(locale, a, lengthA, b, lengthB, flags);
  if (lengthA == 0) return lengthA - lengthB;
  PatternWalk walk = walkPattern(locale, a, lengthA, b, lengthB, flags);
  if (walk.stop == PatternWalk::star) return 0;
  return walk.stop == PatternWalk::end ? lengthA - lengthB : walk.order;
}

// ---- LocaleInfo ----

LocaleInfo::LocaleInfo(LCID locale) : locale_(locale == static_cast<LCID>(-1) ? LOCALE_SYSTEM_DEFAULT : locale) {}

int32_t LocaleInfo::compareWideUtf8(const WCHAR* a, int32_t lengthA, const char* b, int32_t lengthB,
                                    uint32_t flags) {
  EventLockGuard guard(collationLock());
  if (!wideCollation()) {
    ByteTextBuffer& narrowA = encoded(0, a, lengthA);
    return compareStringsA(locale_, narrowA.text(), narrowA.length - 1, b, lengthB, flags);
  }
  TextBuffer& wideB = decoded(1, b, lengthB);
  return compareStringsW(locale_, a, lengthA, wideB.text(), wideB.length - 1, flags);
}

int32_t LocaleInfo::compareUtf8(const char* a, int32_t lengthA, const char* b, int32_t lengthB, uint32_t flags) {
  EventLockGuard guard(collationLock());
  if (!wideCollation()) return compareStringsA(locale_, a, lengthA, b, lengthB, flags);
  TextBuffer& wideA = decoded(0, a, lengthA);
  TextBuffer& wideB = decoded(1, b, lengthB);
  return compareStringsW(locale_, wideA.text(), wideA.length - 1, wideB.text(), wideB.length - 1, flags);
}

int32_t LocaleInfo::compareWide(const WCHAR* a, int32_t lengthA, const WCHAR* b, int32_t lengthB, uint32_t flags) {
  EventLockGuard guard(collationLock());
  if (wideCollation()) return compareStringsW(locale_, a, lengthA, b, lengthB, flags);
  ByteTextBuffer& narrowA = encoded(0, a, lengthA);
  ByteTextBuffer& narrowB = encoded(1, b, lengthB);
  return compareStringsA(locale_, narrowA.text(), narrowA.length - 1, narrowB.text(), narrowB.length - 1, flags);
}

int32_t LocaleInfo::compareStrings(const String* a, const String* b, uint32_t flags) {
  // The lazily made UTF-8 form is published once and never changes, so
  // making it is no change to the text the caller handed over as const.
  auto utf8 = [](const String* text) { return const_cast<String*>(text)->utf8Bytes(); };
  const WCHAR* wideA = a->existingWideChars();
  const WCHAR* wideB = b->existingWideChars();
  if (wideA != nullptr) {
    if (wideB != nullptr) return compareWide(wideA, a->charCount(), wideB, b->charCount(), flags);
    return compareWideUtf8(wideA, a->charCount(), utf8(b), b->byteCount(), flags);
  }
  if (wideB != nullptr) return -compareWideUtf8(wideB, b->charCount(), utf8(a), a->byteCount(), flags);
  return compareUtf8(utf8(a), a->byteCount(), utf8(b), b->byteCount(), flags);
}

int32_t LocaleInfo::firstDayOfWeek() {
  WCHAR storage[TextBuffer::kFixedUnits];
  TextBuffer text(storage);
  if (!appendLocaleInfo(locale_, LOCALE_IFIRSTDAYOFWEEK, text) || text.length < 2) return 0;
  int32_t day = text.text()[0] - u'0';
  return day >= 0 && day <= 6 ? day : 0;
}

bool LocaleInfo::getItemText(int32_t kind, int32_t index, TextBuffer& out) {
  out.reset(0);
  if (kind < 0) return appendLocaleInfo(locale_, static_cast<LCTYPE>(kind) & 0x7FFFFFFF, out);
  // Weekdays counted from the locale's first day; item 41 + 1 is Monday.
  auto rotatedDay = [&](LCTYPE base) {
    if (index < 1 || index > 7) return false;
    return appendLocaleInfo(locale_, base + (firstDayOfWeek() + index - 1) % 7 + 1, out);
  };
  switch (kind) {
    case 1: return appendLocaleInfo(locale_, 55 + index, out);
    case 2: return appendLocaleInfo(locale_, 67 + index, out);
    case 3: return rotatedDay(41);
    case 4: return rotatedDay(48);
    case 5: return appendLocaleInfo(locale_, LOCALE_SCURRENCY, out);
    case 6: return appendLocaleInfo(locale_, 40 + index, out);
    case 7: return appendLocaleInfo(locale_, 41 + index, out);
    case 8: return appendLocaleInfo(locale_, 48 + index, out);
    case 9:
      if (!appendLocaleInfo(locale_, LOCALE_IFIRSTDAYOFWEEK, out) || out.length < 2) return false;
      ++out.text()[0];
      return true;
    case 10: return appendLocaleInfo(locale_, LOCALE_SLANGUAGE, out);
    case 11: return appendLocaleInfo(locale_, LOCALE_SENGLANGUAGE, out);
    case 12: return appendLocaleInfo(locale_, LOCALE_SNATIVELANGNAME, out);
    case 13:
      if (!appendLocaleInfo(locale_, LOCALE_SABBREVLANGNAME, out)) return false;
      if (out.length > 3) out.text()[2] = 0, out.length = 3;
      return true;
    case 16: return appendLocaleInfo(locale_, LOCALE_STIMEFORMAT, out);
    case 17: return appendLocaleInfo(locale_, LOCALE_SSHORTDATE, out);
    case 18: return appendLocaleInfo(locale_, LOCALE_SLONGDATE, out);
    case 20: return appendLocaleInfo(locale_, LOCALE_SCOUNTRY, out);
    case 21: return appendLocaleInfo(locale_, LOCALE_SENGCOUNTRY, out);
    case 22: return appendLocaleInfo(locale_, LOCALE_SNATIVECTRYNAME, out);
    case 23: return appendLocaleInfo(locale_, LOCALE_SABBREVCTRYNAME, out);
  }
  return false;
}

int32_t LocaleInfo::matchItem(LCTYPE firstItem, WideView text, int32_t count) {
  static EventLock* lock = new EventLock;
  static TextBuffer item;
  EventLockGuard guard(*lock);
  for (int32_t i = 0; i < count; ++i) {
    item.reset(0);
    if (!appendLocaleInfo(locale_, firstItem + static_cast<LCTYPE>(i), item)) continue;
    if (compareWide(text.text, text.length, item.text(), item.length - 1, kCompareIgnoreCase) == 0) return i;
  }
  return -1;
}

LocaleInfo& defaultLocaleInfo() {
  static LocaleInfo locale(LOCALE_SYSTEM_DEFAULT);
  return locale;
}

// ---- StringComparator ----

int32_t StringComparator::compare(const String* a, const String* b) const {
  if (a == nullptr || b == nullptr) return a == b ? 0 : a == nullptr ? -1 : 1;
  return locale_.compareStrings(a, b, flags_);
}

int32_t StringComparator::compareElements(int32_t a, int32_t b, SortContext&) {
  return compare(strings_[a], strings_[b]);
}

// ---- Locale items ----

// The same rule as appendLocaleItem: wide first, narrow after any failure,
// the language names in lower case.
bool appendLocaleInfo(LCID locale, LCTYPE item, TextBuffer& out) { return appendLocaleItem(locale, item, out); }

namespace {

// The list being filled by the enumeration callbacks, under listLock().
struct LocaleList {
  Vector ids;
  bool outOfMemory = false;
};
LocaleList* listedLocales = nullptr;

EventLock& listLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

// Reads the id's hexadecimal digits up to the first other character.
template <typename Char>
BOOL addListedLocale(Char* id) {
  uint32_t value = 0;
  for (; *id != 0; ++id) {
    Char c = *id;
    uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : 16;
    if (digit == 16) break;
    value = value * 16 + digit;
  }
  listedLocales->outOfMemory = !listedLocales->ids.add(reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
  return listedLocales->outOfMemory ? FALSE : TRUE;
}

}  // namespace

LCID* listLocales(DWORD flags, int32_t& count) {
  count = 0;
  EventLockGuard guard(listLock());
  LocaleList found;
  listedLocales = &found;
  DWORD enumFlags = flags == 0 ? LCID_SUPPORTED : flags;
  bool listed = EnumSystemLocalesW(addListedLocale<WCHAR>, enumFlags) ||
                (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && EnumSystemLocalesA(addListedLocale<char>, enumFlags));
  listedLocales = nullptr;
  if (!listed || found.outOfMemory) return nullptr;
  int32_t n = found.ids.length;
  auto* ids = static_cast<LCID*>(std::malloc(sizeof(LCID) * static_cast<size_t>(n > 0 ? n : 1)));
  if (ids == nullptr) return nullptr;
  for (int32_t i = 0; i < n; ++i) ids[i] = static_cast<LCID>(reinterpret_cast<uintptr_t>(found.ids.items()[i]));
  count = n;
  return ids;
}

WCHAR changeCase(WCHAR unit, bool upper) {
  WCHAR changed = unit;
  if ((upper ? CharUpperBuffW : CharLowerBuffW)(&changed, 1) == 1) return changed;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED || unit >= 256) return unit;
  char byte = static_cast<char>(unit);
  (upper ? CharUpperBuffA : CharLowerBuffA)(&byte, 1);
  return static_cast<uint8_t>(byte);
}

void appendTransitionDate(const SYSTEMTIME& date, TextBuffer& out) {
  const WORD fields[] = {date.wYear, date.wMonth,  date.wDay,    date.wDayOfWeek,
                         date.wHour, date.wMinute, date.wSecond, date.wMilliseconds};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    if (i > 0) out.appendWide(u";", 1);
    out.appendNumber(static_cast<int32_t>(fields[i]));
  }
}

bool getTimeZone(TextBuffer& out) {
  TIME_ZONE_INFORMATION zone;
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return false;
  int32_t bias = zone.Bias + (zone.StandardDate.wMonth != 0 ? zone.StandardBias : 0);
  int32_t delta = zone.DaylightDate.wMonth != 0 ? -zone.DaylightBias : 0;
  out.appendWide(zone.StandardName, -1);
  out.appendWide(u"|windows|", -1);
  out.appendNumber(-bias);
  out.appendWide(u";", 1);
  out.appendNumber(delta);
  if (delta == 0) return true;
  out.appendWide(u";", 1);
  appendTransitionDate(zone.DaylightDate, out);
  out.appendWide(u";", 1);
  appendTransitionDate(zone.StandardDate, out);
  return true;
}

// ---- Number patterns and symbols ----

void NumberFormat::parsePattern(const WCHAR* pattern, int32_t length) {
  *this = NumberFormat{};
  bool inFraction = false;
  for (int32_t i = 0; i < length; ++i) {
    switch (pattern[i]) {
      case u'0':
        if (!inFraction) {
          ++minimumIntegerDigits;
        } else {
          fractionDigits = fractionDigits < 0 ? 1 : fractionDigits + 1;
          fractionTrimming = fractionTrimming < 0 ? 1 : fractionTrimming + 1;
        }
        break;
      case u'.':
        fractionDigits = fractionTrimming = -1;
        inFraction = true;
        break;
      case u'#':
        if (inFraction) fractionTrimming = 0;
        break;
      case u',': grouping = 1; break;
      case u'$': currencySymbol = 1; break;
    }
  }
}

void NumberSymbols::load(LCID wanted, bool wantCurrency) {
  if (loaded && locale == wanted && currency == wantCurrency) return;
  struct Slot {
    TextBuffer& text;
    LCTYPE item;
  };
  const Slot slots[] = {
      {currencySymbol, LOCALE_SCURRENCY},
      {thousandsSeparator, wantCurrency ? LOCALE_SMONTHOUSANDSEP : LOCALE_STHOUSAND},
      {grouping, wantCurrency ? LOCALE_SMONGROUPING : LOCALE_SGROUPING},
      {decimalSeparator, wantCurrency ? LOCALE_SMONDECIMALSEP : LOCALE_SDECIMAL},
      {digitCount, wantCurrency ? LOCALE_ICURRDIGITS : LOCALE_IDIGITS},
      {negativeSign, LOCALE_SNEGATIVESIGN},
      {positiveSign, LOCALE_SPOSITIVESIGN},
  };
  for (const Slot& slot : slots) {
    slot.text.reset(0);
    appendLocaleInfo(wanted, slot.item, slot.text);
  }
  if (positiveSign.length < 2) positiveSign.appendWide(u"+", 1);
  locale = wanted;
  currency = wantCurrency;
  loaded = true;
}

EventLock& numberLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

NumberSymbols& numberSymbols() {
  static NumberSymbols symbols;
  return symbols;
}

namespace {

// The value of the leading decimal digits; 0 when there are none. Stops
// before the value would pass INT32_MAX.
int32_t parseDecimalDigits(const WCHAR* text, int32_t length) {
  int32_t value = 0;
  for (int32_t i = 0; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (value > (std::numeric_limits<int32_t>::max() - 9) / 10) break;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

}  // namespace

int32_t groupingSize(int32_t k, int32_t defaultSize, WideView grouping) {
  int32_t start = 0;
  for (int32_t field = 0; start < grouping.length; ++field) {
    int32_t end = start;
    while (end < grouping.length && grouping.text[end] != u';') ++end;
    if (field == k) {
      int32_t size = parseDecimalDigits(grouping.text + start, end - start);
      return size != 0 ? size : defaultSize;
    }
    start = end + 1;
  }
  return defaultSize;
}

const WCHAR* negativePattern(LCID locale, LCTYPE item, const int32_t* mapping, int32_t mappingCount) {
  static constexpr const WCHAR* patterns[16] = {
      u"($.)", u"-$.",  u"$-.",  u"$.-",  u"(.$)", u"-.$", u".-$",  u".$-",
      u"-. $", u"-$ .", u". $-", u"$ .-", u"$ -.", u".- $", u"($ .)", u"(. $)",
  };
  WCHAR storage[TextBuffer::kFixedUnits];
  TextBuffer text(storage);
  appendLocaleInfo(locale, item, text);
  int32_t number = parseDecimalDigits(text.text(), text.length - 1);
  if (mapping != nullptr && number < mappingCount) number = mapping[number];
  return number >= 0 && number < 16 ? patterns[number] : patterns[0];
}

void appendReversed(WideView text, TextBuffer& out) {
  for (int32_t i = text.length - 1; i >= 0; --i) out.appendWide(text.text + i, 1);
}

namespace {

constexpr int32_t kIntegerPatternMap[] = {0, 1, 9, 6, 10};
constexpr int32_t kCurrencyPatternMap[] = {1, 5, 9, 8};

// Writes the integer digits (ASCII, most significant first) from the last
// to the first into `reversed`, inserting the thousands separator at the
// group boundaries of the grouping text. A first group size of 0 means no
// groups. At least the minimum integer digits are written, zeros leading.
void writeDigits(std::string_view digits, const NumberFormat& format, const NumberSymbols& symbols,
                 TextBuffer& reversed) {
  WideView grouping = symbols.grouping.view();
  int32_t size = groupingSize(0, 0, grouping);
  int32_t group = 0, inGroup = 0;
  auto count = static_cast<int32_t>(digits.size());
  for (int32_t written = 0; written < count || written < format.minimumIntegerDigits; ++written) {
    if (size > 0 && inGroup == size) {
      if (format.grouping) appendReversed(symbols.thousandsSeparator.view(), reversed);
      size = groupingSize(++group, size, grouping);
      inGroup = 0;
    }
    WCHAR digit = written < count ? static_cast<WCHAR>(digits[count - 1 - written]) : u'0';
    reversed.appendWide(&digit, 1);
    ++inGroup;
  }
}

// What a rendered number shows at the "." of its sign pattern: the
// reversed integer digits (or a symbol in their place) and the fraction
// digits, empty when there are none.
struct NumberBody {
  const TextBuffer& reversedDigits;
  std::u16string_view fraction;
};

void renderNumber(const WCHAR* pattern, bool negative, const NumberFormat& format, const NumberSymbols& symbols,
                  const NumberBody& body, TextBuffer& out) {
  for (const WCHAR* c = pattern; *c != 0; ++c) {
    if (*c == u'$') {
      if (format.currency && format.currencySymbol) out.appendWide(symbols.currencySymbol.text(), -1);
    } else if (*c == u'-') {
      if (negative) out.appendWide(symbols.negativeSign.text(), -1);
    } else if (*c == u'.') {
      appendReversed(body.reversedDigits.view(), out);
      if (body.fraction.empty()) continue;
      out.appendWide(symbols.decimalSeparator.text(), -1);
      out.appendWide(body.fraction.data(), static_cast<int32_t>(body.fraction.size()));
    } else {
      out.appendWide(c, 1);
    }
  }
}

// The digit text of a non-negative integer-valued double, exact at every
// magnitude (printf writes a double's exact decimal value).
std::string exactIntegerDigits(double value) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", value);
  return digits;
}

// Fraction digits F: the format's, or the locale's digit count for -1;
// kept within what a double can mean.
int32_t fractionDigitsOf(const NumberFormat& format, const NumberSymbols& symbols) {
  int32_t digits = format.fractionDigits;
  if (digits == -1) digits = parseDecimalDigits(symbols.digitCount.text(), symbols.digitCount.length - 1);
  return digits < 0 ? 0 : std::min(digits, 340);
}

// The F fraction digits of the magnitude's fraction, then trimmed: trailing
// zeros go while more than the trimming's count remain (all of them for 0).
std::u16string fractionText(double magnitude, int32_t digits, const NumberFormat& format) {
  std::u16string text;
  double fraction = magnitude - std::floor(magnitude);
  for (int32_t i = 0; i < digits; ++i) {
    fraction *= 10;
    double whole = std::floor(fraction);
    text += static_cast<char16_t>(u'0' + static_cast<int>(std::fmod(whole, 10)));
    fraction -= whole;
  }
  if (format.fractionTrimming >= 0 && format.fractionTrimming < digits) {
    size_t keep = static_cast<size_t>(format.fractionTrimming);
    while (text.size() > keep && text.back() == u'0') text.pop_back();
  }
  return text;
}

// NaN as the locale's NaN symbol alone; an infinity as the locale's
// infinity symbol in the place of the digits of its sign pattern.
void formatNonFinite(LCID locale, const NumberFormat& format, double value, const NumberSymbols& symbols,
                     TextBuffer& out) {
  TextBuffer symbol;
  bool found = appendLocaleInfo(locale, std::isnan(value) ? LOCALE_SNAN : LOCALE_SPOSINFINITY, symbol);
  if (!found || symbol.length < 2) symbol.appendWide(std::isnan(value) ? u"NaN" : u"Infinity", -1);
  if (std::isnan(value)) return out.appendWide(symbol.text(), -1);
  TextBuffer reversed;
  appendReversed(symbol.view(), reversed);
  bool negative = value < 0;
  const WCHAR* pattern = !negative ? u"." : negativePattern(locale, LOCALE_INEGNUMBER, kIntegerPatternMap, 5);
  renderNumber(pattern, negative, format, symbols, {reversed, {}}, out);
}

}  // namespace

bool formatInteger(LCID locale, const NumberFormat& format, int64_t value, TextBuffer& out) {
  EventLockGuard guard(numberLock());
  NumberSymbols& symbols = numberSymbols();
  symbols.load(locale, format.currency != 0);
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  std::string_view text(digits, static_cast<size_t>(end - digits));
  TextBuffer& reversed = formattingText();
  reversed.reset(0);
  writeDigits(text, format, symbols, reversed);
  const WCHAR* pattern = negative ? negativePattern(locale, LOCALE_INEGNUMBER, kIntegerPatternMap, 5) : u".";
  renderNumber(pattern, negative, format, symbols, {reversed, {}}, out);
  return true;
}

bool formatDecimal(LCID locale, const NumberFormat& format, double value, TextBuffer& out) {
  EventLockGuard guard(numberLock());
  NumberSymbols& symbols = numberSymbols();
  symbols.load(locale, format.currency != 0);
  if (!std::isfinite(value)) return formatNonFinite(locale, format, value, symbols, out), true;
  int32_t digits = fractionDigitsOf(format, symbols);
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (!format.noRounding) magnitude += 0.5555555555 / std::pow(10.0, digits);
  std::u16string fraction = fractionText(magnitude, digits, format);
  std::string integer = exactIntegerDigits(std::floor(magnitude));
  // The integer zero is left out where the minimum integer digits allow it
  // and a fraction shows (".5"); a number with no digit left shows "0".
  if (integer == "0" && format.minimumIntegerDigits == 0 && !fraction.empty()) integer.clear();
  TextBuffer& reversed = formattingText();
  reversed.reset(0);
  writeDigits(integer, format, symbols, reversed);
  const WCHAR* pattern;
  if (format.currency) {
    pattern = negative ? negativePattern(locale, LOCALE_INEGCURR, nullptr, 0)
                       : negativePattern(locale, LOCALE_ICURRENCY, kCurrencyPatternMap, 4);
  } else {
    pattern = negative ? negativePattern(locale, LOCALE_INEGNUMBER, kIntegerPatternMap, 5) : u".";
  }
  renderNumber(pattern, negative, format, symbols, {reversed, fraction}, out);
  return true;
}

// ---- Parsing ----

namespace {

WCHAR firstUnit(const TextBuffer& text) { return text.length > 1 ? text.text()[0] : 0; }

bool isSpaceLike(WCHAR unit) { return unit == u' ' || unit == 0xA0 || unit == 0x202F; }

// Whether the unit is skipped between digits: the thousands separator (any
// space-like unit when the separator is one, since people type a plain
// space where the locale writes a narrow one) or the currency symbol.
bool skippedInDigits(WCHAR unit, WCHAR separator, WCHAR currency) {
  if (separator != 0 && (unit == separator || (isSpaceLike(separator) && isSpaceLike(unit)))) return true;
  return currency != 0 && unit == currency;
}

// The nearest double of a decimal text ("12.5", "12.5e-3"); beyond the
// double range an infinity, or 0 for a value too small.
double nearestDouble(const std::string& text) {
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc::result_out_of_range) return value;
  size_t exponent = text.find('e');
  bool large = exponent != std::string::npos ? text[exponent + 1] != '-' : text.find_first_not_of("0") < text.find('.');
  return large ? std::numeric_limits<double>::infinity() : 0.0;
}

// One scan of a number: its digits as decimal text ("1234.5") and, for an
// integer, its magnitude, checked against the int64 range.
struct ScannedNumber {
  const WCHAR* stop;
  bool failed = true;
  bool negative = false;
  bool overflow = false;
  uint64_t magnitude = 0;
  std::string digits;

  int64_t integer() const { return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude); }
  double decimal() const { return negative ? -nearestDouble(digits) : nearestDouble(digits); }
};

// Spaces, a sign, digits with thousands separators and currency symbols
// skipped among them, then, when a double is wanted, the decimal separator
// and the fraction digits. At a decimal separator without wantDouble the
// scan stops there, failed. A scan without any digit fails.
ScannedNumber scanNumber(const NumberSymbols& symbols, const WCHAR* text, const WCHAR* end, bool wantDouble) {
  WCHAR minus = firstUnit(symbols.negativeSign), plus = firstUnit(symbols.positiveSign);
  WCHAR point = firstUnit(symbols.decimalSeparator), separator = firstUnit(symbols.thousandsSeparator);
  WCHAR currency = firstUnit(symbols.currencySymbol);
  ScannedNumber number;
  while (text < end && *text == u' ') ++text;
  number.stop = text;
  if (text == end) return number;
  number.negative = minus != 0 && *text == minus;
  if (number.negative || (plus != 0 && *text == plus)) ++text;
  // A negative number may reach 2^63.
  const uint64_t limit = number.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; text < end; ++text) {
    if (*text >= u'0' && *text <= u'9') {
      uint64_t digit = *text - u'0';
      number.overflow = number.overflow || number.magnitude > (limit - digit) / 10;
      if (!number.overflow) number.magnitude = number.magnitude * 10 + digit;
      number.digits += static_cast<char>(*text);
    } else if (!skippedInDigits(*text, separator, currency)) {
      break;
    }
  }
  number.stop = text;
  bool fraction = text < end && point != 0 && *text == point;
  if (fraction && !wantDouble) return number;
  if (fraction) {
    number.digits += '.';
    for (++text; text < end && *text >= u'0' && *text <= u'9'; ++text) number.digits += static_cast<char>(*text);
    number.stop = text;
  }
  number.failed = number.digits.find_first_of("0123456789") == std::string::npos || (!wantDouble && number.overflow);
  return number;
}

}  // namespace

const WCHAR* parseLocaleNumber(const NumberSymbols& symbols, const WCHAR* text, const WCHAR* end, int64_t* integer,
                               double* decimal, bool& failed) {
  ScannedNumber number = scanNumber(symbols, text, end, decimal != nullptr);
  failed = number.failed;
  // A scan stopped at the decimal separator keeps the integer read so far.
  bool atSeparator = failed && !number.digits.empty() && !number.overflow;
  if (integer != nullptr && (!failed || atSeparator)) *integer = number.integer();
  if (decimal != nullptr && !failed) *decimal = number.decimal();
  return number.stop;
}

bool parseNumber(LCID locale, bool currency, const WCHAR* text, int32_t length, int64_t* integer, double* decimal) {
  if (text == nullptr) return false;
  EventLockGuard guard(numberLock());
  NumberSymbols& symbols = numberSymbols();
  symbols.load(locale, currency);
  const WCHAR* end = text + length;
  ScannedNumber number = scanNumber(symbols, text, end, decimal != nullptr);
  if (number.failed) return false;
  const WCHAR* stop = number.stop;
  bool exponent = stop < end && (*stop == u'e' || *stop == u'E');
  if (decimal == nullptr) {
    if (stop < end && (exponent || *stop == u'.')) return false;
    *integer = number.integer();
    return true;
  }
  *decimal = number.decimal();
  if (!exponent) return true;
  ScannedNumber power = scanNumber(symbols, stop + 1, end, true);
  if (power.failed) return false;
  // An integer exponent joins the digits, so the one rounding to a double
  // comes last; a fractional one scales the value.
  if (power.digits.find('.') == std::string::npos && power.digits.size() < 10) {
    std::string joined = number.digits + "e" + (power.negative ? "-" : "") + power.digits;
    *decimal = number.negative ? -nearestDouble(joined) : nearestDouble(joined);
  } else {
    *decimal *= std::pow(10.0, power.decimal());
  }
  return true;
}

}  // namespace ixo
