/*
 * Keeps each window's update rectangle and erase flag under the window system's lock, and hands
 * out device contexts for windows. InvalidateRect grows the rectangle and wakes the owner's queue,
 * while ValidateRect and BeginPaint shrink or clear it. UpdateWindow and BeginPaint send WM_PAINT
 * and WM_ERASEBKGND with the lock released and look the window up again afterwards. GetDC,
 * GetWindowDC and ReleaseDC create and free context handles, and EndPaint and ReleaseDC tell the
 * back-end that drawing has happened.
 */
#include "win32/gui/paint.h"

#include <cstring>

#include "win32/errors.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gui/backend.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"

namespace win32::gui {

namespace {

RECT clientArea(const Window& window) {
  RECT client = clientRectInParent(window);
  // Client coordinates: origin at 0,0 and the size of the client rectangle.
  return RECT{0, 0, width(client), height(client)};
}

void invalidate(Window& window, const RECT* rect, bool erase) {
  RECT all = clientArea(window);
  // A rectangle reaching past the client area is clipped to it. One wholly outside adds nothing
  // and wakes no queue.
  RECT added = rect == nullptr ? all : intersect(*rect, all);
  if (isEmpty(added)) return;
  window.update = unite(window.update, added);
  // An erase request stays set until BeginPaint or ValidateRect clears it.
  window.erase = window.erase || erase;
  wakeQueue(*window.queue);
}

// What remains of an area after taking a rectangle away, kept as one
// rectangle: the area shrinks only when the rectangle covers it whole or
// cuts off one side across its full width or height.
RECT subtract(const RECT& area, const RECT& taken) {
  RECT overlap = intersect(area, taken);
  if (isEmpty(overlap)) return area;
  bool fullWidth = overlap.left == area.left && overlap.right == area.right;
  bool fullHeight = overlap.top == area.top && overlap.bottom == area.bottom;
  if (fullWidth && fullHeight) return RECT{};
  RECT rest = area;
  if (fullWidth && overlap.top == area.top) {
    // Area {0,0,100,50} less {0,0,100,20} overlaps across the full width at the top, leaving
    // {0,20,100,50}. Less {10,10,20,20}, it overlaps neither way, and the area comes back whole.
    rest.top = overlap.bottom;
  } else if (fullWidth && overlap.bottom == area.bottom) {
    rest.bottom = overlap.top;
  } else if (fullHeight && overlap.left == area.left) {
    rest.left = overlap.right;
  } else if (fullHeight && overlap.right == area.right) {
    rest.right = overlap.left;
  }
  return rest;
}

HDC makeDeviceContext(HWND window, bool wholeWindow) {
  {
    Guard held(guiState().lock);
    // Only the check needs the lock. A null window stands for the screen and is not looked up.
    if (window != nullptr && findWindow(window) == nullptr) return nullptr;
  }
  auto context = std::make_shared<gdi::DeviceContext>();
  context->window = window;
  context->wholeWindow = wholeWindow;
  return gdi::issueContext(std::move(context));
}

}  // namespace

}  // namespace win32::gui

using namespace win32::gui;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  GuiState& state = guiState();
  Guard held(state.lock);
  if (window == nullptr) {
    for (const auto& slot : state.slots) {
      if (slot.object != nullptr && slot.kind == HandleKind::window) {
        auto& record = static_cast<Window&>(*slot.object);
        // Each live window is invalidated whole; the rect argument plays no part here.
        if (record.alive) invalidate(record, nullptr, erase);
      }
    }
    return TRUE;
  }
  Window* record = findWindow(window);
  if (record == nullptr) return FALSE;
  invalidate(*record, rect, erase);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  Guard held(guiState().lock);
  Window* record = findWindow(window);
  if (record == nullptr) return FALSE;
  record->update = rect == nullptr ? RECT{} : subtract(record->update, *rect);
  if (isEmpty(record->update)) {
    // An emptied area is reset to all zeros and its erase request dropped, so both read as nothing
    // pending.
    record->update = RECT{};
    record->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  Guard held(guiState().lock);
  Window* record = findWindow(window);
  if (record == nullptr) return FALSE;
  if (rect != nullptr) *rect = record->update;
  return !isEmpty(record->update);
}

BOOL UpdateWindow(HWND window) {
  bool paint;
  {
    Guard held(guiState().lock);
    Window* record = findWindow(window);
    if (record == nullptr) return FALSE;
    // Decided under the lock and sent after it is released, so the window procedure runs without
    // it held.
    paint = !isEmpty(record->update) && isVisibleOnScreen(*record);
  }
  if (paint) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (paint == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  HDC context = GetDC(window);
  if (context == nullptr) return nullptr;
  bool erase;
  {
    Guard held(guiState().lock);
    Window* record = findWindow(window);
    if (record == nullptr) return nullptr;
    // The flag is taken and cleared under the lock; the message goes out only after the lock is
    // released.
    erase = record->erase;
    record->erase = false;
  }
  bool erased = erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0) != 0;
  std::memset(paint, 0, sizeof *paint);
  paint->hdc = context;
  // fErase asks the painter to erase when an erase was requested and the handler returned 0.
  paint->fErase = erase && !erased;
  Guard held(guiState().lock);
  // The window may have gone while WM_ERASEBKGND was handled, so it is looked up again.
  Window* record = findWindow(window);
  if (record == nullptr) return nullptr;
  paint->rcPaint = record->update;
  // Handing out the rectangle validates it; the erase flag was already cleared above.
  record->update = RECT{};
  return context;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  ReleaseDC(window, paint->hdc);
  // The back-end hears that painting finished after the context has been released.
  backend().windowPainted(window);
  return TRUE;
}

HDC GetDC(HWND window) { return makeDeviceContext(window, false); }

HDC GetWindowDC(HWND window) { return makeDeviceContext(window, true); }

int ReleaseDC(HWND, HDC dc) {
  HWND drawnOn;
  {
    Guard held(guiState().lock);
    auto* context = static_cast<win32::gdi::DeviceContext*>(findObject(dc, HandleKind::deviceContext));
    // Memory contexts go with DeleteDC.
    if (context == nullptr || context->memory) return 0;
    // The window is noted before the handle is freed, and the back-end is told only once the lock
    // is released.
    drawnOn = context->window;
    freeHandle(dc);
  }
  // What was drawn shows now, not at the window's next change.
  if (drawnOn != nullptr) backend().windowDrawn(drawnOn);
  return 1;
}
