/*
 * Resizes a window's pixel store and keeps its change bookkeeping. resize allocates zeroed memory
 * and copies the overlap of the old and new sizes row by row. noteChanged grows both the changed
 * and the drawn rectangles, and takeChanged hands the changed one to a display and empties it.
 */
#include "win32/gui/backing_store.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "win32/gui/window_system.h"

namespace win32::gui {

void BackingStore::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::unique_ptr<uint32_t[], Free> pixels(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
  // calloc may answer null for a count of 0; that is an empty store, not a failure.
  if (pixels == nullptr && count > 0) throw std::bad_alloc();
  int keptWidth = std::min(width, width_);
  int keptHeight = std::min(height, height_);
  for (int y = 0; y < keptHeight; y++) {
    // The old rows use the old width as stride, since width_ is not yet updated. For example,
    // going from 4x3 to 2x5 copies 2 pixels of rows 0 to 2, and rows 3 and 4 stay black.
    std::copy_n(row(y), keptWidth, pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width));
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  // What a display has not taken yet stays noted, within the new size.
  changed_ = intersect(changed_, RECT{0, 0, width_, height_});
  drawn_ = intersect(drawn_, RECT{0, 0, width_, height_});
}

bool BackingStore::noteChanged(const RECT& area) {
  if (isEmpty(area)) return false;
  // Checked before uniting, so the answer is true only when the changed rectangle was empty.
  bool first = isEmpty(changed_);
  changed_ = unite(changed_, area);
  drawn_ = unite(drawn_, area);
  assert(changed_.left >= 0 && changed_.top >= 0 && changed_.right <= width_ && changed_.bottom <= height_);
  return first;
}

RECT BackingStore::takeChanged() {
  RECT taken = changed_;
  changed_ = RECT{};
  return taken;
}

}  // namespace win32::gui
