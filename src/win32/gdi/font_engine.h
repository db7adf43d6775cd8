// Faces of fonts for drawing text: fontconfig finds the file for a family,
// weight and slant; FreeType loads it at the pixel size the description
// asks for and renders monochrome, hinted glyphs with whole-pixel advances.
// FreeType faces are not safe across threads, so every use of a face runs
// under the engine's one lock.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi/gdi_types.h"

namespace win32::gdi {

struct FontFace;

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int averageWidth = 0;
  int maxWidth = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool fixedPitch = false;
  int underlinePosition = 0;   // pixels below the baseline of the line's top
  int underlineThickness = 1;
  int strikeoutPosition = 0;   // pixels above the baseline of the line's top
};

// Null when fontconfig offers no file FreeType can open.
std::shared_ptr<FontFace> openFace(const LOGFONTW& description);
FontMetrics faceMetrics(const FontFace& face);
// The family name of the file that was found.
std::u16string faceFamily(const FontFace& face);
// The sum of the glyphs' advances.
int textWidth(FontFace& face, const char16_t* text, int count);
// A glyph's monochrome bitmap: rows of pitch bytes, most significant bit
// first, placed with its top left at (left, top) relative to the start of
// the baseline.
struct GlyphImage {
  int left;
  int top;
  int width;
  int rows;
  int pitch;
  const uint8_t* bits;
};
// Calls draw for each glyph of the text, pen positions advancing from 0.
void renderText(FontFace& face, const char16_t* text, int count,
                const std::function<void(int penX, const GlyphImage& glyph)>& draw);
// The installed families, each once, sorted.
std::vector<std::u16string> installedFamilies();

}  // namespace win32::gdi
