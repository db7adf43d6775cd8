// Rows of pixels or scan lines in language arrays, as the image and pixel
// natives receive them: an array, an offset, a row width, a row count and a
// stride, all from the language side and so all checked before any
// element is touched.
#pragma once
#include <cstdint>

namespace ixo {

// The elements from the offset that rows of `width` elements, `stride`
// apart, reach: (rows - 1) x stride + width, in 64 bits; 0 when width or
// rows is below 1 (nothing to touch).
int64_t rowsSpan(int32_t width, int32_t rows, int32_t stride);

// Checks that the span of the rows from the offset lies in an array of the
// element type: false after raising (java/lang/NullPointerException for no
// array, java/lang/ArrayIndexOutOfBoundsException for a negative offset or
// stride or a span past the end). True with the span's element count,
// which is 0 when there is nothing to touch.
bool checkRows(uint32_t array, uint32_t typeCode, int32_t offset, int32_t width, int32_t rows, int32_t stride,
               int32_t& span);

}  // namespace ixo
