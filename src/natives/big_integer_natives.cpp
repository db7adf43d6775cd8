#include "natives/big_integer_natives.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "natives/big_arithmetic.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

constexpr ByteView kNoMessage = classlib::name("");

// The primes below 256: the trial divisors, and the Miller-Rabin bases in
// the order the rounds take them.
constexpr std::array<int32_t, 54> kSmallPrimes = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,
    67,  71,  73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151,
    157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251,
};

// Miller-Rabin rounds by the candidate's bit length: the first row whose
// bound is not below it. Doubled for a certainty above 80.
struct RoundsRow {
  int32_t bits;
  int32_t rounds;
};
constexpr RoundsRow kRoundsByBits[] = {
    {100, 27}, {150, 18}, {200, 15}, {250, 12}, {300, 9},  {350, 8},
    {400, 7},  {500, 6},  {600, 5},  {800, 4},  {1250, 3}, {std::numeric_limits<int32_t>::max(), 2},
};
constexpr int32_t kDoubledRoundsCertainty = 80;

// Element v + kCacheOffset of the small-value cache holds the number v.
constexpr int32_t kCacheOffset = 100;

// The operations of nativeBigIntOperate.
enum Operation : uint32_t { kMultiply = 0, kDivide = 1, kModPow = 2 };

// Raises java/lang/ArithmeticException with the arithmetic's failure text;
// answers false.
bool raiseArithmetic(const char* failure) {
  raisePending(kArithmeticException, ByteView(failure));
  return false;
}

// True when there is no failure; else false after raising it.
bool succeeded(const char* failure) { return failure == nullptr || raiseArithmetic(failure); }

// Raises the exception without a message; answers false.
bool raise(ByteView className) {
  raisePending(className, kNoMessage);
  return false;
}

// --- The language objects ---

enum class Shape { kWordVector, kSmallOrVector };
constexpr ByteView kIntArrayDescriptor = classlib::name("[I");
constexpr ByteView kIntDescriptor = classlib::name("I");

// The body of a number of the shape; null after raising.
uint32_t* numberBody(uint32_t object, Shape shape) {
  uint32_t* body = checkedObjectBody(object);
  if (body == nullptr) {
    raise(kNullPointerException);
    return nullptr;
  }
  const bool wordVector = shape == Shape::kWordVector;
  const ClassRecord* record = bodyClass(body);
  if (record == nullptr || record->instanceSlotCount < 2 ||
      !sameText(instanceSlotDescriptor(record, 0), wordVector ? kIntArrayDescriptor : kIntDescriptor) ||
      !sameText(instanceSlotDescriptor(record, 1), wordVector ? kIntDescriptor : kIntArrayDescriptor)) {
    raise(kIllegalArgumentException);
    return nullptr;
  }
  return body;
}

// The elements of an int[] of which the caller uses the first `count`
// (computed by the caller in 64 bits); null after raising.
uint32_t* intElements(uint32_t array, int64_t count) {
  uint32_t* body = checkedObjectBody(array);
  if (body == nullptr) {
    raise(kNullPointerException);
    return nullptr;
  }
  if (!isArrayBody(body) || arrayHeader(body)->typeCode != kTypeInt) {
    raise(kIllegalArgumentException);
    return nullptr;
  }
  if (count < 0 || count > arrayHeader(body)->length) {
    raise(kArrayIndexOutOfBoundsException);
    return nullptr;
  }
  return arrayElements<uint32_t>(body);
}

// value := the first count words of the array; false after raising.
bool readWords(uint32_t array, int32_t count, BigInt& value) {
  const uint32_t* words = intElements(array, count);
  if (words == nullptr) return false;
  return value.assign({words, static_cast<size_t>(count)}) || raiseArithmetic(kTooLargeMessage);
}

bool readWordVector(uint32_t object, BigInt& value) {
  const uint32_t* body = numberBody(object, Shape::kWordVector);
  if (body == nullptr) return false;
  const auto used = static_cast<int32_t>(body[2]);
  if (used != 0) return readWords(body[1], used, value);
  value.assign(int64_t{0});
  return true;
}

bool readSmallOrVector(uint32_t object, BigInt& value) {
  const uint32_t* body = numberBody(object, Shape::kSmallOrVector);
  if (body == nullptr) return false;
  const auto small = static_cast<int32_t>(body[1]);
  if (body[2] != 0) return readWords(body[2], small, value);
  value.assign(int64_t{small});
  return true;
}

// Stores the value into a word vector; false after raising.
bool writeWordVector(uint32_t object, const BigInt& value) {
  uint32_t* body = numberBody(object, Shape::kWordVector);
  if (body == nullptr) return false;
  const int32_t count = value.count();
  uint32_t array = body[1];
  uint32_t* arrayBody = checkedObjectBody(array);
  if (arrayBody == nullptr || !isArrayBody(arrayBody) || arrayHeader(arrayBody)->typeCode != kTypeInt ||
      arrayHeader(arrayBody)->length < count) {
    // One word to spare, for a result that grows by a carry next time.
    if (!pushNativeRoot(object)) return false;
    array = newArray(kTypeInt, count + 1);
    popNativeRoot();
    if (array == 0) return false;
    body = objectBody(object);
    body[1] = array;
  }
  std::copy(value.words().begin(), value.words().end(), arrayElements<uint32_t>(objectBody(array)));
  body[2] = static_cast<uint32_t>(count);
  return true;
}

// Whether the small-value cache is an object array that holds every small
// prime; false after raising.
bool checkCache(uint32_t cache) {
  uint32_t* body = checkedObjectBody(cache);
  if (body == nullptr) return raise(kNullPointerException);
  if (!isArrayBody(body) || arrayHeader(body)->typeCode != kTypeObject) return raise(kIllegalArgumentException);
  if (arrayHeader(body)->length <= kSmallPrimes.back() + kCacheOffset) return raise(kArrayIndexOutOfBoundsException);
  return true;
}

// value := the small prime p from a checked cache; false after raising.
bool readCachedPrime(uint32_t cache, int32_t p, BigInt& value) {
  return readSmallOrVector(arrayElements<uint32_t>(objectBody(cache))[p + kCacheOffset], value);
}

// --- Natives ---

// Scratch of the natives that work on arrays directly: a product, which the
// result array may overlap, and a divisor, which may be the dividend's array.
std::vector<uint32_t>& arrayScratch() {
  static std::vector<uint32_t> scratch;
  return scratch;
}

// (result int[], a int[], a's length, b int[], b's length):
// result[0 .. a's length + b's length) := the product of the unsigned
// magnitudes a[0 .. a's length) and b[0 .. b's length).
uint32_t nativeBigIntMultiply(uint32_t* args) {
  const auto aLength = static_cast<int32_t>(args[2]);
  const auto bLength = static_cast<int32_t>(args[4]);
  const uint32_t* a = intElements(args[1], aLength);
  const uint32_t* b = a == nullptr ? nullptr : intElements(args[3], bLength);
  uint32_t* result = b == nullptr ? nullptr : intElements(args[0], int64_t{aLength} + bLength);
  if (result == nullptr) return 0;
  std::vector<uint32_t>& product = arrayScratch();
  product.resize(static_cast<size_t>(aLength) + static_cast<size_t>(bLength));
  multiplyMagnitudes({a, static_cast<size_t>(aLength)}, {b, static_cast<size_t>(bLength)}, product);
  std::copy(product.begin(), product.end(), result);
  return 0;
}

// (u int[], top index m, v int[], v's length n): the long division of
// u[0 .. m] by v[0 .. n), v's top bit set and u's top n words below v;
// afterwards u[n .. m] hold the quotient's digits and u[0 .. n) the
// remainder. Nothing happens for m < n.
uint32_t nativeBigIntDivide(uint32_t* args) {
  const auto top = static_cast<int32_t>(args[1]);
  const auto n = static_cast<int32_t>(args[3]);
  uint32_t* u = intElements(args[0], int64_t{top} + 1);
  const uint32_t* v = u == nullptr ? nullptr : intElements(args[2], n);
  if (v == nullptr) return 0;
  std::vector<uint32_t>& divisor = arrayScratch();
  divisor.assign(v, v + n);
  if (std::all_of(divisor.begin(), divisor.end(), [](uint32_t word) { return word == 0; })) {
    return raiseArithmetic(kDivideByZeroMessage);
  }
  if (top < n) return 0;
  std::span<uint32_t> dividend(u, static_cast<size_t>(top) + 1);
  if (!divisionFits(dividend, divisor)) return raise(kIllegalArgumentException);
  divideNormalized(dividend, divisor);
  return 0;
}

// (base, exponent, modulus: word vectors): base := base ^ exponent mod
// modulus.
uint32_t nativeBigIntModPow(uint32_t* args) {
  BigInt base;
  BigInt exponent;
  BigInt modulus;
  if (!readWordVector(args[0], base) || !readWordVector(args[1], exponent) || !readWordVector(args[2], modulus)) {
    return 0;
  }
  if (succeeded(BigInt::modPow(base, exponent, modulus, base))) writeWordVector(args[0], base);
  return 0;
}

// (a, b, c, d: word vectors; operation): kMultiply c := a * b;
// kDivide c := a / b and d := a mod b; kModPow d := a ^ b mod c. d is
// written back for a product too, unchanged.
uint32_t nativeBigIntOperate(uint32_t* args) {
  const uint32_t operation = args[4];
  if (operation > kModPow) return raise(kIllegalArgumentException);
  std::array<BigInt, 4> values;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!readWordVector(args[i], values[i])) return 0;
  }
  auto& [a, b, c, d] = values;
  const char* failure = operation == kMultiply ? BigInt::multiply(a, b, c)
                        : operation == kDivide ? BigInt::divide(a, b, &c, &d)
                                               : BigInt::modPow(a, b, c, d);
  if (!succeeded(failure) || (operation != kModPow && !writeWordVector(args[2], c))) return 0;
  writeWordVector(args[3], d);
  return 0;
}

// (candidate: small-or-vector, small-value cache) -> 1 when the candidate is
// one of the small primes, -1 when one of them divides it, else 0.
uint32_t nativeBigIntTrialDivision(uint32_t* args) {
  BigInt candidate;
  BigInt prime;
  BigInt remainder;
  if (!readSmallOrVector(args[0], candidate) || !checkCache(args[1])) return 0;
  for (int32_t p : kSmallPrimes) {
    if (candidate == BigInt(p)) return 1;
    if (!readCachedPrime(args[1], p, prime) || !succeeded(BigInt::divide(candidate, prime, nullptr, &remainder))) {
      return 0;
    }
    if (remainder.isZero()) return static_cast<uint32_t>(-1);
  }
  return 0;
}

int32_t millerRabinRounds(int32_t bits, int32_t certainty) {
  const RoundsRow* row = std::find_if(std::begin(kRoundsByBits), std::end(kRoundsByBits),
                                      [bits](const RoundsRow& candidate) { return bits <= candidate.bits; });
  const int32_t rounds = row->rounds * (certainty > kDoubledRoundsCertainty ? 2 : 1);
  return std::min(rounds, static_cast<int32_t>(kSmallPrimes.size()));
}

// (n, n - 1, d: small-or-vector; s, bit length of n; small-value cache;
// certainty) -> 1 when n passes the Miller-Rabin rounds for
// n - 1 = d * 2^s, 0 when one proves it composite.
uint32_t nativeBigIntMillerRabin(uint32_t* args) {
  BigInt n;
  BigInt nMinus1;
  BigInt d;
  if (!readSmallOrVector(args[0], n) || !readSmallOrVector(args[1], nMinus1) || !readSmallOrVector(args[2], d)) {
    return 0;
  }
  const auto s = static_cast<int32_t>(args[3]);
  // 2^s divides n - 1, so s is below n's bit length; a larger s would only
  // make the rounds square on and on.
  if (s < 0 || s > n.bitLength()) return raise(kIllegalArgumentException);
  if (!checkCache(args[5])) return 0;
  const int32_t rounds = millerRabinRounds(static_cast<int32_t>(args[4]), static_cast<int32_t>(args[6]));
  BigInt base;
  BigInt x;
  BigInt square;
  for (int32_t round = 0; round < rounds; ++round) {
    if (!readCachedPrime(args[5], kSmallPrimes[round], base) || !succeeded(BigInt::modPow(base, d, n, x))) return 0;
    if (x.isOne()) continue;
    // The round passes when one of x, x^2, ..., x^(2^s) is n - 1, and fails
    // at a 1 before it: modulo a prime, 1 has no square roots but 1 and
    // n - 1.
    for (int32_t step = 0; step < s; ++step) {
      if (x.isOne()) return 0;
      if (x == nMinus1) break;
      if (!succeeded(BigInt::multiply(x, x, square)) || !succeeded(BigInt::divide(square, n, nullptr, &x))) return 0;
    }
    if (!(x == nMinus1)) return 0;
  }
  return 1;
}

constexpr NativeMethodEntry kBigIntegerNatives[] = {
    {0x0cccb694, nativeBigIntMultiply, "([I[II[II)V", kStaticNative},
    {0x0cccd755, nativeBigIntDivide, "([II[II)V", kStaticNative},
    {0x0cccddec, nativeBigIntModPow, "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;)V", kStaticNative},
    {0x0ccc6300, nativeBigIntOperate,
     "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;I)V", kStaticNative},
    {0xca13de6a, nativeBigIntTrialDivision, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0xca13559b, nativeBigIntMillerRabin,
     "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;IILjava/lang/Object;I)I", kStaticNative},
};

}  // namespace

NativeRows bigIntegerNatives() { return kBigIntegerNatives; }

}  // namespace ixo
