#include "entry/native_table.h"

#include <vector>

#include "gui/bit_mask_natives.h"
#include "gui/clipboard_natives.h"
#include "gui/decode_natives.h"
#include "gui/font_natives.h"
#include "gui/geometry_natives.h"
#include "gui/graphics_natives.h"
#include "gui/icon_natives.h"
#include "gui/image_natives.h"
#include "gui/pixel_natives.h"
#include "gui/print_natives.h"
#include "gui/text_layout_natives.h"
#include "gui/window_natives.h"
#include "natives/machine_natives.h"

namespace {

// The rows of windowing and graphics, the same in both builds: windows,
// icons, images, drawing, fonts, geometry, the clipboard and printing.
ixo::NativeRows guiRows() {
  static const std::vector<ixo::NativeMethodEntry> rows = [] {
    std::vector<ixo::NativeMethodEntry> all;
    for (ixo::NativeRows group : {ixo::graphicsNatives(), ixo::imageNatives(), ixo::pixelNatives(),
                                  ixo::bitMaskNatives(), ixo::decodeNatives(), ixo::clipboardNatives(),
                                  ixo::printNatives(),
                                  ixo::fontNatives(), ixo::geometryNatives(), ixo::textLayoutNatives(),
                                  ixo::windowNatives(), ixo::iconNatives()}) {
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return rows;
}

}  // namespace

void installNativeTable() { ixo::installNativeBinding(ixo::machineNativeTable(IXO_CONSOLE != 0, guiRows())); }
