/*
 * Tests the string layer: conversions between UTF-16 units and modified UTF-8 bytes, the hashes,
 * the String object with its forms made on demand, and the view and holder types. Most cases are
 * tables walked in loops, so each row checks lengths and conversions together, often in both
 * directions. Results are compared as std::u16string or std::string of an exact count, so embedded
 * zero units and unterminated buffers compare by count, not up to a NUL. Each String made with new
 * is released by Held when its scope ends.
 */
#include "platform/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace ixo {
namespace {

// Both helpers copy exactly n elements, so a zero unit or byte inside the text survives and no
// terminator is needed.
std::u16string units(const WCHAR* text, int32_t n) { return std::u16string(text, static_cast<size_t>(n)); }
std::string bytes(const char* text, int32_t n) { return std::string(text, static_cast<size_t>(n)); }

// Releases a String at the end of a test.
struct Held {
  // The String's one reference, dropped by the destructor; the struct is an aggregate, so tests
  // fill it with braces.
  String* text;
  ~Held() { dropRefOf(text); }
  String* operator->() const { return text; }
};

// ---- modified UTF-8 conversions ----

TEST(StringConversions, EncodesEachUnitByItself) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"abc", "abc"},
      {std::u16string(1, u'\0'), "\xC0\x80"},  // U+0000 as two bytes
      {u"\u007F", "\x7F"},
      {u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},  // a surrogate pair: two 3-byte forms, no 4-byte form
  };
  // Each row is checked both ways: the length first, then a conversion into a buffer of exactly
  // that length prefilled with '?', so a unit or byte left unwritten shows as a mismatch.
  for (const Case& c : cases) {
    int32_t n = static_cast<int32_t>(c.text.size());
    ASSERT_EQ(utf8Length(c.text.data(), n), static_cast<int32_t>(c.utf8.size())) << c.utf8;
    std::string out(c.utf8.size(), '?');
    EXPECT_EQ(utf16ToUtf8(c.text.data(), n, out.data()), static_cast<int32_t>(out.size()));
    EXPECT_EQ(out, c.utf8);

    int32_t m = static_cast<int32_t>(c.utf8.size());
    ASSERT_EQ(utf16Length(c.utf8.data(), m), n);
    std::u16string back(c.text.size(), u'?');
    // The decoder takes the destination before the count, unlike utf16ToUtf8 above.
    EXPECT_EQ(utf8ToUtf16(c.utf8.data(), back.data(), m), n);
    EXPECT_EQ(back, c.text);
  }
  // A null source yields 0 whatever count is given, and the null destination is never written.
  EXPECT_EQ(utf8Length(nullptr, 5), 0);
  EXPECT_EQ(utf16ToUtf8(nullptr, 5, nullptr), 0);
}

TEST(StringConversions, DecoderStepsOverMalformedInputWithinItsLength) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\x41\xE4", u"A"},                        // a sequence cut by the end stops the decoding
      {"\x41\xC3", u"A"},
      {"\xE4\xB8", u""},
      {"\x41\x80\x42", u"A\uFFFD" u"B"},         // stray continuation byte
      {"\xF0\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // four-byte lead and its tail
      {"\xC3\x29", u"\u00E9"},                   // continuation bits are not checked
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so reading past the end is caught by ASan.
    std::vector<char> in(c.in.begin(), c.in.end());
    int32_t n = static_cast<int32_t>(in.size());
    int32_t count = utf16Length(in.data(), n);
    ASSERT_EQ(count, static_cast<int32_t>(c.out.size())) << c.in;
    // One extra '#' unit after the counted ones is a sentinel: the decoder must write exactly
    // count units, no more.
    std::vector<WCHAR> out(static_cast<size_t>(count) + 1, u'#');
    EXPECT_EQ(utf8ToUtf16(in.data(), out.data(), n), count);
    EXPECT_EQ(units(out.data(), count), c.out);
    EXPECT_EQ(out[count], u'#') << "wrote past the counted units";
  }
}

TEST(StringConversions, CompareWide) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int32_t n;
    int32_t result;
  } cases[] = {
      {u"abc", u"abc", -1, 0},   {u"abd", u"abc", -1, 1},     {u"ab", u"abc", -1, -u'c'},
      {u"abc", u"ab", -1, u'c'}, {u"abX", u"abY", 2, 0},      {u"\u00E9", u"a", -1, 0xE9 - 0x61},
      {u"abc", u"abd", 3, -1},   {u"", u"", -1, 0},           {nullptr, u"x", -1, -u'x'},
  };
  // The result is the difference of the first differing units, with the terminator as 0: ab
  // against abc gives 0 - 'c'. A count of -1 compares up to the terminator, a count n compares at
  // most n units (abX and abY agree in 2), and a null text compares as empty.
  for (const Case& c : cases) EXPECT_EQ(compareWide(c.a, c.b, c.n), c.result);
}

TEST(StringConversions, EqualsWideUtf8) {
  struct Case {
    const WCHAR* text;
    const char* utf8;
    bool equal;
  } cases[] = {
      {u"abc", "abc", true},
      {u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD", true},
      {u"ab", "abc", false},
      {u"abc", "ab", false},
      {u"", "\xC0\x80", false},  // a decoded U+0000 must not match the end of the units
      {u"\u00E9", "\xC3", false},  // cut by the NUL
      {u"\u4E2D", "\xE4\xB8", false},
      {u"\uFFFD", "\x80", false},  // invalid lead byte
      {u"", "", true},
  };
  // Equality needs the same characters and both texts ending together; a cut or invalid sequence
  // never matches, not even U+FFFD.
  for (const Case& c : cases) EXPECT_EQ(equalsWideUtf8(c.text, c.utf8), c.equal) << c.utf8;
}

TEST(StringConversions, ToLowerAsciiChangesOnlyCapitals) {
  // '@' and '[' lie just outside A to Z and '`' and '{' just outside a to z, so they catch an
  // off-by-one range; the bytes C1 and E9 must pass unchanged, and a null text must be accepted.
  char text[] = "AZaz@[`{\xC1\xE9-Mixed";
  toLowerAscii(text);
  EXPECT_STREQ(text, "azaz@[`{\xC1\xE9-mixed");
  toLowerAscii(nullptr);
}

// ---- hashes ----

TEST(StringHashes, CharsHashAsTheirModifiedUtf8Bytes) {
  // The hash is the sum of the byte values shifted left 6, ored with the length: 97 + 98 + 99 =
  // 294, 294 << 6 = 0x4980, | 3 = 0x4983. A length of -1 means the text is terminated and gives
  // the same hash.
  EXPECT_EQ(hashBytes("abc", 3), 0x4983u);
  EXPECT_EQ(hashChars(u"abc", 3), 0x4983u);
  EXPECT_EQ(hashBytes("abc", -1), 0x4983u);
  EXPECT_EQ(hashChars(u"abc", -1), 0x4983u);

  const std::u16string texts[] = {std::u16string(u"a\0b", 3), u"\u007F", u"\u00E9t\u00E9", u"\u4E2D\U0001F600", u""};
  // hashChars must equal hashBytes over the modified UTF-8 form, checked for a zero unit, one-,
  // two- and three-byte units, a surrogate pair and the empty text.
  for (const std::u16string& text : texts) {
    int32_t n = static_cast<int32_t>(text.size());
    std::string utf8(static_cast<size_t>(utf8Length(text.data(), n)), '\0');
    utf16ToUtf8(text.data(), n, utf8.data());
    EXPECT_EQ(hashChars(text.data(), n), hashBytes(utf8.data(), static_cast<int32_t>(utf8.size())));
  }
  // U+007F is one byte in both hashes; U+0000 is C0 80.
  EXPECT_EQ(hashChars(u"\u007F", 1), (0x7Fu << 6) | 1);
  EXPECT_EQ(hashChars(std::u16string(1, u'\0').data(), 1), ((0xC0u + 0x80u) << 6) | 2);
  // Null input hashes to 0 whatever length is given.
  EXPECT_EQ(hashBytes(nullptr, 3), 0u);
  EXPECT_EQ(hashChars(nullptr, 3), 0u);
}

TEST(StringHashes, LengthIsOredNotAdded) {
  // 65 'a': the sum 6305 is odd, so bit 6 of (sum << 6) meets bit 6 of 65.
  std::string text(65, 'a');
  uint32_t shifted = 65u * 0x61u << 6;
  EXPECT_EQ(hashBytes(text.data(), 65), shifted | 65u);
  EXPECT_NE(hashBytes(text.data(), 65), shifted + 65u);
  std::u16string wide(65, u'a');
  EXPECT_EQ(hashChars(wide.data(), 65), shifted | 65u);
}

// ---- String ----

TEST(StringForms, EightBitTextKeepsSeparateFormsUnlessAscii) {
  // Bytes given without the UTF-8 flag are one unit each: E9 widens to U+00E9 and takes two bytes
  // in UTF-8, so the text is 2 units but 3 bytes, and the eight-bit and UTF-8 forms are separate
  // buffers.
  Held latin{new String("\x41\xE9", 2)};
  EXPECT_EQ(latin->charCount(), 2);
  EXPECT_EQ(latin->byteCount(), 3);
  EXPECT_EQ(latin->existingWideChars(), nullptr);  // made only when asked
  EXPECT_NE(latin->eightBitBytes(), latin->utf8Bytes());
  EXPECT_STREQ(latin->utf8Bytes(), "\x41\xC3\xA9");
  EXPECT_EQ(std::u16string(latin->wideChars()), u"A\u00E9");

  Held ascii{new String("abc", 3)};
  EXPECT_EQ(ascii->charCount(), 3);
  EXPECT_EQ(ascii->byteCount(), 3);
  // For pure ASCII the two forms are the same bytes, so one buffer serves both.
  EXPECT_EQ(ascii->eightBitBytes(), ascii->utf8Bytes());
  EXPECT_EQ(std::u16string(ascii->wideChars()), u"abc");
}

TEST(StringForms, EightBitZeroByteWidensToU0000) {
  Held text{new String("A\0B", 3)};
  EXPECT_EQ(text->charCount(), 3);
  // The zero byte is a character of its own: it widens to U+0000 and becomes C0 80 in UTF-8, so 3
  // bytes in make 4.
  EXPECT_EQ(text->byteCount(), 4);
  EXPECT_EQ(units(text->wideChars(), 3), std::u16string(u"A\0B", 3));
  EXPECT_EQ(bytes(text->utf8Bytes(), 4), "A\xC0\x80" "B");
}

TEST(StringForms, Utf8CountsFollowTheDecoder) {
  struct Case {
    std::string in;
    int32_t chars;
    std::u16string wide;
  } cases[] = {
      {"\x41\xE4", 1, u"A"},                 // the old rule counted 0 units and the decoder wrote 1
      {"\xE4", 0, u""},
      {"\xE4\xB8", 0, u""},
      {"\xE4\xB8\xAD\xC3\xA9!", 3, u"\u4E2D\u00E9!"},
      {"\xC0\x80", 1, std::u16string(1, u'\0')},
      {"a\x80", 2, u"a\u0080"},  // stray byte: a character; counts agree, so the bytes are widened
  };
  for (const Case& c : cases) {
    // The third argument marks the bytes as UTF-8, so the count comes from the decoder, while
    // byteCount stays the input size even when a cut sequence is dropped.
    Held text{new String(c.in.data(), static_cast<int32_t>(c.in.size()), true)};
    EXPECT_EQ(text->charCount(), c.chars) << c.in;
    EXPECT_EQ(text->byteCount(), static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(units(text->wideChars(), text->charCount()), c.wide) << c.in;
    // The wide form is terminated right after the counted units.
    EXPECT_EQ(text->wideChars()[text->charCount()], 0);
  }
}

TEST(StringForms, NegativeLengthsMeanTerminatedAndNullIsEmpty) {
  // Any negative length means the text runs to its first NUL; the tail after it is never read.
  for (int32_t length : {-1, -5}) {
    Held text{new String("hello\0tail", length)};
    EXPECT_EQ(text->charCount(), 5);
    EXPECT_STREQ(text->utf8Bytes(), "hello");
  }
  Held utf8{new String("\xC3\xA9x", -1, true)};
  EXPECT_EQ(utf8->charCount(), 2);
  Held wide{new String(u"wide\0tail", -3)};
  EXPECT_EQ(wide->charCount(), 4);
  // A null text with a positive length makes an empty String that still has terminated UTF-8 and
  // wide forms.
  for (String* empty : {new String(static_cast<const char*>(nullptr), 4), new String(static_cast<const WCHAR*>(nullptr), 4)}) {
    Held held{empty};
    EXPECT_EQ(held->charCount(), 0);
    EXPECT_EQ(held->byteCount(), 0);
    EXPECT_STREQ(held->utf8Bytes(), "");
    EXPECT_EQ(held->wideChars()[0], 0);
  }
}

TEST(StringForms, WideTextMakesUtf8AtOnce) {
  std::u16string source(u"\u00E9\0x", 3);
  Held text{new String(source.data(), 3)};
  EXPECT_EQ(text->charCount(), 3);
  // U+00E9 takes 2 bytes, U+0000 takes 2 (C0 80) and x takes 1, so byteCount is 5; the sixth byte
  // read is the terminator.
  EXPECT_EQ(text->byteCount(), 5);
  // Non-ASCII wide text has no eight-bit form.
  EXPECT_EQ(text->eightBitBytes(), nullptr);
  EXPECT_EQ(bytes(text->utf8Bytes(), 6), std::string("\xC3\xA9\xC0\x80x\0", 6));
  EXPECT_EQ(units(text->wideChars(), 3), source);
  WideView view = text->wideView();
  // The view is over the String's own units, not a copy, and reports them terminated.
  EXPECT_EQ(view.text, text->wideChars());
  EXPECT_EQ(view.length, 3);
  EXPECT_TRUE(view.terminated);

  Held ascii{new String(u"abc", -1)};
  EXPECT_EQ(ascii->eightBitBytes(), ascii->utf8Bytes());
}

TEST(StringForms, EqualsUtf8) {
  Held text{new String(u"\u00E9t\u00E9", -1)};
  EXPECT_TRUE(text->equalsUtf8("\xC3\xA9t\xC3\xA9", 5));
  EXPECT_FALSE(text->equalsUtf8("\xC3\xA9t\xC3\xA9", 4));
  EXPECT_FALSE(text->equalsUtf8("\xC3\xA9t\xC3\xAA", 5));
  Held empty{new String("", 0)};
  EXPECT_TRUE(empty->equalsUtf8(nullptr, 0));
  EXPECT_FALSE(text->equalsUtf8(nullptr, 5));
}

TEST(StringForms, ConcurrentFirstUseMakesOneForm) {
  // Eight threads ask at once for the wide form of a fresh UTF-8 String; all must get the same
  // pointer, so only one made form is ever handed out.
  Held text{new String("\xE4\xB8\xAD\xC3\xA9", 5, true)};
  std::vector<const WCHAR*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = text->wideChars(); });
  for (std::thread& thread : threads) thread.join();
  for (const WCHAR* form : seen) EXPECT_EQ(form, seen[0]);
  EXPECT_EQ(std::u16string(seen[0]), u"\u4E2D\u00E9");
}

// ---- views and holders ----

TEST(TextViews, TerminatedSubViewsAndSearch) {
  WideView view(u"dir/archive.tar.gz");
  EXPECT_EQ(view.length, 18);
  EXPECT_TRUE(view.terminated);
  // lastIndexOf counts from the start: the last dot of dir/archive.tar.gz is at index 15 of 18.
  EXPECT_EQ(view.lastIndexOf(u'.'), 15);
  EXPECT_EQ(view.lastIndexOf(u'#'), -1);
  // The arguments are start and end, the end excluded: units 4 to 10 are archive. A sub-view
  // ending before the terminator is not terminated.
  WideView sub = view.subView(4, 11);
  EXPECT_EQ(units(sub.text, sub.length), u"archive");
  EXPECT_FALSE(sub.terminated);

  // A null text gives an empty, unterminated view whose search fails and whose sub-views stay
  // null.
  WideView null(static_cast<const WCHAR*>(nullptr));
  EXPECT_EQ(null.text, nullptr);
  EXPECT_EQ(null.length, 0);
  EXPECT_FALSE(null.terminated);
  EXPECT_EQ(null.lastIndexOf(u'a'), -1);
  EXPECT_EQ(null.subView(0, 0).text, nullptr);

  ByteView bytes("name.txt");
  EXPECT_EQ(bytes.length, 8);
  EXPECT_EQ(std::string(bytes.extension().text, 3), "txt");
}

TEST(TextViews, Extension) {
  WideView gz = WideView(u"archive.tar.gz").extension();
  EXPECT_EQ(units(gz.text, gz.length), u"gz");
  EXPECT_FALSE(gz.terminated);
  // With no dot, or nothing after the last one, the extension is an empty terminated view that
  // still points at a zero unit, never null.
  for (const WCHAR* text : {u"ends.", u"nodot", u""}) {
    WideView none = WideView(text).extension();
    EXPECT_EQ(none.length, 0) << std::string(text, text + WideView(text).length);
    EXPECT_TRUE(none.terminated);
    ASSERT_NE(none.text, nullptr);
    EXPECT_EQ(none.text[0], 0);
  }
}

TEST(TextHolders, WideTextUsesTerminatedViewsAsTheyAre) {
  const WCHAR* source = u"path/file";
  WideText direct{WideView(source)};
  // A terminated view is used as it is: same pointer, no copy.
  EXPECT_EQ(direct.chars(), source);
  EXPECT_EQ(direct.length(), 9);

  // This sub-view is not terminated, so the holder makes a terminated copy of its 4 units.
  WideText copied{WideView(source).subView(0, 4)};
  EXPECT_NE(copied.chars(), source);
  EXPECT_EQ(std::u16string(copied.chars()), u"path");
  EXPECT_EQ(copied.length(), 4);

  WideText none{WideView()};
  EXPECT_EQ(none.chars(), nullptr);
  EXPECT_EQ(none.length(), 0);
}

TEST(TextHolders, ConvertThroughTemporaryStrings) {
  // Length -1 means the bytes are terminated; the 5 bytes decode to 3 units.
  WideText decoded("\xC3\xA9t\xC3\xA9", -1);
  EXPECT_EQ(std::u16string(decoded.chars()), u"\u00E9t\u00E9");
  EXPECT_EQ(decoded.length(), 3);
  WideText noBytes(nullptr, 3);
  EXPECT_EQ(noBytes.chars(), nullptr);

  std::u16string withZero(u"a\0\u00E9", 3);
  // U+0000 becomes C0 80 and U+00E9 becomes C3 A9, so 3 units make 5 bytes, followed by a
  // terminator.
  Utf8Text encoded(withZero.data(), 3);
  EXPECT_EQ(bytes(encoded.bytes(), 5), "a\xC0\x80\xC3\xA9");
  EXPECT_EQ(encoded.length(), 5);
  EXPECT_EQ(encoded.bytes()[5], 0);
  // Null input gives a null result and length 0, not an empty buffer.
  Utf8Text noUnits(nullptr, 3);
  EXPECT_EQ(noUnits.bytes(), nullptr);
  EXPECT_EQ(noUnits.length(), 0);
}

}  // namespace
}  // namespace ixo
