// libFuzzer target of the number natives' text algorithms. One input is
// four header bytes and a text: byte 0 a radix (0 to 39, so invalid ones
// too), byte 1 formatDouble's flags, byte 2 its width, byte 3 its
// precision (signed); the rest is the text, read as the low bytes the
// natives read from a char array.
//
// Beyond running without a fault, each input checks what the natives rely
// on, and aborts with a message when it does not hold:
//   - a radix parse that succeeds gives back the same value after
//     formatting it in that radix and parsing again, and an int's value is
//     in the int range;
//   - a text the strict double parser takes, the lenient one reads to the
//     same value;
//   - formatDouble stays inside its room and writes a finite value in
//     exactly a given width;
//   - the text nativeFormatDouble makes of a finite value is taken by the
//     strict parser and reads back to the value within its 12 fraction
//     digits (absolute in fixed form, relative in exponent form).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "natives/number_natives.h"

namespace {

using ixo::ByteView;

void require(bool holds, const char* what, ByteView text) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s for \"%.*s\"\n", what, text.length, text.text);
  std::abort();
}

void checkRadixParse(ByteView text, int32_t radix, bool wide) {
  ixo::IntegerParse parse = ixo::parseIntegerRadix(text, radix, wide);
  require((parse.outcome == ixo::IntegerParse::kBadRadix) == (radix < 2 || radix > 36), "radix check", text);
  if (parse.outcome != ixo::IntegerParse::kValue) return;
  require(wide || parse.value == static_cast<int32_t>(parse.value), "int range", text);
  char digits[ixo::kIntegerTextRoom];
  int32_t length = ixo::formatIntegerRadix(parse.value, wide, radix, 0, digits);
  require(length > 0 && length <= ixo::kIntegerTextRoom, "integer text length", text);
  ixo::IntegerParse again = ixo::parseIntegerRadix(ByteView(digits, length, false), radix, wide);
  require(again.outcome == ixo::IntegerParse::kValue && again.value == parse.value, "radix round trip", text);
  if ((radix & (radix - 1)) == 0 && radix <= 32) {
    require(ixo::formatIntegerRadix(parse.value, wide, radix, ixo::kFormatUnsigned, digits) > 0, "unsigned form",
            text);
  }
}

// The strict reading rounds the whole text once; the lenient one scales
// the first 19 digits by a power of ten and may be a few units of the last
// place off (or past the largest double, or 0 below the subnormals).
bool readsAlike(double lenient, double strict) {
  if (lenient == strict) return true;
  constexpr double kLargest = std::numeric_limits<double>::max() * (1 - 1e-14);
  if (std::isinf(lenient) || std::isinf(strict)) return std::fabs(lenient) >= kLargest && std::fabs(strict) >= kLargest;
  return std::fabs(lenient - strict) <= std::fabs(strict) * 1e-14 + 1e-300;
}

void checkFormat(double value, int32_t width, int32_t precision, uint32_t flags, ByteView text) {
  char out[ixo::kDoubleTextRoom];
  int32_t length = ixo::formatDouble(out, width, precision, flags, value);
  require(length > 0 && length < ixo::kDoubleTextRoom, "formatted length", text);
  // A number fills a given width; "NaN" and the infinities are never padded.
  int32_t widest = std::min(width, ixo::kDoubleTextRoom - 1);
  require(width <= 0 || (std::isfinite(value) ? length == widest : length <= widest), "formatted width", text);
  if (!std::isfinite(value)) return;
  length = ixo::formatDouble(out, 0, 12, ixo::kTrimFraction | ixo::kFractionDigit, value);
  double back = 0;
  require(ixo::parseDoubleStrict(ByteView(out, length, false), back), "own text unreadable", text);
  double magnitude = std::fabs(value);
  bool exponentForm = false;
  for (int32_t i = 0; i < length; ++i) exponentForm |= out[i] == 'E';
  // Half a unit of the 12th digit plus the rounding's 0.0555 units, with
  // some room for the powers of ten that are not exact.
  double tolerance = 1e-12 * (exponentForm ? magnitude : 1.0) + magnitude * 1e-15;
  require(std::fabs(back - value) <= tolerance, "own text reads back to another value", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (size_t{1} << 20)) return 0;
  int32_t radix = data[0] % 40;
  uint32_t flags = data[1];
  int32_t width = data[2];
  int32_t precision = static_cast<int8_t>(data[3]);
  ByteView text(reinterpret_cast<const char*>(data + 4), static_cast<int32_t>(size - 4), false);

  checkRadixParse(text, radix, false);
  checkRadixParse(text, radix, true);
  ixo::parseLongLenient(text);

  double lenient = ixo::parseDoubleLenient(text);
  double strict = 0;
  if (ixo::parseDoubleStrict(text, strict)) {
    require(readsAlike(lenient, strict), "lenient and strict differ", text);
  }
  checkFormat(lenient, width, precision, flags, text);
  return 0;
}
