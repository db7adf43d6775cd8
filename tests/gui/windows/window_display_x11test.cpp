// The machine's windows on a real X server (Xvfb in CI), read back through
// a second connection as another client would and driven with XTest as a
// user would: a new window shows white before the program draws, what a
// window's graphics context draws shows although the context stays open,
// as a language Graphics keeps it, the pointer leaving a window is an
// event, and a click activates the window it lands on. Without DISPLAY the
// cases skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gui/drawing/graphics_context.h"
#include "window_on_display.h"
#include "x11_test_window_manager.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ixo {
namespace {

TEST_F(WindowOnDisplay, ANewWindowIsWhiteAndAKeptContextShowsWhatItDraws) {
  auto* peer = new WindowPeer;
  auto* settings = new WindowSettings;
  settings->bounds = WindowRect{40, 40, 120, 80};
  settings->flagsToSet = kFlagVisible;
  settings->title.appendWide(u"Kept context", -1);
  peer->window->applySettings(*settings);
  settings->dropRef();
  ::Window id = 0;
  ASSERT_TRUE(pumpUntil([&] { return (id = findWindow("Kept context")) != 0; }));
  EXPECT_TRUE(pumpUntil([&] { return pixelAt(id, 60, 40) == 0xFFFFFF; }));

  GraphicsContext* graphics = GraphicsContext::forWindow(peer);
  ASSERT_NE(graphics, nullptr);
  for (int32_t red : {250, 120}) {
    graphics->setBrush(BrushRecord{0, red, 0, 0, 255});
    for (int32_t row = 0; row < 20; row++) graphics->drawRect(10, 10 + row, 30, 1, true, false);
    unsigned long expected = static_cast<unsigned long>(red) << 16;
    EXPECT_TRUE(pumpUntil([&] { return pixelAt(id, 10, 10) == expected && pixelAt(id, 39, 29) == expected; }))
        << red;
  }
  EXPECT_EQ(pixelAt(id, 60, 40), 0xFFFFFFu);
  graphics->dropRef();
  peer->window->show(false);
  peer->window->destroy();
  peer->dropRef();
}

// The pointer leaving a window for the desktop is event 205 from the
// window's leave timer, which finds the pointer outside.
TEST_F(WindowOnDisplay, ThePointerLeavingAWindowIsAnEvent) {
  WindowPeer* peer = open(u"Leave", "Leave", WindowRect{100, 100, 160, 120});
  ASSERT_NE(peer, nullptr);
  POINT origin = clientOrigin(peer);
  ASSERT_TRUE(movePointerUntil(POINT{origin.x + 20, origin.y + 20}, [&] { return heard(peer, "4 201"); }));
  EXPECT_FALSE(heard(peer, "4 205"));
  EXPECT_TRUE(movePointerUntil(POINT{origin.x + 500, origin.y + 400}, [&] { return heard(peer, "4 205"); }));
}

// Without a window manager a click on an inactive window activates it: the
// active one hears 52, the clicked one 51 before its press, and the next
// key goes to the clicked one.
TEST_F(WindowOnDisplay, AClickActivatesTheWindowItLandsOn) {
  WindowPeer* a = open(u"Click A", "Click A", WindowRect{60, 60, 160, 120});
  WindowPeer* b = open(u"Click B", "Click B", WindowRect{400, 60, 160, 120});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto focused = [&] {
    ::Window focus = 0;
    int revert;
    XGetInputFocus(peer_, &focus, &revert);
    return focus;
  };
  SetForegroundWindow(b->window->getHwnd());
  ASSERT_TRUE(pumpUntil([&] { return focused() == ids_[b] && heard(b, "5 51"); }));
  seen_.clear();
  POINT origin = clientOrigin(a);
  ASSERT_TRUE(movePointerUntil(POINT{origin.x + 30, origin.y + 30}, [&] { return heard(a, "4 201"); }));
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return heard(a, "4 202"); }));
  EXPECT_TRUE(heard(b, "5 52"));
  EXPECT_NE(place(a, "5 51"), -1);
  EXPECT_LT(place(a, "5 51"), place(a, "4 200"));
  EXPECT_EQ(GetForegroundWindow(), a->window->getHwnd());
  EXPECT_TRUE(pumpUntil([&] { return focused() == ids_[a]; }));

  KeyCode key = XKeysymToKeycode(peer_, XStringToKeysym("a"));
  XTestFakeKeyEvent(peer_, key, True, CurrentTime);
  XTestFakeKeyEvent(peer_, key, False, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return heard(a, "3 101"); }));
  EXPECT_FALSE(heard(b, "3 101"));
}

// Another program's window mapped over the right half of ours: the pointer
// moving onto it has left ours, whose leave timer says so although our
// window lies under the pointer. Back on the uncovered half it moves again.
TEST_F(WindowOnDisplay, ThePointerMovingOntoAnotherProgramsWindowLeaves) {
  WindowPeer* peer = open(u"Covered", "Covered", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  POINT origin = clientOrigin(peer);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  ::Window cover = XCreateWindow(peer_, DefaultRootWindow(peer_), origin.x + 100, origin.y, 100, 150, 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(peer_, cover);
  XSync(peer_, False);
  ASSERT_TRUE(movePointerUntil(POINT{origin.x + 50, origin.y + 50}, [&] { return heard(peer, "4 201"); }));
  EXPECT_TRUE(movePointerUntil(POINT{origin.x + 150, origin.y + 50}, [&] { return heard(peer, "4 205"); }));
  long moves = times(peer, "4 201");
  EXPECT_TRUE(movePointerUntil(POINT{origin.x + 40, origin.y + 60}, [&] { return times(peer, "4 201") > moves; }));
  XDestroyWindow(peer_, cover);
  XSync(peer_, False);
}

// A window manager's drag holds the pointer, which stays inside the window
// it moves: no leave comes, and the drag ends with one release, the one at
// (-1, -1) that the end of the size-move gives.
TEST_F(WindowOnDisplay, AWindowManagersDragLeavesNothingAndEndsWithOneRelease) {
  win32::gui::TestWindowManager manager;
  ASSERT_TRUE(manager.running());
  WindowPeer* peer = open(u"Managed drag", "Managed drag", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  POINT origin = clientOrigin(peer);
  POINT from{origin.x + 10, origin.y + 10};
  std::optional<Held> button;
  ASSERT_TRUE(startDragAt(peer, from, 1, button));
  movePointerInSteps(from, POINT{10, 5}, 15, 40);
  EXPECT_TRUE(pumpUntil([&] {
    POINT now = clientOrigin(peer);
    return now.x == origin.x + 150 && now.y == origin.y + 75;
  }));
  pumpFor(300);
  button->release();
  EXPECT_TRUE(pumpUntil([&] { return heard(peer, "4 202"); }));
  pumpFor(300);
  EXPECT_EQ(times(peer, "4 205"), 0);
  EXPECT_EQ(times(peer, "4 202"), 1);
  EXPECT_NE(std::find(points_[peer].begin(), points_[peer].end(), "4 202 -1 -1"), points_[peer].end());
}

// Without a window manager the drag is the machine's own: the window
// follows the pointer (moved, or sized from its bottom-right corner) until
// the button's release, which the drag takes, so the window hears one
// release, at (-1, -1); Escape puts the window back where it began.
TEST_F(WindowOnDisplay, ADragWithoutAWindowManagerIsTheMachinesOwn) {
  struct Case {
    int32_t type;
    bool escape;
    POINT moved;
    SIZE grown;
  } cases[] = {{1, false, {60, 40}, {0, 0}}, {2, false, {0, 0}, {60, 40}}, {1, true, {0, 0}, {0, 0}}};
  WindowPeer* peer = open(u"Own drag", "Own drag", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  KeyCode escape = XKeysymToKeycode(peer_, XStringToKeysym("Escape"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.escape ? " escape" : ""));
    RECT before = bounds(peer);
    POINT origin = clientOrigin(peer);
    POINT from{origin.x + 180, origin.y + 130};
    std::optional<Held> button;
    ASSERT_TRUE(startDragAt(peer, from, c.type, button));
    movePointerInSteps(from, POINT{6, 4}, 10, 20);
    if (c.escape) {
      EXPECT_TRUE(pumpUntil([&] { return bounds(peer).left != before.left; }));
      Held key(peer_, escape, true);
    }
    RECT expected{before.left + c.moved.x, before.top + c.moved.y, before.right + c.moved.x + c.grown.cx,
                  before.bottom + c.moved.y + c.grown.cy};
    EXPECT_TRUE(pumpUntil([&] {
      RECT now = bounds(peer);
      return now.left == expected.left && now.top == expected.top && now.right == expected.right &&
             now.bottom == expected.bottom;
    }));
    button->release();
    EXPECT_TRUE(pumpUntil([&] { return heard(peer, "4 202"); }));
    pumpFor(200);
    if (!c.escape) {
      EXPECT_EQ(times(peer, "4 202"), 1);
    }
    EXPECT_NE(std::find(points_[peer].begin(), points_[peer].end(), "4 202 -1 -1"), points_[peer].end());
    peer->window->setBounds(WindowRect{50, 50, 200, 150}, true);
    pumpFor(100);
  }
}

// keyState answers the state of the whole display: a button held over the
// desktop, and keys pressed while another program's window has the focus.
TEST_F(WindowOnDisplay, TheKeyStateIsTheWholeDisplays) {
  WindowPeer* peer = open(u"Key state", "Key state", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 600, 400, 100, 100, 0, 0, 0);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(peer_, other, &attributes) && attributes.map_state == IsViewable;
  }));
  XTestFakeMotionEvent(peer_, -1, 900, 700, CurrentTime);
  {
    Held button(peer_, 1, false);
    EXPECT_EQ(peer->window->keyState(76001), 0x8000);
    EXPECT_EQ(peer->window->keyState(0x10), 0);
  }
  EXPECT_EQ(peer->window->keyState(76001), 0);
  XSetInputFocus(peer_, other, RevertToPointerRoot, CurrentTime);
  XSync(peer_, False);
  struct Key {
    const char* name;
    int32_t code;
  } keys[] = {{"Shift_L", 0x10}, {"a", 0x41}, {"F1", 75192}};
  for (const Key& key : keys) {
    {
      Held held(peer_, XKeysymToKeycode(peer_, XStringToKeysym(key.name)), true);
      EXPECT_EQ(peer->window->keyState(key.code), 0x8000) << key.name;
    }
    EXPECT_EQ(peer->window->keyState(key.code), 0) << key.name;
  }
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
}

// A ConfigureNotify that another client sends (XSendEvent) tells nothing of
// the window's place or size: those are the server's. The close request
// sent after it shows it was read.
TEST_F(WindowOnDisplay, AForgedConfigureNotifyChangesNothing) {
  WindowPeer* peer = open(u"Forged", "Forged", WindowRect{50, 50, 200, 100});
  ASSERT_NE(peer, nullptr);
  RECT before = bounds(peer);
  ::Window id = ids_[peer];
  XEvent forged{};
  forged.xconfigure.type = ConfigureNotify;
  forged.xconfigure.event = id;
  forged.xconfigure.window = id;
  forged.xconfigure.x = -32768;
  forged.xconfigure.y = 32767;
  forged.xconfigure.width = 65535;
  forged.xconfigure.height = 65535;
  XSendEvent(peer_, id, False, StructureNotifyMask, &forged);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = id;
  close.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  XSendEvent(peer_, id, False, NoEventMask, &close);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return heard(peer, "5 50"); }));
  RECT after = bounds(peer);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
}

// A program opening two windows one after the other sees the first
// activated and deactivated and the second activated, with and without a
// window manager, and no further round: the focus changes its own
// activations cause come back from the server after it moved on, and are
// no news. (A window made visible is activated and also posted an
// activation, so each may hear 51 twice.)
class OneActivationEach : public WindowOnDisplay, public ::testing::WithParamInterface<bool> {};

TEST_P(OneActivationEach, WhenAProgramOpensTwoWindows) {
  std::optional<win32::gui::TestWindowManager> manager;
  if (GetParam()) {
    manager.emplace();
    ASSERT_TRUE(manager->running());
  }
  constexpr int runs = 20;
  for (int run = 0; run < runs; run++) {
    SCOPED_TRACE(run);
    WindowPeer* windows[2] = {};
    for (WindowPeer*& peer : windows) {
      peer = new WindowPeer;
      peers_.push_back(peer);
      auto* settings = new WindowSettings;
      settings->bounds = WindowRect{static_cast<int32_t>(100 + 250 * (&peer - windows)), 100, 200, 150};
      settings->flagsToSet = kFlagVisible;
      settings->title.appendWide(u"Activation", -1);
      peer->window->applySettings(*settings);
      settings->dropRef();
      pumpFor(0);
    }
    // The window's activations and deactivations, with runs of one kind
    // told once.
    auto activations = [&](WindowPeer* peer) {
      std::string out;
      for (const std::string& event : events(peer)) {
        std::string kind = event.substr(2) + " ";
        if (event.rfind("5 5", 0) == 0 && (out.size() < kind.size() || out.substr(out.size() - kind.size()) != kind)) {
          out += kind;
        }
      }
      return out;
    };
    EXPECT_TRUE(pumpUntil([&] { return activations(windows[1]) == "51 "; }));
    pumpFor(200);
    EXPECT_EQ(activations(windows[0]), "51 52 ");
    EXPECT_EQ(activations(windows[1]), "51 ");
    EXPECT_EQ(GetForegroundWindow(), windows[1]->window->getHwnd());
    for (WindowPeer* peer : windows) {
      peer->window->show(false);
      peer->window->destroy();
    }
    pumpFor(20);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, OneActivationEach, ::testing::Values(false, true));

}  // namespace
}  // namespace ixo
