#include "gui/desktop/gui_host.h"

#include "gui/desktop/clipboard.h"
#include "gui/desktop/resident_window.h"
#include "gui/desktop/splash_screen.h"
#include "win32/gui/gui.h"

namespace ixo {

GuiSystemHost::GuiSystemHost()
    : arrowCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW))),
      waitCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT))) {
  // Without a splash screen to watch (this process's: another's says
  // nothing of this start), the hourglass shows that the program is
  // starting, until its first window or message box closes the splash.
  if (!splashScreenShown()) SetCursor(waitCursor);
}

Clipboard* GuiSystemHost::openClipboard(bool& unsupported) {
  unsupported = false;
  if (framePeer == nullptr || framePeer->window == nullptr) return nullptr;
  return Clipboard::open(framePeer->window->getHwnd());
}

bool GuiSystemHost::runResident(bool create, bool* existed) { return runResidentWindow(*this, create, existed); }

bool GuiSystemHost::quitResident(bool post) { return quitResidentWindow(*this, post); }

bool GuiSystemHost::closeSplash() {
  if (splashClosed.exchange(true)) return false;
  SetCursor(arrowCursor);
  return closeSplashScreen();
}

}  // namespace ixo
