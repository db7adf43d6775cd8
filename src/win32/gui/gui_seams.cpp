/*
 * Test-only entry points that drive the window system from outside its usual callers. Each looks
 * its handle up under the window system's lock and fails if the window is gone. The lock is
 * released before any sending, posting, sizing or destroying, which run window procedures. The
 * pixel functions hold the window's record by shared pointer, take the store area from storeArea
 * first, then lock the backing store on its own mutex.
 */
#include "win32/gui/gui_seams.h"

#include <algorithm>

#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"

namespace win32::gui {

namespace {

// The part of a window's backing store that is its client area, or all of
// it (the window's lock not held).
RECT storeArea(HWND handle, bool wholeWindow) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  // An empty rectangle for no window, so callers copy or write nothing.
  if (window == nullptr) return RECT{};
  if (wholeWindow) return RECT{0, 0, width(window->rect), height(window->rect)};
  RECT client = clientRectInParent(*window);
  // The store starts at the window's top-left corner, so the client area is offset by its distance
  // from the window rectangle. Window (100,50)-(300,250) with client (104,80)-(296,246) gives {4,
  // 30, 196, 196}.
  LONG dx = client.left - window->rect.left;
  LONG dy = client.top - window->rect.top;
  return RECT{dx, dy, dx + width(client), dy + height(client)};
}

}  // namespace

BOOL injectInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard held(guiState().lock);
  if (findWindow(window) == nullptr) return FALSE;
  // The key state is noted before queuing, under the same lock.
  noteInput(guiState().keys, message, wParam);
  return queueInput(window, message, wParam, lParam);
}

BOOL dropFiles(HWND handle, POINT client, const std::vector<std::u16string>& files) {
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    if (window == nullptr || !(window->exStyle & WS_EX_ACCEPTFILES)) return FALSE;
  }
  HDROP drop = addTestDrop(TestDrop{client, files});
  // The drop is registered first so its handle can travel in wParam; if posting fails, DragFinish
  // releases it, since no receiver will.
  if (PostMessageW(handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) return TRUE;
  DragFinish(drop);
  return FALSE;
}

void runSizeMove(HWND handle, const std::vector<SIZE>& clientSizes) {
  SendMessageW(handle, WM_ENTERSIZEMOVE, 0, 0);
  for (SIZE size : clientSizes) {
    RECT outer{0, 0, size.cx, size.cy};
    {
      Guard held(guiState().lock);
      Window* window = findWindow(handle);
      // If the window goes away mid-run, this returns without sending WM_EXITSIZEMOVE.
      if (window == nullptr) return;
      RECT insets = frameInsets(window->style, window->exStyle);
      // Client size plus the frame insets of the current styles gives the outer size that
      // SetWindowPos takes. A 200x100 client with insets 8, 31, 8, 8 becomes 216x139.
      outer = RECT{0, 0, size.cx + insets.left + insets.right, size.cy + insets.top + insets.bottom};
    }
    SetWindowPos(handle, nullptr, 0, 0, outer.right, outer.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SendMessageW(handle, WM_EXITSIZEMOVE, 0, 0);
}

bool readPixels(HWND handle, Pixels& out, bool wholeWindow) {
  std::shared_ptr<Window> window = windowRecord(handle);
  if (window == nullptr) return false;
  RECT area = storeArea(handle, wholeWindow);
  std::lock_guard<std::mutex> pixels(window->pixels.lock());
  area = intersect(area, RECT{0, 0, window->pixels.width(), window->pixels.height()});
  out.width = width(area);
  out.height = height(area);
  out.pixels.clear();
  for (LONG y = area.top; y < area.bottom; y++) {
    const uint32_t* row = window->pixels.row(y);
    out.pixels.insert(out.pixels.end(), row + area.left, row + area.right);
  }
  return true;
}

bool writePixels(HWND handle, int x, int y, const Pixels& source) {
  std::shared_ptr<Window> window = windowRecord(handle);
  if (window == nullptr) return false;
  RECT client = storeArea(handle, false);
  std::lock_guard<std::mutex> pixels(window->pixels.lock());
  RECT target = intersect(RECT{client.left + x, client.top + y, client.left + x + source.width,
                               client.top + y + source.height},
                          intersect(client, RECT{0, 0, window->pixels.width(), window->pixels.height()}));
  for (LONG row = target.top; row < target.bottom; row++) {
    for (LONG column = target.left; column < target.right; column++) {
      // The source position is the store position minus the client origin and (x, y): client left
      // 4, x 10 and store column 14 read source column 0.
      window->pixels.row(row)[column] = source.at(column - client.left - x, row - client.top - y);
    }
  }
  window->pixels.noteChanged(target);
  return true;
}

size_t windowCount() {
  GuiState& state = guiState();
  Guard held(state.lock);
  // Counts slots that hold a live window; slots of other handle kinds are skipped.
  return static_cast<size_t>(std::count_if(state.slots.begin(), state.slots.end(), [](const GuiState::Slot& slot) {
    return slot.object != nullptr && slot.kind == HandleKind::window;
  }));
}

void resetWindowSystem() {
  std::vector<HWND> own;
  {
    Guard held(guiState().lock);
    // The list is copied, since DestroyWindow changes it and runs after the lock is released.
    if (ThreadQueue* queue = existingCurrentQueue()) own = queue->windows;
  }
  for (HWND window : own) DestroyWindow(window);
  GuiState& state = guiState();
  Guard held(state.lock);
  // Classes that still have windows, such as those of other threads, stay registered.
  std::erase_if(state.classes, [](const auto& windowClass) { return windowClass->windows == 0; });
  // Looked up again, because the lock was released while the windows were destroyed.
  if (ThreadQueue* queue = existingCurrentQueue()) {
    queue->timers.clear();
    queue->posted.clear();
    queue->input.clear();
    queue->quit = false;
  }
  state.keys.fill(0);
  if (ThreadQueue* queue = existingCurrentQueue()) queue->keys.fill(0);
  state.capture = nullptr;
  state.foreground = nullptr;
  state.cursor = nullptr;
  state.pointer = POINT{0, 0};
}

}  // namespace win32::gui
