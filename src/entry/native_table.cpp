/*
 * Gathers the windowing and graphics rows of every native group into one list and installs it,
 * together with the machine's own rows, as the native binding. The console flag is passed to
 * machineNativeTable alongside the GUI rows, which are the same in both builds.
 */
#include "entry/native_table.h"

#include <vector>

#include "gui/desktop/clipboard_natives.h"
#include "gui/desktop/icon_natives.h"
#include "gui/desktop/print_natives.h"
#include "gui/drawing/font_natives.h"
#include "gui/drawing/geometry_natives.h"
#include "gui/drawing/graphics_natives.h"
#include "gui/drawing/image_natives.h"
#include "gui/drawing/text_layout_natives.h"
#include "gui/images/bit_mask_natives.h"
#include "gui/images/decode_natives.h"
#include "gui/images/pixel_natives.h"
#include "gui/windows/window_natives.h"
#include "natives/machine_natives.h"

namespace {

// The rows of windowing and graphics, the same in both builds: windows,
// icons, images, drawing, fonts, geometry, the clipboard and printing.
ixo::NativeRows guiRows() {
  // The vector is filled only on the first call; every later call answers the same rows without
  // rebuilding them.
  static const std::vector<ixo::NativeMethodEntry> rows = [] {
    std::vector<ixo::NativeMethodEntry> all;
    for (ixo::NativeRows group : {ixo::graphicsNatives(), ixo::imageNatives(), ixo::pixelNatives(),
                                  ixo::bitMaskNatives(), ixo::decodeNatives(), ixo::clipboardNatives(),
                                  ixo::printNatives(),
                                  ixo::fontNatives(), ixo::geometryNatives(), ixo::textLayoutNatives(),
                                  ixo::windowNatives(), ixo::iconNatives()}) {
      // Rows keep the order of the groups listed above.
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return rows;
}

}  // namespace

void installNativeTable() { ixo::installNativeBinding(ixo::machineNativeTable(IXO_CONSOLE != 0, guiRows())); }
