// Tray icons on a real X server (Xvfb in CI), docked into a small system
// tray of the test's own that runs on a second connection, as another
// client would, and clicked with XTest as a user would. Without DISPLAY the
// cases skip.
#include "win32/gui/x11_tray.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "x11_test_support.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/x11_backend.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace win32::gui;
using Clock = std::chrono::steady_clock;

constexpr UINT trayMessage = WM_USER + 12;
constexpr int iconSide = 24;

// A system tray: it owns the tray selection, announces itself on the root
// window and embeds the windows it is asked to dock, side by side.
class TestTray {
 public:
  explicit TestTray(Display* display) : display_(display) {
    ::Window root = DefaultRootWindow(display);
    window_ = XCreateSimpleWindow(display, root, 600, 500, 200, 40, 0, 0, WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, window_);
    Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(display, selection, window_, CurrentTime);
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = XInternAtom(display, "MANAGER", False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display, root, False, StructureNotifyMask, &announce);
    XSync(display, False);
  }
  ~TestTray() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  TestTray(const TestTray&) = delete;
  TestTray& operator=(const TestTray&) = delete;

  // Waits up to five seconds for a request to dock and embeds the window it
  // names as the next icon; answers it, or 0.
  ::Window embedNext() {
    Atom opcode = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != ClientMessage || event.xclient.window != window_ || event.xclient.message_type != opcode ||
            event.xclient.data.l[1] != 0) {
          continue;
        }
        auto icon = static_cast<::Window>(event.xclient.data.l[2]);
        XReparentWindow(display_, icon, window_, iconSide * docked_++, 8);
        XResizeWindow(display_, icon, iconSide, iconSide);
        XMapWindow(display_, icon);
        XSync(display_, False);
        return icon;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

  std::vector<::Window> icons() {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<::Window> out;
    if (XQueryTree(display_, window_, &root, &parent, &children, &count)) out.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return out;
  }

 private:
  Display* display_;
  ::Window window_ = 0;
  int docked_ = 0;
};

class X11TrayIcons : public GuiTest {
 protected:
  void SetUp() override {
    useX11Display();
    if (IsSkipped() || HasFatalFailure()) return;
    GuiTest::SetUp();
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (peer_ == nullptr) return;
    GuiTest::TearDown();
    resetTray();
    XCloseDisplay(peer_);
  }

  // Dispatches the thread's messages until the check holds or five seconds
  // pass; answers the check.
  template <typename Check>
  bool pumpUntil(Check check) {
    auto end = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      drain();
      if (check()) return true;
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Whether every pixel of the window is the colour (0xRRGGBB).
  bool allPixels(::Window id, unsigned long colour) {
    XImage* image = XGetImage(peer_, id, 0, 0, iconSide, iconSide, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    for (int y = 0; y < iconSide && same; y++) {
      for (int x = 0; x < iconSide && same; x++) same = (XGetPixel(image, x, y) & 0xFFFFFF) == colour;
    }
    XDestroyImage(image);
    return same;
  }

  std::string name(::Window id) {
    XTextProperty text{};
    std::string out;
    if (XGetTextProperty(peer_, id, &text, XInternAtom(peer_, "_NET_WM_NAME", False)) && text.value != nullptr) {
      out.assign(reinterpret_cast<char*>(text.value), text.nitems);
    }
    if (text.value != nullptr) XFree(text.value);
    return out;
  }

  Display* peer_ = nullptr;
};

// A 16 x 16 opaque icon of one colour (0xRRGGBB).
HICON solidIcon(uint32_t colour) {
  std::vector<uint32_t> colourBits(16 * 16, 0xFF000000u | colour);
  std::vector<uint8_t> maskBits(2 * 16, 0);
  HBITMAP bits = CreateBitmap(16, 16, 1, 32, colourBits.data());
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskBits.data());
  ICONINFO info{TRUE, 0, 0, mask, bits};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(bits);
  DeleteObject(mask);
  return icon;
}

NOTIFYICONDATAW iconData(HWND window, UINT id, HICON icon, const std::u16string& tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = trayMessage;
  data.hIcon = icon;
  std::copy(tip.begin(), tip.end(), data.szTip);
  return data;
}

TEST_F(X11TrayIcons, AnIconDocksIntoTheTrayShowsAndComesBackClicked) {
  HWND window = popup(0, 0, 50, 50);
  HICON red = solidIcon(0xFF0000);
  HICON green = solidIcon(0x00FF00);
  // No tray yet: the icon is only recorded; a tray that starts gets it.
  NOTIFYICONDATAW data = iconData(window, 7, red, u"Seven");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  ASSERT_EQ(trayIcons().size(), 1u);
  auto tray = std::make_unique<TestTray>(peer_);
  ::Window icon = tray->embedNext();
  ASSERT_NE(icon, 0u);
  EXPECT_TRUE(pumpUntil([&] { return allPixels(icon, 0xFF0000); }));
  EXPECT_EQ(name(icon), "Seven");
  // A change of picture shows.
  data = iconData(window, 7, green, u"Seven");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(pumpUntil([&] { return allPixels(icon, 0x00FF00); }));

  // A click of the user comes back as the icon's message.
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(peer_, icon, DefaultRootWindow(peer_), iconSide / 2, iconSide / 2, &x, &y, &child);
  XTestFakeMotionEvent(peer_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XSync(peer_, False);
  auto clicks = [&] {
    std::vector<LPARAM> out;
    for (const SeenMessage& seen : MessageLog::instance().seen()) {
      if (seen.window == window && seen.message == trayMessage && seen.wParam == 7) out.push_back(seen.lParam);
    }
    return out;
  };
  EXPECT_TRUE(pumpUntil([&] { return clicks().size() == 2; }));
  EXPECT_EQ(clicks(), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

  // Removed, the icon leaves the tray.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(pumpUntil([&] { return tray->icons().empty(); }));
  // Added again while the tray runs, it docks at once.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_NE(tray->embedNext(), 0u);
  tray.reset();
  DestroyIcon(red);
  DestroyIcon(green);
}

}  // namespace
