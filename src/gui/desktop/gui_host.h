// The host of the windowed build: the window host (gui/windows/window_host.h) with
// the desktop services over it: the clipboard opened on the application
// frame, the resident window, and the splash screen with the start-up
// hourglass.
#pragma once
#include <atomic>

#include "gui/windows/window_host.h"
#include "win32/types.h"

namespace ixo {

class GuiSystemHost : public WindowHost {
 public:
  GuiSystemHost();

  // Opens the clipboard on the application frame; null without a frame or
  // while another thread holds the clipboard.
  Clipboard* openClipboard(bool& unsupported) override;
  // The resident window (gui/desktop/resident_window.h).
  bool runResident(bool create, bool* existed) override;
  bool quitResident(bool post) override;
  // Closes the splash screen (gui/desktop/splash_screen.h) and puts the arrow in
  // the start-up hourglass's place, the first time only: later calls
  // touch neither.
  bool closeSplash() override;

  // Loaded by the constructor, which shows the hourglass while no splash
  // screen shows that the program starts.
  const HCURSOR arrowCursor;
  const HCURSOR waitCursor;
  std::atomic<bool> splashClosed{false};
};

}  // namespace ixo
