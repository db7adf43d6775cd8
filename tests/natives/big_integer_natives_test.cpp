/*
 * Tests the BigInteger native group by calling its entry functions with raw argument words, as the
 * interpreter passes them, looked up by their keys in the native table. The fixture builds a
 * machine with only these natives, defines the exception classes they raise, and sets up test
 * classes in the field shapes the natives read. These are a word vector (an int[] plus a count in
 * use), a number holding either a small int or a word count and an int[], and a look-alike whose
 * count is a long. Helpers build these objects from BigInt values and read their words back. They
 * also fill an array of numbers from -100 to 255, which the prime tests read their bases and small
 * divisors from. Each test checks results, the exception class and message raised, and that a
 * failed call leaves its outputs unchanged.
 */
#include "natives/big_integer_natives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../vm/machine_fixture.h"
#include "native_table_keys.h"
#include "natives/big_arithmetic.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"

namespace ixo {
namespace {

using classtest::ClassWriter;
using Words = std::vector<uint32_t>;

// The natives the group must register, checked against the table keys of these names.
constexpr const char* kNames[] = {"nativeBigIntMultiply",      "nativeBigIntDivide",
                                  "nativeBigIntModPow",        "nativeBigIntOperate",
                                  "nativeBigIntTrialDivision", "nativeBigIntMillerRabin"};
constexpr const char* kNpe = "java/lang/NullPointerException";
constexpr const char* kAioobe = "java/lang/ArrayIndexOutOfBoundsException";
constexpr const char* kIae = "java/lang/IllegalArgumentException";
constexpr const char* kArithmetic = "java/lang/ArithmeticException";
// Operation codes of nativeBigIntOperate; the failure test shows 3 is refused with
// IllegalArgumentException.
constexpr uint32_t kMultiply = 0;
constexpr uint32_t kDivide = 1;
constexpr uint32_t kModPow = 2;

// The key of each native in tools/natives.tsv, by its name.

Words wordsOf(int64_t value) {
  // The normalised two's-complement words: 445 gives {445} and INT64_MIN gives {0, 0x80000000}.
  BigInt number(value);
  return Words(number.words().begin(), number.words().end());
}

class BigIntegerNativesTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    setUpMachine(bigIntegerNatives());
    defineCoreClasses();
    // Each exception is defined as an empty subclass of Throwable, so the natives have a class to
    // raise and the tests can match it by name.
    for (const char* name : {kNpe, kAioobe, kIae, kArithmetic}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    // String is replaced by a class with a char[] value field for the test, and TearDown puts the
    // saved class back.
    savedStringClass_ = heap().stringClass;
    heap().stringClass = defineWithFields("java/lang/String", {{"value", "[C"}});
    // The helpers below write body slots directly: for a vector the array goes in slot 1 and the
    // count in slot 2, and for a number the small int or count goes in slot 1 and the array in
    // slot 2.
    vectorClass_ = defineWithFields("test/WordVector", {{"words", "[I"}, {"used", "I"}});
    numberClass_ = defineWithFields("test/Number", {{"small", "I"}, {"words", "[I"}});
    otherClass_ = defineWithFields("test/Other", {{"words", "[I"}, {"used", "J"}});
  }

  void TearDown() override {
    // Restored before the machine fixture tears down.
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  ClassRecord* defineWithFields(const std::string& name,
                                std::initializer_list<std::pair<const char*, const char*>> fields) {
    ClassWriter writer(name);
    for (const auto& [field, descriptor] : fields) writer.addField(0, field, descriptor);
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  // Calls the group's native under the table key of the name.
  static uint32_t call(const std::string& name, std::initializer_list<uint32_t> arguments) {
    // The table keys are read once and kept for every call.
    static const std::map<std::string, uint32_t> keys = readNativeTableKeys();
    std::vector<uint32_t> args(arguments);
    for (const NativeMethodEntry& entry : bigIntegerNatives()) {
      // The arguments go in as consecutive words in parameter order, and the native's return word
      // is handed back.
      if (entry.key == keys.at(name)) return entry.function(args.data());
    }
    ADD_FAILURE() << name << " is not in the group";
    return 0;
  }

  // A new int[] holding the words, with the words copied into its elements.
  static uint32_t intArray(const Words& words) {
    uint32_t array = newArray(kTypeInt, static_cast<int32_t>(words.size()));
    std::copy(words.begin(), words.end(), arrayElements<uint32_t>(objectBody(array)));
    return array;
  }
  // Reads every element, using the length in the array header.
  static Words arrayWords(uint32_t array) {
    uint32_t* body = objectBody(array);
    const uint32_t* elements = arrayElements<uint32_t>(body);
    return Words(elements, elements + arrayHeader(body)->length);
  }

  // A word vector over a new array of the words; `used` words in use
  // (all of them when negative).
  uint32_t vector(const Words& words, int32_t used = -1) const {
    uint32_t array = intArray(words);
    return vectorOver(array, used < 0 ? static_cast<int32_t>(words.size()) : used);
  }
  // Writes the array and count straight into the slots without checks, so tests can build vectors
  // the natives must refuse, such as a count past the array, a negative count or a null array.
  uint32_t vectorOver(uint32_t array, int32_t used) const {
    uint32_t object = newInstance(vectorClass_);
    objectBody(object)[1] = array;
    objectBody(object)[2] = static_cast<uint32_t>(used);
    return object;
  }
  uint32_t vector(int64_t value) const { return vector(wordsOf(value)); }
  // The words a vector has in use.
  static Words used(uint32_t vector) {
    Words words = arrayWords(objectBody(vector)[1]);
    words.resize(objectBody(vector)[2]);
    return words;
  }

  // A small-or-vector number: the int itself when the value fits.
  uint32_t number(const BigInt& value) const {
    uint32_t object = newInstance(numberClass_);
    // A one-word value is stored as the int itself; longer values store the word count and an
    // array of the words.
    if (value.count() == 1) {
      objectBody(object)[1] = value.words()[0];
    } else {
      uint32_t array = intArray(Words(value.words().begin(), value.words().end()));
      objectBody(object)[1] = static_cast<uint32_t>(value.count());
      objectBody(object)[2] = array;
    }
    return object;
  }
  uint32_t number(int64_t value) const { return number(BigInt(value)); }

  // The small-value cache from -100 to 255, without the number `missing`.
  uint32_t cache(int32_t missing = 1000) const {
    // 356 entries, with value v at index v + 100. A missing value's entry is null, so a test can
    // tell whether a native read it; the default 1000 lies outside the range, so by default
    // nothing is missing.
    uint32_t array = newObjectArray(numberClass_, 356);
    for (int32_t v = -100; v < 256; ++v) {
      uint32_t element = v == missing ? 0 : number(v);
      arrayElements<uint32_t>(objectBody(array))[v + 100] = element;
    }
    return array;
  }

  // Miller-Rabin for n as the class library calls it: n - 1 = d * 2^s.
  uint32_t millerRabin(const BigInt& n, int32_t certainty, uint32_t cacheArray, int32_t bits = -1) const {
    // n - 1, for n > 1: the borrow runs up to the lowest word that is not 0.
    Words words(n.words().begin(), n.words().end());
    // {0, 1} (2^32) becomes {0xFFFFFFFF, 0}: the zero word wraps, and the loop stops after
    // decrementing the 1.
    for (uint32_t& word : words) {
      if (word-- != 0) break;
    }
    BigInt nMinus1;
    EXPECT_TRUE(nMinus1.assign(words));
    int32_t s = 0;
    while (!nMinus1.testBit(s)) ++s;
    BigInt d;
    // No remainder is wanted, since 2^s divides n - 1 exactly.
    EXPECT_EQ(BigInt::divide(nMinus1, BigInt(int64_t{1} << s), &d, nullptr), nullptr);
    // Arguments in order: n, n - 1, d, s, the bit length (n's own unless bits is given), the cache
    // and the certainty.
    return call("nativeBigIntMillerRabin",
                {number(n), number(nMinus1), number(d), static_cast<uint32_t>(s),
                 static_cast<uint32_t>(bits < 0 ? n.bitLength() : bits), cacheArray,
                 static_cast<uint32_t>(certainty)});
  }

  void expectRaised(const char* className, const char* message = "") {
    expectPending(className, message);
    clearPendingException();
  }

  ClassRecord* vectorClass_ = nullptr;
  ClassRecord* numberClass_ = nullptr;
  ClassRecord* otherClass_ = nullptr;
  ClassRecord* savedStringClass_ = nullptr;
};

TEST_F(BigIntegerNativesTest, RowsHoldTheTableKeysOfTheNatives) {
  // Comparing sets checks that the group has no extra keys and lacks none.
  const std::map<std::string, uint32_t> keys = readNativeTableKeys();
  std::set<uint32_t> wanted;
  for (const char* name : kNames) wanted.insert(keys.at(name));
  std::set<uint32_t> rows;
  for (const NativeMethodEntry& entry : bigIntegerNatives()) rows.insert(entry.key);
  EXPECT_EQ(rows, wanted);
}

// The product of a's first aLength words and b's first bLength words, read unsigned, fills exactly
// aLength + bLength result words.
TEST_F(BigIntegerNativesTest, MultiplyWritesTheUnsignedProductOfTheLengthsGiven) {
  const struct {
    Words a;
    Words b;
    Words product;
  } cases[] = {
      {{0xFFFFFFFF}, {0xFFFFFFFF}, {1, 0xFFFFFFFE}},
      {{0x80000000}, {2}, {0, 1}},  // magnitudes: no sign
      {{}, {5}, {0}},
      {{1, 2, 3}, {4, 5}, {4, 13, 22, 15, 0}},
  };
  for (const auto& c : cases) {
    uint32_t result = intArray(Words(c.product.size() + 1, 7));
    call("nativeBigIntMultiply", {result, intArray(c.a), static_cast<uint32_t>(c.a.size()), intArray(c.b),
                                  static_cast<uint32_t>(c.b.size())});
    ASSERT_FALSE(exceptionPending());
    Words expected = c.product;
    expected.push_back(7);  // beyond the product's words nothing is written
    EXPECT_EQ(arrayWords(result), expected);
  }
  // Only the lengths given count, and the result may be an operand.
  uint32_t a = intArray({3, 0, 0, 9});
  // 3 * {5, 6} is {15, 18, 0} across 1 + 2 words; the result overwrites a's first three words and
  // a[3] keeps 9.
  call("nativeBigIntMultiply", {a, a, 1, intArray({5, 6}), 2});
  EXPECT_EQ(arrayWords(a), (Words{15, 18, 0, 9}));
}

TEST_F(BigIntegerNativesTest, MultiplyChecksItsArraysAndLengths) {
  const uint32_t two = intArray({1, 2});
  const uint32_t result = intArray({9, 9, 9, 9});
  const uint32_t bytes = newArray(kTypeByte, 8);
  const struct {
    uint32_t result;
    uint32_t a;
    int32_t aLength;
    uint32_t b;
    int32_t bLength;
    const char* exception;
  } cases[] = {
      {result, 0, 0, two, 2, kNpe},
      {0, two, 2, two, 2, kNpe},
      {result, bytes, 2, two, 2, kIae},
      {result, two, -1, two, 2, kAioobe},
      {result, two, 3, two, 1, kAioobe},
      {result, two, 2, two, 3, kAioobe},
      {intArray({0, 0, 0}), two, 2, two, 2, kAioobe},  // a product of 4 words
      {result, two, INT32_MAX, two, INT32_MAX, kAioobe},
  };
  for (const auto& c : cases) {
    call("nativeBigIntMultiply", {c.result, c.a, static_cast<uint32_t>(c.aLength), c.b,
                                  static_cast<uint32_t>(c.bLength)});
    expectRaised(c.exception);
  }
  // No failing call writes into the shared result array.
  EXPECT_EQ(arrayWords(result), (Words{9, 9, 9, 9}));
}

TEST_F(BigIntegerNativesTest, DivideRunsTheLongDivisionCoreInPlace) {
  // (2^95 - 1) / 2^63 = 2^32 - 1 rest 2^63 - 1: remainder below, digit above.
  uint32_t u = intArray({0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 55});
  // The second argument is the index of the dividend's top word, so the dividend is u[0..2] and
  // the divisor is v's first 2 words; u[3] = 55 lies outside it and keeps its value.
  call("nativeBigIntDivide", {u, 2, intArray({0, 0x80000000}), 2});
  ASSERT_FALSE(exceptionPending());
  EXPECT_EQ(arrayWords(u), (Words{0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 55}));
  // Without a word above the divisor's length there is no digit to find.
  uint32_t tooShort = intArray({1, 2});
  // A top index below the divisor's length returns without an exception and leaves u as it was.
  call("nativeBigIntDivide", {tooShort, 1, intArray({0, 0x80000000}), 2});
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(arrayWords(tooShort), (Words{1, 2}));
}

TEST_F(BigIntegerNativesTest, DivideRefusesZeroDivisorsBadDivisorsAndBadLengths) {
  const Words dividend = {5, 6, 0x7FFFFFFF};
  const struct {
    int32_t top;
    Words v;
    int32_t n;
    const char* exception;
    const char* message;
  } cases[] = {
      {2, {0, 0}, 2, kArithmetic, "BigInteger divide by zero"},
      {2, {}, 0, kArithmetic, "BigInteger divide by zero"},
      {2, {0, 0x40000000}, 2, kIae, ""},        // not normalised
      {2, {0, 0x70000000}, 2, kIae, ""},        // u's top words not below v
      {3, {0, 0x80000000}, 2, kAioobe, ""},     // u has 3 words, not 4
      {2, {0, 0x80000000}, 3, kAioobe, ""},
      {2, {0, 0x80000000}, -1, kAioobe, ""},
      {INT32_MAX, {0, 0x80000000}, 2, kAioobe, ""},
  };
  for (const auto& c : cases) {
    uint32_t u = intArray(dividend);
    call("nativeBigIntDivide", {u, static_cast<uint32_t>(c.top), intArray(c.v), static_cast<uint32_t>(c.n)});
    expectRaised(c.exception, c.message);
    // Every refused call leaves the dividend untouched.
    EXPECT_EQ(arrayWords(u), dividend);
  }
}

TEST_F(BigIntegerNativesTest, ModPowWritesTheResultIntoTheBase) {
  uint32_t base = vector(4);
  // 4^13 mod 497 = 445 replaces the 4 in the base's vector.
  call("nativeBigIntModPow", {base, vector(13), vector(497)});
  ASSERT_FALSE(exceptionPending());
  EXPECT_EQ(used(base), wordsOf(445));

  const struct {
    int64_t exponent;
    int64_t modulus;
    const char* message;
  } failures[] = {{13, 0, "non-positive modulo"}, {13, -497, "non-positive modulo"}, {-1, 497, "negative exponent"}};
  for (const auto& failure : failures) {
    uint32_t unchanged = vector(4);
    call("nativeBigIntModPow", {unchanged, vector(failure.exponent), vector(failure.modulus)});
    expectRaised(kArithmetic, failure.message);
    // A failure raises before the base is written.
    EXPECT_EQ(used(unchanged), wordsOf(4));
  }
}

// The arguments are vectors a, b, c and d and an operation code. Multiply puts a * b in c, divide
// puts the quotient in c and the remainder in d, and modPow puts a^b mod c in d and leaves c as it
// was.
TEST_F(BigIntegerNativesTest, OperateMultipliesDividesAndTakesPowers) {
  const int64_t lowest = INT64_MIN;
  const struct {
    uint32_t operation;
    int64_t a;
    int64_t b;
    int64_t c;
    int64_t wantC;
    int64_t wantD;
  } cases[] = {
      {kMultiply, 7, -2, 0, -14, 99},
      {kMultiply, lowest, lowest / 2, 0, 0, 99},  // 2^125: wantC is not an int64, checked below
      {kDivide, 7, -2, 0, -3, 1},
      {kDivide, -7, 2, 0, -3, -1},
      {kDivide, -7, -2, 0, 3, -1},
      {kDivide, 123456789, 1, 0, 123456789, 0},
      {kDivide, lowest, 3, 0, lowest / 3, lowest % 3},
      {kModPow, 4, 13, 497, 497, 445},
      {kModPow, -4, 13, 497, 497, -445},
  };
  for (const auto& c : cases) {
    uint32_t vc = vector(c.c);
    uint32_t vd = vector(99);
    call("nativeBigIntOperate", {vector(c.a), vector(c.b), vc, vd, c.operation});
    ASSERT_FALSE(exceptionPending()) << c.operation << " " << c.a;
    // (-2^63) * (-2^62) = 2^125, which is bit 29 of word 3.
    Words wantC = c.a == lowest && c.operation == kMultiply ? Words{0, 0, 0, 0x20000000} : wordsOf(c.wantC);
    EXPECT_EQ(used(vc), wantC) << c.operation << " " << c.a << " " << c.b;
    EXPECT_EQ(used(vd), wordsOf(c.wantD)) << c.operation << " " << c.a << " " << c.b;
  }
}

TEST_F(BigIntegerNativesTest, OperateFailuresLeaveTheResultsAsTheyWere) {
  const struct {
    int64_t b;
    int64_t c;
    uint32_t operation;
    const char* exception;
    const char* message;
  } cases[] = {
      {0, 5, kDivide, kArithmetic, "BigInteger divide by zero"},
      {13, 0, kModPow, kArithmetic, "non-positive modulo"},
      {-1, 5, kModPow, kArithmetic, "negative exponent"},
      {2, 5, 3, kIae, ""},
  };
  for (const auto& c : cases) {
    uint32_t vc = vector(c.c);
    uint32_t vd = vector(77);
    call("nativeBigIntOperate", {vector(1000), vector(c.b), vc, vd, c.operation});
    expectRaised(c.exception, c.message);
    EXPECT_EQ(used(vc), wordsOf(c.c));
    EXPECT_EQ(used(vd), wordsOf(77));
  }
}

TEST_F(BigIntegerNativesTest, ResultsReplaceAnArrayTooShortAndKeepOneLongEnough) {
  // 2^62 * 2^62 = 2^124: four words; the empty vector gets an array of five.
  uint32_t empty = vectorOver(0, 0);
  // Six words with none in use: an array with room to spare.
  uint32_t roomy = vector(Words(6, 0xEEEEEEEE), 0);
  uint32_t roomyArray = objectBody(roomy)[1];
  call("nativeBigIntOperate", {vector(int64_t{1} << 62), vector(int64_t{1} << 62), empty, roomy, kMultiply});
  ASSERT_FALSE(exceptionPending());
  // 2^124 is bit 28 of word 3.
  EXPECT_EQ(used(empty), (Words{0, 0, 0, 0x10000000}));
  EXPECT_EQ(arrayWords(objectBody(empty)[1]).size(), 5u);
  // d is written back unchanged: 0 in use reads as 0, stored as one word.
  EXPECT_EQ(objectBody(roomy)[1], roomyArray);
  EXPECT_EQ(used(roomy), Words{0});
}

TEST_F(BigIntegerNativesTest, NumberObjectsAreCheckedBeforeTheyAreRead) {
  uint32_t words = intArray({1, 2});
  uint32_t badCount = vectorOver(words, 3);
  uint32_t negativeCount = vectorOver(words, -1);
  uint32_t noArray = vectorOver(0, 1);
  uint32_t byteWords = vectorOver(newArray(kTypeByte, 8), 1);
  uint32_t other = newInstance(otherClass_);
  const struct {
    // The bad object goes in as an operand of Operate and as the base of ModPow; each shape fails
    // with the same exception in both.
    uint32_t object;
    const char* exception;
  } cases[] = {
      {0, kNpe},
      {123, kNpe},  // not a live handle
      {badCount, kAioobe},
      {negativeCount, kAioobe},
      {noArray, kNpe},
      {byteWords, kIae},
      {number(5), kIae},  // the other shape
      {other, kIae},
      {words, kIae},  // an array, not an object
  };
  for (const auto& c : cases) {
    uint32_t result = vector(3);
    call("nativeBigIntOperate", {vector(6), c.object, result, vector(0), kMultiply});
    expectRaised(c.exception);
    // The failed multiply leaves the result vector unchanged.
    EXPECT_EQ(used(result), wordsOf(3));
    call("nativeBigIntModPow", {c.object, vector(1), vector(7)});
    expectRaised(c.exception);
  }
}

TEST_F(BigIntegerNativesTest, TrialDivisionFindsSmallPrimesAndTheirMultiples) {
  const uint32_t smallValues = cache();
  const struct {
    int64_t candidate;
    uint32_t expected;
  } cases[] = {
      {2, 1},
      {251, 1},
      {253, static_cast<uint32_t>(-1)},  // 11 x 23
      {257, 0},
      {1, 0},
      {65537 * 257LL, 0},
      {3 * 2305843009213693951LL, static_cast<uint32_t>(-1)},  // two words
      {2305843009213693951LL, 0},                               // 2^61 - 1
      {-253, static_cast<uint32_t>(-1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("nativeBigIntTrialDivision", {number(c.candidate), smallValues}), c.expected) << c.candidate;
    EXPECT_FALSE(exceptionPending());
  }
}

TEST_F(BigIntegerNativesTest, TheSmallValueCacheIsChecked) {
  const struct {
    uint32_t cache;
    const char* exception;
  } cases[] = {
      {0, kNpe},
      {newObjectArray(numberClass_, 351), kAioobe},  // no room for 251
      {cache(3), kNpe},                              // 25 is tried against 3
      {intArray({2, 3}), kIae},
  };
  for (const auto& c : cases) {
    call("nativeBigIntTrialDivision", {number(25), c.cache});
    expectRaised(c.exception);
    // Miller-Rabin reads the same cache and must raise the same exception for each bad one.
    millerRabin(BigInt(1000003), 50, c.cache);
    expectRaised(c.exception);
  }
}

TEST_F(BigIntegerNativesTest, MillerRabinTellsPrimesFromStrongPseudoprimes) {
  const uint32_t smallValues = cache();
  const struct {
    int64_t n;
    uint32_t expected;
  } cases[] = {
      {1000003, 1},
      {2305843009213693951LL, 1},  // 2^61 - 1
      {2047, 0},                   // 23 x 89, a strong pseudoprime to base 2
      {3215031751LL, 0},           // strong pseudoprime to bases 2, 3, 5 and 7
      {561, 0},                    // a Carmichael number
      {1000003LL * 1000033LL, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(millerRabin(BigInt(c.n), 100, smallValues), c.expected) << c.n;
    EXPECT_FALSE(exceptionPending());
  }
  // 2^89 - 1, three words.
  BigInt mersenne;
  ASSERT_TRUE(mersenne.assign(Words{0xFFFFFFFF, 0xFFFFFFFF, 0x1FFFFFF}));
  EXPECT_EQ(millerRabin(mersenne, 100, smallValues), 1u);
}

// The rounds show in the bases read: the cache lacks the base of the round
// after the last one that should run.
TEST_F(BigIntegerNativesTest, RoundsFollowTheBitLengthAndDoubleAboveCertainty80) {
  const BigInt prime(1152921504606846883LL);  // 2^60 - 93, 60 bits: 27 rounds
  const uint32_t without28th = cache(107);   // the 28th prime
  // 27 rounds take the 27 primes below 107 as bases, so the null entry is never read.
  EXPECT_EQ(millerRabin(prime, 80, without28th), 1u);
  EXPECT_FALSE(exceptionPending());
  // Above certainty 80 the rounds double to 54 and reach 107's null entry.
  millerRabin(prime, 81, without28th);  // 54 rounds
  expectRaised(kNpe);
  const uint32_t without4th = cache(7);
  // The explicit bit length replaces n's own in choosing the rounds; at 1024 bits the 3 bases stop
  // before 7.
  EXPECT_EQ(millerRabin(prime, 50, without4th, 1024), 1u);  // 3 rounds
  EXPECT_FALSE(exceptionPending());
  millerRabin(prime, 50, without4th, 800);  // 4 rounds
  expectRaised(kNpe);
}

TEST_F(BigIntegerNativesTest, MillerRabinRefusesAPowerOfTwoBeyondTheCandidate) {
  const uint32_t smallValues = cache();
  for (int32_t s : {-1, 40}) {
    // n = 1000003 has 20 bits, and the bit length passed is 20; an s of -1, or of 40 (past 20), is
    // refused.
    call("nativeBigIntMillerRabin",
         {number(1000003), number(1000002), number(500001), static_cast<uint32_t>(s), 20, smallValues, 50});
    expectRaised(kIae);
  }
  // The candidate 0 ends in the modular power's check, with 0 as the modulus.
  call("nativeBigIntMillerRabin", {number(0), number(-1), number(1), 0, 0, smallValues, 50});
  expectRaised(kArithmetic, "non-positive modulo");
}

}  // namespace
}  // namespace ixo
