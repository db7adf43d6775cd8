/*
 * Checks BigInt arithmetic against the compiler's 128-bit integers. value128 turns an __int128
 * into a four-word two's-complement BigInt, toInt128 turns one back, and text prints both sides in
 * decimal so a mismatch reads as numbers. The tests cover normalisation, negation, bit reads,
 * products, truncating division and its remainder, modular powers and their failures, and the raw
 * unsigned cores multiplyMagnitudes, divisionFits and divideNormalized. Division is also run on
 * every combination of edge word patterns, and on 400 generated many-word cases built as q * b + r
 * so the answer is known in advance.
 */
#include "natives/big_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ixo {
namespace {

using Words = std::vector<uint32_t>;
using Int128 = __int128;

// As a 128-bit value this is four words that normalise to the two words 0, 0x80000000, the
// smallest value those two words hold.
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();

// Builds a BigInt through assign, with words read low first as two's complement, and records a
// failure when assign refuses them.
BigInt value(const Words& words) {
  BigInt result;
  EXPECT_TRUE(result.assign(words));
  return result;
}

// Copies the words out so EXPECT_EQ can compare them with a vector and print both.
Words wordsOf(const BigInt& value) { return Words(value.words().begin(), value.words().end()); }

// Four words of the two's complement, normalised.
BigInt value128(Int128 x) {
  // The unsigned cast keeps the bit pattern, so a negative x becomes its two's complement; -1
  // gives four 0xFFFFFFFF words, which normalise to one.
  auto bits = static_cast<unsigned __int128>(x);
  Words words;
  for (int i = 0; i < 4; ++i) words.push_back(static_cast<uint32_t>(bits >> (32 * i)));
  return value(words);
}

// The value of at most four words.
Int128 toInt128(const BigInt& value) {
  // A wider value would lose its upper words here, so its width is checked first.
  EXPECT_LE(value.count(), 4);
  unsigned __int128 bits = 0;
  for (int i = 3; i >= 0; --i) {
    // Words above count() are the sign extension: all ones for a negative value, zeros otherwise;
    // the lone word 0xFFFFFFFE (-2) gets three 0xFFFFFFFF words above it.
    uint32_t word = i < value.count() ? value.words()[i] : (value.isNegative() ? 0xFFFFFFFF : 0);
    // The loop runs from the top word down, so each shift moves the words already read up by one
    // place.
    bits = bits << 32 | word;
  }
  return static_cast<Int128>(bits);
}

std::string text(Int128 x) {
  bool negative = x < 0;
  // Negating in unsigned arithmetic gives the magnitude 2^127 of the most negative value, which no
  // positive __int128 can hold.
  auto magnitude = negative ? -static_cast<unsigned __int128>(x) : static_cast<unsigned __int128>(x);
  std::string digits;
  // A do-while, so that zero still prints as "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

// 2^bits - 1.
BigInt allOnes(int bits) {
  // bits / 32 full words of ones, then the partial word; 127 bits gives three 0xFFFFFFFF words and
  // 0x7FFFFFFF.
  Words words(static_cast<size_t>(bits / 32), 0xFFFFFFFF);
  if (bits % 32 != 0) words.push_back((1u << (bits % 32)) - 1);
  // The zero word stops a set top bit from reading as negative; normalisation drops it again when
  // the word below has its top bit clear.
  words.push_back(0);
  return value(words);
}

// A top word is redundant when it only repeats the sign of the word below it: a 0 above a word
// whose top bit is clear, or 0xFFFFFFFF above one whose top bit is set. Empty input becomes the
// single word 0.
TEST(BigArithmeticTest, ValuesAreKeptWithoutRedundantTopWords) {
  const struct {
    Words in;
    Words normal;
  } cases[] = {
      {{}, {0}},
      {{0, 0, 0}, {0}},
      {{0xFFFFFFFF}, {0xFFFFFFFF}},
      {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF}},
      {{0x80000000, 0}, {0x80000000, 0}},  // 2^31: the 0 word carries the sign
      {{0x80000000, 0xFFFFFFFF}, {0x80000000}},
      {{0x7FFFFFFF, 0xFFFFFFFF}, {0x7FFFFFFF, 0xFFFFFFFF}},
      {{5, 0, 0, 0}, {5}},
      {{0, 0x80000000, 0, 0}, {0, 0x80000000, 0}},
  };
  // The input size in the message tells the cases apart.
  for (const auto& c : cases) EXPECT_EQ(wordsOf(value(c.in)), c.normal) << c.in.size();
}

// 0x80000000 is -2^31, and its negation 2^31 needs a 0 sign word; the reverse case shrinks back to
// one word.
TEST(BigArithmeticTest, NegationGrowsOnlyTheMostNegativeValueOfItsWidth) {
  const struct {
    Words in;
    Words negated;
  } cases[] = {
      {{0}, {0}},
      {{1}, {0xFFFFFFFF}},
      {{0xFFFFFFFF}, {1}},
      {{0x80000000}, {0x80000000, 0}},
      {{0x80000000, 0}, {0x80000000}},
      {{0, 0x80000000}, {0, 0x80000000, 0}},
      {{0, 0, 0x80000000}, {0, 0, 0x80000000, 0}},
      {{1, 2, 3}, {0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC}},
  };
  for (const auto& c : cases) {
    BigInt x = value(c.in);
    x.negate();
    // The first input word in the message tells the cases apart.
    EXPECT_EQ(wordsOf(x), c.negated) << c.in[0];
  }
}

// bitLength leaves out the sign, so -1 has 0 bits and -2^31 has 31. testBit reads the infinite
// two's-complement expansion, so bits past the stored words are 1 for negatives and 0 otherwise.
TEST(BigArithmeticTest, BitLengthAndBitsReadTheTwosComplement) {
  const struct {
    Words in;
    int64_t bitLength;
  } cases[] = {
      {{0}, 0},          {{1}, 1},          {{0xFFFFFFFF}, 0},   {{0x80000000}, 31},
      {{0x80000000, 0}, 32}, {{0, 0xFFFFFFFF}, 32}, {{0, 0, 1}, 65},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.in).bitLength(), c.bitLength) << c.in[0];
  BigInt negative = value({0xFFFFFFFE});  // -2
  EXPECT_FALSE(negative.testBit(0));
  EXPECT_TRUE(negative.testBit(1));
  EXPECT_TRUE(negative.testBit(1000));
  EXPECT_FALSE(value({4}).testBit(1000));
}

TEST(BigArithmeticTest, ProductsOfMixedSignsAndSizes) {
  // Every product fits in __int128; the largest, kLowest squared, is 2^126.
  const Int128 cases[][2] = {
      {0, 12345},
      {-1, -1},
      {INT64_MAX, INT64_MAX},
      {kLowest, kLowest},
      {kLowest, -1},
      {-0x123456789ABCDEFLL, 0xFEDCBA987LL},
      {0xFFFFFFFFLL, -0xFFFFFFFFLL},
  };
  for (const auto& [a, b] : cases) {
    BigInt product;
    // A null return means success.
    ASSERT_EQ(BigInt::multiply(value128(a), value128(b), product), nullptr);
    EXPECT_EQ(text(toInt128(product)), text(a * b)) << text(a) << " * " << text(b);
  }
  // (2^127 - 1)^2 = 2^254 - 2^128 + 1; the operand may be the result.
  BigInt mersenne = allOnes(127);
  ASSERT_EQ(BigInt::multiply(mersenne, mersenne, mersenne), nullptr);
  // 2^254 - 2^128 is 2^126 - 1 (three 0xFFFFFFFF words and 0x3FFFFFFF) shifted up four words, and
  // the + 1 fills the low word; 0x3FFFFFFF has its top bit clear, so no sign word follows.
  EXPECT_EQ(wordsOf(mersenne), (Words{1, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x3FFFFFFF}));
}

// Callers keep b nonzero and a / b within __int128, since the expected values come from C++'s own
// / and %.
void expectDivision(Int128 a, Int128 b) {
  BigInt quotient;
  BigInt remainder;
  ASSERT_EQ(BigInt::divide(value128(a), value128(b), &quotient, &remainder), nullptr);
  // C++ division truncates and gives the remainder the dividend's sign too.
  EXPECT_EQ(text(toInt128(quotient)), text(a / b)) << text(a) << " / " << text(b);
  EXPECT_EQ(text(toInt128(remainder)), text(a % b)) << text(a) << " % " << text(b);
}

TEST(BigArithmeticTest, DivisionTruncatesAndTheRemainderTakesTheDividendsSign) {
  // Among the cases, kLowest / -1 gives 2^63, which needs a third word, and 3 / kLowest has a
  // divisor larger than the dividend, so the quotient is 0 and the remainder is 3.
  const Int128 cases[][2] = {
      {7, -2},
      {-7, 2},
      {-7, -2},
      {7, 1},
      {-7, 1},
      {kLowest, 3},  // two words 0, 0x80000000: the general path
      {kLowest, -1},
      {kLowest, kLowest},
      {3, kLowest},
      {INT64_MAX, kLowest},
      {static_cast<Int128>(kLowest) * 4 + 3, kLowest},
      {-(static_cast<Int128>(1) << 100), 7},
      {(static_cast<Int128>(1) << 100) + 5, (static_cast<Int128>(1) << 64) + 1},
      {12345, static_cast<Int128>(1) << 90},
  };
  for (const auto& [a, b] : cases) expectDivision(a, b);
}

// Words that make the long division's digit estimates go wrong: every
// dividend of four and divisor of two or three words drawn from them, with
// both signs, against the compiler's 128-bit division.
TEST(BigArithmeticTest, LongDivisionMatchesWideDivisionOnEdgeWordPatterns) {
  // Zero, one, the words on both sides of the top bit, and the all-ones words.
  const uint32_t patterns[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  // Reads index as base-6 digits, low digit first, each picking a pattern, and stacks them from
  // the high word down; index 7 with two words picks pattern 1 twice.
  auto compose = [&](int index, int words) {
    unsigned __int128 bits = 0;
    for (int i = 0; i < words; ++i, index /= 6) bits = bits << 32 | patterns[index % 6];
    return static_cast<Int128>(bits >> 1);  // keeps it positive
  };
  for (int u = 0; u < 6 * 6 * 6 * 6; ++u) {
    for (int v = 0; v < 6 * 6 * 6; ++v) {
      Int128 a = compose(u, 4);
      // Indices below 36 are exactly the two-digit ones, so each two-word divisor comes up once;
      // larger indices make three-word divisors.
      Int128 b = compose(v, v < 36 ? 2 : 3);
      // The shift turns some patterns to zero, for example a low word of 1 under a zero word, and
      // those divisors are skipped.
      if (b == 0) continue;
      expectDivision(a, b);
      // Only the dividend's sign varies here; the divisor's sign is covered by the other division
      // tests.
      expectDivision(-a, b);
      // Stops at the first failure rather than reporting thousands.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// A fixed stream of words (a linear congruential generator).
uint32_t nextWord(uint64_t& state) {
  // One step of a 64-bit linear congruential generator in wrapping unsigned arithmetic; its high
  // 32 bits are returned.
  state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<uint32_t>(state >> 32);
}

// The magnitude (top zero words allowed) as a value, negated when asked.
BigInt signedValue(Words magnitude, bool negative) {
  // The extra zero word keeps a magnitude whose top bit is set from reading as negative.
  magnitude.push_back(0);
  BigInt result = value(magnitude);
  if (negative) result.negate();
  return result;
}

// Dividends made as q * b + r with 0 <= r < b, divisors of 2 to 8 words
// (some with few bits in their top word), every sign: the division gives
// back q and r with the signs of truncating division.
TEST(BigArithmeticTest, LongDivisionsOfManyWordsGiveBackQuotientAndRemainder) {
  uint64_t state = 1;
  for (int round = 0; round < 400; ++round) {
    // The sizes cycle with the round: b has 2 to 8 words and q has 1 to 9.
    Words b(static_cast<size_t>(2 + round % 7));
    Words q(static_cast<size_t>(1 + round % 9));
    for (uint32_t& word : b) word = nextWord(state);
    for (uint32_t& word : q) word = nextWord(state);
    // Shifting the top word right by round % 32 varies how many bits it keeps, and or-ing in 1
    // keeps it nonzero, so b really has b.size() words.
    b.back() = (b.back() >> (round % 32)) | 1;
    // r is b with its top word halved, so r's top word is smaller than b's and 0 <= r < b holds.
    Words r = b;
    r.back() >>= 1;
    Words a(q.size() + b.size());
    // The full product q * b fills the q.size() + b.size() words of a.
    multiplyMagnitudes(q, b, a);
    uint64_t carry = 0;
    // Adds r word by word with carry to make a = q * b + r.
    for (size_t i = 0; i < a.size(); ++i) {
      uint64_t sum = uint64_t{a[i]} + (i < r.size() ? r[i] : 0) + carry;
      a[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    // A carry out of the top word would mean a did not hold the sum, so the round stops.
    ASSERT_EQ(carry, 0u);
    // Bit 0 makes the dividend negative and bit 1 the divisor, giving all four sign pairs.
    for (int signs = 0; signs < 4; ++signs) {
      const bool dividendNegative = (signs & 1) != 0;
      const bool divisorNegative = (signs & 2) != 0;
      BigInt quotient;
      BigInt remainder;
      ASSERT_EQ(BigInt::divide(signedValue(a, dividendNegative), signedValue(b, divisorNegative), &quotient,
                               &remainder),
                nullptr);
      // Truncating division makes the quotient negative exactly when the signs differ, and the
      // remainder takes the dividend's sign, so -(q*b + r) / b gives -q and -r.
      EXPECT_EQ(quotient, signedValue(q, dividendNegative != divisorNegative)) << round << " " << signs;
      EXPECT_EQ(remainder, signedValue(r, dividendNegative)) << round << " " << signs;
    }
  }
}

TEST(BigArithmeticTest, AZeroDivisorFailsAndWritesNothing) {
  BigInt quotient(5);
  BigInt remainder(6);
  // The message pointer itself is returned, and the outputs keep their earlier values 5 and 6.
  EXPECT_STREQ(BigInt::divide(BigInt(1), BigInt(0), &quotient, &remainder), kDivideByZeroMessage);
  EXPECT_EQ(quotient, BigInt(5));
  EXPECT_EQ(remainder, BigInt(6));
}

TEST(BigArithmeticTest, ModularPowers) {
  const struct {
    int64_t base;
    int64_t exponent;
    int64_t modulus;
    int64_t expected;
  } cases[] = {
      {4, 13, 497, 445},
      {-4, 13, 497, -445},  // remainders take the dividend's sign
      {-4, 1, 497, -4},
      {4, 0, 1, 1},  // an exponent of 0 gives 1 without reduction
      {1000, 1, 7, 6},
      {2, 62, INT64_MAX, int64_t{1} << 62},
      {3, 1000000, 1000000007, 64935414},
      {123456789, 987654321, 999999999989, 793320308644},
  };
  for (const auto& c : cases) {
    BigInt result;
    ASSERT_EQ(BigInt::modPow(BigInt(c.base), BigInt(c.exponent), BigInt(c.modulus), result), nullptr);
    EXPECT_EQ(result, BigInt(c.expected)) << c.base << "^" << c.exponent;
  }
  // Fermat for the prime p = 2^127 - 1: 3^p = 3 mod p.
  BigInt prime = allOnes(127);
  BigInt result;
  // Here the exponent and the modulus are the same several-word value.
  ASSERT_EQ(BigInt::modPow(BigInt(3), prime, prime, result), nullptr);
  EXPECT_EQ(result, BigInt(3));
}

TEST(BigArithmeticTest, ModularPowerFailures) {
  BigInt result(9);
  EXPECT_STREQ(BigInt::modPow(BigInt(4), BigInt(13), BigInt(0), result), kNonPositiveModuloMessage);
  EXPECT_STREQ(BigInt::modPow(BigInt(4), BigInt(13), BigInt(-5), result), kNonPositiveModuloMessage);
  EXPECT_STREQ(BigInt::modPow(BigInt(4), BigInt(-1), BigInt(497), result), kNegativeExponentMessage);
  // None of the three failures wrote to result.
  EXPECT_EQ(result, BigInt(9));
}

TEST(BigArithmeticTest, UnsignedCoresOnRawWords) {
  Words product(4);
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1: word 2 loses bit 64 and the + 1 lands in word 0.
  multiplyMagnitudes(Words{0xFFFFFFFF, 0xFFFFFFFF}, Words{0xFFFFFFFF, 0xFFFFFFFF}, product);
  EXPECT_EQ(product, (Words{1, 0, 0xFFFFFFFE, 0xFFFFFFFF}));
  Words empty;
  Words none(2, 7);
  // An empty operand gives the product 0, and every result word, preset to 7, is cleared.
  multiplyMagnitudes(empty, Words{1, 2}, none);
  EXPECT_EQ(none, (Words{0, 0}));

  const Words v = {0, 0x80000000};
  // divisionFits asks that u be longer than v, that v's top word have its top bit set, and that
  // u's top v.size() words be below v; here 0x7FFFFFFF:6 is below 0x80000000:0.
  EXPECT_TRUE(divisionFits(Words{5, 6, 0x7FFFFFFF}, v));
  EXPECT_FALSE(divisionFits(Words{5, 6, 0x80000000}, v));  // top words not below v
  EXPECT_FALSE(divisionFits(Words{5, 6, 1}, Words{0, 0x40000000}));  // v's top bit clear
  EXPECT_FALSE(divisionFits(Words{5, 0x7FFFFFFF}, v));  // no longer than v
  EXPECT_FALSE(divisionFits(Words{5, 6, 7}, Words{}));

  // (2^95 - 1) / 2^63 = 2^32 - 1 rest 2^63 - 1.
  Words u = {0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
  // The remainder 2^63 - 1 (0xFFFFFFFF, 0x7FFFFFFF) is left in u's low v.size() words, and the
  // quotient digit 0xFFFFFFFF goes in the word above.
  divideNormalized(u, v);
  EXPECT_EQ(u, (Words{0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF}));
}

}  // namespace
}  // namespace ixo
