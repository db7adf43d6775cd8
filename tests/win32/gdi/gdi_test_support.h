// Fixtures of the drawing tests: memory contexts over DIB sections whose
// pixels a test reads directly, and the project's fontconfig file (only the
// DejaVu core fonts), named before anything in the process asks fontconfig.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// A memory context with a top-down DIB section of 1, 4, 8, 24 or 32 bits
// selected (palette surfaces with the entries given), whose stored values
// (palette indices, 0x00RRGGBB for 24 bits, the whole word for 32) a test
// reads and writes directly, with its own bit arithmetic.
class DibCanvas {
 public:
  DibCanvas(int width, int height, int bits, const std::vector<RGBQUAD>& palette = {})
      : width_(width), height_(height), bits_(bits), rowBytes_((width * bits + 31) / 32 * 4) {
    DibHeader header = dibHeader(width, -height, static_cast<WORD>(bits));
    header.header.biClrUsed = static_cast<DWORD>(palette.size());
    std::copy(palette.begin(), palette.end(), header.colours);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, header.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&memory_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;
  ~DibCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t raw(int x, int y) const {
    const uint8_t* row = memory_ + static_cast<size_t>(y) * rowBytes_;
    switch (bits_) {
      case 32: return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t{row[4 * x + 3]} << 24;
      case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      default: {
        int bit = x * bits_;
        return (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
      }
    }
  }
  void setRaw(int x, int y, uint32_t value) {
    uint8_t* row = memory_ + static_cast<size_t>(y) * rowBytes_;
    if (bits_ >= 24) {
      for (int i = 0; i < bits_ / 8; i++) row[bits_ / 8 * x + i] = static_cast<uint8_t>(value >> (8 * i));
      return;
    }
    int bit = x * bits_;
    int shift = 8 - bits_ - bit % 8;
    uint32_t mask = (1u << bits_) - 1;
    row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | (value & mask) << shift);
  }
  // Every stored value from a function of the position.
  template <typename Value>
  void fill(Value value) {
    for (int y = 0; y < height_; y++) {
      for (int x = 0; x < width_; x++) setRaw(x, y, value(x, y));
    }
  }

 private:
  int width_;
  int height_;
  int bits_;
  int rowBytes_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* memory_ = nullptr;
};

// A palette of count distinct colours.
inline std::vector<RGBQUAD> distinctPalette(int count) {
  std::vector<RGBQUAD> out;
  for (int i = 0; i < count; i++) {
    out.push_back(RGBQUAD{static_cast<BYTE>(i * 37 + 11), static_cast<BYTE>(255 - i * 13), static_cast<BYTE>(i * 91 + 5), 0});
  }
  return out;
}

// A value that differs from pixel to pixel in every bit, for patterns.
inline uint32_t scrambled(int x, int y) {
  uint32_t value = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  return value ^ value >> 15;
}

inline std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; i++) out.push_back(i);
  return out;
}
