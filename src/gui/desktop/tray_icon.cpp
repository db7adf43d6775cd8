/*
 * Keeps the counted icons a window shows in the tray, and turns each update into an add, modify or
 * delete call through the window's peer.
 */
#include "gui/desktop/tray_icon.h"

#include "gui/windows/window_task.h"

namespace ixo {

TrayIconHandle::~TrayIconHandle() {
  if (shown_ != nullptr) shown_->dropRef();
  peer_->dropRef();
}

bool TrayIconHandle::update(IconPair* icons, WideView tip, uint32_t flags) {
  TrayAction action = kTrayModify;
  if (flags & kTrayImage) {
    bool wasShown = shown_ != nullptr;
    // The new pair is counted before the old one is dropped, so passing the shown pair again
    // cannot free it.
    if (icons != nullptr) icons->addRef();
    if (shown_ != nullptr) shown_->dropRef();
    shown_ = icons;
    if (icons == nullptr && wasShown) action = kTrayDelete;
    if (icons != nullptr && !wasShown) action = kTrayAdd;
  }
  WindowCall call(peer_);
  return call.setTrayIcon(action, id, icons, tip, flags);
}

}  // namespace ixo
