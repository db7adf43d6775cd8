// The EDIT control: a child window that holds a text the user edits with
// the keyboard. Its class "EDIT" is the system's, there without being
// registered. The text is the window's text (WM_SETTEXT, WM_GETTEXT and
// GetWindowTextW read and write it); the control keeps a caret, a
// selection running from an anchor to the caret, a font and a password
// character, and answers:
//   - characters (WM_CHAR): a printable character replaces the selection
//     (ES_UPPERCASE and ES_LOWERCASE fold ASCII letters); Backspace (8)
//     removes the selection or the character before the caret; Enter (13)
//     starts a new line (CR LF) only in an ES_MULTILINE control with
//     ES_WANTRETURN; other control characters are ignored;
//   - keys (WM_KEYDOWN): Left and Right move the caret by one character,
//     Home and End to the start and end of its line, Up and Down to the
//     same column of the line above and below (multi-line only), Delete
//     removes the selection or the character after the caret; Shift held
//     extends the selection instead of collapsing it;
//   - EM_SETSEL (start, end; -1 for the end of the text), EM_GETSEL,
//     EM_SETPASSWORDCHAR (ES_PASSWORD starts with '*'), EM_GETPASSWORDCHAR,
//     WM_SETFONT, WM_GETFONT; a click takes the focus.
// It paints a white field with its text (the password character in its
// place) line by line in its font. Everything runs on the control's owner
// thread, through its window procedure, which subclassing may replace.
#pragma once
#include <memory>

#include "win32/gui/gui_types.h"

constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_WANTRETURN = 0x1000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;

namespace win32::gui {

struct WindowClass;
// The class record of "EDIT", made for the window system's class list the
// first time a window of it is made.
std::shared_ptr<WindowClass> editControlClass();

}  // namespace win32::gui
