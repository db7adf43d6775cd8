/*
 * Keeps the notification area as a list of icons, each known by window and id, behind its own
 * mutex. Shell_NotifyIconW checks its arguments and resolves the icon handle under the window
 * system's lock first. It then edits the list under the tray lock and tells the back-end once that
 * lock is released. trayIcons and clickTrayIcon read the list for tests. Every entry point but
 * resetTray first drops icons whose window no longer exists.
 */
#include "win32/gui/tray.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "win32/errors.h"
#include "win32/gui/backend.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"

namespace win32::gui {

namespace {

struct TrayIcon {
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  std::u16string tip;
  // Null without an icon, or for a system icon (which has no pixels).
  std::shared_ptr<IconRecord> icon;
};

// The tray's own lock is taken before the window system's, never inside it.
struct Tray {
  std::mutex lock;
  std::vector<TrayIcon> icons;
};

Tray& tray() {
  // Created on first use and never freed.
  static Tray* state = new Tray;
  return *state;
}

// Drops the icons whose window is gone (the tray's lock held).
void dropOrphans(Tray& state) {
  // IsWindow runs with the tray lock held, the order the lock rule above allows.
  std::erase_if(state.icons, [](const TrayIcon& icon) { return !IsWindow(icon.window); });
}

std::vector<TrayIcon>::iterator findIcon(Tray& state, HWND window, UINT id) {
  return std::find_if(state.icons.begin(), state.icons.end(),
                      [&](const TrayIcon& icon) { return icon.window == window && icon.id == id; });
}

// The icon behind the handle: false for a handle that is no icon.
bool iconOf(HICON handle, std::shared_ptr<IconRecord>& out) {
  out.reset();
  // A null handle counts as an icon; it clears the tray icon's image.
  if (handle == nullptr) return true;
  Guard held(guiState().lock);
  auto object = sharedObject(handle, HandleKind::icon);
  if (object == nullptr) return false;
  // An object that is not an IconRecord leaves the image null but still counts as an icon.
  out = std::dynamic_pointer_cast<IconRecord>(object);
  return true;
}

// Takes the parts the flags name into the icon.
void apply(TrayIcon& icon, const NOTIFYICONDATAW& data, const std::shared_ptr<IconRecord>& image) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = image;
  if (data.uFlags & NIF_TIP) {
    const WCHAR* tip = data.szTip;
    // The search stops one short of the array's end, so a tip without a NUL keeps at most 127
    // units.
    size_t length = std::find(tip, tip + std::size(data.szTip) - 1, u'\0') - tip;
    icon.tip.assign(tip, length);
  }
}

}  // namespace

std::vector<TrayIconView> trayIcons() {
  Tray& state = tray();
  std::lock_guard held(state.lock);
  dropOrphans(state);
  std::vector<TrayIconView> out;
  for (const TrayIcon& icon : state.icons) {
    TrayIconView view;
    view.window = icon.window;
    view.id = icon.id;
    view.callbackMessage = icon.callbackMessage;
    view.tip = icon.tip;
    if (icon.icon != nullptr) {
      view.icon = IconView{icon.icon->width, icon.icon->height, icon.icon->hotSpot, icon.icon->isIcon,
                           icon.icon->pixels};
    }
    out.push_back(std::move(view));
  }
  return out;
}

BOOL clickTrayIcon(HWND window, UINT id, UINT mouseMessage) {
  UINT message = 0;
  {
    Tray& state = tray();
    std::lock_guard held(state.lock);
    dropOrphans(state);
    auto found = findIcon(state, window, id);
    if (found != state.icons.end()) message = found->callbackMessage;
  }
  // The message is read under the lock and posted after it; 0 stands for no callback message.
  return message != 0 && PostMessageW(window, message, id, static_cast<LPARAM>(mouseMessage));
}

void resetTray() {
  Tray& state = tray();
  std::lock_guard held(state.lock);
  state.icons.clear();
}

}  // namespace win32::gui

using namespace win32::gui;

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
  // DWORD is unsigned, so only NIM_ADD, NIM_MODIFY and NIM_DELETE pass.
  if (data == nullptr || data->cbSize != sizeof(NOTIFYICONDATAW) || message > NIM_DELETE) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  if (!IsWindow(data->hWnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  std::shared_ptr<IconRecord> image;
  // The icon is resolved before the tray lock is taken, so the window system's lock is never taken
  // inside it.
  if (message != NIM_DELETE && (data->uFlags & NIF_ICON) && !iconOf(data->hIcon, image)) {
    return SetLastError(ERROR_INVALID_ICON_HANDLE), FALSE;
  }
  {
    Tray& state = tray();
    std::lock_guard held(state.lock);
    dropOrphans(state);
    auto found = findIcon(state, data->hWnd, data->uID);
    // Adding needs no icon of that window and id, while modifying and deleting need one. When both
    // sides of the comparison are equal, the request does not fit the list.
    if ((message == NIM_ADD) == (found != state.icons.end())) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (message == NIM_DELETE) {
      state.icons.erase(found);
    } else if (message == NIM_ADD) {
      TrayIcon icon;
      icon.window = data->hWnd;
      icon.id = data->uID;
      apply(icon, *data, image);
      state.icons.push_back(std::move(icon));
    } else {
      apply(*found, *data, image);
    }
  }
  // Told outside the tray lock.
  backend().trayChanged();
  return TRUE;
}
