// Back-ends show windows and supply input; the window system itself, and the
// pixels of every window, are the same whichever is chosen. The headless
// back-end has a logical 1024 x 768 screen whose work area is the whole
// screen, shows nothing, and receives input only through the test seams.
// The X11 back-end (win32/gui/x11_backend.h), which both builds register,
// shows the same windows on an X server.
//
// The choice is made once, at the first window call: IXO_HEADLESS=1 forces
// the headless back-end; without DISPLAY it is the default; with DISPLAY set
// it is the display back-end the program registered, when one was and its
// display opens, and headless otherwise.
//
// IXO_SCREENSHOT=<file> (headless): a window's client area is written to
// the file as a binary PPM (P6) when the program above asks for it
// (writeScreenshot); it shows what a program draws without a display.
//
// IXO_INPUT_SCRIPT=<file>: input played against the windows as a user
// would (win32/gui/input_script.h).
#pragma once
#include "win32/gui/gui_types.h"

namespace win32::gui {

enum class BackendKind { headless, display };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind kind() const = 0;
  virtual SIZE screenSize() const = 0;
  // The screen's resolution in dots per inch (LOGPIXELSX and LOGPIXELSY).
  virtual int dpi() const = 0;
  virtual RECT workArea() const = 0;
  // Told after a window's visibility, rectangle, pixels or class icons changed, so a
  // display can show it; called without the window system's lock held.
  virtual void windowChanged(HWND window) = 0;
  // Told when drawing through a window's device context ended (ReleaseDC,
  // EndPaint) or a destroyed child uncovered part of it, so a display can
  // resend what its backing stores noted; without the lock held.
  virtual void windowDrawn(HWND window) = 0;
  // Told when drawing through a device context that stays open (a window's
  // Graphics keeps its GetDC for its whole life) first changed a window's
  // pixels since a display last took them, so a display can show them
  // within a frame's time; further drawing before that costs nothing more.
  // Without the window system's lock or the window's pixel lock held.
  virtual void windowDrawnSoon(HWND window) = 0;
  // Told when a window's paint ended (EndPaint), without the lock held.
  virtual void windowPainted(HWND window) = 0;
  virtual void windowDestroyed(HWND window) = 0;
  // Told when the program made a top-level window the active one
  // (SetActiveWindow, SetForegroundWindow, SetFocus), so a display can give
  // it the keyboard focus; without the lock held.
  virtual void windowActivated(HWND window) = 0;
  // Told after the current cursor (SetCursor) changed, without the lock
  // held.
  virtual void cursorChanged() = 0;
  // Default processing of WM_SYSCOMMAND SC_MOVE or SC_SIZE (the command
  // with its low bits, which say how): the user moves or sizes the window
  // with the pointer. The window's own thread, without the lock held.
  virtual void windowDragged(HWND window, WPARAM command) = 0;
  // Whether the key or button (a virtual key) is down on the whole display
  // at the moment, whichever program's window has the input: 1 or 0; -1
  // when the back-end cannot tell, and the desktop's own key state
  // answers. Any thread, without the lock held.
  virtual int keyDown(int virtualKey) = 0;
  // Sounds the display's bell (MessageBeep); from any thread.
  virtual void bell() = 0;
  // Told after the tray's icons changed (Shell_NotifyIconW), so a display
  // can show them; without any lock held.
  virtual void trayChanged() = 0;
  // Ends the back-end's own threads, waiting at most waitMillis for them:
  // true when none runs any more. Nothing is shown after it. A process
  // that returns from main calls it first, so that no such thread is
  // inside a library or the window system while the exit tears them down.
  virtual bool stop(int waitMillis) = 0;
};

// Makes a display back-end, or answers null when its display cannot be
// used. A program that has one registers it before its first window call.
using DisplayBackendMaker = Backend* (*)();
void registerDisplayBackend(DisplayBackendMaker maker);

// The file IXO_SCREENSHOT names when the headless back-end runs, else
// null.
const char* screenshotFile();
// Writes the window's client area to screenshotFile(); false (with a line
// on standard error) when it cannot be written or there is no such window.
bool writeScreenshot(HWND window);

// Which back-end the environment asks for (the rule above).
BackendKind chooseBackendKind();
// The back-end, chosen at the first call.
Backend& backend();
// Stops the back-end when one was chosen (Backend::stop); true when none
// was.
bool stopBackend(int waitMillis);

}  // namespace win32::gui
