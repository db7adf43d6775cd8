// The raster loops: pixels and spans mixed by a ROP2 mode, Bresenham's
// lines, and the ROP3 truth table. Coordinates are the context's device
// coordinates; everything is clipped to the canvas's bounds here, so callers
// may pass any value.
#pragma once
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
// Whether a ROP3 code reads the source, the pattern.
inline bool usesSource(DWORD rop) { return ((rop >> 18 ^ rop >> 16) & 0x33) != 0; }
inline bool usesPattern(DWORD rop) { return ((rop >> 20 ^ rop >> 16) & 0x0F) != 0; }

// The work of this thread's raster loops, a test seam, so tests see that
// drawing far off the canvas costs nothing: every row a span is asked to
// draw counts, on the canvas or not, and so does the length of dashed path
// cut to the canvas that cairo walks dash by dash.
struct RasterWork {
  uint64_t rows = 0;
  double dashedLength = 0;
};
RasterWork& rasterWork();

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
  // Bresenham from (x0, y0) towards (x1, y1), the last point not drawn.
  // pattern/patternLength give on-off run lengths (null: solid); phase
  // carries the pattern's position from one line to the next.
  void line(POINT from, POINT to, const DWORD* pattern, int patternLength, int64_t& phase);

 private:
  static bool patternOn(const DWORD* pattern, int patternLength, int64_t cycle, int64_t position);
  Canvas& canvas_;
  uint32_t raw_;
  int rop2_;
  uint32_t mask_;
};

}  // namespace win32::gdi
