// The pixels of a window: 32-bit pixels 0x00RRGGBB (the layout of a 32-bit
// DIB), rows top to bottom, covering the window's whole rectangle. Every
// window has one, with or without a display; drawing writes it, a back-end
// only shows it, and tests read it. New windows and the parts a window gains
// when it grows are black (0); the store keeps the bounding rectangle of
// what was ever drawn, so a display can show the rest as a paint would
// start it rather than black.
//
// The store also keeps the bounding rectangle of what a display has to
// resend since it last took it: the pixels drawing wrote, and the area a
// destroyed child uncovered. A display resends only that.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "win32/gui/gui_types.h"

namespace win32::gui {

class BackingStore {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  // Row y (0 <= y < height) of width pixels; the caller holds lock().
  uint32_t* row(int y) { return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* row(int y) const {
    return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  // Keeps the pixels the old and new sizes share; the caller holds lock().
  // Negative sizes are taken as 0. Throws std::bad_alloc without memory for
  // the new size, keeping the old pixels.
  void resize(int width, int height);
  // Adds an area (store coordinates, within the store) to the changed
  // rectangle; the caller holds lock(). True when nothing was noted before:
  // a display has taken everything else, so it has to be told again.
  bool noteChanged(const RECT& area);
  // The changed rectangle, emptied; the caller holds lock().
  RECT takeChanged();
  // The bounding rectangle of every area noted as changed while it lay
  // within the store: outside it no pixel was ever drawn. The caller holds
  // lock().
  RECT drawn() const { return drawn_; }
  // Guards the pixels against drawing and resizing on other threads.
  std::mutex& lock() { return lock_; }

 private:
  struct Free {
    void operator()(uint32_t* pixels) const { std::free(pixels); }
  };
  std::mutex lock_;
  int width_ = 0;
  int height_ = 0;
  // From calloc: a large store comes as fresh zero pages that cost neither
  // time nor resident memory until drawing touches them (a hidden window
  // of the screen's size is never drawn into).
  std::unique_ptr<uint32_t[], Free> pixels_;
  RECT changed_{};  // empty (all zero) or within the store
  RECT drawn_{};    // empty (all zero) or within the store
};

}  // namespace win32::gui
