#include "natives/number_natives.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/buffer.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/base/word_orders.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/start/program_entry.h"

namespace ixo {

namespace {

// ---- Bit patterns ----

constexpr uint64_t kDoubleMagnitude = 0x7FFFFFFF'FFFFFFFF;
constexpr uint64_t kDoubleInfinity = 0x7FF00000'00000000;
constexpr uint64_t kCanonicalDoubleNaN = 0x7FF80000'00000000;
constexpr uint32_t kFloatMagnitude = 0x7FFFFFFF;
constexpr uint32_t kFloatInfinity = 0x7F800000;
constexpr uint32_t kCanonicalFloatNaN = 0x7FC00000;

// The pattern, or the canonical NaN for every NaN pattern (all exponent
// bits set and a non-zero mantissa: a magnitude above infinity's).
uint64_t canonicalDouble(uint64_t bits) {
  return (bits & kDoubleMagnitude) > kDoubleInfinity ? kCanonicalDoubleNaN : bits;
}
uint32_t canonicalFloat(uint32_t bits) {
  return (bits & kFloatMagnitude) > kFloatInfinity ? kCanonicalFloatNaN : bits;
}

// ---- Powers of ten ----

// The powers that doubles hold exactly: one multiplication or division by
// them rounds once.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int32_t kLastExactPower = 22;
// Exponents beyond this give 0 or infinity for every significand the
// parsers make (at most 19 digits); scaling a finite double into [1, 10)
// takes at most 324.
constexpr int32_t kExponentLimit = 400;

// 10^n for 0 <= n <= kExponentLimit (infinity from 309 on).
double powerOfTen(int32_t n) {
  assert(n >= 0 && n <= kExponentLimit);
  return n <= kLastExactPower ? kExactPowersOfTen[n] : std::pow(10.0, n);
}

// value * 10^exponent for |exponent| <= kExponentLimit. A power beyond the
// range of doubles goes in two steps, so that 4.9e-324 scaled by 10^324
// or 1e19 by 10^-340 keeps its digits.
double timesPowerOfTen(double value, int32_t exponent) {
  if (exponent > 300) return value * 1e300 * powerOfTen(exponent - 300);
  if (exponent < -300) return value * 1e-300 / powerOfTen(-exponent - 300);
  return exponent >= 0 ? value * powerOfTen(exponent) : value / powerOfTen(-exponent);
}

// significand * 10^exponent for a significand >= 0; a fractional exponent
// (the lenient parser's "1e1.5") takes its fractional part through pow.
double decimalValue(double significand, double exponent) {
  if (significand == 0) return 0;
  if (!(std::fabs(exponent) <= kExponentLimit)) return exponent > 0 ? HUGE_VAL : 0.0;
  double whole = std::floor(exponent);
  if (whole != exponent) significand *= std::pow(10.0, exponent - whole);
  // |whole| <= kExponentLimit after the test above: the conversion is exact.
  return timesPowerOfTen(significand, static_cast<int32_t>(whole));
}

// ---- Reading decimal numbers ----

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as read: its value is significand * 10^scale, negated
// when negative. The significand keeps the first 19 significant digits;
// a further integer digit only moves the point (scale + 1) and a further
// fraction digit is dropped, which changes the value by less than the
// precision of a double.
struct DecimalScan {
  // Below it, one more digit still fits into the significand.
  static constexpr uint64_t kRoomForDigit = 1'000'000'000'000'000'000;

  uint64_t significand = 0;
  int64_t scale = 0;
  bool negative = false;
  // Digits read, integer and fraction digits together.
  int32_t digits = 0;
  // Where the reading stopped.
  int32_t end = 0;

  void addDigit(char c, bool fraction) {
    ++digits;
    if (significand < kRoomForDigit) {
      significand = significand * 10 + static_cast<uint64_t>(c - '0');
      if (fraction) --scale;
    } else if (!fraction) {
      ++scale;
    }
  }
  // The value times 10^exponent, rounded once where the powers allow.
  double value(double exponent = 0) const {
    double magnitude = decimalValue(static_cast<double>(significand), static_cast<double>(scale) + exponent);
    return negative ? -magnitude : magnitude;
  }
};

// Reads digits from the position on; with `grouping`, ',' among them is
// skipped. Answers where they end.
int32_t readDigits(ByteView text, int32_t position, bool fraction, bool grouping, DecimalScan& scan) {
  for (; position < text.length; ++position) {
    char c = text.text[position];
    if (isDigit(c)) {
      scan.addDigit(c, fraction);
    } else if (!grouping || c != ',') {
      break;
    }
  }
  return position;
}

// The lenient reading from the position on: blanks, a sign, digits with
// ',' skipped, and a '.' with fraction digits.
DecimalScan parseDecimal(ByteView text, int32_t position) {
  DecimalScan scan;
  while (position < text.length && text.text[position] == ' ') ++position;
  if (position < text.length && (text.text[position] == '-' || text.text[position] == '+')) {
    scan.negative = text.text[position++] == '-';
  }
  position = readDigits(text, position, false, true, scan);
  if (position < text.length && text.text[position] == '.') position = readDigits(text, position + 1, true, false, scan);
  scan.end = position;
  return scan;
}

// The strict reading from the position on: a sign with something after
// it, digits, and a '.' with fraction digits when a fraction is allowed.
// False when a '.' comes without a fraction allowed or no digit was read.
bool parseDecimalStrict(ByteView text, int32_t position, bool fractionAllowed, DecimalScan& scan) {
  if (position < text.length && (text.text[position] == '-' || text.text[position] == '+')) {
    scan.negative = text.text[position++] == '-';
    if (position == text.length) return false;
  }
  position = readDigits(text, position, false, false, scan);
  if (position < text.length && text.text[position] == '.') {
    if (!fractionAllowed) return false;
    position = readDigits(text, position + 1, true, false, scan);
  }
  scan.end = position;
  return scan.digits > 0;
}

// ---- Rounding decimal text to the nearest double ----

// A decimal number as 0.digits * 10^exponent, the digits without leading
// zeros, for one correctly rounded conversion. Only the first
// kKeptDigits digits are kept: a double and each midpoint between two
// doubles take at most 767 significant digits, so beyond them only
// whether a non-zero digit follows can matter; a kept '1' stands for it.
struct SignificantDigits {
  static constexpr int32_t kKeptDigits = 800;

  char digits[kKeptDigits + 1];
  int32_t count = 0;
  int64_t exponent = 0;
  bool nonZeroDropped = false;

  void add(char c) {
    if (count < kKeptDigits) {
      digits[count++] = c;
    } else if (c != '0') {
      nonZeroDropped = true;
    }
  }
};

// An exponent beyond this magnitude gives 0 or infinity whatever digits
// come with it; clamping to it keeps the sums below in range for any text
// length.
constexpr int64_t kExponentClamp = 1'000'000'000;
// 0.d * 10^e for a first digit d > 0 is at least 10^(e-1), beyond the
// largest double for e > 309, and below 10^e, under half the smallest
// subnormal for e < -324.
constexpr int64_t kOverflowExponent = 309;
constexpr int64_t kUnderflowExponent = -324;

// The significant digits of the strict text's digits, point and exponent
// (already checked: text[0, end) is the number, `exponent` what follows
// its exponent mark).
SignificantDigits significantDigits(ByteView text, int32_t end, const DecimalScan& exponent) {
  SignificantDigits number;
  bool fraction = false;
  for (int32_t i = 0; i < end; ++i) {
    char c = text.text[i];
    if (c == '.') {
      fraction = true;
    } else if (isDigit(c)) {
      if (number.count == 0 && c == '0') {
        if (fraction) --number.exponent;
        continue;
      }
      if (!fraction) ++number.exponent;
      number.add(c);
    }
  }
  // The exponent's first 19 digits; more, or a larger value, clamp.
  int64_t power = exponent.scale > 0 || exponent.significand > kExponentClamp
                      ? kExponentClamp
                      : static_cast<int64_t>(exponent.significand);
  number.exponent += exponent.negative ? -power : power;
  return number;
}

// The double nearest to the digits (ties to even), with its sign.
double nearestDouble(SignificantDigits& number, bool negative) {
  double magnitude = 0;
  if (number.count > 0 && number.exponent > kOverflowExponent) {
    magnitude = HUGE_VAL;
  } else if (number.count > 0 && number.exponent >= kUnderflowExponent) {
    if (number.nonZeroDropped) number.digits[number.count++] = '1';
    char text[SignificantDigits::kKeptDigits + 16];
    char* end = std::copy(number.digits, number.digits + number.count, text);
    *end++ = 'e';
    // Both within a few thousand of 0 here: the difference fits an int32.
    end = std::to_chars(end, text + sizeof text, static_cast<int32_t>(number.exponent - number.count)).ptr;
    // Out of range leaves the value as it is: the exponent tells which side.
    if (std::from_chars(text, end, magnitude).ec == std::errc::result_out_of_range) {
      magnitude = number.exponent > 0 ? HUGE_VAL : 0.0;
    }
  }
  return negative ? -magnitude : magnitude;
}

bool isExponentMark(ByteView text, int32_t position) {
  return position < text.length && (text.text[position] == 'e' || text.text[position] == 'E');
}

// The value of a letter or digit as a digit of radix 36; -1 for others.
int32_t digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// ---- Writing doubles ----

constexpr double kRoundingTerm = 0.5555555555;
// Fixed form by default strictly between these.
constexpr double kFixedLow = 0x1p-50;
constexpr double kFixedHigh = 0x1p60;
// Fixed form at all only below this: the integer part (rounded up by less
// than 1) must fit an int64.
constexpr double kFixedLimit = 0x1p62;

// A magnitude's digits in fixed form.
struct FixedDigits {
  int64_t integer = 0;
  // Fraction digits as characters; the first `count` are written.
  char fraction[kMaxFractionDigits] = {};
  int32_t count = 0;
};

// The magnitude (below kFixedLimit) rounded at `digits` fraction digits
// unless kNoRounding, with the fraction trimmed after the rounding when
// kTrimFraction (so 1.5 stays "1.5" and 0.29999999999999999 becomes
// "0.3"), and one digit at least when kFractionDigit.
FixedDigits fixedDigits(double magnitude, int32_t digits, uint32_t flags) {
  assert(digits >= 0 && digits <= kMaxFractionDigits);
  if ((flags & kNoRounding) == 0) magnitude += kRoundingTerm / powerOfTen(digits);
  assert(magnitude >= 0 && magnitude < 0x1p63);
  FixedDigits result;
  result.integer = static_cast<int64_t>(magnitude);
  double rest = magnitude - static_cast<double>(result.integer);
  for (int32_t i = 0; i < std::max(digits, 1); ++i) {
    rest *= 10;
    // rest lies in [0, 10): the conversion is defined.
    int32_t digit = std::min(9, static_cast<int32_t>(rest));
    result.fraction[i] = static_cast<char>('0' + digit);
    rest -= digit;
  }
  result.count = digits;
  if ((flags & kTrimFraction) != 0) {
    while (result.count > 0 && result.fraction[result.count - 1] == '0') --result.count;
  }
  if (result.count == 0 && (flags & kFractionDigit) != 0) result.count = 1;
  return result;
}

// Writes the decimal digits of a non-negative value; answers their count.
int32_t writeUnsigned(char* out, uint64_t value) {
  char reversed[20];
  int32_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::reverse_copy(reversed, reversed + n, out);
  return n;
}

int32_t decimalDigitCount(uint64_t value) {
  char scratch[20];
  return writeUnsigned(scratch, value);
}

// What the writers below answer for a text that the width cannot hold;
// formatDouble then fills the width with '#'.
constexpr int32_t kNoFit = -1;

// "NaN" or an infinity's text.
int32_t writeSpecial(char* out, int32_t width, ByteView text) {
  if (width != 0 && width < text.length) return kNoFit;
  std::copy(text.text, text.text + text.length, out);
  return text.length;
}

// The length of the fixed text without padding.
int32_t fixedLength(bool negative, const FixedDigits& digits) {
  return (negative ? 1 : 0) + decimalDigitCount(static_cast<uint64_t>(digits.integer)) +
         (digits.count > 0 ? digits.count + 1 : 0);
}

// Sign, integer digits and fraction, padded to the width: blanks before
// the sign, or '0's after it with kPadWithZeros.
int32_t writeFixed(char* out, int32_t width, bool negative, const FixedDigits& digits, uint32_t flags) {
  int32_t padding = std::max(0, width - fixedLength(negative, digits));
  char* at = out;
  if ((flags & kPadWithZeros) == 0) at = std::fill_n(at, padding, ' ');
  if (negative) *at++ = '-';
  if ((flags & kPadWithZeros) != 0) at = std::fill_n(at, padding, '0');
  at += writeUnsigned(at, static_cast<uint64_t>(digits.integer));
  if (digits.count > 0) {
    *at++ = '.';
    at = std::copy(digits.fraction, digits.fraction + digits.count, at);
  }
  return static_cast<int32_t>(at - out);
}

// Fixed form of x (|x| below kFixedLimit). A text wider than the width
// gives up fraction digits with kTrimFraction, rounded again at each
// shorter count.
int32_t formatFixed(char* out, int32_t width, int32_t digits, uint32_t flags, double x) {
  bool negative = x < 0;
  for (int32_t count = digits;; --count) {
    FixedDigits fixed = fixedDigits(std::fabs(x), count, flags);
    if (width == 0 || fixedLength(negative, fixed) <= width) return writeFixed(out, width, negative, fixed, flags);
    if ((flags & kTrimFraction) == 0 || count == 0) return kNoFit;
  }
}

// Exponent form of a finite x other than 0: the mantissa in [1, 10) in
// fixed form, then "E", the sign and the exponent's digits.
int32_t formatExponent(char* out, int32_t width, int32_t digits, uint32_t flags, double x) {
  double magnitude = std::fabs(x);
  // log10 of a finite, non-zero double lies within [-324, 309]: the
  // conversion is defined. It is exact at the powers of ten; elsewhere an
  // estimate one off is put right by the scaling below.
  int32_t exponent = static_cast<int32_t>(std::floor(std::log10(magnitude)));
  double mantissa = timesPowerOfTen(magnitude, -exponent);
  if (mantissa >= 10) {
    mantissa /= 10;
    ++exponent;
  } else if (mantissa < 1) {
    mantissa *= 10;
    --exponent;
  }
  // A mantissa that the rounding carries to 10 belongs to the next
  // exponent: 9.9999999999999e20 is "1.0E+21", never "10.0E+20".
  if ((flags & kNoRounding) == 0 && mantissa + kRoundingTerm / powerOfTen(digits) >= 10) {
    mantissa /= 10;
    ++exponent;
  }
  char exponentText[8] = {'E', exponent < 0 ? '-' : '+'};
  int32_t exponentLength = 2 + writeUnsigned(exponentText + 2, static_cast<uint64_t>(std::abs(exponent)));
  int32_t mantissaWidth = 0;
  if (width > 0) {
    mantissaWidth = width - exponentLength;
    if (mantissaWidth < 1) return kNoFit;
  }
  int32_t length = formatFixed(out, mantissaWidth, digits, flags | kFixedForm | kFractionDigit,
                               x < 0 ? -mantissa : mantissa);
  if (length == kNoFit) return kNoFit;
  std::copy(exponentText, exponentText + exponentLength, out + length);
  return length + exponentLength;
}

bool useFixedForm(double x, int32_t digits, uint32_t flags) {
  double magnitude = std::fabs(x);
  if (magnitude >= kFixedLimit) return false;
  if (x == 0 || (flags & kFixedForm) != 0) return true;
  if ((flags & kExponentForm) != 0 || magnitude <= kFixedLow || magnitude >= kFixedHigh) return false;
  // Below 1 and no digit among the first fraction digits: the exponent
  // form shows the value.
  return magnitude >= 1 || magnitude * powerOfTen(digits == 0 ? 20 : digits) >= 1;
}

// ---- The natives' text: char arrays ----

constexpr uint32_t kFormatFailed = static_cast<uint32_t>(-1);

// The low bytes of the current char-array argument. Natives run on the
// system thread only, so one buffer serves them all; it grows and never
// shrinks.
ByteBuffer& numberScratch() {
  static ByteBuffer* buffer = new ByteBuffer;
  return *buffer;
}

// The body of a live char array; null for anything else.
uint32_t* charArrayBody(uint32_t array) {
  uint32_t* body = checkedObjectBody(array);
  return body != nullptr && isArrayBody(body) && arrayHeader(body)->typeCode == kTypeChar ? body : nullptr;
}

enum class TextFault { kNone, kNoArray, kEmpty, kOutside, kNoMemory };

// The low bytes of array[offset, offset + length) in the number scratch.
TextFault readText(uint32_t array, int32_t offset, int32_t length, ByteView& text) {
  uint32_t* body = charArrayBody(array);
  if (body == nullptr) return TextFault::kNoArray;
  if (length <= 0) return TextFault::kEmpty;
  if (offset < 0 || int64_t{offset} + length > arrayHeader(body)->length) return TextFault::kOutside;
  auto* bytes = static_cast<char*>(numberScratch().reserve(static_cast<uint32_t>(length)));
  if (bytes == nullptr) return TextFault::kNoMemory;
  const WCHAR* chars = arrayElements<WCHAR>(body) + offset;
  for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(chars[i] & 0xFF);
  text = ByteView(bytes, length, false);
  return TextFault::kNone;
}

// readText for the strict natives: false after raising.
bool charArrayArgument(uint32_t array, int32_t offset, int32_t length, ByteView& text) {
  switch (readText(array, offset, length, text)) {
    case TextFault::kNone:
      return true;
    case TextFault::kNoArray:
      raisePending(kNullPointerException, ByteView());
      break;
    case TextFault::kEmpty:
      raisePending(kNumberFormatException, ByteView());
      break;
    case TextFault::kOutside:
      raisePending(kArrayIndexOutOfBoundsException, ByteView());
      break;
    case TextFault::kNoMemory:
      raisePending(kOutOfMemoryError, ByteView());
      break;
  }
  return false;
}

// The characters of a char array from an offset on.
struct CharRoom {
  WCHAR* chars = nullptr;
  int32_t room = 0;
};

// False after raising ArrayIndexOutOfBoundsException: no char array, or an
// offset outside it. Valid until the next allocation.
bool checkCharArrayRoom(uint32_t array, int32_t offset, CharRoom& room) {
  uint32_t* body = charArrayBody(array);
  if (body == nullptr || offset < 0 || offset >= arrayHeader(body)->length) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return false;
  }
  room.chars = arrayElements<WCHAR>(body) + offset;
  room.room = arrayHeader(body)->length - offset;
  return true;
}

// Widens the text into the room: its length, or kFormatFailed after
// raising when it does not fit (nothing is written then).
uint32_t copyToRoom(const CharRoom& room, const char* text, int32_t length) {
  if (length > room.room) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return kFormatFailed;
  }
  for (int32_t i = 0; i < length; ++i) room.chars[i] = static_cast<unsigned char>(text[i]);
  return static_cast<uint32_t>(length);
}

// ---- The natives ----

// (double, boolean raw) -> long.
uint32_t nativeDoubleToLongBits(uint32_t* args) {
  uint64_t bits = joinWords(args, wordOrders().doubleWord);
  return returnLong(static_cast<int64_t>(args[2] != 0 ? bits : canonicalDouble(bits)));
}

// (long) -> double. The result words are written as bits: nothing of the
// pattern goes through a floating-point register.
uint32_t nativeLongBitsToDouble(uint32_t* args) {
  splitWords(canonicalDouble(joinWords(args, wordOrders().longWord)), wordOrders().doubleWord, NativeResult::words);
  return NativeResult::words[0];
}

// (float, boolean raw) -> int.
uint32_t nativeFloatToIntBits(uint32_t* args) { return args[1] != 0 ? args[0] : canonicalFloat(args[0]); }

// (int) -> float.
uint32_t nativeIntBitsToFloat(uint32_t* args) { return canonicalFloat(args[0]); }

// (char[], offset, length) -> double; 0.0 for anything unreadable.
uint32_t nativeToDouble(uint32_t* args) {
  ByteView text;
  bool read = readText(args[0], static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]), text) == TextFault::kNone;
  return returnDouble(read ? parseDoubleLenient(text) : 0.0);
}

// (char[], offset, length) -> long; 0 for anything unreadable.
uint32_t nativeToLong(uint32_t* args) {
  ByteView text;
  bool read = readText(args[0], static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]), text) == TextFault::kNone;
  return returnLong(read ? parseLongLenient(text) : 0);
}

// (char) -> a new one-character String.
uint32_t nativeCharToString(uint32_t* args) {
  auto c = static_cast<WCHAR>(args[0]);
  return newString(1, nullptr, &c);
}

// (boolean) -> a new String "true" or "false".
uint32_t nativeBooleanToString(uint32_t* args) {
  return args[0] != 0 ? newStringFromBytes("true", 4) : newStringFromBytes("false", 5);
}

// The radix parse of the natives' (char[], offset, length, radix); false
// after raising.
bool parseRadixArgument(uint32_t* args, bool wide, int64_t& value) {
  ByteView text;
  if (!charArrayArgument(args[0], static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]), text)) return false;
  IntegerParse parse = parseIntegerRadix(text, static_cast<int32_t>(args[3]), wide);
  if (parse.outcome == IntegerParse::kBadRadix) {
    raisePending(kIllegalArgumentException, ByteView());
    return false;
  }
  if (parse.outcome == IntegerParse::kBadText) {
    raisePending(kNumberFormatException, parse.message);
    return false;
  }
  value = parse.value;
  return true;
}

// (char[], offset, length, radix) -> int.
uint32_t nativeParseInt(uint32_t* args) {
  int64_t value = 0;
  return parseRadixArgument(args, false, value) ? static_cast<uint32_t>(value) : 0;
}

// (char[], offset, length, radix) -> long.
uint32_t nativeParseLong(uint32_t* args) {
  int64_t value = 0;
  return returnLong(parseRadixArgument(args, true, value) ? value : 0);
}

// Whether every character of array[offset, offset + length), a range
// that charArrayArgument accepted, is ASCII.
bool charsAreAscii(uint32_t array, int32_t offset, int32_t length) {
  const WCHAR* chars = arrayElements<WCHAR>(charArrayBody(array)) + offset;
  return std::all_of(chars, chars + length, [](WCHAR c) { return c < 0x80; });
}

// (char[], offset, length) -> double. A character outside ASCII is no
// part of a number, whatever its low byte reads as.
uint32_t nativeParseDouble(uint32_t* args) {
  ByteView text;
  const auto offset = static_cast<int32_t>(args[1]);
  const auto length = static_cast<int32_t>(args[2]);
  if (!charArrayArgument(args[0], offset, length, text)) return returnDouble(0);
  double value = 0;
  if (!charsAreAscii(args[0], offset, length) || !parseDoubleStrict(text, value)) {
    raisePending(kNumberFormatException, text);
    return returnDouble(0);
  }
  return returnDouble(value);
}

// The radix formatting of the natives' (value, char[], offset, radix,
// flags), the value already read: the count, or kFormatFailed after
// raising.
uint32_t formatRadixArgument(int64_t value, bool wide, const uint32_t* rest) {
  CharRoom room;
  if (!checkCharArrayRoom(rest[0], static_cast<int32_t>(rest[1]), room)) return kFormatFailed;
  char text[kIntegerTextRoom];
  int32_t length = formatIntegerRadix(value, wide, static_cast<int32_t>(rest[2]), rest[3], text);
  if (length < 0) {
    raisePending(kIllegalArgumentException, ByteView());
    return kFormatFailed;
  }
  return copyToRoom(room, text, length);
}

// (int value, char[] out, offset, radix, flags) -> count.
uint32_t nativeFormatInt(uint32_t* args) {
  return formatRadixArgument(static_cast<int32_t>(args[0]), false, args + 1);
}

// (long value, char[] out, offset, radix, flags) -> count.
uint32_t nativeFormatLong(uint32_t* args) { return formatRadixArgument(longArgument(args), true, args + 2); }

// (double value, char[] out, offset, flags) -> count: 12 fraction digits,
// trimmed, at least one. Flag bit 1 asks for an upper-case exponent mark,
// which formatDouble always writes.
uint32_t nativeFormatDouble(uint32_t* args) {
  CharRoom room;
  if (!checkCharArrayRoom(args[2], static_cast<int32_t>(args[3]), room)) return kFormatFailed;
  char text[kDoubleTextRoom];
  int32_t length = formatDouble(text, 0, 12, kTrimFraction | kFractionDigit, doubleArgument(args));
  return copyToRoom(room, text, length);
}

constexpr NativeMethodEntry kNumberNatives[] = {
    {0x7b8fa0d2, nativeDoubleToLongBits, "(DZ)J", kStaticNative},
    {0x7b8fbd13, nativeLongBitsToDouble, "(J)D", kStaticNative},
    {0x7b8f87d1, nativeFloatToIntBits, "(FZ)I", kStaticNative},
    {0x7b8fa412, nativeIntBitsToFloat, "(I)F", kStaticNative},
    {0x7b8f40cf, nativeToDouble, "([CII)D", kStaticNative},
    {0x7b8f0f8d, nativeToLong, "([CII)J", kStaticNative},
    {0x7b8fa39d, nativeCharToString, "(C)Ljava/lang/String;", kStaticNative},
    {0x7b8fa95d, nativeBooleanToString, "(Z)Ljava/lang/String;", kStaticNative},
    {0x7b8f5650, nativeParseInt, "([CIII)I", kStaticNative},
    {0x7b8f6fd1, nativeParseLong, "([CIII)J", kStaticNative},
    {0x7b8f8ed2, nativeParseDouble, "([CII)D", kStaticNative},
    {0x7b8f8412, nativeFormatInt, "(I[CIII)I", kStaticNative},
    {0x7b8f9d93, nativeFormatLong, "(J[CIII)I", kStaticNative},
    {0x7b8fbc94, nativeFormatDouble, "(D[CII)I", kStaticNative},
};

}  // namespace

NativeRows numberNatives() { return kNumberNatives; }

double parseDoubleLenient(ByteView text) {
  DecimalScan number = parseDecimal(text, 0);
  if (!isExponentMark(text, number.end)) return number.value();
  return number.value(parseDecimal(text, number.end + 1).value());
}

int64_t parseLongLenient(ByteView text) {
  int32_t position = text.length > 0 && text.text[0] == '-' ? 1 : 0;
  // Unsigned, so that the value wraps around without undefined behaviour.
  uint64_t value = 0;
  for (int32_t i = position; i < text.length; ++i) {
    if (!isDigit(text.text[i])) return 0;
    value = value * 10 + static_cast<uint64_t>(text.text[i] - '0');
  }
  return static_cast<int64_t>(position == 1 ? 0 - value : value);
}

bool parseDoubleStrict(ByteView text, double& value) {
  DecimalScan number;
  if (!parseDecimalStrict(text, 0, true, number)) return false;
  DecimalScan exponent;
  if (number.end != text.length &&
      (!isExponentMark(text, number.end) || !parseDecimalStrict(text, number.end + 1, false, exponent) ||
       exponent.end != text.length)) {
    return false;
  }
  SignificantDigits digits = significantDigits(text, number.end, exponent);
  value = nearestDouble(digits, number.negative);
  return true;
}

IntegerParse parseIntegerRadix(ByteView text, int32_t radix, bool wide) {
  IntegerParse result;
  if (radix < 2 || radix > 36) {
    result.outcome = IntegerParse::kBadRadix;
    return result;
  }
  bool negative = text.length > 0 && text.text[0] == '-';
  ByteView digits(text.text + (negative ? 1 : 0), text.length - (negative ? 1 : 0), false);
  result.message = digits;
  // The magnitude's limit: 2^63 - 1, or 2^63 for a negative long. It is
  // tested before each step, so the value never wraps.
  const uint64_t limit = wide && negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  const auto base = static_cast<uint64_t>(radix);
  uint64_t value = 0;
  bool valid = digits.length > 0;
  for (int32_t i = 0; valid && i < digits.length; ++i) {
    int32_t digit = digitValue(digits.text[i]);
    valid = digit >= 0 && digit < radix && value <= (limit - static_cast<uint64_t>(digit)) / base;
    if (valid) value = value * base + static_cast<uint64_t>(digit);
  }
  if (valid && !wide) valid = value <= (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1);
  if (!valid) {
    result.outcome = IntegerParse::kBadText;
    return result;
  }
  result.value = static_cast<int64_t>(negative ? 0 - value : value);
  return result;
}

int32_t formatIntegerRadix(int64_t value, bool wide, int32_t radix, uint32_t flags, char* out) {
  if (radix < 2 || radix > 36) return -1;
  const char* letters =
      (flags & kFormatUpperCase) != 0 ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  char reversed[kIntegerTextRoom];
  int32_t n = 0;
  if ((flags & kFormatUnsigned) != 0) {
    // 1 to 5 bits a digit; the other radixes have no unsigned form.
    int32_t shift = std::countr_zero(static_cast<uint32_t>(radix));
    if (radix != 1 << shift || shift > 5) return -1;
    uint64_t bits = wide ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value);
    do {
      reversed[n++] = letters[bits & static_cast<uint64_t>(radix - 1)];
      bits >>= shift;
    } while (bits != 0);
  } else {
    // The magnitude as an unsigned number, so the most negative value too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      reversed[n++] = letters[magnitude % static_cast<uint64_t>(radix)];
      magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude != 0);
    if (value < 0) reversed[n++] = '-';
  }
  std::reverse_copy(reversed, reversed + n, out);
  return n;
}

int32_t formatDouble(char* out, int32_t width, int32_t precision, uint32_t flags, double x) {
  width = std::clamp(width, 0, kDoubleTextRoom - 1);
  if (precision < 0) flags |= kTrimFraction;
  auto digits = static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{precision}), kMaxFractionDigits));
  int32_t length = 0;
  if (std::isnan(x)) {
    length = writeSpecial(out, width, ByteView("NaN", 3, true));
  } else if (std::isinf(x)) {
    length = writeSpecial(out, width, x < 0 ? ByteView("-Inf", 4, true) : ByteView("+Inf", 4, true));
  } else if (useFixedForm(x, digits, flags)) {
    length = formatFixed(out, width, digits, flags, x);
  } else {
    length = formatExponent(out, width, digits, flags, x);
  }
  if (length != kNoFit) return length;
  std::fill(out, out + width, '#');
  return width;
}

}  // namespace ixo
