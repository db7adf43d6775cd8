// The machine's windows beside the window managers a Linux desktop runs:
// none, twm (which frames each window and runs no drags for clients),
// openbox and icewm (which frame them and run the drags clients ask for),
// and i3 (which tiles them, and lists the drags but runs none for a tiled
// window). Under each, a window lands where the program asked, the machine
// knows where its client area really is (as the server translates it to
// the root), a drag moves or sizes it by the pointer's move and ends in
// one release, and clicks and moves, also those right after a drag, arrive
// after the drag's end at the client coordinates of the point under the
// pointer; a drag that ends outside the window leaves it once. Under i3
// the window is where i3 tiled it, and stays there. The window managers
// are the system's programs, started on the display for each case and
// stopped after it; scripts/setup.sh installs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window_on_display.h"
#include "x11_window_manager_process.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ixo {
namespace {

class UnderAWindowManager : public WindowOnDisplay, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    WindowOnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure() || GetParam().empty()) return;
    ASSERT_TRUE(win32::gui::WindowManagerProcess::installed(GetParam()))
        << GetParam() << " is not installed: scripts/setup.sh installs it";
    std::vector<std::string> command{GetParam()};
    // i3 with a configuration of its own: no bar, nothing started.
    if (tiling()) command.insert(command.end(), {"-c", IXO_SOURCE_DIR "/tests/fixtures/window_managers/i3.config"});
    manager_.emplace(command);
    ASSERT_TRUE(manager_->ready()) << GetParam() << " did not start framing windows";
  }
  void TearDown() override {
    WindowOnDisplay::TearDown();
    manager_.reset();
  }

  // Whether the window manager tiles the windows: they are where it puts
  // them, and a drag moves none.
  bool tiling() const { return GetParam() == "i3"; }

  // Whether the window manager runs the drags clients ask for, holding
  // the pointer while it does.
  bool runsDrags() const { return GetParam() == "openbox" || GetParam() == "icewm"; }

  // Waits up to two seconds for the pointer to enter the X window as a
  // grab of another client ends.
  bool letGo(::Window id) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    XEvent event;
    while (std::chrono::steady_clock::now() < end) {
      while (XCheckTypedWindowEvent(peer_, id, EnterNotify, &event)) {
        if (event.xcrossing.mode == NotifyUngrab) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // Where the server has the window's client area: the X window's origin
  // translated to the root, and its size.
  RECT realClient(WindowPeer* peer) {
    int x = 0;
    int y = 0;
    ::Window child;
    XTranslateCoordinates(peer_, ids_[peer], DefaultRootWindow(peer_), 0, 0, &x, &y, &child);
    XWindowAttributes attributes{};
    XGetWindowAttributes(peer_, ids_[peer], &attributes);
    return RECT{x, y, x + attributes.width, y + attributes.height};
  }
  // Where the machine has it.
  static RECT machineClient(WindowPeer* peer) {
    RECT client{};
    GetClientRect(peer->window->getHwnd(), &client);
    POINT origin = clientOrigin(peer);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  static std::string text(const RECT& rect) {
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") " +
           std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
  }

  // The client area where the window manager placed the window: where the
  // program asked, or, under a tiling one, where it tiled the window once
  // it did (the server has it there).
  RECT placedClient(WindowPeer* peer) {
    RECT asked = machineClient(peer);
    if (!tiling()) return asked;
    pumpUntil([&] { return text(realClient(peer)) != text(asked); });
    return realClient(peer);
  }

  // Waits until the server and the machine both have the client area
  // where expected; says where each has it when they do not.
  ::testing::AssertionResult clientLands(WindowPeer* peer, const RECT& expected) {
    auto there = [&] {
      return text(realClient(peer)) == text(expected) && text(machineClient(peer)) == text(expected);
    };
    if (pumpUntil(there) && settleRequests(peer) && there()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << text(expected) << ", the server has "
                                         << text(realClient(peer)) << ", the machine " << text(machineClient(peer));
  }

  // Clicks the left button at the client point, where the server has the
  // window: the press arrives at that point.
  ::testing::AssertionResult clickLands(WindowPeer* peer, POINT client) {
    RECT real = realClient(peer);
    POINT at{real.left + client.x, real.top + client.y};
    std::string press = "4 200 " + std::to_string(client.x) + " " + std::to_string(client.y);
    forgetEvents(peer);
    XTestFakeMotionEvent(peer_, -1, at.x, at.y, CurrentTime);
    { Held button(peer_, 1, false); }
    bool released = pumpUntil([&] { return heard(peer, "4 202"); });
    std::string heardPress = pointsOf(peer, "4 200");
    if (released && heardPress == press) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << press << ", heard " << heardPress;
  }

  void forgetEvents(WindowPeer* peer) {
    events(peer);
    seen_.clear();
    points_.clear();
  }

  // The last of the window's events of the kind with its point ("type
  // value x y"), or nothing.
  std::string pointsOf(WindowPeer* peer, const std::string& kind) {
    events(peer);
    std::string last;
    for (const std::string& event : points_[peer]) {
      if (event.rfind(kind + " ", 0) == 0) last = event;
    }
    return last;
  }

  std::optional<win32::gui::WindowManagerProcess> manager_;
};

// A window asked at (50, 50) with a client area of 200x150 has its frame
// there and the client area inside it; placed again by setBounds, as the
// outer rectangle or as the client's, it lands there too. Each time a
// click lands at the client point clicked.
TEST_P(UnderAWindowManager, AWindowLandsWhereAskedAndClicksWhereClicked) {
  if (tiling()) GTEST_SKIP() << "the window is where " << GetParam() << " tiles it";
  WindowPeer* peer = open(u"Placed", "Placed", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  RECT outer = bounds(peer);
  ASSERT_EQ(outer.left, 50);
  ASSERT_EQ(outer.top, 50);
  RECT asked = machineClient(peer);
  ASSERT_EQ(asked.right - asked.left, 200);
  ASSERT_EQ(asked.bottom - asked.top, 150);
  EXPECT_TRUE(clientLands(peer, asked));
  EXPECT_TRUE(clickLands(peer, POINT{50, 50}));

  ASSERT_TRUE(peer->window->setBounds(WindowRect{300, 200, 240, 180}, true));
  EXPECT_TRUE(clientLands(peer, RECT{300, 200, 540, 380}));
  EXPECT_TRUE(clickLands(peer, POINT{30, 40}));

  ASSERT_TRUE(peer->window->setBounds(WindowRect{100, 120, 260, 200}, false));
  RECT now = bounds(peer);
  EXPECT_EQ(text(now), "(100, 120) 260x200");
  EXPECT_TRUE(clientLands(peer, machineClient(peer)));
  EXPECT_TRUE(clickLands(peer, POINT{60, 20}));
}

// startDrag(1) moves the window by the pointer's move, (100, 60);
// startDrag(2) sizes it from the bottom-right corner by as much. The
// window manager runs the drag when it takes such requests (openbox,
// icewm), the machine otherwise; a tiled window stays. The drag takes the
// button's release: the window hears the drag's end, a release at
// (-1, -1), and no other. A moved window hears no leave, as the pointer
// stays in it; afterwards the machine knows the client area where the
// server has it, and clicks land where clicked.
TEST_P(UnderAWindowManager, ADragMovesOrSizesTheWindowByThePointersMove) {
  struct Case {
    int32_t type;
    const char16_t* title;
    const char* utf8;
    POINT moved;
    SIZE grown;
  } cases[] = {{1, u"Moved", "Moved", {100, 60}, {0, 0}}, {2, u"Sized", "Sized", {0, 0}, {100, 60}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    WindowPeer* peer = open(c.title, c.utf8, WindowRect{50, 50, 200, 150});
    ASSERT_NE(peer, nullptr);
    RECT before = placedClient(peer);
    ASSERT_TRUE(clientLands(peer, before));
    RECT expected = tiling() ? before
                             : RECT{before.left + c.moved.x, before.top + c.moved.y,
                                    before.right + c.moved.x + c.grown.cx, before.bottom + c.moved.y + c.grown.cy};
    // Near the bottom-right corner: the machine's pointer leaves the window
    // as it moves unless measured from the window (openbox tells of the
    // move only as it ends). A tiled window stays, and the pointer stays
    // in it.
    POINT from = tiling() ? POINT{before.left + 50, before.top + 40} : POINT{before.right - 30, before.bottom - 30};
    std::optional<Held> button;
    ASSERT_TRUE(startDragAt(peer, from, c.type, button));
    movePointerInSteps(from, POINT{10, 6}, 10, 20);
    EXPECT_TRUE(pumpUntil([&] { return text(realClient(peer)) == text(expected); })) << text(realClient(peer));
    button->release();
    EXPECT_TRUE(pumpUntil([&] { return heard(peer, "4 202"); }));
    EXPECT_TRUE(clientLands(peer, expected));
    EXPECT_EQ(times(peer, "4 202"), 1) << ::testing::PrintToString(points_[peer]);
    EXPECT_EQ(pointsOf(peer, "4 202"), "4 202 -1 -1");
    // Nothing moved under i3, so nothing follows.
    if (tiling()) EXPECT_EQ(points_[peer].empty() ? "" : points_[peer].back(), "4 202 -1 -1");
    // A move takes the pointer's place in the window along, so the pointer
    // never leaves it, also while the machine has the window where it was;
    // a size may let it out for a moment, as the window follows late.
    if (c.type == 1 && !tiling()) {
      EXPECT_EQ(times(peer, "4 205"), 0);
    }
    EXPECT_TRUE(clickLands(peer, POINT{50, 50}));
    peer->window->show(false);
  }
}

// Right after a drag ends, before the window manager's word of the new
// place may have come, the pointer moves into the window and clicks: the
// move and the click arrive at the client point under the pointer, not
// measured from where the window was.
TEST_P(UnderAWindowManager, InputRightAfterADragIsMeasuredFromTheNewPlace) {
  WindowPeer* peer = open(u"After drag", "After drag", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  RECT before = placedClient(peer);
  ASSERT_TRUE(clientLands(peer, before));
  POINT from{before.left + 20, before.top + 20};
  std::optional<Held> button;
  ASSERT_TRUE(startDragAt(peer, from, 1, button));
  movePointerInSteps(from, POINT{10, 6}, 10, 20);
  RECT expected = tiling() ? before : RECT{before.left + 100, before.top + 60, before.right + 100, before.bottom + 60};
  ASSERT_TRUE(pumpUntil([&] { return text(realClient(peer)) == text(expected); })) << text(realClient(peer));
  // The release and a move into the window go out together; a click
  // follows as soon as the move came. What came before, such as a move at
  // the drag's start before the window manager took the pointer, is
  // forgotten.
  forgetEvents(peer);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XTestFakeMotionEvent(peer_, -1, expected.left + 50, expected.top + 50, CurrentTime);
  XSync(peer_, False);
  // (A move may be held back a while: the queue keeps only the last of
  // quick moves.)
  auto first = [&](const std::string& kind) {
    events(peer);
    std::vector<std::string>& points = points_[peer];
    auto found =
        std::find_if(points.begin(), points.end(), [&](const std::string& e) { return e.rfind(kind, 0) == 0; });
    return found == points.end() ? std::string("none") : *found;
  };
  ASSERT_TRUE(pumpUntil([&] { return first("4 201 ") != "none"; })) << ::testing::PrintToString(points_[peer]);
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return first("4 200 ") != "none"; })) << ::testing::PrintToString(points_[peer]);
  EXPECT_EQ(first("4 201 "), "4 201 50 50");
  EXPECT_EQ(first("4 200 "), "4 200 50 50");
  pumpFor(300);
  EXPECT_EQ(times(peer, "4 205"), 0);
}

// A click right after the release that ends a drag, as soon as the window
// manager running the drag let the pointer go, its press held a while: the
// window hears the drag's end first, then the click, at the client point
// under the pointer (which a tiled window leaves behind).
TEST_P(UnderAWindowManager, AClickRightAfterADragComesAfterItsEnd) {
  WindowPeer* peer = open(u"Click after drag", "Click after drag", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  RECT before = placedClient(peer);
  ASSERT_TRUE(clientLands(peer, before));
  // The window manager's letting go shows as the pointer entering the
  // window again.
  XSelectInput(peer_, ids_[peer], EnterWindowMask);
  POINT from{before.left + 50, before.top + 40};
  std::optional<Held> button;
  ASSERT_TRUE(startDragAt(peer, from, 1, button));
  // Under a window manager that runs the drag, the last step goes without
  // dispatching: the window manager reports the move, and the machine's X
  // thread, telling the window of it, waits for the window's thread, as
  // for a busy program, while the release, the letting go and the press
  // come.
  bool busy = runsDrags();
  movePointerInSteps(from, POINT{10, 6}, busy ? 9 : 10, 20);
  if (busy) {
    XTestFakeMotionEvent(peer_, -1, from.x + 100, from.y + 60, CurrentTime);
    XSync(peer_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  button->release();
  if (busy) EXPECT_TRUE(letGo(ids_[peer]));
  {
    Held click(peer_, 1, false);
    pumpFor(100);
  }
  ASSERT_TRUE(pumpUntil([&] { return times(peer, "4 202") == 2; })) << ::testing::PrintToString(points_[peer]);
  std::vector<std::string> buttons;
  for (const std::string& event : points_[peer]) {
    if (event.rfind("4 200 ", 0) == 0 || event.rfind("4 202 ", 0) == 0) buttons.push_back(event);
  }
  std::string at = tiling() ? "150 100" : "50 40";
  EXPECT_EQ(buttons, (std::vector<std::string>{"4 202 -1 -1", "4 200 " + at, "4 202 " + at}));
}

// A press inside the window dragged onto the desktop, in steps or in one
// jump, and let go there once the window heard it leave: it hears its
// release and nothing more, no second leave.
TEST_P(UnderAWindowManager, ADragThatEndsOutsideLeavesOnce) {
  if (tiling()) GTEST_SKIP() << GetParam() << " tiles the window over the whole screen";
  WindowPeer* peer = open(u"Drag out", "Drag out", WindowRect{50, 50, 200, 150});
  ASSERT_NE(peer, nullptr);
  RECT client = machineClient(peer);
  ASSERT_TRUE(clientLands(peer, client));
  POINT from{client.left + 100, client.top + 75};
  struct Case {
    POINT step;
    int steps;
  } cases[] = {{{30, 20}, 15}, {{450, 300}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    ASSERT_TRUE(movePointerUntil(from, [&] { return heard(peer, "4 201"); }));
    {
      Held button(peer_, 1, false);
      ASSERT_TRUE(pumpUntil([&] { return heard(peer, "4 200"); }));
      movePointerInSteps(from, c.step, c.steps, 20);
      EXPECT_TRUE(pumpUntil([&] { return heard(peer, "4 205"); }));
    }
    EXPECT_TRUE(pumpUntil([&] { return heard(peer, "4 202"); }));
    pumpFor(500);
    EXPECT_EQ(times(peer, "4 205"), 1);
    forgetEvents(peer);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UnderAWindowManager, ::testing::Values("", "twm", "openbox", "icewm", "i3"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("none") : info.param;
                         });

}  // namespace
}  // namespace ixo
