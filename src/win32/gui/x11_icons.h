// A window's icons as the X property _NET_WM_ICON: for each of its class's
// large and small icons made from bitmaps, the width, the height and the
// pixels (ARGB with straight alpha, rows top to bottom). Every item is a
// 32-bit CARDINAL, which Xlib takes in a long of its own. System icons have
// no pixels and are left out, as are icons more than maxNetIconSide wide or
// high, so the property stays one small request.
#pragma once
#include <vector>

#include "win32/gui/gui_types.h"

namespace win32::gui {

constexpr int maxNetIconSide = 256;

// The property's items; empty when neither icon has pixels to show.
std::vector<long> netWmIcon(HICON large, HICON small);

}  // namespace win32::gui
