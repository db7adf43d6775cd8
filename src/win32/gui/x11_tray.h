// The tray on an X display: while a system tray runs (a client owns the
// selection _NET_SYSTEM_TRAY_S<screen>), each icon of the window system's
// tray (tray.h) is shown as a small X window of its own, docked into that
// tray by the freedesktop system-tray protocol (a SYSTEM_TRAY_REQUEST_DOCK
// message to the selection's owner) and embedded by it through XEmbed
// (_XEMBED_INFO asks to be mapped). The icon is drawn scaled to the size the
// tray gives it, its half-transparent and clear pixels left to the tray's
// background, and its tip is the window's _NET_WM_NAME. Presses and
// releases of the first three buttons on it come back as the clicks the
// tray seams give (clickTrayIcon). A tray that starts later (its MANAGER
// message on the root window) gets every icon; one that goes takes them
// with it. Without a tray the icons stay in the window system's record only.
//
// The X thread alone calls it; it reads the tray's icons with the tray's
// own functions, holding nothing.
#pragma once
#include <memory>

#include "win32/gui/gui_types.h"

// Xlib's own names for its connection and events, so its macros stay out.
struct _XDisplay;
union _XEvent;

namespace win32::gui {

class X11Tray {
 public:
  virtual ~X11Tray() = default;
  // Brings the docked icons in line with the tray's icons.
  virtual void sync() = 0;
  // A window was destroyed: its icons leave the tray.
  virtual void windowDestroyed(HWND window) = 0;
  // Handles an event of an icon window or of the tray's coming and going;
  // false for any other event.
  virtual bool handle(_XEvent& event) = 0;
};

// Made before the X thread starts, on the connection it will own.
std::unique_ptr<X11Tray> makeX11Tray(_XDisplay* display);

}  // namespace win32::gui
