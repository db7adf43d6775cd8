// The class library's small records (pens, brushes, colours, rectangles,
// fonts, transform records) are read and written by field position. A
// record is used only when its class declares the expected kind of field
// in each position, so an object of another class can never have a
// reference read as a number or a number written over a reference.
#pragma once
#include <cstdint>

namespace ixo {

// The body of a live instance whose fields 1.. have the kinds of the
// layout, one letter a field: I int, F float, Z boolean, D double (two
// words), L any reference; null for no object, an array or another
// layout.
uint32_t* recordBody(uint32_t object, const char* layout);

// Field n (1..) of a live instance when its class declares a reference
// there; else 0.
uint32_t referenceField(uint32_t object, uint32_t n);

// --- The text-layout records (layouts for recordBody) ---

// The layout object (ixo/fx/TextLayout_*), by field: 1 char[] text, 2
// start, 3 length, 4 FontMetrics, 5 width limit; results 6 first-word
// width, 7 line width, 8 total width, 9 characters taken, 10 flags (bit 0:
// ended at a newline); 11 tab width, 12 fixed character width (-1:
// measure), 13 char[] cache keys and 14 int[] cache widths (256 each, by
// the character's low byte; a negative width is no entry), 15 the widest
// line so far.
inline constexpr const char* kTextLayoutFields = "LIILIIIIIIIILLI";
enum TextLayoutField : uint32_t {
  kLayoutText = 1,
  kLayoutStart = 2,
  kLayoutLength = 3,
  kLayoutMetrics = 4,
  kLayoutLimit = 5,
  kLayoutFirstWordWidth = 6,
  kLayoutLineWidth = 7,
  kLayoutTotalWidth = 8,
  kLayoutTaken = 9,
  kLayoutFlags = 10,
  kLayoutTabWidth = 11,
  kLayoutFixedWidth = 12,
  kLayoutCacheKeys = 13,
  kLayoutCacheWidths = 14,
  kLayoutMaxWidth = 15,
};
// A laid-out line: 1 the next line, 2 start, 3 length, 4 flags, 5 width.
inline constexpr const char* kTextLineFields = "LIIII";
inline constexpr uint32_t kTextLineWidth = 5;
// A text cursor (ixo/fx/TextCursor_*): 1 the current piece, 2 the pieces
// before it, 3 the offset it starts at. A piece: 1 the next piece, 2 flags
// (byte; bit 0: one more character, the line end), 3 char[] text.
inline constexpr const char* kTextCursorFields = "LII";
inline constexpr const char* kTextPieceFields = "LBL";

}  // namespace ixo
