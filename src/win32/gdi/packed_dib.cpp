#include "win32/gdi/packed_dib.h"

#include <bit>
#include <cstring>

#include "win32/gdi/gdi_types.h"

namespace win32::gdi {
namespace {

uint32_t readWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

bool knownBitCount(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// A mask must be one run of set bits.
bool contiguousMask(uint32_t mask) {
  if (mask == 0) return false;
  uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

// The colour under the mask, scaled to 0..255.
uint32_t maskedColour(uint32_t word, uint32_t mask) {
  int shift = std::countr_zero(mask);
  int width = std::popcount(mask);
  uint32_t value = (word & mask) >> shift;
  if (width >= 8) return value >> (width - 8);
  return value * 255 / ((1u << width) - 1);
}

// LCS_WINDOWS_COLOR_SPACE ("Win ") and LCS_GM_IMAGES.
constexpr DWORD kWindowsColourSpace = 0x57696E20;
constexpr DWORD kImagesIntent = 4;
// A header this long or longer holds the colour masks, and the alpha mask
// after them.
constexpr uint32_t kHeaderWithMasks = 52;
constexpr uint32_t kHeaderWithAlphaMask = 56;

// The masks, which follow a 40-byte header and lie inside a longer one,
// and the alpha mask of a header that holds one (one that is not a run of
// bits counts as none). Answers the bytes they add after the header (0 or
// 12), or -1 when they do not fit or are not runs of bits.
int64_t readMasks(const uint8_t* data, size_t size, uint32_t headerSize, PackedDibLayout& out) {
  uint64_t at = headerSize >= kHeaderWithMasks ? 40 : headerSize;
  if (at + 12 > size) return -1;
  for (int i = 0; i < 3; ++i) {
    out.masks[i] = readWord(data + at + 4 * i);
    if (!contiguousMask(out.masks[i])) return -1;
  }
  uint32_t alphaMask = headerSize >= kHeaderWithAlphaMask ? readWord(data + 52) : 0;
  out.alphaMask = contiguousMask(alphaMask) ? alphaMask : 0;
  return headerSize >= kHeaderWithMasks ? 0 : 12;
}

// The entries of the colour table: biClrUsed, or for 0 all 2^bits of a
// palette depth. Negative when a palette depth asks for more than 2^bits.
int64_t colourTableCount(uint32_t used, int32_t bits) {
  if (bits > 8) return used;
  uint32_t full = 1u << bits;
  if (used > full) return -1;
  return used == 0 ? full : used;
}

}  // namespace

bool readPackedDibLayout(const uint8_t* data, size_t size, PackedDibLayout& out) {
  if (data == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size) return false;
  if (header.biHeight == INT32_MIN || !knownBitCount(header.biBitCount)) return false;
  int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (header.biWidth < 1 || rows < 1 || int64_t{header.biWidth} * rows > kMaxPackedDibPixels) return false;
  int64_t maskBytes = 0;
  out.masks[0] = out.masks[1] = out.masks[2] = out.alphaMask = 0;
  if (header.biCompression == BI_BITFIELDS && header.biBitCount == 32) {
    maskBytes = readMasks(data, size, header.biSize, out);
  } else if (header.biCompression != BI_RGB) {
    return false;
  }
  int64_t tableCount = colourTableCount(header.biClrUsed, header.biBitCount);
  if (maskBytes < 0 || tableCount < 0) return false;
  uint64_t tableOffset = uint64_t{header.biSize} + static_cast<uint64_t>(maskBytes);
  out.bitsOffset = tableOffset + 4 * static_cast<uint64_t>(tableCount);
  out.rowBytes = (uint64_t{header.biBitCount} * static_cast<uint64_t>(header.biWidth) + 31) / 32 * 4;
  if (out.bitsOffset > size || out.rowBytes * static_cast<uint64_t>(rows) > size - out.bitsOffset) return false;
  out.width = header.biWidth;
  out.height = rows;
  out.bottomUp = header.biHeight > 0;
  out.bitCount = header.biBitCount;
  out.palette.clear();
  if (header.biBitCount <= 8) {
    for (int64_t i = 0; i < tableCount; ++i) out.palette.push_back(readWord(data + tableOffset + 4 * i) & 0xFFFFFF);
  }
  return true;
}

void convertPackedDibRow(const PackedDibLayout& layout, const uint8_t* row, uint32_t* out) {
  const int32_t bits = layout.bitCount;
  for (int32_t x = 0; x < layout.width; ++x) {
    if (bits == 24) {
      const uint8_t* p = row + int64_t{x} * 3;
      out[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    } else if (bits == 32) {
      uint32_t word = readWord(row + int64_t{x} * 4);
      const uint32_t* m = layout.masks;
      uint32_t alpha = layout.alphaMask != 0 ? maskedColour(word, layout.alphaMask) : 0xFF;
      out[x] = m[0] == 0 ? word
                         : alpha << 24 | maskedColour(word, m[0]) << 16 | maskedColour(word, m[1]) << 8 |
                               maskedColour(word, m[2]);
    } else {
      // Palette depths: most significant bits first; an index past the
      // table is black.
      int64_t bit = int64_t{x} * bits;
      uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      out[x] = 0xFF000000u | (index < layout.palette.size() ? layout.palette[index] : 0);
    }
  }
}

bool packedDibCarriesAlpha(const PackedDibLayout& layout, const uint8_t* rows) {
  if (layout.bitCount != 32) return false;
  if (layout.alphaMask != 0) return true;
  if (layout.masks[0] != 0) return false;
  for (int32_t y = 0; y < layout.height; ++y) {
    const uint8_t* row = rows + static_cast<uint64_t>(y) * layout.rowBytes;
    for (int32_t x = 0; x < layout.width; ++x) {
      if (row[4 * int64_t{x} + 3] != 0) return true;
    }
  }
  return false;
}

BITMAPV5HEADER argbDibV5Header(int32_t width, int32_t height) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5SizeImage = static_cast<DWORD>(uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  header.bV5CSType = kWindowsColourSpace;
  header.bV5Intent = kImagesIntent;
  return header;
}

}  // namespace win32::gdi
