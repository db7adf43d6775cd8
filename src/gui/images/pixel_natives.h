// The pixel-array natives: algorithms that work in place on int[] rows of
// 0xAARRGGBB words (alpha classification, greying, alpha and colour
// operations of ixo/fx/PixelBuffer, rotations and mirrors, masks from
// coverage). Every offset, count and stride comes from the language side
// and is checked against its array first
// (java/lang/ArrayIndexOutOfBoundsException).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows pixelNatives();

}  // namespace ixo
