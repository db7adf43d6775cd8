#include "win32/unicode.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32Unicode, BytesThatStartNoValidSequenceBecomeReplacementCharacters) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  };
  // All but the first are no UTF-8 throughout.
  const Case cases[] = {
      {"valid forms", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"a\u00e9\u20ac\U0001F600"},
      {"a stray byte", "a\xff" "b", u"a\uFFFDb"},
      {"a lead without its continuation", "\xc3(", u"\uFFFD("},
      {"cut at the end", "b\xe2\x82", u"b\uFFFD\uFFFD"},
      {"an overlong NUL", "\xc0\x80", u"\uFFFD\uFFFD"},
      {"an overlong slash", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::toUtf16(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(win32::isUtf8(c.utf8), &c == &cases[0]) << c.what;
    // Counted, then written where the caller wants them: the same units.
    ASSERT_EQ(win32::utf16Length(c.utf8), c.utf16.size()) << c.what;
    std::u16string written(c.utf16.size(), u'?');
    win32::toUtf16(c.utf8, written.data());
    EXPECT_EQ(written, c.utf16) << c.what;
  }
}

// The UTF-8 length of a text is counted as toUtf8 makes it: a surrogate
// pair takes four bytes, an unpaired surrogate three (its U+FFFD).
TEST(Win32Unicode, Utf8LengthCountsTheBytesToUtf8Makes) {
  for (std::u16string text : {std::u16string(u"a\u00e9\u20ac\U0001F600"), std::u16string(u"\xd800x\xdc00"),
                              std::u16string(u"\xdbff"), std::u16string()}) {
    EXPECT_EQ(win32::utf8Length(text), win32::toUtf8(text).size());
  }
}

}  // namespace
