// The notification area (tray): icons that windows add, change and remove
// with Shell_NotifyIconW. A tray icon is known by its window and id; it
// keeps a copy of its icon's pixels (the caller may destroy the icon), its
// tip and the message the window receives when the user clicks it
// (wParam the id, lParam the mouse message). An icon whose window is
// destroyed leaves the tray. The headless desktop shows nothing: tests and
// the input script read the tray and click its icons through the seams
// below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/gui/gui_types.h"
#include "win32/gui/icons.h"

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
static_assert(sizeof(NOTIFYICONDATAW) == 952, "the size callers announce in cbSize");

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

// NIM_ADD adds an icon (FALSE when the window already has one of that id),
// NIM_MODIFY changes the parts uFlags names, NIM_DELETE removes it (both
// FALSE when there is none). FALSE with ERROR_INVALID_PARAMETER for another
// cbSize or message, ERROR_INVALID_WINDOW_HANDLE for no such window, and
// ERROR_INVALID_ICON_HANDLE when adding or changing with an hIcon (and
// NIF_ICON) that is no icon.
// A tip is read up to its NUL, at most 127 units.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace win32::gui {

// Test seams.
struct TrayIconView {
  HWND window = nullptr;
  UINT id = 0;
  // 0 without NIF_MESSAGE.
  UINT callbackMessage = 0;
  std::u16string tip;
  // A copy of the icon shown; width 0 without one.
  IconView icon;
};
// The tray's icons in the order they were added.
std::vector<TrayIconView> trayIcons();
// Posts the icon's callback message as a click of the user would: wParam
// the id, lParam the mouse message. FALSE when there is no such icon or it
// has no callback message.
BOOL clickTrayIcon(HWND window, UINT id, UINT mouseMessage);
// Empties the tray.
void resetTray();

}  // namespace win32::gui
