// Pixel access to what drawing writes: a window's backing store, a device
// bitmap or a DIB section. A pixel value ("raw") is what the surface stores:
// 0x??RRGGBB for 32 and 24 bits, a palette index for 1, 4 and 8 bits.
// Raster operations work on raw values, as Win32's do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/gdi/gdi_types.h"

namespace win32::gdi {

struct SurfaceView {
  uint8_t* base = nullptr;  // row 0, the top row
  ptrdiff_t stride = 0;     // bytes from one row to the one below (negative for bottom-up DIBs)
  int width = 0;
  int height = 0;
  int bits = 32;                          // 1, 4, 8, 24 or 32
  const std::vector<RGBQUAD>* palette = nullptr;  // entries of 1, 4 and 8 bits
  // A monochrome device bitmap: blits between it and colour surfaces use the
  // contexts' text and background colours instead of its palette.
  bool monochrome = false;
  // Each stored pixel stands for a square of 2^shift by 2^shift pixels of
  // the view (a printer page kept at a lower resolution than the printer's):
  // width and height count the view's pixels, base and stride the stored.
  int shift = 0;

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Whether (x, y) is the pixel that stands for its stored pixel. Raster
  // operations that read what they change (an inversion, say) write only
  // there, so a stored pixel is changed once, not once for each pixel of
  // its square.
  bool samples(int x, int y) const { return ((x | y) & ((1 << shift) - 1)) == 0; }
  uint8_t* row(int y) const { return base + stride * y; }
  // The bits of a raw value that mean something (the top byte of 32-bit
  // pixels is kept apart: colours never set it).
  uint32_t colourMask() const { return bits >= 24 ? 0xFFFFFF : (1u << bits) - 1; }
};

// (x, y) inside the surface.
inline uint32_t readRaw(const SurfaceView& view, int x, int y) {
  x >>= view.shift;
  y >>= view.shift;
  const uint8_t* row = view.row(y);
  switch (view.bits) {
    case 32: return reinterpret_cast<const uint32_t*>(row)[x];
    case 24: return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    case 8: return row[x];
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default: return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

inline void writeRaw(const SurfaceView& view, int x, int y, uint32_t value) {
  x >>= view.shift;
  y >>= view.shift;
  uint8_t* row = view.row(y);
  switch (view.bits) {
    case 32: reinterpret_cast<uint32_t*>(row)[x] = value; break;
    case 24:
      row[x * 3] = static_cast<uint8_t>(value);
      row[x * 3 + 1] = static_cast<uint8_t>(value >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(value >> 16);
      break;
    case 8: row[x] = static_cast<uint8_t>(value); break;
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xF << shift)) | (value & 0xF) << shift);
      break;
    }
    default: {
      int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | (value & 1) << shift);
    }
  }
}

// Whole runs of a stored row y (coordinates of the stored pixels, not the
// view's): the pixels at columns[0 .. count - 1], and those at first ..
// first + count - 1, read as raw values; the latter written from them, each
// value cut to the pixel's bits as writeRaw does.
void gatherStored(const SurfaceView& view, int y, const int32_t* columns, int count, uint32_t* out);
void readStored(const SurfaceView& view, int y, int first, int count, uint32_t* out);
void writeStored(const SurfaceView& view, int y, int first, int count, const uint32_t* in);

// A COLORREF as the surface stores it: the nearest palette entry (the
// first of equals) for palette surfaces.
uint32_t rawFromColour(const SurfaceView& view, COLORREF colour);
// The colour a raw value shows.
COLORREF colourFromRaw(const SurfaceView& view, uint32_t raw);

}  // namespace win32::gdi
