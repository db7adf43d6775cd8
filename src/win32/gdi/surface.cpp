/*
 * Converts between a surface's stored bytes and raw values a run at a time, and between raw values
 * and COLORREFs. readStored and gatherStored share one template, which picks the layout by bits
 * once per row and then reads each requested column. writeStored is its counterpart for contiguous
 * runs. All three take stored coordinates, so callers apply the view's shift themselves, and none
 * of them checks bounds.
 */
#include "win32/gdi/surface.h"

#include <algorithm>
#include <limits>

namespace win32::gdi {

namespace {

// The row's pixels at column(i) for i < count; the switch is taken once a
// row, not once a pixel.
template <typename Column>
void readColumns(const SurfaceView& view, int y, int count, Column column, uint32_t* out) {
  const uint8_t* row = view.row(y);
  switch (view.bits) {
    case 32: {
      const uint32_t* pixels = reinterpret_cast<const uint32_t*>(row);
      for (int i = 0; i < count; i++) out[i] = pixels[column(i)];
      break;
    }
    case 24:
      for (int i = 0; i < count; i++) {
        const uint8_t* pixel = row + static_cast<ptrdiff_t>(column(i)) * 3;
        out[i] = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
      }
      break;
    case 8:
      for (int i = 0; i < count; i++) out[i] = row[column(i)];
      break;
    case 4:
      for (int i = 0; i < count; i++) {
        int x = column(i);
        // Even columns sit in the high nibble: x = 5 reads byte 2, low nibble.
        out[i] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
      }
      break;
    default:
      for (int i = 0; i < count; i++) {
        int x = column(i);
        // Pixels are packed most significant bit first: x = 10 reads byte 1, bit 5.
        out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
  }
}

}  // namespace

void gatherStored(const SurfaceView& view, int y, const int32_t* columns, int count, uint32_t* out) {
  readColumns(view, y, count, [columns](int i) { return columns[i]; }, out);
}

void readStored(const SurfaceView& view, int y, int first, int count, uint32_t* out) {
  readColumns(view, y, count, [first](int i) { return first + i; }, out);
}

void writeStored(const SurfaceView& view, int y, int first, int count, const uint32_t* in) {
  uint8_t* row = view.row(y);
  switch (view.bits) {
    case 32: std::copy_n(in, count, reinterpret_cast<uint32_t*>(row) + first); break;
    case 24:
      for (int i = 0; i < count; i++) {
        uint8_t* pixel = row + static_cast<ptrdiff_t>(first + i) * 3;
        pixel[0] = static_cast<uint8_t>(in[i]);
        pixel[1] = static_cast<uint8_t>(in[i] >> 8);
        pixel[2] = static_cast<uint8_t>(in[i] >> 16);
      }
      break;
    case 8:
      for (int i = 0; i < count; i++) row[first + i] = static_cast<uint8_t>(in[i]);
      break;
    default: {
      // Stored pixel x is view pixel x << shift.
      SurfaceView stored = view;
      // The coordinates are already stored ones, so the copy with shift 0 keeps writeRaw from
      // shifting them a second time.
      stored.shift = 0;
      for (int i = 0; i < count; i++) writeRaw(stored, first + i, y, in[i]);
    }
  }
}

uint32_t rawFromColour(const SurfaceView& view, COLORREF colour) {
  // Packs the colour as 0x00RRGGBB, so the top byte stays 0.
  if (view.bits >= 24) return static_cast<uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
  if (view.palette == nullptr || view.palette->empty()) return 0;
  uint32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < view.palette->size(); i++) {
    const RGBQUAD& entry = (*view.palette)[i];
    int red = entry.rgbRed - GetRValue(colour);
    int green = entry.rgbGreen - GetGValue(colour);
    int blue = entry.rgbBlue - GetBValue(colour);
    // This is the squared RGB distance. For a palette of black and white, grey (128, 128, 128)
    // gives 49152 against 48387, so index 1 wins. The strict < keeps the first of equally near
    // entries.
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
  // No palette, or an index past its end, shows as black.
  if (view.palette == nullptr || raw >= view.palette->size()) return RGB(0, 0, 0);
  const RGBQUAD& entry = (*view.palette)[raw];
  return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

}  // namespace win32::gdi
