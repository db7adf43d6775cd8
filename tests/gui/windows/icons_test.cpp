/*
 * Tests icons built from WordSurface images and reads them back through viewOf.
 * createIconFromImage is checked for size, hot spot, the isIcon flag and how alpha comes through,
 * per image type. makeIconPair is checked for which image becomes the large and which the small
 * icon, by way of a width painted into every pixel. It is also checked for how null entries and an
 * out-of-range preferred index give no icons, and that dropRef destroys both handles.
 */
#include "gui/windows/icons.h"

#include <gtest/gtest.h>

#include <vector>

#include "../images/pixel_test_surface.h"
#include "tests/win32/gui/icon_view.h"
#include "win32/gui/gui.h"

namespace ixo {
namespace {

using pixeltest::WordSurface;

TEST(Icons, AnImageBecomesAnIconWithItsPixelsAndHotSpot) {
  struct Case {
    const char* what;
    int32_t imageType;
    uint32_t first, second;
    uint32_t wantFirst, wantSecond;
  };
  const Case cases[] = {
      {"partial alpha is kept", 2, 0x80FF0000, 0xFF00FF00, 0x80FF0000, 0xFF00FF00},
      {"ARGB whose alpha bytes are all 0 is wholly transparent", 2, 0x00FF0000, 0x0000FF00, 0, 0},
      {"opaque RGB stays opaque", 1, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WordSurface image(2, 3, c.imageType);
    image.at(0, 2) = c.first;
    image.at(1, 2) = c.second;
    // The hot spot given here is (1, 2), which the view reads back.
    HICON icon = createIconFromImage(image, 1, 2);
    ASSERT_NE(icon, nullptr);
    win32::gui::IconView view = viewOf(icon);
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.hotSpot.x, 1);
    EXPECT_EQ(view.hotSpot.y, 2);
    // Made with a hot spot, the result reads back with isIcon false.
    EXPECT_FALSE(view.isIcon);
    EXPECT_EQ(view.at(0, 2), c.wantFirst);
    EXPECT_EQ(view.at(1, 2), c.wantSecond);
    DestroyIcon(icon);
  }
}

// The width of the icon's source, told by its first pixel (the tests
// paint each surface's width into it).
uint32_t sourceWidthOf(HICON icon) {
  if (icon == nullptr) return 0;
  // The low 16 bits of the fill: a 48-wide surface filled 0xFF000030 answers 48, and the second
  // 32-wide one answers 33.
  return viewOf(icon).at(0, 0) & 0xFFFF;
}

TEST(Icons, ThePairTakesItsSizesOrFallsBack) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, bool>> images;  // width (0: null entry), partial alpha
    int32_t preferred;
    uint32_t wantLarge, wantSmall;
  };
  // In the second case the large icon comes from the 32-wide image marked 33 with partial alpha,
  // the small from the 16-wide one.
  const Case cases[] = {
      {"only a 48-pixel image: both from the preferred one", {{48, false}}, 0, 48, 48},
      {"a later 32-pixel image of partial alpha wins", {{32, false}, {16, false}, {33, true}}, 0, 33, 16},
      {"a null preferred entry falls back to the first image", {{0, false}, {48, false}}, 0, 48, 48},
      {"nothing but null entries: no icons", {{0, false}}, 0, 0, 0},
      {"a preferred index outside the list: no icons", {{32, false}}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<WordSurface>> owned;
    std::vector<SurfaceBase*> surfaces;
    for (auto [width, partial] : c.images) {
      if (width == 0) {
        surfaces.push_back(nullptr);
        continue;
      }
      // 33 stands for a second 32-pixel image, told apart by its pixel.
      int32_t real = width == 33 ? 32 : width;
      // Width, height 2, type 2, and every pixel filled with opaque alpha over the listed width.
      owned.push_back(std::make_unique<WordSurface>(real, 2, 2, 0xFF000000u | static_cast<uint32_t>(width)));
      // Alpha 0x80 in one pixel gives the image partial alpha.
      if (partial) owned.back()->at(1, 1) = 0x80000000;
      surfaces.push_back(owned.back().get());
    }
    // The third argument is the preferred index into the surfaces.
    IconPair* pair = makeIconPair(surfaces.data(), static_cast<int32_t>(surfaces.size()), c.preferred);
    EXPECT_EQ(sourceWidthOf(pair->large), c.wantLarge);
    EXPECT_EQ(sourceWidthOf(pair->small), c.wantSmall);
    pair->dropRef();
  }
  // A null array with a count of 3 still yields a pair, which must be released.
  IconPair* none = makeIconPair(nullptr, 3, 0);
  EXPECT_EQ(none->large, nullptr);
  none->dropRef();
}

TEST(Icons, ThePairDestroysItsIcons) {
  WordSurface image(16, 16, 1, 0xFF123456);
  SurfaceBase* surfaces[] = {&image};
  IconPair* pair = makeIconPair(surfaces, 1, 0);
  HICON large = pair->large;
  HICON small = pair->small;
  ASSERT_NE(large, nullptr);
  // The two icons are separate handles, each destroyed on its own below.
  ASSERT_NE(small, large);
  pair->dropRef();
  win32::gui::IconView view;
  // readIcon fails on a handle once the pair has destroyed it.
  EXPECT_FALSE(win32::gui::readIcon(large, view));
  EXPECT_FALSE(win32::gui::readIcon(small, view));
}

}  // namespace
}  // namespace ixo
