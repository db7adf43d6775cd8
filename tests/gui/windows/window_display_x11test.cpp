// The machine's windows on a real X server (Xvfb in CI), read back through
// a second connection as another client would and driven with XTest as a
// user would: a new window shows white before the program draws, what a
// window's graphics context draws shows although the context stays open,
// as a language Graphics keeps it, the pointer leaving a window is an
// event, and a click activates the window it lands on. Without DISPLAY the
// cases skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop/gui_host.h"
#include "gui/drawing/graphics_context.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/native_window.h"
#include "gui/windows/window_procedure.h"
#include "platform/string.h"
#include "win32/gui/backend.h"
#include "win32/gui/gui.h"
#include "win32/gui/x11_backend.h"
#include "x11_test_support.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace ixo {
namespace {

class WindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::gui::useX11Display();
    if (IsSkipped() || HasFatalFailure()) return;
    TextBuffer name;
    windowClassName(name);
    className_ = name.text();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.lpszClassName = className_.c_str();
    RegisterClassW(&windowClass);
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    for (WindowPeer* peer : peers_) {
      peer->window->destroy();
      peer->dropRef();
    }
    if (peer_ != nullptr) XCloseDisplay(peer_);
  }

  // A visible window with a caption whose X window is on the screen, or
  // null.
  WindowPeer* open(const char16_t* title, const std::string& utf8, WindowRect bounds) {
    auto* peer = new WindowPeer;
    peers_.push_back(peer);
    auto* settings = new WindowSettings;
    settings->bounds = bounds;
    settings->flagsToSet = kFlagVisible;
    settings->title.appendWide(title, -1);
    peer->window->applySettings(*settings);
    settings->dropRef();
    ::Window id = 0;
    bool viewable = pumpUntil([&] {
      XWindowAttributes attributes;
      return (id != 0 || (id = findWindow(utf8)) != 0) && XGetWindowAttributes(peer_, id, &attributes) &&
             attributes.map_state == IsViewable;
    });
    ids_[peer] = id;
    return viewable ? peer : nullptr;
  }

  // The events the window's queue gave so far, each as "type value".
  std::vector<std::string>& events(WindowPeer* peer) {
    std::vector<std::string>& seen = seen_[peer];
    EventRecord record;
    while (peer->events->takeNext(record)) {
      seen.push_back(std::to_string(record.type) + " " + std::to_string(record.value));
      if (record.payload != nullptr) record.payload->dropRef();
    }
    return seen;
  }
  bool heard(WindowPeer* peer, const std::string& event) {
    std::vector<std::string>& seen = events(peer);
    return std::find(seen.begin(), seen.end(), event) != seen.end();
  }
  // Where the event first came among the window's events, or -1.
  long place(WindowPeer* peer, const std::string& event) {
    std::vector<std::string>& seen = events(peer);
    auto found = std::find(seen.begin(), seen.end(), event);
    return found == seen.end() ? -1 : found - seen.begin();
  }

  // The client area's origin on the screen.
  static POINT clientOrigin(WindowPeer* peer) {
    POINT origin{0, 0};
    ClientToScreen(peer->window->getHwnd(), &origin);
    return origin;
  }

  // Moves the pointer to the point until the check holds: on a loaded
  // machine a fake input can be lost, and a user moves again. The point
  // shifts by a pixel each time, so each try moves the pointer.
  template <typename Check>
  bool movePointerUntil(POINT at, Check check) {
    for (int tries = 0; tries < 5; tries++) {
      XTestFakeMotionEvent(peer_, -1, at.x + tries % 2, at.y, CurrentTime);
      XSync(peer_, False);
      if (pumpUntil(check)) return true;
    }
    return false;
  }

  // Dispatches the thread's messages until the check holds or five
  // seconds pass; answers the check.
  template <typename Check>
  bool pumpUntil(Check check) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if (check()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The top-level X window whose _NET_WM_NAME is the title, or 0.
  ::Window findWindow(const std::string& title) {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(peer_, DefaultRootWindow(peer_), &root, &parent, &children, &count)) return 0;
    Atom name = XInternAtom(peer_, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count && found == 0; i++) {
      XTextProperty text{};
      if (XGetTextProperty(peer_, children[i], &text, name) && text.value != nullptr) {
        if (std::string(reinterpret_cast<char*>(text.value), text.nitems) == title) found = children[i];
        XFree(text.value);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  unsigned long pixelAt(::Window id, int x, int y) {
    XImage* image = XGetImage(peer_, id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  std::u16string className_;
  Display* peer_ = nullptr;
  std::vector<WindowPeer*> peers_;
  std::map<WindowPeer*, ::Window> ids_;
  std::map<WindowPeer*, std::vector<std::string>> seen_;
};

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

}  // namespace
}  // namespace ixo
