#include "natives/math_natives.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ixo {

namespace {

constexpr double kTiny = 1e-15;
constexpr double kHuge = 1e15;

double flushTiny(double result) { return std::fabs(result) < kTiny ? 0.0 : result; }

// Ceiling, then floor when the ceiling is more than half above x. NaN and
// the infinities pass through unchanged (the comparison with NaN is false).
double roundHalfUp(double x) {
  double rounded = std::ceil(x);
  return rounded - x > 0.5 ? std::floor(x) : rounded;
}

// A whole number (or NaN, or an infinity) as Integer, the most negative
// value standing for every value the type cannot hold. The range test keeps
// the conversion defined: Integer's lowest value is a power of two and
// exact as a double, and its highest + 1 is the next one.
template <typename Integer>
Integer wholeToInteger(double whole) {
  constexpr double kLowest = static_cast<double>(std::numeric_limits<Integer>::min());
  if (!(whole >= kLowest && whole < -kLowest)) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(whole);
}

// A native of one double argument, or of two (the first argument first),
// and a double result.
template <double (*function)(double)>
uint32_t unaryNative(uint32_t* args) {
  return returnDouble(function(doubleArgument(args)));
}
template <double (*function)(double, double)>
uint32_t binaryNative(uint32_t* args) {
  return returnDouble(function(doubleArgument(args), doubleArgument(args + 2)));
}

// The function of each native. The runtime's functions are wrapped because
// the address of a standard library function may not be taken.
double sine(double x) { return flushTiny(std::sin(x)); }
double cosine(double x) { return flushTiny(std::cos(x)); }
double tangent(double x) {
  double result = flushTiny(std::tan(x));
  if (std::fabs(result) > kHuge) return std::copysign(std::numeric_limits<double>::infinity(), result);
  return result;
}
double arcSine(double x) { return std::asin(x); }
double arcCosine(double x) { return std::acos(x); }
double arcTangent(double x) { return std::atan(x); }
double squareRoot(double x) { return std::sqrt(x); }
double floorOf(double x) { return std::floor(x); }
double ceilingOf(double x) { return std::ceil(x); }
double naturalLog(double x) { return std::log(x); }
double exponential(double x) { return std::exp(x); }
double arcTangent2(double a, double b) { return std::atan2(a, b); }
double power(double a, double b) { return std::pow(a, b); }
double remainderOf(double a, double b) { return std::fmod(a, b); }

// (float) -> int: the float widened to double, rounded.
uint32_t nativeMathRoundFloatToInt(uint32_t* args) {
  double widened = std::bit_cast<float>(args[0]);
  return static_cast<uint32_t>(wholeToInteger<int32_t>(roundHalfUp(widened)));
}

// (double) -> long.
uint32_t nativeMathRoundDoubleToLong(uint32_t* args) {
  return returnLong(wholeToInteger<int64_t>(roundHalfUp(doubleArgument(args))));
}

constexpr NativeMethodEntry kMathNatives[] = {
    {0x4b0e88c7, unaryNative<sine>, "(D)D", kStaticNative},
    {0x4b0e8787, unaryNative<cosine>, "(D)D", kStaticNative},
    {0x4b0e8707, unaryNative<tangent>, "(D)D", kStaticNative},
    {0x4b0ea108, unaryNative<arcSine>, "(D)D", kStaticNative},
    {0x4b0e9fc8, unaryNative<arcCosine>, "(D)D", kStaticNative},
    {0x4b0e9f48, unaryNative<arcTangent>, "(D)D", kStaticNative},
    {0x4b0ea8c8, unaryNative<squareRoot>, "(D)D", kStaticNative},
    {0x4b0ebec9, unaryNative<floorOf>, "(D)D", kStaticNative},
    {0x4b0e9d88, unaryNative<ceilingOf>, "(D)D", kStaticNative},
    {0x4b0e86c7, unaryNative<naturalLog>, "(D)D", kStaticNative},
    {0x4b0e8987, unaryNative<exponential>, "(D)D", kStaticNative},
    {0x4b0ea588, unaryNative<roundHalfUp>, "(D)D", kStaticNative},
    {0x4b0eb049, binaryNative<arcTangent2>, "(DD)D", kStaticNative},
    {0x4b0e9cc8, binaryNative<power>, "(DD)D", kStaticNative},
    {0x4b0e7b12, binaryNative<remainderOf>, "(DD)D", kStaticNative},
    {0x4b0ec209, nativeMathRoundFloatToInt, "(F)I", kStaticNative},
    {0x4b0ec1c9, nativeMathRoundDoubleToLong, "(D)J", kStaticNative},
};

}  // namespace

NativeRows mathNatives() { return kMathNatives; }

}  // namespace ixo
