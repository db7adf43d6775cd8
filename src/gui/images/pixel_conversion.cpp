/*
 * Converts rows between scan-line formats and ARGB words, and classifies alpha. Both directions
 * first validate the format with scanLineElements and paletteOf, then step rows by lineLength or
 * the info's scanLineLength. Word lines are copied, packed lines go through a colour table, and
 * byte lines are read or written as RGB or ARGB bytes. packedBits maps types 3-10 to 1, 2, 4 or 8
 * bits for both the grey and the indexed runs. clipToImage and alphaKind work on word blocks with
 * a row stride, and classifyAlpha reads a surface one row at a time.
 */
#include "gui/images/pixel_conversion.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ixo {

namespace {

enum ScanLineType : int32_t { kByteLines = 1, kIntLines = 2 };
// Types 3-6 are grey and 7-10 indexed, each run going 1, 2, 4, 8 bits.
enum ImageType : int32_t { kRgb = 1, kArgb = 2, kFirstGrey = 3, kFirstIndexed = 7, kLastPacked = 10 };

// Entry i is i x step: 4 entries of step 0x555555 give 0, 0x555555, 0xAAAAAA, 0xFFFFFF, all with
// alpha 0.
std::vector<uint32_t> greyLevels(uint32_t count, uint32_t step) {
  std::vector<uint32_t> table(count);
  for (uint32_t i = 0; i < count; ++i) table[i] = i * step;
  return table;
}

// The packed index at column x of a row, most significant bits first.
uint32_t packedIndex(const uint8_t* row, int64_t x, int32_t bits) {
  int64_t bit = x * bits;
  // Example: 2 bits at x 5 start at bit 10, so byte 1 with shift 8 - 2 - 2 = 4.
  int32_t shift = 8 - bits - static_cast<int32_t>(bit & 7);
  return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

void storePackedIndex(uint8_t* row, int64_t x, int32_t bits, uint32_t index) {
  int64_t bit = x * bits;
  int32_t shift = 8 - bits - static_cast<int32_t>(bit & 7);
  // Only the field's bits change, so the other indices sharing the byte survive.
  auto mask = static_cast<uint8_t>(((1u << bits) - 1) << shift);
  uint8_t& byte = row[bit >> 3];
  byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

// Sum of absolute red, green and blue differences; alpha takes no part.
int32_t channelDistance(uint32_t a, uint32_t b) {
  int32_t sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    sum += std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
  }
  return sum;
}

// The entry of exactly that RGB, else the nearest (the first of equals).
uint32_t nearestEntry(const uint32_t* table, int32_t count, uint32_t rgb) {
  uint32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    int32_t distance = channelDistance(table[i], rgb);
    // An exact match returns at once; an empty table answers index 0.
    if (distance == 0) return static_cast<uint32_t>(i);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
    }
  }
  return best;
}

void packedRowToArgb(const uint8_t* row, int32_t width, int32_t bits, const uint32_t* table, int32_t count,
                     uint32_t* out) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t index = packedIndex(row, x, bits);
    // The output is opaque whatever the table entry's alpha.
    uint32_t entry = index < static_cast<uint32_t>(count) ? table[index] : 0;
    out[x] = entry | 0xFF000000;
  }
}

void argbToPackedRow(const uint32_t* in, int32_t width, int32_t bits, const uint32_t* table, int32_t count,
                     uint8_t* row) {
  // Only indices the row can hold are candidates.
  int32_t usable = std::min(count, 1 << bits);
  // Byte 0 starts at zero; every field after it is then written in turn by storePackedIndex.
  if (width > 0) row[0] = 0;
  uint32_t previousRgb = 0;
  uint32_t previousIndex = 0;
  for (int32_t x = 0; x < width; ++x) {
    uint32_t rgb = in[x] & 0xFFFFFF;
    // A run of one RGB reuses the previous index, so the table is searched once per colour change
    // rather than per pixel.
    if (x == 0 || rgb != previousRgb) previousIndex = nearestEntry(table, usable, rgb);
    previousRgb = rgb;
    storePackedIndex(row, x, bits, previousIndex);
  }
}

void byteRowToArgb(const uint8_t* row, int32_t width, bool withAlpha, uint32_t* out) {
  int32_t size = withAlpha ? 4 : 3;
  for (int32_t x = 0; x < width; ++x, row += size) {
    // Byte lines hold R, G, B and then A; without alpha the word is made opaque.
    uint32_t alpha = withAlpha ? row[3] : 255;
    out[x] = (alpha << 24) | (uint32_t{row[0]} << 16) | (uint32_t{row[1]} << 8) | row[2];
  }
}

void argbToByteRow(const uint32_t* in, int32_t width, bool withAlpha, uint8_t* row) {
  int32_t size = withAlpha ? 4 : 3;
  for (int32_t x = 0; x < width; ++x, row += size) {
    row[0] = static_cast<uint8_t>(in[x] >> 16);
    row[1] = static_cast<uint8_t>(in[x] >> 8);
    row[2] = static_cast<uint8_t>(in[x]);
    if (withAlpha) row[3] = static_cast<uint8_t>(in[x] >> 24);
  }
}

void copyWords(const uint32_t* in, int32_t width, bool opaque, uint32_t* out) {
  // RGB images force alpha 255 in both directions, so an RGB word line never carries transparency.
  for (int32_t x = 0; x < width; ++x) out[x] = opaque ? in[x] | 0xFF000000 : in[x];
}

int64_t elementsApart(const ImageInfo& info, int32_t lineLength) {
  // Example: lineLength 0 with scanLineLength 12 steps 12 elements per row.
  return lineLength < 1 ? info.scanLineLength : lineLength;
}

}  // namespace

const uint32_t* greyPalette(int32_t bits) {
  static const std::vector<uint32_t> palettes[4] = {
      greyLevels(2, 0xFFFFFF), greyLevels(4, 0x555555), greyLevels(16, 0x111111), greyLevels(256, 0x010101)};
  // Built once on the first call; any bits other than 1, 2 or 4 get the 256-entry table.
  switch (bits) {
    case 1: return palettes[0].data();
    case 2: return palettes[1].data();
    case 4: return palettes[2].data();
    default: return palettes[3].data();
  }
}

int32_t packedBits(int32_t imageType) {
  if (imageType < kFirstGrey || imageType > kLastPacked) return 0;
  // Example: type 9 gives (9 - 3) % 4 = 2, so 4 bits.
  return 1 << ((imageType - kFirstGrey) % 4);
}

bool paletteOf(const ImageInfo& info, const uint32_t*& table, int32_t& count) {
  int32_t bits = packedBits(info.imageType);
  // The info's own table is used first, even for grey types.
  if (info.colorTable != nullptr && info.colorCount > 0) {
    table = info.colorTable;
    count = info.colorCount;
    return true;
  }
  if (bits != 0 && info.imageType < kFirstIndexed) {
    table = greyPalette(bits);
    count = 1 << bits;
    return true;
  }
  table = nullptr;
  count = 0;
  // Indexed types without a table answer false; RGB and ARGB answer true with no table.
  return bits == 0;
}

int64_t scanLineElements(const ImageInfo& info) {
  if (info.width < 0) return -1;
  int64_t width = info.width;
  if (int32_t bits = packedBits(info.imageType); bits != 0) {
    // Packed pixels exist only in byte lines: width 10 at 4 bits needs (40 + 7) / 8 = 5 bytes.
    return info.scanLineType == kByteLines ? (width * bits + 7) / 8 : -1;
  }
  if (info.imageType != kRgb && info.imageType != kArgb) return -1;
  if (info.scanLineType == kIntLines) return width;
  if (info.scanLineType == kByteLines) return width * (info.imageType == kArgb ? 4 : 3);
  return -1;
}

bool scanLinesToArgb(const ImageInfo& info, const void* lines, int32_t lineLength, uint32_t* out, int32_t outStride,
                     int32_t rows) {
  const uint32_t* table = nullptr;
  int32_t count = 0;
  // The format and the palette are checked before any row is touched, so a false answer leaves the
  // output as it was.
  if (scanLineElements(info) < 0 || !paletteOf(info, table, count)) return false;
  int64_t apart = elementsApart(info, lineLength);
  int32_t bits = packedBits(info.imageType);
  for (int32_t i = 0; i < rows; ++i) {
    uint32_t* target = out + int64_t{i} * outStride;
    if (info.scanLineType == kIntLines) {
      // apart counts elements of the line type, so this step is in words and the byte path below
      // steps in bytes.
      copyWords(static_cast<const uint32_t*>(lines) + i * apart, info.width, info.imageType == kRgb, target);
      continue;
    }
    const uint8_t* row = static_cast<const uint8_t*>(lines) + i * apart;
    if (bits != 0) {
      packedRowToArgb(row, info.width, bits, table, count, target);
    } else {
      byteRowToArgb(row, info.width, info.imageType == kArgb, target);
    }
  }
  return true;
}

bool argbToScanLines(const uint32_t* in, int32_t inStride, const ImageInfo& info, void* lines, int32_t lineLength,
                     int32_t rows) {
  const uint32_t* table = nullptr;
  int32_t count = 0;
  if (scanLineElements(info) < 0 || !paletteOf(info, table, count)) return false;
  int64_t apart = elementsApart(info, lineLength);
  int32_t bits = packedBits(info.imageType);
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* source = in + int64_t{i} * inStride;
    if (info.scanLineType == kIntLines) {
      copyWords(source, info.width, info.imageType == kRgb, static_cast<uint32_t*>(lines) + i * apart);
      continue;
    }
    uint8_t* row = static_cast<uint8_t*>(lines) + i * apart;
    if (bits != 0) {
      argbToPackedRow(source, info.width, bits, table, count, row);
    } else {
      argbToByteRow(source, info.width, info.imageType == kArgb, row);
    }
  }
  return true;
}

uint32_t* clipToImage(int32_t width, int32_t height, PixelRect& rect, uint32_t* words, int32_t stride) {
  PixelRect clipped = intersect(rect, PixelRect{0, 0, 0, width, height});
  // A width of 0 means no overlap; the rectangle is then left as given.
  if (clipped.width == 0) return nullptr;
  // Skips the rows and columns clipped off the top and left: a rect at x -2, y -1 with stride 10
  // moves 1 x 10 + 2 = 12 words.
  int64_t offset = (int64_t{clipped.y} - rect.y) * stride + (int64_t{clipped.x} - rect.x);
  rect = clipped;
  return words + offset;
}

int32_t alphaKind(const uint32_t* pixels, int32_t width, int32_t rows, int32_t stride) {
  int32_t kind = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const uint32_t* row = pixels + int64_t{i} * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t alpha = row[x] >> 24;
      // Alpha 0 only raises the kind to 1; the first partial alpha ends the scan with 2.
      if (alpha == 0) {
        kind = 1;
      } else if (alpha < 255) {
        return 2;
      }
    }
  }
  return kind;
}

int32_t classifyAlpha(SurfaceBase& surface) {
  ImageInfo info;
  // A failed getInfo, a non-ARGB type or an empty surface counts as opaque.
  if (!surface.getInfo(info) || info.imageType != kArgb || info.width < 1 || info.height < 1) return 0;
  std::vector<uint32_t> row(static_cast<size_t>(info.width));
  int32_t kind = 0;
  for (int32_t y = 0; y < info.height; ++y) {
    // A failed row read stops the scan and keeps the kind found so far.
    if (!surface.readPixels(row.data(), PixelRect{0, 0, y, info.width, 1}, info.width)) break;
    int32_t rowKind = alphaKind(row.data(), info.width, 1, info.width);
    if (rowKind == 2) return 2;
    kind = std::max(kind, rowKind);
  }
  return kind;
}

}  // namespace ixo
