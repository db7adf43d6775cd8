// The window host: the part of the windowed build's host that runs the
// windows (GuiSystemHost, gui/desktop/gui_host.h, adds the desktop services). Every
// native-window operation runs on one OS thread, the GUI thread: the thread
// that runs the program becomes it once start-up has made the application
// frame (the first top-level window, hidden unless the profile asks for a
// single window). The host replaces the console host's main loop by a
// message loop, wakes the GUI thread by posting a private message to it,
// runs posted tasks when that message arrives (the loop handles it whether
// or not any window exists), arms its wake-up timer for the earliest held
// window event, registers the window class and destroys the windows at
// shutdown.
//
// Locks: the host lock (a leaf) guards the wake byte and tasks-running
// byte; nothing is posted while it is held. The frame monitors' flag bytes
// are theirs.
#pragma once
#include <atomic>
#include <cstdint>

#include "gui/windows/native_window.h"
#include "platform/host.h"
#include "platform/monitor.h"
#include "win32/gui/gui_types.h"
#include "win32/types.h"

namespace ixo {

// The private message that wakes the GUI thread (WM_USER + 1).
constexpr UINT kWakeMessage = 0x0400 + 1;

// A window class for registerWindowClass; each null member takes the
// default of ordinary windows.
struct WindowClassSpec {
  // Also the title of the resident window; null: "GUI_Window".
  const WCHAR* name = nullptr;
  // Null: the small icon of the resource module, else of the main module.
  HICON icon = nullptr;
  // Null: the arrow.
  HCURSOR cursor = nullptr;
  // Null: the procedure of ordinary windows.
  WNDPROC procedure = nullptr;
};

class WindowHost : public SystemHost {
 public:
  ~WindowHost() override;

  // The console host's tasks, then the held events of every window: due
  // ones reach their readers, and the timer is armed for the earliest one
  // still waiting.
  void runTasks() override;
  // Records the calling thread as the GUI thread; runs the message loop
  // once a frame exists, else the console host's loop.
  void mainLoop() override;
  // Sets the wake byte and posts the wake message to the GUI thread.
  void wake() override;
  bool anyWindowEventDue() override;
  // Destroys every window left in the window table (on the GUI thread).
  void closeAllWindows() override;
  // Makes the application frame and records the calling thread as the GUI
  // thread, before the machine's threads start; from then on other
  // processes find the program's windows in the desktop folder.
  void showStartupFrame() override;

  // Makes the application frame once per process, with the peer (a new
  // one when null) and the settings (a hidden "GUI Application" window
  // when null). Answers the frame-ready monitor, whose flag is set.
  Monitor& showApplicationFrame(WindowPeer* peer, WindowSettings* settings);
  // The GUI thread's loop: until stop, takes a message, handles the wake
  // message, translates and dispatches the rest; then hides the frame,
  // closes its queue and cancels the tasks still queued.
  void messageLoop();
  // What the wake message does: runs the tasks while the wake byte is set,
  // at most 20 times; a later wake-up waits for the next message.
  void handleWake();
  // Registers the class (null: the class of ordinary windows) and records
  // its name as the host property "WindowClassName", which
  // windowClassName answers. Does nothing when the host has a
  // previous-instance handle; a class that exists already serves.
  void registerWindowClass(const WindowClassSpec* spec = nullptr);

  Monitor frameStarted;
  Monitor frameReady;
  // The application frame's peer (counted); null until it exists.
  WindowPeer* framePeer = nullptr;
  // Guarded by the host lock.
  uint8_t tasksRunning = 0;
};

// The windowed host, set by showApplicationFrame just before the frame is
// made; null while there is no frame (and always in the console build).
extern std::atomic<WindowHost*> windowHost;

// The class name of ordinary windows: the host property "WindowClassName",
// or "GUI_Window"; of the process's host, or of the given one.
void windowClassName(TextBuffer& out);
void windowClassName(SystemHost* host, TextBuffer& out);

}  // namespace ixo
