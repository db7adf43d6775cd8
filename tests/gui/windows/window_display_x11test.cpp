// The machine's windows on a real X server (Xvfb in CI), read back through
// a second connection as another client would: a new window shows white
// before the program draws, and what a window's graphics context draws
// shows although the context stays open, as a language Graphics keeps it.
// Without DISPLAY the cases skip.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gui/desktop/gui_host.h"
#include "gui/drawing/graphics_context.h"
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
    if (peer_ != nullptr) XCloseDisplay(peer_);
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

}  // namespace
}  // namespace ixo
