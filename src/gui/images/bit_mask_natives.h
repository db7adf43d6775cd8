// The operations of a bit mask (ixo/fx/BitMask_*: width, height and a
// byte[] of rows of (width + 7) / 8 bytes, most significant bit first):
// combining masks, masks to and from pixels, and the pixel operations that
// go with them (nearest-neighbour resampling, compositing, alpha from
// colours). Sizes, arrays and ranges from the language side are checked
// (java/lang/ArrayIndexOutOfBoundsException).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows bitMaskNatives();

}  // namespace ixo
