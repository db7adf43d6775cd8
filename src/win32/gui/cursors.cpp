/*
 * Hands out one handle per system cursor or icon, kept by kind and identifier in
 * GuiState.systemObjects and issued on first load; only identifiers in the two lists load.
 * SetCursor, GetCursorPos and SetCursorPos keep the process-wide cursor and pointer position under
 * the GUI lock, and the backend is told only when the cursor actually changes.
 */
#include "win32/gui/cursors.h"

#include <algorithm>

#include "win32/errors.h"
#include "win32/gui/backend.h"
#include "win32/gui/window_system.h"

namespace win32::gui {

namespace {

constexpr uintptr_t systemCursors[] = {IDC_ARROW,   IDC_IBEAM,   IDC_WAIT,   IDC_CROSS,  IDC_UPARROW,
                                       IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                                       IDC_NO,      IDC_HAND,    IDC_APPSTARTING};
constexpr uintptr_t systemIcons[] = {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION};

template <typename List, typename Value>
bool listed(const List& list, Value value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// The one handle of a system object, made at its first use.
HANDLE systemObject(HandleKind kind, uintptr_t id) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // The kind goes in the bits above 32 and the identifier in the low bits, so kind 2 with
  // identifier 5 gives the key 0x200000005.
  uintptr_t key = static_cast<uintptr_t>(kind) << 32 | id;
  auto found = state.systemObjects.find(key);
  if (found != state.systemObjects.end()) return found->second;
  auto object = std::make_shared<SystemObject>();
  object->id = id;
  HANDLE handle = issueHandle(kind, object);
  // A failed issue is not cached, so the next load tries again.
  if (handle != nullptr) state.systemObjects[key] = handle;
  return handle;
}

HANDLE loadSystemImage(LPCWSTR name, HandleKind kind) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // String names are rejected, and only identifiers in the list for the requested kind are known.
  bool known = IS_INTRESOURCE(name) && (kind == HandleKind::cursor ? listed(systemCursors, id) : listed(systemIcons, id));
  if (!known) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  return systemObject(kind, id);
}

}  // namespace

}  // namespace win32::gui

using namespace win32::gui;

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) { return loadSystemImage(name, HandleKind::cursor); }

HICON LoadIconW(HINSTANCE, LPCWSTR name) { return loadSystemImage(name, HandleKind::icon); }

HCURSOR SetCursor(HCURSOR cursor) {
  GuiState& state = guiState();
  HCURSOR previous;
  {
    Guard held(state.lock);
    // Both cursor and icon handles are accepted; null is accepted and clears the cursor.
    if (cursor != nullptr && findObject(cursor, HandleKind::cursor) == nullptr &&
        findObject(cursor, HandleKind::icon) == nullptr) {
      return SetLastError(ERROR_INVALID_CURSOR_HANDLE), nullptr;
    }
    previous = state.cursor;
    state.cursor = cursor;
  }
  // The backend is told after the lock is released, and only when the handle changed.
  if (previous != cursor) backend().cursorChanged();
  return previous;
}

HCURSOR GetCursor() {
  Guard held(guiState().lock);
  return guiState().cursor;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  *point = guiState().pointer;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  SIZE screen = backend().screenSize();
  Guard held(guiState().lock);
  // Clamped to the screen: on a 1024x768 screen, (2000,-5) becomes (1023,0).
  guiState().pointer = POINT{std::clamp(x, 0, screen.cx - 1), std::clamp(y, 0, screen.cy - 1)};
  return TRUE;
}
