// Activation, keyboard focus and mouse capture. The headless desktop has one
// foreground window for the process; each thread's queue has its own active
// window and focus window (a thread only sees its own through GetFocus and
// GetActiveWindow). A change sends WM_ACTIVATE (WA_INACTIVE to the window
// that loses it, lParam the other window) and WM_KILLFOCUS and WM_SETFOCUS;
// messages for windows of other threads are queued without waiting
// (SendNotifyMessageW), so activation never blocks on another thread. When
// the foreground window is hidden or destroyed, no window is active until
// one is activated again.
#pragma once
#include "win32/gui/gui_types.h"

// Raises the window to the top of its z-order band and activates it.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Activates a top-level window of the calling thread; answers the thread's
// previous active window.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// A window of the calling thread, or null to take the focus away. Answers
// the previous focus; null with ERROR_WINDOW_OF_OTHER_THREAD for a window
// of another thread.
HWND SetFocus(HWND window);
HWND GetFocus();
// Mouse input goes to the capturing window wherever the pointer is.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
