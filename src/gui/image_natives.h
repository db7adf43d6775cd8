// The image natives of ixo/fx/Image: making the image peer (field 1) of
// the size and type asked, or of a window's device format, reading and
// writing its pixels as 0xAARRGGBB words, and its properties.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows imageNatives();

}  // namespace ixo
