// Keyboard state and the routing of input that a back-end delivers. The
// desktop keeps the key state of the moment (a back-end reports key
// transitions and button presses here); GetAsyncKeyState reads it, or asks
// the display back-end, which sees the keys and buttons that other
// programs' windows receive too. Each thread keeps the state as of the
// last input message it took from its queue (GetKeyState reads it, so a
// window procedure sees the modifiers that were down when its key or click
// happened, not those of later input).
//
// Keyboard input goes to the focus window of the foreground window's thread
// (to the foreground window when that thread has no focus), mouse input to
// the capturing window, else to the window under the pointer when the point
// lies in its client area, in client coordinates. Input for a window that
// is disabled (WS_DISABLED on it or on a parent) is dropped. Input joins the owner
// thread's input messages (message_queue.h), where mouse moves coalesce.
#pragma once
#include "win32/gui/gui_types.h"

// 0x8000 while the key is down; bit 0x1 toggles at each press. A thread
// that has no queue reads the desktop's state.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

namespace win32::gui {

// What a back-end calls. A key transition with its virtual key; the alt key
// held turns keys into WM_SYSKEYDOWN and WM_SYSKEYUP. Answers whether a
// window received it.
bool deliverKey(int virtualKey, bool down);
// A pointer event at a screen point: WM_MOUSEMOVE, a button message, or
// WM_MOUSEWHEEL with its delta (whose point stays in screen coordinates, as
// on Win32). Answers whether a window received it.
bool deliverMouse(UINT message, POINT screen, int wheelDelta = 0);
// The pointer crossed a window's edge at a screen point: onto another
// program's window or the desktop (`elsewhere`), or onto one of ours. While
// it is elsewhere, WindowFromPoint of its place answers none of our windows
// and its moves reach only a capturing window. A move as deliverMouse's.
bool deliverCrossing(POINT screen, bool elsewhere);
// The pointer's place while another client holds it (a window manager
// dragging a window), so that none of its moves reach us: no input.
void notePointer(POINT screen);
// The buttons held (MK_LBUTTON, MK_MBUTTON, MK_RBUTTON) after their
// releases went elsewhere: a window manager that dragged the window held
// the pointer. The desktop's key state and that of the window's thread,
// which on Win32 the drag's own loop keeps in step, note the others up.
void followHeldButtons(HWND window, WPARAM held);

}  // namespace win32::gui
