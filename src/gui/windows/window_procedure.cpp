#include "gui/windows/window_procedure.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "gui/drawing/graphics_context.h"
#include "gui/windows/cursor_areas.h"
#include "gui/windows/edit_box.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/handle_values.h"
#include "gui/windows/icons.h"
#include "gui/windows/key_codes.h"
#include "gui/windows/native_window.h"
#include "gui/windows/rotation.h"
#include "gui/windows/win32_window.h"
#include "gui/windows/window_host.h"
#include "gui/windows/window_task.h"
#include "platform/string.h"
#include "platform/system_services.h"
#include "vm/start/launcher.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// The command that asks a window to close.
constexpr WORD kCloseCommand = 1;
constexpr uint32_t kLeftButton = 0x1;
constexpr uint32_t kRightButton = 0x2;
// A right button's events carry this beside the modifier keys.
constexpr int32_t kRightButtonBit = 0x8;

// Input state of the process. GUI thread only, except the button word,
// which the key-state native reads.
struct InputState {
  std::atomic<uint32_t> buttons{0};
  // The cursor value last set from a cursor area.
  uint32_t areaCursor = 0;
  // The window under the pointer that runs the leave timer.
  HWND hover = nullptr;
};

InputState& inputState() {
  static InputState state;
  return state;
}

// The icon pairs posted with kSetClassIconsMessage and not yet taken: a
// message's lParam is trusted as a pair only when it is one of these.
struct PostedIcons {
  std::mutex lock;
  std::vector<IconPair*> pairs;
};

PostedIcons& postedIcons() {
  static PostedIcons posted;
  return posted;
}

// The pair handed over as this lParam, with its reference, or null.
IconPair* takePostedIcons(LPARAM value) {
  PostedIcons& posted = postedIcons();
  std::lock_guard<std::mutex> guard(posted.lock);
  auto found = std::find(posted.pairs.begin(), posted.pairs.end(), reinterpret_cast<IconPair*>(value));
  if (found == posted.pairs.end()) return nullptr;
  IconPair* icons = *found;
  posted.pairs.erase(found);
  return icons;
}

uint16_t lowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
uint16_t highWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

bool isInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         message == WM_IME_CHAR;
}

HeldModifiers heldModifiers() {
  return HeldModifiers{(GetKeyState(VK_MENU) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
                       (GetKeyState(VK_SHIFT) & 0x8000) != 0};
}

void postResize(WindowPeer& peer, int32_t width, int32_t height, int32_t kind) {
  EventRecord record;
  record.type = kResizeEvent;
  record.width = width;
  record.height = height;
  record.modifiers = kind;
  peer.postEvent(record);
}

void postWindowEvent(WindowPeer& peer, int32_t value, int32_t extra) {
  EventRecord record;
  record.type = kWindowEvent;
  record.value = value;
  record.modifiers = extra;
  peer.postEvent(record);
}

void postKey(WindowPeer& peer, int32_t value, const KeyEvent& key) {
  EventRecord record;
  record.type = kKeyEvent;
  record.value = value;
  record.keyCode = key.code;
  record.modifiers = key.modifiers;
  peer.postEvent(record);
}

void postMouse(WindowPeer& peer, int32_t value, int32_t x, int32_t y, int32_t modifiers) {
  EventRecord record;
  record.type = kMouseEvent;
  record.value = value;
  record.x = x;
  record.y = y;
  record.modifiers = modifiers;
  peer.postEvent(record);
}

// What a paint exposes is filled white before the language side redraws
// it, so a new window starts white. During a size-move only what lies
// beyond the client size at the start of the move is new: the rest keeps
// its pixels while the user drags. The fill goes in bands of rows: the
// first paint of a huge window touches every page of its store, so when
// the host is woken meanwhile (a window call, such as the resize that
// shrinks the window again, waits for this thread) it stops after a band.
// Answers the row it reached: the dirty rectangle's bottom when done.
int32_t whitenExposedArea(WindowPeer& peer, const RECT& dirty) {
  constexpr int64_t kBandPixels = 256 * 1024;
  GraphicsContext* context = GraphicsContext::forWindow(&peer);
  if (context == nullptr) return dirty.bottom;
  context->setPen(PenRecord{0, 1, 255, 255, 255, 255});
  context->setBrush(BrushRecord{0, 255, 255, 255, 255});
  RECT parts[2];
  int count = 0;
  if (!peer.inSizeMove) {
    parts[count++] = dirty;
  } else {
    if (dirty.right > peer.moveStartWidth) {
      parts[count++] = RECT{peer.moveStartWidth, dirty.top, dirty.right, dirty.bottom};
    }
    if (dirty.bottom > peer.moveStartHeight) {
      parts[count++] = RECT{dirty.left, peer.moveStartHeight, dirty.right, dirty.bottom};
    }
  }
  int64_t top = dirty.top;
  for (int i = 0; i < count; ++i) top = std::min<int64_t>(top, parts[i].top);
  int64_t band = std::max<int64_t>(1, kBandPixels / std::max<int64_t>(1, int64_t{dirty.right} - dirty.left));
  int32_t reached = dirty.bottom;
  for (int64_t y = top; y < dirty.bottom; y += band) {
    int64_t end = std::min<int64_t>(y + band, dirty.bottom);
    for (int i = 0; i < count; ++i) {
      int64_t from = std::max<int64_t>(y, parts[i].top);
      int64_t to = std::min<int64_t>(end, parts[i].bottom);
      if (from >= to) continue;
      context->drawRect(parts[i].left, static_cast<int32_t>(from), parts[i].right - parts[i].left,
                        static_cast<int32_t>(to - from), true, false);
    }
    if (end < dirty.bottom && systemHost != nullptr && systemHost->wakePending()) {
      reached = static_cast<int32_t>(end);
      break;
    }
  }
  context->dropRef();
  return reached;
}

// A paint cut short leaves the rest of its rectangle to a later paint, and
// tells the language side only of the rows it filled.
void paint(HWND window, WindowPeer& peer) {
  closeSplashOnce();
  PAINTSTRUCT paintStruct{};
  if (BeginPaint(window, &paintStruct) == nullptr) return;
  const RECT& dirty = paintStruct.rcPaint;
  int32_t reached = whitenExposedArea(peer, dirty);
  if (reached < dirty.bottom) {
    RECT rest{dirty.left, std::max(reached, dirty.top), dirty.right, dirty.bottom};
    InvalidateRect(window, &rest, FALSE);
  }
  if (reached == dirty.bottom || reached > dirty.top) {
    EventRecord record;
    record.type = kPaintEvent;
    record.x = dirty.left;
    record.y = dirty.top;
    record.width = dirty.right - dirty.left;
    record.height = std::min(reached, dirty.bottom) - dirty.top;
    peer.postEvent(record);
  }
  EndPaint(window, &paintStruct);
}

void resize(WindowPeer& peer, LPARAM lParam, WPARAM kind) {
  int32_t width = lowWord(static_cast<uintptr_t>(lParam));
  int32_t height = highWord(static_cast<uintptr_t>(lParam));
  if (!peer.inSizeMove) return postResize(peer, width, height, static_cast<int32_t>(kind));
  peer.heldWidth = width;
  peer.heldHeight = height;
  peer.sizeUnchanged = 0;
}

void enterSizeMove(WindowPeer& peer) {
  peer.inSizeMove = 1;
  WindowRect client;
  if (!rotatedClientArea(*peer.window, startSettings().rotationMode, client)) client = WindowRect{};
  peer.moveStartWidth = client.width;
  peer.moveStartHeight = client.height;
  peer.sizeUnchanged = 1;
}

void exitSizeMove(WindowPeer& peer) {
  if (peer.inSizeMove && !peer.sizeUnchanged) postResize(peer, peer.heldWidth, peer.heldHeight, 0);
  peer.inSizeMove = 0;
  postMouse(peer, kMouseRelease, -1, -1, 0);
}

// The first activation reports the window's size, since the sizes sent
// while it was made came before it had a peer in the table.
LRESULT activate(HWND window, WindowPeer& peer, WPARAM wParam, LPARAM lParam) {
  auto* platform = static_cast<Win32Window*>(peer.window);
  if (!peer.activated) {
    peer.activated = 1;
    WindowRect client;
    if (platform->clientArea(client)) postResize(peer, client.width, client.height, 0);
  }
  platform->applyPendingTopmost();
  postWindowEvent(peer, lowWord(wParam) != WA_INACTIVE ? kWindowActivated : kWindowDeactivated, 0);
  // Default processing gives the window the focus; a box open over it
  // takes it back.
  LRESULT result = DefWindowProcW(window, WM_ACTIVATE, wParam, lParam);
  if (editBox::isOpenOver(window)) SetFocus(editBox::control());
  return result;
}

LRESULT keyDown(WindowPeer& peer, WPARAM key) {
  KeyEvent event;
  if (keyDownEvent(static_cast<uint32_t>(key), heldModifiers(), event)) postKey(peer, kKeyPressed, event);
  return -1;
}

// -1: default processing follows; 0: the release was dropped.
LRESULT keyUp(WindowPeer& peer, WPARAM key) {
  KeyEvent event;
  auto code = static_cast<uint32_t>(key);
  if (!keyUpEvent(code, heldModifiers(), GetAsyncKeyState(static_cast<int>(code & 0xFF)), event)) return 0;
  postKey(peer, kKeyReleased, event);
  return -1;
}

void character(WindowPeer& peer, WPARAM unit) {
  KeyEvent event;
  if (characterEvent(static_cast<uint32_t>(unit), heldModifiers(), event)) postKey(peer, kKeyPressed, event);
}

void mouseLeaveTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  POINT pointer{};
  GetCursorPos(&pointer);
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  bool inside = pointer.x >= origin.x && pointer.x < origin.x + client.right && pointer.y >= origin.y &&
                pointer.y < origin.y + client.bottom;
  if (inside && WindowFromPoint(pointer) == window) return;
  KillTimer(window, id);
  InputState& state = inputState();
  if (state.hover == window) state.hover = nullptr;
  PostMessageW(window, kPointerLeftMessage, 0, 0);
}

// The pointer came over the window: the window it left hears of it first.
void trackHover(HWND window) {
  InputState& state = inputState();
  if (state.hover == window) return;
  if (state.hover != nullptr) {
    KillTimer(state.hover, kLeaveTimerId);
    PostMessageW(state.hover, kPointerLeftMessage, 0, 0);
  }
  state.hover = window;
  SetTimer(window, kLeaveTimerId, kLeaveTimerMillis, mouseLeaveTimer);
}

// With no button held the pointer takes the cursor of the area under it.
void followCursorAreas(WindowPeer& peer, int32_t x, int32_t y) {
  InputState& state = inputState();
  uint32_t cursor = 0;
  if (state.buttons.load() != 0 || !peer.cursorAreas->cursorAt(x, y, cursor) || cursor == state.areaCursor) return;
  state.areaCursor = cursor;
  HCURSOR handle = cursorOfValue(cursor);
  if (handle == nullptr) return;
  WindowCall call(&peer);
  call.setCursor(handle);
}

// Whether a client point lies in the window's client area.
bool inClientArea(HWND window, POINT point) {
  RECT client{};
  GetClientRect(window, &client);
  return point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom;
}

int32_t mouseValue(HWND window, UINT message, WPARAM wParam, POINT point, int32_t& modifiers) {
  InputState& state = inputState();
  switch (message) {
    // A move outside the client area comes only to the capturing window,
    // which the pointer already left: its leave was told, or the timer
    // running since it was over it tells it, once.
    case WM_MOUSEMOVE:
      if (inClientArea(window, point)) trackHover(window);
      return kMouseMove;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetCapture(window);
      state.buttons.fetch_or(message == WM_RBUTTONDOWN ? kRightButton : kLeftButton);
      state.areaCursor = 0;
      if (message == WM_RBUTTONDOWN) modifiers |= kRightButtonBit;
      return kMousePress;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ReleaseCapture();
      state.buttons.fetch_and(~(message == WM_RBUTTONUP ? kRightButton : kLeftButton));
      if (message == WM_RBUTTONUP) modifiers |= kRightButtonBit;
      return kMouseRelease;
    case WM_MOUSEWHEEL: return static_cast<int16_t>(highWord(wParam)) < 0 ? kWheelDown : kWheelUp;
    default: return kMouseLeave;
  }
}

void mouse(HWND window, WindowPeer& peer, UINT message, WPARAM wParam, LPARAM lParam) {
  HeldModifiers held = heldModifiers();
  int32_t modifiers = held.bits(false);
  POINT point{static_cast<int16_t>(lowWord(static_cast<uintptr_t>(lParam))),
              static_cast<int16_t>(highWord(static_cast<uintptr_t>(lParam)))};
  if (message == WM_MOUSEWHEEL) ScreenToClient(window, &point);
  int32_t value = mouseValue(window, message, wParam, point, modifiers);
  if (value == kMouseMove && point.x == peer.lastMouseX && point.y == peer.lastMouseY) return;
  peer.lastMouseX = point.x;
  peer.lastMouseY = point.y;
  if (value == kMouseMove || value == kMouseRelease) followCursorAreas(peer, point.x, point.y);
  postMouse(peer, value, point.x, point.y, modifiers);
}

void filesDropped(WindowPeer& peer, WPARAM wParam) {
  auto drop = reinterpret_cast<HDROP>(wParam);
  EventRecord record;
  record.type = kWindowEvent;
  record.value = kWindowFilesDropped;
  TextBuffer names;
  if (getDroppedFiles(drop, record.x, record.y, names)) {
    WideView view = names.view();
    record.payload = new String(view.text, view.length);
  }
  DragFinish(drop);
  peer.postEvent(record);
}

void trayClick(WindowPeer& peer, WPARAM id, LPARAM lParam) {
  if (static_cast<UINT>(lParam) != WM_LBUTTONDOWN) return;
  EventRecord record;
  record.type = kTrayEvent;
  record.value = kTrayClick;
  record.keyCode = static_cast<int32_t>(id);
  peer.postEvent(record);
}

void setClassCursor(HWND window, LPARAM cursor) {
  SetClassLongPtrW(window, GCLP_HCURSOR, cursor);
  SetCursor(reinterpret_cast<HCURSOR>(cursor));
}

// The icons of a postClassIcons: only a pair that call handed over is
// taken (and released); any other value is no address and is ignored.
void setClassIcons(HWND window, LPARAM lParam) {
  IconPair* icons = takePostedIcons(lParam);
  if (icons == nullptr) return;
  SetClassLongPtrW(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(icons->large));
  SetClassLongPtrW(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icons->small));
  icons->dropRef();
}

// -1 for default processing, else the message's result.
LRESULT handle(HWND window, WindowPeer& peer, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: paint(window, peer); return 0;
    case WM_SIZE: resize(peer, lParam, wParam); return -1;
    case WM_ENTERSIZEMOVE: enterSizeMove(peer); return -1;
    case WM_EXITSIZEMOVE: exitSizeMove(peer); return -1;
    case WM_ACTIVATE: return activate(window, peer, wParam, lParam);
    case WM_CLOSE:
      closeSplashOnce();
      // The language side decides whether the window closes.
      postWindowEvent(peer, kWindowCloseRequest, 0);
      return 0;
    case WM_COMMAND:
      if (lowWord(wParam) != kCloseCommand) return -1;
      postWindowEvent(peer, kWindowCloseRequest, 1);
      return 0;
    case WM_KEYDOWN:
    case WM_HOTKEY: return keyDown(peer, wParam);
    case WM_KEYUP: return keyUp(peer, wParam);
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR: character(peer, wParam); return -1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
    case kPointerLeftMessage: mouse(window, peer, message, wParam, lParam); return -1;
    case WM_DROPFILES: filesDropped(peer, wParam); return -1;
    case kTrayIconMessage: trayClick(peer, wParam, lParam); return -1;
    case kPrivateEventMessage: postWindowEvent(peer, kWindowPrivateEvent, 0); return -1;
    case kSetClassCursorMessage: setClassCursor(window, lParam); return -1;
    case kSetClassIconsMessage: setClassIcons(window, lParam); return -1;
    default: return -1;
  }
}

}  // namespace

bool postClassIcons(HWND window, IconPair* icons) {
  // A post without a window would go to the thread, never to a procedure.
  if (window == nullptr || icons == nullptr) return false;
  icons->addRef();
  {
    PostedIcons& posted = postedIcons();
    std::lock_guard<std::mutex> guard(posted.lock);
    posted.pairs.push_back(icons);
  }
  if (PostMessageW(window, kSetClassIconsMessage, 0, reinterpret_cast<LPARAM>(icons))) return true;
  if (takePostedIcons(reinterpret_cast<LPARAM>(icons)) != nullptr) icons->dropRef();
  return false;
}

void closeSplashOnce() {
  if (systemHost != nullptr) systemHost->closeSplash();
}

bool leftButtonHeld() { return (inputState().buttons.load() & kLeftButton) != 0; }

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWakeMessage) {
    if (WindowHost* host = windowHost.load()) host->handleWake();
    return 0;
  }
  // A text-input box takes the input of the window it stands on.
  if (isInputMessage(message) && editBox::isOpenOver(window)) {
    editBox::forward(message, wParam, lParam);
    return 0;
  }
  WindowPeer* peer = windowTable().find(window);
  if (peer == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = handle(window, *peer, message, wParam, lParam);
  peer->dropRef();
  return result != -1 ? result : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ixo
