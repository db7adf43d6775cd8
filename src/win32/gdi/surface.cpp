#include "win32/gdi/surface.h"

#include <limits>

namespace win32::gdi {

uint32_t rawFromColour(const SurfaceView& view, COLORREF colour) {
  if (view.bits >= 24) return static_cast<uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
  if (view.palette == nullptr || view.palette->empty()) return 0;
  uint32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < view.palette->size(); i++) {
    const RGBQUAD& entry = (*view.palette)[i];
    int red = entry.rgbRed - GetRValue(colour);
    int green = entry.rgbGreen - GetGValue(colour);
    int blue = entry.rgbBlue - GetBValue(colour);
    int distance = red * red + green * green + blue * blue;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
    }
  }
  return best;
}

COLORREF colourFromRaw(const SurfaceView& view, uint32_t raw) {
  if (view.bits >= 24) return RGB(raw >> 16 & 0xFF, raw >> 8 & 0xFF, raw & 0xFF);
  if (view.palette == nullptr || raw >= view.palette->size()) return RGB(0, 0, 0);
  const RGBQUAD& entry = (*view.palette)[raw];
  return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

}  // namespace win32::gdi
