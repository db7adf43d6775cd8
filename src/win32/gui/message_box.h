// The message box as a window of the window system, for a back-end that
// shows windows: a small modal window of the system's dialog class, centred
// on its owner (on the work area without one), with the text line by line
// above a row of buttons, all drawn into its backing store with the
// stand-in's own drawing. The buttons by type: MB_OK, MB_OKCANCEL,
// MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO and MB_RETRYCANCEL (any
// other type is MB_OK). The first button has the focus; Tab and Shift+Tab
// move it, Enter answers the focused button, a click answers the button it
// is released on. Escape and the close button answer the type's Cancel
// button, else its No, else OK when that is the only one; with Abort, Retry
// and Ignore they do nothing. An icon flag sounds the matching beep.
//
// The box runs its loop on the calling thread, dispatching that thread's
// messages, while the thread's other top-level windows are disabled (input
// for them is dropped); they are enabled again before the box goes, and the
// owner is activated. A WM_QUIT ends the loop early and is posted again for
// the caller's own loop; the box then answers as Escape would (or with its
// first button).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win32/gui/gui_types.h"

namespace win32::gui {

struct WindowClass;

// The name and record of the system's dialog class, which the window
// system's class list takes at its first use.
inline constexpr char16_t messageBoxClassName[] = u"#32770";
std::shared_ptr<WindowClass> messageBoxClass();

int runMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);

// Test seam: a box's buttons, left to right, with their rectangles in
// client coordinates; false for a window that is no message box.
struct MessageBoxButton {
  int id;
  RECT rect;
};
bool messageBoxButtons(HWND box, std::vector<MessageBoxButton>& out);

}  // namespace win32::gui
