// What the X11 cases of the machine's windows share: a fixture that opens
// windows through their peers, reads their events, finds their X windows
// through a second connection as another client would, and drives the
// pointer and keys with XTest as a user would. Without DISPLAY the cases
// skip.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop/gui_host.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/native_window.h"
#include "gui/windows/window_procedure.h"
#include "platform/string.h"
#include "win32/gui/gui.h"
#include "x11_test_support.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace ixo {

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
  // The windows are hidden first: the first window of the process stays
  // when destroyed, and must not lie over the next case's windows.
  void TearDown() override {
    for (WindowPeer* peer : peers_) {
      peer->window->show(false);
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

  // The events the window's queue gave so far, each as "type value"; with
  // their points as "type value x y" in `points_`.
  std::vector<std::string>& events(WindowPeer* peer) {
    std::vector<std::string>& seen = seen_[peer];
    EventRecord record;
    while (peer->events->takeNext(record)) {
      seen.push_back(std::to_string(record.type) + " " + std::to_string(record.value));
      points_[peer].push_back(seen.back() + " " + std::to_string(record.x) + " " + std::to_string(record.y));
      if (record.payload != nullptr) record.payload->dropRef();
    }
    return seen;
  }
  // How many of the window's events so far were the event.
  long times(WindowPeer* peer, const std::string& event) {
    std::vector<std::string>& seen = events(peer);
    return std::count(seen.begin(), seen.end(), event);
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

  // The X window whose _NET_WM_NAME is the title, or 0: a child of the
  // root, or within a window manager's frame.
  ::Window findWindow(const std::string& title, ::Window under = 0) {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(peer_, under != 0 ? under : DefaultRootWindow(peer_), &root, &parent, &children, &count)) return 0;
    Atom name = XInternAtom(peer_, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count && found == 0; i++) {
      XTextProperty text{};
      if (XGetTextProperty(peer_, children[i], &text, name) && text.value != nullptr) {
        if (std::string(reinterpret_cast<char*>(text.value), text.nitems) == title) found = children[i];
        XFree(text.value);
      }
      if (found == 0) found = findWindow(title, children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // Waits until the X thread ran every request made before: a new title
  // (new in the process), asked after them, reaches the server.
  bool settleRequests(WindowPeer* peer) {
    static int settled = 0;
    std::string title = "Settled " + std::to_string(++settled);
    std::u16string wide(title.begin(), title.end());
    SetWindowTextW(peer->window->getHwnd(), wide.c_str());
    return pumpUntil([&] { return findWindow(title) == ids_[peer]; });
  }

  static RECT bounds(WindowPeer* peer) {
    RECT rect{};
    GetWindowRect(peer->window->getHwnd(), &rect);
    return rect;
  }

  // Dispatches for a while, as a program that goes on running.
  void pumpFor(int millis) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    pumpUntil([&] { return std::chrono::steady_clock::now() > end; });
  }

  // A button or key held through XTest, let go at the end of the scope
  // whatever happened.
  class Held {
   public:
    Held(Display* peer, unsigned code, bool key) : peer_(peer), code_(code), key_(key) { set(True); }
    ~Held() { release(); }
    void release() {
      if (down_) set(False);
    }

   private:
    void set(Bool down) {
      if (key_) {
        XTestFakeKeyEvent(peer_, code_, down, CurrentTime);
      } else {
        XTestFakeButtonEvent(peer_, code_, down, CurrentTime);
      }
      XSync(peer_, False);
      down_ = down;
    }
    Display* peer_;
    unsigned code_;
    bool key_;
    bool down_ = false;
  };

  // Presses the left button at the point of the window (held in
  // `button`) and starts a drag of the type with it; answers once the X
  // thread took the drag up.
  bool startDragAt(WindowPeer* peer, POINT at, int32_t type, std::optional<Held>& button) {
    if (!movePointerUntil(at, [&] { return heard(peer, "4 201"); })) return false;
    XTestFakeMotionEvent(peer_, -1, at.x, at.y, CurrentTime);
    button.emplace(peer_, 1, false);
    if (!pumpUntil([&] { return heard(peer, "4 200"); })) return false;
    seen_.clear();
    points_.clear();
    if (peer->window->startDrag(type) != 1) return false;
    pumpFor(0);
    return settleRequests(peer);
  }

  // Moves the pointer from the point in steps, dispatching between them.
  void movePointerInSteps(POINT from, POINT step, int steps, int millis) {
    for (int i = 1; i <= steps; i++) {
      XTestFakeMotionEvent(peer_, -1, from.x + step.x * i, from.y + step.y * i, CurrentTime);
      XSync(peer_, False);
      pumpFor(millis);
    }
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
  std::map<WindowPeer*, std::vector<std::string>> points_;
};

}  // namespace ixo
