#include "win32/gdi/raster.h"

#include <algorithm>
#include <cstdlib>

namespace win32::gdi {

RasterWork& rasterWork() {
  thread_local RasterWork work;
  return work;
}

Painter::Painter(Canvas& canvas, COLORREF colour, int rop2)
    : canvas_(canvas), raw_(rawFromColour(canvas.view, colour)), rop2_(rop2), mask_(canvas.view.colourMask()) {}

void Painter::span(int64_t y, int64_t x0, int64_t x1) {
  rasterWork().rows++;
  const RECT& bounds = canvas_.bounds;
  int64_t row = y + canvas_.origin.y;
  if (row < bounds.top || row >= bounds.bottom) return;
  int64_t left = std::max<int64_t>(x0 + canvas_.origin.x, bounds.left);
  int64_t right = std::min<int64_t>(x1 + canvas_.origin.x, bounds.right);
  const SurfaceView& view = canvas_.view;
  int surfaceRow = static_cast<int>(row);
  if (left < right) canvas_.wrote(RECT{static_cast<LONG>(left), surfaceRow, static_cast<LONG>(right), surfaceRow + 1});
  for (int x = static_cast<int>(left); x < right; x++) {
    if (rop2_ != R2_COPYPEN && !view.samples(x, surfaceRow)) continue;
    uint32_t old = readRaw(view, x, surfaceRow);
    uint32_t mixed = rop2_ == R2_COPYPEN ? raw_ : mixRop2(rop2_, raw_, old);
    writeRaw(view, x, surfaceRow, (old & ~mask_) | (mixed & mask_));
  }
}

void Painter::plot(int64_t x, int64_t y) { span(y, x, x + 1); }

void Painter::fill(const RECT& device) {
  int64_t top = std::max<int64_t>(device.top, int64_t{canvas_.bounds.top} - canvas_.origin.y);
  int64_t bottom = std::min<int64_t>(device.bottom, int64_t{canvas_.bounds.bottom} - canvas_.origin.y);
  for (int64_t y = top; y < bottom; y++) span(y, device.left, device.right);
}

bool Painter::patternOn(const DWORD* pattern, int patternLength, int64_t cycle, int64_t position) {
  if (cycle <= 0) return true;
  int64_t at = position % cycle;
  for (int k = 0; k < patternLength; k++) {
    if (at < static_cast<int64_t>(pattern[k])) return k % 2 == 0;
    at -= pattern[k];
  }
  return true;
}

void Painter::line(POINT from, POINT to, const DWORD* pattern, int patternLength, int64_t& phase) {
  // Walked along the major axis; minor steps follow an error term that
  // starts at half the major length. Only the steps whose major coordinate
  // lies within the bounds are walked, so far-away coordinates cost nothing.
  bool xMajor = std::llabs(static_cast<int64_t>(to.x) - from.x) >= std::llabs(static_cast<int64_t>(to.y) - from.y);
  int64_t majorFrom = xMajor ? from.x : from.y;
  int64_t majorTo = xMajor ? to.x : to.y;
  int64_t minorFrom = xMajor ? from.y : from.x;
  int64_t minorTo = xMajor ? to.y : to.x;
  int64_t major = std::llabs(majorTo - majorFrom);
  int64_t minor = std::llabs(minorTo - minorFrom);
  int majorStep = majorTo >= majorFrom ? 1 : -1;
  int minorStep = minorTo >= minorFrom ? 1 : -1;
  int64_t low = xMajor ? canvas_.bounds.left - canvas_.origin.x : canvas_.bounds.top - canvas_.origin.y;
  int64_t high = (xMajor ? canvas_.bounds.right - canvas_.origin.x : canvas_.bounds.bottom - canvas_.origin.y) - 1;
  int64_t first = majorStep > 0 ? low - majorFrom : majorFrom - high;
  int64_t last = majorStep > 0 ? high - majorFrom : majorFrom - low;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major - 1);
  int64_t cycle = 0;
  for (int i = 0; i < patternLength; i++) cycle += pattern[i];
  int64_t start = major / 2;
  for (int64_t i = first; i <= last; i++) {
    // Minor steps taken after i major steps: the least k with
    // start - i * minor + k * major >= 0.
    int64_t owed = i * minor - start;
    int64_t k = owed > 0 ? (owed + major - 1) / major : 0;
    if (!patternOn(pattern, patternLength, cycle, phase + i)) continue;
    int64_t a = majorFrom + majorStep * i;
    int64_t b = minorFrom + minorStep * k;
    if (xMajor) {
      plot(a, b);
    } else {
      plot(b, a);
    }
  }
  phase += major;
}

}  // namespace win32::gdi
