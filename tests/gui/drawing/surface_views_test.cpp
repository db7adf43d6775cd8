/*
 * Checks the views that show part of a pixel surface, and the scaled image draw. A SurfaceRegion
 * or ImageView is attached with set, shifts coordinates by its rectangle's origin and refuses
 * reads once set to a null surface. drawImageScaled refuses a source rectangle that is empty or
 * not wholly inside the source, and draws only the part of the target that lies on the image.
 * scalerWorkBytes reports the scratch memory the last draw used.
 */
#include "gui/drawing/surface_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "../images/pixel_test_surface.h"
#include "gui/images/image_peer.h"
#include "gui/images/image_scaler.h"

namespace ixo {
namespace {

using pixeltest::WordSurface;

// A region reads and writes only inside itself, moved by its origin.
TEST(SurfaceRegion, PresentsARectangleOfItsSurface) {
  WordSurface surface(4, 4, 2);
  // Word i sits at x = i mod 4, y = i / 4, so each word names its own position.
  for (uint32_t i = 0; i < 16; ++i) surface.words[i] = i;
  SurfaceRegion region;
  uint32_t word = 0;
  // Before set the region has no surface, so every read is refused.
  EXPECT_FALSE(region.readPixels(&word, PixelRect{0, 0, 0, 1, 1}, 1));
  region.set(&surface, PixelRect{0, 1, 2, 2, 2}, false);
  ImageInfo info;
  ASSERT_TRUE(region.getInfo(info));
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.imageType, 1);
  EXPECT_EQ(info.scanLineLength, 2);
  std::vector<uint32_t> read(9, 99);
  // PixelRect is {none, x, y, width, height}. Reading x -1..1, y 0..2 with stride 3 places surface
  // (1,2),(2,2) = 9,10 and (1,3),(2,3) = 13,14, and leaves 99 wherever the read falls outside the
  // 2x2 region.
  ASSERT_TRUE(region.readPixels(read.data(), PixelRect{0, -1, 0, 3, 3}, 3));
  EXPECT_EQ(read, (std::vector<uint32_t>{99, 9, 10, 99, 13, 14, 99, 99, 99}));
  const uint32_t written[] = {50, 51, 52};
  // Region (1,1) is surface (2,3). The other two words fall past the region's width of 2, so
  // surface (3,3) keeps 15.
  ASSERT_TRUE(region.writePixels(written, PixelRect{0, 1, 1, 3, 1}, 3));
  EXPECT_EQ(surface.at(2, 3), 50u);
  EXPECT_EQ(surface.at(3, 3), 15u);
  region.set(nullptr, PixelRect{}, false);
  // Once the region is detached, the surface's count is back to 1.
  EXPECT_EQ(surface.count(), 1);
}

TEST(DrawImageScaled, DrawsTheSourceRectangleScaledAndRefusesOneOutsideTheSource) {
  auto* peer = new ImagePeer(new ImageHolder(4, 4, 1));
  GraphicsContext* context = GraphicsContext::forImage(peer);
  ASSERT_NE(context, nullptr);
  WordSurface source(2, 2, 1, 0xFF102030);
  source.at(1, 1) = 0xFF405060;
  // Source x 1 plus width 2 reaches past the 2-wide source.
  EXPECT_FALSE(drawImageScaled(*context, source, PixelRect{0, 1, 0, 2, 2}, PixelRect{0, 0, 0, 4, 4}, 0));
  EXPECT_FALSE(drawImageScaled(*context, source, PixelRect{0, 0, 0, 0, 2}, PixelRect{0, 0, 0, 4, 4}, 0));
  // Scaling 2 to 4 doubles each source pixel, so indices 10 and 15, image (2,2) and (3,3), both
  // come from source (1,1).
  ASSERT_TRUE(drawImageScaled(*context, source, PixelRect{0, 0, 0, 2, 2}, PixelRect{0, 0, 0, 4, 4}, 0));
  uint32_t pixels[16] = {};
  ASSERT_TRUE(peer->readPixels(pixels, PixelRect{0, 0, 0, 4, 4}, 4));
  EXPECT_EQ(pixels[0], 0xFF102030u);
  EXPECT_EQ(pixels[15], 0xFF405060u);
  EXPECT_EQ(pixels[10], 0xFF405060u);
  // The view read back what was drawn.
  ImageView view;
  // The view starts at image (2,2), so its (1,1), read into seen[3], is image (3,3).
  view.set(context, PixelRect{0, 2, 2, 2, 2}, false);
  uint32_t seen[4] = {};
  ASSERT_TRUE(view.readPixels(seen, PixelRect{0, 0, 0, 2, 2}, 2));
  EXPECT_EQ(seen[3], 0xFF405060u);
  view.set(nullptr, PixelRect{}, false);
  EXPECT_FALSE(view.readPixels(seen, PixelRect{0, 0, 0, 2, 2}, 2));
  context->dropRef();
  peer->dropRef();
}

// A target rectangle far larger than the image (64 million pixels, as
// many as an image may have) costs only the pixels the image shows, and
// its part on the image is drawn.
TEST(DrawImageScaled, WorksOnlyOnThePartOfTheTargetThatShows) {
  auto* peer = new ImagePeer(new ImageHolder(16, 16, 1));
  GraphicsContext* context = GraphicsContext::forImage(peer);
  ASSERT_NE(context, nullptr);
  WordSurface source(2, 2, 1, 0xFF102030);
  // The target spans 8192 x 8192 from (-4,-4), 256 MiB as words, yet only the 16 x 16 pixels that
  // land on the image should need work.
  ASSERT_TRUE(drawImageScaled(*context, source, PixelRect{0, 0, 0, 2, 2}, PixelRect{0, -4, -4, 8192, 8192}, 0));
  EXPECT_LE(scalerWorkBytes(), size_t{16} * 1024);
  uint32_t pixels[256] = {};
  ASSERT_TRUE(peer->readPixels(pixels, PixelRect{0, 0, 0, 16, 16}, 16));
  EXPECT_EQ(pixels[0], 0xFF102030u);
  EXPECT_EQ(pixels[255], 0xFF102030u);
  // Entirely off the image, nothing is worked on.
  EXPECT_FALSE(drawImageScaled(*context, source, PixelRect{0, 0, 0, 2, 2}, PixelRect{0, 100, 0, 8192, 8192}, 0));
  EXPECT_EQ(scalerWorkBytes(), 0u);
  context->dropRef();
  peer->dropRef();
}

}  // namespace
}  // namespace ixo
