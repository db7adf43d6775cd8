// The X11 back-end against a real X server (Xvfb in CI): each case looks at
// the server through a second connection of its own, as another client
// would, and drives it with XTest as a user would. Without DISPLAY the
// cases skip.
#include "win32/gui/x11_backend.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "gui_test_support.h"
#include "icon_view.h"
#include "x11_test_support.h"
#include "win32/desktop.h"
#include "win32/dialogs.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/message_box.h"
#include "win32/gui/window_system.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

using namespace win32::gui;

// The colours the test windows paint: the background, and a square in the
// middle that the cases change.
COLORREF squareColour = RGB(0, 0, 255);

std::optional<LRESULT> paintPicture(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_PAINT) return std::nullopt;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(RGB(200, 40, 10));
  FillRect(dc, &client, background);
  DeleteObject(background);
  RECT square{client.right / 4, client.bottom / 4, client.right * 3 / 4, client.bottom * 3 / 4};
  HBRUSH brush = CreateSolidBrush(squareColour);
  FillRect(dc, &square, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

class X11Display : public GuiTest {
 protected:
  void SetUp() override {
    useX11Display();
    if (IsSkipped() || HasFatalFailure()) return;
    GuiTest::SetUp();
    MessageLog::instance().setHook(paintPicture);
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (peer_ == nullptr) return;
    GuiTest::TearDown();
    XCloseDisplay(peer_);
  }

  // Dispatches the thread's messages (translating keys) until the check
  // holds or five seconds pass; answers the check.
  template <typename Check>
  bool pumpUntil(Check check) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (check()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  HWND showWindow(const char16_t* title, DWORD style, DWORD exStyle = 0) {
    HWND window = CreateWindowExW(exStyle, testClass, title, style, 60, 40, 200, 150, nullptr, nullptr, nullptr,
                                  nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
  }

  // A property of the window as bytes, or nothing when its type or format
  // differs.
  std::optional<std::string> property(::Window id, const char* name, Atom type, int format) {
    Atom actualType;
    int actualFormat;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer_, id, XInternAtom(peer_, name, False), 0, 1 << 16, False, AnyPropertyType,
                           &actualType, &actualFormat, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    std::optional<std::string> out;
    if (data != nullptr && actualType == type && actualFormat == format) {
      size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
      out = std::string(reinterpret_cast<char*>(data), count * unit);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  // The top-level X window whose _NET_WM_NAME is the title, or 0.
  ::Window findWindow(const std::string& title) {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(peer_, DefaultRootWindow(peer_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
      if (property(children[i], "_NET_WM_NAME", XInternAtom(peer_, "UTF8_STRING", False), 8) == title) {
        found = children[i];
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  ::Window waitForWindow(const std::string& title) {
    ::Window id = 0;
    pumpUntil([&] { return (id = findWindow(title)) != 0; });
    return id;
  }

  // Whether the X window shows the window's client area as its backing
  // store holds it.
  bool showsBackingStore(HWND window, ::Window id) {
    Pixels store;
    if (!readPixels(window, store) || store.width == 0) return false;
    XImage* image = XGetImage(peer_, id, 0, 0, store.width, store.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    for (int y = 0; y < store.height && same; y++) {
      for (int x = 0; x < store.width && same; x++) {
        same = (XGetPixel(image, x, y) & 0xFFFFFF) == store.at(x, y);
      }
    }
    XDestroyImage(image);
    return same;
  }

  size_t count(UINT message) { return MessageLog::instance().messages({message}).size(); }

  // Fills the area of the window with the colour through GetDC, outside
  // any paint.
  static void fillOutsideAnyPaint(HWND window, RECT area, COLORREF colour) {
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
  }

  // Dispatches until the peer receives a client message of the type (which
  // lands in `asked`); answers whether one came.
  bool awaitClientMessage(Atom type, XEvent& asked) {
    return pumpUntil([&] {
      while (XPending(peer_) > 0) {
        XNextEvent(peer_, &asked);
        if (asked.type == ClientMessage && asked.xclient.message_type == type) return true;
      }
      return false;
    });
  }

  // Waits until the back-end handled every event the server sent it so far:
  // the peer moves the window a pixel, and the move arrives after them.
  bool settle(HWND window, ::Window id) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    XMoveWindow(peer_, id, origin.x + 1, origin.y);
    XSync(peer_, False);
    return pumpUntil([&] {
      POINT now{0, 0};
      ClientToScreen(window, &now);
      return now.x == origin.x + 1;
    });
  }

  Display* peer_ = nullptr;
};

TEST_F(X11Display, TheWindowShowsItsBackingStoreAfterDrawingAndExposure) {
  HWND window = showWindow(u"Pixels \u00e9\u20ac", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Pixels \xc3\xa9\xe2\x82\xac");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(property(id, "WM_NAME", XA_STRING, 8), "Pixels \xe9?");
  EXPECT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));

  squareColour = RGB(10, 220, 30);
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_TRUE(pumpUntil([&] {
    Pixels store;
    return readPixels(window, store) && store.at(store.width / 2, store.height / 2) == 0x0ADC1E &&
           showsBackingStore(window, id);
  }));
  squareColour = RGB(0, 0, 255);

  // An exposure is repainted from the backing store, not by the program.
  size_t paints = count(WM_PAINT);
  XClearArea(peer_, id, 0, 0, 0, 0, True);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  EXPECT_EQ(count(WM_PAINT), paints);
}

// Before its first paint a window shows white, or what the program drew
// into it: neither the server's background nor an exposure shows the
// pixels nobody drew.
TEST_F(X11Display, BeforeItsFirstPaintAWindowShowsWhiteOrWhatWasDrawn) {
  HWND window = CreateWindowExW(0, testClass, u"First frame", WS_OVERLAPPEDWINDOW, 60, 40, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  fillOutsideAnyPaint(window, RECT{10, 12, 20, 22}, RGB(1, 2, 3));
  // No messages run from here on, so no WM_PAINT does.
  ShowWindow(window, SW_SHOW);
  auto pixelAt = [&](::Window id, int x, int y) {
    XImage* image = XGetImage(peer_, id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  };
  ::Window id = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The square shows once the back-end answered the first exposure.
  while ((id == 0 || pixelAt(id, 10, 12) != 0x010203) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (id == 0) id = findWindow("First frame");
  }
  ASSERT_NE(id, 0u);
  EXPECT_EQ(pixelAt(id, 19, 21), 0x010203u);
  for (POINT white : {POINT{9, 12}, POINT{20, 21}, POINT{100, 80}, POINT{0, 0}}) {
    EXPECT_EQ(pixelAt(id, white.x, white.y), 0xFFFFFFu) << white.x << "," << white.y;
  }
  // The server's own background is white too (a clear without exposure
  // shows it), and another exposure shows the same again.
  XClearArea(peer_, id, 0, 0, 0, 0, False);
  XSync(peer_, False);
  EXPECT_EQ(pixelAt(id, 100, 80), 0xFFFFFFu);
  XClearArea(peer_, id, 0, 0, 0, 0, True);
  XSync(peer_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pixelAt(id, 100, 80), 0xFFFFFFu);
  // The paint then shows.
  EXPECT_TRUE(pumpUntil([&] { return count(WM_PAINT) > 0 && showsBackingStore(window, id); }));
}

// The peer plays a window manager that answers _NET_WM_MOVERESIZE (and says
// so in _NET_SUPPORTED): it takes the pointer, moves the window, and the
// button's release goes to it. The
// window hears the drag begin and end around the move, and the button's
// key state follows the real button.
TEST_F(X11Display, AWindowManagersDragIsASizeMoveThatEndsWithTheButton) {
  HWND window = showWindow(u"Drag", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Drag");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  XTestFakeMotionEvent(peer_, -1, origin.x + 20, origin.y + 30, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return count(WM_LBUTTONDOWN) == 1; }));
  ::Window root = DefaultRootWindow(peer_);
  Atom moveResize = XInternAtom(peer_, "_NET_WM_MOVERESIZE", False);
  Atom supported = XInternAtom(peer_, "_NET_SUPPORTED", False);
  XSelectInput(peer_, root, SubstructureRedirectMask);
  XChangeProperty(peer_, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&moveResize),
                  1);
  XSync(peer_, False);
  // Whatever happens below, the button goes up and the peer stops playing
  // the window manager.
  struct Release {
    Display* peer;
    ::Window root;
    Atom supported;
    bool held = true;
    ~Release() {
      if (held) XTestFakeButtonEvent(peer, 1, False, CurrentTime);
      XUngrabPointer(peer, CurrentTime);
      XSelectInput(peer, root, NoEventMask);
      XDeleteProperty(peer, root, supported);
      XSync(peer, False);
    }
  } release{peer_, root, supported};

  MessageLog::instance().clear();
  PostMessageW(window, WM_SYSCOMMAND, SC_MOVE | 2, 0);
  XEvent asked{};
  ASSERT_TRUE(awaitClientMessage(moveResize, asked));
  EXPECT_EQ(asked.xclient.window, id);
  EXPECT_EQ(asked.xclient.data.l[2], 8);  // move
  EXPECT_EQ(count(WM_ENTERSIZEMOVE), 1u);
  ASSERT_EQ(XGrabPointer(peer_, root, False, ButtonReleaseMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  XMoveWindow(peer_, id, origin.x + 30, origin.y + 20);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] {
    POINT now{0, 0};
    ClientToScreen(window, &now);
    return now.x == origin.x + 30 && now.y == origin.y + 20 && count(WM_MOVE) > 0;
  }));
  // The button is still held: the drag goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pumpUntil([] { return true; });
  EXPECT_EQ(count(WM_EXITSIZEMOVE), 0u);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  release.held = false;
  XUngrabPointer(peer_, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return count(WM_EXITSIZEMOVE) == 1; }));
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
  EXPECT_EQ(count(WM_LBUTTONUP), 0u);
  std::vector<UINT> order = MessageLog::instance().messages({WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE});
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), WM_ENTERSIZEMOVE);
  EXPECT_EQ(order.back(), WM_EXITSIZEMOVE);
}

TEST_F(X11Display, PopUpsAreUndecoratedAndTopmostWindowsSayAbove) {
  showWindow(u"Popup", WS_POPUP, WS_EX_TOPMOST);
  ::Window id = waitForWindow("Popup");
  ASSERT_NE(id, 0u);
  Atom motif = XInternAtom(peer_, "_MOTIF_WM_HINTS", False);
  std::optional<std::string> hints = property(id, "_MOTIF_WM_HINTS", motif, 32);
  ASSERT_TRUE(hints.has_value());
  ASSERT_EQ(hints->size(), 5 * sizeof(long));
  const long* words = reinterpret_cast<const long*>(hints->data());
  EXPECT_EQ(words[0], 2);  // decorations given
  EXPECT_EQ(words[2], 0);  // none
  std::optional<std::string> state = property(id, "_NET_WM_STATE", XA_ATOM, 32);
  ASSERT_TRUE(state.has_value());
  ASSERT_EQ(state->size(), sizeof(long));
  EXPECT_EQ(static_cast<Atom>(*reinterpret_cast<const long*>(state->data())),
            XInternAtom(peer_, "_NET_WM_STATE_ABOVE", False));
}

TEST_F(X11Display, KeysAndButtonsArriveAsTheMachinesInput) {
  HWND window = showWindow(u"Input", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Input");
  ASSERT_NE(id, 0u);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The server shows the client area where the machine has it.
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  XSetInputFocus(peer_, id, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(peer_, -1, origin.x + 20, origin.y + 30, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return count(WM_MOUSEMOVE) > 0; }));

  struct KeyCase {
    const char* name;
    bool numLock;
    std::vector<KeySym> held;  // pressed in order, released in reverse
    std::vector<WPARAM> downs;
    std::u16string characters;
  };
  const KeyCase keyCases[] = {
      {"F1", false, {XK_F1}, {VK_F1}, u""},
      {"arrow", false, {XK_Left}, {VK_LEFT}, u""},
      {"keypad plus", false, {XK_KP_Add}, {VK_ADD}, u""},
      {"keypad digit", true, {XK_KP_7}, {VK_NUMPAD0 + 7}, u""},
      {"shifted letter", false, {XK_Shift_L, XK_a}, {VK_SHIFT, 'A'}, u"A"},
      {"AltGr", false, {XK_ISO_Level3_Shift}, {VK_CONTROL, VK_MENU}, u""},
  };
  auto tap = [&](KeySym keysym, bool down) {
    XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, keysym), down, CurrentTime);
  };
  for (const KeyCase& c : keyCases) {
    SCOPED_TRACE(c.name);
    bool mapped = true;
    for (KeySym keysym : c.held) mapped = mapped && XKeysymToKeycode(peer_, keysym) != 0;
    if (!mapped) continue;  // the server's keymap lacks the key
    if (c.numLock) {
      tap(XK_Num_Lock, true);
      tap(XK_Num_Lock, false);
    }
    MessageLog::instance().clear();
    for (KeySym keysym : c.held) tap(keysym, true);
    for (auto keysym = c.held.rbegin(); keysym != c.held.rend(); ++keysym) tap(*keysym, false);
    if (c.numLock) {
      tap(XK_Num_Lock, true);
      tap(XK_Num_Lock, false);
    }
    XSync(peer_, False);
    std::vector<WPARAM> downs;
    std::u16string characters;
    pumpUntil([&] { return count(WM_KEYUP) + count(WM_SYSKEYUP) >= c.held.size() + (c.numLock ? 1 : 0); });
    for (const SeenMessage& m : MessageLog::instance().seen()) {
      if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam != VK_NUMLOCK) downs.push_back(m.wParam);
      if (m.message == WM_CHAR) characters.push_back(static_cast<char16_t>(m.wParam));
    }
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(characters, c.characters);
  }

  MessageLog::instance().clear();
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XTestFakeButtonEvent(peer_, 3, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 3, False, CurrentTime);
  XTestFakeButtonEvent(peer_, 4, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 4, False, CurrentTime);
  XTestFakeButtonEvent(peer_, 5, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 5, False, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(pumpUntil([&] { return count(WM_MOUSEWHEEL) == 2; }));
  std::vector<SeenMessage> seen;
  for (const SeenMessage& m : MessageLog::instance().seen()) {
    if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSEWHEEL) seen.push_back(m);
  }
  ASSERT_EQ(seen.size(), 6u);
  const UINT order[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEWHEEL};
  for (size_t i = 0; i < seen.size(); i++) EXPECT_EQ(seen[i].message, order[i]) << i;
  EXPECT_EQ(seen[0].lParam, MAKELPARAM(20, 30));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[4].wParam), WHEEL_DELTA);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[5].wParam), -WHEEL_DELTA);
}

TEST_F(X11Display, TheCloseButtonClosesAndOnlyAWellFormedRequestDoes) {
  HWND window = showWindow(u"Close", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Close");
  ASSERT_NE(id, 0u);
  auto request = [&](int format, Atom what) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
    event.xclient.format = format;
    event.xclient.data.l[0] = static_cast<long>(what);
    XSendEvent(peer_, id, False, NoEventMask, &event);
  };
  Atom deleteWindow = XInternAtom(peer_, "WM_DELETE_WINDOW", False);
  request(8, deleteWindow);
  request(32, XInternAtom(peer_, "WM_TAKE_FOCUS", False));
  request(32, deleteWindow);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(count(WM_CLOSE), 1u);
}

TEST_F(X11Display, AResizeByTheServerMovesAndSizesTheWindow) {
  HWND window = showWindow(u"Resize", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Resize");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  XMoveResizeWindow(peer_, id, 120, 90, 300, 200);
  XSync(peer_, False);
  // The rectangle changes before the owner thread runs WM_SIZE: wait for
  // both.
  auto sized = [&] {
    for (const SeenMessage& m : MessageLog::instance().seen()) {
      if (m.message == WM_SIZE && m.lParam == MAKELPARAM(300, 200)) return true;
    }
    return false;
  };
  EXPECT_TRUE(pumpUntil([&] {
    RECT client;
    POINT origin{0, 0};
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    return sized() && client.right == 300 && client.bottom == 200 && origin.x == 120 && origin.y == 90;
  }));
  // The window repaints at its new size and the server shows it.
  EXPECT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
}

// Where the server has the X window: its place on the root and its size.
RECT serverGeometry(Display* peer, ::Window id) {
  XWindowAttributes attributes;
  int x = 0;
  int y = 0;
  ::Window child;
  if (!XGetWindowAttributes(peer, id, &attributes) ||
      !XTranslateCoordinates(peer, id, DefaultRootWindow(peer), 0, 0, &x, &y, &child)) {
    return RECT{};
  }
  return RECT{x, y, x + attributes.width, y + attributes.height};
}

// A size far beyond the screen, painted, then a small one: the server
// follows the last size and the backing store shrinks to it. A position
// beyond X's 16-bit coordinates is clamped there, not wrapped to the other
// side of the screen.
TEST_F(X11Display, HugeSizesAndFarPositionsReachTheServerAsTheLastOnes) {
  HWND window = showWindow(u"Huge", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Huge");
  ASSERT_NE(id, 0u);
  auto clientOnScreen = [&] {
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  };
  auto shownAt = [&](const RECT& wanted) {
    RECT shown = serverGeometry(peer_, id);
    return shown.left == wanted.left && shown.top == wanted.top && shown.right == wanted.right &&
           shown.bottom == wanted.bottom;
  };
  SetWindowPos(window, nullptr, 100, 100, 6000, 6000, SWP_NOZORDER);
  UpdateWindow(window);
  EXPECT_TRUE(pumpUntil([&] { return shownAt(clientOnScreen()); }));
  SetWindowPos(window, nullptr, 300, 300, 200, 100, SWP_NOZORDER);
  EXPECT_TRUE(pumpUntil([&] { return shownAt(clientOnScreen()) && showsBackingStore(window, id); }));
  {
    std::shared_ptr<win32::gui::Window> record = windowRecord(window);
    ASSERT_NE(record, nullptr);
    std::lock_guard<std::mutex> pixels(record->pixels.lock());
    EXPECT_EQ(record->pixels.width(), 200);
    EXPECT_EQ(record->pixels.height(), 100);
  }

  SetWindowPos(window, nullptr, 32767, -32768, 200, 100, SWP_NOZORDER);
  RECT client = clientOnScreen();
  ASSERT_GT(client.left, 32767);
  EXPECT_TRUE(pumpUntil([&] { return shownAt(RECT{32767, client.top, 32767 + width(client), client.bottom}); }))
      << serverGeometry(peer_, id).left;
  // The server's report of the clamped place does not move the window.
  auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  pumpUntil([&] { return std::chrono::steady_clock::now() > later; });
  EXPECT_EQ(clientOnScreen().left, client.left);
}

// A colour the tests draw on the server through the peer, which the
// back-end's pushes overwrite.
constexpr unsigned long peerMark = 0x123456;

TEST_F(X11Display, DrawingShowsOnlyWhatChangedAndAChildsAreaReturnsToTheParent) {
  HWND window = showWindow(u"Damage", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Damage");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  ASSERT_TRUE(settle(window, id));
  auto pixelAt = [&](int x, int y) {
    XImage* image = XGetImage(peer_, id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0ul;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  };
  // The peer marks the whole window (no exposure), then the program draws
  // a small square through GetDC outside any paint: the square shows at
  // once, and the rest keeps the mark, as only the square was sent.
  GC gc = XCreateGC(peer_, id, 0, nullptr);
  XSetForeground(peer_, gc, peerMark);
  XFillRectangle(peer_, id, gc, 0, 0, 200, 150);
  XFreeGC(peer_, gc);
  XSync(peer_, False);
  fillOutsideAnyPaint(window, RECT{10, 12, 20, 22}, RGB(1, 2, 3));
  EXPECT_TRUE(pumpUntil([&] { return pixelAt(10, 12) == 0x010203 && pixelAt(19, 21) == 0x010203; }));
  EXPECT_EQ(pixelAt(9, 12), peerMark);
  EXPECT_EQ(pixelAt(20, 21), peerMark);
  EXPECT_EQ(pixelAt(100, 80), peerMark);
  // An exposure sends back all it uncovers.
  XClearArea(peer_, id, 0, 0, 0, 0, True);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));

  // A visible child shows over its parent; destroyed, the parent's own
  // pixels show again where it was.
  HWND child = CreateWindowExW(0, testClass, u"child", WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, window, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  UpdateWindow(child);
  EXPECT_TRUE(pumpUntil([&] { return !showsBackingStore(window, id); }));
  DestroyWindow(child);
  EXPECT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
}

// A window's Graphics keeps its device context for its whole life: what it
// draws shows without a ReleaseDC, a second drawing after the first was
// shown as well.
TEST_F(X11Display, DrawingThroughAContextKeptOpenShows) {
  HWND window = showWindow(u"Kept", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Kept");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  HDC dc = GetDC(window);
  for (COLORREF colour : {RGB(250, 0, 0), RGB(0, 250, 0)}) {
    HBRUSH brush = CreateSolidBrush(colour);
    for (int y = 0; y < 20; y++) {
      RECT row{5, 5 + y, 45, 6 + y};
      FillRect(dc, &row, brush);
    }
    DeleteObject(brush);
    EXPECT_TRUE(pumpUntil([&] {
      Pixels store;
      return readPixels(window, store) && store.at(44, 24) == (colour == RGB(250, 0, 0) ? 0xFA0000u : 0x00FA00u) &&
             showsBackingStore(window, id);
    }));
  }
  ReleaseDC(window, dc);
}

TEST_F(X11Display, ActivatingAWindowGivesItTheKeyboardFocus) {
  HWND first = showWindow(u"First", WS_OVERLAPPEDWINDOW);
  HWND second = showWindow(u"Second", WS_OVERLAPPEDWINDOW);
  ::Window firstId = waitForWindow("First");
  ::Window secondId = waitForWindow("Second");
  ASSERT_NE(firstId, 0u);
  ASSERT_NE(secondId, 0u);
  auto viewable = [&](::Window id) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(peer_, id, &attributes) && attributes.map_state == IsViewable;
  };
  ASSERT_TRUE(pumpUntil([&] { return viewable(firstId) && viewable(secondId); }));
  auto focused = [&] {
    ::Window focus = 0;
    int revert;
    XGetInputFocus(peer_, &focus, &revert);
    return focus;
  };
  struct Case {
    const char* call;
    std::function<void()> activate;
    ::Window focus;
  };
  const Case cases[] = {
      {"SetForegroundWindow", [&] { SetForegroundWindow(first); }, firstId},
      {"SetActiveWindow", [&] { SetActiveWindow(second); }, secondId},
      {"SetFocus", [&] { SetFocus(first); }, firstId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    c.activate();
    EXPECT_TRUE(pumpUntil([&] { return focused() == c.focus; }));
  }

  // With a window manager that takes activation requests (the peer plays
  // one), the window asks it instead.
  ::Window root = DefaultRootWindow(peer_);
  Atom activeWindow = XInternAtom(peer_, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(peer_, root, XInternAtom(peer_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&activeWindow), 1);
  XSelectInput(peer_, root, SubstructureRedirectMask);
  XSync(peer_, False);
  SetForegroundWindow(second);
  XEvent asked{};
  EXPECT_TRUE(awaitClientMessage(activeWindow, asked));
  EXPECT_EQ(asked.xclient.window, secondId);
  EXPECT_EQ(asked.xclient.data.l[0], 1);
  EXPECT_EQ(focused(), firstId);
  XSelectInput(peer_, root, NoEventMask);
  XDeleteProperty(peer_, root, XInternAtom(peer_, "_NET_SUPPORTED", False));
  XSync(peer_, False);
}

TEST_F(X11Display, TheWindowManagerIconifyingAndRestoringIsReported) {
  HWND window = showWindow(u"Iconify", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Iconify");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  auto sizedAs = [&](WPARAM kind) {
    for (const SeenMessage& m : MessageLog::instance().seen()) {
      if (m.message == WM_SIZE && m.wParam == kind) return true;
    }
    return false;
  };
  auto reported = [&](bool minimized) {
    return pumpUntil([&] {
      return (IsIconic(window) != 0) == minimized && sizedAs(minimized ? SIZE_MINIMIZED : SIZE_RESTORED);
    });
  };
  Atom netWmState = XInternAtom(peer_, "_NET_WM_STATE", False);
  Atom hidden = XInternAtom(peer_, "_NET_WM_STATE_HIDDEN", False);
  auto setState = [&](Atom type, std::vector<long> items) {
    XChangeProperty(peer_, id, netWmState, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    XSync(peer_, False);
  };

  // Unmapped by another client (as a window manager iconifies), then mapped.
  MessageLog::instance().clear();
  XUnmapWindow(peer_, id);
  XSync(peer_, False);
  EXPECT_TRUE(reported(true));
  MessageLog::instance().clear();
  XMapWindow(peer_, id);
  XSync(peer_, False);
  EXPECT_TRUE(reported(false));

  // A state that is not a list of atoms says nothing.
  setState(XA_CARDINAL, {static_cast<long>(hidden)});
  EXPECT_TRUE(settle(window, id));
  EXPECT_FALSE(IsIconic(window));

  // Hidden in _NET_WM_STATE while left mapped, then shown again.
  MessageLog::instance().clear();
  setState(XA_ATOM, {static_cast<long>(hidden)});
  EXPECT_TRUE(reported(true));
  MessageLog::instance().clear();
  XDeleteProperty(peer_, id, netWmState);
  XSync(peer_, False);
  EXPECT_TRUE(reported(false));
}

TEST_F(X11Display, TheWorkAreaIsTheWindowManagersWithinTheScreen) {
  ::Window root = DefaultRootWindow(peer_);
  Atom workArea = XInternAtom(peer_, "_NET_WORKAREA", False);
  Atom currentDesktop = XInternAtom(peer_, "_NET_CURRENT_DESKTOP", False);
  LONG screenWidth = DisplayWidth(peer_, DefaultScreen(peer_));
  LONG screenHeight = DisplayHeight(peer_, DefaultScreen(peer_));
  RECT screen{0, 0, screenWidth, screenHeight};
  auto setList = [&](Atom property, Atom type, std::vector<long> items) {
    XChangeProperty(peer_, root, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    RECT expected;
  };
  const Case cases[] = {
      {"the current desktop's area", [&] { setList(workArea, XA_CARDINAL, {0, 24, screenWidth, screenHeight - 24}); },
       RECT{0, 24, screenWidth, screenHeight}},
      {"an area of another type is none", [&] { setList(workArea, XA_ATOM, {0, 24, 100, 100}); }, screen},
      {"the second desktop's",
       [&] {
         setList(workArea, XA_CARDINAL, {0, 0, 10, 10, 40, 0, screenWidth - 40, screenHeight});
         setList(currentDesktop, XA_CARDINAL, {1});
       },
       RECT{40, 0, screenWidth, screenHeight}},
      {"a desktop without its area is none", [&] { setList(currentDesktop, XA_CARDINAL, {2}); }, screen},
      {"an area beyond the screen is cut to it",
       [&] { setList(workArea, XA_CARDINAL, {-50, 30, screenWidth * 2, screenHeight}); },
       RECT{0, 30, screenWidth, screenHeight}},
      {"an empty area is none", [&] { setList(workArea, XA_CARDINAL, {10, 10, 0, 100}); }, screen},
      {"an area off the screen is none", [&] { setList(workArea, XA_CARDINAL, {screenWidth, 0, 100, 100}); },
       screen},
  };
  auto workAreaIs = [](const RECT& expected) {
    RECT area{};
    return SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) && area.left == expected.left &&
           area.top == expected.top && area.right == expected.right && area.bottom == expected.bottom;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an area of its own, so a change shows.
    XDeleteProperty(peer_, root, currentDesktop);
    setList(workArea, XA_CARDINAL, {1, 2, 3, 4});
    XSync(peer_, False);
    ASSERT_TRUE(pumpUntil([&] { return workAreaIs(RECT{1, 2, 4, 6}); }));
    c.set();
    XSync(peer_, False);
    EXPECT_TRUE(pumpUntil([&] { return workAreaIs(c.expected); }));
  }
  XDeleteProperty(peer_, root, workArea);
  XDeleteProperty(peer_, root, currentDesktop);
  XSync(peer_, False);
  EXPECT_TRUE(pumpUntil([&] { return workAreaIs(screen); }));
}

// An icon of the size whose pixels are 0xAARRGGBB words made by `pixel`
// (given some alpha, so the alpha is kept), with its hot spot.
template <typename Pixel>
HICON makeIcon(int width, int height, POINT hotSpot, Pixel pixel) {
  std::vector<uint32_t> colourBits;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) colourBits.push_back(pixel(x, y));
  }
  std::vector<uint8_t> maskBits(static_cast<size_t>((width + 15) / 16 * 2 * height), 0);
  HBITMAP colour = CreateBitmap(width, height, 1, 32, colourBits.data());
  HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
  ICONINFO info{FALSE, static_cast<DWORD>(hotSpot.x), static_cast<DWORD>(hotSpot.y), mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// The pointer's picture as the server shows it (premultiplied ARGB).
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const CursorPicture&) const = default;
};

class X11Cursor : public X11Display {
 protected:
  CursorPicture pointerPicture() {
    CursorPicture out;
    XFixesCursorImage* image = XFixesGetCursorImage(peer_);
    if (image == nullptr) return out;
    out = CursorPicture{image->width, image->height, image->xhot, image->yhot, {}};
    for (int i = 0; i < image->width * image->height; i++) {
      out.pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
    }
    XFree(image);
    return out;
  }
  void movePointer(int x, int y) {
    XTestFakeMotionEvent(peer_, -1, x, y, CurrentTime);
    XSync(peer_, False);
  }
  // The picture of an X font cursor, shown over a window of the peer's own.
  CursorPicture fontPicture(unsigned shape) {
    ::Window probe = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 700, 600, 40, 40, 0, 0, 0);
    Cursor cursor = XCreateFontCursor(peer_, shape);
    XDefineCursor(peer_, probe, cursor);
    XMapRaised(peer_, probe);
    XSync(peer_, False);
    movePointer(720, 620);
    CursorPicture out = pointerPicture();
    XDestroyWindow(peer_, probe);
    XFreeCursor(peer_, cursor);
    XSync(peer_, False);
    return out;
  }
};

TEST_F(X11Cursor, ThePointerShowsTheCurrentCursorOverTheWindows) {
  int event, error;
  int major = 4;
  int minor = 0;
  // The server answers XFIXES requests only after the version is agreed.
  if (!XFixesQueryExtension(peer_, &event, &error) || !XFixesQueryVersion(peer_, &major, &minor)) {
    GTEST_SKIP() << "no XFIXES";
  }
  HICON arrowIcon = makeIcon(3, 2, POINT{2, 1}, [](int x, int y) {
    return x == 0 ? 0x80402010u : y == 0 ? 0xFF00FF00u : 0x00000000u;
  });
  ASSERT_NE(arrowIcon, nullptr);
  CursorPicture iconPicture{3, 2, 2, 1, {0x80201008, 0xFF00FF00, 0xFF00FF00, 0x80201008, 0, 0}};
  CursorPicture beam = fontPicture(XC_xterm);
  CursorPicture cross = fontPicture(XC_crosshair);
  ASSERT_NE(beam, cross);

  HWND window = showWindow(u"Cursor", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Cursor");
  ASSERT_NE(id, 0u);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  ASSERT_TRUE(pumpUntil([&] { return showsBackingStore(window, id); }));
  movePointer(origin.x + 20, origin.y + 30);

  struct Case {
    const char* what;
    HCURSOR cursor;
    std::function<bool(const CursorPicture&)> shows;
  };
  const Case cases[] = {
      {"a system cursor is its font cursor", LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM)),
       [&](const CursorPicture& p) { return p == beam; }},
      {"an icon is its pixels, premultiplied, with its hot spot", arrowIcon,
       [&](const CursorPicture& p) { return p == iconPicture; }},
      {"no cursor shows nothing", nullptr,
       [](const CursorPicture& p) {
         return std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t pixel) { return pixel >> 24 == 0; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCursor(c.cursor);
    EXPECT_TRUE(pumpUntil([&] { return c.shows(pointerPicture()); }));
  }

  // Over a window whose class has a cursor, that cursor becomes the current one.
  HCURSOR crossCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_CROSS));
  SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(crossCursor));
  movePointer(origin.x + 40, origin.y + 50);
  EXPECT_TRUE(pumpUntil([&] { return GetCursor() == crossCursor && pointerPicture() == cross; }));
  SetClassLongPtrW(window, GCLP_HCURSOR, 0);
  DestroyIcon(arrowIcon);
}

TEST_F(X11Display, TheClassIconsAreTheWindowsNetWmIcon) {
  HWND window = showWindow(u"Icons", WS_OVERLAPPEDWINDOW);
  ::Window id = waitForWindow("Icons");
  ASSERT_NE(id, 0u);
  HICON large =
      makeIcon(4, 3, POINT{0, 0}, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x << 16 | y); });
  HICON small =
      makeIcon(2, 2, POINT{0, 0}, [](int x, int y) { return 0x40000000u | static_cast<uint32_t>(x + 2 * y); });
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  auto items = [](std::initializer_list<HICON> icons) {
    std::vector<uint32_t> out;
    for (HICON icon : icons) {
      win32::gui::IconView view = viewOf(icon);
      out.push_back(static_cast<uint32_t>(view.width));
      out.push_back(static_cast<uint32_t>(view.height));
      out.insert(out.end(), view.pixels.begin(), view.pixels.end());
    }
    return std::optional<std::vector<uint32_t>>(out);
  };
  // Each item of the property is a 32-bit CARDINAL that Xlib hands over in
  // a long, sign-extended: the low 32 bits are the item.
  auto shown = [&]() -> std::optional<std::vector<uint32_t>> {
    std::optional<std::string> bytes = property(id, "_NET_WM_ICON", XA_CARDINAL, 32);
    if (!bytes) return std::nullopt;
    std::vector<uint32_t> out;
    const long* words = reinterpret_cast<const long*>(bytes->data());
    for (size_t i = 0; i < bytes->size() / sizeof(long); i++) out.push_back(static_cast<uint32_t>(words[i]));
    return out;
  };
  auto shows = [&](std::optional<std::vector<uint32_t>> want) { return pumpUntil([&] { return shown() == want; }); };
  SetClassLongPtrW(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(large));
  SetClassLongPtrW(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(small));
  EXPECT_TRUE(shows(items({large, small})));
  SetClassLongPtrW(window, GCLP_HICONSM, 0);
  EXPECT_TRUE(shows(items({large})));
  // A system icon has no pixels to show: no icon is left.
  SetClassLongPtrW(window, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION))));
  EXPECT_TRUE(shows(std::nullopt));
  DestroyIcon(large);
  DestroyIcon(small);
}

// A second thread plays the user against a message box through the X
// server while the test's thread runs the box.
class X11MessageBox : public X11Display {
 protected:
  struct Shown {
    HWND box = nullptr;
    ::Window id = 0;
  };
  // Waits (without pumping: the box's loop does) for the box of the
  // caption to show on the server as its backing store holds it, then
  // plays; a box still up after five plays is closed, whose answer no
  // case expects.
  std::thread playAgainst(const char16_t* caption, const std::string& utf8, std::function<void(const Shown&)> play) {
    return std::thread([=, this] {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      Shown shown;
      bool showing = false;
      while (!showing && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shown.box = FindWindowW(messageBoxClassName, caption);
        shown.id = findWindow(utf8);
        showing = shown.box != nullptr && shown.id != 0 && showsBackingStore(shown.box, shown.id);
      }
      EXPECT_TRUE(showing);
      // On a loaded machine a fake input can race the box's first focus
      // change and go unanswered; a user then presses again, and so does
      // the play once a second has passed with the box still up.
      for (int tries = 0; showing && IsWindow(shown.box) && tries < 5; tries++) {
        play(shown);
        end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (IsWindow(shown.box) && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      if (IsWindow(shown.box)) PostMessageW(shown.box, WM_CLOSE, 0, 0);
    });
  }
};

TEST_F(X11MessageBox, TheBoxShowsAsADialogAndAnswersEnterAndClicks) {
  HWND owner = showWindow(u"Owner", WS_OVERLAPPEDWINDOW);
  ::Window ownerId = waitForWindow("Owner");
  ASSERT_NE(ownerId, 0u);
  RECT ownerRect;
  GetWindowRect(owner, &ownerRect);

  // Enter answers the default button; the box is a dialog for its owner,
  // centred on it.
  ::Window transientFor = 0;
  std::optional<std::string> type;
  RECT boxRect{};
  std::thread enter = playAgainst(u"Enter", "Enter", [&](const Shown& shown) {
    XGetTransientForHint(peer_, shown.id, &transientFor);
    type = property(shown.id, "_NET_WM_WINDOW_TYPE", XA_ATOM, 32);
    GetWindowRect(shown.box, &boxRect);
    XSetInputFocus(peer_, shown.id, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, XK_Return), True, CurrentTime);
    XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, XK_Return), False, CurrentTime);
    XSync(peer_, False);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Save the changes?", u"Enter", MB_YESNO), IDYES);
  enter.join();
  EXPECT_EQ(transientFor, ownerId);
  Atom dialog = XInternAtom(peer_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  EXPECT_EQ(type, std::string(reinterpret_cast<const char*>(&dialog), sizeof(long)));
  EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);

  // A click answers the button it is on.
  std::thread click = playAgainst(u"Click", "Click", [&](const Shown& shown) {
    std::vector<MessageBoxButton> buttons;
    ASSERT_TRUE(messageBoxButtons(shown.box, buttons));
    ASSERT_EQ(buttons.size(), 3u);
    POINT at{(buttons[1].rect.left + buttons[1].rect.right) / 2, (buttons[1].rect.top + buttons[1].rect.bottom) / 2};
    ClientToScreen(shown.box, &at);
    XTestFakeMotionEvent(peer_, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
    XSync(peer_, False);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Go on?", u"Click", MB_YESNOCANCEL), IDNO);
  click.join();
}

}  // namespace
