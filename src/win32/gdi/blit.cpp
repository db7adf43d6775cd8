#include "win32/gdi/blit.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <vector>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gdi/raster.h"

namespace win32::gdi {

namespace {

// What converting a source's pixels takes from it (see blit.h): its format
// and its context's background colour, copied, so the source need not stay
// open while they are converted.
struct SourceFormat {
  int bits = 32;
  std::vector<RGBQUAD> palette;
  bool monochrome = false;
  COLORREF background = 0;

  explicit SourceFormat(Canvas& source)
      : bits(source.view.bits),
        palette(source.view.palette == nullptr ? std::vector<RGBQUAD>{} : *source.view.palette),
        monochrome(source.view.monochrome), background(source.context().backgroundColour) {}
  SurfaceView view() const {
    SurfaceView out;
    out.bits = bits;
    out.palette = &palette;
    out.monochrome = monochrome;
    return out;
  }
};

bool samePalette(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RGBQUAD& x, const RGBQUAD& y) {
    return x.rgbRed == y.rgbRed && x.rgbGreen == y.rgbGreen && x.rgbBlue == y.rgbBlue;
  });
}

// Source pixels in the destination's format (see blit.h), converted in
// place: kept as they are between like formats, looked up in a table for
// palette and monochrome sources (every index converted once), and one
// colour at a time, the last remembered, for colour into a palette.
class Converter {
 public:
  Converter(const SourceFormat& source, Canvas& destination)
      : source_(source), sourceView_(source.view()), destination_(destination.view),
        text_(destination.context().textColour), background_(destination.context().backgroundColour) {
    bool same = source.bits == destination_.bits && source.monochrome == destination_.monochrome &&
                (source.bits >= 24 || (destination_.palette != nullptr && samePalette(*destination_.palette, source.palette)));
    if (same) {
      kind_ = Kind::same;
    } else if (source.bits <= 8) {
      kind_ = Kind::table;
      table_.resize(size_t{1} << source.bits);
      for (size_t raw = 0; raw < table_.size(); raw++) table_[raw] = converted(static_cast<uint32_t>(raw));
    } else if (destination_.bits >= 24 && !destination_.monochrome) {
      kind_ = Kind::colourBits;  // 24 and 32 bits: the colour is the low 24 bits
    }
  }
  void operator()(uint32_t* values, int count) {
    switch (kind_) {
      case Kind::same: break;
      case Kind::table:
        for (int i = 0; i < count; i++) values[i] = table_[values[i]];
        break;
      case Kind::colourBits:
        for (int i = 0; i < count; i++) values[i] &= 0xFFFFFF;
        break;
      case Kind::each:
        for (int i = 0; i < count; i++) {
          if (!haveLast_ || values[i] != lastRaw_) {
            lastRaw_ = values[i];
            lastResult_ = converted(values[i]);
            haveLast_ = true;
          }
          values[i] = lastResult_;
        }
    }
  }

 private:
  uint32_t converted(uint32_t raw) const {
    COLORREF colour = sourceView_.monochrome ? (raw != 0 ? background_ : text_) : colourFromRaw(sourceView_, raw);
    return destination_.monochrome ? (colour == source_.background ? 1u : 0u) : rawFromColour(destination_, colour);
  }
  enum class Kind { same, table, colourBits, each };
  const SourceFormat& source_;
  SurfaceView sourceView_;
  const SurfaceView& destination_;
  COLORREF text_;
  COLORREF background_;
  Kind kind_ = Kind::each;
  std::vector<uint32_t> table_;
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

// What a transfer plans with of one side: the rectangle on its device and
// whether it runs mirrored, where its device origin lies on its surface,
// and its stored pixels' shift. For the destination, the part of the
// surface it may draw on and the surface itself (so that a second opening
// can tell whether it changed); for the source, the part of the rectangle
// on its surface (device coordinates), the only pixels read.
struct Side {
  RECT rect{};
  bool mirrorX = false;
  bool mirrorY = false;
  POINT origin{0, 0};
  int shift = 0;
  RECT bounds{};
  RECT onSurface{};
  const uint8_t* base = nullptr;
  int width = 0;
  int height = 0;
  int bits = 0;

  bool operator==(const Side& other) const {
    return std::memcmp(&rect, &other.rect, sizeof rect) == 0 && mirrorX == other.mirrorX &&
           mirrorY == other.mirrorY && origin.x == other.origin.x && origin.y == other.origin.y &&
           shift == other.shift && std::memcmp(&bounds, &other.bounds, sizeof bounds) == 0 && base == other.base &&
           width == other.width && height == other.height && bits == other.bits;
  }
};

Side destinationSide(Canvas& canvas, int x, int y, int width, int height) {
  Side out;
  out.rect = deviceRect(canvas.context(), x, y, width, height, out.mirrorX, out.mirrorY);
  out.origin = canvas.origin;
  out.shift = canvas.view.shift;
  out.bounds = canvas.bounds;
  out.onSurface = intersectRect(RECT{out.rect.left + out.origin.x, out.rect.top + out.origin.y,
                                     out.rect.right + out.origin.x, out.rect.bottom + out.origin.y},
                                canvas.bounds);
  out.base = canvas.view.base;
  out.width = canvas.view.width;
  out.height = canvas.view.height;
  out.bits = canvas.view.bits;
  return out;
}

Side sourceSide(Canvas& canvas, const RECT& rect, bool mirrorX, bool mirrorY) {
  Side out;
  out.rect = rect;
  out.mirrorX = mirrorX;
  out.mirrorY = mirrorY;
  out.origin = canvas.origin;
  out.shift = canvas.view.shift;
  // A source's clip region does not limit what is read.
  RECT onSurface = intersectRect(RECT{rect.left + out.origin.x, rect.top + out.origin.y, rect.right + out.origin.x,
                                      rect.bottom + out.origin.y},
                                 canvas.reach);
  out.onSurface = RECT{onSurface.left - out.origin.x, onSurface.top - out.origin.y, onSurface.right - out.origin.x,
                       onSurface.bottom - out.origin.y};
  return out;
}

// One axis of a transfer: the stored destination pixels it writes, from
// first, and (with a source) the stored source pixel each one reads.
struct Axis {
  int first = 0;
  int count = 0;
  std::vector<int32_t> source;
};

// One axis of the sides, the horizontal or the vertical: the
// destination's pixels from low to high on its surface, each sampling the
// source at the centre of its share of the source rectangle. Pixels whose
// source lies off the source's surface are left as they are; those left
// form one run, since the sampling only ever moves one way.
struct AxisSides {
  LONG low, high;                  // destination, surface coordinates
  LONG targetStart, targetLength;  // destination rectangle, device coordinates
  LONG destinationOrigin;
  int destinationShift;
  bool mirror;  // the destination runs against the source
  bool withSource;
  LONG sourceStart, sourceLength;  // source rectangle, device coordinates
  LONG validLow, validHigh;        // its part on the source's surface
  LONG sourceOrigin;
  int sourceShift;

  int64_t sourceAt(int64_t surface) const {
    int64_t at = surface - destinationOrigin - targetStart;
    if (mirror) at = targetLength - 1 - at;
    return sourceStart + (2 * at + 1) * int64_t{sourceLength} / (2 * int64_t{targetLength});
  }
  bool valid(int64_t surface) const {
    if (!withSource) return true;
    int64_t at = sourceAt(surface);
    return at >= validLow && at < validHigh;
  }
};

Axis planAxis(const AxisSides& sides, bool everyPixel) {
  LONG from = sides.low;
  while (from < sides.high && !sides.valid(from)) from++;
  LONG to = from;
  while (to < sides.high && sides.valid(to)) to++;
#ifndef NDEBUG
  for (LONG at = to; at < sides.high; at++) assert(!sides.valid(at));
#endif
  StoredSpan stored = storedSpan(from, to, sides.destinationShift, everyPixel);
  Axis out;
  out.first = stored.first;
  out.count = stored.count();
  if (!sides.withSource) return out;
  out.source.resize(static_cast<size_t>(out.count));
  for (int i = 0; i < out.count; i++) {
    int view = stored.viewPixel(stored.first + i, to, sides.destinationShift, everyPixel);
    out.source[static_cast<size_t>(i)] =
        static_cast<int32_t>((sides.sourceAt(view) + sides.sourceOrigin) >> sides.sourceShift);
  }
  return out;
}

// The stored pixels a transfer writes and reads.
struct Plan {
  Axis columns;
  Axis rows;
};

Plan plan(const Side& destination, const Side* source, bool everyPixel) {
  auto axis = [&](bool horizontal) {
    auto pick = [horizontal](const RECT& rect, bool start) {
      return horizontal ? (start ? rect.left : rect.right) : (start ? rect.top : rect.bottom);
    };
    AxisSides sides{};
    sides.low = pick(destination.onSurface, true);
    sides.high = pick(destination.onSurface, false);
    sides.targetStart = pick(destination.rect, true);
    sides.targetLength = pick(destination.rect, false) - sides.targetStart;
    sides.destinationOrigin = horizontal ? destination.origin.x : destination.origin.y;
    sides.destinationShift = destination.shift;
    sides.withSource = source != nullptr;
    if (source != nullptr) {
      sides.mirror = horizontal ? destination.mirrorX != source->mirrorX : destination.mirrorY != source->mirrorY;
      sides.sourceStart = pick(source->rect, true);
      sides.sourceLength = pick(source->rect, false) - sides.sourceStart;
      sides.validLow = pick(source->onSurface, true);
      sides.validHigh = pick(source->onSurface, false);
      sides.sourceOrigin = horizontal ? source->origin.x : source->origin.y;
      sides.sourceShift = source->shift;
    } else {
      sides.mirror = horizontal ? destination.mirrorX : destination.mirrorY;
    }
    return planAxis(sides, everyPixel);
  };
  return Plan{axis(true), axis(false)};
}

// Reads row r of the plan's source pixels; what a transfer reads counts in
// the raster work.
void readSourceRow(const SurfaceView& source, const Plan& plan, int r, uint32_t* out) {
  gatherStored(source, plan.rows.source[static_cast<size_t>(r)], plan.columns.source.data(), plan.columns.count, out);
  rasterWork().sourcePixels += static_cast<uint64_t>(plan.columns.count);
}

void noteHeld(size_t pixels) {
  RasterWork& work = rasterWork();
  work.heldSourcePixels = std::max<uint64_t>(work.heldSourcePixels, pixels);
}

// Writes the plan's pixels on the destination, row r from sourceRow(r)
// (converted source pixels; null without a source), mixed by the ROP.
template <typename SourceRow>
void writeRows(Canvas& canvas, const Plan& plan, DWORD rop, SourceRow sourceRow) {
  const SurfaceView& view = canvas.view;
  const Brush& brush = *canvas.context().brush;
  Rop3 mix(rop, brush.isNull() ? 0 : rawFromColour(view, brush.colour));
  int first = plan.columns.first;
  int count = plan.columns.count;
  std::vector<uint32_t> under(view.bits == 32 || rop == SRCCOPY ? 0 : static_cast<size_t>(count));
  for (int r = 0; r < plan.rows.count; r++) {
    int y = plan.rows.first + r;
    uint32_t* source = sourceRow(r);
    if (source == nullptr) {
      mixStoredRow(view, y, first, count, mix.withoutSource());
    } else if (rop == SRCCOPY) {
      writeStored(view, y, first, count, source);
    } else if (view.bits == 32) {
      uint32_t* pixels = reinterpret_cast<uint32_t*>(view.row(y)) + first;
      for (int i = 0; i < count; i++) pixels[i] = mix(source[i], pixels[i]);
    } else {
      readStored(view, y, first, count, under.data());
      for (int i = 0; i < count; i++) under[i] = mix(source[i], under[i]);
      writeStored(view, y, first, count, under.data());
    }
  }
}

bool drawsOnWindow(const DeviceContext& context) {
  return !context.memory && context.page == nullptr && context.window != nullptr;
}

// Whether two contexts draw on one surface (the same bitmap, page or
// window store).
bool sameSurface(const DeviceContext& a, const DeviceContext& b) {
  if (a.memory || b.memory) return a.memory && b.memory && a.bitmap == b.bitmap;
  if (a.page != nullptr || b.page != nullptr) return a.page == b.page;
  return a.window == b.window;
}

// A source the destination can be read beside: a bitmap or a page, which
// are not locked, and not the destination's own surface. Each row is read
// just before it is written.
bool transferRowByRow(HDC destination, HDC source, const RECT& sourceRect, bool sourceMirrorX, bool sourceMirrorY,
                      int x, int y, int width, int height, DWORD rop) {
  Canvas from;
  if (!from.open(source)) return false;
  Side sourceShape = sourceSide(from, sourceRect, sourceMirrorX, sourceMirrorY);
  SourceFormat format(from);
  Canvas canvas;
  if (!canvas.open(destination)) return false;
  Side shape = destinationSide(canvas, x, y, width, height);
  Plan planned = plan(shape, &sourceShape, rop == SRCCOPY);
  Converter convert(format, canvas);
  canvas.wrote(shape.onSurface);
  std::vector<uint32_t> row(static_cast<size_t>(planned.columns.count));
  noteHeld(row.size());
  writeRows(canvas, planned, rop, [&](int r) {
    readSourceRow(from.view, planned, r, row.data());
    convert(row.data(), planned.columns.count);
    return row.data();
  });
  return true;
}

// Any other source (a window's store, locked while it is read, or the
// destination's own surface, which the copy reads as it was before): every
// source pixel the destination takes is read first, with the source alone
// open. The destination is opened before to plan and again to write; should
// it have changed in between (a window resized meanwhile), the transfer
// plans again.
bool transferReadFirst(HDC destination, HDC source, const RECT& sourceRect, bool sourceMirrorX, bool sourceMirrorY,
                       int x, int y, int width, int height, DWORD rop) {
  constexpr int attempts = 3;
  for (int attempt = 0; attempt < attempts; attempt++) {
    Side shape;
    {
      Canvas canvas;
      if (!canvas.open(destination)) return false;
      shape = destinationSide(canvas, x, y, width, height);
    }
    Plan planned;
    std::vector<uint32_t> pixels;
    std::optional<SourceFormat> format;
    {
      Canvas from;
      if (!from.open(source)) return false;
      Side sourceShape = sourceSide(from, sourceRect, sourceMirrorX, sourceMirrorY);
      planned = plan(shape, &sourceShape, rop == SRCCOPY);
      format.emplace(from);
      size_t count = static_cast<size_t>(planned.columns.count);
      pixels.resize(count * static_cast<size_t>(planned.rows.count));
      noteHeld(pixels.size());
      for (int r = 0; r < planned.rows.count; r++) readSourceRow(from.view, planned, r, pixels.data() + r * count);
    }
    Canvas canvas;
    if (!canvas.open(destination)) return false;
    if (!(destinationSide(canvas, x, y, width, height) == shape)) continue;
    Converter convert(*format, canvas);
    canvas.wrote(shape.onSurface);
    writeRows(canvas, planned, rop, [&](int r) {
      uint32_t* row = pixels.data() + static_cast<size_t>(r) * static_cast<size_t>(planned.columns.count);
      convert(row, planned.columns.count);
      return row;
    });
    return true;
  }
  return SetLastError(ERROR_BUSY), false;
}

bool transfer(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop) {
  if (!usesSource(rop)) {
    Canvas canvas;
    if (!canvas.open(destination)) return false;
    Side shape = destinationSide(canvas, x, y, width, height);
    Plan planned = plan(shape, nullptr, false);
    canvas.wrote(shape.onSurface);
    writeRows(canvas, planned, rop, [](int) -> uint32_t* { return nullptr; });
    return true;
  }
  auto sourceContext = findContext(source);
  if (sourceContext == nullptr) return false;
  bool sourceMirrorX, sourceMirrorY;
  RECT sourceRect = deviceRect(*sourceContext, sourceX, sourceY, sourceWidth, sourceHeight, sourceMirrorX, sourceMirrorY);
  auto destinationContext = findContext(destination);
  if (destinationContext == nullptr) return false;
  bool readFirst = drawsOnWindow(*sourceContext) || sameSurface(*sourceContext, *destinationContext);
  return (readFirst ? transferReadFirst : transferRowByRow)(destination, source, sourceRect, sourceMirrorX,
                                                           sourceMirrorY, x, y, width, height, rop);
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
