// Fixtures of the drawing tests: memory contexts over DIB sections whose
// pixels a test reads directly, and the project's fontconfig file (only the
// DejaVu core fonts), named before anything in the process asks fontconfig.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "win32/errors.h"
#include "win32/gui/gui.h"

inline const bool fontsPinned = [] {
  setenv("FONTCONFIG_FILE", IXO_SOURCE_DIR "/tests/fonts/fonts.conf", 1);
  return true;
}();

// A BITMAPINFO with room for a full colour table.
struct DibHeader {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

inline DibHeader dibHeader(LONG width, LONG height, WORD bits) {
  DibHeader out;
  out.header.biSize = sizeof(BITMAPINFOHEADER);
  out.header.biWidth = width;
  out.header.biHeight = height;
  out.header.biPlanes = 1;
  out.header.biBitCount = bits;
  out.header.biCompression = BI_RGB;
  return out;
}

// A memory context with a top-down 32-bit DIB section selected, cleared to
// white; pixels read as 0x00RRGGBB.
class Canvas32 {
 public:
  Canvas32(int width, int height) : width_(width) {
    DibHeader header = dibHeader(width, -height, 32);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, header.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    std::fill(bits_, bits_ + static_cast<size_t>(width) * height, 0xFFFFFFu);
  }
  ~Canvas32() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  uint32_t at(int x, int y) const { return bits_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF; }
  uint32_t* bits() const { return bits_; }
  // Columns of row y whose pixel is not white.
  std::vector<int> markedColumns(int y) const {
    std::vector<int> out;
    for (int x = 0; x < width_; x++) {
      if (at(x, y) != 0xFFFFFF) out.push_back(x);
    }
    return out;
  }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

inline std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; i++) out.push_back(i);
  return out;
}
