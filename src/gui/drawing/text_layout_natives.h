// The text-layout natives: breaking a line of characters at a width limit
// with a font's widths (ixo/fx/TextLayout_*), the widest of a chain of laid
// out lines, and seeking a character offset along a chain of text pieces
// (ixo/fx/TextCursor_*). The object layouts are in docs/class_library.md.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows textLayoutNatives();

}  // namespace ixo
