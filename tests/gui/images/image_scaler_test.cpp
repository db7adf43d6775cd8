#include "gui/images/image_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pixel_test_surface.h"

namespace ixo {
namespace {

using pixeltest::WordSurface;

// Runs the test body with the scaler's gamma set, then puts back the
// gamma in force before.
class ScaleImageTest : public ::testing::Test {
 protected:
  void SetUp() override { savedGamma_ = scaleGamma(); }
  void TearDown() override { setScaleGamma(savedGamma_); }

 private:
  double savedGamma_ = 0;
};

std::vector<uint32_t> row(WordSurface& surface, int32_t y) {
  return std::vector<uint32_t>(surface.words.begin() + int64_t{y} * surface.width,
                               surface.words.begin() + int64_t{y + 1} * surface.width);
}

TEST_F(ScaleImageTest, EqualSizesCopyTheSourceExactly) {
  WordSurface source(3, 2, 2);
  for (uint32_t i = 0; i < 6; ++i) source.words[i] = 0x01020304 * (i + 1);
  source.words[4] = 0x00FFFFFF;
  WordSurface destination(3, 2, 2);
  ASSERT_TRUE(scaleImage(source, 3, 2, destination, 0, 0, 0));
  EXPECT_EQ(destination.words, source.words);
}

// Shrinking 5 columns to 2 averages columns 0-1 and 2-4; enlarging 2 to 4
// takes columns 0, 0, 1, 1; sampling takes the first pixel of each block.
TEST_F(ScaleImageTest, ColumnsAreSpreadByRemainderAccumulation) {
  setScaleGamma(0);
  WordSurface five(5, 1, 1);
  const uint32_t levels[] = {10, 20, 30, 60, 90};
  for (int i = 0; i < 5; ++i) five.words[i] = 0xFF000000 | levels[i];
  WordSurface two(2, 1, 1);
  ASSERT_TRUE(scaleImage(five, 2, 1, two, 0, 0, 0));
  EXPECT_EQ(row(two, 0), (std::vector<uint32_t>{0xFF00000F, 0xFF00003C}));
  ASSERT_TRUE(scaleImage(five, 2, 1, two, 0, 0, kScaleSample));
  EXPECT_EQ(row(two, 0), (std::vector<uint32_t>{0xFF00000A, 0xFF00001E}));

  WordSurface source(2, 2, 1);
  source.words = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  WordSurface four(4, 4, 1);
  ASSERT_TRUE(scaleImage(source, 4, 4, four, 0, 0, 0));
  EXPECT_EQ(row(four, 0), (std::vector<uint32_t>{0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002}));
  EXPECT_EQ(row(four, 1), row(four, 0));
  EXPECT_EQ(row(four, 3), (std::vector<uint32_t>{0xFF000003, 0xFF000003, 0xFF000004, 0xFF000004}));
  // Each source row was read once although it makes two output rows.
  EXPECT_EQ(source.reads, 2);
}

TEST_F(ScaleImageTest, AveragingWithAndWithoutAlphaAndGamma) {
  setScaleGamma(0);
  WordSurface plain(2, 2, 1, 0xFF336699);
  WordSurface one(1, 1, 1);
  ASSERT_TRUE(scaleImage(plain, 1, 1, one, 0, 0, 0));
  EXPECT_EQ(one.words[0], 0xFF336699u);

  // Both sides with alpha: the transparent pixel adds no colour.
  WordSurface halves(2, 1, 2);
  halves.words = {0x00FFFFFF, 0xFFFF0000};
  WordSurface blended(1, 1, 2);
  ASSERT_TRUE(scaleImage(halves, 1, 1, blended, 0, 0, 0));
  EXPECT_EQ(blended.words[0], 0x7F7F0000u);
  // An opaque destination gets opaque pixels.
  ASSERT_TRUE(scaleImage(halves, 1, 1, one, 0, 0, 0));
  EXPECT_EQ(one.words[0], 0xFFFF7F7Fu);

  setScaleGamma(2.2);
  WordSurface blackWhite(2, 1, 1);
  blackWhite.words = {0xFF000000, 0xFFFFFFFF};
  ASSERT_TRUE(scaleImage(blackWhite, 1, 1, one, 0, 0, 0));
  uint32_t level = 0;
  while (std::pow(level / 255.0, 2.2) < 0.5) ++level;
  EXPECT_EQ(one.words[0], 0xFF000000 | level * 0x010101);
}

// The destination reaches past the scaled image: those pixels are cleared,
// and a window offset past the image leaves everything cleared.
TEST_F(ScaleImageTest, PixelsTheWindowDoesNotReachAreCleared) {
  setScaleGamma(0);
  WordSurface source(4, 4, 1, 0xFF204060);
  WordSurface destination(3, 3, 1, 0x12345678);
  ASSERT_TRUE(scaleImage(source, 2, 2, destination, 1, 0, 0));
  EXPECT_EQ(row(destination, 0), (std::vector<uint32_t>{0xFF204060, 0, 0}));
  EXPECT_EQ(row(destination, 1), (std::vector<uint32_t>{0xFF204060, 0, 0}));
  EXPECT_EQ(row(destination, 2), (std::vector<uint32_t>{0, 0, 0}));
  ASSERT_TRUE(scaleImage(source, 2, 2, destination, -1, 5, 0));
  EXPECT_EQ(destination.words, std::vector<uint32_t>(9, 0));
}

// A source too large for the sizes and scaled to one pixel: 9 million
// white pixels sum past 2^31 per channel.
class WhiteSurface : public SurfaceBase {
 public:
  bool getInfo(ImageInfo& info) override {
    info = ImageInfo{3000, 3000, 1, 2, 3000};
    return true;
  }
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override {
    for (int32_t i = 0; i < rect.height; ++i) std::fill_n(pixels + int64_t{i} * stride, rect.width, 0xFFFFFFFF);
    return true;
  }
  bool writePixels(const uint32_t*, PixelRect, int32_t) override { return false; }
};

TEST_F(ScaleImageTest, LargeBlocksAverageWithoutOverflow) {
  setScaleGamma(0);
  WhiteSurface white;
  WordSurface one(1, 1, 1);
  ASSERT_TRUE(scaleImage(white, 1, 1, one, 0, 0, 0));
  EXPECT_EQ(one.words[0], 0xFFFFFFFFu);
}

TEST_F(ScaleImageTest, RefusesSizesBelowOneAndMissingPalettes) {
  WordSurface source(2, 2, 1, 0xFF000000);
  WordSurface destination(2, 2, 1, 7);
  EXPECT_FALSE(scaleImage(source, 0, 2, destination, 0, 0, 0));
  EXPECT_FALSE(scaleImage(source, 2, -1, destination, 0, 0, 0));
  WordSurface empty(0, 0, 1);
  EXPECT_FALSE(scaleImage(empty, 2, 2, destination, 0, 0, 0));
  WordSurface indexed(2, 2, 9);
  EXPECT_FALSE(scaleImage(indexed, 1, 1, destination, 0, 0, 0));
  EXPECT_EQ(destination.words, std::vector<uint32_t>(4, 7));
}

// A surface that claims more pixels than it stores, as a buffer whose
// array is shorter than its size does.
class ClaimingSurface : public WordSurface {
 public:
  ClaimingSurface(int32_t claimedWidth, int32_t claimedHeight, int32_t storedWidth, int32_t storedHeight)
      : WordSurface(storedWidth, storedHeight, 2), claimedWidth_(claimedWidth), claimedHeight_(claimedHeight) {}
  bool getInfo(ImageInfo& info) override {
    WordSurface::getInfo(info);
    info.width = claimedWidth_;
    info.height = claimedHeight_;
    return true;
  }
  PixelRect storedArea() override { return PixelRect{0, 0, 0, width, height}; }

 private:
  int32_t claimedWidth_;
  int32_t claimedHeight_;
};

// The work buffers follow what the surfaces store, not what they claim: a
// destination storing nothing is refused without allocating, one storing
// a row gets that row, and a source's unstored pixels read as 0.
TEST_F(ScaleImageTest, BuffersFollowWhatTheSurfacesStore) {
  setScaleGamma(0);
  WordSurface source(2, 2, 2, 0xFF808080);
  ClaimingSurface nothing(1 << 26, 1, 0, 0);
  EXPECT_FALSE(scaleImage(source, 1 << 26, 1, nothing, 0, 0, 0));
  EXPECT_EQ(scalerWorkBytes(), 0u);
  ClaimingSurface oneRow(4, 1 << 24, 4, 1);
  ASSERT_TRUE(scaleImage(source, 4, 1 << 24, oneRow, 0, 0, 0));
  EXPECT_LE(scalerWorkBytes(), size_t{1024});
  EXPECT_EQ(row(oneRow, 0), (std::vector<uint32_t>(4, 0xFF808080)));
  // A source claiming a row of 2^22 pixels that stores 4 white ones,
  // averaged into one pixel: a millionth of white is 0.
  ClaimingSurface wide(1 << 22, 1, 4, 1);
  std::fill(wide.words.begin(), wide.words.end(), 0xFFFFFFFF);
  WordSurface one(1, 1, 2);
  ASSERT_TRUE(scaleImage(wide, 1, 1, one, 0, 0, 0));
  EXPECT_LE(scalerWorkBytes(), size_t{1024});
  EXPECT_EQ(one.at(0, 0), 0x00000000u);
}

// Buffers above 16 MB are let go after the scale that needed them.
TEST_F(ScaleImageTest, LargeBuffersAreReleasedAfterTheScale) {
  WordSurface source(1, 1, 1, 0xFF112233);
  WordSurface large(2100, 2100, 1);
  ASSERT_TRUE(scaleImage(source, 2100, 2100, large, 0, 0, 0));
  EXPECT_GT(scalerWorkBytes(), size_t{16} << 20);
  EXPECT_LT(scalerHeldBytes(), size_t{1} << 20);
  EXPECT_EQ(large.at(2099, 2099), 0xFF112233u);
}

// A source whose reads scale again (language methods may): the nested call
// is refused at once instead of waiting for the scaler it is inside.
class ScalingSource : public WordSurface {
 public:
  ScalingSource() : WordSurface(2, 2, 1, 0xFF000000) {}
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override {
    WordSurface other(1, 1, 1);
    nested = scaleImage(*this, 1, 1, other, 0, 0, 0) ? 1 : 0;
    return WordSurface::readPixels(pixels, rect, stride);
  }
  int32_t nested = -1;
};

TEST_F(ScaleImageTest, AScaleInsideAScaleIsRefused) {
  ScalingSource source;
  WordSurface destination(1, 1, 1);
  EXPECT_TRUE(scaleImage(source, 1, 1, destination, 0, 0, 0));
  EXPECT_EQ(source.nested, 0);
  EXPECT_EQ(destination.words[0], 0xFF000000u);
}

TEST(AxisMap, ShrinkingGathersAndEnlargingFeeds) {
  AxisMap shrink;
  shrink.build(5, 2);
  EXPECT_EQ(shrink.first, (std::vector<int32_t>{0, 0, 1, 1, 1}));
  EXPECT_EQ(shrink.count, (std::vector<int32_t>{1, 1, 1, 1, 1}));
  EXPECT_EQ(shrink.weight, (std::vector<int32_t>{2, 3}));
  AxisMap enlarge;
  enlarge.build(2, 5);
  EXPECT_EQ(enlarge.first, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(enlarge.count, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(enlarge.weight, (std::vector<int32_t>{1, 1, 1, 1, 1}));
}

TEST(IncrementalScaler, SumModeAveragesBlocks) {
  IncrementalScaler scaler;
  ASSERT_TRUE(scaler.setUp(4, 2, 2, 1, false));
  std::vector<uint32_t> result(2);
  std::vector<uint32_t> sums(6);
  const uint32_t top[] = {0xFF000010, 0xFF000030, 0x00FF0000, 0x00FF0000};
  const uint32_t bottom[] = {0xFF000010, 0xFF000030, 0xFFFF0000, 0xFFFF0000};
  scaler.accumulate(0, top, 0, 1, 1, 4, result.data(), sums.data());
  scaler.accumulate(1, bottom, 0, 1, 1, 4, result.data(), sums.data());
  scaler.finish(result.data(), sums.data());
  EXPECT_EQ(result, (std::vector<uint32_t>{0xFF000020, 0x7FFF0000}));
}

// A run whose columns are a step apart feeds only those columns; columns
// and rows outside the source are skipped.
TEST(IncrementalScaler, DirectModeAddsSharesAndSkipsOutsideColumns) {
  IncrementalScaler scaler;
  ASSERT_TRUE(scaler.setUp(4, 1, 4, 1, true));
  std::vector<uint32_t> result(4, 0);
  const uint32_t run[] = {0x00102030, 0x00405060, 0x00708090};
  scaler.accumulate(0, run, 1, 2, 1, 3, result.data(), nullptr);
  scaler.accumulate(1, run, 0, 1, 1, 3, result.data(), nullptr);
  scaler.accumulate(-1, run, 0, 1, 1, 3, result.data(), nullptr);
  EXPECT_EQ(result, (std::vector<uint32_t>{0, 0xFF102030, 0, 0xFF405060}));
}

// Destination rows wider than 65535 columns: every column is fed.
TEST(IncrementalScaler, WideDestinationsAreFedWhole) {
  IncrementalScaler scaler;
  ASSERT_TRUE(scaler.setUp(1, 1, 70000, 1, true));
  std::vector<uint32_t> result(70000, 0);
  const uint32_t pixel = 0xFF010203;
  scaler.accumulate(0, &pixel, 0, 1, 1, 1, result.data(), nullptr);
  EXPECT_EQ(result.front(), 0xFF010203u);
  EXPECT_EQ(result.back(), 0xFF010203u);
  EXPECT_EQ(std::count(result.begin(), result.end(), 0xFF010203u), 70000);
}

TEST(IncrementalScaler, RefusesBadSizes) {
  IncrementalScaler scaler;
  EXPECT_FALSE(scaler.setUp(0, 1, 1, 1, false));
  EXPECT_FALSE(scaler.setUp(1, 1, -1, 1, false));
  EXPECT_FALSE(scaler.setUp(IncrementalScaler::kMaxSide + 1, 1, 1, 1, false));
  EXPECT_FALSE(scaler.setUp(1, 1, 8193, 8193, false));
  EXPECT_FALSE(scaler.ready());
}

}  // namespace
}  // namespace ixo
