/*
 * Tests the math natives by looking each one up through the key that tools/natives.tsv gives its
 * name, then calling that row's function from the math group. Double arguments are split into
 * words in the configured double word order. A double or long result is joined from
 * NativeResult::words in the matching order, while the float-to-int native returns its answer
 * directly. The cases check that sin, cos and tan flush tiny results to zero, that tan turns huge
 * results into infinities, that the other functions keep the C runtime's special values, and that
 * rounding gives the most negative value for NaN and out-of-range input. One test changes the
 * global word orders and restores them at the end.
 */
#include "natives/math_natives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>

#include "native_table_keys.h"
#include "vm/base/word_orders.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

// Special values for the cases; kIntMin and kLongMin are what the rounding natives give for NaN
// and out-of-range input.
constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kLongMin = std::numeric_limits<int64_t>::min();

// All 17 names the math group must serve; the row test requires the group's keys to equal exactly
// the keys of these names.
const char* const kMathNames[] = {
    "nativeMathSin", "nativeMathCos", "nativeMathTan", "nativeMathAsin", "nativeMathAcos", "nativeMathAtan",
    "nativeMathSqrt", "nativeMathFloor", "nativeMathCeil", "nativeMathLog", "nativeMathExp",
    "nativeMathRoundToDouble", "nativeMathAtan2", "nativeMathPow", "nativeMathFmod", "nativeMathRoundFloatToInt",
    "nativeMathRoundDoubleToLong",
};

// The key of each native in tools/natives.tsv, by its name.
const std::map<std::string, uint32_t>& tableKeys() {
  // The function-local static reads the table file once, keeping only java/lang/Math rows; every
  // later lookup shares this map.
  static const std::map<std::string, uint32_t> keys = readNativeTableKeys("java/lang/Math");
  return keys;
}

// The natives are called through the table: a test names a native, and the
// function is the group's row under that name's key.
NativeFunction native(const std::string& name) {
  // Gives nullptr when the name has no key or no row carries that key; the rows are searched one
  // by one.
  auto key = tableKeys().find(name);
  if (key == tableKeys().end()) return nullptr;
  for (const NativeMethodEntry& entry : mathNatives())
    if (entry.key == key->second) return entry.function;
  return nullptr;
}

// Calls a native with double arguments; the result words read as a double
// or a long.
uint64_t callWithDoubles(const std::string& name, std::initializer_list<double> arguments, uint32_t resultOrder) {
  NativeFunction function = native(name);
  if (function == nullptr) {
    ADD_FAILURE() << name << " is not in the group";
    return 0;
  }
  // Four words hold at most two doubles. For example, pow(10, 2) puts 10.0 in words 0–1 and 2.0 in
  // words 2–3, each pair ordered by doubleWord.
  uint32_t words[4] = {};
  uint32_t* next = words;
  for (double argument : arguments) {
    splitWords(std::bit_cast<uint64_t>(argument), wordOrders().doubleWord, next);
    next += 2;
  }
  // The returned word must equal NativeResult::words[0]; the full 64-bit result is joined from
  // both words with resultOrder, so the same call serves double and long results.
  uint32_t first = function(words);
  EXPECT_EQ(first, NativeResult::words[0]) << name;
  return joinWords(NativeResult::words, resultOrder);
}
double callDouble(const std::string& name, std::initializer_list<double> arguments) {
  return std::bit_cast<double>(callWithDoubles(name, arguments, wordOrders().doubleWord));
}
int64_t roundToLong(double x) {
  // Joined in longWord order, not doubleWord order, because this native's result is a long.
  return static_cast<int64_t>(callWithDoubles("nativeMathRoundDoubleToLong", {x}, wordOrders().longWord));
}
int32_t roundFloatToInt(float x) {
  // The float goes in as its bit pattern in one word, and the int result is the return value
  // itself, with no NativeResult words.
  uint32_t word = std::bit_cast<uint32_t>(x);
  return static_cast<int32_t>(native("nativeMathRoundFloatToInt")(&word));
}

// Equal bit patterns (so -0.0 differs from 0.0), except that every NaN
// matches every NaN: the runtime's NaNs have no fixed sign or payload.
testing::AssertionResult sameDouble(double expected, double actual) {
  // The NaN check comes first because NaNs with different payloads or signs would fail the bit
  // comparison.
  if (std::isnan(expected) && std::isnan(actual)) return testing::AssertionSuccess();
  if (std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(actual)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected " << expected << " got " << actual;
}

TEST(MathNativesTest, RowsAreTheTableRowsOfTheMathNatives) {
  // Each Math name must have a key, each row's key must appear only once with a non-null function,
  // and the two key sets must be equal, so no row is missing or extra.
  std::set<uint32_t> wanted;
  for (const char* name : kMathNames) {
    auto key = tableKeys().find(name);
    ASSERT_NE(key, tableKeys().end()) << name;
    wanted.insert(key->second);
  }
  std::set<uint32_t> rows;
  for (const NativeMethodEntry& entry : mathNatives()) {
    EXPECT_TRUE(rows.insert(entry.key).second) << std::hex << entry.key;
    EXPECT_NE(entry.function, nullptr);
  }
  EXPECT_EQ(rows, wanted);
}

struct UnaryCase {
  const char* name;
  double x;
  double expected;
};

// The array size is a template parameter, so a local case array can be passed by reference without
// a separate count.
template <std::size_t count>
void expectUnaryCases(const UnaryCase (&cases)[count]) {
  for (const UnaryCase& c : cases) {
    EXPECT_TRUE(sameDouble(c.expected, callDouble(c.name, {c.x}))) << c.name << " " << c.x;
  }
}

TEST(MathNativesTest, TrigonometryFlushesTinyResultsToZeroAndTangentTurnsHugeOnesIntoInfinities) {
  const double nearQuarterTurn = 1.5707963267948;  // tan is about 1e14 here: below the huge threshold
  // A result whose magnitude is below 1e-15 becomes +0.0. tan results as large as about 1.6e16
  // become infinities with the result's sign, while results near 1e14 stay as they are.
  const UnaryCase cases[] = {
      {"nativeMathSin", kPi, 0.0},  // the runtime gives 1.22e-16
      {"nativeMathSin", -kPi, 0.0},
      {"nativeMathSin", kPi / 2, 1.0},
      {"nativeMathSin", 5e-16, 0.0},
      {"nativeMathSin", 2e-15, std::sin(2e-15)},
      {"nativeMathSin", -0.0, 0.0},  // flushed like every tiny result, so the sign goes
      {"nativeMathSin", kInf, kNaN},
      {"nativeMathSin", kNaN, kNaN},
      {"nativeMathCos", kPi / 2, 0.0},  // the runtime gives 6.1e-17
      {"nativeMathCos", 0.0, 1.0},
      {"nativeMathCos", kPi, -1.0},
      {"nativeMathCos", -kInf, kNaN},
      {"nativeMathTan", kPi / 2, kInf},  // the runtime gives 1.6e16
      {"nativeMathTan", -kPi / 2, -kInf},
      {"nativeMathTan", kPi, 0.0},  // the runtime gives -1.2e-16
      {"nativeMathTan", -0.0, 0.0},
      {"nativeMathTan", nearQuarterTurn, std::tan(nearQuarterTurn)},
      {"nativeMathTan", kInf, kNaN},
      {"nativeMathTan", kNaN, kNaN},
  };
  expectUnaryCases(cases);
}

// The thresholds look at the runtime's result: a tiny or huge argument
// changes nothing by itself, and a result of exactly 1e-15 stays.
TEST(MathNativesTest, ThresholdsApplyToTheResultNotTheArgument) {
  // sin(1e-15) returns 1e-15, which is not below the threshold and stays. tan(1e-300) returns
  // about 1e-300, which is flushed. cos(1e-300) returns 1.0 and is untouched.
  const UnaryCase cases[] = {
      {"nativeMathSin", 1e-15, 1e-15},
      {"nativeMathSin", -1e-15, -1e-15},
      {"nativeMathSin", 9.99e-16, 0.0},
      {"nativeMathCos", 1e-300, 1.0},
      {"nativeMathTan", 1e-300, 0.0},
      {"nativeMathTan", 1e300, std::tan(1e300)},  // about 1.42: neither tiny nor huge
      {"nativeMathTan", 1e15, std::tan(1e15)},
      {"nativeMathSin", 1e300, std::sin(1e300)},
  };
  expectUnaryCases(cases);
}

TEST(MathNativesTest, OtherFunctionsGiveTheRuntimeResultIncludingItsSpecialValues) {
  // Only sin, cos and tan flush: atan(1e-300) is returned unchanged, and signed zeros pass through
  // asin, sqrt and floor.
  const UnaryCase cases[] = {
      {"nativeMathAsin", 1.0, kPi / 2},
      {"nativeMathAsin", 2.0, kNaN},
      {"nativeMathAsin", -0.0, -0.0},
      {"nativeMathAcos", 1.0, 0.0},
      {"nativeMathAcos", -1.0, kPi},
      {"nativeMathAcos", kNaN, kNaN},
      {"nativeMathAtan", kInf, kPi / 2},
      {"nativeMathAtan", -kInf, -kPi / 2},
      {"nativeMathAtan", 1e-300, 1e-300},  // no flush here
      {"nativeMathSqrt", 16.0, 4.0},
      {"nativeMathSqrt", -1.0, kNaN},
      {"nativeMathSqrt", -0.0, -0.0},
      {"nativeMathSqrt", kInf, kInf},
      {"nativeMathFloor", -1.5, -2.0},
      {"nativeMathFloor", -0.5, -1.0},
      {"nativeMathFloor", -0.0, -0.0},
      {"nativeMathFloor", 1e300, 1e300},
      {"nativeMathFloor", -kInf, -kInf},
      {"nativeMathFloor", kNaN, kNaN},
      {"nativeMathCeil", -0.5, -0.0},
      {"nativeMathCeil", 1.2, 2.0},
      {"nativeMathCeil", 0x1p52 + 1, 0x1p52 + 1},
      {"nativeMathCeil", kInf, kInf},
      {"nativeMathLog", 1.0, 0.0},
      {"nativeMathLog", 0.0, -kInf},
      {"nativeMathLog", -0.0, -kInf},
      {"nativeMathLog", -1.0, kNaN},
      {"nativeMathLog", kInf, kInf},
      {"nativeMathExp", 0.0, 1.0},
      {"nativeMathExp", -kInf, 0.0},
      {"nativeMathExp", 1000.0, kInf},
      {"nativeMathExp", kNaN, kNaN},
  };
  expectUnaryCases(cases);
}

TEST(MathNativesTest, TwoArgumentFunctionsTakeTheFirstArgumentFirst) {
  struct Case {
    const char* name;
    double a;
    double b;
    double expected;
  };
  // Results follow the C runtime. fmod takes the dividend's sign, so -5.5 mod 2 is -1.5 and 5.5
  // mod -2 is 1.5, and pow keeps C's special cases.
  const Case cases[] = {
      {"nativeMathAtan2", 1.0, 0.0, kPi / 2},
      {"nativeMathAtan2", 0.0, 1.0, 0.0},
      {"nativeMathAtan2", 0.0, -1.0, kPi},
      {"nativeMathAtan2", -0.0, -1.0, -kPi},
      {"nativeMathAtan2", kNaN, 1.0, kNaN},
      {"nativeMathPow", 2.0, 10.0, 1024.0},
      {"nativeMathPow", 10.0, 2.0, 100.0},
      {"nativeMathPow", 2.0, -2.0, 0.25},
      {"nativeMathPow", 0.0, 0.0, 1.0},
      {"nativeMathPow", 0.0, -1.0, kInf},
      {"nativeMathPow", -8.0, 1.0 / 3, kNaN},
      {"nativeMathPow", 2.0, 1e10, kInf},
      // The C runtime's rules, where the Java platform gives NaN.
      {"nativeMathPow", 1.0, kNaN, 1.0},
      {"nativeMathPow", -1.0, kInf, 1.0},
      {"nativeMathPow", kNaN, 0.0, 1.0},
      {"nativeMathFmod", 5.5, 2.0, 1.5},
      {"nativeMathFmod", 2.0, 5.5, 2.0},
      {"nativeMathFmod", -5.5, 2.0, -1.5},
      {"nativeMathFmod", 5.5, -2.0, 1.5},
      {"nativeMathFmod", 7.0, 4.0, 3.0},  // not the IEEE remainder (-1)
      {"nativeMathFmod", -0.0, 1.0, -0.0},
      {"nativeMathFmod", 1.0, 0.0, kNaN},
      {"nativeMathFmod", kInf, 1.0, kNaN},
      {"nativeMathFmod", 1.0, kInf, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameDouble(c.expected, callDouble(c.name, {c.a, c.b}))) << c.name << " " << c.a << ", " << c.b;
  }
}

TEST(MathNativesTest, RoundingTakesTheCeilingUnlessItIsMoreThanAHalfAbove) {
  // Rounding is ceil(x), lowered by one only when ceil(x) - x is more than 0.5. For -2.5, ceil is
  // -2 and the gap is exactly 0.5, so the result stays -2. For -2.6 the gap is 0.6, giving -3.
  const double belowHalf = 0.49999999999999994;  // 1 - x is exactly 0.5 in double arithmetic
  // ceil(2^52 - 0.5) is 2^52 with a gap of 0.5, so that stays. For the negative value, ceil is
  // -(2^52 - 1) with a gap of 0.5, which also stays.
  const double halfBelow2p52 = 0x1p52 - 0.5;
  // For -0.5 and -0.3, ceil gives -0.0 and the gap does not exceed 0.5, so the result is -0.0 and
  // not +0.0.
  const double cases[][2] = {
      {2.5, 3.0},
      {-2.5, -2.0},
      {-2.6, -3.0},
      {1.5, 2.0},
      {-1.5, -1.0},
      {0.5, 1.0},
      {-0.5, -0.0},
      {0.3, 0.0},
      {-0.3, -0.0},
      {-0.0, -0.0},
      {belowHalf, 1.0},
      {-belowHalf, -0.0},
      {halfBelow2p52, 0x1p52},
      {-halfBelow2p52, -(0x1p52 - 1)},
      {0x1p52 + 1, 0x1p52 + 1},
      {0x1p63, 0x1p63},
      {1e300, 1e300},
      {kInf, kInf},
      {-kInf, -kInf},
      {kNaN, kNaN},
  };
  for (const auto& [x, expected] : cases) {
    EXPECT_TRUE(sameDouble(expected, callDouble("nativeMathRoundToDouble", {x}))) << x;
  }
}

TEST(MathNativesTest, RoundingToLongGivesTheMostNegativeLongForNaNAndOutOfRange) {
  // 2^63 - 1024 is the largest double below 2^63 and converts exactly to 0x7FFFFFFFFFFFFC00. 2^63
  // itself is out of range and gives kLongMin.
  const double largestBelow2p63 = 0x1p63 - 1024;
  const struct {
    double x;
    int64_t expected;
  } cases[] = {
      {2.5, 3},
      {-2.5, -2},
      {-0.5, 0},
      {0.49999999999999994, 1},
      {0x1p52 - 0.5, int64_t{1} << 52},
      {-(0x1p52 - 0.5), -(int64_t{1} << 52) + 1},
      {largestBelow2p63, static_cast<int64_t>(0x7FFFFFFFFFFFFC00)},
      {-0x1p63, kLongMin},
      {0x1p63, kLongMin},
      {1e19, kLongMin},
      {-1e19, kLongMin},
      {kInf, kLongMin},
      {-kInf, kLongMin},
      {kNaN, kLongMin},
  };
  for (const auto& c : cases) EXPECT_EQ(roundToLong(c.x), c.expected) << c.x;
}

TEST(MathNativesTest, RoundingAFloatToIntWidensItAndGivesTheMostNegativeIntForNaNAndOutOfRange) {
  // The float is widened to double before rounding, so 0.49999997f is exact. Its gap to ceil (1)
  // is above 0.5, so it rounds to 0. 2147483520 is in range, while 2^31 is not.
  const struct {
    float x;
    int32_t expected;
  } cases[] = {
      {2.5f, 3},
      {-2.5f, -2},
      {-0.5f, 0},
      {0.49999997f, 0},  // exact in double: 1 - x is above a half
      {8388607.5f, 8388608},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483648.0f, kIntMin},
      {2147483648.0f, kIntMin},
      {-2147483904.0f, kIntMin},
      {1e20f, kIntMin},
      {kFloatInf, kIntMin},
      {-kFloatInf, kIntMin},
      {kFloatNaN, kIntMin},
  };
  for (const auto& c : cases) EXPECT_EQ(roundFloatToInt(c.x), c.expected) << c.x;
}

// Arguments and results follow the configured word orders of doubles and
// longs, whichever they are.
TEST(MathNativesTest, ArgumentsAndResultsFollowTheWordOrders) {
  // Word orders are global, so they are saved here and restored after the loop. EXPECT failures do
  // not leave the test, so the restore always runs.
  const uint32_t savedDouble = wordOrders().doubleWord;
  const uint32_t savedLong = wordOrders().longWord;
  for (uint32_t order : {0u, 1u}) {
    wordOrders().doubleWord = order;
    wordOrders().longWord = order;
    EXPECT_TRUE(sameDouble(100.0, callDouble("nativeMathPow", {10.0, 2.0}))) << order;
    // -2^40 - 2.5 has ceil -2^40 - 2 with a gap of 0.5, so it stays. Its high word is not zero, so
    // joining the words in the wrong order would give a different long.
    EXPECT_EQ(roundToLong(-0x1p40 - 2.5), -(int64_t{1} << 40) - 2) << order;
  }
  wordOrders().doubleWord = savedDouble;
  wordOrders().longWord = savedLong;
}

}  // namespace
}  // namespace ixo
