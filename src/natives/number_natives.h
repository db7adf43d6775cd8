// The number conversion natives of the class library's wrapper classes
// (ixo/sys/Wrapper): float and double bit patterns, parsing text into ints,
// longs and doubles, and formatting them into a caller's char array.
//
// NaN has one canonical pattern on the language side: double
// 0x7FF8000000000000, float 0x7FC00000. Taking the bits of a NaN gives it
// unless the caller asks for the raw bits; making a value from bits turns
// every NaN pattern into it. The natives work on the argument words as
// bits, so a NaN's payload and sign survive when the raw bits are asked
// for.
//
// Text. The parsers read the low byte of each character of the char-array
// range (a character above 0xFF reads as its low byte); nativeParseDouble
// refuses any character outside ASCII instead. The strict parsers raise
// java/lang/NumberFormatException with the text as message (a radix
// parse: the text after a leading '-'); the lenient ones, used by the
// library's own code, never raise and answer 0 for anything they cannot
// read. The formatters write into the array from an offset on and raise
// java/lang/ArrayIndexOutOfBoundsException when the text does not fit;
// they then write nothing at all.
//
// The text algorithms below work on bytes without touching the heap; the
// natives wrap them, and tests and the fuzz target call them directly.
#pragma once

#include <cstdint>

#include "platform/string.h"
#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows numberNatives();

// ---- Parsing ----

// nativeToDouble's reading: blanks, an optional sign, digits among which
// ',' is skipped, an optional '.' with fraction digits; then, after an 'e'
// or 'E', an exponent read the same way (so "1e1.5" is 10^1.5). Stops at
// the first character that does not fit and answers what was read, 0.0
// when nothing was.
double parseDoubleLenient(ByteView text);
// nativeToLong's reading: an optional '-' and decimal digits, nothing else
// (else 0); the value wraps around in 64 bits.
int64_t parseLongLenient(ByteView text);
// nativeParseDouble's reading: an optional sign, digits with an optional
// '.' (at least one digit in all), then optionally 'e' or 'E' and a whole
// exponent with an optional sign, up to the end of the text. False when
// the text has another form. The value is the double nearest to the
// decimal value of the whole text (ties to even), as one rounding: 0 or
// infinity, with the sign, beyond the range of doubles.
bool parseDoubleStrict(ByteView text, double& value);

// The outcome of a radix parse: the value, or why there is none and the
// message of the NumberFormatException (the text after a leading '-').
struct IntegerParse {
  enum Outcome { kValue, kBadRadix, kBadText };
  Outcome outcome = kValue;
  int64_t value = 0;
  ByteView message;
};
// An optional '-' and digits 0-9, a-z, A-Z below the radix (2 to 36), in
// the range of a long (wide) or an int.
IntegerParse parseIntegerRadix(ByteView text, int32_t radix, bool wide);

// ---- Formatting ----

// Flags of formatIntegerRadix.
constexpr uint32_t kFormatUnsigned = 1;   // the bits without sign; radix 2, 4, 8, 16 or 32 only
constexpr uint32_t kFormatUpperCase = 2;  // letter digits in upper case
// The longest text: "-" and 64 binary digits.
constexpr int32_t kIntegerTextRoom = 65;
// The digits of the value (an int sign-extended unless wide) in the radix,
// written to out[0, kIntegerTextRoom). Answers their count, or -1 for a
// radix out of range or an unsigned form of a radix that is no such power
// of two.
int32_t formatIntegerRadix(int64_t value, bool wide, int32_t radix, uint32_t flags, char* out);

// Flags of formatDouble.
constexpr uint32_t kPadWithZeros = 1;      // pad after the sign with '0' instead of blanks before it
constexpr uint32_t kNoRounding = 2;        // cut the digits off instead of rounding
constexpr uint32_t kTrimFraction = 8;      // only the fraction digits up to the last non-zero one
constexpr uint32_t kExponentForm = 0x10;   // always "mantissa E exponent"
constexpr uint32_t kFixedForm = 0x20;      // always digits with a point
constexpr uint32_t kFractionDigit = 0x40;  // at least one fraction digit
// The room formatDouble writes into, and the most fraction digits it
// writes (a larger precision counts as this one).
constexpr int32_t kDoubleTextRoom = 72;
constexpr int32_t kMaxFractionDigits = 40;
// x as text in out[0, kDoubleTextRoom), without a NUL; answers the length.
// Width w > 0 pads a number's text or fills it to w characters (w above
// the room counts as the room less one); precision p gives |p| fraction
// digits (a negative p also trims). NaN is "NaN" and infinities "+Inf" or
// "-Inf", never padded; -0.0 is written as 0. Fixed form for 0, for
// 2^-50 < |x| < 2^60 unless a value below 1 shows no digit among its first
// |p| fraction digits (20 for p = 0), and with kFixedForm for every value
// below 2^62 (a larger integer part would not fit the int64 its digits
// come from); else the exponent form: a mantissa in [1, 10) written in
// fixed form, "E", the exponent's sign and its digits. The rounding adds
// 0.5555555555 units of the last of the |p| digits, before the fraction is
// trimmed. A text that cannot fit w is w '#' characters, as is "NaN" for
// w < 3 and an infinity for w < 4.
int32_t formatDouble(char* out, int32_t width, int32_t precision, uint32_t flags, double x);

}  // namespace ixo
