/*
 * Tests locale services: collation of wide and UTF-8 strings including a wildcard pattern mode,
 * locale item lookup and matching, locale enumeration, case change of one unit, time-zone text,
 * number pattern parsing, number formatting and locale-aware number parsing. Fixtures change
 * process-wide state for one test and restore it afterwards. LocaleTimeZone sets TZ and re-runs
 * tzset. ForcedLocaleItems overrides locale items through the win32 test seams and drops the
 * shared number-symbol cache so that formatting rereads them. A final test runs formatting,
 * comparison and parsing on four threads at once to check that the shared caches still give each
 * call its own answer.
 */
#include "platform/locale_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sorter.h"
#include "win32/locale_info.h"
#include "win32/seams.h"

namespace ixo {
namespace {

constexpr LCID kEnglish = LOCALE_EN_US;
constexpr LCID kGerman = 0x0407;
constexpr LCID kFrench = 0x040C;
constexpr LCID kSwedish = 0x041D;
constexpr LCID kHindi = 0x0439;

// The buffer's length counts a terminating unit, so the text is length - 1 units.
std::u16string textOf(const TextBuffer& buffer) { return std::u16string(buffer.text(), buffer.length - 1); }

// Lengths are passed explicitly from the views, so the texts need no terminator. Plain mode gives
// -1, 0 or 1, but pattern mode can return larger magnitudes.
int32_t compareW(std::u16string_view a, std::u16string_view b, uint32_t flags, LCID locale = kEnglish) {
  return compareStringsW(locale, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                         flags);
}

int32_t compareA(std::string_view a, std::string_view b, uint32_t flags) {
  return compareStringsA(kEnglish, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                         flags);
}

// ---- Collation ----

TEST(LocaleCompare, CaseCountsOnlyWhenAskedAndTheLengthsAgree) {
  // Without the ignore-case flag, lowercase sorts before uppercase here.
  EXPECT_EQ(compareW(u"abc", u"ABC", 0), -1);
  EXPECT_EQ(compareW(u"abc", u"ABC", kCompareIgnoreCase), 0);
  // A soft hyphen is ignorable, so only the case could tell these apart;
  // their lengths differ, so case is ignored.
  EXPECT_EQ(compareW(u"abc", u"AB\u00ADC", 0), 0);
  EXPECT_EQ(compareW(u"abc", u"ABCD", 0), -1);
  EXPECT_EQ(compareW(u"b", u"a", 0), 1);
  EXPECT_EQ(compareA("abc", "ABC", 0), -1);
  EXPECT_EQ(compareA("abc", "AB\xc2\xad" "C", 0), 0);
  // A null pointer with zero length compares equal to an empty string.
  EXPECT_EQ(compareStringsW(kEnglish, nullptr, 0, u"", 0, 0), 0);
}

// Pattern results are not clamped: "a" against "abcd" walks off the end of a and returns 1 - 4 =
// -3.
TEST(LocaleCompare, PatternModeMatchesStarsAndQuestionMarks) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    uint32_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {u"a*z", u"abc", 0, 0},
      {u"abc", u"a*", 0, 0},
      {u"a?c", u"abc", 0, 0},
      {u"ab", u"abc", 0, -1},     // the walk reached the end of a: lengthA - lengthB
      {u"a", u"abcd", 0, -3},
      {u"abd", u"abc", 0, 1},     // unequal pair: the whole texts compare
      {u"ab*", u"ac", 0, -1},     // a is cut at its star
      {u"Abc", u"abc", 0, 1},     // unit pairs keep case without flag 1
      {u"Abc", u"abc", kCompareIgnoreCase, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareW(c.a, c.b, c.flags | kComparePattern), c.expected)
        << std::string(c.a, c.a + std::u16string_view(c.a).size());
  }
  // The narrow form follows the same rules: "" against "abc" gives 0 - 3 = -3, and "abcd" against
  // "abc" gives 1.
  EXPECT_EQ(compareA("a*z", "abc", kComparePattern), 0);
  EXPECT_EQ(compareA("?b", "xb", kComparePattern), 0);
  EXPECT_EQ(compareA("ab", "ac", kComparePattern), -1);
  EXPECT_EQ(compareA("abcd", "abc", kComparePattern), 1);
  EXPECT_EQ(compareA("", "abc", kComparePattern), -3);
  // UTF-8 characters are compared whole.
  EXPECT_EQ(compareA("\xc3\xa4?", "\xc3\xa4x", kComparePattern), 0);
  // Returns the position of the first star within the given length: "ab*c*" gives 2, while a
  // length of 2 for "ab*" stops before the star and gives -1.
  EXPECT_EQ(indexOfStar(u"ab*c*", 5), 2);
  EXPECT_EQ(indexOfStar(u"ab*", 2), -1);
}

// compareStrings accepts any mix of wide and UTF-8 String objects. The same word in both encodings
// compares equal, and German puts Ä before B.
TEST(LocaleCompare, LocaleInfoComparesEveryFormOfStrings) {
  LocaleInfo german(kGerman);
  String* wideApples = new String(u"\u00C4pfel", -1);
  String* utf8Apples = new String("\xc3\x84pfel", -1, true);
  String* wideBananas = new String(u"Banane", -1);
  String* utf8Bananas = new String("Banane", -1, true);
  EXPECT_EQ(german.compareStrings(wideApples, wideBananas, 0), -1);
  EXPECT_EQ(german.compareStrings(wideApples, utf8Bananas, 0), -1);
  EXPECT_EQ(german.compareStrings(utf8Bananas, wideApples, 0), 1);
  EXPECT_EQ(german.compareStrings(utf8Apples, utf8Bananas, 0), -1);
  EXPECT_EQ(german.compareStrings(utf8Apples, wideApples, 0), 0);
  // The same pair sorts differently by locale: Swedish puts ö after z, German before it.
  EXPECT_EQ(LocaleInfo(kSwedish).compareWide(u"\u00F6l", 2, u"zebra", 5, 0), 1);
  EXPECT_EQ(german.compareWide(u"\u00F6l", 2, u"zebra", 5, 0), -1);
  EXPECT_EQ(german.compareUtf8("\xc3\x84pfel", 6, "Apfel", 5, 0), 1);
  // Even with case ignored, "apfel" sorts before "Äpfel", so the umlaut difference still counts.
  EXPECT_EQ(german.compareWideUtf8(u"apfel", 5, "\xc3\x84pfel", 6, kCompareIgnoreCase), -1);
  for (String* text : {wideApples, utf8Apples, wideBananas, utf8Bananas}) text->dropRef();
}

// order indexes into strings, and sorting rearranges order while the strings stay in place. The
// null entry sorts first, and the ignore-case flag lets "Apple" and "äpfel" sort by their letters.
TEST(LocaleCompare, StringComparatorSortsWithNullsFirst) {
  std::vector<String*> strings = {new String(u"banana", -1), nullptr, new String("Apple", -1, true),
                                  new String(u"\u00E4pfel", -1), new String(u"zebra", -1)};
  std::vector<int32_t> order = {0, 1, 2, 3, 4};
  StringComparator comparator(defaultLocaleInfo(), kCompareIgnoreCase, strings.data());
  Sorter sorter;
  ASSERT_TRUE(sorter.sort(&comparator, order.data(), static_cast<int32_t>(order.size()), false));
  // "äpfel" goes before "Apple" by its letters (f before p), not after "z" by its code.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 2, 0, 4}));
  // Two nulls compare equal, and a non-null string compares greater than null.
  EXPECT_EQ(comparator.compare(nullptr, nullptr), 0);
  EXPECT_EQ(comparator.compare(strings[0], nullptr), 1);
  for (String* text : strings) dropRefOf(text);
}

// ---- Locale items ----

TEST(LocaleItems, ItemTextsByKind) {
  // kind selects an item group and index an entry in it. A null expected means getItemText returns
  // false. out starts with "old", so each match also shows that the item text replaces the
  // buffer's contents.
  struct Case {
    LCID locale;
    int32_t kind;
    int32_t index;
    const char16_t* expected;  // null: false
  };
  const Case cases[] = {
      {kEnglish, 1, 1, u"January"},
      {kEnglish, 2, 12, u"Dec"},
      {kEnglish, 3, 1, u"Sunday"},  // weeks start on Sunday
      {kGerman, 3, 1, u"Montag"},   // and on Monday here
      {kEnglish, 4, 7, u"Sat"},
      {kEnglish, 3, 8, nullptr},
      {kEnglish, 3, 0, nullptr},
      {kEnglish, 5, 0, u"$"},
      {kEnglish, 6, 1, u"PM"},
      {kEnglish, 7, 1, u"Monday"},
      {kEnglish, 8, 7, u"Sun"},
      {kEnglish, 9, 0, u"7"},
      {kGerman, 9, 0, u"1"},
      {kEnglish, 10, 0, u"english (united states)"},
      {kEnglish, 11, 0, u"English"},
      {kGerman, 12, 0, u"Deutsch"},
      {kGerman, 13, 0, u"de"},
      {kEnglish, 16, 0, u"h:mm:ss tt"},
      {kEnglish, 17, 0, u"M/d/yyyy"},
      {kGerman, 18, 0, u"dddd, d. MMMM yyyy"},
      {kGerman, 20, 0, u"Germany"},
      {kGerman, 21, 0, u"Germany"},
      {kGerman, 22, 0, u"Deutschland"},
      {kGerman, 23, 0, u"DEU"},
      {kEnglish, static_cast<int32_t>(0x80000000u | LOCALE_SDECIMAL), 0, u"."},
      {kEnglish, 14, 0, nullptr},
  };
  for (const Case& c : cases) {
    LocaleInfo locale(c.locale);
    TextBuffer out;
    out.appendWide(u"old", 3);
    // Day names (kind 3) count from the locale's first day, so index 1 is Sunday in English and
    // Montag in German; indices 0 and 8 fail. A kind with the high bit set passes an LCTYPE
    // straight through, as LOCALE_SDECIMAL gives ".".
    bool found = locale.getItemText(c.kind, c.index, out);
    EXPECT_EQ(found, c.expected != nullptr) << c.kind << "/" << c.index;
    if (found && c.expected != nullptr) {
      EXPECT_EQ(textOf(out), c.expected) << c.kind << "/" << c.index;
    }
  }
  // Consistent with the day rows: English, whose week starts on Sunday, gives 6, and German, which
  // starts on Monday, gives 0.
  EXPECT_EQ(LocaleInfo(kEnglish).firstDayOfWeek(), 6);
  EXPECT_EQ(LocaleInfo(kGerman).firstDayOfWeek(), 0);
  EXPECT_EQ(LocaleInfo(0x0001).firstDayOfWeek(), 0);
  // An id of -1 becomes LOCALE_SYSTEM_DEFAULT.
  EXPECT_EQ(LocaleInfo(static_cast<LCID>(-1)).localeId(), LOCALE_SYSTEM_DEFAULT);
}

// Returns the zero-based index among count consecutive items starting at the given LCTYPE,
// ignoring case, including non-ASCII case as in MÄRZ; -1 means no match.
TEST(LocaleItems, MatchItemFindsNamesWithoutRegardToCase) {
  EXPECT_EQ(LocaleInfo(kEnglish).matchItem(LOCALE_SMONTHNAME1, u"march", 12), 2);
  EXPECT_EQ(LocaleInfo(kGerman).matchItem(LOCALE_SMONTHNAME1, u"M\u00C4RZ", 12), 2);
  EXPECT_EQ(LocaleInfo(kEnglish).matchItem(LOCALE_SABBREVDAYNAME1, u"SUN", 7), 6);
  EXPECT_EQ(LocaleInfo(kEnglish).matchItem(LOCALE_SMONTHNAME1, u"Foo", 12), -1);
}

TEST(LocaleItems, ListsTheKnownLocales) {
  // listLocales returns a malloc'd array that the caller frees with std::free, and sets count.
  int32_t count = 0;
  LCID* ids = listLocales(0, count);
  ASSERT_NE(ids, nullptr);
  std::vector<LCID> list(ids, ids + count);
  std::free(ids);
  EXPECT_NE(std::find(list.begin(), list.end(), 0x0409u), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), 0x0407u), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), 0x0C0Au), list.end());
  // This flag yields no list and sets count to 0.
  EXPECT_EQ(listLocales(0x40, count), nullptr);
  EXPECT_EQ(count, 0);

  // Without the wide enumeration the narrow one lists the same ids.
  win32::testSeams().wideNotImplemented = true;
  ids = listLocales(LCID_INSTALLED, count);
  // The seam is cleared before any assertion, so a failing check cannot leave the wide enumeration
  // disabled for later tests.
  win32::testSeams().wideNotImplemented = false;
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(std::vector<LCID>(ids, ids + count), list);
  std::free(ids);
}

// Maps one UTF-16 unit, Latin-1 and Greek alike; units without case, such as digits, come back
// unchanged.
TEST(LocaleItems, ChangesCaseOfOneUnit) {
  EXPECT_EQ(changeCase(u'a', true), u'A');
  EXPECT_EQ(changeCase(u'\u00C4', false), u'\u00E4');
  EXPECT_EQ(changeCase(u'\u03B4', true), u'\u0394');
  EXPECT_EQ(changeCase(u'1', true), u'1');
}

// Runs the test in a time zone given as a TZ rule, restoring TZ after.
class LocaleTimeZone : public testing::Test {
 protected:
  // Saves TZ at construction. The destructor restores it, or unsets it if it was absent, and calls
  // tzset so the C library rereads the zone.
  LocaleTimeZone() {
    const char* value = getenv("TZ");
    if (value != nullptr) saved_ = value;
  }
  ~LocaleTimeZone() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// With no daylight rule, the text ends after two numeric fields, both 0 for UTC.
TEST_F(LocaleTimeZone, ZoneWithoutDaylightTimeEndsAfterTheDelta) {
  use("UTC0");
  TextBuffer out;
  ASSERT_TRUE(getTimeZone(out));
  EXPECT_EQ(textOf(out), u"UTC|windows|0;0");
}

// Two transitions follow the leading fields, each written with eight fields as
// appendTransitionDate does: March at hour 2 by the rule's default, and October at hour 3 from its
// /3.
TEST_F(LocaleTimeZone, ZoneWithDaylightTimeAddsBothTransitions) {
  use("CET-1CEST,M3.5.0,M10.5.0/3");
  TextBuffer out;
  ASSERT_TRUE(getTimeZone(out));
  EXPECT_EQ(textOf(out), u"CET|windows|60;60;0;3;5;0;2;0;0;0;0;10;5;0;3;0;0;0");
}

// nextNumberFormat shapes only the first field: "%03i" turns year 7 into "007", and the later
// fields are written plainly.
TEST(LocaleItems, TransitionDateUsesTheOneShotFormatForItsFirstField) {
  SYSTEMTIME date{};
  date.wYear = 7;
  date.wMonth = 3;
  date.wMilliseconds = 999;
  TextBuffer out;
  out.nextNumberFormat = "%03i";
  appendTransitionDate(date, out);
  EXPECT_EQ(textOf(out), u"007;3;0;0;0;0;0;999");
}

// ---- Numbers ----

NumberFormat patternOf(std::u16string_view pattern) {
  NumberFormat format;
  format.parsePattern(pattern.data(), static_cast<int32_t>(pattern.size()));
  return format;
}

// Parsing leaves currency at 0 in every case, so currency tests set it by hand. A comma sets
// grouping, a leading $ sets currencySymbol, and "000x" counts three integer digits before the x.
TEST(LocaleNumbers, ParsePatternReadsDigitsGroupingAndTrimming) {
  struct Case {
    const char16_t* pattern;
    int32_t minimumIntegerDigits, fractionDigits, fractionTrimming;
    uint8_t grouping, currencySymbol;
  };
  const Case cases[] = {
      {u"#,##0.00", 1, 2, 2, 1, 0},
      {u"#.##", 0, -1, 0, 0, 0},
      {u"0.0#0", 1, 2, 1, 0, 0},
      {u"$#,##0", 1, 0, 0, 1, 1},
      {u"000x", 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NumberFormat format = patternOf(c.pattern);
    std::string name(c.pattern, c.pattern + std::u16string_view(c.pattern).size());
    EXPECT_EQ(format.minimumIntegerDigits, c.minimumIntegerDigits) << name;
    EXPECT_EQ(format.fractionDigits, c.fractionDigits) << name;
    EXPECT_EQ(format.fractionTrimming, c.fractionTrimming) << name;
    EXPECT_EQ(format.grouping, c.grouping) << name;
    EXPECT_EQ(format.currencySymbol, c.currencySymbol) << name;
    EXPECT_EQ(format.currency, 0) << name;
  }
}

TEST(LocaleNumbers, GroupingSizesAndSignPatterns) {
  // The spec "3;2;0" gives 3 for group 0 and 2 for group 1. From group 2 on, and for an empty
  // spec, the second argument is returned.
  EXPECT_EQ(groupingSize(0, 9, u"3;2;0"), 3);
  EXPECT_EQ(groupingSize(1, 9, u"3;2;0"), 2);
  EXPECT_EQ(groupingSize(2, 9, u"3;2;0"), 9);
  EXPECT_EQ(groupingSize(5, 9, u"3;2;0"), 9);
  EXPECT_EQ(groupingSize(0, 7, u""), 7);
  const int32_t mapping[] = {0, 1, 9, 6, 10};
  // negativePattern returns a template of sign, parentheses, space, $ and . for the locale's item,
  // passed through the mapping table when one is given.
  EXPECT_EQ(std::u16string(negativePattern(kEnglish, LOCALE_INEGNUMBER, mapping, 5)), u"-$.");
  EXPECT_EQ(std::u16string(negativePattern(kGerman, LOCALE_INEGCURR, nullptr, 0)), u"-. $");
  // The language id reads as 409: past the table.
  EXPECT_EQ(std::u16string(negativePattern(kEnglish, LOCALE_ILANGUAGE, nullptr, 0)), u"($.)");
  TextBuffer out;
  // Appends the text in reverse order.
  appendReversed(u"abc", out);
  EXPECT_EQ(textOf(out), u"cba");
}

// Forces locale items for one test, dropping the number-symbol cache around
// it so the forced texts are read.
class ForcedLocaleItems : public testing::Test {
 protected:
  // Undoes each forced item by passing nullptr, then drops the symbol cache so the next test reads
  // real values.
  ~ForcedLocaleItems() override {
    for (const auto& [locale, item] : forced_) win32::setTestLocaleItem(locale, item, nullptr);
    forgetSymbols();
  }
  // Records the locale and item so the destructor can undo them, and drops the cache so the forced
  // text takes effect at once.
  void force(LCID locale, LCTYPE item, const char16_t* text) {
    win32::setTestLocaleItem(locale, item, text);
    forced_.emplace_back(locale, item);
    forgetSymbols();
  }
  // Takes numberLock while clearing loaded, so no other thread loads symbols at the same moment.
  static void forgetSymbols() {
    EventLockGuard guard(numberLock());
    numberSymbols().loaded = false;
  }

 private:
  std::vector<std::pair<LCID, LCTYPE>> forced_;
};

// Uses EXPECT rather than ASSERT because the helper returns a value; on failure it still returns
// whatever text was written.
std::u16string formattedInteger(LCID locale, const NumberFormat& format, int64_t value) {
  TextBuffer out;
  EXPECT_TRUE(formatInteger(locale, format, value, out));
  return textOf(out);
}

std::u16string formattedDecimal(LCID locale, const NumberFormat& format, double value) {
  TextBuffer out;
  EXPECT_TRUE(formatDecimal(locale, format, value, out));
  return textOf(out);
}

using LocaleFormatting = ForcedLocaleItems;

TEST_F(LocaleFormatting, IntegersAreGroupedAndSigned) {
  NumberFormat grouped = patternOf(u"#,##0");
  EXPECT_EQ(formattedInteger(kEnglish, grouped, 1234567), u"1,234,567");
  EXPECT_EQ(formattedInteger(kEnglish, patternOf(u"0"), 1234567), u"1234567");
  EXPECT_EQ(formattedInteger(kEnglish, grouped, -5), u"-5");
  EXPECT_EQ(formattedInteger(kEnglish, grouped, 0), u"0");
  EXPECT_EQ(formattedInteger(kEnglish, patternOf(u"000"), 5), u"005");
  // The minimum int64 is written in full, with no overflow from negating it.
  EXPECT_EQ(formattedInteger(kEnglish, grouped, std::numeric_limits<int64_t>::min()), u"-9,223,372,036,854,775,808");
  // Hindi groups by 3 and then by 2: 1234567 becomes 12,34,567.
  EXPECT_EQ(formattedInteger(kHindi, grouped, 1234567), u"12,34,567");
  EXPECT_EQ(formattedInteger(kGerman, grouped, 1234567), u"1.234.567");
  struct Form {
    const char16_t* number;
    const char16_t* expected;
  };
  // LOCALE_INEGNUMBER values 0 to 4 choose the negative form; 16 gives the same parentheses as 0.
  const Form forms[] = {{u"0", u"(5)"}, {u"1", u"-5"}, {u"2", u"- 5"}, {u"3", u"5-"}, {u"4", u"5 -"}, {u"16", u"(5)"}};
  for (const Form& form : forms) {
    force(kEnglish, LOCALE_INEGNUMBER, form.number);
    EXPECT_EQ(formattedInteger(kEnglish, grouped, -5), form.expected)
        << "LOCALE_INEGNUMBER " << std::string(form.number, form.number + std::u16string_view(form.number).size());
  }
}

TEST_F(LocaleFormatting, GroupingOfZeroAddsNoSeparator) {
  // A grouping of "0" adds no separator even though the pattern has a comma.
  force(kEnglish, LOCALE_SGROUPING, u"0");
  EXPECT_EQ(formattedInteger(kEnglish, patternOf(u"#,##0"), 1234), u"1234");
  EXPECT_EQ(formattedDecimal(kEnglish, patternOf(u"#,##0.00"), 1234.5), u"1234.50");
  // "2;0" repeats groups of 2: 1234567 becomes 1,23,45,67.
  force(kEnglish, LOCALE_SGROUPING, u"2;0");
  EXPECT_EQ(formattedInteger(kEnglish, patternOf(u"#,##0"), 1234567), u"1,23,45,67");
}

TEST_F(LocaleFormatting, DecimalsRoundWithTheBiasAndTrimZeros) {
  NumberFormat twoDigits = patternOf(u"0.00");
  NumberFormat trimmed = patternOf(u"#.##");
  NumberFormat keepOne = patternOf(u"0.0#0");
  NumberFormat exact = twoDigits;
  // noRounding truncates, so 1.0045 stays 1.00 instead of rounding up.
  exact.noRounding = 1;
  struct Case {
    const NumberFormat& format;
    double value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {twoDigits, 1.0045, u"1.01"},  // the bias 0.5555555555 / 100 rounds this up
      {twoDigits, 1.004, u"1.00"},
      {exact, 1.0045, u"1.00"},
      {twoDigits, -2.5, u"-2.50"},
      {trimmed, 2.5, u"2.5"},
      {trimmed, 3.0, u"3"},
      {trimmed, 0.5, u".5"},
      {trimmed, 0.0, u"0"},
      {keepOne, 2.5, u"2.5"},
      {keepOne, 2.0, u"2.0"},
      {patternOf(u"#,##0"), 1e20, u"100,000,000,000,000,000,000"},
      {patternOf(u"0"), 9223372036854775808.0, u"9223372036854775808"},
      {patternOf(u"0"), 18446744073709551616.0, u"18446744073709551616"},
      {patternOf(u"0"), -1e23, u"-99999999999999991611392"},  // the double nearest to 1e23, exactly
  };
  for (const Case& c : cases) EXPECT_EQ(formattedDecimal(kEnglish, c.format, c.value), c.expected) << c.value;
  EXPECT_EQ(formattedDecimal(kGerman, patternOf(u"#,##0.00"), 1234.5), u"1.234,50");
  // The French group separator is read from the locale rather than written into the expected text.
  std::u16string french = formattedDecimal(kFrench, patternOf(u"#,##0.00"), 1234.5);
  TextBuffer separator;
  ASSERT_TRUE(appendLocaleInfo(kFrench, LOCALE_STHOUSAND, separator));
  EXPECT_EQ(french, u"1" + textOf(separator) + u"234,50");
}

TEST_F(LocaleFormatting, CurrencyUsesTheLocalesSymbolAndPatterns) {
  // Setting currency to 1 switches to the locale's currency symbol and negative pattern:
  // parentheses in English, a trailing symbol with a minus in German.
  NumberFormat money = patternOf(u"$#,##0.00");
  money.currency = 1;
  EXPECT_EQ(formattedDecimal(kEnglish, money, 1234.5), u"$1,234.50");
  EXPECT_EQ(formattedDecimal(kEnglish, money, -1234.5), u"($1,234.50)");
  EXPECT_EQ(formattedDecimal(kGerman, money, -1234.5), u"-1.234,50 \u20ac");
  NumberFormat localeDigits = patternOf(u"$#,##0.#");
  localeDigits.currency = 1;
  // fractionDigits -1 takes the number of fraction digits from the locale, so 1234.5 rounds to
  // 1,235 here.
  localeDigits.fractionDigits = -1;
  EXPECT_EQ(formattedDecimal(0x0411, localeDigits, 1234.5), u"\uffe51,235");  // yen: no fraction digits
  NumberFormat noSymbol = patternOf(u"#,##0.00");
  noSymbol.currency = 1;
  // Without $ in the pattern, no symbol is written even with currency set.
  EXPECT_EQ(formattedDecimal(kEnglish, noSymbol, 5), u"5.00");
}

TEST_F(LocaleFormatting, NotANumberAndInfinitiesGetTheLocalesSymbols) {
  NumberFormat format = patternOf(u"#,##0.00");
  EXPECT_EQ(formattedDecimal(kEnglish, format, std::nan("")), u"NaN");
  EXPECT_EQ(formattedDecimal(kEnglish, format, std::numeric_limits<double>::infinity()), u"\u221e");
  EXPECT_EQ(formattedDecimal(kEnglish, format, -std::numeric_limits<double>::infinity()), u"-\u221e");
  force(kEnglish, LOCALE_INEGNUMBER, u"0");
  // Negative infinity follows the forced negative form 0, giving parentheses.
  EXPECT_EQ(formattedDecimal(kEnglish, format, -std::numeric_limits<double>::infinity()), u"(\u221e)");
  // Forcing an empty LOCALE_SNAN still yields "NaN".
  force(kEnglish, LOCALE_SNAN, u"");
  EXPECT_EQ(formattedDecimal(kEnglish, format, std::nan("")), u"NaN");
}

// Passing only the int64 output selects integer parsing; nullopt stands for a false return.
std::optional<int64_t> parsedInteger(std::u16string_view text, LCID locale = kEnglish) {
  int64_t value = 0;
  if (!parseNumber(locale, false, text.data(), static_cast<int32_t>(text.size()), &value, nullptr)) return {};
  return value;
}

std::optional<double> parsedDouble(std::u16string_view text, LCID locale = kEnglish) {
  double value = 0;
  if (!parseNumber(locale, false, text.data(), static_cast<int32_t>(text.size()), nullptr, &value)) return {};
  return value;
}

// Leading spaces, signs and group separators are accepted, and trailing non-digits end the number.
// A decimal point or an exponent makes the integer parse fail.
TEST(LocaleParsing, IntegersWithSeparatorsSignsAndTrailingText) {
  EXPECT_EQ(parsedInteger(u" -1,234"), -1234);
  EXPECT_EQ(parsedInteger(u"+7"), 7);
  EXPECT_EQ(parsedInteger(u"12abc"), 12);
  EXPECT_EQ(parsedInteger(u"12.5"), std::nullopt);
  EXPECT_EQ(parsedInteger(u"12e5"), std::nullopt);
  // In German the dot is the group separator, so "1.234" is 1234.
  EXPECT_EQ(parsedInteger(u"1.234", kGerman), 1234);
  EXPECT_EQ(parsedInteger(u"9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(parsedInteger(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(parseNumber(kEnglish, false, nullptr, 0, nullptr, nullptr), false);
}

// Input without any digit fails in both forms.
TEST(LocaleParsing, TextWithoutDigitsOrBeyondTheRangeFails) {
  for (std::u16string_view text : {u"abc", u"-", u"+", u" ", u"", u",", u".", u"-.e5"}) {
    EXPECT_EQ(parsedInteger(text), std::nullopt) << std::string(text.begin(), text.end());
    EXPECT_EQ(parsedDouble(text), std::nullopt) << std::string(text.begin(), text.end());
  }
  // One past either end of the int64 range fails rather than wrapping.
  EXPECT_EQ(parsedInteger(u"9223372036854775808"), std::nullopt);
  EXPECT_EQ(parsedInteger(u"-9223372036854775809"), std::nullopt);
  EXPECT_EQ(parsedInteger(u"99999999999999999999999"), std::nullopt);
}

TEST(LocaleParsing, DoublesAreTheNearestToTheirDigits) {
  EXPECT_EQ(parsedDouble(u"1.5e2"), 150.0);
  EXPECT_EQ(parsedDouble(u"1.5E-1"), 0.15);
  EXPECT_EQ(parsedDouble(u"-12.5"), -12.5);
  EXPECT_EQ(parsedDouble(u".5"), 0.5);
  EXPECT_EQ(parsedDouble(u"0.1"), 0.1);
  EXPECT_EQ(parsedDouble(u"12abc"), 12.0);
  // An exponent marker with no digits after it fails.
  EXPECT_EQ(parsedDouble(u"1e"), std::nullopt);
  EXPECT_EQ(parsedDouble(u"1,234,567.25"), 1234567.25);
  EXPECT_EQ(parsedDouble(u"1.234,5", kGerman), 1234.5);
  // Long digit strings give the nearest double, not a failure.
  EXPECT_EQ(parsedDouble(u"123456789012345678901234567890"), 123456789012345678901234567890.0);
  EXPECT_EQ(parsedDouble(u"0.300000000000000000000000000001"), 0.3);
  // A 401-digit integer overflows to infinity, while 1e-400 underflows to 0.
  EXPECT_EQ(parsedDouble(u"1" + std::u16string(400, u'0')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parsedDouble(u"1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parsedDouble(u"1e-400"), 0.0);
  // A plain space stands for the narrow one French groups with.
  EXPECT_EQ(parsedDouble(u"1 234,5", kFrench), 1234.5);
}

TEST(LocaleParsing, ParseLocaleNumberStopsAtTheDecimalSeparatorForIntegers) {
  // numberSymbols is a shared cache, so the lock is held while loading and reading it directly.
  EventLockGuard guard(numberLock());
  NumberSymbols& symbols = numberSymbols();
  symbols.load(kEnglish, false);
  std::u16string text = u"12.5x";
  int64_t integer = 0;
  double decimal = 0;
  bool failed = false;
  // For integer output, parsing stops at the '.' at index 2 and sets failed, but 12 is already
  // stored.
  const WCHAR* stop = parseLocaleNumber(symbols, text.data(), text.data() + text.size(), &integer, nullptr, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(integer, 12);
  EXPECT_EQ(stop - text.data(), 2);
  // For double output, "12.5" is consumed, and parsing stops at the x at index 4 without failing.
  stop = parseLocaleNumber(symbols, text.data(), text.data() + text.size(), nullptr, &decimal, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(decimal, 12.5);
  EXPECT_EQ(stop - text.data(), 4);
}

// Threads share the collator cache, the item cache, the collation scratch
// and the number-symbol cache; each answer must still be its own.
TEST(LocaleThreads, ConcurrentCallsGiveTheirOwnAnswers) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Threads alternate between English and German, so calls with different separators interleave;
  // wrong counts mismatches atomically across 4 threads × 200 rounds × 3 checks.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      LCID locale = t % 2 == 0 ? kEnglish : kGerman;
      const char16_t* expected = t % 2 == 0 ? u"1,234.50" : u"1.234,50";
      LocaleInfo info(locale);
      for (int i = 0; i < 200; ++i) {
        if (formattedDecimal(locale, patternOf(u"#,##0.00"), 1234.5) != expected) ++wrong;
        if (info.compareUtf8("\xc3\x84pfel", 6, "Banane", 6, 0) != -1) ++wrong;
        if (parsedInteger(t % 2 == 0 ? u"1,234" : u"1.234", locale) != 1234) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace ixo
