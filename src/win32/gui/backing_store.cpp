#include "win32/gui/backing_store.h"

#include <algorithm>

namespace win32::gui {

void BackingStore::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  int keptWidth = std::min(width, width_);
  int keptHeight = std::min(height, height_);
  for (int y = 0; y < keptHeight; y++) {
    std::copy_n(row(y), keptWidth, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
}

}  // namespace win32::gui
