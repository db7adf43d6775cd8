// A window as drawing sees it: the native side of a language window (the
// window layer's WindowPeer), counted, with the handle of its platform
// window. Every peer of PeerKind::kWindow is one, so drawing reaches the
// windows above it only through this.
#pragma once
#include "platform/ref_object.h"
#include "win32/types.h"

namespace ixo {

class WindowTarget : public RefObject {
 public:
  // The window drawing goes to; null while there is none yet.
  virtual HWND targetWindow() = 0;
};

}  // namespace ixo
