#include "gui/windows/native_window.h"

#include <gtest/gtest.h>

#include "vm/start/launcher.h"
#include "win32/gui/gui.h"
#include "window_test_support.h"

namespace ixo {
namespace {

// Sets profileFlags for one test and puts the old value back.
class Profile {
 public:
  explicit Profile(uint32_t flags) : saved_(startSettings().profileFlags) { startSettings().profileFlags = flags; }
  ~Profile() { startSettings().profileFlags = saved_; }

 private:
  uint32_t saved_;
};

struct PlacementCase {
  WindowRect requested;
  WindowRect placed;
};

TEST(NativeWindow, PlacementOnA1024By768Screen) {
  const PlacementCase cases[] = {
      // No position: the client size is centred.
      {{-1, -1, 200, 100}, {412, 334, 200, 100}},
      // A position is kept.
      {{10, 20, 200, 100}, {10, 20, 200, 100}},
      // A negative size unsets both sizes, and with them the position.
      {{5, 5, 300, -1}, {0, 0, 1024, 768}},
      // A size larger than the screen likewise.
      {{-1, -1, 2000, 100}, {0, 0, 1024, 768}},
      // A zero size takes the screen's; the other is kept and centred.
      {{-1, -1, 0, 200}, {0, 284, 1024, 200}},
  };
  for (const PlacementCase& test : cases) {
    auto* window = new FakeWindow;
    auto* peer = new WindowPeer(window);
    WindowSettings settings;
    settings.bounds = test.requested;
    EXPECT_TRUE(window->applySettings(settings));
    EXPECT_EQ(window->created.x, test.placed.x) << test.requested.width;
    EXPECT_EQ(window->created.y, test.placed.y) << test.requested.width;
    EXPECT_EQ(window->created.width, test.placed.width) << test.requested.width;
    EXPECT_EQ(window->created.height, test.placed.height) << test.requested.width;
    EXPECT_EQ(peer->state, kDefaultWindowFlags);
    peer->dropRef();
  }
}

struct StyleCase {
  uint32_t base;
  uint32_t set;
  uint32_t clear;
  uint32_t profile;
  uint32_t flags;
  uint32_t style;
};

TEST(NativeWindow, StyleFlags) {
  constexpr uint32_t kFramed = WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME;
  const StyleCase cases[] = {
      {kDefaultWindowFlags, 0, 0, 0, kDefaultWindowFlags, kFramed | WS_VISIBLE},
      // Restoring clears maximized and minimized.
      {kDefaultWindowFlags | kFlagMaximized, kFlagRestore, 0, 0, kDefaultWindowFlags | kFlagRestore, kFramed | WS_VISIBLE},
      // Maximized and minimized exclude each other; full screen maximizes.
      {kDefaultWindowFlags | kFlagMinimized, kFlagMaximized, kFlagVisible, 0, 0x1279, kFramed | WS_MAXIMIZE},
      {kDefaultWindowFlags, kFlagFullScreen, kFlagVisible, 0, 0x5279, kFramed | WS_MAXIMIZE},
      // A pop-up keeps its resizable frame as a style but loses the bits.
      {kDefaultWindowFlags, 0, kFlagCaption, 0, 0x202, WS_POPUP | WS_THICKFRAME | WS_VISIBLE},
      // Handheld profiles lose both boxes.
      {kDefaultWindowFlags, 0, 0, 0x40, 0x24B, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE},
      // The start-up frame is shown only for a single-window profile.
      {kDefaultWindowFlags, kFlagStartupFrame, kFlagVisible, 0, 0x80040279, kFramed},
      {kDefaultWindowFlags, kFlagStartupFrame, kFlagVisible, 0x4, 0x8004027B, kFramed | WS_VISIBLE},
      {kDefaultWindowFlags, kFlagStartupFrame | kFlagNoStartupFrame, kFlagVisible, 0x4, 0x80279, kFramed},
  };
  for (const StyleCase& test : cases) {
    Profile profile(test.profile);
    uint32_t style = 0;
    uint32_t flags = NativeWindow::styleFlags(test.base, test.set, test.clear, style);
    EXPECT_EQ(flags, test.flags) << std::hex << test.base << " " << test.set << " " << test.clear;
    EXPECT_EQ(style, test.style) << std::hex << test.base << " " << test.set << " " << test.clear;
  }
}

}  // namespace
}  // namespace ixo
