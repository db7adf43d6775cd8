// Packed DIBs: a bitmap header, its colour masks and colour table, and the
// rows of pixels, all in one block (the clipboard's CF_DIB). The block is
// outside input: the layout is read only after the header's size, the
// colour-table count and the masks have been checked, the dimensions
// capped, and header + masks + table + rows found within the block, all
// reckoned in 64 bits. Compressed forms and depths other than 1, 2, 4, 8,
// 24 and 32 bits are refused; bit-field masks are taken only for 32 bits,
// an alpha mask only inside a header that holds one (56 bytes and more).
// The X11 selection converts blocks with it, the machine's clipboard makes
// images of them (gui/images/packed_dib.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/gdi/gdi_types.h"

namespace win32::gdi {

// The largest image a block may describe, in pixels (8192 x 8192), and
// each side at least 1: the machine's largest image.
constexpr int64_t kMaxPackedDibPixels = int64_t{1} << 26;

// Whether a picture of the sides comes in as rows of 0xAARRGGBB words
// that take at most maxPixelBytes: the check on a picture from another
// program, made from its header before anything is decoded. The sides
// have no cap of their own: the words are copied as they are, never made
// into a bitmap.
inline bool pictureWithin(int64_t width, int64_t height, uint64_t maxPixelBytes) {
  // Sides of 32 bits: the product cannot wrap.
  return width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= maxPixelBytes / 4;
}

struct PackedDibLayout {
  int32_t width = 0;
  // Rows, and whether the first row in the block is the bottom one.
  int32_t height = 0;
  bool bottomUp = false;
  int32_t bitCount = 0;
  // Red, green and blue masks of a 32-bit BI_BITFIELDS block; all 0
  // otherwise (the pixel words are then taken whole).
  uint32_t masks[3] = {0, 0, 0};
  // The alpha mask of a 32-bit BI_BITFIELDS block whose header holds one;
  // 0 otherwise (the pixels are then opaque when masks are given).
  uint32_t alphaMask = 0;
  // The colour table as 0x00RRGGBB (bit counts up to 8).
  std::vector<uint32_t> palette;
  // Where the rows start, and bytes from one to the next.
  uint64_t bitsOffset = 0;
  uint64_t rowBytes = 0;
};

// Reads and checks the layout of a packed DIB; false when it is refused.
bool readPackedDibLayout(const uint8_t* data, size_t size, PackedDibLayout& out);

// Converts one row of the block (rowBytes bytes at row) into width ARGB
// words: 24 bits and palette entries opaque, 32 bits the word unchanged
// (with masks: each colour scaled to 8 bits, alpha from the alpha mask,
// opaque without one).
void convertPackedDibRow(const PackedDibLayout& layout, const uint8_t* row, uint32_t* out);

// Whether the block's pixels carry alpha (rows: its first row): 32 bits
// with an alpha mask always; 32 bits without masks when a word's top byte
// is not 0 (rows whose top bytes are all 0 are the usual form of opaque
// 32-bit rows); nothing else.
bool packedDibCarriesAlpha(const PackedDibLayout& layout, const uint8_t* rows);

// The header of the form in which pictures with alpha are exchanged (the
// clipboard's CF_DIBV5): 124 bytes for top-down 32-bit rows of 0xAARRGGBB
// words, BI_BITFIELDS with the masks of those words, the system's colour
// space, intent images. The rows follow it at once.
BITMAPV5HEADER argbDibV5Header(int32_t width, int32_t height);

}  // namespace win32::gdi
