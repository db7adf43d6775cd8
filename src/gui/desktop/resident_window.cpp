#include "gui/desktop/resident_window.h"

#include "gui/windows/window_host.h"
#include "platform/system_services.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

constexpr int kResidentSize = 100;

// Registers the resident class through the host, which records its name
// as the window class of the process; answers that name.
void registerResidentClass(GuiSystemHost& host, TextBuffer& className) {
  WindowClassSpec spec;
  spec.name = host.hostText.text();
  spec.procedure = residentWindowProc;
  host.registerWindowClass(&spec);
  windowClassName(&host, className);
}

// The thread's messages until WM_QUIT (or a failing read).
void pumpUntilQuit() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

LRESULT residentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) PostMessageW(window, WM_QUIT, 0, 0);
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND findResidentWindow(SystemHost& host) {
  WideView text = host.hostText.view();
  return findTopLevelWindow(text, text);
}

bool runResidentWindow(GuiSystemHost& host, bool keep, bool* found) {
  HWND resident = findResidentWindow(host);
  if (found != nullptr) *found = resident != nullptr;
  if (!keep) return resident != nullptr && PostMessageW(resident, WM_QUIT, 0, 0);
  if (resident != nullptr) return true;
  TextBuffer className;
  registerResidentClass(host, className);
  const WCHAR* name = className.text();
  HWND window = CreateWindowExW(0, name, name, WS_CAPTION, 0, 0, kResidentSize, kResidentSize, nullptr, nullptr,
                                host.instance, nullptr);
  // Without a window that others can find, nobody could ask this machine
  // to quit: it ends here. Published after the window exists, so whoever
  // sees the socket finds the window.
  if (window == nullptr) return false;
  if (!win32::gui::publishDesktopWindows()) {
    DestroyWindow(window);
    return false;
  }
  // The start-up hourglass gives way while the splash is up; afterwards
  // the cursor is the program's.
  if (!host.splashClosed) SetCursor(host.arrowCursor);
  pumpUntilQuit();
  if (IsWindow(window)) DestroyWindow(window);
  win32::gui::unpublishDesktopWindows();
  return true;
}

bool quitResidentWindow(SystemHost& host, bool post) {
  HWND resident = findResidentWindow(host);
  if (resident == nullptr) return false;
  if (!post) return true;
  PostMessageW(resident, WM_QUIT, 0, 0);
  return false;
}

}  // namespace ixo
