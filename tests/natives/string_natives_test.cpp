/*
 * Tests the string natives in two ways: through the bundled library's String and StringBuilder, by
 * running static methods of the compiled test/Texts class, and directly, by passing hand-built
 * argument words to native. Helpers build heap Strings, char arrays and byte arrays from C++ text
 * and read them back, so each case compares heap contents with expected literals. Negative ints
 * travel as raw 32-bit words through word, and results are read back as signed with minus. After a
 * group of calls, raised() gives the class of the exception left pending, or empty for none. The
 * last test runs a collection before every allocation, to show that the natives that allocate keep
 * their objects reachable.
 */
#include "natives/string_natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "native_table_keys.h"
#include "natives/array_natives.h"
#include "vm/exec/exceptions.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/string_intern.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;


// Calls of the bundled library's String, StringBuilder and the natives that
// only the machine's own classes declare.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Texts.java",
     "package test;\n"
     "import ixo.sys.Vm;\n"
     "import ixo.util.ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq;\n"
     "public class Texts {\n"
     "  static boolean equal(String a, Object b) { return a.equals(b); }\n"
     "  static boolean regionMatches(String a, boolean ignoreCase, int offset, String b, int otherOffset, int n) {\n"
     "    return a.regionMatches(ignoreCase, offset, b, otherOffset, n);\n"
     "  }\n"
     "  static boolean startsWith(String a, String b, int offset) { return a.startsWith(b, offset); }\n"
     "  static boolean endsWith(String a, String b) { return a.endsWith(b); }\n"
     "  static int indexOf(String a, int c, int from) { return a.indexOf(c, from); }\n"
     "  static int lastIndexOf(String a, int c, int from) { return a.lastIndexOf(c, from); }\n"
     "  static String intern(String a) { return a.intern(); }\n"
     "  static Object share(char[] chars, String a) { return Vm.stringChars(chars, a); }\n"
     // setLength pads with zero chars, also where longer text stood before.
     "  static char[] padded(String a, int kept, int length) {\n"
     "    StringBuilder b = new StringBuilder(a);\n"
     "    b.setLength(kept);\n"
     "    b.setLength(length);\n"
     "    char[] chars = new char[length];\n"
     "    b.getChars(0, length, chars, 0);\n"
     "    return chars;\n"
     "  }\n"
     // Decoding into a short array and sharing make new objects; the junk
     // made before is garbage by then, so each collection moves the rest.
     "  static String decodeAndShare(byte[] given) {\n"
     "    Object junk = new int[16];\n"
     "    byte[] utf8 = new byte[given.length];\n"
     "    System.arraycopy(given, 0, utf8, 0, given.length);\n"
     "    char[] first = new char[1];\n"
     "    junk = null;\n"
     "    char[] chars = ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\n"
     "        .decodeUtf8_fffffgggg(utf8, 0, utf8.length, first, 1);\n"
     "    junk = new int[16];\n"
     "    String text = (String) Vm.stringChars(chars, null);\n"
     "    junk = null;\n"
     "    StringBuilder b = new StringBuilder(text.substring(1));\n"
     "    b.setLength(b.length() + 1);\n"
     "    return b.toString().intern();\n"
     "  }\n"
     "}\n"},
};


// Reads a result word as signed, so an answer of 0xFFFFFFFF compares as -1.
constexpr int32_t minus(uint32_t word) { return static_cast<int32_t>(word); }
// Negative offsets and counts go into the argument words as their two's-complement bits, so -1
// becomes 0xFFFFFFFF.
constexpr uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// Flags are bits of one word and combine with OR; for example, kIgnoreCase | kBackwards is 5.
constexpr uint32_t kIgnoreCase = 1;
// Flag 2: of the region natives, a prefix counts as equal; of the String
// region match, the other String must match all that remains.
constexpr uint32_t kPrefix = 2;
// This is the same bit as kPrefix. Which meaning it has depends only on the native that receives
// the word.
constexpr uint32_t kWholeRemainder = 2;
// In nativeIndexOfChar this bit makes the search run from start down towards offset. In "abcabc"
// with start 4, the first 'c' met is at index 2.
constexpr uint32_t kBackwards = 4;

class StringNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // The Java source is compiled against the bundled class library as boot class path. String,
    // StringBuilder and ixo.sys.Vm therefore resolve to the machine's own classes.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  // Every test installs the library afresh from the one compilation shared by the whole suite.
  void SetUp() override { setUpLibrary(*java); }

  // Runs a static method of test/Texts; the first result word.
  uint32_t call(const char* name, const char* descriptor, std::vector<uint32_t> args = {}) {
    // The descriptor selects the method. Booleans are passed as 0 or 1, and references as heap
    // ids.
    return callStatic("test/Texts", name, descriptor, std::move(args));
  }

  static uint32_t string(const std::u16string& text) {
    // Passing null as the second argument builds the String from the 16-bit unit buffer. The
    // reinterpret_cast relies on WCHAR and char16_t having the same width.
    return newString(static_cast<int32_t>(text.size()), nullptr, reinterpret_cast<const WCHAR*>(text.data()));
  }
  static uint32_t chars(const std::u16string& text) {
    uint32_t array = newArray(kTypeChar, static_cast<int32_t>(text.size()));
    // Copies two bytes per unit, so a surrogate pair becomes two elements of the array.
    std::memcpy(arrayElements<WCHAR>(objectBody(array)), text.data(), 2 * text.size());
    return array;
  }
  static uint32_t bytes(const std::string& text) {
    uint32_t array = newArray(kTypeByte, static_cast<int32_t>(text.size()));
    // The bytes are copied unchanged, with no terminating zero; the array length is text.size().
    std::memcpy(arrayElements<char>(objectBody(array)), text.data(), text.size());
    return array;
  }
  static std::u16string text(uint32_t charArray) {
    const auto* first = arrayElements<char16_t>(objectBody(charArray));
    // The length comes from the array header, so trailing padding chars are returned as well.
    return std::u16string(first, first + arrayHeader(objectBody(charArray))->length);
  }
  static std::string byteText(uint32_t byteArray) {
    const auto* first = arrayElements<char>(objectBody(byteArray));
    return std::string(first, first + arrayHeader(objectBody(byteArray))->length);
  }
  // Reads body word 1, the String's char array reference. The tests write this same slot to make
  // Strings that share another String's chars.
  static uint32_t valueOf(uint32_t string) { return objectBody(string)[1]; }

  static inline std::unique_ptr<CompiledJava> java;

};

// ---- String and StringBuilder ----

TEST_F(StringNativesTest, StringEqualityAndRegionsMatchTheJavaPlatform) {
  uint32_t abc = string(u"abc");
  // This String is made without a constructor, and its value slot is set by hand to abc's array.
  // equals must therefore accept a String that shares its chars.
  uint32_t sharing = newInstance(heap().stringClass);
  objectBody(sharing)[1] = valueOf(abc);
  const struct {
    uint32_t other;
    bool equal;
  } equality[] = {
      {abc, true},
      {sharing, true},
      {string(u"abc"), true},
      {string(u"abd"), false},
      {string(u"ab"), false},
      {string(u"abcd"), false},
      {0, false},
      {chars(u"abc"), false},
  };
  // A null and a char array holding the same text both compare unequal, because only a String can
  // equal a String.
  for (const auto& e : equality) {
    EXPECT_EQ(call("equal", "(Ljava/lang/String;Ljava/lang/Object;)Z", {abc, e.other}), e.equal ? 1u : 0u);
  }
  // Two distinct empty Strings are equal.
  EXPECT_EQ(call("equal", "(Ljava/lang/String;Ljava/lang/Object;)Z", {string(u""), string(u"")}), 1u);

  const struct {
    std::u16string a;
    bool ignoreCase;
    int32_t offset;
    std::u16string b;
    int32_t otherOffset, length;
    bool matches;
  } regions[] = {
      {u"Hello", false, 1, u"xell", 1, 3, true},  {u"Hello", false, 1, u"xELL", 1, 3, false},
      {u"Hello", true, 1, u"xELL", 1, 3, true},   {u"\u00c0b", true, 0, u"\u00e0B", 0, 2, true},
      {u"Hello", false, 5, u"x", 1, 0, true},     {u"Hello", false, 6, u"x", 0, -1, true},  // as the JDK
      {u"Hello", false, 7, u"x", 0, -1, false},   {u"Hello", false, -1, u"x", 0, 0, false},
      {u"Hello", false, 0, u"Hel", -1, 1, false}, {u"Hello", false, 3, u"lo!", 0, 3, false},
      {u"Hello", false, 0, u"Help", 0, 4, false},
  };
  for (const auto& r : regions) {
    // These rows follow the rule offset <= length - n. With n = -1, offset 6 of "Hello" passes (6
    // <= 6), but offset 7 fails.
    EXPECT_EQ(call("regionMatches", "(Ljava/lang/String;ZILjava/lang/String;II)Z",
                   {string(r.a), r.ignoreCase, word(r.offset), string(r.b), word(r.otherOffset), word(r.length)}),
              r.matches ? 1u : 0u)
        << r.offset << " " << r.otherOffset << " " << r.length;
  }
  uint32_t banana = string(u"banana");
  EXPECT_EQ(call("startsWith", "(Ljava/lang/String;Ljava/lang/String;I)Z", {banana, string(u"ban"), 0}), 1u);
  EXPECT_EQ(call("startsWith", "(Ljava/lang/String;Ljava/lang/String;I)Z", {banana, string(u"nan"), 2}), 1u);
  // "banana" has only five chars from offset 1, so it cannot start with all six chars of itself.
  EXPECT_EQ(call("startsWith", "(Ljava/lang/String;Ljava/lang/String;I)Z", {banana, banana, 1}), 0u);
  EXPECT_EQ(call("endsWith", "(Ljava/lang/String;Ljava/lang/String;)Z", {banana, string(u"ana")}), 1u);
  EXPECT_EQ(call("endsWith", "(Ljava/lang/String;Ljava/lang/String;)Z", {banana, string(u"bananas")}), 0u);
  EXPECT_EQ(raised(), "");
}

TEST_F(StringNativesTest, CharSearchesOfStringsMatchTheJavaPlatform) {
  const struct {
    std::u16string text;
    int32_t c, from;
    int32_t first, last;  // indexOf(c, from), lastIndexOf(c, from)
  } cases[] = {
      {u"banana", 'a', 0, 1, -1},     {u"banana", 'a', 2, 3, 1},           {u"banana", 'a', -5, 1, -1},
      {u"banana", 'a', 6, -1, 5},     {u"banana", 'a', 100, -1, 5},        {u"banana", 'b', 4, -1, 0},
      {u"banana", 'z', 0, -1, -1},    {u"banana", -1, 0, -1, -1},          {u"", 'a', 0, -1, -1},
      {u"x\uffff", 0xFFFF, 0, 1, -1}, {u"x\U0001F600", 0x1F600, 0, 1, -1}, {u"x\U0001F600", 0x1F600, 5, -1, 1},
  };
  // A negative from behaves as 0 for indexOf and gives -1 for lastIndexOf. A from past the end
  // behaves as the last index for lastIndexOf, which is why 100 still finds index 5. A
  // supplementary code point is found at the index of its first surrogate.
  for (const auto& c : cases) {
    uint32_t text = string(c.text);
    EXPECT_EQ(minus(call("indexOf", "(Ljava/lang/String;II)I", {text, word(c.c), word(c.from)})), c.first)
        << c.c << " from " << c.from;
    EXPECT_EQ(minus(call("lastIndexOf", "(Ljava/lang/String;II)I", {text, word(c.c), word(c.from)})), c.last)
        << c.c << " from " << c.from;
  }
  EXPECT_EQ(raised(), "");
}

TEST_F(StringNativesTest, InternAndSharedCharsThroughTheLibrary) {
  uint32_t one = string(u"shared");
  uint32_t other = string(u"shared");
  uint32_t interned = call("intern", "(Ljava/lang/String;)Ljava/lang/String;", {one});
  // The first String interned becomes the pool entry, so a later equal String maps to that first
  // object.
  EXPECT_EQ(interned, one);
  EXPECT_EQ(call("intern", "(Ljava/lang/String;)Ljava/lang/String;", {other}), one);

  uint32_t array = chars(u"xyz");
  // A char array with a null String makes a String over that array. A null array with a String
  // returns the String's array. With both null, the call raises NullPointerException.
  uint32_t made = call("share", "([CLjava/lang/String;)Ljava/lang/Object;", {array, 0});
  ASSERT_NE(made, 0u);
  EXPECT_EQ(bodyClass(objectBody(made)), heap().stringClass);
  EXPECT_EQ(valueOf(made), array);  // no copy
  EXPECT_EQ(call("share", "([CLjava/lang/String;)Ljava/lang/Object;", {0, made}), array);
  call("share", "([CLjava/lang/String;)Ljava/lang/Object;", {0, 0});
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
  // Neither a String nor a char array can stand in for one.
  EXPECT_EQ(native("nativeShareStringChars", {array, array}), 0u);
  // A char array in the String slot is refused.
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
  // A byte array in the chars slot is refused.
  EXPECT_EQ(native("nativeShareStringChars", {bytes("ab"), 0}), 0u);
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
}

TEST_F(StringNativesTest, SetLengthPadsWithZeroCharsWhereLongerTextStood) {
  uint32_t padded = call("padded", "(Ljava/lang/String;II)[C", {string(u"hello"), 1, 4});
  ASSERT_EQ(raised(), "");
  // "hello" is cut to "h" and then grown to 4. The three new chars are zero even though "ell"
  // stood there before.
  EXPECT_EQ(text(padded), std::u16string(u"h\0\0\0", 4));
}

// ---- Characters and regions ----

TEST_F(StringNativesTest, CharsCompareWithOrWithoutCase) {
  const struct {
    char16_t a, b;
    bool ignoreCase;
    int32_t difference;
  } cases[] = {
      {'a', 'b', false, -1},
      {'a', 'A', false, 32},
      {'a', 'A', true, 0},
      {u'\u00e9', u'\u00c9', true, 0},
      {u'\u00e9', u'\u00c9', false, 32},
      {u'\u044f', u'\u042f', true, 0},
      {'1', '1', true, 0},
      {0xD800, 0xD801, true, -1},
      {u'\uffff', 0, false, 0xFFFF},
  };
  for (const auto& c : cases) {
    // Each answer is a - b after optional folding. 'a' - 'A' is 32 without case and 0 with it.
    // Folding reaches beyond ASCII, as U+00E9 and U+044F show. 0xFFFF - 0 = 65535 shows that the
    // chars are unsigned.
    EXPECT_EQ(minus(native("nativeCompareChars", {c.a, c.b, c.ignoreCase})), c.difference)
        << int{c.a} << " " << int{c.b};
  }
}

TEST_F(StringNativesTest, CharRegionsCompareToTheFirstDifferenceOrTheShorterEnd) {
  const struct {
    std::u16string a;
    int32_t offsetA, countA;
    std::u16string b;
    int32_t offsetB, countB;
    uint32_t flags;
    int32_t result;
  } cases[] = {
      {u"abc", 0, 3, u"abd", 0, 3, 0, 'c' - 'd'},
      {u"abc", 0, 3, u"ABC", 0, 3, kIgnoreCase, 0},
      {u"abc", 0, 3, u"ABD", 0, 3, kIgnoreCase, 'C' - 'D'},
      {u"\u00e9t\u00e9", 0, 3, u"\u00c9T\u00c9", 0, 3, kIgnoreCase, 0},
      {u"abc", 0, 3, u"ab", 0, 2, 0, 1},
      {u"ab", 0, 2, u"abc", 0, 3, 0, -1},
      {u"ab", 0, 2, u"abc", 0, 3, kPrefix, 0},
      {u"xabc", 1, 3, u"abcx", 0, 3, 0, 0},
      {u"", 0, 0, u"", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The seven words are passed to native as a vector built from the pointer range.
    uint32_t args[] = {chars(c.a),      word(c.offsetA), word(c.countA), chars(c.b),
                       word(c.offsetB), word(c.countB),  c.flags};
    // A mismatch answers the difference of the first unequal chars, here -1. When one region is a
    // prefix of the other, the answer is 1 or -1 with the longer region greater, unless kPrefix
    // makes a shorter a equal.
    EXPECT_EQ(minus(native("nativeCompareCharRegions", {args, args + 7})), c.result)
        << testing::PrintToString(c.a) << " " << c.flags;
  }
  EXPECT_EQ(raised(), "");
  const struct {
    uint32_t a;
    int32_t offset, count;
    const char* exception;
  } failures[] = {
      {chars(u"abc"), 1, 3, "java/lang/ArrayIndexOutOfBoundsException"},
      {chars(u"abc"), -1, 1, "java/lang/ArrayIndexOutOfBoundsException"},
      {chars(u"abc"), 0, -1, "java/lang/ArrayIndexOutOfBoundsException"},
      {0, 0, 0, "java/lang/NullPointerException"},
      {bytes("abc"), 0, 3, "java/lang/IllegalArgumentException"},
  };
  for (const auto& f : failures) {
    // Offset 1 with count 3 runs past a three-char array. A negative offset or count, a null array
    // and a byte array each raise their own exception.
    native("nativeCompareCharRegions", {f.a, word(f.offset), word(f.count), chars(u"abc"), 0, 3, 0});
    EXPECT_EQ(raised(), f.exception) << f.offset << " " << f.count;
  }
}

TEST_F(StringNativesTest, CharRegionMatchesFoldOnlyAsciiAndAnswerQuietly) {
  const struct {
    uint32_t a;
    int32_t offsetA, countA;
    uint32_t b;
    int32_t offsetB, countB;
    uint32_t flags;
    bool matches;
  } cases[] = {
      {chars(u"Hello"), 0, 5, chars(u"hello"), 0, 5, kIgnoreCase, true},
      {chars(u"Hello"), 0, 5, chars(u"hello"), 0, 5, 0, false},
      {chars(u"Hello"), 0, 5, chars(u"He"), 0, 2, kPrefix, true},
      {chars(u"Hello"), 0, 5, chars(u"He"), 0, 2, 0, false},
      {chars(u"He"), 0, 2, chars(u"Hello"), 0, 5, kPrefix, false},
      {chars(u"abc"), 0, 3, chars(u"abc"), 0, 3, kBackwards, true},
      {chars(u"abc"), 0, 3, chars(u"xbc"), 0, 3, kBackwards | kPrefix, false},
      {chars(u"xxabc"), 2, 3, chars(u"ABC"), 0, 3, kIgnoreCase | kBackwards, true},
      {chars(u"\u00e9"), 0, 1, chars(u"\u00c9"), 0, 1, kIgnoreCase, false},
      {chars(u"abc"), 0, 0, chars(u"x"), 0, 0, 0, true},
      {0, 0, 0, chars(u""), 0, 0, 0, false},
      {chars(u"abc"), -1, 1, chars(u"a"), 0, 1, 0, false},
      {chars(u"abc"), 1, 3, chars(u"abc"), 0, 3, 0, false},
      {chars(u"abc"), 0, 3, chars(u"abc"), 0, -1, kPrefix, false},
      {bytes("abc"), 0, 3, chars(u"abc"), 0, 3, 0, false},
  };
  for (const auto& c : cases) {
    uint32_t args[] = {c.a, word(c.offsetA), word(c.countA), c.b, word(c.offsetB), word(c.countB), c.flags};
    // Unlike the comparison, a match answers 0 quietly for a null array, a bad range or a byte
    // array. kPrefix lets b be shorter than a, but not longer. U+00E9 against U+00C9 fails because
    // only ASCII letters fold here.
    EXPECT_EQ(native("nativeCharsRegionMatch", {args, args + 7}), c.matches ? 1u : 0u)
        << c.offsetA << " " << c.countA << " " << c.countB << " " << c.flags;
  }
  // The quiet failures above left no exception pending.
  EXPECT_EQ(raised(), "");
}

TEST_F(StringNativesTest, CharArraysCompareUnsignedThenByLength) {
  uint32_t abc = chars(u"abc");
  const struct {
    uint32_t a;
    int32_t offsetA, countA;
    uint32_t b;
    int32_t offsetB, countB;
    int32_t result;
  } cases[] = {
      {abc, 0, 3, abc, 1, 2, 0},  // the same array
      {0, 0, 0, abc, 0, 3, -1},
      {abc, 0, 3, 0, 0, 0, 1},
      {abc, 0, 3, chars(u"abd"), 0, 3, -1},
      {chars(u"abd"), 0, 3, abc, 0, 3, 1},
      {chars(u"\uffff"), 0, 1, chars(u"a"), 0, 1, 1},
      {abc, 0, 2, chars(u"abc"), 0, 3, -1},
      {abc, 0, 3, chars(u"ab"), 0, 2, 1},
      {abc, 1, 2, chars(u"xbc"), 1, 2, 0},
  };
  for (const auto& c : cases) {
    uint32_t args[] = {c.a, word(c.offsetA), word(c.countA), c.b, word(c.offsetB), word(c.countB)};
    // Answers are only -1, 0 or 1. A null array sorts before any array. 0xFFFF sorts after 'a'
    // because the comparison is unsigned. Passing the same array twice answers 0 whatever the two
    // ranges are.
    EXPECT_EQ(minus(native("nativeCompareCharArrays", {args, args + 6})), c.result);
  }
  EXPECT_EQ(raised(), "");
  // Offset 2 plus count 2 goes past the three chars of "ab".
  native("nativeCompareCharArrays", {abc, 2, 2, chars(u"ab"), 0, 2});
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
}

TEST_F(StringNativesTest, IndexOfCharSearchesFromTheStartWithinTheRange) {
  uint32_t text = chars(u"abcabc");
  const struct {
    char16_t c;
    uint32_t array;
    int32_t offset, count, start;
    uint32_t flags;
    int32_t found;
  } cases[] = {
      {'c', text, 0, 6, 0, 0, 2},          {'c', text, 0, 6, 3, 0, 5},
      {'c', text, 0, 6, 4, kBackwards, 2}, {'c', text, 0, 6, 5, kBackwards, 5},
      {'a', text, 1, 4, 1, 0, 3},          {'a', text, 1, 2, 1, 0, -1},
      {'a', text, 1, 4, 4, kBackwards, 3}, {'a', text, 1, 2, 2, kBackwards, -1},
      {'a', text, 1, 4, 0, 0, -1},         {'a', text, 1, 4, 5, kBackwards, -1},
      {'a', text, 0, 0, 0, 0, -1},         {'a', text, -1, 3, 0, 0, -1},
      {'a', text, 4, 3, 4, 0, -1},         {'a', 0, 0, 1, 0, 0, -1},
      {'a', bytes("a"), 0, 1, 0, 0, -1},
  };
  for (const auto& c : cases) {
    // start is an absolute index and must lie inside [offset, offset + count). Found indices are
    // also absolute: 'a' in range 1..4 is at 3. Starts outside the range, bad ranges, null and
    // byte arrays all answer -1 without raising.
    EXPECT_EQ(minus(native("nativeIndexOfChar", {c.c, c.array, word(c.offset), word(c.count), word(c.start), c.flags})),
              c.found)
        << c.offset << " " << c.count << " " << c.start << " " << c.flags;
  }
  EXPECT_EQ(raised(), "");
}

TEST_F(StringNativesTest, StringRegionMatchesFromAnOffset) {
  uint32_t abcdef = string(u"abcdef");
  const struct {
    uint32_t other;
    int32_t offset;
    uint32_t flags;
    bool matches;
  } cases[] = {
      {string(u"cde"), 2, 0, true},
      {string(u"cde"), 2, kWholeRemainder, false},
      {string(u"cdef"), 2, kWholeRemainder, true},
      {string(u"CDE"), 2, kIgnoreCase, true},
      {string(u"efg"), 4, 0, false},
      {string(u""), 6, 0, true},
      {string(u"a"), 7, 0, false},
      {string(u"a"), -1, 0, false},
      {0, 0, 0, false},
      {abcdef, 3, kWholeRemainder, true},  // the same String
  };
  for (const auto& c : cases) {
    // The other String is matched at the offset of abcdef. kWholeRemainder also requires it to
    // reach the end, so "cde" at offset 2 fails but "cdef" matches. An empty String at offset 6,
    // the length, matches; offsets 7 and -1 do not.
    EXPECT_EQ(native("nativeStringRegionMatch", {abcdef, c.other, word(c.offset), c.flags}), c.matches ? 1u : 0u)
        << c.offset << " " << c.flags;
  }
  // Equal ignoring case folds ASCII letters only.
  const uint32_t equalIgnoringCase = kIgnoreCase | kWholeRemainder;
  EXPECT_EQ(native("nativeStringRegionMatch", {string(u"abc"), string(u"ABC"), 0, equalIgnoringCase}), 1u);
  // U+00E4 and U+00C4 differ by 32, as ASCII case pairs do, yet they stay unequal.
  EXPECT_EQ(native("nativeStringRegionMatch", {string(u"\u00e4bc"), string(u"\u00c4bc"), 0, equalIgnoringCase}), 0u);
  // Strings that share their chars match at once.
  uint32_t sharing = newInstance(heap().stringClass);
  objectBody(sharing)[1] = valueOf(abcdef);
  EXPECT_EQ(native("nativeStringRegionMatch", {abcdef, sharing, 5, kWholeRemainder}), 1u);
  // A char array in place of the other String answers 0 without raising.
  EXPECT_EQ(native("nativeStringRegionMatch", {abcdef, chars(u"abcdef"), 0, 0}), 0u);
  EXPECT_EQ(raised(), "");
}

// ---- Hashes and modified UTF-8 ----

TEST_F(StringNativesTest, RangesHashAsTheirRawBytes) {
  uint32_t word8 = bytes("xabcx");
  // The answer equals hashBytes over the raw bytes of the range. An empty range at offset 5, which
  // is the length, is still accepted.
  EXPECT_EQ(native("nativeHashByteRange", {word8, 1, 3}), hashBytes("abc", 3));
  EXPECT_EQ(native("nativeHashByteRange", {word8, 5, 0}), 0u);
  const char16_t units[] = u"\u0102\u0304";
  // A char range hashes two bytes per char in memory order, so two units are hashed as 4 bytes.
  EXPECT_EQ(native("nativeHashCharRange", {chars(u"x\u0102\u0304"), 1, 2}), hashBytes(units, 4));
  // Null arrays answer 0 without raising, while a bad range answers 0 and raises.
  EXPECT_EQ(native("nativeHashByteRange", {0, 0, 5}), 0u);
  EXPECT_EQ(native("nativeHashCharRange", {0, 1, 1}), 0u);
  EXPECT_EQ(raised(), "");
  // Offset 3 plus count 3 goes past the five bytes.
  EXPECT_EQ(native("nativeHashByteRange", {word8, 3, 3}), 0u);
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
  EXPECT_EQ(native("nativeHashCharRange", {chars(u"ab"), 0, word(-1)}), 0u);
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
}

TEST_F(StringNativesTest, CharArraysEncodeAndDecodeAsModifiedUtf8) {
  // 'a', U+0000 in two bytes, e acute, the euro sign.
  const std::u16string units(u"a\u0000\u00e9\u20ac", 4);
  // U+0000 takes two bytes, C0 80, as modified UTF-8 requires. The lengths add up to 1 + 2 + 2 + 3
  // = 8 bytes.
  const std::string encoded = "a\xC0\x80\xC3\xA9\xE2\x82\xAC";
  uint32_t source = chars(u"<" + units + u">");
  EXPECT_EQ(native("nativeUtf8EncodedLength", {source, 1, 4}), 8u);
  uint32_t out = bytes("##########");
  // Encoding writes at byte offset 1 of out and answers the number of bytes written. The '#' bytes
  // on either side stay in place.
  EXPECT_EQ(native("nativeEncodeUtf8", {source, 1, 4, out, 1}), 8u);
  EXPECT_EQ(byteText(out), "#" + encoded + "#");
  uint32_t in = bytes("." + encoded);
  // Decoding counts chars, not bytes, so these 8 bytes give 4.
  EXPECT_EQ(native("nativeUtf8DecodedLength", {in, 1, 8}), 4u);
  EXPECT_EQ(native("nativeUtf8DecodedLength", {0, 1, 8}), 0u);

  uint32_t large = chars(u"__________");
  // When the given array has room (2 + 4 <= 10), the same array is filled and returned.
  EXPECT_EQ(native("nativeDecodeUtf8", {in, 1, 8, large, 2}), large);
  EXPECT_EQ(text(large), u"__" + units + u"____");
  // Too short, or none: a new array of offset + n characters.
  for (uint32_t given : {chars(u"_____"), 0u}) {
    // Five chars cannot hold offset 2 plus 4 chars, so a new array of 6 chars comes back, with the
    // first two chars zero.
    uint32_t made = native("nativeDecodeUtf8", {in, 1, 8, given, 2});
    ASSERT_NE(made, 0u);
    EXPECT_NE(made, given);
    EXPECT_EQ(text(made), std::u16string(2, u'\0') + units);
  }
  // A null input answers 0 without raising.
  EXPECT_EQ(native("nativeDecodeUtf8", {0, 0, 1, large, 0}), 0u);
  EXPECT_EQ(raised(), "");

  const struct {
    const char* native;
    std::vector<uint32_t> args;
    // For example, encoding at out offset 3 needs 3 + 8 = 11 bytes, but out holds 10. A byte array
    // as the decode target is refused.
    const char* exception;
  } failures[] = {
      {"nativeEncodeUtf8", {source, 1, 4, out, 3}, "java/lang/ArrayIndexOutOfBoundsException"},  // no room
      {"nativeEncodeUtf8", {source, 4, 4, out, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeEncodeUtf8", {source, 0, 1, 0, 0}, "java/lang/NullPointerException"},
      {"nativeEncodeUtf8", {0, 0, 1, out, 0}, "java/lang/NullPointerException"},
      {"nativeUtf8EncodedLength", {0, 0, 0}, "java/lang/NullPointerException"},
      {"nativeUtf8EncodedLength", {source, 5, 2}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeUtf8DecodedLength", {in, 1, 9}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeDecodeUtf8", {in, 1, 9, large, 0}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeDecodeUtf8", {in, 1, 8, large, word(-1)}, "java/lang/ArrayIndexOutOfBoundsException"},
      {"nativeDecodeUtf8", {in, 1, 8, in, 0}, "java/lang/IllegalArgumentException"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(native(f.native, f.args), 0u) << f.native;
    EXPECT_EQ(raised(), f.exception) << f.native << " " << minus(f.args[1]) << " " << minus(f.args[2]);
  }
  // The failing calls changed neither out nor large, so each check comes before any write.
  EXPECT_EQ(byteText(out), "#" + encoded + "#");
  EXPECT_EQ(text(large), u"__" + units + u"____");
}

// Decoding into a short array and making a String over an array allocate:
// with a collection before every allocation, which moves what they work
// on, anything kept where the collector does not look would be lost.
TEST_F(StringNativesTest, NativesThatAllocateKeepTheirObjectsAcrossCollections) {
  // The natives' objects move with every collection. utf8 is pushed as a native root so that it
  // stays reachable and current while the call runs, and it is popped afterwards.
  installCollector();
  heap().collectOnEveryAllocation = true;
  for (int round = 0; round < 3; ++round) {
    uint32_t utf8 = bytes("caf\xC3\xA9");
    ASSERT_TRUE(pushNativeRoot(utf8));
    uint32_t result = call("decodeAndShare", "([B)Ljava/lang/String;", {utf8});
    popNativeRoot();
    ASSERT_EQ(raised(), "");
    EXPECT_EQ(text(valueOf(result)), std::u16string(u"caf\u00e9\0", 5));
  }
  heap().collectOnEveryAllocation = false;
  // Collections are switched off before the heap is checked for consistency.
  EXPECT_TRUE(heapConsistent());
}

}  // namespace
}  // namespace ixo
