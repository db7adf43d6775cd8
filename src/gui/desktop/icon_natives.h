// The icon natives of the windowed build: icon pairs from image data
// objects and from pictures (peer kind kIcons, held by ixo/fx/gui/Icons),
// a window's class icons, cursors made from an image with a hot spot, and
// a window's tray icon (peer kind kTrayIcon, held by ixo/fx/gui/TrayIcon).
// Icons are made on the calling thread; the window's class icons and its
// tray icon are set on the GUI thread through window tasks.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows iconNatives();

}  // namespace ixo
