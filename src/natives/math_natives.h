// The natives of java/lang/Math: the floating-point functions of the C
// runtime, in double precision, with three changes to what the runtime
// gives:
//   - sin, cos and tan flush a result whose magnitude is below 1e-15 to
//     +0.0, so that sin(pi) and cos(pi/2) come out as exact zeros;
//   - tan turns a result whose magnitude is above 1e15 into an infinity of
//     the result's sign, so that tan(pi/2) is +infinity;
//   - rounding is ceiling-then-floor: r = ceil(x), and floor(x) when
//     r - x > 0.5, computed in double arithmetic. Exact halves go up
//     (2.5 -> 3, -2.5 -> -2), and so does 0.49999999999999994, whose
//     1 - x rounds to exactly 0.5. The int and long forms give the most
//     negative value of their type for NaN and for a result out of range.
// The other natives are the runtime's functions as they are (fmod is C's
// remainder with the sign of the dividend, pow is C's pow).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows mathNatives();

}  // namespace ixo
