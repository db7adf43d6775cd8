// The window life-cycle natives of the windowed build: the peer of a
// language window object (field 1 holds its id), its settings, showing,
// flags, bounds, client area and screen, closing, events, text; and the
// host's message box and beep. They run on the SystemThread under the
// VmLock; window operations go to the GUI thread as window tasks.
//
// A window object without a peer, or a peer without a window, makes the
// natives answer 0 (or do nothing). Rectangle objects are written by
// position: fields 1 to 4 must be the ints x, y, width, height.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows windowNatives();

}  // namespace ixo
