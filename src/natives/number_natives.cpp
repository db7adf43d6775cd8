#include "natives/number_natives.h"

#include <cstdint>

#include "vm/program_entry.h"

namespace ixo {

namespace {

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

// (double, boolean raw) -> long.
uint32_t nativeDoubleToLongBits(uint32_t* args) {
  uint64_t bits = joinWords(args, doubleWordOrder);
  return returnLong(static_cast<int64_t>(args[2] != 0 ? bits : canonicalDouble(bits)));
}

// (long) -> double. The result words are written as bits: nothing of the
// pattern goes through a floating-point register.
uint32_t nativeLongBitsToDouble(uint32_t* args) {
  splitWords(canonicalDouble(joinWords(args, longWordOrder)), doubleWordOrder, NativeResult::words);
  return NativeResult::words[0];
}

// (float, boolean raw) -> int.
uint32_t nativeFloatToIntBits(uint32_t* args) { return args[1] != 0 ? args[0] : canonicalFloat(args[0]); }

// (int) -> float.
uint32_t nativeIntBitsToFloat(uint32_t* args) { return canonicalFloat(args[0]); }

constexpr NativeMethodEntry kNumberNatives[] = {
    {0x7b8fa0d2, nativeDoubleToLongBits},
    {0x7b8fbd13, nativeLongBitsToDouble},
    {0x7b8f87d1, nativeFloatToIntBits},
    {0x7b8fa412, nativeIntBitsToFloat},
};

}  // namespace

NativeRows numberNatives() { return kNumberNatives; }

}  // namespace ixo
