// The natives of ixo/fx/FontMetrics (measuring text with a font on a
// device) and of the font class (the installed families, the system
// fonts). A FontMetrics object keeps its measuring record in field 1 and
// receives ascent, descent, leading and whether widths add up in fields 2
// to 5.
#pragma once
#include <cstdint>

#include "gui/drawing/fonts.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// The font a language font object asks for (field 1 the family String, 2 the
// style bits, 3 the size); the default choice for no object or an object of
// another layout.
FontChoice readFontChoice(uint32_t font);

// The measurer of a FontMetrics object; null for no object or one without
// a measuring record.
TextMeasurer* fontMetricsMeasurer(uint32_t metrics);

NativeRows fontNatives();

}  // namespace ixo
