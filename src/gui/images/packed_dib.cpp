/*
 * Builds an image from a packed DIB block: the checked layout gives the size, then each stored row
 * is converted to words and written to its image row.
 */
#include "gui/images/packed_dib.h"

#include <vector>

namespace ixo {

NativeImage* imageFromPackedDib(const uint8_t* data, size_t size) {
  PackedDibLayout layout;
  if (!readPackedDibLayout(data, size, layout)) return nullptr;
  auto* image = new NativeImage();
  if (!image->createDib(layout.width, layout.height, false)) {
    image->dropRef();
    return nullptr;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width));
  for (int32_t r = 0; r < layout.height; ++r) {
    convertPackedDibRow(layout, data + layout.bitsOffset + layout.rowBytes * static_cast<uint64_t>(r), pixels.data());
    // Bottom-up blocks store the lowest row first: with height 3, stored row 0 lands on y 2.
    int32_t y = layout.bottomUp ? layout.height - 1 - r : r;
    image->writePixels(pixels.data(), PixelRect{0, 0, y, layout.width, 1}, layout.width);
  }
  return image;
}

}  // namespace ixo
