/*
 * Tests the locale natives by calling them directly through native(), with the argument words laid
 * out by hand and objects of small test classes whose fields have the shapes the natives read: a
 * locale id holder, char and byte buffers with a used count, a codec with four state words, a time
 * record and a class of the wrong layout. The fixture adds the locale natives to natives_ before
 * loading the compiled classes. Longs and doubles go in as two words in the VM's word orders and
 * come back joined from NativeResult::words. One test changes an environment variable and puts
 * back its old value at the end.
 */
#include "natives/locale_natives.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "vm/base/word_orders.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/string_intern.h"
#include "vm/start/launcher.h"
#include "vm/start/program_entry.h"
#include "win32/locale_info.h"

namespace ixo {
namespace {

using classtest::CompiledJava;

// Classes with fields only and no methods, made on the heap by make() and filled through field();
// Wrong and Held have the layouts the natives must refuse.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Shapes.java",
     "package test;\n"
     "class Loc { int id; }\n"
     "class Chars { char[] chars; int used; }\n"
     "class Bytes { byte[] bytes; int used; }\n"
     "class Codec { Object charset; int d1 = -1, d2 = -1, e1 = -1, e2 = -1; }\n"
     "class Time { int year, month, day, hour, minute, second, millisecond, dayOfWeek; }\n"
     "class Wrong { Object first; Object second; }\n"
     "class Held { Object chars; int used; }\n"},
};

// The locale id that every test puts into a Loc object.
constexpr uint32_t kEnglishUs = 0x0409;

// A view over the host string's bytes, used to name classes and fields.
ByteView textView(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

// The natives called directly, with objects of the layouts they take.
class LocaleNativesTest : public classtest::BundledLibraryTest {
 protected:
  // The compiled classes are held through a raw pointer, created once for the suite and deleted
  // after its last test.
  static void SetUpTestSuite() { java_ = new CompiledJava(kJavaSources); }
  static void TearDownTestSuite() {
    delete java_;
    java_ = nullptr;
  }

  // insert keeps any natives_ rows already present and adds the locale natives after them.
  void SetUp() override {
    NativeRows rows = localeNatives();
    natives_.insert(natives_.end(), rows.begin(), rows.end());
    setUpLibrary(*java_);
  }

  // The class is looked up as "test/" plus the name, and a failed allocation is reported without
  // stopping the test.
  static uint32_t make(const char* name) {
    std::string className = std::string("test/") + name;
    uint32_t object = newInstance(requireClass(textView(className), 0));
    EXPECT_NE(object, 0u);
    return object;
  }
  // Returns a reference so callers can assign to the slot; on an unknown name it records a failure
  // and hands back a shared static word, so the write lands there instead of through a null slot.
  static uint32_t& field(uint32_t object, const char* name) {
    uint32_t* slot = ObjectRef(object).fieldAddressByName(textView(name));
    EXPECT_NE(slot, nullptr) << name;
    static uint32_t none = 0;
    return slot != nullptr ? *slot : none;
  }
  // A codec at the start of a stream: both state words -1.
  static uint32_t codec() {
    uint32_t object = make("Codec");
    // The state words are set here rather than left to the Java initializers, so every fresh codec
    // starts in the same state.
    for (const char* name : {"d1", "d2", "e1", "e2"}) field(object, name) = static_cast<uint32_t>(-1);
    return object;
  }
  static uint32_t locale(uint32_t id) {
    uint32_t object = make("Loc");
    field(object, "id") = id;
    return object;
  }
  // Copies the UTF-16 units into a new char[] of the same length.
  static uint32_t chars(const std::u16string& text) {
    uint32_t array = newArray(kTypeChar, static_cast<int32_t>(text.size()));
    std::copy(text.begin(), text.end(), ArrayRange(array).data<char16_t>());
    return array;
  }
  static uint32_t bytes(const std::string& text) {
    uint32_t array = newArray(kTypeByte, static_cast<int32_t>(text.size()));
    std::copy(text.begin(), text.end(), ArrayRange(array).data<char>());
    return array;
  }
  // Only the first used units of the buffer's chars array are read; anything past them is ignored.
  static std::u16string charsText(uint32_t buffer) {
    auto used = static_cast<size_t>(field(buffer, "used"));
    return std::u16string(ArrayRange(field(buffer, "chars")).data<char16_t>(), used);
  }
  static std::string bytesText(uint32_t buffer) {
    auto used = static_cast<size_t>(field(buffer, "used"));
    return std::string(ArrayRange(field(buffer, "bytes")).data<char>(), used);
  }
  // Units of 0x80 and above become '?', so the comparisons only need ASCII; a null text pointer
  // gives "(null)".
  static std::string javaUtf8(uint32_t string) {
    WideView text = javaStringView(string);
    std::string out;
    for (int32_t i = 0; i < text.length; ++i) out += text.text[i] < 0x80 ? static_cast<char>(text.text[i]) : '?';
    return text.text == nullptr ? "(null)" : out;
  }
  // The pending exception's class and message, which is cleared.
  static std::string raisedWithMessage() {
    if (!exceptionPending()) return "";
    std::string text = pendingFailure().className;
    if (!pendingFailure().message.empty()) text += ": " + pendingFailure().message;
    clearPendingException();
    return text;
  }

  // The number natives: (locale, long, double, pattern, kind, output).
  std::u16string format(int64_t integer, double decimal, int32_t kind) {
    uint32_t output = make("Chars");
    std::vector<uint32_t> args(8);
    args[0] = locale(kEnglishUs);
    splitWords(static_cast<uint64_t>(integer), wordOrders().longWord, args.data() + 1);
    uint64_t bits;
    std::memcpy(&bits, &decimal, sizeof bits);
    splitWords(bits, wordOrders().doubleWord, args.data() + 3);
    args[6] = static_cast<uint32_t>(kind);
    args[7] = output;
    EXPECT_EQ(native("nativeFormatLocaleNumber", args), output);
    return charsText(output);
  }

  // Decodes or encodes into a fresh buffer; the text or the exception.
  std::string convert(uint32_t codec, int32_t encoding, bool encode, uint32_t array, uint32_t output,
                      bool final = true) {
    uint32_t length = ArrayRange(array).length();
    uint32_t done = native("nativeConvertEncoding",
                           {codec, static_cast<uint32_t>(encoding), encode ? 1u : 0u, array, 0, length,
                            final ? 1u : 0u, output, 0});
    if (done != 1) return raisedWithMessage();
    return "ok";
  }

  static inline CompiledJava* java_ = nullptr;
};

TEST_F(LocaleNativesTest, NumbersFormatWithTheLocalesSymbolsAndNonFiniteValuesAsSymbols) {
  // Kind 3 formats the double with the currency sign, grouping and two decimals, so 1234.5 gives
  // $1,234.50; kind 0 formats the long.
  EXPECT_EQ(format(0, 1234.5, 3), u"$1,234.50");
  EXPECT_EQ(format(-42, 0, 0), u"-42");
  EXPECT_EQ(format(0, std::nan(""), 2), u"NaN");
  // Never the integer an infinity would convert to.
  std::u16string infinity = format(0, std::numeric_limits<double>::infinity(), 2);
  EXPECT_NE(infinity, u"");
  EXPECT_EQ(infinity.find(u"9,223"), std::u16string::npos);
  // A null output raises; an output of another layout is refused.
  std::vector<uint32_t> args(8);
  // All eight words are 0, so the output is null.
  native("nativeFormatLocaleNumber", args);
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
  args[7] = make("Wrong");
  native("nativeFormatLocaleNumber", args);
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
}

TEST_F(LocaleNativesTest, LongsParseWithGroupingAndStopAtAFraction) {
  // The words are the locale, the chars, start 0, the length and two zero words; a failure answers
  // the exception class instead of a number.
  auto parse = [&](const std::u16string& text) -> std::string {
    uint32_t array = chars(text);
    native("nativeParseLocaleLong",
           {locale(kEnglishUs), array, 0, static_cast<uint32_t>(text.size()), 0, 0});
    std::string failure = raised();
    return failure.empty() ? std::to_string(static_cast<int64_t>(joinWords(NativeResult::words, wordOrders().longWord)))
                           : failure;
  };
  EXPECT_EQ(parse(u"1,000"), "1000");
  // Parsing stops at the space and keeps the leading number.
  EXPECT_EQ(parse(u"-42 apples"), "-42");
  // A fraction or an exponent is not stopped at but refused outright.
  EXPECT_EQ(parse(u"1.5"), "java/lang/NumberFormatException");
  EXPECT_EQ(parse(u"2e3"), "java/lang/NumberFormatException");
  EXPECT_EQ(parse(u"x"), "java/lang/NumberFormatException");
  uint32_t array = chars(u"12.25");
  native("nativeParseLocaleDouble", {locale(kEnglishUs), array, 0, 5, 0, 2});
  EXPECT_EQ(raised(), "");
  uint64_t bits = joinWords(NativeResult::words, wordOrders().doubleWord);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  EXPECT_EQ(value, 12.25);
  // Start 3 with a length of 5 reaches past the 5-unit array, so the arguments are a start and a
  // count, not a start and an end.
  native("nativeParseLocaleDouble", {locale(kEnglishUs), array, 3, 5, 0, 2});
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
}

TEST_F(LocaleNativesTest, EncodingsConvertAppendAndRefuseBadData) {
  uint32_t stream = codec();
  uint32_t output = make("Chars");
  // Encoding 3 reads the two-byte marker and then the two bytes of "A", giving one unit.
  EXPECT_EQ(convert(stream, 3, false, bytes(std::string("\xFF\xFE" "A\0", 4)), output), "ok");
  EXPECT_EQ(charsText(output), u"A");
  // The second call appends after the used units already in the buffer instead of overwriting
  // them.
  EXPECT_EQ(convert(stream, 1, false, bytes("b\xC3\xA9"), output), "ok");
  EXPECT_EQ(charsText(output), u"Ab\u00e9");
  // A sequence cut between two calls is held in the codec's state.
  EXPECT_EQ(convert(stream, 1, false, bytes("\xC3"), output, false), "ok");
  EXPECT_EQ(convert(stream, 1, false, bytes("\xA9"), output), "ok");
  EXPECT_EQ(charsText(output), u"Ab\u00e9\u00e9");
  EXPECT_EQ(convert(codec(), 4, false, bytes("x"), output), "java/io/IOException: Unknown encoding!");
  // The same lead byte with the final flag set has no continuation and raises.
  EXPECT_EQ(convert(codec(), 1, false, bytes("\xC3"), output), "java/io/IOException: Bad Encoded data.");
  uint32_t encoded = make("Bytes");
  // Encoding writes bytes into a Bytes buffer with the same used-count layout.
  EXPECT_EQ(convert(codec(), 1, true, chars(u"\u00e9!"), encoded), "ok");
  EXPECT_EQ(bytesText(encoded), "\xC3\xA9!");
}

// The used count and the state words come from the language side: a used
// count outside the array is refused before anything is written, and
// forged state words are only data to the codec.
TEST_F(LocaleNativesTest, UsedCountsOutsideTheArrayAndForgedStatesAreRefusedOrHarmless) {
  // With a 4-char array, a used count of -1, 5 or INT32_MAX is outside it and must raise before
  // the 3 bytes are written.
  for (int32_t used : {-1, 5, INT32_MAX}) {
    uint32_t output = make("Chars");
    field(output, "chars") = newArray(kTypeChar, 4);
    field(output, "used") = static_cast<uint32_t>(used);
    EXPECT_EQ(convert(codec(), 1, false, bytes("abc"), output), "java/lang/ArrayIndexOutOfBoundsException")
        << used;
  }
  uint32_t output = make("Chars");
  for (uint32_t forged : {0x7FFFFFFFu, 0x80000000u, 0xC3u}) {
    uint32_t forgedCodec = codec();
    field(forgedCodec, "d1") = forged;
    field(forgedCodec, "d2") = forged;
    // The outcomes are not checked; these calls need only end with nothing pending beyond what
    // clearPendingException removes.
    convert(forgedCodec, 1, false, bytes("ab"), output);
    convert(forgedCodec, 3, false, bytes("ab"), output);
    clearPendingException();
  }
  // A codec object of another layout is refused.
  EXPECT_EQ(convert(make("Wrong"), 1, false, bytes("a"), output), "java/lang/IllegalArgumentException");
}

// Null raises java/lang/NullPointerException; everything else that is no
// buffer, java/lang/IllegalArgumentException: a char[] itself, a String
// (it has the layout of a char buffer but is immutable: an interned
// literal stays as it was), a holder whose field holds no char array, an
// object of another layout.
TEST_F(LocaleNativesTest, EveryNonBufferIsAnIllegalArgument) {
  // An interned literal, so that any write to it would show through a fresh intern of the same
  // text at the end.
  uint32_t literal = internString(WideView(u"literal"));
  uint32_t holdsString = make("Held");
  field(holdsString, "chars") = literal;
  uint32_t holdsInts = make("Held");
  field(holdsInts, "chars") = newArray(kTypeInt, 4);
  const std::pair<const char*, uint32_t> nonBuffers[] = {
      {"String", literal}, {"char[]", chars(u"abc")}, {"holder of a String", holdsString},
      {"holder of an int[]", holdsInts}, {"other layout", make("Wrong")}};
  for (const auto& [name, output] : nonBuffers) {
    std::vector<uint32_t> args(8);
    args[0] = locale(kEnglishUs);
    args[7] = output;
    // The format native answers 0 instead of the output when it refuses one.
    EXPECT_EQ(native("nativeFormatLocaleNumber", args), 0u) << name;
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException") << name;
    EXPECT_EQ(convert(codec(), 1, false, bytes("rewritten"), output), "java/lang/IllegalArgumentException") << name;
  }
  EXPECT_EQ(convert(codec(), 1, false, bytes("a"), 0), "java/lang/NullPointerException");
  // The literal still reads as before, and interning it again still gives the same object.
  EXPECT_EQ(javaUtf8(literal), "literal");
  EXPECT_EQ(internString(WideView(u"literal")), literal);
}
TEST_F(LocaleNativesTest, ItemsIndicesAndTheDefaultName) {
  auto index = [&](int32_t kind, const std::u16string& text) {
    return static_cast<int32_t>(native("nativeLocaleTextIndex",
                                       {locale(kEnglishUs), static_cast<uint32_t>(kind), chars(text), 0,
                                        static_cast<uint32_t>(text.size())}));
  };
  // Kind 2 matches month names regardless of case and in full or short form, counting from 1, so
  // january gives 1 and DEC gives 12.
  EXPECT_EQ(index(2, u"january"), 1);
  EXPECT_EQ(index(2, u"DEC"), 12);
  EXPECT_EQ(index(6, u"PM"), 1);
  EXPECT_EQ(index(8, u"Mon"), 1);
  // Kind 7 answers 7 for sunday, while kind 8 answers 1 for Mon.
  EXPECT_EQ(index(7, u"sunday"), 7);
  // Kind 3 does not know month names, and an unknown word answers -1 under any kind.
  EXPECT_EQ(index(3, u"january"), -1);
  EXPECT_EQ(index(1, u"smarch"), -1);

  // The old value, or its absence, is kept so that it can be put back after the default locale is
  // reloaded.
  const char* saved = getenv("IXO_LOCALE");
  std::optional<std::string> old = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  setenv("IXO_LOCALE", "en-US", 1);
  win32::reloadDefaultLocale();
  // The locale named en-US gives the default name en-USA.
  EXPECT_EQ(javaUtf8(native("nativeDefaultLocaleName", {})), "en-USA");
  old ? setenv("IXO_LOCALE", old->c_str(), 1) : unsetenv("IXO_LOCALE");
  win32::reloadDefaultLocale();
}

TEST_F(LocaleNativesTest, CharactersLinesAndCase) {
  auto op = [&](char16_t unit, int32_t code) {
    return static_cast<int32_t>(native("nativeCharacterOp", {unit, static_cast<uint32_t>(code)}));
  };
  // A unit goes in with an operation code: 0xA0 passes code 3, a digit passes code 5, 101
  // upper-cases and 102 lower-cases, and code 55 answers 0.
  EXPECT_EQ(op(0xA0, 3), 1);
  EXPECT_EQ(op(u'7', 5), 1);
  EXPECT_EQ(op(u'a', 5), 0);
  EXPECT_EQ(op(0xE9, 101), 0xC9);
  EXPECT_EQ(op(u'Q', 102), u'q');
  EXPECT_EQ(op(u'\t', 4), 1);
  EXPECT_EQ(op(u'x', 55), 0);
  uint32_t text = chars(u"ab\ncd\r");
  // Searching from 0 over 6 units finds the newline at 2.
  EXPECT_EQ(static_cast<int32_t>(native("nativeFindLineEnd", {text, 0, 6})), 2);
  // Start 3 and count 2 cover only "cd", which holds no line end.
  EXPECT_EQ(static_cast<int32_t>(native("nativeFindLineEnd", {text, 3, 2})), -1);
  // Start 3 and count 4 reach past the 6 units and raise, answering -1.
  EXPECT_EQ(static_cast<int32_t>(native("nativeFindLineEnd", {text, 3, 4})), -1);
  EXPECT_EQ(raised(), "java/lang/ArrayIndexOutOfBoundsException");
  // The whole text is upper-cased in place, and the line-end characters stay as they were.
  native("nativeChangeCaseChars", {text, 0, 6, 1});
  EXPECT_EQ(std::u16string(ArrayRange(text).data<char16_t>(), 6), u"AB\nCD\r");
}

// The clock is never set; converting a local time to milliseconds and back
// gives the fields started from.
TEST_F(LocaleNativesTest, TheClockIsNeverSetAndTimesConvertBothWays) {
  uint32_t time = make("Time");
  // With the last word set to 1, the native fills the fields with the current local time.
  native("nativeTimeConvert", {time, 0, 0, 0, 1});
  int32_t year = static_cast<int32_t>(field(time, "year"));
  EXPECT_GE(year, 2020);
  // The setter answers 0 and raises without changing anything.
  EXPECT_EQ(native("nativeSetLocalTime", {time}), 0u);
  EXPECT_EQ(raised(), "java/lang/IllegalAccessException");
  // With the fourth word set to 1, the fields are converted into milliseconds, which are answered
  // as a long.
  native("nativeTimeConvert", {time, 0, 0, 1, 0});
  int64_t millis = static_cast<int64_t>(joinWords(NativeResult::words, wordOrders().longWord));
  uint32_t back = make("Time");
  std::vector<uint32_t> args = {back, 0, 0, 0, 0};
  // The milliseconds go into words 1 and 2 with both flags 0, which fills back from them.
  splitWords(static_cast<uint64_t>(millis), wordOrders().longWord, args.data() + 1);
  native("nativeTimeConvert", args);
  for (const char* name : {"year", "month", "day", "hour", "minute", "second", "millisecond", "dayOfWeek"})
    EXPECT_EQ(field(back, name), field(time, name)) << name;
  // A record of another layout is refused.
  native("nativeTimeConvert", {make("Wrong"), 0, 0, 0, 1});
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
}

}  // namespace
}  // namespace ixo
