// A window's tray icon as the language side holds it (peer kind
// kTrayIcon): the window's peer and the icons shown, both counted. Its id
// in the tray is its peer id, which the tray events of its clicks carry in
// their key code.
#pragma once
#include <cstdint>

#include "gui/windows/icons.h"
#include "gui/windows/native_window.h"
#include "platform/string.h"

namespace ixo {

// Bits of the flags of an update.
constexpr uint32_t kTrayImage = 0x1;
constexpr uint32_t kTrayTip = 0x2;

class TrayIconHandle : public RefObject {
 public:
  explicit TrayIconHandle(WindowPeer* peer) : peer_(peer) { peer_->addRef(); }
  ~TrayIconHandle() override;

  // Shows the change in the tray through the window (on the GUI thread):
  // with kTrayImage the icons shown become the given ones (null removes a
  // shown icon, icons where there were none add it); the tip with kTrayTip.
  // False when the window has no window to show it.
  bool update(IconPair* icons, WideView tip, uint32_t flags);

  // Set once the handle has its peer id.
  uint32_t id = 0;

 private:
  WindowPeer* peer_;
  IconPair* shown_ = nullptr;
};

}  // namespace ixo
