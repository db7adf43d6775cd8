#include "gui/images/picture_peer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>
#include <vector>

#include "gui/images/png_decoder.h"
#include "tests/gui/images/decoder_test_support.h"

namespace ixo {
namespace {

// A picture sized and typed for a 4 x 1 decode, with the pixels written
// as a decoder would.
DecodedPicture* decodedPicture(ImageSource& source, const std::vector<uint32_t>& pixels) {
  source.destination = {0, 0, 0, 4, 1};
  DecodedPicture* picture = DecodedPicture::fromImageSource(source);
  EXPECT_TRUE(picture->writePixels(pixels.data(), {0, 0, 0, 4, 1}, 4));
  return picture;
}

std::vector<uint32_t> pixelsOf(DecodedPicture& picture) {
  std::vector<uint32_t> pixels(4);
  EXPECT_TRUE(picture.readPixels(pixels.data(), {0, 0, 0, 4, 1}, 4));
  return pixels;
}

// How pictures end: opaque ones as device bitmaps without mask or plane,
// ones with only clear and opaque pixels as device bitmaps with a mask
// (the hidden pixels transparent black), partial alpha as images that
// keep their plane.
TEST(DecodedPicture, FinishingByTransparency) {
  ImageSource rgb = makeSource(4, 1, 2, 8);
  DecodedPicture* opaque = decodedPicture(rgb, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0});
  EXPECT_FALSE(opaque->image().hasAlphaPlane());
  opaque->finish(nullptr, std::nullopt);
  EXPECT_EQ(opaque->image().layout, NativeImage::kDevice);
  EXPECT_NE(opaque->image().bitmap, nullptr);
  EXPECT_EQ(opaque->mask(), nullptr);
  EXPECT_FALSE(opaque->image().hasAlphaPlane());
  EXPECT_EQ(pixelsOf(*opaque), (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
  opaque->dropRef();

  ImageSource palette = makeSource(4, 1, 3, 8);
  palette.palette = {0xFF000000, 0xFF102030, 0xFF405060};
  palette.paletteAlpha = {0, 255};
  DecodedPicture* masked = decodedPicture(palette, {0x00000000, 0xFF102030, 0xFF405060, 0x00405060});
  ASSERT_TRUE(masked->image().hasAlphaPlane());
  masked->finish(nullptr, std::nullopt);
  ASSERT_NE(masked->mask(), nullptr);
  EXPECT_EQ(masked->image().layout, NativeImage::kDevice);
  EXPECT_EQ(masked->image().alphaPlane, (std::vector<uint8_t>{0, 255, 255, 0}));
  EXPECT_EQ(pixelsOf(*masked), (std::vector<uint32_t>{0, 0xFF102030, 0xFF405060, 0}));
  std::vector<uint32_t> mask(4);
  ASSERT_TRUE(masked->mask()->readPixels(mask.data(), {0, 0, 0, 4, 1}, 4));
  EXPECT_EQ(mask, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}));
  masked->dropRef();

  ImageSource alpha = makeSource(4, 1, 6, 8);
  DecodedPicture* partial = decodedPicture(alpha, {0x80102030, 0xFF405060, 0x00708090, 0xFFA0B0C0});
  partial->finish(nullptr, std::nullopt);
  EXPECT_EQ(partial->mask(), nullptr);
  EXPECT_NE(partial->image().layout, NativeImage::kDevice);
  EXPECT_EQ(pixelsOf(*partial), (std::vector<uint32_t>{0x80102030, 0xFF405060, 0x00708090, 0xFFA0B0C0}));
  partial->dropRef();
}

// The pixels a mask hides are exactly 0 in the drawn device bitmap, so the
// XOR of drawing leaves the background, also when the palette has no black
// for a palette image to hold them: whether the mask comes from palette
// alpha, from mask bytes or from a colour key.
TEST(DecodedPicture, HiddenPixelsOfPalettePicturesAreZero) {
  struct Case {
    const char* name;
    std::vector<uint8_t> paletteAlpha;
    std::vector<uint8_t> maskBytes;  // empty: none
    std::optional<uint32_t> key;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"palette alpha", {0}, {}, std::nullopt, {0, 0xFF808686, 0xFF102030, 0}},
      {"mask bytes", {}, {0x60}, std::nullopt, {0, 0xFF808686, 0xFF102030, 0}},
      {"colour key", {}, {}, 0xFFFFFFFF, {0, 0xFF808686, 0xFF102030, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSource palette = makeSource(4, 1, 3, 8);
    palette.palette = {0xFFFFFFFF, 0xFF808686, 0xFF102030};
    palette.paletteAlpha = c.paletteAlpha;
    uint32_t white = c.paletteAlpha.empty() ? 0xFFFFFFFF : 0x00FFFFFF;
    DecodedPicture* picture = decodedPicture(palette, {white, 0xFF808686, 0xFF102030, white});
    picture->finish(c.maskBytes.empty() ? nullptr : &c.maskBytes, c.key);
    ASSERT_NE(picture->mask(), nullptr);
    ASSERT_EQ(picture->image().layout, NativeImage::kDevice);
    EXPECT_EQ(pixelsOf(*picture), c.pixels);
    picture->dropRef();
  }
}

// Mask bytes and colour keys replace the picture's own transparency; mask
// bytes shorter than the image are ignored rather than read past.
TEST(DecodedPicture, MasksFromBytesAndKeys) {
  ImageSource rgb = makeSource(4, 1, 2, 8);
  DecodedPicture* fromBytes = decodedPicture(rgb, {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444});
  std::vector<uint8_t> bits{0xA0};
  fromBytes->finish(&bits, std::nullopt);
  EXPECT_EQ(pixelsOf(*fromBytes), (std::vector<uint32_t>{0xFF111111, 0, 0xFF333333, 0}));
  fromBytes->dropRef();

  DecodedPicture* keyed = decodedPicture(rgb, {0xFF111111, 0xFF222222, 0xFF111111, 0xFF444444});
  keyed->finish(nullptr, 0x111111u);
  EXPECT_EQ(pixelsOf(*keyed), (std::vector<uint32_t>{0, 0xFF222222, 0, 0xFF444444}));
  keyed->dropRef();

  ImageSource two = makeSource(4, 2, 2, 8);
  two.destination = {0, 0, 0, 4, 2};
  DecodedPicture* shortMask = DecodedPicture::fromImageSource(two);
  std::vector<uint32_t> white(8, 0xFFFFFFFF);
  ASSERT_TRUE(shortMask->writePixels(white.data(), {0, 0, 0, 4, 2}, 4));
  std::vector<uint8_t> oneRow{0x00};
  shortMask->finish(&oneRow, std::nullopt);
  EXPECT_EQ(shortMask->mask(), nullptr);
  std::vector<uint32_t> pixels(8);
  ASSERT_TRUE(shortMask->readPixels(pixels.data(), {0, 0, 0, 4, 2}, 4));
  EXPECT_EQ(pixels, white);
  shortMask->dropRef();
}

// Pictures made from image data: the source's alpha decides the form, a
// forced mask or mask bytes make one from opaque pixels, mask bytes too
// short for the image are not read past, and a source of no pixels makes
// no picture.
TEST(DecodedPicture, FromImageData) {
  struct Case {
    const char* name;
    std::vector<uint32_t> source;
    std::vector<uint8_t> maskBytes;  // empty: none
    int32_t type;
    bool force;
    bool device;
    bool masked;
    std::vector<uint32_t> pixels;
  };
  const std::vector<uint32_t> opaque{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  const Case cases[] = {
      {"opaque", opaque, {}, 0, false, true, false, opaque},
      {"opaque into RGB", opaque, {}, 1, false, true, false, opaque},
      {"forced mask", opaque, {}, 0, true, true, true, opaque},
      {"mask bytes", opaque, {0x50}, 1, false, true, true, {0, 0xFF405060, 0, 0xFFA0B0C0}},
      {"short mask bytes", {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006,
                            0xFF000007, 0xFF000008}, {0x50}, 1, false, true, false,
       {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}},
      {"clear pixels", {0x00405060, 0xFF405060, 0xFF708090, 0x00000000}, {}, 1, false, true, true,
       {0, 0xFF405060, 0xFF708090, 0}},
      {"partial alpha", {0x80102030, 0xFF405060, 0x00708090, 0xFFA0B0C0}, {}, 0, false, false, false,
       {0x80102030, 0xFF405060, 0x00708090, 0xFFA0B0C0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t height = static_cast<int32_t>(c.source.size()) / 4;
    NativeImage source(4, height, 2);
    ASSERT_TRUE(source.writePixels(c.source.data(), {0, 0, 0, 4, height}, 4));
    DecodedPicture* picture =
        DecodedPicture::fromImageData(source, c.maskBytes.empty() ? nullptr : &c.maskBytes, c.type, c.force);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image().layout == NativeImage::kDevice, c.device);
    EXPECT_EQ(picture->mask() != nullptr, c.masked);
    EXPECT_EQ(pixelsOf(*picture), c.pixels);
    picture->dropRef();
  }
  NativeImage empty;
  EXPECT_EQ(DecodedPicture::fromImageData(empty, nullptr, 0, false), nullptr);
}

// A picture refused as too large takes no pixels, so decoders decode none
// for it; one of its real size does.
TEST(DecodedPicture, ARefusedPictureTakesNoPixels) {
  ImageSource huge = makeSource(65500, 65500, 2, 8);
  DecodedPicture* refused = DecodedPicture::fromImageSource(huge);
  EXPECT_FALSE(refused->takesPixels());
  refused->dropRef();
  ImageSource small = makeSource(4, 4, 2, 8);
  DecodedPicture* picture = DecodedPicture::fromImageSource(small);
  EXPECT_TRUE(picture->takesPixels());
  picture->dropRef();
}

// A picture whose device bitmap cannot be made keeps its image: one of no
// pixels stays as it is, and so do its (empty) pixels.
TEST(DecodedPicture, FailedConversionKeepsTheImage) {
  ImageSource empty = makeSource(0, 0, 2, 8);
  DecodedPicture* picture = DecodedPicture::fromImageSource(empty);
  picture->finish(nullptr, std::nullopt);
  EXPECT_EQ(picture->image().bitmap, nullptr);
  picture->dropRef();

  ImageSource rgb = makeSource(4, 1, 2, 8);
  DecodedPicture* kept = decodedPicture(rgb, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C});
  NativeImage* before = &kept->image();
  HBITMAP bitmap = before->bitmap;
  kept->image().width = 40000;  // wider than any device bitmap may be
  kept->toDeviceBitmap();
  EXPECT_EQ(&kept->image(), before);
  EXPECT_EQ(kept->image().bitmap, bitmap);
  kept->image().width = 4;
  EXPECT_EQ(pixelsOf(*kept)[2], 0xFF070809u);
  kept->dropRef();
}

// A grey picture holds exactly the levels the decoder delivers for every
// sample of its depth: its pixels read back as the decode into an image
// gives them.
TEST(DecodedPicture, GreyPicturesKeepTheDecodersLevels) {
  for (int32_t depth : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    // One row of every sample value, packed and deflated.
    const int32_t width = 1 << depth;
    std::vector<uint8_t> row(1 + static_cast<size_t>((width * depth + 7) / 8), 0);
    for (int32_t sample = 0; sample < width; ++sample) {
      int32_t bit = sample * depth;
      row[1 + bit / 8] |= static_cast<uint8_t>(sample << (8 - depth - bit % 8));
    }
    uLongf size = compressBound(row.size());
    std::vector<uint8_t> data(size);
    ASSERT_EQ(compress(data.data(), &size, row.data(), row.size()), Z_OK);
    data.resize(size);

    ImageSource source = makeSource(width, 1, 0, depth);
    RecordingConsumer decoded(width, 1);
    CountingStream stream(data);
    ASSERT_TRUE(decodePng(decoded, source, stream));
    DecodedPicture* picture = DecodedPicture::fromImageSource(source);
    ASSERT_TRUE(picture->writePixels(decoded.pixels.data(), {0, 0, 0, width, 1}, width));
    std::vector<uint32_t> pixels(static_cast<size_t>(width));
    ASSERT_TRUE(picture->readPixels(pixels.data(), {0, 0, 0, width, 1}, width));
    EXPECT_EQ(pixels, decoded.pixels);
    picture->dropRef();
  }
}

}  // namespace
}  // namespace ixo
