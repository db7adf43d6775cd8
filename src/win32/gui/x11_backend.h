// The X11 back-end: the window system's top-level windows shown as windows
// of an X server. Each visible top-level window is one X window the size of
// its client area (the window manager draws the frame, around the place
// asked for: every place asked is the client area's own, static gravity),
// filled from the backing stores of the window and its visible children; the title goes to
// _NET_WM_NAME (UTF-8) and WM_NAME (Latin-1), pop-ups without a caption ask
// for no decorations (_MOTIF_WM_HINTS), topmost and maximized windows say so
// in _NET_WM_STATE, and minimized ones are iconified. Drawing sends only
// the rectangle the backing stores noted as changed. A window the program
// activates asks for the keyboard focus. Back from the server come input
// (keys through x11_keys.h, buttons, moves and wheel turns),
// WM_DELETE_WINDOW as WM_CLOSE, focus as activation (the focus changes the
// program's own activations cause come back late and are no news), the
// server's moves and sizes as the window's own (a ConfigureNotify another
// client sends only makes the back-end ask the server), the window
// manager's iconifying and restoring
// as minimizing and restoring, its work area (_NET_WORKAREA), and
// exposures, which are repainted from the backing store without a WM_PAINT.
// A window is white where its backing store was never drawn (its X
// background too), so no black shows before its first paint. Buttons,
// moves and crossings are measured from the window they came on, as the
// server's word of a window manager's move may come after them. The pointer
// crossing a window's edge moves it as a motion does, and leaving for a
// window not ours says so (input.h deliverCrossing), so it is known to be
// outside once it left every window, also where another program's window
// covers ours; a grab taking the pointer is no crossing. A click on a
// window that is not the active one activates it, as a window manager may
// not. When the window manager drags a window (WM_SYSCOMMAND SC_MOVE,
// SC_SIZE; one that lists _NET_WM_MOVERESIZE) it holds the pointer, so the
// drag's end is found by watching the pointer's buttons, whose place is
// asked as the window moves, measured from the window it drags: the window
// hears WM_ENTERSIZEMOVE as the drag starts and WM_EXITSIZEMOVE once no
// button is held, and the buttons' key state follows them. Pointer input
// that reaches our windows meanwhile (a tiling window manager lists the
// drag but leaves a tiled window and the pointer alone) is the drag's while
// a button is held, as Win32's move loop takes it, and the last button's
// release ends the drag; input with no button held comes after the drag's
// end. Without such a window manager the X thread runs the drag itself,
// grabbing the pointer and keyboard, until the button's release (which the
// drag takes) or Escape (which puts the window back).
// GetAsyncKeyState asks the server for the whole display's keys and
// buttons (Backend::keyDown).
// Every shown window has the current
// cursor (x11_cursors.h), its class icons as _NET_WM_ICON (x11_icons.h),
// and, when it has an owner or is a dialog (WS_EX_DLGMODALFRAME), says so
// with WM_TRANSIENT_FOR and _NET_WM_WINDOW_TYPE_DIALOG; a disabled window's
// close button does nothing. The CLIPBOARD selection is x11_selection.h's:
// the thread hands it the selection's events first.
//
// One thread owns the connection and alone calls Xlib. Other threads hand it
// work through a request list under a mutex, and an eventfd wakes its poll
// loop; no thread waits for it, except to see it end (Backend::stop) and
// for a key state's answer, bounded, while running what is sent to it. It
// reads the window system's state under the window system's lock and calls
// into the window system (input, activation, SetWindowPos, PostMessageW)
// holding nothing of its own, as any thread may.
//
// Every event and property from the server is outside input: client
// messages and properties are checked for their type, format and atom,
// sizes for being positive, coordinates clamped as the window system keeps
// them and the work area cut to the screen.
#pragma once
#include "win32/gui/backend.h"

namespace win32::gui {

// Opens the display DISPLAY names and starts the thread that owns it; null
// when it cannot be opened or its default visual is not true colour.
Backend* makeX11Backend();

}  // namespace win32::gui
