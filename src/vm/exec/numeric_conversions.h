// Conversions between number kinds as the language defines them, without
// the undefined behaviour of a plain C++ cast.
#pragma once

#include <cmath>
#include <limits>

namespace ixo {

// A floating value to an integer type, truncated toward zero: NaN gives 0,
// values beyond the range the nearest end of it (the language's d2i, f2l...).
template <typename Int, typename Float>
Int saturatingCast(Float value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<Float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (value <= static_cast<Float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}

}  // namespace ixo
