#include "win32/gdi/blit.h"

#include "tests/win32/gdi/gdi_test_support.h"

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
