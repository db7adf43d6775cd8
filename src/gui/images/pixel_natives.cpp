#include "gui/images/pixel_natives.h"

#include <algorithm>
#include <vector>

#include "gui/images/language_objects.h"
#include "gui/images/pixel_arrays.h"
#include "gui/images/pixel_conversion.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

int32_t argument(const uint32_t* args, int index) { return static_cast<int32_t>(args[index]); }

uint32_t rgbOf(uint32_t pixel) { return pixel & 0xFFFFFF; }

uint32_t withAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & 0xFFFFFF) | (alpha << 24); }

// The rows (int[], offset, width, rows, stride) of a native's first five
// arguments, checked; null after raising or when there is nothing to do.
uint32_t* checkedRows(const uint32_t* args, int32_t& width, int32_t& rows, int32_t& stride) {
  width = argument(args, 2);
  rows = argument(args, 3);
  stride = argument(args, 4);
  int32_t span = 0;
  if (!checkRows(args[0], kTypeInt, argument(args, 1), width, rows, stride, span) || span == 0) return nullptr;
  return ArrayRange(args[0]).data<uint32_t>() + argument(args, 1);
}

// (pixels, offset, width, rows, stride) -> 0, 1 or 2.
uint32_t nativeAlphaKind(uint32_t* args) {
  int32_t width = 0, rows = 0, stride = 0;
  uint32_t* pixels = checkedRows(args, width, rows, stride);
  return pixels == nullptr ? 0 : static_cast<uint32_t>(alphaKind(pixels, width, rows, stride));
}

// (pixels, offset, width, rows, stride): each pixel becomes the grey
// max(R + G + B, 384) / 3, at least 128, alpha kept.
uint32_t nativeGreyOut(uint32_t* args) {
  int32_t width = 0, rows = 0, stride = 0;
  uint32_t* pixels = checkedRows(args, width, rows, stride);
  for (int32_t i = 0; pixels != nullptr && i < rows; ++i) {
    uint32_t* row = pixels + int64_t{i} * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t sum = ((row[x] >> 16) & 0xFF) + ((row[x] >> 8) & 0xFF) + (row[x] & 0xFF);
      uint32_t grey = std::max<uint32_t>(sum, 384) / 3;
      row[x] = (row[x] & 0xFF000000) | grey * 0x010101;
    }
  }
  return 0;
}

// --- PixelBuffer operations ---

enum PixelBufferOp : int32_t {
  kSetAlpha = 1,
  kScaleAlpha = 2,
  kAlphaFromBrightness = 5,
  kColourClear = 6,
  kDrawBuffer = 3,
  kResizeNearest = 4,
  kRotateClockwise = 11,
  kRotateHalf = 12,
  kRotateCounterClockwise = 13,
  kMirrorRows = 14,
  kMirrorColumns = 15,
};

// The settings record of the alpha operations is read by position: the
// alpha or factor in field 4, keys or colours in fields 5-8, as far as the
// code uses them.

uint32_t clampAlpha(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// Code 1 without a mask: every pixel takes the alpha, except those whose
// RGB is one of the two keys, which become transparent. With a byte[] mask
// (rows of (width + 7) / 8 bytes, most significant bit first) only pixels
// whose bit is set take it.
void setAlpha(const uint32_t* settings, uint32_t mask, uint32_t* pixels, int32_t width, int32_t height) {
  uint32_t alpha = clampAlpha(static_cast<int32_t>(settings[4]));
  int64_t rowBytes = (int64_t{width} + 7) / 8;
  int32_t maskLength = 0;
  const uint8_t* bits = nullptr;
  if (mask != 0) {
    ArrayRange range(mask);
    if (!range.check(kTypeByte)) return;
    bits = range.data();
    maskLength = range.length();
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& pixel = pixels[int64_t{y} * width + x];
      if (bits != nullptr) {
        int64_t at = int64_t{y} * rowBytes + x / 8;
        if (at < maskLength && (bits[at] & (0x80 >> (x & 7))) != 0) pixel = withAlpha(pixel, alpha);
      } else {
        bool key = rgbOf(pixel) == rgbOf(settings[5]) || rgbOf(pixel) == rgbOf(settings[6]);
        pixel = withAlpha(pixel, key ? 0 : alpha);
      }
    }
  }
}

uint32_t brightness(uint32_t pixel) { return (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3; }

// Code 5: colours A and B become transparent, C and D take the alpha a;
// between the brightness of A and of C a pixel becomes D with a share of
// a, past C's it takes a, on A's side it stays transparent.
void alphaFromBrightness(const uint32_t* settings, uint32_t* pixels, int64_t count) {
  uint32_t alpha = clampAlpha(static_cast<int32_t>(settings[4]));
  uint32_t a = settings[5], b = settings[6], c = settings[7], d = settings[8];
  int64_t low = brightness(a);
  int64_t high = brightness(c);
  for (int64_t i = 0; i < count; ++i) {
    uint32_t& pixel = pixels[i];
    int64_t level = brightness(pixel);
    uint32_t rgb = rgbOf(pixel);
    if (rgb == rgbOf(a) || rgb == rgbOf(b)) {
      pixel = withAlpha(pixel, 0);
    } else if (rgb == rgbOf(c) || rgb == rgbOf(d)) {
      pixel = withAlpha(pixel, alpha);
    } else if (level > low && level < high) {
      // high > low here, so the division is safe.
      pixel = withAlpha(d, static_cast<uint32_t>(std::min<int64_t>((level - low) * alpha / (high - low), 255)));
    } else if (level >= high && high > low) {
      pixel = withAlpha(pixel, alpha);
    } else {
      pixel = withAlpha(pixel, 0);
    }
  }
}

// The source index of each of `destination` indices: each source index
// repeats while an accumulator, growing by the source count per copy, stays
// below the destination count, which is then taken off it.
std::vector<int32_t> nearestMap(int32_t source, int32_t destination) {
  std::vector<int32_t> map;
  map.reserve(static_cast<size_t>(destination));
  int64_t accumulated = 0;
  for (int32_t s = 0; s < source && std::ssize(map) < destination; ++s) {
    for (; accumulated < destination && std::ssize(map) < destination; accumulated += source) map.push_back(s);
    accumulated -= destination;
  }
  while (std::ssize(map) < destination) map.push_back(source - 1);
  return map;
}

// Code 4: the rectangle (second object's field 4: x, y, width, height) of
// X, clipped to X, resized to the size in the second object's field 5
// (fields 3 and 4) into the first object's int[].
void resizeNearest(const uint32_t* args, const uint32_t* pixels, int32_t width, int32_t height) {
  const uint32_t* from = recordBody(referenceField(args[1], 4), "IIII");
  const uint32_t* size = recordBody(referenceField(args[1], 5), "IIII");
  if (from == nullptr || size == nullptr) return;
  PixelRect rect = intersect(PixelRect{0, static_cast<int32_t>(from[1]), static_cast<int32_t>(from[2]),
                                       static_cast<int32_t>(from[3]), static_cast<int32_t>(from[4])},
                             PixelRect{0, 0, 0, width, height});
  auto outWidth = static_cast<int32_t>(size[3]);
  auto outHeight = static_cast<int32_t>(size[4]);
  int32_t span = 0;
  if (rect.width == 0 || !checkRows(args[0], kTypeInt, 0, outWidth, outHeight, outWidth, span) || span == 0) return;
  std::vector<int32_t> columns = nearestMap(rect.width, outWidth);
  std::vector<int32_t> rows = nearestMap(rect.height, outHeight);
  uint32_t* out = ArrayRange(args[0]).data<uint32_t>();
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint32_t* row = pixels + int64_t{rect.y + rows[y]} * width + rect.x;
    for (int32_t x = 0; x < outWidth; ++x) out[int64_t{y} * outWidth + x] = row[columns[x]];
  }
}

// One channel of code 3's blend: the source's share plus what is left of
// the destination's (nothing of a fully transparent destination).
int32_t blendChannel(int32_t source, int32_t destination, int32_t alpha, int32_t destinationAlpha) {
  int32_t value = (source * alpha) >> 8;
  if (destinationAlpha > 0) {
    int32_t under = destinationAlpha == 255 ? destination : (destination * destinationAlpha) >> 8;
    value += under - ((under * alpha) >> 8);
  }
  return std::max(value, 0) & 0xFF;
}

uint32_t blendOver(uint32_t source, uint32_t destination) {
  int32_t alpha = static_cast<int32_t>(source >> 24);
  int32_t destinationAlpha = static_cast<int32_t>(destination >> 24);
  if (alpha == 255) return source;
  if (alpha == 0) return destination;
  int32_t shown = (alpha * 255) >> 8;
  int32_t under = (destinationAlpha * 255) >> 8;
  int32_t resultAlpha = destinationAlpha == 255 ? 255
                        : destinationAlpha == 0 ? shown
                                                : shown + under - ((under * alpha) >> 8);
  uint32_t result = static_cast<uint32_t>(std::clamp(resultAlpha, 0, 255)) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t channel = blendChannel(static_cast<int32_t>((source >> shift) & 0xFF),
                                   static_cast<int32_t>((destination >> shift) & 0xFF), alpha, destinationAlpha);
    result |= static_cast<uint32_t>(channel) << shift;
  }
  return result;
}

// Code 3: the PixelBuffer given as first object drawn into X at the
// position of the second object's field 4 (x, y, mode), clipped to X and
// to the buffer's array; a byte[] in the second object's field 5 has one
// bit per source pixel (row after row, most significant bit first) and
// draws only where it is set. Mode 2 copies (with bit 31 set, only pixels
// that are not fully transparent), mode 1 blends.
void drawBuffer(const uint32_t* args, uint32_t* pixels, int32_t width, int32_t height) {
  const uint32_t* buffer = recordBody(args[0], "LII");
  const uint32_t* place = recordBody(referenceField(args[1], 4), "III");
  if (buffer == nullptr || place == nullptr) return;
  ArrayRange sourceArray(buffer[1]);
  uint32_t maskHandle = referenceField(args[1], 5);
  ArrayRange maskArray(maskHandle);
  if (!sourceArray.check(kTypeInt) || (maskHandle != 0 && !maskArray.check(kTypeByte))) return;
  auto sourceWidth = static_cast<int32_t>(buffer[2]);
  auto sourceHeight = static_cast<int32_t>(buffer[3]);
  auto mode = static_cast<int32_t>(place[3]);
  bool visibleOnly = (place[3] & 0x80000000u) != 0;
  int32_t kind = mode & 0x7FFFFFFF;
  if (sourceWidth < 1 || sourceHeight < 1 || (kind != 1 && kind != 2)) return;
  const uint32_t* source = sourceArray.data<uint32_t>();
  const uint8_t* mask = maskHandle != 0 ? maskArray.data() : nullptr;
  // Only the buffer's rows its array reaches into, where they land on X,
  // are walked: a buffer claiming a size far past its array costs no more
  // than X.
  auto x = static_cast<int32_t>(place[1]), y = static_cast<int32_t>(place[2]);
  auto heldRows = static_cast<int32_t>(
      std::min<int64_t>(sourceHeight, (int64_t{sourceArray.length()} + sourceWidth - 1) / sourceWidth));
  PixelRect onTarget = intersect(PixelRect{0, x, y, sourceWidth, heldRows}, PixelRect{0, 0, 0, width, height});
  for (int64_t ty = onTarget.y; ty < int64_t{onTarget.y} + onTarget.height; ++ty) {
    for (int64_t tx = onTarget.x; tx < int64_t{onTarget.x} + onTarget.width; ++tx) {
      int64_t at = (ty - y) * sourceWidth + (tx - x);
      if (at >= sourceArray.length()) break;
      if (mask != nullptr && ((at >> 3) >= maskArray.length() || (mask[at >> 3] & (0x80 >> (at & 7))) == 0)) continue;
      uint32_t& target = pixels[ty * width + tx];
      if (kind == 1) {
        target = blendOver(source[at], target);
      } else if (!visibleOnly || (source[at] >> 24) != 0) {
        target = source[at];
      }
    }
  }
}

// Codes 11-15 into `out` (11 and 13 make it height wide).
void turn(int32_t code, const uint32_t* in, int32_t width, int32_t height, uint32_t* out) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel = in[int64_t{y} * width + x];
      int64_t at = 0;
      switch (code) {
        case kRotateClockwise: at = int64_t{x} * height + (height - 1 - y); break;
        case kRotateHalf: at = int64_t{height - 1 - y} * width + (width - 1 - x); break;
        case kRotateCounterClockwise: at = int64_t{width - 1 - x} * height + y; break;
        case kMirrorRows: at = int64_t{y} * width + (width - 1 - x); break;
        default: at = int64_t{height - 1 - y} * width + x; break;
      }
      out[at] = pixel;
    }
  }
}

// Operations on pixels X (width x height words, which the array must
// hold), by code; see the enum.
uint32_t nativePixelBufferOp(uint32_t* args) {
  int32_t code = argument(args, 2);
  int32_t width = argument(args, 3);
  int32_t height = argument(args, 4);
  if (width < 1 || height < 1) return 0;
  int32_t span = 0;
  if (!checkRows(args[5], kTypeInt, 0, width, height, width, span)) return 0;
  uint32_t* pixels = ArrayRange(args[5]).data<uint32_t>();
  const uint32_t* settings = recordBody(args[0], code == kAlphaFromBrightness ? "IIIIIIII" : code == kSetAlpha ? "IIIIII" : "IIII");
  switch (code) {
    case kSetAlpha:
      if (settings != nullptr) setAlpha(settings, args[1], pixels, width, height);
      return 0;
    case kScaleAlpha:
      for (int32_t i = 0; settings != nullptr && i < span; ++i) {
        int64_t scaled = (int64_t{static_cast<int32_t>(settings[4])} * (pixels[i] >> 24)) >> 8;
        pixels[i] = withAlpha(pixels[i], static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, 255)));
      }
      return 0;
    case kDrawBuffer:
      drawBuffer(args, pixels, width, height);
      return 0;
    case kResizeNearest:
      resizeNearest(args, pixels, width, height);
      return 0;
    case kAlphaFromBrightness:
      if (settings != nullptr) alphaFromBrightness(settings, pixels, span);
      return 0;
    case kColourClear: {
      const uint32_t* colour = recordBody(args[0], "III");
      uint32_t rgb = colour == nullptr ? 0
                                       : ((colour[1] & 0xFF) << 16) | ((colour[2] & 0xFF) << 8) | (colour[3] & 0xFF);
      for (int32_t i = 0; i < span; ++i) {
        if ((pixels[i] >> 24) == 0) pixels[i] = rgb;
      }
      return 0;
    }
    case kRotateClockwise:
    case kRotateHalf:
    case kRotateCounterClockwise: {
      // The result goes to the first object's array (which may be X).
      int32_t outSpan = 0;
      if (!checkRows(args[0], kTypeInt, 0, width, height, width, outSpan)) return 0;
      std::vector<uint32_t> turned(static_cast<size_t>(span));
      turn(code, pixels, width, height, turned.data());
      std::copy(turned.begin(), turned.end(), ArrayRange(args[0]).data<uint32_t>());
      return 0;
    }
    case kMirrorRows:
    case kMirrorColumns: {
      std::vector<uint32_t> turned(static_cast<size_t>(span));
      turn(code, pixels, width, height, turned.data());
      std::copy(turned.begin(), turned.end(), pixels);
      return 0;
    }
    default: return 0;
  }
}

// (colour, key 1, key 2, source, offset, width, height, destination,
// offset, width, height): per destination pixel a block of the source
// (split by remainder accumulation); n = pixels that are neither key:
// 0x00FFFFFF for none, the colour opaque for all, else alpha 255 / size x n.
uint32_t nativeMaskFromCoverage(uint32_t* args) {
  uint32_t colour = args[0];
  uint32_t key1 = rgbOf(args[1]);
  uint32_t key2 = rgbOf(args[2]);
  int32_t width = argument(args, 5), height = argument(args, 6);
  int32_t outWidth = argument(args, 9), outHeight = argument(args, 10);
  int32_t span = 0;
  int32_t outSpan = 0;
  if (!checkRows(args[3], kTypeInt, argument(args, 4), width, height, width, span) ||
      !checkRows(args[7], kTypeInt, argument(args, 8), outWidth, outHeight, outWidth, outSpan) || span == 0 ||
      outSpan == 0) {
    return 0;
  }
  const uint32_t* source = ArrayRange(args[3]).data<uint32_t>() + argument(args, 4);
  uint32_t* out = ArrayRange(args[7]).data<uint32_t>() + argument(args, 8);
  for (int32_t ty = 0; ty < outHeight; ++ty) {
    int64_t top = int64_t{ty} * height / outHeight;
    int64_t bottom = std::max(int64_t{ty + 1} * height / outHeight, top + 1);
    for (int32_t tx = 0; tx < outWidth; ++tx) {
      int64_t left = int64_t{tx} * width / outWidth;
      int64_t right = std::max(int64_t{tx + 1} * width / outWidth, left + 1);
      int64_t covered = 0;
      int64_t size = 0;
      for (int64_t y = top; y < bottom && y < height; ++y) {
        for (int64_t x = left; x < right && x < width; ++x, ++size) {
          uint32_t rgb = rgbOf(source[y * width + x]);
          if (rgb != key1 && rgb != key2) ++covered;
        }
      }
      uint32_t& pixel = out[int64_t{ty} * outWidth + tx];
      if (covered == 0) {
        pixel = 0x00FFFFFF;
      } else if (covered == size) {
        pixel = withAlpha(colour, 255);
      } else {
        pixel = withAlpha(colour, static_cast<uint32_t>(255 / size * covered));
      }
    }
  }
  return 0;
}

// --- Area averaging ---

// The cells of one axis that a source index covers: with `source`
// indices onto `destination` cells, index i spans [i x destination,
// (i + 1) x destination) in units of 1/source of a cell; cell k spans
// [k x source, (k + 1) x source).
struct Coverage {
  int64_t start;
  int64_t end;
  int64_t source;

  Coverage(int64_t index, int64_t source, int64_t destination)
      : start(index * destination), end((index + 1) * destination), source(source) {}
  int64_t firstCell() const { return start / source; }
  int64_t lastCell() const { return (end - 1) / source; }
  int64_t overlap(int64_t cell) const {
    return std::min(end, (cell + 1) * source) - std::max(start, cell * source);
  }
};

// Channel c of a pixel: 0 red, 1 green, 2 blue, 3 alpha.
uint32_t channelOf(uint32_t pixel, int c) { return (pixel >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF; }

// The averaging of a source rectangle e x f onto W x H cells into an int[]
// accumulator: planes of red, green, blue (and alpha) sums of coverage x
// channel when it holds them, else the cells themselves, each adding its
// rounded-up shares at once.
struct AreaAverage {
  int64_t e = 0, f = 0, width = 0, height = 0;
  bool opaque = false;
  bool planes = false;
  uint32_t* cells = nullptr;

  int64_t planeSize() const { return width * height; }
  int64_t area() const { return e * f; }

  void add(uint32_t pixel, int64_t at, int64_t coverage) {
    if (planes) {
      int64_t plane = planeSize();
      for (int c = 0; c < (opaque ? 3 : 4); ++c) {
        cells[c * plane + at] += static_cast<uint32_t>(coverage * channelOf(pixel, c));
      }
      return;
    }
    uint32_t word = cells[at];
    uint32_t result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
      int64_t share = (coverage * ((pixel >> shift) & 0xFF) + area() - 1) / area();
      int64_t value = std::min<int64_t>(((word >> shift) & 0xFF) + share, 255);
      if (shift == 24 && opaque) value = 255;
      result |= static_cast<uint32_t>(value) << shift;
    }
    cells[at] = result;
  }

  void finish() {
    if (!planes) return;
    int64_t plane = planeSize();
    for (int64_t at = 0; at < plane; ++at) {
      auto average = [&](int64_t c) { return static_cast<uint32_t>(cells[c * plane + at] / area()) & 0xFF; };
      uint32_t alpha = opaque ? 255 : average(3);
      cells[at] = alpha << 24 | average(0) << 16 | average(1) << 8 | average(2);
    }
  }
};

// (source row, pixels or null, offset, first column, column step, count,
// pixel step, accumulator, source rectangle, destination size, opaque):
// exact area averaging fed one source row at a time; pixel n is
// pixels[offset + n x pixel step] at column first + n x column step. The
// accumulator works in planes when it holds 4 planes of W x H words (3
// when opaque), which the call without pixels then turns into the
// averages. Empty sizes, and plane sums that could pass 32 bits, are
// refused (nothing done).
uint32_t nativeAveragePixels(uint32_t* args) {
  const uint32_t* rect = recordBody(args[8], "IIII");
  const uint32_t* size = recordBody(args[9], "II");
  if (rect == nullptr || size == nullptr) return 0;
  AreaAverage average;
  average.e = static_cast<int32_t>(rect[3]);
  average.f = static_cast<int32_t>(rect[4]);
  average.width = static_cast<int32_t>(size[1]);
  average.height = static_cast<int32_t>(size[2]);
  average.opaque = args[10] != 0;
  if (average.e < 1 || average.f < 1 || average.width < 1 || average.height < 1) return 0;
  ArrayRange accumulator(args[7]);
  if (!accumulator.check(kTypeInt)) return 0;
  int64_t plane = average.planeSize();
  if (plane > accumulator.length()) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return 0;
  }
  average.planes = accumulator.length() >= (average.opaque ? 3 : 4) * plane;
  if (average.planes && average.area() > int64_t{UINT32_MAX} / 255) return 0;
  average.cells = accumulator.data<uint32_t>();
  if (args[1] == 0) {
    average.finish();
    return 0;
  }
  int32_t count = argument(args, 5), step = argument(args, 6), span = 0;
  if (!checkRows(args[1], kTypeInt, argument(args, 2), 1, count, step, span) || span == 0) return 0;
  const uint32_t* pixels = ArrayRange(args[1]).data<uint32_t>() + argument(args, 2);
  int64_t row = int64_t{argument(args, 0)} - static_cast<int32_t>(rect[2]);
  if (row < 0 || row >= average.f) return 0;
  Coverage rows(row, average.f, average.height);
  for (int32_t n = 0; n < count; ++n) {
    int64_t column = int64_t{argument(args, 3)} + int64_t{n} * argument(args, 4) - static_cast<int32_t>(rect[1]);
    if (column < 0 || column >= average.e) continue;
    Coverage columns(column, average.e, average.width);
    uint32_t pixel = pixels[int64_t{n} * step];
    for (int64_t t = rows.firstCell(); t <= rows.lastCell(); ++t) {
      for (int64_t c = columns.firstCell(); c <= columns.lastCell(); ++c) {
        average.add(pixel, t * average.width + c, rows.overlap(t) * columns.overlap(c));
      }
    }
  }
  return 0;
}

constexpr NativeMethodEntry kPixelNatives[] = {
    {0xce8979dc, nativeAlphaKind, "([IIIII)I", kStaticNative},
    {0xf6956811, nativeGreyOut, "([IIIII)V", kStaticNative},
    {0xba12f001, nativePixelBufferOp, "(Ljava/lang/Object;Ljava/lang/Object;III[I)V", kStaticNative},
    {0xe5d434db, nativeMaskFromCoverage, "(III[IIII[IIII)V", kStaticNative},
    {0x26d7ae36, nativeAveragePixels, "(I[IIIIII[ILjava/lang/Object;Ljava/lang/Object;Z)V", kStaticNative},
};

}  // namespace

NativeRows pixelNatives() { return kPixelNatives; }

}  // namespace ixo
