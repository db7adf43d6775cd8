/*
 * Checks rows that natives receive from the language side against their array before any element
 * is read or written.
 */
#include "gui/images/pixel_arrays.h"

#include "vm/classes/pending_exception.h"
#include "vm/heap/native_access.h"

namespace ixo {

int64_t rowsSpan(int32_t width, int32_t rows, int32_t stride) {
  if (width < 1 || rows < 1) return 0;
  // Example: width 4, rows 3, stride 10 reach 2 x 10 + 4 = 24 elements; 64-bit math keeps the
  // product from wrapping.
  return (int64_t{rows} - 1) * stride + width;
}

bool checkRows(uint32_t array, uint32_t typeCode, int32_t offset, int32_t width, int32_t rows, int32_t stride,
               int32_t& span) {
  span = 0;
  int64_t reach = rowsSpan(width, rows, stride);
  // Negative strides and reaches beyond int range raise here, before the array check runs.
  if (stride < 0 || reach > INT32_MAX) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return false;
  }
  span = static_cast<int32_t>(reach);
  return ArrayRange(array, offset, span).check(typeCode);
}

}  // namespace ixo
