/*
 * Tests bitmap creation: how CreateDIBSection, CreateBitmap and CreateCompatibleBitmap refuse bad
 * sizes and formats, and the memory layout of the bitmaps they make. The layouts cover bottom-up
 * and top-down DIB sections and palette depths, which store the nearest colour table entry.
 * Further tests cover the rule that a bitmap is selected into one context at a time and the
 * monochrome bitmap a new memory context starts with. Headers are built with dibHeader from
 * gdi_test_support.h, and each case overrides only the fields it tests.
 */
#include "win32/gdi/bitmaps.h"

#include <climits>

#include "tests/win32/gdi/gdi_test_support.h"

namespace {

// Each row names one bad header; the fields are laid over an otherwise valid header.
struct BadHeader {
  const char* what;
  LONG width;
  LONG height;
  WORD bits;
  DWORD compression;
  DWORD size;
  DWORD coloursUsed;
};

TEST(DibSections, BadHeadersAreRefusedWithoutAllocating) {
  // For example, "more colours than the depth holds" asks for 17 colours at 4 bits, which hold
  // only 16.
  const BadHeader cases[] = {
      {"zero width", 0, 10, 32, BI_RGB, 40, 0},
      {"negative width", -5, 10, 32, BI_RGB, 40, 0},
      {"zero height", 10, 0, 32, BI_RGB, 40, 0},
      {"most negative height", 10, INT_MIN, 32, BI_RGB, 40, 0},
      {"width beyond the extent", maxBitmapExtent + 1, 1, 8, BI_RGB, 40, 0},
      // 32767 x 32767 x 4 bytes is above 2^32: a 32-bit product would wrap
      // to a small size.
      {"bytes beyond 32 bits", maxBitmapExtent, maxBitmapExtent, 32, BI_RGB, 40, 0},
      {"bytes beyond the cap", 16384, 8192, 32, BI_RGB, 40, 0},
      {"16 bits", 10, 10, 16, BI_RGB, 40, 0},
      {"bit fields at 24 bits", 10, 10, 24, BI_BITFIELDS, 40, 0},
      {"run-length coding", 10, 10, 8, BI_RLE8, 40, 0},
      {"unknown header size", 10, 10, 32, BI_RGB, 64, 0},
      {"more colours than the depth holds", 10, 10, 4, BI_RGB, 40, 17},
  };
  for (const BadHeader& bad : cases) {
    SCOPED_TRACE(bad.what);
    DibHeader header = dibHeader(bad.width, bad.height, bad.bits);
    header.header.biCompression = bad.compression;
    header.header.biSize = bad.size;
    header.header.biClrUsed = bad.coloursUsed;
    // Seeded with a non-null value so the test shows a refusal sets the output pointer to null.
    void* bits = reinterpret_cast<void*>(1);
    // Cleared so that ERROR_INVALID_PARAMETER must come from the call itself.
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, header.info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(DibSections, SizesAreRefusedForEveryKindOfBitmap) {
  // Zero width, negative height and two planes are each refused.
  EXPECT_EQ(CreateBitmap(0, 5, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(5, -1, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(5, 5, 2, 1, nullptr), nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // A screen-compatible bitmap is refused at the maximum extent on both sides, and also at 0 by 0.
  EXPECT_EQ(CreateCompatibleBitmap(screen, maxBitmapExtent, maxBitmapExtent), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 0), nullptr);
  DeleteDC(screen);
}

TEST(DibSections, BothHeaderFormsGiveTheirRowLayout) {
  // Bottom-up 24-bit: row 0 of the picture is the last row in memory, rows
  // padded to 4 bytes (3 pixels = 9 bytes -> 12).
  DibHeader header = dibHeader(3, 2, 24);
  uint8_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, header.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // SetPixel answers the colour it stored. In a bottom-up layout picture row 0 is memory row 1 of
  // 2, at byte 12. Pixel 1 is 3 bytes in, so it occupies bytes 15 to 17.
  EXPECT_EQ(SetPixel(dc, 1, 0, RGB(0x11, 0x22, 0x33)), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(bits[12 + 3], 0x33);  // B, G, R
  EXPECT_EQ(bits[12 + 4], 0x22);
  EXPECT_EQ(bits[12 + 5], 0x11);
  BITMAP described{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof described, &described), static_cast<int>(sizeof described));
  // Three pixels take 9 bytes, padded to 12.
  EXPECT_EQ(described.bmWidthBytes, 12);
  EXPECT_EQ(described.bmBits, bits);
  SelectObject(dc, old);
  DeleteObject(bitmap);

  // The 124-byte form with the standard bit fields, top-down.
  BITMAPV5HEADER v5{};
  v5.bV5Size = sizeof v5;
  v5.bV5Width = 2;
  // A negative height makes the bitmap top-down, so picture row 0 is memory row 0.
  v5.bV5Height = -2;
  v5.bV5Planes = 1;
  v5.bV5BitCount = 32;
  v5.bV5Compression = BI_BITFIELDS;
  v5.bV5RedMask = 0xFF0000;
  v5.bV5GreenMask = 0xFF00;
  v5.bV5BlueMask = 0xFF;
  v5.bV5AlphaMask = 0xFF000000;
  uint32_t* words = nullptr;
  bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&v5), DIB_RGB_COLORS,
                            reinterpret_cast<void**>(&words), nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  old = SelectObject(dc, bitmap);
  SetPixel(dc, 1, 0, RGB(0x11, 0x22, 0x33));
  // Pixel (1, 0) is words[1], stored as 0x00RRGGBB.
  EXPECT_EQ(words[1], 0x112233u);
  // words[2] is pixel (0, 1) in a 2-wide bitmap; GetPixel drops the alpha byte.
  words[2] = 0xFF445566;
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x44, 0x55, 0x66));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  // Red and blue masks swapped are refused, so only the standard masks are taken.
  v5.bV5RedMask = 0xFF;
  v5.bV5BlueMask = 0xFF0000;
  EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&v5), DIB_RGB_COLORS,
                             reinterpret_cast<void**>(&words), nullptr, 0),
            nullptr);
  DeleteDC(dc);
}

TEST(DibSections, PaletteDepthsStoreTheNearestEntry) {
  for (WORD bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    // One top-down row of 9 pixels with a two-entry colour table.
    DibHeader header = dibHeader(9, -1, bits);
    header.header.biClrUsed = 2;
    header.colours[0] = RGBQUAD{0, 0, 200, 0};    // red 200
    header.colours[1] = RGBQUAD{255, 255, 255, 0};
    uint8_t* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, header.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&memory), nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Pure red stores the nearest entry, red 200, and SetPixel answers that colour.
    EXPECT_EQ(SetPixel(dc, 8, 0, RGB(255, 0, 0)), RGB(200, 0, 0));
    EXPECT_EQ(SetPixel(dc, 7, 0, RGB(250, 250, 250)), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 0), RGB(255, 255, 255));
    // Untouched pixels hold index 0.
    EXPECT_EQ(GetPixel(dc, 6, 0), RGB(200, 0, 0));  // index 0
    // Pixel 7 is index 1; its bits sit where the depth packs them.
    const uint8_t packed = bits == 1 ? memory[0] : bits == 4 ? memory[3] : memory[7];
    EXPECT_EQ(packed, 1);  // pixel 7 is the last of its byte at 1 and 4 bits
    RGBQUAD table[4]{};
    // Only the two entries given in biClrUsed are answered, even though four are asked for.
    EXPECT_EQ(GetDIBColorTable(dc, 0, 4, table), 2u);
    EXPECT_EQ(table[0].rgbRed, 200);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

TEST(Bitmaps, ABitmapIsSelectedIntoOneContextAndNotDeletedThere) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(first, bitmap);
  ASSERT_NE(old, nullptr);
  // While the bitmap is selected into first, selecting it into second fails, and deleting it
  // fails.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  // Putting the old bitmap back releases this one, so second can then take it.
  EXPECT_EQ(SelectObject(first, old), bitmap);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  // Deleting the context lets the bitmap go.
  DeleteDC(second);
  EXPECT_TRUE(DeleteObject(bitmap));
  // Once deleted, the handle has no object type.
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  DeleteDC(first);
}

TEST(Bitmaps, AMemoryContextStartsMonochromeAsWin32Does) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory context reports 1 bit per pixel, so its compatible bitmaps are monochrome.
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  HBITMAP compatible = CreateCompatibleBitmap(dc, 8, 8);
  BITMAP described{};
  GetObjectW(compatible, sizeof described, &described);
  EXPECT_EQ(described.bmBitsPixel, 1);
  HDC screen = CreateDCW(u"display", nullptr, nullptr, nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, 8, 8);
  GetObjectW(device, sizeof described, &described);
  // A screen-compatible bitmap has 32 bits per pixel and answers no bits pointer.
  EXPECT_EQ(described.bmBitsPixel, 32);
  EXPECT_EQ(described.bmBits, nullptr);
  DeleteObject(compatible);
  DeleteObject(device);
  DeleteDC(screen);
  DeleteDC(dc);
}

}  // namespace
