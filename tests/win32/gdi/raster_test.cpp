#include "win32/gdi/raster.h"

#include "tests/win32/gdi/gdi_test_support.h"
#include "win32/gdi/shapes.h"

namespace {

// The ROP2 rule bit by bit: bit (pen << 1 | destination) of mode - 1.
uint32_t expectedRop2(int mode, uint32_t pen, uint32_t destination) {
  uint32_t out = 0;
  for (int bit = 0; bit < 32; bit++) {
    int index = static_cast<int>((pen >> bit & 1) << 1 | (destination >> bit & 1));
    out |= static_cast<uint32_t>((mode - 1) >> index & 1) << bit;
  }
  return out;
}

// Fills run whole rows at once; each mode must still change exactly the
// pixels of the span, by the rule, in every format: palette surfaces in
// their index bits (spans starting and ending inside a byte), 24 bits in
// three bytes, and 32 bits keeping the byte above the colour.
TEST(RowFills, EveryModeOnEveryFormatFollowsTheRule) {
  struct Span {
    int left, right;
  };
  const Span spans[] = {{0, 29}, {3, 5}, {7, 9}, {1, 28}, {8, 16}, {5, 6}, {0, 8}, {9, 29}};
  for (int bits : {1, 4, 8, 24, 32}) {
    std::vector<RGBQUAD> palette = bits <= 8 ? distinctPalette(1 << bits) : std::vector<RGBQUAD>{};
    uint32_t pen = bits <= 8 ? (1u << bits) - 2 + (bits == 1) : 0x123456;
    COLORREF colour = bits <= 8 ? RGB(palette[pen].rgbRed, palette[pen].rgbGreen, palette[pen].rgbBlue) : RGB(0x12, 0x34, 0x56);
    uint32_t mask = bits >= 24 ? 0xFFFFFF : (1u << bits) - 1;
    uint32_t stored = bits == 32 ? ~0u : bits == 24 ? 0xFFFFFF : mask;
    for (int mode = 1; mode <= 16; mode++) {
      for (const Span& span : spans) {
        DibCanvas canvas(29, 3, bits, palette);
        canvas.fill([&](int x, int y) { return scrambled(x, y) & stored; });
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
        HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
        SetROP2(canvas.dc(), mode);
        // With the null pen the interior leaves out right - 1 and bottom - 1.
        ASSERT_TRUE(Rectangle(canvas.dc(), span.left, 1, span.right + 1, 3));
        for (int y = 0; y < 3; y++) {
          for (int x = 0; x < 29; x++) {
            uint32_t old = scrambled(x, y) & stored;
            bool inside = y == 1 && x >= span.left && x < span.right;
            uint32_t expected = inside ? (old & ~mask) | (expectedRop2(mode, pen, old) & mask) : old;
            ASSERT_EQ(canvas.raw(x, y), expected & stored)
                << bits << " bits, mode " << mode << ", span " << span.left << ".." << span.right << " at " << x << "," << y;
          }
        }
        SelectObject(canvas.dc(), oldPen);
        SelectObject(canvas.dc(), oldBrush);
        DeleteObject(brush);
      }
    }
  }
}

}  // namespace
