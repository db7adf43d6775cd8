// Signed integers of any size: the arithmetic behind the big-integer natives
// (natives/big_integer_natives.h).
//
// A BigInt is the two's complement of its words, least significant first;
// the top bit of the last word is the sign. Every BigInt is normal: it has
// at least one word and no redundant top word (no 0 word above a word whose
// top bit is clear, no 0xFFFFFFFF word above a word whose top bit is set),
// so equal values have equal words.
//
// Sizes: assign takes at most kMaxBigIntWords words (2^31 bits, the range
// Java's big integers support), and multiplication, the one operation that
// can grow a value by more than a word, fails with kTooLargeMessage before
// it allocates anything when the product could need more. Sizes are
// computed in 64 bits, so no sum of word counts wraps.
//
// Division and the modular power work in process-wide scratch vectors that
// keep their largest size from call to call, so they are not reentrant:
// like the natives that call them, they run on the machine's thread only.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ixo {

inline constexpr int64_t kMaxBigIntWords = int64_t{1} << 26;

// The failures of the operations, each the message of the
// java/lang/ArithmeticException the natives raise for it.
inline constexpr const char* kDivideByZeroMessage = "BigInteger divide by zero";
inline constexpr const char* kNonPositiveModuloMessage = "non-positive modulo";
inline constexpr const char* kNegativeExponentMessage = "negative exponent";
inline constexpr const char* kTooLargeMessage = "BigInteger would overflow supported range";

class BigInt {
 public:
  // The value 0.
  BigInt() = default;
  explicit BigInt(int64_t value) { assign(value); }

  // The two's complement words (least significant first), normalised; no
  // words read as 0. False, the value unchanged, for more than
  // kMaxBigIntWords words.
  bool assign(std::span<const uint32_t> words);
  void assign(int64_t value);

  std::span<const uint32_t> words() const { return words_; }
  int32_t count() const { return static_cast<int32_t>(words_.size()); }
  bool isNegative() const { return (words_.back() >> 31) != 0; }
  bool isZero() const { return words_.size() == 1 && words_[0] == 0; }
  bool isOne() const { return words_.size() == 1 && words_[0] == 1; }
  // The bits of the value without its sign: the bit length of a
  // non-negative value.
  int64_t bitLength() const;
  bool testBit(int64_t bit) const;

  void negate();

  bool operator==(const BigInt& other) const = default;

  // product := a * b. Any of the three may be the same object.
  static const char* multiply(const BigInt& a, const BigInt& b, BigInt& product);
  // Division truncating toward zero; the remainder takes the dividend's
  // sign (7 / -2 = -3 rest 1, -7 / 2 = -3 rest -1). Either result may be
  // null or the same object as an operand. Nothing is written on failure.
  static const char* divide(const BigInt& a, const BigInt& b, BigInt* quotient, BigInt* remainder);
  // result := base ^ exponent mod modulus, by the right-to-left binary
  // method: a modulus that is not positive and a negative exponent fail;
  // an exponent of 0 gives 1 whatever the modulus. Remainders take the
  // dividend's sign, so a negative base may give a negative result. result
  // may be the same object as an operand.
  static const char* modPow(const BigInt& base, const BigInt& exponent, const BigInt& modulus, BigInt& result);

 private:
  void normalize();
  // The value of at most two words.
  int64_t toInt64() const;
  // The magnitude (top zero words allowed), negated when negative.
  void setMagnitude(std::span<const uint32_t> magnitude, bool negative);

  // Never empty, and normal after every operation (normalize asserts the
  // first; every change of the words ends in normalize).
  std::vector<uint32_t> words_{0};
};

// The unsigned cores of multiplication and division, on word vectors
// (least significant first) that the natives also hand in directly.

// product[0 .. a.size() + b.size()) := a * b, by the schoolbook method;
// product is as long as that and overlaps neither operand.
void multiplyMagnitudes(std::span<const uint32_t> a, std::span<const uint32_t> b, std::span<uint32_t> product);

// Whether divideNormalized may run on u and v: v has a word and its top bit
// set, u is longer than v, and u's top v.size() words are below v (so each
// quotient digit fits in a word).
bool divisionFits(std::span<const uint32_t> u, std::span<const uint32_t> v);

// Knuth's long division of u (m + 1 words) by v (n words) where
// divisionFits(u, v): afterwards u[n .. m] hold the quotient's digits and
// u[0 .. n - 1] the remainder. Each digit is estimated from the top two
// words of the partial remainder and v's top word; an estimate that makes
// the partial remainder negative is lowered, adding v back, until it is
// not (at most twice, as v's top bit is set).
void divideNormalized(std::span<uint32_t> u, std::span<const uint32_t> v);

}  // namespace ixo
