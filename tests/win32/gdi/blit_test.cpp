#include "win32/gdi/blit.h"

#include "tests/win32/gdi/gdi_test_support.h"
#include "win32/gdi/raster.h"

namespace {

// The ROP3 truth table evaluated bit by bit, independently of the
// stand-in's word-wide evaluation.
uint32_t expectedRop(DWORD rop, uint32_t pattern, uint32_t source, uint32_t destination) {
  uint32_t out = 0;
  for (int bit = 0; bit < 24; bit++) {
    int index = ((pattern >> bit & 1) << 2) | ((source >> bit & 1) << 1) | (destination >> bit & 1);
    out |= ((rop >> 16 >> index) & 1) << bit;
  }
  return out;
}

TEST(Blits, EveryRopCodeFollowsItsTruthTable) {
  const uint32_t patternColour = 0xA5C30F;
  const uint32_t sourceColour = 0x3C5AF0;
  const uint32_t destinationColour = 0x0FF00F;
  Canvas32 source(2, 2);
  Canvas32 target(2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(patternColour >> 16, patternColour >> 8 & 0xFF, patternColour & 0xFF));
  HGDIOBJ old = SelectObject(target.dc(), brush);
  std::fill(source.bits(), source.bits() + 4, sourceColour);
  for (DWORD code = 0; code < 256; code++) {
    DWORD rop = code << 16;
    std::fill(target.bits(), target.bits() + 4, destinationColour);
    ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, rop)) << code;
    ASSERT_EQ(target.at(0, 0), expectedRop(rop, patternColour, sourceColour, destinationColour)) << code;
    ASSERT_EQ(target.at(1, 1), destinationColour) << code;
  }
  SelectObject(target.dc(), old);
  DeleteObject(brush);
}

TEST(Blits, ACopyWithinOneSurfaceReadsTheOldPixels) {
  Canvas32 canvas(6, 1);
  for (int x = 0; x < 6; x++) canvas.bits()[x] = static_cast<uint32_t>(x);
  BitBlt(canvas.dc(), 1, 0, 5, 1, canvas.dc(), 0, 0, SRCCOPY);
  for (int x = 1; x < 6; x++) EXPECT_EQ(canvas.at(x, 0), static_cast<uint32_t>(x - 1));
}

TEST(Blits, MonochromeAndColourConvertByTheContextsColours) {
  Canvas32 colour(4, 1);
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateCompatibleBitmap(mono, 4, 1);  // monochrome: the context's first bitmap is
  HGDIOBJ old = SelectObject(mono, bits);
  // Colour to monochrome: the source's background colour becomes 1 (white).
  colour.bits()[0] = 0x00FF00;
  colour.bits()[1] = 0x123456;
  SetBkColor(colour.dc(), RGB(0, 255, 0));
  BitBlt(mono, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
  // Monochrome to colour: 0 takes the target's text colour, 1 its
  // background colour.
  SetTextColor(colour.dc(), RGB(0x11, 0x22, 0x33));
  SetBkColor(colour.dc(), RGB(0x44, 0x55, 0x66));
  BitBlt(colour.dc(), 2, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(colour.at(2, 0), 0x445566u);
  EXPECT_EQ(colour.at(3, 0), 0x112233u);
  SelectObject(mono, old);
  DeleteObject(bits);
  DeleteDC(mono);
}

TEST(Blits, ColourIntoAPaletteTakesTheNearestEntry) {
  DibHeader header = dibHeader(2, -1, 8);
  header.header.biClrUsed = 3;
  header.colours[0] = RGBQUAD{0, 0, 0, 0};
  header.colours[1] = RGBQUAD{0, 0, 250, 0};
  header.colours[2] = RGBQUAD{250, 0, 0, 0};
  uint8_t* indices = nullptr;
  HBITMAP palette = CreateDIBSection(nullptr, header.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&indices), nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, palette);
  Canvas32 source(2, 1);
  source.bits()[0] = 0xFF1010;  // reddish
  source.bits()[1] = 0x1010EE;  // bluish
  BitBlt(dc, 0, 0, 2, 1, source.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(indices[0], 1);
  EXPECT_EQ(indices[1], 2);
  SelectObject(dc, old);
  DeleteObject(palette);
  DeleteDC(dc);
}

TEST(Blits, StretchScalesAndMirrors) {
  Canvas32 source(2, 1);
  source.bits()[0] = 0x000001;
  source.bits()[1] = 0x000002;
  Canvas32 target(4, 2);
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ((std::vector<uint32_t>{target.at(0, 0), target.at(1, 0), target.at(2, 0), target.at(3, 0)}),
            (std::vector<uint32_t>{1, 1, 2, 2}));
  StretchBlt(target.dc(), 3, 1, -4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ((std::vector<uint32_t>{target.at(0, 1), target.at(1, 1), target.at(2, 1), target.at(3, 1)}),
            (std::vector<uint32_t>{2, 2, 1, 1}));
}

TEST(Blits, PatBltNeedsNoSourceAndSourcesMustExist) {
  Canvas32 canvas(3, 1);
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 2, 1, BLACKNESS));
  EXPECT_EQ(canvas.markedColumns(0), range(0, 2));
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 3, 1, DSTINVERT));
  EXPECT_EQ(canvas.markedColumns(0), std::vector<int>{2});
  EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 3, 1, SRCCOPY));
  EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 3, 1, nullptr, 0, 0, SRCCOPY));
  // Pixels whose source lies off the source surface are left alone.
  Canvas32 small(1, 1);
  small.bits()[0] = 0;
  BitBlt(canvas.dc(), 0, 0, 3, 1, small.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.at(0, 0), 0u);
  EXPECT_EQ(canvas.at(2, 0), 0u);  // from the DSTINVERT above
  EXPECT_EQ(canvas.at(1, 0), 0xFFFFFFu);
}

}  // namespace

namespace {

// A source of the given bits (palette sources with distinct entries),
// filled with a pattern.
struct PatternSource {
  PatternSource(int width, int height, int bits)
      : palette(bits <= 8 ? distinctPalette(1 << bits) : std::vector<RGBQUAD>{}), canvas(width, height, bits, palette) {
    uint32_t stored = bits == 32 ? ~0u : bits == 24 ? 0xFFFFFF : (1u << bits) - 1;
    canvas.fill([&](int x, int y) { return scrambled(x + 1000, y) & stored; });
  }
  std::vector<RGBQUAD> palette;
  DibCanvas canvas;
};

struct Placement {
  int x, y, width, height;              // destination rectangle, on the small canvas
  int sourceX, sourceY, sourceWidth, sourceHeight;
};

const int smallWidth = 13;
const int smallHeight = 11;

// Runs one transfer onto a canvas at an offset, whose pixels at the small
// canvas's place are first a pattern of the position there.
void transferAt(DibCanvas& target, int offset, const Placement& at, HDC source, DWORD rop) {
  for (int y = 0; y < smallHeight; y++) {
    for (int x = 0; x < smallWidth; x++) target.setRaw(x + offset, y + offset, scrambled(x, y));
  }
  HBRUSH brush = CreateSolidBrush(RGB(0xA5, 0xC3, 0x0F));
  HGDIOBJ old = SelectObject(target.dc(), brush);
  SetTextColor(target.dc(), RGB(0x11, 0x22, 0x33));
  SetBkColor(target.dc(), RGB(0x44, 0x55, 0x66));
  ASSERT_TRUE(StretchBlt(target.dc(), at.x + offset, at.y + offset, at.width, at.height, source, at.sourceX, at.sourceY,
                         at.sourceWidth, at.sourceHeight, rop));
  SelectObject(target.dc(), old);
  DeleteObject(brush);
}

// A transfer onto a small canvas, partly or wholly off it, must leave each
// of its pixels as the same transfer does on a canvas large enough to take
// all of it: sources of every format, destinations of 32 and 8 bits, ROPs
// with and without pattern and destination, copies, stretches, shrinks and
// mirrors, source rectangles reaching off the source.
TEST(Blits, ClippedTransfersDrawWhatTheWholeTransferDraws) {
  const Placement placements[] = {
      {2, 3, 9, 6, 4, 5, 9, 6},          // inside
      {-5, -4, 12, 9, 0, 0, 12, 9},      // off the top left
      {7, 6, 12, 9, 3, 2, 12, 9},        // off the bottom right
      {-1000, -1000, 1020, 1015, -1005, -1003, 1020, 1015},  // far off on both sides
      {1, 1, 11, 9, -3, -2, 11, 9},      // the source rectangle off its surface
      {-6, 2, 20, 8, 1, 1, 10, 4},       // stretched
      {3, -2, 7, 14, 0, 0, 21, 17},      // shrunk
      {11, 9, -13, -10, 2, 3, 13, 10},   // mirrored, off two sides
      {-3, 0, 17, 11, 20, 15, -17, -11}, // the source mirrored
  };
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCINVERT, SRCPAINT, NOTSRCCOPY, MERGECOPY, 0x00B8074A, PATINVERT, DSTINVERT};
  const int margin = 1040;
  for (int sourceBits : {1, 4, 8, 24, 32}) {
    PatternSource source(23, 17, sourceBits);
    for (int targetBits : {32, 8}) {
      std::vector<RGBQUAD> palette = targetBits == 8 ? distinctPalette(256) : std::vector<RGBQUAD>{};
      DibCanvas small(smallWidth, smallHeight, targetBits, palette);
      DibCanvas whole(smallWidth + 2 * margin, smallHeight + 2 * margin, targetBits, palette);
      for (DWORD rop : rops) {
        for (const Placement& at : placements) {
          transferAt(small, 0, at, source.canvas.dc(), rop);
          transferAt(whole, margin, at, source.canvas.dc(), rop);
          for (int y = 0; y < smallHeight; y++) {
            for (int x = 0; x < smallWidth; x++) {
              ASSERT_EQ(small.raw(x, y), whole.raw(x + margin, y + margin))
                  << sourceBits << " onto " << targetBits << " bits, rop " << std::hex << rop << std::dec
                  << ", placed at " << at.x << "," << at.y << ", pixel " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// A plain copy onto 32 bits against the rule written out: each pixel the
// source's colour (its palette entry, or its bits), the rest untouched.
TEST(Blits, CopiesTakeTheSourceColourOfEachPixel) {
  for (int sourceBits : {1, 4, 8, 24, 32}) {
    PatternSource source(23, 17, sourceBits);
    DibCanvas target(smallWidth, smallHeight, 32);
    transferAt(target, 0, Placement{-2, 3, 12, 20, 5, 4, 12, 20}, source.canvas.dc(), SRCCOPY);
    for (int y = 0; y < smallHeight; y++) {
      for (int x = 0; x < smallWidth; x++) {
        int sourceX = x + 2 + 5;
        int sourceY = y - 3 + 4;
        uint32_t expected = scrambled(x, y);
        if (x < 10 && y >= 3 && sourceY < 17) {
          uint32_t raw = source.canvas.raw(sourceX, sourceY);
          const RGBQUAD* entry = sourceBits <= 8 ? &source.palette[raw] : nullptr;
          expected = entry == nullptr ? raw : uint32_t{entry->rgbRed} << 16 | entry->rgbGreen << 8 | entry->rgbBlue;
        }
        ASSERT_EQ(target.raw(x, y), expected) << sourceBits << " bits, pixel " << x << "," << y;
      }
    }
  }
}

// A transfer reads only the source pixels that land on the destination,
// one row at a time from a bitmap, and all first (no more than the
// destination shows) from the destination's own surface.
TEST(Blits, ATransferReadsOnlyWhatLandsOnTheDestination) {
  PatternSource picture(3000, 3000, 8);
  PatternSource mask(3000, 3000, 1);
  DibCanvas target(100, 100, 32);
  auto work = [] { return win32::gdi::rasterWork(); };
  win32::gdi::rasterWork() = {};
  ASSERT_TRUE(BitBlt(target.dc(), -1000, -1000, 3000, 3000, mask.canvas.dc(), 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(target.dc(), -1000, -1000, 3000, 3000, picture.canvas.dc(), 0, 0, SRCINVERT));
  EXPECT_EQ(work().sourcePixels, 2u * 100 * 100);
  EXPECT_EQ(work().heldSourcePixels, 100u);
  // A shrinking stretch reads the pixels it samples.
  win32::gdi::rasterWork() = {};
  ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 100, 100, picture.canvas.dc(), 0, 0, 3000, 3000, SRCCOPY));
  EXPECT_EQ(work().sourcePixels, 100u * 100);
  // Within one surface: what lands on it, read before anything is written.
  win32::gdi::rasterWork() = {};
  ASSERT_TRUE(BitBlt(target.dc(), 0, 50, 3000, 3000, target.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(work().sourcePixels, 100u * 50);
  EXPECT_EQ(work().heldSourcePixels, 100u * 50);
}

}  // namespace
