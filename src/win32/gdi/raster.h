// The raster loops: pixels and spans mixed by a ROP2 mode, Bresenham's
// lines, and the ROP3 truth table. Coordinates are the context's device
// coordinates; everything is clipped to the canvas's bounds here, so callers
// may pass any value.
#pragma once
#include <algorithm>
#include <cstdint>

#include "win32/gdi/gdi_state.h"

namespace win32::gdi {

// ROP2: the mode's four-entry table over (pen, destination) bits, applied
// to every bit of the values.
inline uint32_t mixRop2(int mode, uint32_t pen, uint32_t destination) {
  uint32_t table = static_cast<uint32_t>(mode - 1) & 0xF;
  uint32_t out = 0;
  if (table & 1) out |= ~pen & ~destination;
  if (table & 2) out |= ~pen & destination;
  if (table & 4) out |= pen & ~destination;
  if (table & 8) out |= pen & destination;
  return out;
}

// A raster operation whose other operands are fixed comes down to
// destination' = (destination & keep) ^ flip, bit by bit: a bit of the
// destination is kept, inverted, set or cleared.
struct BitMix {
  uint32_t keep = 0;
  uint32_t flip = 0;
  uint32_t operator()(uint32_t destination) const { return (destination & keep) ^ flip; }
};
// What a bitwise operation does to a destination bit that is 1 (one) and
// to one that is 0 (zero), taken only within mask; bits outside stay.
inline BitMix bitMixOf(uint32_t one, uint32_t zero, uint32_t mask) {
  return BitMix{~mask | ((one ^ zero) & mask), zero & mask};
}
// A ROP2 mode with a fixed pen, on the bits of mask.
inline BitMix rop2Mix(int mode, uint32_t pen, uint32_t mask) {
  return bitMixOf(mixRop2(mode, pen, ~0u), mixRop2(mode, pen, 0), mask);
}

// ROP3: the code's truth table (bits 16 to 23) over (pattern, source,
// destination) bits, index pattern << 2 | source << 1 | destination.
inline uint32_t mixRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t destination) {
  uint32_t table = rop >> 16 & 0xFF;
  uint32_t out = 0;
  for (int index = 0; index < 8; index++) {
    if (!(table >> index & 1)) continue;
    out |= (index & 4 ? pattern : ~pattern) & (index & 2 ? source : ~source) &
           (index & 1 ? destination : ~destination);
  }
  return out;
}

// A ROP3 code with its pattern fixed: four masks give, for each pair of
// source and destination bits, the bits of the result, so a pixel costs a
// few word operations.
class Rop3 {
 public:
  Rop3(DWORD rop, uint32_t pattern) {
    for (int pair = 0; pair < 4; pair++) {
      uint32_t source = pair & 2 ? ~0u : 0;
      uint32_t destination = pair & 1 ? ~0u : 0;
      result_[pair] = mixRop3(rop, pattern, source, destination);
    }
  }
  uint32_t operator()(uint32_t source, uint32_t destination) const {
    return (~source & ~destination & result_[0]) | (~source & destination & result_[1]) |
           (source & ~destination & result_[2]) | (source & destination & result_[3]);
  }
  // The operation with the source fixed at 0 (a ROP without a source).
  BitMix withoutSource() const { return bitMixOf(result_[1], result_[0], ~0u); }

 private:
  uint32_t result_[4];
};

// Whether a ROP3 code reads the source, the pattern.
inline bool usesSource(DWORD rop) { return ((rop >> 18 ^ rop >> 16) & 0x33) != 0; }
inline bool usesPattern(DWORD rop) { return ((rop >> 20 ^ rop >> 16) & 0x0F) != 0; }

// The work of this thread's raster loops, a test seam, so tests see that
// drawing far off the canvas costs nothing: every row a span is asked to
// draw counts, on the canvas or not, and so do the length of dashed path
// cut to the canvas and the dashes laid out along it. A block transfer counts
// the source pixels it read and the most it held at once, so tests see that
// it reads only what lands on the destination.
struct RasterWork {
  uint64_t rows = 0;
  double dashedLength = 0;
  uint64_t dashes = 0;
  uint64_t sourcePixels = 0;
  uint64_t heldSourcePixels = 0;
};
RasterWork& rasterWork();

// The stored pixels that drawing over the view pixels [from, to) of one
// axis touches, where each stored pixel stands for 2^shift view pixels
// (SurfaceView::shift): with everyPixel all that any of them falls in (a
// plain copy, where the last write wins), else only those whose first view
// pixel is among them (an operation that reads what it changes, see
// SurfaceView::samples).
struct StoredSpan {
  int first = 0;
  int end = 0;
  int count() const { return end - first; }
  // The view pixel whose value stored pixel i takes: the last of its square
  // within [from, to) with everyPixel, else the first.
  int viewPixel(int i, int to, int shift, bool everyPixel) const {
    return everyPixel ? std::min(to - 1, ((i + 1) << shift) - 1) : i << shift;
  }
};
inline StoredSpan storedSpan(int from, int to, int shift, bool everyPixel) {
  if (from >= to) return {};
  int below = (1 << shift) - 1;
  if (everyPixel) return {from >> shift, ((to - 1) >> shift) + 1};
  return {(from + below) >> shift, (to + below) >> shift};
}

// Applies the mix to stored pixels first .. first + count - 1 of stored row
// y: whole bytes and words at a time, so a solid fill runs at the speed of
// memory.
void mixStoredRow(const SurfaceView& view, int y, int first, int count, BitMix mix);

// Draws with a colour on a canvas by the context's ROP2 mode.
class Painter {
 public:
  Painter(Canvas& canvas, COLORREF colour, int rop2);
  Painter(Canvas& canvas, COLORREF colour) : Painter(canvas, colour, canvas.context().rop2) {}
  void plot(int64_t x, int64_t y);
  // Pixels x0 <= x < x1 of row y.
  void span(int64_t y, int64_t x0, int64_t x1);
  // Only the rectangle's rows on the canvas's bounds are walked.
  void fill(const RECT& device);
  // Bresenham from the pixel nearest from towards the one nearest to, the
  // last not drawn, however far off the canvas they lie: only the steps on
  // it are walked. pattern/patternLength give on-off run lengths (null:
  // solid); phase carries the pattern's position from one line to the next.
  void line(DevicePoint from, DevicePoint to, const DWORD* pattern, int patternLength, int64_t& phase);

 private:
  static bool patternOn(const DWORD* pattern, int patternLength, int64_t cycle, int64_t position);
  Canvas& canvas_;
  BitMix mix_;
  // R2_COPYPEN writes every pixel; the other modes read what they change.
  bool everyPixel_;
};

}  // namespace win32::gdi
