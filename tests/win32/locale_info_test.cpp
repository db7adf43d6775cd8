/*
 * Tests GetLocaleInfoW and GetLocaleInfoA, the default locale taken from environment variables,
 * and locale enumeration. item asks for the size first, then fills a buffer of that size and drops
 * the terminator, answering "<failed>" when the size call fails. icuNumberSymbol reads a symbol
 * straight from ICU, so an expectation that depends on ICU's data follows it.
 * DefaultLocaleEnvironment clears the locale variables for one test and restores them afterwards,
 * reloading the default locale each time. The enumeration callbacks are captureless lambdas, so
 * they collect ids in file-level vectors.
 */
#include "win32/locale_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/udat.h>
#include <unicode/unum.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "win32/errors.h"

namespace {

constexpr LCID kGerman = 0x0407;
constexpr LCID kFrench = 0x040C;

std::u16string item(LCID locale, LCTYPE type) {
  // The size includes the terminating null: "Monday" gives 7, and the text is cut to 6 below.
  int size = GetLocaleInfoW(locale, type, nullptr, 0);
  if (size <= 0) return u"<failed>";
  std::u16string text(static_cast<size_t>(size), u'\0');
  // The filling call must report the same count as the size query.
  EXPECT_EQ(GetLocaleInfoW(locale, type, text.data(), size), size);
  text.resize(static_cast<size_t>(size - 1));
  return text;
}

std::u16string icuNumberSymbol(const char* locale, UNumberFormatSymbol symbol) {
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
  UChar text[32] = {};
  // The symbol is copied into a 32-unit buffer and the length returned sizes the string.
  int32_t length = unum_getSymbol(format, symbol, text, 32, &status);
  unum_close(format);
  return std::u16string(text, static_cast<size_t>(length));
}

// Sets the locale variables for one test and restores them after, reading
// the default locale again both times.
class DefaultLocaleEnvironment : public testing::Test {
 protected:
  // Listed from the variable that wins to the one that loses; ComesFromTheFirstSetVariable sets
  // them in reverse, each outranking the last.
  static constexpr const char* kVariables[] = {"IXO_LOCALE", "LC_ALL", "LC_MESSAGES", "LANG"};

  // Every variable is saved and unset, so the test starts with none set; saved_ keeps the index
  // order of kVariables for the restore.
  DefaultLocaleEnvironment() {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~DefaultLocaleEnvironment() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(kVariables[i], saved_[i]->c_str(), 1);
      else unsetenv(kVariables[i]);
    }
    // Reloaded so the restored variables, not the test's, decide the default for later tests.
    win32::reloadDefaultLocale();
  }

  static void use(const char* name, const char* value) {
    setenv(name, value, 1);
    // The default locale is read only on reload, so a setenv alone would not change it.
    win32::reloadDefaultLocale();
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(Win32LocaleInfo, EnglishUnitedStatesKeepsItsWindowsItems) {
  struct Case {
    LCTYPE type;
    const char16_t* expected;
  };
  const Case cases[] = {
      {LOCALE_ILANGUAGE, u"0409"},
      {LOCALE_SLANGUAGE, u"English (United States)"},
      {LOCALE_SABBREVLANGNAME, u"ENU"},
      {LOCALE_SNATIVELANGNAME, u"English"},
      {LOCALE_SENGLANGUAGE, u"English"},
      {LOCALE_SCOUNTRY, u"United States"},
      {LOCALE_SABBREVCTRYNAME, u"USA"},
      {LOCALE_SNATIVECTRYNAME, u"United States"},
      {LOCALE_SDECIMAL, u"."},
      {LOCALE_STHOUSAND, u","},
      {LOCALE_SGROUPING, u"3;0"},
      {LOCALE_IDIGITS, u"2"},
      {LOCALE_SNATIVEDIGITS, u"0123456789"},
      {LOCALE_SCURRENCY, u"$"},
      {LOCALE_SINTLSYMBOL, u"USD"},
      {LOCALE_SMONDECIMALSEP, u"."},
      {LOCALE_SMONTHOUSANDSEP, u","},
      {LOCALE_SMONGROUPING, u"3;0"},
      {LOCALE_ICURRDIGITS, u"2"},
      {LOCALE_ICURRENCY, u"0"},
      {LOCALE_INEGCURR, u"0"},
      {LOCALE_INEGNUMBER, u"1"},
      {LOCALE_SPOSITIVESIGN, u""},
      {LOCALE_SNEGATIVESIGN, u"-"},
      {LOCALE_SSHORTDATE, u"M/d/yyyy"},
      {LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"},
      {LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
      {LOCALE_S1159, u"AM"},
      {LOCALE_S2359, u"PM"},
      {LOCALE_SDAYNAME1, u"Monday"},
      {LOCALE_SDAYNAME1 + 6, u"Sunday"},
      {LOCALE_SABBREVDAYNAME1 + 2, u"Wed"},
      {LOCALE_SMONTHNAME1, u"January"},
      {LOCALE_SABBREVMONTHNAME1 + 8, u"Sep"},
      {LOCALE_IFIRSTDAYOFWEEK, u"6"},
      {LOCALE_SISO639LANGNAME, u"en"},
      {LOCALE_SISO3166CTRYNAME, u"US"},
      {LOCALE_SNAN, u"NaN"},
      {LOCALE_SNATIVEDIGITS | LOCALE_NOUSEROVERRIDE, u"0123456789"},
  };
  // The item type is printed in hex when a case fails.
  for (const Case& c : cases) EXPECT_EQ(item(LOCALE_EN_US, c.type), c.expected) << std::hex << c.type;
}

TEST(Win32LocaleInfo, OtherLocalesAnswerFromIcu) {
  struct Case {
    LCID locale;
    LCTYPE type;
    const char16_t* expected;
  };
  const Case cases[] = {
      {kGerman, LOCALE_SLANGUAGE, u"German (Germany)"},
      {kGerman, LOCALE_SNATIVELANGNAME, u"Deutsch"},
      {kGerman, LOCALE_SNATIVECTRYNAME, u"Deutschland"},
      {kGerman, LOCALE_SABBREVCTRYNAME, u"DEU"},
      {kGerman, LOCALE_SMONTHNAME1, u"Januar"},
      {kGerman, LOCALE_SMONTHNAME1 + 2, u"M\u00e4rz"},
      {kGerman, LOCALE_SDAYNAME1 + 3, u"Donnerstag"},
      {kGerman, LOCALE_SDECIMAL, u","},
      {kGerman, LOCALE_STHOUSAND, u"."},
      {kGerman, LOCALE_SCURRENCY, u"\u20ac"},
      {kGerman, LOCALE_IFIRSTDAYOFWEEK, u"0"},
      {kGerman, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
      {kGerman, LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
      {kGerman, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
      {kGerman, LOCALE_ICURRENCY, u"3"},
      {kGerman, LOCALE_INEGCURR, u"8"},
      {kFrench, LOCALE_SDECIMAL, u","},
      {kFrench, LOCALE_SMONTHNAME1 + 7, u"ao\u00fbt"},
      {0x0413, LOCALE_INEGCURR, u"12"},
      {0x0439, LOCALE_SGROUPING, u"3;2;0"},
      {0x0411, LOCALE_ICURRDIGITS, u"0"},
      {0x0411, LOCALE_SENGCOUNTRY, u"Japan"},
      {0x041D, LOCALE_SENGLANGUAGE, u"Swedish"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item(c.locale, c.type), c.expected) << std::hex << c.locale << " " << c.type;
  }
  // French groups with ICU's separator, a narrow no-break space today.
  EXPECT_EQ(item(kFrench, LOCALE_STHOUSAND), icuNumberSymbol("fr_FR", UNUM_GROUPING_SEPARATOR_SYMBOL));
  EXPECT_EQ(item(kFrench, LOCALE_SGROUPING), u"3;0");
}

TEST(Win32LocaleInfo, LanguageAbbreviationsFollowWindows) {
  struct Case {
    LCID locale;
    const char16_t* expected;
  };
  // Derived from the ISO codes (DEU, FRA, JPN, DEA, ENG) or from the table.
  const Case cases[] = {{0x0407, u"DEU"}, {0x040C, u"FRA"}, {0x0411, u"JPN"}, {0x0C07, u"DEA"}, {0x0809, u"ENG"},
                        {0x0C09, u"ENA"}, {0x0804, u"CHS"}, {0x0404, u"CHT"}, {0x041D, u"SVE"}, {0x0C0A, u"ESN"},
                        {0x0816, u"PTG"}, {0x0405, u"CSY"}, {0x080C, u"FRB"}};
  for (const Case& c : cases) EXPECT_EQ(item(c.locale, LOCALE_SABBREVLANGNAME), c.expected) << std::hex << c.locale;
}

TEST(Win32LocaleInfo, NarrowFormAnswersUtf8AndBuffersAreChecked) {
  char text[16] = {};
  // "März" is M, two UTF-8 bytes for ä, r and z: 5 bytes plus the terminator gives 6.
  EXPECT_EQ(GetLocaleInfoA(kGerman, LOCALE_SMONTHNAME1 + 2, nullptr, 0), 6);
  EXPECT_EQ(GetLocaleInfoA(kGerman, LOCALE_SMONTHNAME1 + 2, text, sizeof text), 6);
  EXPECT_STREQ(text, "M\xc3\xa4rz");

  char16_t small[3] = {};
  // "January" needs 8 units with its terminator, so a 3-unit buffer fails.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_EN_US, LOCALE_SMONTHNAME1, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Even a size query with no buffer checks the locale and the item type first.
  EXPECT_EQ(GetLocaleInfoW(0x0001, LOCALE_SDECIMAL, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_EN_US, 0x7777, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

using Win32DefaultLocale = DefaultLocaleEnvironment;

TEST_F(Win32DefaultLocale, ComesFromTheFirstSetVariable) {
  struct Case {
    const char* variable;
    const char* value;
    const char16_t* languageId;
  };
  const Case cases[] = {
      {"LANG", "de_DE.UTF-8", u"0407"}, {"LC_MESSAGES", "fr_FR.UTF-8@euro", u"040c"},
      {"LC_ALL", "", u"040c"},          {"LC_ALL", "C.UTF-8", u"0409"},
      {"LC_ALL", "POSIX", u"0409"},     {"IXO_LOCALE", "sv-SE", u"041d"},
      {"IXO_LOCALE", "de", u"0407"},    {"IXO_LOCALE", "xx_YY", u"0409"},
  };
  // With every variable cleared the default is 0409; the cases then read it through
  // LOCALE_SYSTEM_DEFAULT.
  EXPECT_EQ(item(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE), u"0409");  // nothing set
  for (const Case& c : cases) {
    // Each case sets a variable that outranks (or, empty, skips) the ones set before.
    use(c.variable, c.value);
    // Traced: LANG gives 0407, LC_MESSAGES outranks it with 040c, an empty LC_ALL is skipped so
    // 040c stays, C.UTF-8 and POSIX give 0409, and an unknown IXO_LOCALE value also gives 0409.
    EXPECT_EQ(item(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE), c.languageId) << c.variable << "=" << c.value;
  }
}

TEST_F(Win32DefaultLocale, AnswersItemsOfTheChosenLocale) {
  use("IXO_LOCALE", "de_DE");
  EXPECT_EQ(item(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1), u"Januar");
  // icuLocaleName gives the ICU name of the default chosen from IXO_LOCALE.
  EXPECT_EQ(win32::icuLocaleName(LOCALE_SYSTEM_DEFAULT), "de_DE");
}

// File-level because the callbacks are captureless lambdas that cannot hold state; each test
// clears them before enumerating.
std::vector<std::u16string> enumeratedW;
std::vector<std::string> enumeratedA;

TEST(Win32LocaleInfo, EnumeratesTheKnownLocalesAsHexIds) {
  enumeratedW.clear();
  ASSERT_TRUE(EnumSystemLocalesW(
      [](LPWSTR id) -> BOOL {
        enumeratedW.emplace_back(id);
        return TRUE;
      },
      LCID_SUPPORTED));
  EXPECT_GT(enumeratedW.size(), 50u);
  for (const char16_t* wanted : {u"00000409", u"00000407", u"0000040C", u"00000411"}) {
    EXPECT_NE(std::find(enumeratedW.begin(), enumeratedW.end(), wanted), enumeratedW.end());
  }

  enumeratedA.clear();
  ASSERT_TRUE(EnumSystemLocalesA(
      [](LPSTR id) -> BOOL {
        enumeratedA.emplace_back(id);
        // Returns FALSE on the third id, so the enumeration stops with exactly three.
        return enumeratedA.size() < 3;
      },
      LCID_INSTALLED));
  EXPECT_EQ(enumeratedA.size(), 3u);  // the callback's FALSE stopped it
  // Ids are eight hex digits, as the wide list shows with "00000409".
  EXPECT_EQ(enumeratedA[0].size(), 8u);

  // An unknown flag fails with ERROR_INVALID_FLAGS, a null callback with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(EnumSystemLocalesW([](LPWSTR) -> BOOL { return TRUE; }, 0x10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_FALSE(EnumSystemLocalesW(nullptr, LCID_SUPPORTED));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32LocaleInfo, EveryEnumeratedLocaleAnswersItsNames) {
  enumeratedW.clear();
  EnumSystemLocalesW(
      [](LPWSTR id) -> BOOL {
        enumeratedW.emplace_back(id);
        return TRUE;
      },
      LCID_SUPPORTED);
  for (const std::u16string& id : enumeratedW) {
    // Each id is read as hex: "00000409" gives 0x409.
    LCID locale = static_cast<LCID>(std::stoul(std::string(id.begin(), id.end()), nullptr, 16));
    EXPECT_EQ(item(locale, LOCALE_SABBREVLANGNAME).size(), 3u) << std::hex << locale;
    EXPECT_NE(item(locale, LOCALE_SMONTHNAME1), u"") << std::hex << locale;
    std::u16string negative = item(locale, LOCALE_INEGCURR);
    // The size test comes first, so "<failed>", 8 characters long, never reaches stoi, which would
    // throw on it.
    EXPECT_TRUE(negative.size() <= 2 && std::stoi(std::string(negative.begin(), negative.end())) < 16);
  }
}

}  // namespace
