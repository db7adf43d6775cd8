// The natives of ixo/fx/Graphics: making a graphics context on a window,
// an image or an existing context (field 1 of the Graphics object holds
// its id), and every drawing call, forwarded to the context
// (gui/drawing/graphics_context.h). A Graphics object without a context answers 0
// and draws nothing. Records (pens, brushes, colours, rectangles,
// transform records) are read by field position, only when their class
// has the expected fields (gui/images/language_objects.h).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows graphicsNatives();

}  // namespace ixo
