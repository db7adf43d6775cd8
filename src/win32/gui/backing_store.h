// The pixels of a window: 32-bit pixels 0x00RRGGBB (the layout of a 32-bit
// DIB), rows top to bottom, covering the window's whole rectangle. Every
// window has one, with or without a display; drawing writes it, a back-end
// only shows it, and tests read it. New windows and the parts a window gains
// when it grows are black (0).
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace win32::gui {

class BackingStore {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  // Row y (0 <= y < height) of width pixels; the caller holds lock().
  uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* row(int y) const {
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  // Keeps the pixels the old and new sizes share; the caller holds lock().
  // Negative sizes are taken as 0.
  void resize(int width, int height);
  // Guards the pixels against drawing and resizing on other threads.
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace win32::gui
