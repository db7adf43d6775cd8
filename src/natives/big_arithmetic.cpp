#include "natives/big_arithmetic.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

namespace ixo {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr int64_t kLowestInt64 = std::numeric_limits<int64_t>::min();

// The operands' magnitudes and the product of a multiplication.
struct MultiplicationScratch {
  std::vector<uint32_t> a;
  std::vector<uint32_t> b;
  std::vector<uint32_t> product;
};
MultiplicationScratch& multiplicationScratch() {
  static MultiplicationScratch scratch;
  return scratch;
}

// The magnitudes of a division's operands (the dividend shifted as the long
// division needs it) and of its results.
struct DivisionScratch {
  std::vector<uint32_t> dividend;
  std::vector<uint32_t> divisor;
  std::vector<uint32_t> quotient;
  std::vector<uint32_t> remainder;
};
DivisionScratch& divisionScratch() {
  static DivisionScratch scratch;
  return scratch;
}

// The working values of a modular power.
struct PowerScratch {
  BigInt power;
  BigInt accumulator;
  BigInt product;
};
PowerScratch& powerScratch() {
  static PowerScratch scratch;
  return scratch;
}

// Two's complement of the words in place: inverted, plus one.
void negateWords(std::span<uint32_t> words) {
  uint64_t carry = 1;
  for (uint32_t& word : words) {
    uint64_t sum = uint64_t{~word} + carry;
    word = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
}

// The value's magnitude, without top zero words (at least one word). A
// negative value's magnitude fits in as many words as the value, read
// unsigned.
void magnitudeOf(const BigInt& value, std::vector<uint32_t>& magnitude) {
  magnitude.assign(value.words().begin(), value.words().end());
  if (value.isNegative()) negateWords(magnitude);
  while (magnitude.size() > 1 && magnitude.back() == 0) magnitude.pop_back();
}

// Compares magnitudes without top zero words.
int compareMagnitudes(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// words <<= shift (below 32) in place; the bits shifted out of the top
// word are lost.
void shiftWordsLeft(std::span<uint32_t> words, int shift) {
  if (shift == 0) return;
  for (size_t i = words.size(); i-- > 1;) words[i] = words[i] << shift | words[i - 1] >> (32 - shift);
  words[0] <<= shift;
}

// words >>= shift (below 32) in place, unsigned.
void shiftWordsRight(std::span<uint32_t> words, int shift) {
  if (shift == 0) return;
  for (size_t i = 0; i + 1 < words.size(); ++i) words[i] = words[i] >> shift | words[i + 1] << (32 - shift);
  words.back() >>= shift;
}

// Subtracts digit * v from the partial remainder in window (v's length + 1
// words); while that leaves it negative, v is added back and the digit
// lowered. Answers the digit.
uint32_t subtractMultiple(std::span<uint32_t> window, std::span<const uint32_t> v, uint32_t digit) {
  const size_t n = v.size();
  uint64_t carry = 0;
  int64_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t product = uint64_t{digit} * v[i] + carry;
    carry = product >> 32;
    int64_t difference = int64_t{window[i]} - static_cast<uint32_t>(product) + borrow;
    window[i] = static_cast<uint32_t>(difference);
    borrow = difference >> 32;
  }
  int64_t top = int64_t{window[n]} - static_cast<int64_t>(carry) + borrow;
  while (top < 0) {
    --digit;
    uint64_t sumCarry = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t sum = uint64_t{window[i]} + v[i] + sumCarry;
      window[i] = static_cast<uint32_t>(sum);
      sumCarry = sum >> 32;
    }
    top += static_cast<int64_t>(sumCarry);
  }
  assert(top == 0);
  window[n] = 0;
  return digit;
}

// quotient and remainder := the magnitudes of dividend / divisor, both
// magnitudes without top zero words; the divisor is not 0. The dividend and
// divisor vectors are worked in.
void divideMagnitudes(DivisionScratch& scratch) {
  std::vector<uint32_t>& u = scratch.dividend;
  std::vector<uint32_t>& v = scratch.divisor;
  int order = compareMagnitudes(u, v);
  if (order < 0) {
    scratch.quotient.assign(1, 0);
    scratch.remainder.assign(u.begin(), u.end());
    return;
  }
  if (order == 0) {
    scratch.quotient.assign(1, 1);
    scratch.remainder.assign(1, 0);
    return;
  }
  if (v.size() == 1) {
    const uint64_t divisor = v[0];
    scratch.quotient.resize(u.size());
    uint64_t rest = 0;
    for (size_t i = u.size(); i-- > 0;) {
      uint64_t part = rest << 32 | u[i];
      scratch.quotient[i] = static_cast<uint32_t>(part / divisor);
      rest = part % divisor;
    }
    scratch.remainder.assign(1, static_cast<uint32_t>(rest));
    return;
  }
  // Shifting both until the divisor's top bit is set keeps the quotient and
  // makes each digit's estimate at most two too high; the dividend's extra
  // top word takes what its top word shifts out.
  const int shift = std::countl_zero(v.back());
  shiftWordsLeft(v, shift);
  u.push_back(0);
  shiftWordsLeft(u, shift);
  divideNormalized(u, v);
  const auto n = static_cast<std::ptrdiff_t>(v.size());
  scratch.remainder.assign(u.begin(), u.begin() + n);
  shiftWordsRight(scratch.remainder, shift);
  scratch.quotient.assign(u.begin() + n, u.end());
}

}  // namespace

bool BigInt::assign(std::span<const uint32_t> words) {
  if (static_cast<uint64_t>(words.size()) > static_cast<uint64_t>(kMaxBigIntWords)) return false;
  if (words.empty()) {
    words_.assign(1, 0);
  } else {
    words_.assign(words.begin(), words.end());
    normalize();
  }
  return true;
}

void BigInt::assign(int64_t value) {
  auto bits = static_cast<uint64_t>(value);
  words_.assign({static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)});
  normalize();
}

int64_t BigInt::bitLength() const {
  uint32_t top = isNegative() ? ~words_.back() : words_.back();
  return 32 * (int64_t{count()} - 1) + std::bit_width(top);
}

bool BigInt::testBit(int64_t bit) const {
  if (bit >= 32 * int64_t{count()}) return isNegative();
  return ((words_[static_cast<size_t>(bit / 32)] >> (bit % 32)) & 1) != 0;
}

void BigInt::negate() {
  bool wasNegative = isNegative();
  negateWords(words_);
  // Only the most negative value of its width stays negative: its magnitude
  // needs one more word.
  if (wasNegative && isNegative()) words_.push_back(0);
  normalize();
}

void BigInt::normalize() {
  assert(!words_.empty());
  while (words_.size() > 1) {
    uint32_t top = words_.back();
    bool belowIsNegative = (words_[words_.size() - 2] >> 31) != 0;
    if (top != (belowIsNegative ? kAllOnes : 0)) break;
    words_.pop_back();
  }
}

void BigInt::setMagnitude(std::span<const uint32_t> magnitude, bool negative) {
  words_.assign(magnitude.begin(), magnitude.end());
  words_.push_back(0);
  if (negative) negateWords(words_);
  normalize();
}

const char* BigInt::multiply(const BigInt& a, const BigInt& b, BigInt& product) {
  if (int64_t{a.count()} + b.count() > kMaxBigIntWords) return kTooLargeMessage;
  MultiplicationScratch& scratch = multiplicationScratch();
  magnitudeOf(a, scratch.a);
  magnitudeOf(b, scratch.b);
  scratch.product.resize(scratch.a.size() + scratch.b.size());
  multiplyMagnitudes(scratch.a, scratch.b, scratch.product);
  product.setMagnitude(scratch.product, a.isNegative() != b.isNegative());
  return nullptr;
}

const char* BigInt::divide(const BigInt& a, const BigInt& b, BigInt* quotient, BigInt* remainder) {
  if (b.isZero()) return kDivideByZeroMessage;
  const bool quotientNegative = a.isNegative() != b.isNegative();
  const bool remainderNegative = a.isNegative();
  if (a.count() <= 2 && b.count() <= 2) {
    int64_t x = a.toInt64();
    int64_t y = b.toInt64();
    // The lowest value would overflow x / -1; it takes the general path.
    if (x != kLowestInt64 && y != kLowestInt64) {
      if (remainder != nullptr) remainder->assign(x % y);
      if (quotient != nullptr) quotient->assign(x / y);
      return nullptr;
    }
  }
  DivisionScratch& scratch = divisionScratch();
  magnitudeOf(a, scratch.dividend);
  magnitudeOf(b, scratch.divisor);
  divideMagnitudes(scratch);
  if (remainder != nullptr) remainder->setMagnitude(scratch.remainder, remainderNegative);
  if (quotient != nullptr) quotient->setMagnitude(scratch.quotient, quotientNegative);
  return nullptr;
}

const char* BigInt::modPow(const BigInt& base, const BigInt& exponent, const BigInt& modulus, BigInt& result) {
  if (modulus.isNegative() || modulus.isZero()) return kNonPositiveModuloMessage;
  if (exponent.isNegative()) return kNegativeExponentMessage;
  if (exponent.isOne()) return divide(base, modulus, nullptr, &result);
  PowerScratch& scratch = powerScratch();
  // factor := factor * by mod modulus.
  auto multiplyInto = [&](BigInt& factor, const BigInt& by) {
    const char* failure = multiply(factor, by, scratch.product);
    return failure != nullptr ? failure : divide(scratch.product, modulus, nullptr, &factor);
  };
  scratch.power = base;
  scratch.accumulator.assign(int64_t{1});
  const int64_t bits = exponent.bitLength();
  for (int64_t bit = 0; bit < bits; ++bit) {
    const char* failure = exponent.testBit(bit) ? multiplyInto(scratch.accumulator, scratch.power) : nullptr;
    // The square after the top bit would go unused.
    if (failure == nullptr && bit + 1 < bits) failure = multiplyInto(scratch.power, scratch.power);
    if (failure != nullptr) return failure;
  }
  result = scratch.accumulator;
  return nullptr;
}

int64_t BigInt::toInt64() const {
  assert(count() <= 2);
  if (count() == 1) return static_cast<int32_t>(words_[0]);
  return static_cast<int64_t>(uint64_t{words_[1]} << 32 | words_[0]);
}

void multiplyMagnitudes(std::span<const uint32_t> a, std::span<const uint32_t> b, std::span<uint32_t> product) {
  assert(product.size() == a.size() + b.size());
  std::fill(product.begin(), product.end(), 0);
  // The shorter operand drives the outer loop: fewer carries to store.
  if (a.size() > b.size()) std::swap(a, b);
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t k = 0; k < b.size(); ++k) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
      uint64_t sum = uint64_t{a[i]} * b[k] + product[i + k] + carry;
      product[i + k] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[i + b.size()] = static_cast<uint32_t>(carry);
  }
}

bool divisionFits(std::span<const uint32_t> u, std::span<const uint32_t> v) {
  if (v.empty() || (v.back() >> 31) == 0 || u.size() <= v.size()) return false;
  std::span<const uint32_t> top = u.last(v.size());
  for (size_t i = v.size(); i-- > 0;) {
    if (top[i] != v[i]) return top[i] < v[i];
  }
  return false;
}

void divideNormalized(std::span<uint32_t> u, std::span<const uint32_t> v) {
  assert(divisionFits(u, v));
  const size_t n = v.size();
  const uint64_t top = v[n - 1];
  // Each partial remainder stays below v, so its top word is at most v's
  // and the estimate fits in a word.
  for (size_t j = u.size() - 1; j >= n; --j) {
    uint32_t digit = u[j] == top ? kAllOnes : static_cast<uint32_t>((uint64_t{u[j]} << 32 | u[j - 1]) / top);
    if (digit != 0) digit = subtractMultiple(u.subspan(j - n, n + 1), v, digit);
    u[j] = digit;
  }
}

}  // namespace ixo
