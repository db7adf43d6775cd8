#include "win32/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace win32::gdi {

RasterWork& rasterWork() {
  thread_local RasterWork work;
  return work;
}

namespace {

// The value of a pixel of bits (1, 4 or 8) repeated over a byte.
uint8_t repeatedInByte(uint32_t value, int bits) {
  switch (bits) {
    case 8: return static_cast<uint8_t>(value);
    case 4: return static_cast<uint8_t>((value & 0xF) * 0x11);
    default: return (value & 1) ? 0xFF : 0;
  }
}

// Rows of 1, 4 and 8 bits: the bytes the pixels fill entirely at once, the
// partly covered bytes at either end through a mask of their bits (the
// first pixel in the most significant bits).
void mixPackedRow(uint8_t* row, int bits, int first, int count, BitMix mix) {
  uint8_t keep = repeatedInByte(mix.keep, bits);
  uint8_t flip = repeatedInByte(mix.flip, bits);
  int64_t bitFirst = int64_t{first} * bits;
  int64_t bitEnd = int64_t{first + count} * bits;
  int64_t byteFirst = bitFirst / 8;
  int64_t byteLast = (bitEnd - 1) / 8;
  auto partial = [&](int64_t at) {
    int from = static_cast<int>(std::max<int64_t>(bitFirst - 8 * at, 0));
    int to = static_cast<int>(std::min<int64_t>(bitEnd - 8 * at, 8));
    auto covered = static_cast<uint8_t>((0xFF >> from) & (0xFF << (8 - to)));
    row[at] = static_cast<uint8_t>((row[at] & (keep | ~covered)) ^ (flip & covered));
  };
  partial(byteFirst);
  if (byteLast == byteFirst) return;
  partial(byteLast);
  uint8_t* whole = row + byteFirst + 1;
  size_t length = static_cast<size_t>(byteLast - byteFirst - 1);
  if (keep == 0) {
    std::memset(whole, flip, length);
  } else {
    for (size_t i = 0; i < length; i++) whole[i] = static_cast<uint8_t>((whole[i] & keep) ^ flip);
  }
}

// 24-bit rows: a plain colour is copied from the pixels already set,
// doubling each time; other mixes go byte by byte.
void mixRow24(uint8_t* pixels, int count, BitMix mix) {
  size_t length = static_cast<size_t>(count) * 3;
  if ((mix.keep & 0xFFFFFF) == 0) {
    pixels[0] = static_cast<uint8_t>(mix.flip);
    pixels[1] = static_cast<uint8_t>(mix.flip >> 8);
    pixels[2] = static_cast<uint8_t>(mix.flip >> 16);
    for (size_t done = 3; done < length;) {
      size_t part = std::min(done, length - done);
      std::memcpy(pixels + done, pixels, part);
      done += part;
    }
    return;
  }
  for (size_t i = 0; i < length; i++) {
    int shift = static_cast<int>(i % 3) * 8;
    pixels[i] = static_cast<uint8_t>((pixels[i] & mix.keep >> shift) ^ mix.flip >> shift);
  }
}

}  // namespace

void mixStoredRow(const SurfaceView& view, int y, int first, int count, BitMix mix) {
  if (count <= 0) return;
  uint8_t* row = view.row(y);
  switch (view.bits) {
    case 32: {
      uint32_t* pixels = reinterpret_cast<uint32_t*>(row) + first;
      if (mix.keep == 0) {
        std::fill_n(pixels, count, mix.flip);
      } else {
        for (int i = 0; i < count; i++) pixels[i] = mix(pixels[i]);
      }
      break;
    }
    case 24: mixRow24(row + static_cast<ptrdiff_t>(first) * 3, count, mix); break;
    default: mixPackedRow(row, view.bits, first, count, mix);
  }
}

Painter::Painter(Canvas& canvas, COLORREF colour, int rop2)
    : canvas_(canvas), mix_(rop2Mix(rop2, rawFromColour(canvas.view, colour), canvas.view.colourMask())),
      everyPixel_(rop2 == R2_COPYPEN) {}

void Painter::span(int64_t y, int64_t x0, int64_t x1) {
  rasterWork().rows++;
  const RECT& bounds = canvas_.bounds;
  int64_t row = y + canvas_.origin.y;
  if (row < bounds.top || row >= bounds.bottom) return;
  int64_t left = std::max<int64_t>(x0 + canvas_.origin.x, bounds.left);
  int64_t right = std::min<int64_t>(x1 + canvas_.origin.x, bounds.right);
  if (left >= right) return;
  const SurfaceView& view = canvas_.view;
  int surfaceRow = static_cast<int>(row);
  canvas_.wrote(RECT{static_cast<LONG>(left), surfaceRow, static_cast<LONG>(right), surfaceRow + 1});
  if (!everyPixel_ && !view.samples(0, surfaceRow)) return;
  StoredSpan stored = storedSpan(static_cast<int>(left), static_cast<int>(right), view.shift, everyPixel_);
  mixStoredRow(view, surfaceRow >> view.shift, stored.first, stored.count(), mix_);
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

void Painter::line(DevicePoint from, DevicePoint to, const DWORD* pattern, int patternLength, int64_t& phase) {
  // Device points lie within +-2^49 (DeviceContext::transform), so their
  // pixels, the lengths between them and the products below (in 128 bits)
  // are exact.
  auto pixel = [](double value) { return static_cast<int64_t>(std::floor(value + 0.5)); };
  int64_t fromX = pixel(from.x), fromY = pixel(from.y), toX = pixel(to.x), toY = pixel(to.y);
  // Walked along the major axis; minor steps follow an error term that
  // starts at half the major length. Only the steps whose major coordinate
  // lies within the bounds are walked, so far-away coordinates cost nothing.
  bool xMajor = std::llabs(toX - fromX) >= std::llabs(toY - fromY);
  int64_t majorFrom = xMajor ? fromX : fromY;
  int64_t majorTo = xMajor ? toX : toY;
  int64_t minorFrom = xMajor ? fromY : fromX;
  int64_t minorTo = xMajor ? toY : toX;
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
    __int128 owed = static_cast<__int128>(i) * minor - start;
    auto k = static_cast<int64_t>(owed > 0 ? (owed + major - 1) / major : 0);
    if (!patternOn(pattern, patternLength, cycle, phase + i)) continue;
    int64_t a = majorFrom + majorStep * i;
    int64_t b = minorFrom + minorStep * k;
    if (xMajor) {
      plot(a, b);
    } else {
      plot(b, a);
    }
  }
  // Kept within one cycle, so that many long lines cannot overflow it.
  phase = cycle > 0 ? (phase + major % cycle) % cycle : 0;
}

}  // namespace win32::gdi
