#include "win32/text_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "win32/errors.h"

namespace {

TEST(Win32TextCompare, LowersLettersOfEveryScriptWithinTheLength) {
  std::u16string text = u"AbZ\u00C4\u0394-X";
  EXPECT_EQ(CharLowerBuffW(text.data(), 5), 5u);
  EXPECT_EQ(text, u"abz\u00E4\u03B4-X");
}

TEST(Win32TextCompare, OrdersByUnitsWithOrWithoutCase) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    DWORD flags;
    int expected;
  };
  const Case cases[] = {
      {u"abc", u"ABC", NORM_IGNORECASE, CSTR_EQUAL},
      {u"abc", u"ABC", 0, CSTR_GREATER_THAN},
      {u"Apple", u"banana", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"Apple", u"banana", 0, CSTR_LESS_THAN},
      {u"ab", u"abc", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"\u00C4rger", u"\u00E4rger", NORM_IGNORECASE, CSTR_EQUAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, c.flags, c.a, -1, c.b, -1), c.expected);
  }
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abX", 2, u"abY", 2), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0x0407, 0, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CompareStringW(LOCALE_EN_US, 0x10, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
