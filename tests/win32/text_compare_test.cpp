/*
 * Tests the emulated case mapping and locale collation: CharLowerBuff and CharUpperBuff on wide
 * and narrow buffers, and CompareStringW and CompareStringA under the system default, German,
 * Swedish and US English locales, with and without NORM_IGNORECASE. It also checks the error codes
 * for a bad locale, bad flags and a null text.
 */
#include "win32/text_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "win32/errors.h"

namespace {

// Locale ids passed to CompareString. Under the Swedish one, the cases below expect ö to sort
// after z.
constexpr LCID kGerman = 0x0407;
constexpr LCID kSwedish = 0x041D;

TEST(Win32TextCompare, ChangesCaseOfLettersOfEveryScriptWithinTheLength) {
  std::u16string text = u"AbZ\u00C4\u0394-X";
  // Only the first five units change, so the Greek capital at index 4 is the last one lowered.
  // "-X" lies past the length and keeps its X.
  EXPECT_EQ(CharLowerBuffW(text.data(), 5), 5u);
  EXPECT_EQ(text, u"abz\u00E4\u03B4-X");
  // Six units reach the hyphen, which has no case. The X past the length was already upper case.
  EXPECT_EQ(CharUpperBuffW(text.data(), 6), 6u);
  EXPECT_EQ(text, u"ABZ\u00C4\u0394-X");
  // A null buffer answers 0 and not the length asked for.
  EXPECT_EQ(CharUpperBuffW(nullptr, 3), 0u);
  // The narrow forms change ASCII letters only, so UTF-8 stays valid.
  std::string bytes = "a\xc3\xa4Z";
  // Length 4 covers all four bytes, but the two-byte ä sequence is left as it is.
  EXPECT_EQ(CharUpperBuffA(bytes.data(), 4), 4u);
  EXPECT_EQ(bytes, "A\xc3\xa4Z");
  EXPECT_EQ(CharLowerBuffA(bytes.data(), 4), 4u);
  EXPECT_EQ(bytes, "a\xc3\xa4z");
}

TEST(Win32TextCompare, OrdersByTheLocalesCollation) {
  struct Case {
    LCID locale;
    const char16_t* a;
    const char16_t* b;
    DWORD flags;
    int expected;
  };
  const Case cases[] = {
      {LOCALE_SYSTEM_DEFAULT, u"abc", u"ABC", NORM_IGNORECASE, CSTR_EQUAL},
      // Lower case sorts before upper case at equal letters, as in a dictionary.
      {LOCALE_SYSTEM_DEFAULT, u"abc", u"ABC", 0, CSTR_LESS_THAN},
      {LOCALE_SYSTEM_DEFAULT, u"Apple", u"banana", NORM_IGNORECASE, CSTR_LESS_THAN},
      {LOCALE_SYSTEM_DEFAULT, u"Apple", u"banana", 0, CSTR_LESS_THAN},
      {LOCALE_SYSTEM_DEFAULT, u"ab", u"abc", NORM_IGNORECASE, CSTR_LESS_THAN},
      {LOCALE_SYSTEM_DEFAULT, u"\u00C4rger", u"\u00E4rger", NORM_IGNORECASE, CSTR_EQUAL},
      // Accents still count when case does not.
      {LOCALE_SYSTEM_DEFAULT, u"\u00E4rger", u"arger", NORM_IGNORECASE, CSTR_GREATER_THAN},
      // An accented letter sorts with its base letter, not after 'z'.
      {kGerman, u"\u00C4pfel", u"Apfel", 0, CSTR_GREATER_THAN},
      {kGerman, u"\u00C4pfel", u"Banane", 0, CSTR_LESS_THAN},
      {kGerman, u"\u00F6l", u"zebra", 0, CSTR_LESS_THAN},
      // Swedish has its own letter after 'z'.
      {kSwedish, u"\u00F6l", u"zebra", 0, CSTR_GREATER_THAN},
      {LOCALE_EN_US, u"file10", u"file9", 0, CSTR_LESS_THAN},
  };
  for (const Case& c : cases) {
    // A length of -1 means the text ends at its null terminator. On failure the message shows the
    // locale in hex and the first text.
    EXPECT_EQ(CompareStringW(c.locale, c.flags, c.a, -1, c.b, -1), c.expected)
        << std::hex << c.locale << " " << std::string(c.a, c.a + std::u16string(c.a).size());
  }
  // Explicit lengths of 2 compare "ab" with "ab", so the third units, which differ, are never
  // seen.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abX", 2, u"abY", 2), CSTR_EQUAL);
}

TEST(Win32TextCompare, NarrowFormComparesUtf8) {
  EXPECT_EQ(CompareStringA(kGerman, 0, "\xc3\x84pfel", -1, "Banane", -1), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(kSwedish, 0, "\xc3\xb6l", -1, "zebra", -1), CSTR_GREATER_THAN);
  // Length 3 cuts the second text to "abcd"'s first three bytes, which equal "ABC" when case is
  // ignored.
  EXPECT_EQ(CompareStringA(LOCALE_EN_US, NORM_IGNORECASE, "ABC", 3, "abcd", 3), CSTR_EQUAL);
}

TEST(Win32TextCompare, RefusesUnknownLocalesFlagsAndNullTexts) {
  // A failure answers 0, which is none of the CSTR_ values, and sets the last error.
  EXPECT_EQ(CompareStringW(0x0001, 0, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CompareStringW(LOCALE_EN_US, 0x10, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // A null text is refused even with a length of 0.
  EXPECT_EQ(CompareStringA(LOCALE_EN_US, 0, nullptr, 0, "b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
