// The numeric natives of the graphics library that work on language arrays
// in place and allocate nothing: an affine transform of an integer point
// list, dropping the inner points of straight runs from a polyline, Bezier
// weight tables, flattening one quadratic or cubic curve with such a table,
// and the even-odd point-in-polygon and polygon intersection tests.
//
// A point list is five arguments: x array, y array (or null), x start, y
// start, count. It is interleaved (x, y pairs from the x start) when the y
// array is null, or is the x array with the y start at the x start or one
// after it; otherwise x and y are separate ranges. Every array range is
// checked before anything is read or written: a missing array raises
// java/lang/NullPointerException, an array of another type
// java/lang/IllegalArgumentException, a range outside the array (or a
// negative start or count) java/lang/ArrayIndexOutOfBoundsException; all
// without a message, and nothing is changed.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows geometryNatives();

}  // namespace ixo
