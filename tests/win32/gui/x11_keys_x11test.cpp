#include "win32/gui/x11_keys.h"

#include <gtest/gtest.h>

#include "win32/gui/gui_types.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using win32::gui::VirtualKeys;
using win32::gui::virtualKeysFor;

TEST(X11Keys, KeysymsBecomeVirtualKeys) {
  struct Case {
    KeySym unshifted;
    KeySym chosen;
    int virtualKey;
  };
  const Case cases[] = {
      {XK_a, XK_A, 'A'},                  // a shifted letter is its key
      {XK_1, XK_exclam, '1'},             // so is a shifted digit
      {XK_F1, XK_F1, VK_F1},
      {XK_F24, XK_F24, VK_F24},
      {XK_Left, XK_Left, VK_LEFT},
      {XK_Down, XK_Down, VK_DOWN},
      {XK_KP_End, XK_KP_1, VK_NUMPAD0 + 1},  // NumLock on: the digit
      {XK_KP_End, XK_KP_End, VK_END},        // NumLock off: the cursor key
      {XK_KP_Add, XK_KP_Add, VK_ADD},
      {XK_KP_Enter, XK_KP_Enter, VK_RETURN},
      {XK_Shift_R, XK_Shift_R, VK_SHIFT},
      {XK_Control_L, XK_Control_L, VK_CONTROL},
      {XK_bracketleft, XK_braceleft, 0xDB},
  };
  for (const Case& c : cases) {
    VirtualKeys keys = virtualKeysFor(c.unshifted, c.chosen);
    ASSERT_EQ(keys.count, 1) << c.unshifted;
    EXPECT_EQ(keys.keys[0], c.virtualKey) << c.unshifted;
  }
}

TEST(X11Keys, AltGraphIsControlAndAltAndUnknownKeysAreNone) {
  for (KeySym altGraph : {XK_ISO_Level3_Shift, XK_Mode_switch}) {
    VirtualKeys keys = virtualKeysFor(altGraph, altGraph);
    ASSERT_EQ(keys.count, 2);
    EXPECT_EQ(keys.keys[0], VK_CONTROL);
    EXPECT_EQ(keys.keys[1], VK_MENU);
  }
  EXPECT_EQ(virtualKeysFor(NoSymbol, NoSymbol).count, 0);
  EXPECT_EQ(virtualKeysFor(XK_eacute, XK_Eacute).count, 0);
}

}  // namespace
