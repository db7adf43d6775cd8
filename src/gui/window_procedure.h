// The window procedure of every ordinary window (the application frame and
// the windows the language side opens). On the GUI thread it runs the
// host's tasks on the wake message and turns the window system's messages
// into events in the window's event queue: paints, resizes, activation and
// close requests. A message for a window that has no peer in the window
// table gets default processing and makes no event.
#pragma once
#include "win32/types.h"

namespace ixo {

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ixo
