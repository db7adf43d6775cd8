// The image natives: making the peer (field 1) of an ixo/fx/Image of the
// size and type asked, or of a window's device format, of an
// ixo/fx/Picture holding any image data's pixels, and of a view image over
// a graphics' rectangle; reading and writing the pixels and
// scan lines of any image data through native copies of the checked array
// ranges; converting between scan lines and 0xAARRGGBB words; scaling one
// image data into another; an image's or a picture's properties.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows imageNatives();

}  // namespace ixo
