/*
 * Carries out the NativeWindow operations on a Win32 window handle; most methods do nothing, or
 * return false or 0, while hwnd is null. create turns the requested client size into an outer
 * size, creates the window and enters it in windowTable. It then applies the topmost changes that
 * setTopmost queued while no window existed. destroy and the destructor both take the handle out
 * of the table, and neither destroys the table's first window. toRect and fromRect convert between
 * origin-and-size rectangles and Win32 edge rectangles, using saturated 64-bit sums.
 */
#include "gui/windows/win32_window.h"

#include <algorithm>
#include <string>

#include "gui/windows/edit_box.h"
#include "gui/windows/icons.h"
#include "gui/windows/key_codes.h"
#include "gui/windows/window_host.h"
#include "gui/windows/window_procedure.h"
#include "gui/windows/window_task.h"
#include "gui/windows/window_transfer.h"
#include "platform/host.h"
#include "vm/start/launcher.h"
#include "win32/desktop.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// Profile bits that make every window full-screen without a style.
constexpr uint32_t kProfileFullScreen = 0x0C;
// The profile bit that closes the splash screen at the first window.
constexpr uint32_t kProfileSplashAtFirstWindow = 0x10;
// The longest tray tip, without its NUL.
constexpr int32_t kMaxTrayTip = 63;
// The drags of startDrag, and the system commands that start them: moving
// by dragging, and sizing from the bottom-right corner.
constexpr int32_t kDragMove = 1;
constexpr int32_t kDragSize = 2;
// This type only releases the mouse capture; startDrag posts no system command for it.
constexpr int32_t kDragRelease = 3;
constexpr WPARAM kDragMoveCommand = SC_MOVE | 0x2;
constexpr WPARAM kDragSizeCommand = SC_SIZE | 0x8;

// Edges come from origin plus size: x 10 with width 20 gives right 30, and the sum saturates
// instead of wrapping.
RECT toRect(const WindowRect& rect) {
  return RECT{rect.x, rect.y, clamp32(int64_t{rect.x} + rect.width), clamp32(int64_t{rect.y} + rect.height)};
}

WindowRect fromRect(const RECT& rect) {
  return WindowRect{rect.left, rect.top, clamp32(int64_t{rect.right} - rect.left),
                    clamp32(int64_t{rect.bottom} - rect.top)};
}

// Destroys a window on the GUI thread, for a window whose peer ended
// elsewhere.
class DestroyWindowTask : public Task {
 public:
  explicit DestroyWindowTask(HWND window) : window_(window) {}
  void run() override { DestroyWindow(window_); }

 private:
  HWND window_;
};

// The window is destroyed at once when the window system may be called directly; otherwise the
// destruction is queued on the host as a task.
void destroyOnGuiThread(HWND window) {
  if (!WindowCall::mustPost()) {
    DestroyWindow(window);
    return;
  }
  // A host that takes no more tasks is shutting down and destroys every
  // window itself.
  auto* task = new DestroyWindowTask(window);
  if (systemHost != nullptr) systemHost->postTask(task);
  task->dropRef();
}

}  // namespace

NativeWindow* newPlatformWindow(WindowPeer* peer) { return new Win32Window(peer); }

Win32Window::~Win32Window() {
  if (hwnd == nullptr) return;
  // The table never keeps a peer that is gone, not even the application
  // frame's, whose window itself stays.
  if (windowTable().remove(hwnd) && !windowTable().isFirstWindow(hwnd)) destroyOnGuiThread(hwnd);
}

// The screen argument is ignored. For each dimension, a nonzero start-settings size overrides the
// system metric.
WindowRect Win32Window::getScreenRect(int32_t) {
  int32_t width = startSettings().screenWidth != 0 ? startSettings().screenWidth : GetSystemMetrics(SM_CXSCREEN);
  int32_t height = startSettings().screenHeight != 0 ? startSettings().screenHeight : GetSystemMetrics(SM_CYSCREEN);
  return WindowRect{0, 0, width, height};
}

void Win32Window::show(bool visible) {
  if (hwnd != nullptr) ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Window::destroy() {
  // The first window keeps both its handle and its table entry.
  if (hwnd == nullptr || windowTable().isFirstWindow(hwnd)) return;
  windowTable().remove(hwnd);
  DestroyWindow(hwnd);
  hwnd = nullptr;
}

bool Win32Window::setBounds(const WindowRect& rect, bool client) {
  if (hwnd == nullptr) return false;
  RECT outer = toRect(rect);
  // With client set, rect is the client area, grown to the outer rectangle using the stored style,
  // no menu and no extended style.
  if (client) AdjustWindowRectEx(&outer, style, FALSE, 0);
  WindowRect placed = fromRect(outer);
  return MoveWindow(hwnd, placed.x, placed.y, placed.width, placed.height, TRUE) != 0;
}

void Win32Window::getText(TextBuffer& out) {
  if (hwnd == nullptr) return;
  int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return;
  // The extra unit holds the NUL that GetWindowTextW writes. Only the copied characters are
  // appended, so a failed read appends nothing.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  if (copied > 0) out.appendWide(text.data(), copied);
}

void Win32Window::setText(WideView text) {
  if (hwnd == nullptr) return;
  std::u16string terminated(text.text != nullptr ? text.text : u"", static_cast<size_t>(text.length));
  SetWindowTextW(hwnd, terminated.c_str());
}

int32_t Win32Window::setShowState(int32_t state) {
  if (hwnd == nullptr) return 0;
  // Only state 3 (minimize) and state 5 (restore if minimized, then bring to the foreground) act;
  // every state returns 0.
  if (state == 3) {
    ShowWindow(hwnd, SW_MINIMIZE);
  } else if (state == 5) {
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
  }
  return 0;
}

void Win32Window::setTopmost(uint32_t flagsToSet, uint32_t flagsToClear) {
  if (hwnd == nullptr) {
    // Without a window, clears accumulate and mask the set bits. For example, clearing
    // kFlagTopmost and then setting it leaves it unset until the pending words are applied.
    pendingTopmostClear |= flagsToClear;
    pendingTopmostSet = (pendingTopmostSet | flagsToSet) & ~pendingTopmostClear;
    return;
  }
  if (((flagsToSet | flagsToClear) & kFlagTopmost) == 0) return;
  // When both words carry kFlagTopmost, setting wins.
  HWND order = (flagsToSet & kFlagTopmost) != 0 ? HWND_TOPMOST : HWND_NOTOPMOST;
  SetWindowPos(hwnd, order, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Window::applyPendingTopmost() {
  if (pendingTopmostSet == 0 && pendingTopmostClear == 0) return;
  uint32_t set = pendingTopmostSet;
  uint32_t clear = pendingTopmostClear;
  // The words are zeroed before the call, so if there is still no window, setTopmost stores them
  // again unchanged.
  pendingTopmostSet = 0;
  pendingTopmostClear = 0;
  setTopmost(set, clear);
}

uint8_t Win32Window::create(WindowRect rect, const WindowRect& screenRect, uint32_t flags,
                            WindowSettings& settings) {
  if (hwnd != nullptr) return 1;
  // Clears held from before creation are dropped, and a topmost flag in flags joins the pending
  // set.
  pendingTopmostClear = 0;
  pendingTopmostSet |= flags & kFlagTopmost;
  TextBuffer className;
  windowClassName(className);
  uint32_t windowStyle = settings.style;
  // The requested size is the client area's: the outer window must fit
  // the screen, or it takes the system's default place.
  if (rect.width != kUnset && (flags & kFlagFullScreen) == 0) {
    // Only the width is tested against kUnset; the height is converted along with it.
    RECT outer{0, 0, rect.width, rect.height};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    rect.width = outer.right - outer.left;
    rect.height = outer.bottom - outer.top;
    // If the outer size reaches the screen in either dimension, each dimension falls back to
    // position 0 and the nonzero start-settings size, or else to CW_USEDEFAULT. The peer is then
    // marked kFlagDefaultPlaced.
    if (rect.width >= screenRect.width || rect.height >= screenRect.height) {
      rect.x = startSettings().screenWidth != 0 ? 0 : CW_USEDEFAULT;
      rect.width = startSettings().screenWidth != 0 ? startSettings().screenWidth : CW_USEDEFAULT;
      rect.y = startSettings().screenHeight != 0 ? 0 : CW_USEDEFAULT;
      rect.height = startSettings().screenHeight != 0 ? startSettings().screenHeight : CW_USEDEFAULT;
      flags |= kFlagDefaultPlaced;
    }
  }
  // The splash screen is closed only for the first window, and only under the profile bit.
  if (!windowTable().hasFirstWindow() && (startSettings().profileFlags & kProfileSplashAtFirstWindow) != 0) {
    closeSplashOnce();
  }
  peer->state = flags;
  RECT workArea{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  // Full-screen windows start at the screen top; other windows start at the work area's top.
  int32_t top = (flags & kFlagFullScreen) != 0 ? 0 : workArea.top;
  HINSTANCE instance = systemHost != nullptr ? systemHost->instance : nullptr;
  const WCHAR* name = className.text();
  // Under the profile's full-screen bits the requested rect is ignored. The window gets style 0,
  // is placed at (0, top), and spans the screen width and the screen height less top.
  if ((startSettings().profileFlags & kProfileFullScreen) != 0) {
    int32_t width = startSettings().screenWidth != 0 ? startSettings().screenWidth : GetSystemMetrics(SM_CXSCREEN);
    int32_t height = (startSettings().screenHeight != 0 ? startSettings().screenHeight : GetSystemMetrics(SM_CYSCREEN)) - top;
    windowStyle = 0;
    hwnd = CreateWindowExW(settings.extendedStyle, name, nullptr, 0, 0, top, width, height, nullptr, nullptr,
                           instance, nullptr);
  } else {
    hwnd = CreateWindowExW(settings.extendedStyle, name, nullptr, windowStyle, rect.x, rect.y, rect.width,
                           rect.height, nullptr, nullptr, instance, nullptr);
  }
  // The style is stored even when creation fails, and setBounds adjusts client rectangles with it.
  // In the profile case the stored style is 0.
  style = windowStyle;
  // This follows the requested style, not the style 0 used in the profile case.
  hidden = (settings.style & WS_VISIBLE) == 0;
  if (hwnd == nullptr) return 0;
  windowTable().add(hwnd, peer);
  SetWindowTextW(hwnd, settings.title.text());
  // Visibility here is judged on the style actually used, so profile full-screen windows skip the
  // activation.
  if ((windowStyle & WS_VISIBLE) != 0) {
    SetForegroundWindow(hwnd);
    PostMessageW(hwnd, WM_ACTIVATE, 1, 0);
  }
  applyPendingTopmost();
  return 1;
}

bool Win32Window::windowBounds(WindowRect& out) {
  RECT rect;
  if (hwnd == nullptr || !GetWindowRect(hwnd, &rect)) return false;
  out = fromRect(rect);
  return true;
}

bool Win32Window::clientArea(WindowRect& out) {
  RECT client;
  RECT outer;
  if (hwnd == nullptr || !GetClientRect(hwnd, &client) || !GetWindowRect(hwnd, &outer)) return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The position is the client origin's offset from the outer window's top-left: a client origin
  // at screen x 108 against an outer left of 100 gives x 8. GetClientRect's right and bottom give
  // the size.
  out = WindowRect{origin.x - outer.left, origin.y - outer.top, client.right, client.bottom};
  return true;
}

void Win32Window::setCursor(HCURSOR cursor) {
  if (hwnd == nullptr) return;
  // The cursor changes for the whole window class, and the current cursor changes at once.
  SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  ::SetCursor(cursor);
}

int32_t Win32Window::keyState(int32_t code) {
  int32_t key = virtualKeyOf(code);
  // Codes without a virtual key give 0. The SHORT is read as unsigned, so a pressed key (top bit
  // set) gives 32768 or more instead of a negative number.
  return key < 0 ? 0 : static_cast<uint16_t>(GetAsyncKeyState(key));
}

int32_t Win32Window::startDrag(int32_t type) {
  // Types outside 1 to 3, or a missing window, give 0. Capture is released first, and that is all
  // kDragRelease does.
  if (hwnd == nullptr || type < kDragMove || type > kDragRelease) return 0;
  ReleaseCapture();
  if (type == kDragMove) PostMessageW(hwnd, WM_SYSCOMMAND, kDragMoveCommand, 0);
  if (type == kDragSize) PostMessageW(hwnd, WM_SYSCOMMAND, kDragSizeCommand, 0);
  return 1;
}

bool Win32Window::getDpi(double& x, double& y) {
  if (hwnd == nullptr) return false;
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return false;
  x = GetDeviceCaps(dc, LOGPIXELSX);
  y = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(hwnd, dc);
  return true;
}

void Win32Window::acceptFiles(bool accept) {
  if (hwnd != nullptr) DragAcceptFiles(hwnd, accept);
}

bool Win32Window::transfer(NativeImage* image, const WindowRect& source, const WindowRect& destination,
                           int32_t type) {
  return transferPixels(hwnd, image, source, destination, type, startSettings().rotationMode);
}

TextInputHandle* Win32Window::textInput(TextInputRequest& request) {
  request.setPeer(peer);
  // The caller gets a handle also when no box could be opened.
  if (hwnd != nullptr) editBox::open(request, hwnd);
  return new TextInputHandle;
}

bool Win32Window::setClassIcon(IconPair* icons) {
  // Passing no icons leaves the class unchanged; the result is true in every case.
  if (icons == nullptr) return true;
  SetClassLongPtrW(hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(icons->large));
  SetClassLongPtrW(hwnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icons->small));
  return true;
}

bool Win32Window::setTrayIcon(TrayAction action, uint32_t id, IconPair* icons, WideView tip, uint32_t flags) {
  DWORD message;
  switch (action) {
    case kTrayDelete: message = NIM_DELETE; break;
    case kTrayAdd: message = NIM_ADD; break;
    case kTrayModify: message = NIM_MODIFY; break;
    default: return false;
  }
  if (hwnd == nullptr) return false;
  if (action == kTrayAdd && systemHost != nullptr) systemHost->closeSplash();
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd;
  data.uID = id;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = icons != nullptr ? icons->small : nullptr;
  // A negative length: the tip runs to its NUL (only the part that fits is
  // looked at).
  if (tip.text != nullptr) {
    // The length is capped at 63 units, so a length of 100 copies 63. A negative length scans
    // those 63 units for a NUL. Because data was zeroed, szTip stays terminated after the copy.
    int32_t tipLength = std::min(tip.length, kMaxTrayTip);
    if (tipLength < 0) tipLength = static_cast<int32_t>(std::find(tip.text, tip.text + kMaxTrayTip, 0) - tip.text);
    std::copy_n(tip.text, tipLength, data.szTip);
  }
  // Bit 0x1 of flags adds the icon and bit 0x2 adds the tip; the callback message is always set.
  data.uFlags = NIF_MESSAGE | ((flags & 0x1) ? NIF_ICON : 0) | ((flags & 0x2) ? NIF_TIP : 0);
  // A failure (an icon already shown, none to change) changes nothing the
  // caller could act on.
  Shell_NotifyIconW(message, &data);
  return true;
}

}  // namespace ixo
