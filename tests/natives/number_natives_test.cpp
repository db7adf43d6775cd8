/*
 * Tests the number natives of the ixo/sys/Wrapper group in three layers. The first layer checks
 * that the group's rows match the table keys and that double and float bit conversions keep each
 * pattern, turning NaNs canonical unless asked for raw bits. The second calls the formatting and
 * the strict and lenient parsing algorithms directly. The third runs the natives over char arrays
 * inside a machine fixture. Natives are reached through `call`, which finds a key by name and runs
 * the matching entry on an array of argument words; 64-bit values travel as two words under the
 * current word orders and come back through NativeResult::words.
 */
#include "natives/number_natives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../vm/machine_fixture.h"
#include "native_table_keys.h"
#include "vm/base/word_orders.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

// The pattern every NaN double is expected to become once made canonical: quiet, sign clear, zero
// payload. kCanonicalFloat is the float pattern of the same shape.
constexpr uint64_t kCanonicalDouble = 0x7FF80000'00000000;
constexpr uint32_t kCanonicalFloat = 0x7FC00000;

// The key of each ixo/sys/Wrapper native in tools/natives.tsv, by its name.
const std::map<std::string, uint32_t>& tableKeys() {
  // Read once, on first use, and kept for the whole test binary. Every lookup in call and the row
  // test go through this one map.
  static const std::map<std::string, uint32_t> keys = readNativeTableKeys("ixo/sys/Wrapper");
  return keys;
}

// Calls the group's native under the table key of the name.
uint32_t call(const std::string& name, uint32_t* args) {
  // A name missing from the table, or a key with no row in numberNatives(), falls through to the
  // failure and answers 0. The test then goes on with a wrong value rather than stopping.
  auto key = tableKeys().find(name);
  if (key != tableKeys().end()) {
    for (const NativeMethodEntry& entry : numberNatives())
      if (entry.key == key->second) return entry.function(args);
  }
  ADD_FAILURE() << name << " is not in the group";
  return 0;
}

uint64_t doubleToLongBits(uint64_t bits, bool raw) {
  // The first two words hold the double, split in the double word order, and the third holds the
  // raw flag. The native's return word must equal the first result word, and the long is rebuilt
  // from both result words in the long word order.
  uint32_t args[3] = {0, 0, raw ? 1u : 0u};
  splitWords(bits, wordOrders().doubleWord, args);
  EXPECT_EQ(call("nativeDoubleToLongBits", args), NativeResult::words[0]);
  return joinWords(NativeResult::words, wordOrders().longWord);
}
// The reverse direction: the long goes in under the long order and the double comes back under the
// double order. A test that sets the two orders differently therefore catches a native that uses
// the wrong one.
uint64_t longBitsToDouble(uint64_t bits) {
  uint32_t args[2];
  splitWords(bits, wordOrders().longWord, args);
  EXPECT_EQ(call("nativeLongBitsToDouble", args), NativeResult::words[0]);
  return joinWords(NativeResult::words, wordOrders().doubleWord);
}

// Hands the parsers the text's bytes and its length, cast to int32_t.
ByteView view(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

// ---- The rows and the bit patterns ----

TEST(NumberNativesTest, RowsAreTheTableRowsOfEveryWrapperNative) {
  // nativeUnsatisfiedLink is in the table but is not expected among this group's rows, so it is
  // left out of the wanted keys.
  std::set<uint32_t> wanted;
  for (const auto& [name, key] : tableKeys())
    if (name != "nativeUnsatisfiedLink") wanted.insert(key);
  std::set<uint32_t> rows;
  for (const NativeMethodEntry& entry : numberNatives()) {
    // insert(...).second is false for a key already seen, so a duplicate row fails with its key
    // printed in hex.
    EXPECT_TRUE(rows.insert(entry.key).second) << std::hex << entry.key;
    EXPECT_NE(entry.function, nullptr);
  }
  EXPECT_EQ(rows, wanted);
  // The count is pinned as well as the set, so a row added to or dropped from the table must show
  // up here.
  EXPECT_EQ(rows.size(), 14u);
}

// Every pattern keeps its bits both ways, except NaNs: taking the bits
// gives the canonical NaN unless raw, making a double always does. Both
// word orders of doubles and longs.
TEST(NumberNativesTest, DoubleBitsKeepThePatternAndMakeEveryNaNCanonicalUnlessRaw) {
  // Each case pairs a pattern with whether it is a NaN. The list covers both zeros, the subnormal
  // and finite extremes, both infinities, and NaNs that are signalling, quiet, negative or carry
  // payloads.
  const struct {
    uint64_t bits;
    bool nan;
  } cases[] = {
      {0x3FF00000'00000000, false},  // 1.0
      {0x80000000'00000000, false},  // -0.0
      {0x00000000'00000001, false},  // the smallest subnormal
      {0x7FEFFFFF'FFFFFFFF, false},  // the largest finite
      {0x7FF00000'00000000, false},  // +infinity
      {0xFFF00000'00000000, false},  // -infinity
      {0x7FF80000'00000000, true},   // the canonical NaN itself
      {0x7FF00000'00000001, true},   // signalling, smallest payload
      {0x7FF80000'00000001, true},   // quiet with a payload
      {0xFFF80000'00000000, true},   // negative quiet NaN
      {0xFFFFFFFF'FFFFFFFF, true},
  };
  // wordOrders() is global state seen by every later test. The two orders are saved here and put
  // back after the loop; EXPECT failures do not leave the loop early.
  const uint32_t savedDouble = wordOrders().doubleWord;
  const uint32_t savedLong = wordOrders().longWord;
  for (uint32_t order : {0u, 1u}) {
    wordOrders().doubleWord = order;
    // Double and long always get opposite orders, so a native that split or joined with the wrong
    // order would swap the halves. Running order 0 and then 1 covers both pairings.
    wordOrders().longWord = 1 - order;
    for (const auto& c : cases) {
      // For example 0x7FF00000'00000001 is expected as kCanonicalDouble from the non-raw
      // conversion and from longBitsToDouble, but unchanged from the raw one. Every non-NaN case
      // comes back unchanged all three ways.
      uint64_t canonical = c.nan ? kCanonicalDouble : c.bits;
      EXPECT_EQ(doubleToLongBits(c.bits, false), canonical) << std::hex << c.bits << " order " << order;
      EXPECT_EQ(doubleToLongBits(c.bits, true), c.bits) << std::hex << c.bits << " order " << order;
      EXPECT_EQ(longBitsToDouble(c.bits), canonical) << std::hex << c.bits << " order " << order;
    }
  }
  wordOrders().doubleWord = savedDouble;
  wordOrders().longWord = savedLong;
}

TEST(NumberNativesTest, FloatBitsKeepThePatternAndMakeEveryNaNCanonicalUnlessRaw) {
  const struct {
    uint32_t bits;
    bool nan;
  } cases[] = {
      {0x3F800000, false},  // 1.0f
      {0x80000000, false},  // -0.0f
      {0x00000001, false},  // the smallest subnormal
      {0x7F7FFFFF, false},  // the largest finite
      {0x7F800000, false},  // +infinity
      {0xFF800000, false},  // -infinity
      {0x7FC00000, true},   // the canonical NaN itself
      {0x7F800001, true},   // signalling, smallest payload
      {0x7FC00001, true},
      {0xFFC00000, true},  // negative quiet NaN
      {0xFFFFFFFF, true},
  };
  for (const auto& c : cases) {
    uint32_t canonical = c.nan ? kCanonicalFloat : c.bits;
    // A float fits in one word, so no word order is involved; args[1] is the raw flag of
    // nativeFloatToIntBits.
    uint32_t args[2] = {c.bits, 0};
    EXPECT_EQ(call("nativeFloatToIntBits", args), canonical) << std::hex << c.bits;
    args[1] = 1;
    EXPECT_EQ(call("nativeFloatToIntBits", args), c.bits) << std::hex << c.bits;
    // args[1] is still 1 here, yet the expected value is the canonical one, so
    // nativeIntBitsToFloat is checked to canonicalize whatever that word holds.
    EXPECT_EQ(call("nativeIntBitsToFloat", args), canonical) << std::hex << c.bits;
  }
}

// ---- The text algorithms ----

TEST(NumberTextTest, FormatDoubleWritesTwelveTrimmedFractionDigitsOrAnExponent) {
  // Each case is a double and its text at precision 12 with trimming and a kept fraction digit.
  // The cases show where the exponent form starts: 1e-12 is still fixed while 1e-13 is not, and
  // 1e17 is fixed while 1e20 is not.
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-0.0, "0.0"},
      {0.0, "0.0"},
      {1.5, "1.5"},  // rounded before the trim: never "1.5555555555"
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333"},
      {2.0 / 3, "0.666666666667"},
      {-123.456, "-123.456"},
      {9.9999999999999982, "10.0"},
      {1e-12, "0.000000000001"},
      {1e-13, "1.0E-13"},  // no digit among the first 12: exponent form
      {1e17, "100000000000000000.0"},
      {0x1p60, "1.152921504607E+18"},
      {1e20, "1.0E+20"},
      {1e21, "1.0E+21"},  // log10 is exact here: not "10.0E+20"
      {9.9999999999999e20, "1.0E+21"},  // the mantissa rounds to 10
      {1e-20, "1.0E-20"},
      {-2.5e-30, "-2.5E-30"},
      {std::numeric_limits<double>::max(), "1.797693134862E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.940656458413E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    // The buffer is kDoubleTextRoom characters; the returned length, not a terminator, bounds the
    // text.
    char out[kDoubleTextRoom];
    // Width 0, precision 12, trailing fraction zeros trimmed but one fraction digit kept. So 1.0
    // comes out as "1.0", while 1.0/3 keeps all twelve 3s.
    int32_t length = formatDouble(out, 0, 12, kTrimFraction | kFractionDigit, c.x);
    EXPECT_EQ(std::string(out, length), c.text) << c.x;
  }
}

TEST(NumberTextTest, FormatDoubleFollowsWidthPrecisionAndFlags) {
  // Each case varies width, precision or a flag. For example 123.0 at width 4 needs more room, so
  // the field is four '#'. With kPadWithZeros the zeros go after the sign, as in "-0001.50".
  const struct {
    int32_t width;
    int32_t precision;
    uint32_t flags;
    double x;
    std::string text;
  } cases[] = {
      {0, 3, 0, 2.0, "2.000"},
      {0, -3, 0, 2.25, "2.25"},  // a negative precision trims
      {0, 0, 0, 2.5, "3"},
      {0, 0, kFractionDigit, 2.5, "3.0"},
      {0, 2, kNoRounding, 2.999, "2.99"},
      {8, 2, 0, -1.5, "   -1.50"},
      {8, 2, kPadWithZeros, -1.5, "-0001.50"},
      {4, 2, 0, 123.0, "####"},
      {4, 3, kTrimFraction, 1.23456, "1.24"},  // shortened to fit, rounded again
      {2, 0, 0, std::numeric_limits<double>::quiet_NaN(), "##"},
      {3, 0, 0, std::numeric_limits<double>::infinity(), "###"},
      {0, 2, kExponentForm, 1234.5, "1.24E+3"},  // 0.5555 units round 1.2345 up
      {9, 2, kExponentForm, 1234.5, "  1.24E+3"},
      {3, 2, kExponentForm, 1234.5, "###"},
      {0, 2, kFixedForm, 1e-5, "0.00"},
      {0, 1, kFixedForm, 1e30, "1.0E+30"},  // too large for the fixed form's integer
      {0, 3, 0, 2e-4, "2.000E-4"},           // no digit among the first 3
      {0, 0, 0, 0.5, "1"},
      {0, 1000, kTrimFraction, 0.5, "0.5"},  // precision beyond the room counts as the largest
      {1000, -5, 0, 1.0, std::string(kDoubleTextRoom - 2, ' ') + "1"},  // the widest width the room has
  };
  for (const auto& c : cases) {
    char out[kDoubleTextRoom];
    // The same fixed-size buffer serves every case, including width 1000, which the expected text
    // shows is cut down to the room less two.
    int32_t length = formatDouble(out, c.width, c.precision, c.flags, c.x);
    EXPECT_EQ(std::string(out, length), c.text) << c.x << " width " << c.width << " precision " << c.precision;
  }
}

TEST(NumberTextTest, ParseDoubleStrictTakesDigitsPointAndWholeExponentOnly) {
  // A case's value is checked only when it is valid. The invalid texts show that no spaces,
  // commas, suffixes or fractional exponents are taken, and that a sign or point alone is not a
  // number.
  const struct {
    const char* text;
    bool valid;
    double value;
  } cases[] = {
      {"1.5e3", true, 1500},
      {".5", true, 0.5},
      {"1.", true, 1},
      {"-0", true, -0.0},
      {"+2.5E-2", true, 0.025},
      {"0.1", true, 0.1},
      {"0.30000000000000004", true, 0.30000000000000004},
      {"123456789012345678901234567890", true, 1.2345678901234568e29},
      {"4.9e-324", true, 4.9e-324},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"1e400", true, HUGE_VAL},
      {"1e-400", true, 0},
      {"0e400", true, 0},
      // One rounding of the whole text: digit by digit or a second
      // rounding by the power of ten misses these.
      {"293302385643418e-150", true, 293302385643418e-150},
      {"2.2250738585072014E-308", true, 2.2250738585072014E-308},
      {"-9.1874e-21", true, -9.1874e-21},
      {"2.4703282292062328e-324", true, 4.9e-324},
      {"2.4703282292062327e-324", true, 0},
      {"9007199254740993", true, 9007199254740992.0},  // halfway: to the even one
      {"9007199254740993.00000000000000000000001", true, 9007199254740994.0},
      {"1.7976931348623158e308", true, 1.7976931348623157e308},
      {"1.7976931348623159e308", true, HUGE_VAL},
      {"-1e-99999999999999999999999", true, -0.0},
      {"1e+00000000000000000000000000000000000000001", true, 10},
      {"0.0000000000000000000000000000000000000001e40", true, 1},
      {"1e1.5", false, 0},
      {"1,000", false, 0},
      {"1e", false, 0},
      {"1e-", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {" 1", false, 0},
      {"1f", false, 0},
  };
  for (const auto& c : cases) {
    // value starts at -1 so that a valid text which never set it would show.
    double value = -1;
    EXPECT_EQ(parseDoubleStrict(view(c.text), value), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(value, c.value) << c.text;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own, e.g. for
    // "-0" and the underflowing negative case.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

// A halfway text followed by a thousand zeros stays halfway; a digit 1
// after them, far beyond the digits that are kept, puts it above.
TEST(NumberTextTest, ParseDoubleStrictRoundsLongTextsByAllTheirDigits) {
  // 9007199254740993 is 2^53 + 1, exactly halfway between the doubles 2^53 and 2^53 + 2. The tie
  // goes to the even mantissa, 2^53.
  const std::string halfway = "9007199254740993." + std::string(1000, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {halfway, 9007199254740992.0},
      {halfway + "1", 9007199254740994.0},
      {"0." + std::string(1000, '0') + "1e1001", 1.0},
      {std::string(400, '9'), HUGE_VAL},
      {std::string(400, '9') + "e-400", 1.0},
  };
  // The third case puts its only nonzero digit 1001 places after the point and scales it back to
  // 1.0 with e1001. 400 nines overflow to infinity alone, yet round to 1.0 when scaled by e-400.
  for (const auto& c : cases) {
    double value = -1;
    ASSERT_TRUE(parseDoubleStrict(view(c.text), value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberTextTest, LenientParsersReadWhatTheyCanAndAnswerZeroOtherwise) {
  const struct {
    const char* text;
    double value;
  } doubles[] = {
      {"1,234.5", 1234.5}, {"  -12.5e2", -1250}, {"3e-2x", 0.03},      {"1e1.5", std::pow(10.0, 1.5)},
      {"1e", 1},           {"abc", 0},           {"+.25", 0.25},       {"1,0,0", 100},
      {"1e400", HUGE_VAL}, {"12 34", 12},        {"0.000001e6", 1.0},
  };
  // EXPECT_DOUBLE_EQ allows a few ulps, so these cases check what gets read, not exact rounding.
  // Per the cases, commas are skipped, reading stops at the first unusable character, and the
  // exponent may carry a fraction, as with "1e1.5".
  for (const auto& c : doubles) EXPECT_DOUBLE_EQ(parseDoubleLenient(view(c.text)), c.value) << c.text;
  const struct {
    const char* text;
    int64_t value;
  } longs[] = {
      {"12", 12},
      {"-12", -12},
      {"12a", 0},
      {"+1", 0},
      {"", 0},
      {"-", 0},
      {"9223372036854775808", std::numeric_limits<int64_t>::min()},  // wraps around
      {"18446744073709551617", 1},
  };
  // Unlike the double parser, any stray character, a leading '+' included, gives 0. Overflow wraps
  // modulo 2^64: 2^63 becomes INT64_MIN and 2^64 + 1 becomes 1.
  for (const auto& c : longs) EXPECT_EQ(parseLongLenient(view(c.text)), c.value) << c.text;
}

// ---- The natives over char arrays ----

// The machine with the classes the natives make and raise.
class NumberNativesMachineTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    // Registers only this group's natives before any class is defined.
    setUpMachine(numberNatives());
    defineCoreClasses();
    // Each exception a native may raise is defined as an empty subclass of Throwable, so a raise
    // finds its class.
    for (const char* name : {"java/lang/NullPointerException", "java/lang/ArrayIndexOutOfBoundsException",
                             "java/lang/IllegalArgumentException", "java/lang/NumberFormatException",
                             "java/lang/OutOfMemoryError"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    // heap().stringClass is shared beyond this fixture. The old value is kept for TearDown, and
    // here it is replaced by a String class with a single char[] field named value.
    savedStringClass_ = heap().stringClass;
    ClassWriter string("java/lang/String");
    string.addField(0, "value", "[C");
    heap().stringClass = define("java/lang/String", string.bytes());
    ASSERT_NE(heap().stringClass, nullptr);
  }

  void TearDown() override {
    // A failure a test left pending is cleared before the machine is torn down, and the string
    // class is restored.
    clearPendingException();
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  static uint32_t charArray(const std::u16string& chars) {
    // The new char array has one element per UTF-16 unit, and the memcpy fills it at two bytes per
    // unit.
    uint32_t array = newArray(kTypeChar, static_cast<int32_t>(chars.size()));
    std::memcpy(ArrayRange(array).data(), chars.data(), 2 * chars.size());
    return array;
  }
  static std::u16string charsOf(uint32_t array) {
    ArrayRange range(array);
    return std::u16string(range.data<char16_t>(), static_cast<size_t>(range.count));
  }

  // "" when nothing is pending, else the short class name with the message
  // in parentheses; clears what was pending.
  static std::string takeFailure() {
    if (!exceptionPending()) return "";
    std::string name = pendingFailure().className;
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so an unqualified name is
    // kept whole.
    name = name.substr(name.rfind('/') + 1) + "(" + pendingFailure().message + ")";
    clearPendingException();
    return name;
  }

  // The outcome of a native on a text: its answer from `answer` or the failure.
  template <typename Answer>
  static std::string outcome(Answer answer) {
    // answer() runs first, so a raise it causes is pending when takeFailure looks. The value is
    // dropped whenever a failure was raised.
    std::string value = std::to_string(answer());
    std::string failure = takeFailure();
    return failure.empty() ? value : failure;
  }

  std::string parseInteger(const std::u16string& text, int32_t radix, bool wide) {
    // The arguments are the array handle, offset 0, the text's full length and the radix.
    uint32_t args[4] = {charArray(text), 0, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(radix)};
    return outcome([&] {
      // An int comes back as the return word, sign-extended through int32_t. A long is read from
      // NativeResult::words in the long word order.
      if (!wide) return int64_t{static_cast<int32_t>(call("nativeParseInt", args))};
      call("nativeParseLong", args);
      return static_cast<int64_t>(joinWords(NativeResult::words, wordOrders().longWord));
    });
  }

  double doubleResult() const { return std::bit_cast<double>(joinWords(NativeResult::words, wordOrders().doubleWord)); }

  std::string formatInteger(int64_t value, bool wide, int32_t radix, uint32_t flags, int32_t room = 70) {
    // The target is filled with room '.' characters, 70 by default, which is more than a sign and
    // 64 binary digits need.
    uint32_t out = charArray(std::u16string(room, u'.'));
    uint32_t args[6];
    uint32_t* rest = args + 1;
    // A long takes two argument words, so the array, offset, radix and flags start one word later
    // than for an int. rest marks where they start.
    if (wide) {
      splitWords(static_cast<uint64_t>(value), wordOrders().longWord, args);
      rest = args + 2;
    } else {
      args[0] = static_cast<uint32_t>(value);
    }
    rest[0] = out;
    rest[1] = 0;
    rest[2] = static_cast<uint32_t>(radix);
    rest[3] = flags;
    auto count = static_cast<int32_t>(call(wide ? "nativeFormatLong" : "nativeFormatInt", args));
    std::string failure = takeFailure();
    if (!failure.empty()) {
      // A formatter that raises is expected to return -1 as its count.
      EXPECT_EQ(count, -1);
      return failure;
    }
    // Only the first count characters were written; the rest are still '.'. Narrowing to
    // std::string keeps each unit's low byte, which is enough for digits and signs.
    std::u16string chars = charsOf(out).substr(0, count);
    return std::string(chars.begin(), chars.end());
  }

  std::string formatDoubleNative(double x, uint32_t array, int32_t offset) {
    uint32_t args[5];
    // The double takes the first two words in the double word order; the array and offset follow.
    splitWords(std::bit_cast<uint64_t>(x), wordOrders().doubleWord, args);
    args[2] = array;
    args[3] = static_cast<uint32_t>(offset);
    args[4] = 2;
    auto count = static_cast<int32_t>(call("nativeFormatDouble", args));
    std::string failure = takeFailure();
    if (!failure.empty()) {
      EXPECT_EQ(count, -1);
      return failure;
    }
    // The text is read from offset for count characters, since that is where the native writes it.
    std::u16string chars = charsOf(array).substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    return std::string(chars.begin(), chars.end());
  }

 private:
  using ClassWriter = classtest::ClassWriter;
  // The heap's string class from before SetUp replaced it.
  ClassRecord* savedStringClass_ = nullptr;
};

TEST_F(NumberNativesMachineTest, ParseIntAndLongTakeTheRadixDigitsAndRaiseWithTheTextAfterTheSign) {
  const struct {
    std::u16string text;
    int32_t radix;
    bool wide;
    std::string outcome;
  } cases[] = {
      {u"-2147483648", 10, false, "-2147483648"},
      {u"2147483647", 10, false, "2147483647"},
      {u"2147483648", 10, false, "NumberFormatException(2147483648)"},
      {u"-2147483649", 10, false, "NumberFormatException(2147483649)"},
      {u"-12x", 10, false, "NumberFormatException(12x)"},
      {u"-", 10, false, "NumberFormatException()"},
      {u"+5", 10, false, "NumberFormatException(+5)"},
      {u"1", 37, false, "IllegalArgumentException()"},
      {u"1", 1, true, "IllegalArgumentException()"},
      {u"zZ", 36, false, "1295"},
      {u"-Ff", 16, false, "-255"},
      {u"2", 2, false, "NumberFormatException(2)"},
      {u"0000000000000000000000000000007", 10, false, "7"},
      {u"-9223372036854775808", 10, true, "-9223372036854775808"},
      {u"9223372036854775807", 10, true, "9223372036854775807"},
      {u"9223372036854775808", 10, true, "NumberFormatException(9223372036854775808)"},
      {u"-9223372036854775809", 10, true, "NumberFormatException(9223372036854775809)"},
      {u"-80000000000000000", 16, true, "NumberFormatException(80000000000000000)"},
      {u"-1" + std::u16string(63, u'0'), 2, true, "-9223372036854775808"},
      {u"1" + std::u16string(63, u'0'), 2, true, "NumberFormatException(1" + std::string(63, '0') + ")"},
      {u"99999999999999999999", 10, false, "NumberFormatException(99999999999999999999)"},
      {u"\u0131\u0132", 10, false, "12"},  // the low bytes of the characters
  };
  // Per the cases, the message drops a leading '-' only. "+5" is rejected with its '+' kept, and
  // "-" alone gives an empty message. The last case shows that each character is read by its low
  // byte, so U+0131 counts as '1'.
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger(c.text, c.radix, c.wide), c.outcome)
        << std::string(c.text.begin(), c.text.end()) << " radix " << c.radix;
  }
}

TEST_F(NumberNativesMachineTest, ParseDoubleRaisesWithTheWholeText) {
  const struct {
    std::u16string text;
    const char* outcome;
  } cases[] = {
      {u"1.5e3", "1500.000000"},
      {u"-.5", "-0.500000"},
      {u"1e1.5", "NumberFormatException(1e1.5)"},
      {u"1,000", "NumberFormatException(1,000)"},
      {u"NaN", "NumberFormatException(NaN)"},
      {u"\u0131", "NumberFormatException(1)"},  // no digit, whatever its low byte
      {u"1\u0660", "NumberFormatException(1`)"},
  };
  for (const auto& c : cases) {
    // nativeParseDouble takes the array, offset and length, with no radix word.
    uint32_t args[3] = {charArray(c.text), 0, static_cast<uint32_t>(c.text.size())};
    // std::to_string in outcome prints the double with six fraction digits, hence "1500.000000".
    EXPECT_EQ(outcome([&] {
                call("nativeParseDouble", args);
                return doubleResult();
              }),
              c.outcome)
        << std::string(c.text.begin(), c.text.end());
  }
}

// The range checks of every strict parser, in their order; the lenient
// parsers answer 0 for all of them.
TEST_F(NumberNativesMachineTest, CharArrayArgumentsAreCheckedBeforeAnyCharacterIsRead) {
  // Offset 1 with length 3 selects "-42" inside "x-42y", so only a correctly bounded read yields
  // -42.
  uint32_t array = charArray(u"x-42y");
  // An int array stands where a char array is expected; per the cases it raises like a null
  // handle.
  uint32_t notChars = newArray(kTypeInt, 5);
  const struct {
    uint32_t array;
    int32_t offset;
    int32_t length;
    const char* failure;
  } cases[] = {
      {0, 0, 1, "NullPointerException()"},
      {notChars, 0, 1, "NullPointerException()"},
      {array, 0, 0, "NumberFormatException()"},
      {array, 9, -1, "NumberFormatException()"},
      {array, -1, 2, "ArrayIndexOutOfBoundsException()"},
      {array, 4, 2, "ArrayIndexOutOfBoundsException()"},
      {array, 1, INT32_MAX, "ArrayIndexOutOfBoundsException()"},
      {array, 1, 3, ""},
  };
  for (const auto& c : cases) {
    // Per the cases, the checks run in this order. A null or non-char array comes first. Next, a
    // length of zero or less raises NumberFormatException even with offset 9 out of range. Last,
    // the offset and the end are checked against the array length; offset 1 with length INT32_MAX
    // must not wrap past this check.
    uint32_t args[4] = {c.array, static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length), 10};
    const bool valid = *c.failure == '\0';
    // A strict parser that raises returns 0 as its word.
    EXPECT_EQ(call("nativeParseInt", args), valid ? static_cast<uint32_t>(-42) : 0u) << c.offset << " " << c.length;
    EXPECT_EQ(takeFailure(), c.failure) << "int " << c.offset << " " << c.length;
    call("nativeParseLong", args);
    EXPECT_EQ(takeFailure(), c.failure) << "long " << c.offset << " " << c.length;
    call("nativeParseDouble", args);
    EXPECT_EQ(takeFailure(), c.failure) << "double " << c.offset << " " << c.length;
    // nativeToLong and nativeToDouble are the lenient forms: they answer 0 for every rejected
    // range. The single takeFailure after both checks that neither left anything pending.
    call("nativeToLong", args);
    EXPECT_EQ(joinWords(NativeResult::words, wordOrders().longWord), valid ? static_cast<uint64_t>(-42) : 0u);
    call("nativeToDouble", args);
    EXPECT_EQ(doubleResult(), valid ? -42.0 : 0.0);
    EXPECT_EQ(takeFailure(), "") << "lenient " << c.offset << " " << c.length;
  }
}

TEST_F(NumberNativesMachineTest, FormatIntAndLongWriteRadixDigitsSignedOrAsBits) {
  const int64_t kMinLong = std::numeric_limits<int64_t>::min();
  const struct {
    int64_t value;
    bool wide;
    int32_t radix;
    uint32_t flags;
    std::string outcome;
  } cases[] = {
      {-255, false, 16, 0, "-ff"},
      {-255, false, 16, kFormatUnsigned | kFormatUpperCase, "FFFFFF01"},
      {0, false, 10, 0, "0"},
      {0, false, 2, kFormatUnsigned, "0"},
      {INT32_MIN, false, 10, 0, "-2147483648"},
      {INT32_MIN, false, 2, 0, "-1" + std::string(31, '0')},
      {-1, false, 8, kFormatUnsigned, "37777777777"},
      {-1, false, 32, kFormatUnsigned, "3vvvvvv"},
      {-1, false, 4, kFormatUnsigned, "3333333333333333"},
      {35, false, 36, kFormatUpperCase, "Z"},
      {kMinLong, true, 10, 0, "-9223372036854775808"},
      {kMinLong, true, 2, 0, "-1000000000000000000000000000000000000000000000000000000000000000"},
      {-1, true, 2, kFormatUnsigned, std::string(64, '1')},
      {-1, true, 16, kFormatUnsigned, "ffffffffffffffff"},
      {kMinLong, true, 7, 0, "-22341010611245052052301"},
      {10, false, 10, kFormatUnsigned, "IllegalArgumentException()"},
      {10, true, 6, kFormatUnsigned, "IllegalArgumentException()"},
      {10, false, 1, 0, "IllegalArgumentException()"},
      {10, true, 37, 0, "IllegalArgumentException()"},
  };
  // kFormatUnsigned writes the two's-complement bits, so the int -255 in radix 16 is FFFFFF01. Per
  // the last four cases, the unsigned form takes only power-of-two radixes, so 10 and 6 raise. Any
  // radix outside 2 to 36 raises as well.
  for (const auto& c : cases) {
    EXPECT_EQ(formatInteger(c.value, c.wide, c.radix, c.flags), c.outcome)
        << c.value << (c.wide ? " long" : " int") << " radix " << c.radix << " flags " << c.flags;
  }
}

TEST_F(NumberNativesMachineTest, FormatDoubleCopiesTheFormattersTextFromTheOffset) {
  // Forty '.' characters hold the longest expected text, 27 characters written from offset 7.
  uint32_t array = charArray(std::u16string(40, u'.'));
  EXPECT_EQ(formatDoubleNative(1e20, array, 3), "1.0E+20");
  EXPECT_EQ(formatDoubleNative(-std::numeric_limits<double>::infinity(), array, 0), "-Inf");
  EXPECT_EQ(formatDoubleNative(-0.0, array, 10), "0.0");
  // Long texts: the most integer digits, and 12 fraction digits after 13.
  EXPECT_EQ(formatDoubleNative(-0x1p60 + 256, array, 0), "-1152921504606846720.0");
  EXPECT_EQ(formatDoubleNative(-1152921504606846975.0 / 1e6, array, 7), "-1152921504606.846923828125");
  // Writing from offset 7 leaves the first 7 characters as the previous call left them: the start
  // of "-1152921504606846720.0".
  EXPECT_EQ(charsOf(array).substr(0, 7), u"-115292");
}

// A text that does not fit from the offset raises and writes nothing: not
// into the array, nor into the body that follows it in the heap.
TEST_F(NumberNativesMachineTest, FormattersRaiseWithoutWritingWhenTheRoomIsTooSmall) {
  uint32_t array = charArray(u"abcd");
  // next is made right after array, so its content shows whether a formatter that raises wrote
  // past array's end.
  uint32_t next = charArray(u"wxyz");
  uint32_t args[6];
  auto formatInt = [&](int32_t value, uint32_t target, int32_t offset) {
    args[0] = static_cast<uint32_t>(value);
    args[1] = target;
    args[2] = static_cast<uint32_t>(offset);
    args[3] = 10;
    args[4] = 0;
    uint32_t count = call("nativeFormatInt", args);
    std::string failure = takeFailure();
    // A failing call is shown with its return word read as signed, so the expected -1 reads as
    // "-1".
    return failure.empty() ? std::to_string(count) : failure + " " + std::to_string(static_cast<int32_t>(count));
  };
  EXPECT_EQ(formatInt(-123, array, 0), "4");
  EXPECT_EQ(charsOf(array), u"-123");
  // 12345 needs five characters where array holds four. Offset 3 leaves one character for "12",
  // and offset 4 leaves none. A negative offset and a null array raise the same exception.
  EXPECT_EQ(formatInt(12345, array, 0), "ArrayIndexOutOfBoundsException() -1");
  EXPECT_EQ(formatInt(12, array, 3), "ArrayIndexOutOfBoundsException() -1");
  EXPECT_EQ(formatInt(1, array, 4), "ArrayIndexOutOfBoundsException() -1");
  EXPECT_EQ(formatInt(1, array, -1), "ArrayIndexOutOfBoundsException() -1");
  EXPECT_EQ(formatInt(1, 0, 0), "ArrayIndexOutOfBoundsException() -1");
  // The room is checked before the radix.
  args[3] = 99;
  // args still hold the last call's null array, so the room check raises before radix 99 is looked
  // at.
  EXPECT_EQ(call("nativeFormatInt", args), static_cast<uint32_t>(-1));
  EXPECT_EQ(takeFailure(), "ArrayIndexOutOfBoundsException()");
  EXPECT_EQ(formatDoubleNative(0.125, array, 0), "ArrayIndexOutOfBoundsException()");
  EXPECT_EQ(formatDoubleNative(1.5, array, 2), "ArrayIndexOutOfBoundsException()");
  // After every raising call, array still holds the first call's "-123" and next is unchanged.
  EXPECT_EQ(charsOf(array), u"-123");
  EXPECT_EQ(charsOf(next), u"wxyz");
}

TEST_F(NumberNativesMachineTest, CharAndBooleanBecomeNewStrings) {
  const struct {
    const char* name;
    uint32_t argument;
    std::u16string text;
  } cases[] = {
      {"nativeCharToString", u'\u20ac', u"\u20ac"},
      {"nativeCharToString", 0, std::u16string(1, u'\0')},
      {"nativeBooleanToString", 1, u"true"},
      {"nativeBooleanToString", 0, u"false"},
  };
  for (const auto& c : cases) {
    uint32_t args[1] = {c.argument};
    // A nonzero handle to a String is expected. A NUL char gives a one-character string, not an
    // empty one.
    uint32_t string = call(c.name, args);
    ASSERT_NE(string, 0u) << c.name;
    WideView chars = javaStringView(string);
    EXPECT_EQ(std::u16string(chars.text, static_cast<size_t>(chars.length)), c.text) << c.name;
  }
}

}  // namespace
}  // namespace ixo
