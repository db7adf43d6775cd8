#include "gui/images/native_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace ixo {
namespace {

uint32_t pixelAt(NativeImage& image, int32_t x, int32_t y) {
  uint32_t pixel = 0;
  EXPECT_TRUE(image.readPixels(&pixel, PixelRect{0, x, y, 1, 1}, 1));
  return pixel;
}

void setPixel(NativeImage& image, int32_t x, int32_t y, uint32_t pixel) {
  EXPECT_TRUE(image.writePixels(&pixel, PixelRect{0, x, y, 1, 1}, 1));
}

// Sizes come from the language side: a zero or negative side, or a pixel
// count that overflows 32 bits or passes the cap, makes no image (and no
// alpha plane of a wrapped-around size).
TEST(NativeImage, RefusesZeroNegativeAndOversizedImages) {
  struct Case {
    int32_t width;
    int32_t height;
  } cases[] = {{0, 5}, {5, 0}, {-3, 4}, {4, -3}, {70000, 70000}, {65536, 65536}, {8193, 8192}, {1, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    for (int32_t type : {0, 1, 2, 3, 6}) {
      NativeImage image(c.width, c.height, type);
      EXPECT_EQ(image.bitmap, nullptr) << c.width << " x " << c.height << " type " << type;
      EXPECT_FALSE(image.hasAlphaPlane());
      ImageInfo info;
      image.getInfo(info);
      if (type != 0) {
        EXPECT_EQ(info.width * info.height, 0);
      }
    }
  }
  EXPECT_TRUE(acceptableImageSize(8192, 8192));
  EXPECT_TRUE(acceptableImageSize(1, 1 << 26));
  NativeImage wide(30000, 2, 2);
  ASSERT_NE(wide.bitmap, nullptr);
  setPixel(wide, 29999, 1, 0x7F010203);
  EXPECT_EQ(pixelAt(wide, 29999, 1), 0x7F010203u);
}

TEST(NativeImage, InfoOfRgbAndArgbImages) {
  NativeImage rgb(7, 3, 1);
  NativeImage argb(7, 3, 2);
  ImageInfo info;
  ASSERT_TRUE(rgb.getInfo(info));
  EXPECT_EQ(info.imageType, 1);
  EXPECT_EQ(info.scanLineType, 2);
  EXPECT_EQ(info.scanLineLength, 7);
  ASSERT_TRUE(argb.getInfo(info));
  EXPECT_EQ(info.imageType, 2);
  EXPECT_EQ(info.width, 7);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(rgb.stride, 24);
}

// A 24-bit image without a plane drops written alpha and reads 255; with a
// plane the alpha comes back; a 32-bit ARGB image keeps whole words.
TEST(NativeImage, AlphaOfTheThreeDibKinds) {
  NativeImage rgb(4, 4, 1);
  NativeImage argb(4, 4, 2);
  NativeImage words;
  ASSERT_TRUE(words.createArgbDib(4, 4));
  for (NativeImage* image : {&rgb, &argb, &words}) setPixel(*image, 2, 1, 0x80123456);
  EXPECT_EQ(pixelAt(rgb, 2, 1), 0xFF123456u);
  EXPECT_EQ(pixelAt(argb, 2, 1), 0x80123456u);
  EXPECT_EQ(pixelAt(words, 2, 1), 0x80123456u);
  EXPECT_EQ(pixelAt(argb, 0, 0), 0xFF000000u);
}

// Rectangles are clipped to the image, the caller's words skipped to match;
// one outside or of width 0 touches nothing and succeeds; a stride below 1
// is the rectangle's width.
TEST(NativeImage, ClippedReadsAndWrites) {
  NativeImage image(4, 3, 1);
  std::vector<uint32_t> block = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  ASSERT_TRUE(image.writePixels(block.data(), PixelRect{0, -1, 1, 3, 2}, 0));
  EXPECT_EQ(pixelAt(image, 0, 1), 0xFF000002u);
  EXPECT_EQ(pixelAt(image, 1, 1), 0xFF000003u);
  EXPECT_EQ(pixelAt(image, 0, 2), 0xFF000005u);
  EXPECT_EQ(pixelAt(image, 1, 2), 0xFF000006u);
  EXPECT_EQ(pixelAt(image, 2, 1), 0xFF000000u);

  std::vector<uint32_t> out(6, 0xDEADBEEF);
  EXPECT_TRUE(image.readPixels(out.data(), PixelRect{0, 10, 10, 3, 2}, 3));
  EXPECT_TRUE(image.readPixels(out.data(), PixelRect{0, 0, 0, 0, 2}, 3));
  EXPECT_EQ(out[0], 0xDEADBEEFu);
  ASSERT_TRUE(image.readPixels(out.data(), PixelRect{0, 0, 1, 2, 2}, 0));
  EXPECT_EQ(out, (std::vector<uint32_t>{0xFF000002, 0xFF000003, 0xFF000005, 0xFF000006, 0xDEADBEEF, 0xDEADBEEF}));
}

// Images without pixel memory go through GDI and the scratch image: a
// device bitmap keeps colours and reads alpha 255; palette images take the
// nearest entry of their grey palette.
TEST(NativeImage, DeviceAndPaletteImagesGoThroughGdi) {
  NativeImage device(5, 5, 0);
  ASSERT_NE(device.bitmap, nullptr);
  EXPECT_EQ(device.bits, nullptr);
  setPixel(device, 4, 4, 0x40A0B0C0);
  EXPECT_EQ(pixelAt(device, 4, 4), 0xFFA0B0C0u);

  struct Case {
    int32_t type;
    uint32_t written;
    uint32_t read;
  } cases[] = {
      {6, 0xFF808080, 0xFF808080},  // 8-bit grey: exact
      {6, 0xFF7F8181, 0xFF808080},  // nearest of the 256 levels
      {3, 0xFF909090, 0xFFFFFFFF},  // 1-bit: black or white
      {3, 0xFF303030, 0xFF000000},
      {5, 0xFF121212, 0xFF111111},  // 4-bit: steps of 0x11
      {4, 0xFF5A5A5A, 0xFF555555},  // 2-bit grey, held at 4 bits with its 16 levels
  };
  for (const Case& c : cases) {
    NativeImage palette(3, 2, c.type);
    ASSERT_NE(palette.bitmap, nullptr) << c.type;
    setPixel(palette, 1, 1, c.written);
    EXPECT_EQ(pixelAt(palette, 1, 1), c.read) << "type " << c.type << " " << std::hex << c.written;
  }
  NativeImage indexedWithoutTable(3, 2, 8);
  EXPECT_EQ(indexedWithoutTable.bitmap, nullptr);
}

// The scratch image of the GDI path holds one chunk of rows: a transfer of
// a whole large rectangle leaves it that small, and requests of other
// shapes keep it within a chunk (or within the one request larger than a
// chunk) instead of growing it to the widest and the tallest seen.
TEST(NativeImage, ScratchImageStaysAboutAChunk) {
  constexpr int64_t kChunkPixels = 102400 / 4;
  auto scratchArea = [] {
    EventLockGuard guard(scratchLock());
    return int64_t{scratchImage().width} * scratchImage().height;
  };
  {
    EventLockGuard guard(scratchLock());
    DrawableImage& scratch = scratchImage();
    ASSERT_TRUE(scratch.ensureSize(30, 2, nullptr));
    ASSERT_TRUE(scratch.ensureSize(3, 20, nullptr));
    EXPECT_GE(scratch.width, 30);
    EXPECT_GE(scratch.height, 20);
    EXPECT_TRUE(scratch.hasAlphaPlane());
    ASSERT_TRUE(scratch.ensureSize(8000, 3, nullptr));
    ASSERT_TRUE(scratch.ensureSize(1, 20000, nullptr));
    EXPECT_GE(scratch.height, 20000);
    EXPECT_LE(int64_t{scratch.width} * scratch.height, kChunkPixels);
  }

  constexpr int32_t width = 1500, height = 1200;
  NativeImage device(width, height, 0);
  ASSERT_NE(device.bitmap, nullptr);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
  ASSERT_TRUE(device.writePixels(pixels.data(), PixelRect{0, 0, 0, width, height}, width));
  EXPECT_LE(scratchArea(), kChunkPixels);
  std::vector<uint32_t> back(pixels.size());
  ASSERT_TRUE(device.readPixels(back.data(), PixelRect{0, 0, 0, width, height}, width));
  EXPECT_LE(scratchArea(), kChunkPixels);
  EXPECT_EQ(back, pixels);
}

// Copies go in chunks of about 100 KB of rows; a width of 0 has no chunks
// (and divides by nothing).
TEST(NativeImage, ChunkRows) {
  EXPECT_EQ(chunkRows(0, 10, 4), 0);
  EXPECT_EQ(chunkRows(10, 0, 4), 0);
  EXPECT_EQ(chunkRows(-5, 10, 4), 0);
  EXPECT_EQ(chunkRows(100, 1000, 4), 256);
  EXPECT_EQ(chunkRows(100, 1000, 8), 128);
  EXPECT_EQ(chunkRows(100, 7, 4), 7);
  EXPECT_EQ(chunkRows(1000000, 7, 4), 1);
  EXPECT_EQ(chunkRows(0x7FFFFFFF, 7, 8), 1);
}

TEST(NativeImage, Intersection) {
  PixelRect a{0, 0, 0, 10, 10};
  PixelRect common = intersect(a, PixelRect{0, 5, -5, 10, 8});
  EXPECT_EQ(common.x, 5);
  EXPECT_EQ(common.y, 0);
  EXPECT_EQ(common.width, 5);
  EXPECT_EQ(common.height, 3);
  PixelRect none = intersect(a, PixelRect{0, 10, 0, 5, 5});
  EXPECT_EQ(none.x | none.y | none.width | none.height, 0);
  PixelRect far = intersect(a, PixelRect{0, 0x7FFFFFF0, 0, 0x7FFFFFFF, 5});
  EXPECT_EQ(far.width, 0);
}

// Runs as decoders hand them over: a plain run is one write; a strided run
// (an interlace pass) places every destStep-th pixel and keeps the others;
// a run reaching past the edge is clipped.
TEST(NativeImage, PixelRunsPlainStridedAndClipped) {
  NativeImage image(6, 2, 2);
  std::vector<uint32_t> fill(12, 0xFF000000);
  ASSERT_TRUE(image.writePixels(fill.data(), PixelRect{0, 0, 0, 6, 2}, 6));
  const uint32_t words[] = {0xFF000001, 0x11111111, 0xFF000002, 0x22222222, 0xFF000003};
  PixelRun run;
  run.y = 1;
  run.source = words;
  run.x = 1;
  run.destStep = 2;
  run.sourceStep = 2;
  run.count = 3;
  ASSERT_TRUE(image.putPixelRun(run));
  const uint32_t strided[] = {0xFF000000, 0xFF000001, 0xFF000000, 0xFF000002, 0xFF000000, 0xFF000003};
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pixelAt(image, x, 1), strided[x]) << x;
  run = PixelRun{};
  run.y = 0;
  run.source = words;
  run.x = 4;
  run.count = 5;
  ASSERT_TRUE(image.putPixelRun(run));
  EXPECT_EQ(pixelAt(image, 3, 0), 0xFF000000u);
  EXPECT_EQ(pixelAt(image, 4, 0), 0xFF000001u);
  EXPECT_EQ(pixelAt(image, 5, 0), 0x11111111u);
  EXPECT_TRUE(image.putRect(words, PixelRect{0, 5, 1, 1, 1}, 1));
  EXPECT_EQ(pixelAt(image, 5, 1), 0xFF000001u);
}

}  // namespace
}  // namespace ixo
