#include "win32/gdi/blit.h"

#include <algorithm>
#include <vector>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gdi/raster.h"

namespace win32::gdi {

namespace {

// The source pixels a blit reads, copied out first (so the source's lock is
// not held while the destination's is taken, and a copy within one surface
// reads what was there before), with what converting them needs.
struct SourcePixels {
  RECT area{};  // source device coordinates of the pixels held
  std::vector<uint32_t> raw;
  int bits = 32;
  std::vector<RGBQUAD> palette;
  bool monochrome = false;
  COLORREF background = 0;

  SurfaceView view() const {
    SurfaceView out;
    out.bits = bits;
    out.palette = &palette;
    out.monochrome = monochrome;
    return out;
  }
};

// Reads the part of a source rectangle (device coordinates) that lies on
// the source's surface.
bool readSource(HDC dc, const RECT& wanted, SourcePixels& out) {
  Canvas canvas;
  if (!canvas.open(dc)) return false;
  // A source's clip region does not limit what is read.
  RECT onSurface = intersectRect(RECT{wanted.left + canvas.origin.x, wanted.top + canvas.origin.y,
                                      wanted.right + canvas.origin.x, wanted.bottom + canvas.origin.y},
                                 canvas.reach);
  out.area = RECT{onSurface.left - canvas.origin.x, onSurface.top - canvas.origin.y,
                  onSurface.right - canvas.origin.x, onSurface.bottom - canvas.origin.y};
  out.bits = canvas.view.bits;
  out.palette = canvas.view.palette == nullptr ? std::vector<RGBQUAD>{} : *canvas.view.palette;
  out.monochrome = canvas.view.monochrome;
  out.background = canvas.context().backgroundColour;
  out.raw.clear();
  for (LONG y = onSurface.top; y < onSurface.bottom; y++) {
    for (LONG x = onSurface.left; x < onSurface.right; x++) out.raw.push_back(readRaw(canvas.view, x, y));
  }
  return true;
}

bool samePalette(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RGBQUAD& x, const RGBQUAD& y) {
    return x.rgbRed == y.rgbRed && x.rgbGreen == y.rgbGreen && x.rgbBlue == y.rgbBlue;
  });
}

// A source pixel in the destination's format (see blit.h).
class Converter {
 public:
  Converter(const SourcePixels& source, Canvas& destination)
      : source_(source), sourceView_(source.view()), destination_(destination.view),
        text_(destination.context().textColour), background_(destination.context().backgroundColour) {
    same_ = source.bits == destination_.bits && source.monochrome == destination_.monochrome &&
            (source.bits >= 24 || (destination_.palette != nullptr && samePalette(*destination_.palette, source.palette)));
  }
  uint32_t operator()(uint32_t raw) {
    if (same_) return raw;
    if (raw == lastRaw_ && haveLast_) return lastResult_;
    COLORREF colour;
    if (sourceView_.monochrome) {
      colour = raw != 0 ? background_ : text_;
    } else {
      colour = colourFromRaw(sourceView_, raw);
    }
    uint32_t result = destination_.monochrome ? (colour == source_.background ? 1u : 0u)
                                              : rawFromColour(destination_, colour);
    lastRaw_ = raw;
    lastResult_ = result;
    haveLast_ = true;
    return result;
  }

 private:
  const SourcePixels& source_;
  SurfaceView sourceView_;
  const SurfaceView& destination_;
  COLORREF text_;
  COLORREF background_;
  bool same_ = false;
  bool haveLast_ = false;
  uint32_t lastRaw_ = 0;
  uint32_t lastResult_ = 0;
};

// The destination rectangle: the device corners of (x, y) and (x + width,
// y + height), ordered, and whether it runs mirrored.
RECT deviceRect(const DeviceContext& context, int64_t x, int64_t y, int64_t width, int64_t height, bool& mirrorX,
                bool& mirrorY) {
  auto clampInt = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN / 4, INT32_MAX / 4)); };
  POINT a = context.toDevice(clampInt(x), clampInt(y));
  POINT b = context.toDevice(clampInt(x + width), clampInt(y + height));
  mirrorX = b.x < a.x;
  mirrorY = b.y < a.y;
  // A negative extent runs back from (x, y) included: x + width + 1 to x.
  RECT out = orderedRect(a.x, a.y, b.x, b.y);
  if (mirrorX) out = RECT{out.left + 1, out.top, out.right + 1, out.bottom};
  if (mirrorY) out = RECT{out.left, out.top + 1, out.right, out.bottom + 1};
  return out;
}

bool transfer(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop) {
  bool withSource = usesSource(rop);
  SourcePixels pixels;
  RECT sourceRect{};
  bool sourceMirrorX = false, sourceMirrorY = false;
  if (withSource) {
    auto context = findContext(source);
    if (context == nullptr) return false;
    sourceRect = deviceRect(*context, sourceX, sourceY, sourceWidth, sourceHeight, sourceMirrorX, sourceMirrorY);
    if (!readSource(source, sourceRect, pixels)) return false;
  }
  Canvas canvas;
  if (!canvas.open(destination)) return false;
  bool mirrorX, mirrorY;
  RECT target = deviceRect(canvas.context(), x, y, width, height, mirrorX, mirrorY);
  mirrorX = mirrorX != sourceMirrorX;
  mirrorY = mirrorY != sourceMirrorY;
  int64_t targetWidth = target.right - target.left;
  int64_t targetHeight = target.bottom - target.top;
  int64_t sourceSpanX = sourceRect.right - sourceRect.left;
  int64_t sourceSpanY = sourceRect.bottom - sourceRect.top;
  RECT onSurface = intersectRect(RECT{target.left + canvas.origin.x, target.top + canvas.origin.y,
                                      target.right + canvas.origin.x, target.bottom + canvas.origin.y},
                                 canvas.bounds);
  const Brush& brush = *canvas.context().brush;
  uint32_t pattern = brush.isNull() ? 0 : rawFromColour(canvas.view, brush.colour);
  Converter convert(pixels, canvas);
  canvas.wrote(onSurface);
  LONG heldWidth = pixels.area.right - pixels.area.left;
  for (LONG surfaceY = onSurface.top; surfaceY < onSurface.bottom; surfaceY++) {
    int64_t row = surfaceY - canvas.origin.y - target.top;
    if (mirrorY) row = targetHeight - 1 - row;
    int64_t sourceY = sourceRect.top + (2 * row + 1) * sourceSpanY / (2 * targetHeight);
    for (LONG surfaceX = onSurface.left; surfaceX < onSurface.right; surfaceX++) {
      if (rop != SRCCOPY && !canvas.view.samples(surfaceX, surfaceY)) continue;
      uint32_t sourceRaw = 0;
      if (withSource) {
        int64_t column = surfaceX - canvas.origin.x - target.left;
        if (mirrorX) column = targetWidth - 1 - column;
        int64_t sourceX = sourceRect.left + (2 * column + 1) * sourceSpanX / (2 * targetWidth);
        // Pixels whose source lies off the source's surface stay as they are.
        if (sourceX < pixels.area.left || sourceX >= pixels.area.right || sourceY < pixels.area.top ||
            sourceY >= pixels.area.bottom) {
          continue;
        }
        sourceRaw = convert(pixels.raw[static_cast<size_t>(sourceY - pixels.area.top) * heldWidth +
                                       static_cast<size_t>(sourceX - pixels.area.left)]);
      }
      uint32_t old = readRaw(canvas.view, surfaceX, surfaceY);
      writeRaw(canvas.view, surfaceX, surfaceY, rop == SRCCOPY ? sourceRaw : mixRop3(rop, pattern, sourceRaw, old));
    }
  }
  return true;
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
  if (usesSource(rop) && (sourceWidth == 0 || sourceHeight == 0)) return TRUE;
  return transfer(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (usesSource(rop)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return transfer(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}
