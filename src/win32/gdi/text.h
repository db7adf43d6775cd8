// Fonts and text. Fonts are found by fontconfig (family, weight and slant;
// a family that is not installed gets fontconfig's nearest match) and drawn
// by FreeType with monochrome, hinted glyphs: advances are whole pixels and
// nothing is antialiased. lfHeight > 0 asks for a cell height (ascent +
// descent) of that many pixels, < 0 for a character height (the em) of
// -lfHeight, 0 for the default of 16 pixels of cell. The stock fonts are
// DejaVu Sans (SYSTEM_FONT bold, 16 pixels; DEFAULT_GUI_FONT 13) and DejaVu
// Sans Mono (ANSI_FIXED_FONT, SYSTEM_FIXED_FONT 16).
#pragma once
#include "win32/gdi/gdi_types.h"

// The face name is taken up to its first 0 or 32 units.
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontIndirectA(const LOGFONTA* font);
// Metrics of the selected font: tmHeight = tmAscent + tmDescent.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// cx = the sum of the hinted advances, cy = the font's tmHeight. A negative
// count fails.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Copies the family name of the selected font (cut to count - 1 units and
// ended by 0) and answers the units copied; without a buffer, the length
// needed including the 0.
int GetTextFaceW(HDC dc, int count, LPWSTR name);
// One call per installed family (family null), or per face of the named
// family, with TRUETYPE_FONTTYPE; answers the last callback's result.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW procedure, LPARAM data);
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA procedure, LPARAM data);
// Draws count units with the text colour at (x, y), the top left corner of
// the cell; in OPAQUE mode the cell is first filled with the background
// colour. Underline and strike-out are drawn as lines. Mixed by the ROP2
// mode and clipped.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
