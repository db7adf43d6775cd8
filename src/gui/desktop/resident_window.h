// The resident machine: a process started with "--" keeps a hidden
// top-level window whose class name and title are both the host text and
// pumps its messages until the window is closed or another process posts
// WM_QUIT to it; a process started with "-" finds that window (in the
// desktop folder, when it belongs to another process) and asks it to quit.
#pragma once
#include "gui/desktop/gui_host.h"
#include "platform/host.h"
#include "win32/types.h"

namespace ixo {

// Closing the resident window ends the loop: WM_CLOSE posts WM_QUIT to it
// before default processing.
LRESULT residentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The resident window of any process of the user, or null.
HWND findResidentWindow(SystemHost& host);
// keep set: when there is no resident window, registers its class through
// the host (so "WindowClassName" names it), makes the window (published
// for other processes), puts the arrow in the hourglass's place while the
// splash is up, and runs its loop; answers false when it cannot be made.
// keep clear: posts WM_QUIT to the resident window and answers whether
// there was one. *found (when given) says whether one existed.
bool runResidentWindow(GuiSystemHost& host, bool keep, bool* found);
// None: false. Found: true, or with post, WM_QUIT posted and false.
bool quitResidentWindow(SystemHost& host, bool post);

}  // namespace ixo
