/*
 * Creates, destroys, shows, places and moves windows, and reads and writes their window longs,
 * working on the shared window records. Each entry point changes records under the window system's
 * lock in short blocks. It releases the lock before sending any message or calling the back-end,
 * and looks the window up again afterwards, because a window procedure may have destroyed it in
 * the meantime. Creation builds the record silently, then sends WM_NCCREATE, WM_CREATE, WM_SIZE
 * and WM_MOVE before applying the initial show state and placement. Destruction sends WM_DESTROY
 * and WM_NCDESTROY down the window tree before any record is released. Every change of size or
 * position passes through applyRect, which resizes the pixels, grows the update area and reports
 * WM_MOVE and WM_SIZE.
 */
#include "win32/gui/windows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/errors.h"
#include "win32/gui/activation.h"
#include "win32/gui/backend.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/metrics.h"
#include "win32/gui/paint.h"
#include "win32/gui/window_system.h"
#include "win32/text_answers.h"
#include "win32/threads.h"

namespace win32::gui {

namespace {

// unchanged means no placement was asked for, and setPlacement does nothing with it.
enum class Placement { normal, minimized, maximized, unchanged };

// These bits are stripped from the style given at creation and left untouched by style writes
// through the window longs. They change only through setVisible and setPlacement.
constexpr DWORD placementStyles = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;

Placement placementOf(const Window& window) {
  // When both bits are set, minimized takes precedence.
  if (window.style & WS_MINIMIZE) return Placement::minimized;
  if (window.style & WS_MAXIMIZE) return Placement::maximized;
  return Placement::normal;
}

WPARAM sizeKind(const Window& window) {
  if (window.style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (window.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

void resizePixels(Window& window) {
  // Called with the window system's lock held. The pixel lock is the only lock allowed under it.
  // The store is sized to the outer window rect, not to the client area.
  std::lock_guard<std::mutex> pixels(window.pixels.lock());
  try {
    window.pixels.resize(width(window.rect), height(window.rect));
  } catch (const std::bad_alloc&) {
    // Without memory for its pixels a window still works; drawing clips to
    // the store it has.
    window.pixels.resize(0, 0);
  }
}

// The client area's newly uncovered parts after a resize (or all of it for
// classes that redraw on every resize), added to the update area.
void invalidateAfterResize(Window& window, const RECT& oldClient, const RECT& newClient) {
  // The whole new client area, with its origin at 0,0.
  RECT all{0, 0, width(newClient), height(newClient)};
  RECT exposed{};
  // Either flag on its own makes the whole client area exposed.
  if (window.windowClass->style & (CS_HREDRAW | CS_VREDRAW)) {
    exposed = all;
  } else {
    // Example: a client growing from 100x50 to 120x50 exposes the strip {100, 0, 120, 50}.
    if (width(newClient) > width(oldClient)) exposed = unite(exposed, {width(oldClient), 0, all.right, all.bottom});
    if (height(newClient) > height(oldClient)) exposed = unite(exposed, {0, height(oldClient), all.right, all.bottom});
  }
  // Clipped to the new client area, so an update area kept from before a shrink cannot reach
  // outside it.
  window.update = intersect(unite(window.update, exposed), all);
  // Erasing is asked for only when something was actually exposed.
  if (!isEmpty(exposed)) window.erase = true;
}

// Moves and sizes a window, telling it by WM_MOVE and WM_SIZE what changed
// (WM_SIZE also when forceSize, as when the placement changed).
bool applyRect(HWND handle, RECT rect, bool redraw, bool forceSize) {
  bool moved;
  bool sized;
  RECT client;
  WPARAM kind;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return false;
    // Keeps the left and top edges and clamps the size to 0..8192. A right edge left of the left
    // edge gives width 0.
    rect.right = rect.left + clampExtent(int64_t{rect.right} - rect.left);
    rect.bottom = rect.top + clampExtent(int64_t{rect.bottom} - rect.top);
    RECT oldClient = clientRectInParent(*window);
    RECT oldRect = window->rect;
    window->rect = rect;
    client = clientRectInParent(*window);
    // Judged on the client rect. A change that leaves the client origin and size the same sends
    // neither WM_MOVE nor WM_SIZE.
    moved = client.left != oldClient.left || client.top != oldClient.top;
    sized = width(client) != width(oldClient) || height(client) != height(oldClient);
    // The store follows the outer size, which can change while the client size stays the same.
    if (width(rect) != width(oldRect) || height(rect) != height(oldRect)) resizePixels(*window);
    if (sized && redraw) {
      invalidateAfterResize(*window, oldClient, client);
      // Wakes the owner thread so it comes to paint the new update area.
      wakeQueue(*window->queue);
    }
    // Read under the lock, because the messages below are sent after the lock is released.
    kind = sizeKind(*window);
  }
  if (moved) SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (sized || forceSize) {
    // A minimized window reports a size of 0.
    LPARAM size = kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(width(client), height(client));
    SendMessageW(handle, WM_SIZE, kind, size);
  }
  if (moved || sized || forceSize) backend().windowChanged(handle);
  return true;
}

// Shows or hides a window; answers whether it was visible before.
bool setVisible(HWND handle, bool show) {
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return false;
    // Already in the requested state: nothing is sent. Since the answer is the earlier visibility,
    // it equals show.
    if (((window->style & WS_VISIBLE) != 0) == show) return show;
  }
  // Sent before the style changes and with the lock released. The handler may destroy the window,
  // which is why the lookup below is repeated.
  SendMessageW(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  bool deactivate = false;
  {
    GuiState& state = guiState();
    Guard held(state.lock);
    Window* window = findWindow(handle);
    // The window went away during WM_SHOWWINDOW. Reaching this point means its visibility differed
    // from show, so !show is still the earlier state.
    if (window == nullptr) return !show;
    if (show) {
      window->style |= WS_VISIBLE;
      // Showing a window invalidates its whole client area and asks for erasing.
      window->update = RECT{0, 0, width(clientRectInParent(*window)), height(clientRectInParent(*window))};
      window->erase = true;
      wakeQueue(*window->queue);
    } else {
      window->style &= ~WS_VISIBLE;
      // Hiding the top-level window that holds the foreground drops activation. That is done after
      // the lock is released, because changeActivation sends messages.
      deactivate = state.foreground != nullptr && topLevelOf(state.foreground) == handle;
      if (state.capture == handle) state.capture = nullptr;
    }
  }
  if (deactivate) changeActivation(nullptr);
  backend().windowChanged(handle);
  return !show;
}

// Minimizes, maximizes or restores a window (placement unchanged does
// nothing); the normal rectangle is kept to restore to.
void setPlacement(HWND handle, Placement target) {
  if (target == Placement::unchanged) return;
  RECT rect;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return;
    Placement current = placementOf(*window);
    if (current == target) return;
    // Only a normal window's rect is saved. Going from minimized to maximized therefore keeps the
    // rect from before the window was minimized.
    if (current == Placement::normal) window->normalRect = window->rect;
    window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (target == Placement::minimized) {
      window->style |= WS_MINIMIZE;
      // Minimizing keeps the window's current rectangle.
      rect = window->rect;
    } else if (target == Placement::maximized) {
      window->style |= WS_MAXIMIZE;
      Window* parent = window->parent == nullptr ? nullptr : findWindow(window->parent);
      // A maximized top-level window fills the back-end's work area; a maximized child fills its
      // parent's client area.
      rect = parent == nullptr ? backend().workArea()
                               : RECT{0, 0, width(clientRectInParent(*parent)), height(clientRectInParent(*parent))};
    } else {
      rect = window->normalRect;
    }
  }
  // forceSize makes WM_SIZE go out with the new SIZE_ kind even when the size stays the same, as
  // happens when minimizing.
  applyRect(handle, rect, true, true);
}

bool activates(int command) {
  // The commands that may activate a top-level window. The NOACTIVATE and NA commands and
  // SW_MINIMIZE are not among them.
  return command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT ||
         command == SW_SHOWMINIMIZED || command == SW_SHOWMAXIMIZED || command == SW_SHOW;
}

// Commands not listed keep the current placement; SW_SHOW is one of them.
Placement placementFor(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: return Placement::normal;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: return Placement::minimized;
    case SW_SHOWMAXIMIZED: return Placement::maximized;
    default: return Placement::unchanged;
  }
}

// Sends WM_DESTROY to a window, destroys its children, then sends
// WM_NCDESTROY: the order Win32 keeps.
void sendDestroyMessages(HWND handle) {
  std::vector<HWND> children;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return;
    // Marked before WM_DESTROY, so a DestroyWindow called from inside the handler returns at once
    // instead of starting over.
    window->destroying = true;
  }
  SendMessageW(handle, WM_DESTROY, 0, 0);
  {
    Guard held(guiState().lock);
    // Read after WM_DESTROY, because the handler may have created or destroyed children.
    if (Window* window = findWindow(handle)) children = window->children;
  }
  // Each child gets its own WM_DESTROY before its children's messages and its WM_NCDESTROY after
  // them. No record is released here.
  for (HWND child : children) sendDestroyMessages(child);
  SendMessageW(handle, WM_NCDESTROY, 0, 0);
}

// A window's rectangle on the screen (the lock held).
RECT screenRect(const Window& window) {
  // A top-level window's rect is already in screen coordinates; a child's is offset by its
  // parent's client origin on the screen.
  RECT rect = window.rect;
  Window* parent = window.parent == nullptr ? nullptr : findWindow(window.parent);
  if (parent != nullptr) {
    POINT origin = clientOriginOnScreen(*parent);
    rect = RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
  }
  return rect;
}

// Notes an area of a window's store (one a child left) for the display to
// resend; false when the window is gone.
bool noteUncovered(HWND handle, const RECT& area) {
  // windowRecord takes and releases the window system's lock. From then on only the pixel lock is
  // held, and the counted reference keeps the record alive.
  std::shared_ptr<Window> window = windowRecord(handle);
  if (window == nullptr) return false;
  std::lock_guard<std::mutex> pixels(window->pixels.lock());
  // Clipped to the store, which may be smaller or empty.
  window->pixels.noteChanged(intersect(area, RECT{0, 0, window->pixels.width(), window->pixels.height()}));
  return true;
}

bool contains(const RECT& rect, POINT point) {
  // Half-open: the right and bottom edges lie outside.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The deepest visible window of a list (top of z-order first) that holds
// the point, or null (the lock held).
HWND hitTest(const std::vector<HWND>& windows, POINT point) {
  // Walked in reverse, because lists run bottom to top.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    Window* window = findWindow(*it);
    // A hidden window hides its whole subtree from the test.
    if (window == nullptr || !(window->style & WS_VISIBLE) || !contains(screenRect(*window), point)) continue;
    HWND child = hitTest(window->children, point);
    // The answer is the deepest child holding the point, or this window itself when none of its
    // children does.
    return child != nullptr ? child : *it;
  }
  return nullptr;
}

LONG_PTR* windowField(Window& window, int index) {
  // Only these four pointer-sized fields. Any other negative index gets nullptr and so
  // ERROR_INVALID_INDEX.
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR*>(&window.procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR*>(&window.instance);
    case GWLP_ID: return &window.id;
    case GWLP_USERDATA: return &window.userData;
    default: return nullptr;
  }
}

// Reads or writes a window long of `bytes` bytes; answers the previous value.
LONG_PTR accessWindowLong(HWND handle, int index, const LONG_PTR* value, size_t bytes) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return 0;
  if (index >= 0) {
    // A non-negative index is a byte offset into the extra bytes, and the whole field must fit.
    // With 8 extra bytes, index 4 works for a LONG (4+4) but not for a LONG_PTR (4+8>8).
    if (static_cast<size_t>(index) + bytes > window->extra.size()) return SetLastError(ERROR_INVALID_INDEX), 0;
    LONG_PTR previous = 0;
    std::memcpy(&previous, window->extra.data() + index, bytes);
    if (value != nullptr) std::memcpy(window->extra.data() + index, value, bytes);
    // A 4-byte value is sign-extended as a LONG.
    if (bytes == sizeof(LONG)) previous = static_cast<LONG>(previous);
    return previous;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    DWORD& field = index == GWL_STYLE ? window->style : window->exStyle;
    LONG previous = static_cast<LONG>(field);
    if (value == nullptr) return previous;
    DWORD kept = index == GWL_STYLE ? placementStyles : WS_EX_TOPMOST;
    // Writes keep the placement bits of the style, and WS_EX_TOPMOST of the extended style, as
    // they were. Example: writing a style without WS_VISIBLE leaves a visible window visible.
    field = (static_cast<DWORD>(*value) & ~kept) | (field & kept);
    return previous;
  }
  if (index == GWLP_HWNDPARENT) {
    // The parent can be read here but not set.
    if (value != nullptr) return SetLastError(ERROR_INVALID_INDEX), 0;
    return reinterpret_cast<LONG_PTR>(window->parent);
  }
  LONG_PTR* field = windowField(*window, index);
  if (field == nullptr) return SetLastError(ERROR_INVALID_INDEX), 0;
  LONG_PTR previous = *field;
  if (value != nullptr) *field = *value;
  return previous;
}

// Carries the style as makeWindow adjusted it, including the placement bits the record itself does
// not keep.
struct CreatedWindow {
  HWND handle = nullptr;
  DWORD style = 0;
};

// Makes the window record and enters it everywhere; sends nothing.
CreatedWindow makeWindow(DWORD exStyle, LPCWSTR className, DWORD style, RECT rect, HWND parent, HMENU menu,
                         HINSTANCE instance) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // findClass may add a system class to the list on its first request by name.
  std::shared_ptr<WindowClass> windowClass = findClass(className);
  if (windowClass == nullptr) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), CreatedWindow{};
  Window* parentRecord = nullptr;
  if (style & WS_CHILD) {
    // A child must name a parent that exists.
    if (parent == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), CreatedWindow{};
    parentRecord = findWindow(parent);
    if (parentRecord == nullptr) return CreatedWindow{};
  } else if (parent != nullptr && findWindow(parent) == nullptr) {
    return CreatedWindow{};
  }
  // An overlapped window, neither popup nor child, always gets a caption and sibling clipping, so
  // frameInsets gives it a title bar.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CLIPSIBLINGS | WS_CAPTION;
  auto window = std::make_shared<Window>();
  HWND handle = issueHandle(HandleKind::window, window);
  // The handle table is full; issueHandle has set ERROR_NOT_ENOUGH_MEMORY.
  if (handle == nullptr) return CreatedWindow{};
  window->handle = handle;
  window->windowClass = windowClass;
  window->queue = currentQueue(held);
  window->procedure = windowClass->procedure;
  // Placement bits are stripped here; CreateWindowExW applies them afterwards from the returned
  // style.
  window->style = style & ~placementStyles;
  window->exStyle = exStyle;
  window->rect = rect;
  window->normalRect = window->rect;
  window->parent = parentRecord == nullptr ? nullptr : parent;
  // A parent given to a window that is not a child becomes its owner instead.
  window->owner = parentRecord == nullptr ? parent : nullptr;
  // For a child, the menu argument is its id.
  window->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
  window->instance = instance;
  window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
  // The pixels are sized before any message can make the window draw.
  resizePixels(*window);
  windowClass->windows++;
  window->queue->windows.push_back(handle);
  if (parentRecord != nullptr) {
    parentRecord->children.push_back(handle);
  } else {
    state.topLevel.push_back(handle);
    // Ends at the top of its band: above the others for an ordinary window, at the very top for a
    // topmost one.
    placeInZOrder(handle, HWND_TOP);
  }
  return CreatedWindow{handle, style};
}

RECT initialRect(DWORD style, int x, int y, int w, int h) {
  bool child = style & WS_CHILD;
  RECT work = backend().workArea();
  // CW_USEDEFAULT in x also replaces y, and in w also replaces h.
  if (x == CW_USEDEFAULT) {
    x = child ? 0 : work.left;
    y = child ? 0 : work.top;
  }
  if (w == CW_USEDEFAULT) {
    // Example: a 1920x1040 work area gives a default size of 1440x780. A child defaults to 0,0
    // with an empty size.
    w = child ? 0 : width(work) * 3 / 4;
    h = child ? 0 : height(work) * 3 / 4;
  }
  LONG left = clampCoordinate(x);
  LONG top = clampCoordinate(y);
  // Coordinates and sizes are clamped separately, so a rect at the coordinate limit can extend
  // past it by up to 8192.
  return RECT{left, top, left + clampExtent(w), top + clampExtent(h)};
}

// Takes a window that failed its creation messages out again, sending
// nothing more.
void discardWindow(HWND handle) {
  Guard held(guiState().lock);
  // Only WM_NCCREATE has been sent, so the window gets no destroy messages.
  if (Window* window = findWindow(handle)) releaseWindow(*window);
}

}  // namespace

bool windowText(HWND handle, std::u16string& out) {
  // The caller holds the lock.
  Window* window = findWindow(handle);
  if (window == nullptr) return false;
  out = window->text;
  return true;
}

HWND findTopLevelWindow(LPCWSTR className, LPCWSTR title) {
  // Searches from the bottom of the z-order, so the lowest match wins. Titles use the same ASCII
  // case-blind comparison as class names.
  for (HWND handle : guiState().topLevel) {
    Window* window = findWindow(handle);
    if (window == nullptr) continue;
    if (className != nullptr && !sameClassName(window->windowClass->name, className)) continue;
    if (title != nullptr && !sameClassName(window->text, title)) continue;
    return handle;
  }
  return nullptr;
}

}  // namespace win32::gui

using namespace win32::gui;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  RECT rect = initialRect(style, x, y, width, height);
  CreatedWindow created = makeWindow(exStyle, className, style, rect, parent, menu, instance);
  HWND handle = created.handle;
  if (handle == nullptr) return nullptr;
  // Fields in CREATESTRUCTW order: parameter, instance, menu, parent, cy, cx, y, x, style, name,
  // class and extended style. The style includes makeWindow's adjustments and the placement bits.
  CREATESTRUCTW create{parameter,
                       instance,
                       menu,
                       parent,
                       static_cast<int>(rect.bottom - rect.top),
                       static_cast<int>(rect.right - rect.left),
                       static_cast<int>(rect.top),
                       static_cast<int>(rect.left),
                       static_cast<LONG>(created.style),
                       windowName,
                       className,
                       exStyle};
  // A FALSE from WM_NCCREATE discards the window without sending anything more.
  if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    discardWindow(handle);
    return nullptr;
  }
  // A -1 from WM_CREATE destroys the window the ordinary way, with WM_DESTROY and WM_NCDESTROY.
  if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  RECT client;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    // A creation handler may already have destroyed the window.
    if (window == nullptr) return nullptr;
    client = clientRectInParent(*window);
  }
  // Sent with the client size and then the client origin, always as SIZE_RESTORED; any placement
  // is applied afterwards.
  SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  Placement placement = (created.style & WS_MINIMIZE)   ? Placement::minimized
                        : (created.style & WS_MAXIMIZE) ? Placement::maximized
                                                        : Placement::unchanged;
  // A window created visible goes through ShowWindow, which may also activate it. A hidden one
  // only gets its placement.
  if (created.style & WS_VISIBLE) {
    ShowWindow(handle, placement == Placement::minimized   ? SW_SHOWMINIMIZED
                       : placement == Placement::maximized ? SW_SHOWMAXIMIZED
                                                           : SW_SHOW);
  } else {
    setPlacement(handle, placement);
  }
  // Any handler along the way may have destroyed the window.
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
  bool deactivate;
  HWND uncovered = nullptr;  // the top-level window a visible child leaves
  RECT area{};               // and where it was, in that window's store
  {
    GuiState& state = guiState();
    Guard held(state.lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    // Only the thread that owns the window may destroy it.
    if (window->queue->threadId != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
    // A destroy already under way, such as one called from WM_DESTROY, answers TRUE without
    // repeating it.
    if (window->destroying) return TRUE;
    // Destroying the top-level window of the foreground drops activation first, with the lock
    // released.
    deactivate = state.foreground != nullptr && topLevelOf(state.foreground) == handle;
    if (window->parent != nullptr && isVisibleOnScreen(*window)) {
      uncovered = topLevelOf(handle);
      RECT onScreen = screenRect(*window);
      RECT top = findWindow(uncovered)->rect;
      // Relative to the top-level window's outer rect, where its store starts. Example: a child at
      // screen {110,130,160,150} under a top-level window at 100,100 gives {10,30,60,50}.
      area = RECT{onScreen.left - top.left, onScreen.top - top.top, onScreen.right - top.left,
                  onScreen.bottom - top.top};
    }
  }
  if (deactivate) changeActivation(nullptr);
  sendDestroyMessages(handle);
  {
    Guard held(guiState().lock);
    // Records are released only after every destroy message is done, so handlers could still find
    // their windows.
    if (Window* window = findWindow(handle)) releaseWindow(*window);
  }
  backend().windowDestroyed(handle);
  // The display shows again what the child covered.
  if (uncovered != nullptr && noteUncovered(uncovered, area)) backend().windowDrawn(uncovered);
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  Guard held(guiState().lock);
  return findWindow(handle) != nullptr;
}

BOOL IsWindowVisible(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window != nullptr && isVisibleOnScreen(*window);
}

BOOL IsIconic(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window != nullptr && (window->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window != nullptr && (window->style & WS_MAXIMIZE);
}

HWND GetParent(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window == nullptr ? nullptr : window->parent;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return 0;
  // The process is always the current one.
  if (processId != nullptr) *processId = GetCurrentProcessId();
  return window->queue->threadId;
}

BOOL ShowWindow(HWND handle, int command) {
  // The range check runs before the window lookup.
  if (command < SW_HIDE || command > SW_SHOWDEFAULT) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!IsWindow(handle)) return FALSE;
  // Hiding answers the window's earlier visibility.
  if (command == SW_HIDE) return setVisible(handle, false);
  // The window is shown before its placement changes, so the WM_SIZE from setPlacement reaches a
  // visible window.
  bool wasVisible = setVisible(handle, true);
  setPlacement(handle, placementFor(command));
  bool child = GetParent(handle) != nullptr;
  // Only top-level windows are activated, and not those with WS_EX_NOACTIVATE.
  if (!child && activates(command) && !(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
    changeActivation(handle);
  } else if (!child && (command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE) &&
             GetForegroundWindow() == handle) {
    changeActivation(nullptr);
  }
  return wasVisible;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
  // repaint FALSE becomes SWP_NOREDRAW, so no update area is added for newly exposed parts.
  return SetWindowPos(handle, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  RECT rect;
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    rect = window->rect;
    if (!(flags & SWP_NOZORDER)) {
      // The topmost flag changes before placing, so the window goes into its new band.
      if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
      placeInZOrder(handle, insertAfter);
    }
  }
  // The back-end hears of a z-order or frame change even when the rect stays the same.
  if (!(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED)) backend().windowChanged(handle);
  if (!(flags & SWP_NOMOVE)) {
    // Moving keeps the current size.
    rect = RECT{clampCoordinate(x), clampCoordinate(y), clampCoordinate(x) + width(rect),
                clampCoordinate(y) + height(rect)};
  }
  // Sizing keeps the left and top edges, which are new ones if the window was also moved.
  if (!(flags & SWP_NOSIZE)) rect = RECT{rect.left, rect.top, rect.left + clampExtent(cx), rect.top + clampExtent(cy)};
  // forceSize is false: WM_SIZE goes out only for a real change in the client size.
  if (!applyRect(handle, rect, !(flags & SWP_NOREDRAW), false)) return FALSE;
  if (flags & SWP_SHOWWINDOW) setVisible(handle, true);
  if (flags & SWP_HIDEWINDOW) setVisible(handle, false);
  // Activation applies only to visible top-level windows.
  if (!(flags & SWP_NOACTIVATE) && GetParent(handle) == nullptr && IsWindowVisible(handle)) changeActivation(handle);
  return TRUE;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
  if (placement == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return FALSE;
  Placement current = placementOf(*window);
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  placement->showCmd = !(window->style & WS_VISIBLE)         ? SW_HIDE
                       : current == Placement::minimized ? SW_SHOWMINIMIZED
                       : current == Placement::maximized ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL;
  // Minimized and maximized positions are not tracked; -1 stands for both.
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // Answers the current rect for a normal window, and otherwise the rect saved to restore to.
  placement->rcNormalPosition = current == Placement::normal ? window->rect : window->normalRect;
  return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return FALSE;
  *rect = screenRect(*window);
  return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return FALSE;
  RECT client = clientRectInParent(*window);
  *rect = RECT{0, 0, width(client), height(client)};
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Example: {0,0,640,480} with a thick frame and a caption, and no menu, becomes
  // {-4,-23,644,484}.
  RECT insets = frameInsets(style, exStyle);
  rect->left = saturate(int64_t{rect->left} - insets.left);
  // A menu adds the SM_CYMENU height above the client area.
  rect->top = saturate(int64_t{rect->top} - insets.top - (menu ? GetSystemMetrics(SM_CYMENU) : 0));
  rect->right = saturate(int64_t{rect->right} + insets.right);
  rect->bottom = saturate(int64_t{rect->bottom} + insets.bottom);
  return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
  if (point == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return FALSE;
  POINT origin = clientOriginOnScreen(*window);
  // Added in 64 bits and saturated, so points near the LONG limits do not wrap.
  point->x = saturate(int64_t{point->x} + origin.x);
  point->y = saturate(int64_t{point->y} + origin.y);
  return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
  if (point == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return FALSE;
  POINT origin = clientOriginOnScreen(*window);
  // Subtracted in 64 bits and saturated, so points near the LONG limits do not wrap.
  point->x = saturate(int64_t{point->x} - origin.x);
  point->y = saturate(int64_t{point->y} - origin.y);
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // Where the pointer lies over another program's window, that window is
  // the one at the point, whatever of ours it covers.
  if (state.pointerElsewhere && point.x == state.pointer.x && point.y == state.pointer.y) return nullptr;
  // Hit-tested from the top of the z-order down into children.
  return hitTest(state.topLevel, point);
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) { return accessWindowLong(window, index, nullptr, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return accessWindowLong(window, index, &value, sizeof(LONG_PTR));
}

// Pointers do not fit the 32-bit calls: they are refused there (as on
// 64-bit Win32), so no procedure is ever called through a cut pointer.
namespace {
bool holdsPointer(int index) { return index == GWLP_WNDPROC || index == GWLP_HINSTANCE; }
}  // namespace

LONG GetWindowLongW(HWND window, int index) {
  if (holdsPointer(index)) return SetLastError(ERROR_INVALID_INDEX), 0;
  // A negative index reads the pointer-sized field, which is then cut to LONG; the extra bytes are
  // read as 4.
  return static_cast<LONG>(accessWindowLong(window, index, nullptr, index >= 0 ? sizeof(LONG) : sizeof(LONG_PTR)));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (holdsPointer(index)) return SetLastError(ERROR_INVALID_INDEX), 0;
  // Styles, the id and user data are sign-extended into the pointer-sized field; any other index
  // gets the value zero-extended.
  LONG_PTR wide = index == GWL_STYLE || index == GWL_EXSTYLE || index == GWLP_ID || index == GWLP_USERDATA
                      ? static_cast<LONG_PTR>(value)
                      : static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(accessWindowLong(window, index, &wide, index >= 0 ? sizeof(LONG) : sizeof(LONG_PTR)));
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The creation name becomes the window text unless it is an integer resource.
      if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) {
        Guard held(guiState().lock);
        if (Window* window = findWindow(handle)) window->text = create->lpszName;
      }
      // TRUE lets creation go on.
      return TRUE;
    }
    // The default response to WM_CLOSE destroys the window.
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // An empty paint validates the update area, so WM_PAINT is not generated again.
      if (BeginPaint(handle, &paint) != nullptr) EndPaint(handle, &paint);
      return 0;
    }
    case WM_ACTIVATE:
      // An activation that arrives after another window took the
      // foreground (a queued one, from another thread) moves no focus.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(handle) && GetForegroundWindow() == handle) SetFocus(handle);
      return 0;
    case WM_SETTEXT: {
      {
        Guard held(guiState().lock);
        Window* window = findWindow(handle);
        if (window == nullptr) return FALSE;
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text clears the window text.
        window->text = text == nullptr ? u"" : text;
      }
      backend().windowChanged(handle);
      return TRUE;
    }
    case WM_GETTEXT: {
      Guard held(guiState().lock);
      Window* window = findWindow(handle);
      if (window == nullptr || lParam == 0 || wParam == 0) return 0;
      // The buffer size is capped at 0x7FFFFFFF so it fits the DWORD count.
      return win32::copyTruncatedAnswer(window->text, reinterpret_cast<LPWSTR>(lParam),
                                        static_cast<DWORD>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
      Guard held(guiState().lock);
      Window* window = findWindow(handle);
      return window == nullptr ? 0 : static_cast<LRESULT>(window->text.size());
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before it is matched.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(handle, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(handle, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(handle, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(handle, SW_RESTORE); break;
        case SC_MOVE:
        // Moving and sizing by the mouse are left to the back-end.
        case SC_SIZE: backend().windowDragged(handle, wParam); break;
        default: break;
      }
      return 0;
    default: return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure answers 0.
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

void DragAcceptFiles(HWND handle, BOOL accept) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return;
  if (accept) {
    // Only the flag changes; nothing is sent.
    window->exStyle |= WS_EX_ACCEPTFILES;
  } else {
    window->exStyle &= ~WS_EX_ACCEPTFILES;
  }
}
