// The input script of end-to-end runs (headless): IXO_INPUT_SCRIPT=<file>
// names a text of steps, one a line, that a thread of the back-end plays
// against the foreground window as a user would, so a program can be
// driven without a display. Blank lines and lines starting with # are
// skipped. Steps:
//   paint             waits until one more window has painted for the
//                     first time than at the paint step before (a new
//                     window or control has appeared)
//   sleep MS          waits MS milliseconds
//   key K, down K, up K
//                     presses and releases, presses, releases key K: a
//                     letter or digit, a virtual-key number, or one of
//                     enter, escape, tab, back, delete, space, left, right,
//                     up, down, home, end, shift, ctrl, alt, f1 to f24
//   type TEXT         the keys of each letter, digit and space of the rest
//                     of the line (Shift for capitals)
//   move X Y, click X Y
//                     moves the pointer to, and clicks the left button at,
//                     the client point (X, Y) of the foreground window
//   size W H          a size-move that leaves the client area W by H
//   drop X Y FILE...  drops the files at the client point
//   close             asks the foreground window to close (WM_CLOSE)
//   tray              clicks the first icon of the tray (waiting up to 5 s
//                     for one to be shown)
// After each step the script waits (at most 5 s) until the target window's
// thread has taken its messages and painted its windows. A step it cannot read ends the script with a
// message on the standard error.
#pragma once
#include "win32/gui/gui_types.h"

namespace win32::gui {

// Starts the script's thread when the setting names a file (once).
void startInputScript();
// Told by the back-end at the end of every paint.
void notePaintForScript(HWND window);

}  // namespace win32::gui
