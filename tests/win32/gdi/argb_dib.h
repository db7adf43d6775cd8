// The clipboard's form of pictures with alpha in the tests: an ARGB DIBV5
// (win32::gdi::argbDibV5Header) of the pixels, top row first.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/gdi/packed_dib.h"

namespace ixo::testing {

inline std::vector<uint8_t> argbDibV5(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  BITMAPV5HEADER header = win32::gdi::argbDibV5Header(width, height);
  std::vector<uint8_t> dib(sizeof header + 4 * pixels.size());
  std::memcpy(dib.data(), &header, sizeof header);
  std::memcpy(dib.data() + sizeof header, pixels.data(), 4 * pixels.size());
  return dib;
}

}  // namespace ixo::testing
