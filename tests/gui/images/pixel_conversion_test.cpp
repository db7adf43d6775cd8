/*
 * Tests the conversions between stored scan lines and 0xAARRGGBB words. scanLinesToArgb reads rows
 * of packed bits, bytes or words of each image type. argbToScanLines writes words back and picks
 * colour-table entries for indexed types. Cases are built with byteLines, which asks
 * scanLineElements for the row length so packed sizes are never hard-coded. The file also checks
 * which formats are refused, how rows step through source and output, the alpha classification of
 * word blocks and of a WordSurface, and how clipToImage trims a rectangle and moves its pointer.
 */
#include "gui/images/pixel_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixel_test_surface.h"

namespace ixo {
namespace {

// The aggregate order is width, height, imageType, scanLineType, scanLineLength, so the temporary
// here has the same width and type with scanLineType 1. Table and count default to none.
ImageInfo byteLines(int32_t type, int32_t width, const uint32_t* table = nullptr, int32_t count = 0) {
  ImageInfo info;
  info.width = width;
  info.height = 1;
  info.imageType = type;
  info.scanLineType = 1;
  info.scanLineLength = static_cast<int32_t>(scanLineElements(ImageInfo{width, 1, type, 1, 0}));
  info.colorTable = table;
  info.colorCount = count;
  return info;
}

// One row of scan-line bytes of each packed and byte type, read as ARGB.
TEST(PixelConversion, ScanLinesOfEveryByteTypeReadAsArgb) {
  // Table entries carry no alpha byte, yet every expected word from them has 0xFF on top.
  const uint32_t blackWhite[] = {0x000000, 0xFFFFFF};
  const uint32_t three[] = {0x112233, 0x445566, 0x778899};
  // Packed samples are read from the high bit down: 0xA0 is 1010 0000, giving white, black, white
  // and then five blacks. 2-bit grey 0x1B is 00 01 10 11, giving levels 0x00, 0x55, 0xAA and 0xFF.
  struct Case {
    const char* name;
    ImageInfo info;
    std::vector<uint8_t> line;
    std::vector<uint32_t> argb;
  } cases[] = {
      {"1-bit indexed", byteLines(7, 8, blackWhite, 2), {0xA0}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
                                                                  0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
      {"1-bit grey", byteLines(3, 3), {0x40}, {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"2-bit grey", byteLines(4, 4), {0x1B}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
      {"4-bit grey", byteLines(5, 2), {0x1F}, {0xFF111111, 0xFFFFFFFF}},
      {"8-bit grey", byteLines(6, 2), {0x80, 0x01}, {0xFF808080, 0xFF010101}},
      // Index 3 lies past the three entries: black.
      {"2-bit indexed past the table", byteLines(8, 4, three, 3), {0x1B}, {0xFF112233, 0xFF445566, 0xFF778899,
                                                                             0xFF000000}},
      {"8-bit indexed past the table", byteLines(10, 2, three, 3), {0x02, 0xFF}, {0xFF778899, 0xFF000000}},
      {"RGB bytes", byteLines(1, 2), {1, 2, 3, 4, 5, 6}, {0xFF010203, 0xFF040506}},
      {"ARGB bytes", byteLines(2, 2), {1, 2, 3, 0x40, 4, 5, 6, 0}, {0x40010203, 0x00040506}},
  };
  for (const Case& c : cases) {
    // The 0x12345678 fill makes any word the conversion leaves unwritten show up as a mismatch.
    std::vector<uint32_t> out(c.argb.size(), 0x12345678);
    ASSERT_TRUE(scanLinesToArgb(c.info, c.line.data(), 0, out.data(), 0, 1)) << c.name;
    EXPECT_EQ(out, c.argb) << c.name;
  }
}

// With word scan lines, RGB (type 1) replaces the top byte with 0xFF, ARGB (type 2) copies it, and
// writing ARGB back returns the stored words unchanged.
TEST(PixelConversion, IntScanLinesCopyWordsAndForceAlphaForRgb) {
  const uint32_t words[] = {0x00102030, 0x80405060};
  ImageInfo info{2, 1, 1, 2, 2};
  uint32_t out[2];
  ASSERT_TRUE(scanLinesToArgb(info, words, 0, out, 2, 1));
  EXPECT_EQ(out[0], 0xFF102030u);
  EXPECT_EQ(out[1], 0xFF405060u);
  // Only the type changes, so the same two words are read again with their own alpha.
  info.imageType = 2;
  ASSERT_TRUE(scanLinesToArgb(info, words, 0, out, 2, 1));
  EXPECT_EQ(out[0], 0x00102030u);
  uint32_t back[2];
  ASSERT_TRUE(argbToScanLines(out, 2, info, back, 0, 1));
  EXPECT_EQ(back[1], 0x80405060u);
}

TEST(PixelConversion, IndexedDataWithoutATableAndUnknownFormatsAreRefused) {
  uint8_t line[4] = {};
  uint32_t out[4];
  // byteLines leaves the table null with count 0, and type 9 is refused both ways.
  EXPECT_FALSE(scanLinesToArgb(byteLines(9, 4), line, 0, out, 4, 1));
  EXPECT_FALSE(argbToScanLines(out, 4, byteLines(9, 4), line, 0, 1));
  EXPECT_FALSE(scanLinesToArgb(byteLines(11, 1), line, 0, out, 4, 1));
  ImageInfo packedInts = byteLines(6, 2);
  packedInts.scanLineType = 2;
  // Type 6 reads bytes in the cases above but fails once the info claims word scan lines.
  EXPECT_FALSE(scanLinesToArgb(packedInts, line, 0, out, 4, 1));
}

// A colour between two entries takes the nearer; an exact match wins even
// when another entry follows; a repeated colour keeps its index.
TEST(PixelConversion, ArgbToPackedIndicesTakesExactThenNearestEntries) {
  // Entries 1 and 2 are the same colour.
  const uint32_t table[] = {0x000000, 0x808080, 0x808080, 0xFFFFFF};
  ImageInfo info = byteLines(8, 6, table, 4);
  // Traced: 0xFF7F8080 is nearest entry 1, 0x00808080 matches entry 1 although its alpha is 0,
  // 0x00F0F0F0 goes to entry 3, the two 0xFF101010 go to 0, and white goes to 3. At two bits each
  // this gives 01 01 11 00 = 0x5C, then 00 11.
  const uint32_t pixels[] = {0xFF7F8080, 0x00808080, 0x00F0F0F0, 0xFF101010, 0xFF101010, 0xFFFFFFFF};
  // Preset to 0xFF so the unused low four bits of the second byte show they are left alone.
  uint8_t line[2] = {0xFF, 0xFF};
  ASSERT_TRUE(argbToScanLines(pixels, 6, info, line, 0, 1));
  // 1, 1, 3, 0 | 0, 3 and the last four bits of the second byte kept.
  EXPECT_EQ(line[0], 0x5C);
  EXPECT_EQ(line[1], 0x3F);
}

// Each 1-bit grey row is two pixels in one byte, and the line length of 2 skips each 0xEE pad. An
// output stride of 3 leaves out[2] at its zero. 0x80 gives white then black, and 0x40 gives black
// then white.
TEST(PixelConversion, RowsFollowTheLineLengthAndTheOutputStride) {
  const uint8_t lines[] = {0x80, 0xEE, 0x40, 0xEE};
  ImageInfo info = byteLines(3, 2);
  info.height = 2;
  uint32_t out[6] = {};
  ASSERT_TRUE(scanLinesToArgb(info, lines, 2, out, 3, 2));
  EXPECT_EQ(out[0], 0xFFFFFFFF);
  EXPECT_EQ(out[1], 0xFF000000);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(out[3], 0xFF000000);
  EXPECT_EQ(out[4], 0xFFFFFFFF);
}

// alphaKind takes words, width, height and stride. It gives 0 when all words are opaque, 1 when
// only 0x00 and 0xFF alphas occur, and 2 once any other alpha appears.
TEST(PixelConversion, AlphaKindOfWordsAndOfASurface) {
  const uint32_t opaque[] = {0xFF000000, 0xFFFFFFFF};
  const uint32_t clear[] = {0xFF000000, 0x00FFFFFF};
  const uint32_t partial[] = {0x00000000, 0x80FFFFFF};
  EXPECT_EQ(alphaKind(opaque, 2, 1, 2), 0);
  EXPECT_EQ(alphaKind(clear, 2, 1, 2), 1);
  EXPECT_EQ(alphaKind(partial, 2, 1, 2), 2);
  // Rows are stride words apart: the word between them is not looked at.
  const uint32_t strided[] = {0xFF000000, 0x80000000, 0xFF000000};
  EXPECT_EQ(alphaKind(strided, 1, 2, 2), 0);

  // A 3 x 2 ARGB surface filled with opaque black.
  pixeltest::WordSurface argb(3, 2, 2, 0xFF000000);
  EXPECT_EQ(classifyAlpha(argb), 0);
  argb.at(2, 1) = 0x00000000;
  EXPECT_EQ(classifyAlpha(argb), 1);
  argb.at(0, 1) = 0x7F000000;
  EXPECT_EQ(classifyAlpha(argb), 2);
  // For the RGB type the words' alpha is ignored and the result is 0.
  argb.imageType = 1;
  EXPECT_EQ(classifyAlpha(argb), 0);
}

// A rect from x -1, y -2 of 4 x 5 is clipped to 3 x 3 at the origin. The pointer moves two rows of
// stride 4 plus one word, to the word for the clipped corner.
TEST(PixelConversion, ClipToImageMovesThePointerToTheFirstWord) {
  uint32_t words[20];
  PixelRect rect{0, -1, -2, 4, 5};
  EXPECT_EQ(clipToImage(10, 10, rect, words, 4), words + 2 * 4 + 1);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(rect.height, 3);
  PixelRect outside{0, 10, 0, 4, 4};
  // A rect starting at x 10 on a 10-wide image overlaps nothing and gives null.
  EXPECT_EQ(clipToImage(10, 10, outside, words, 4), nullptr);
}

}  // namespace
}  // namespace ixo
