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
// A box of device pixels, not yet whole.
struct DeviceBox {
  double left;
  double top;
  double right;
  double bottom;
};
// Where a text's glyphs land on the device. A point at (x, y) logical units
// from the start of the baseline (y down) goes to device pixel
// (originX + xx * x + xy * y, originY + yx * x + yy * y): the linear part of
// the world transform and the device point of the baseline's start.
struct TextPlacement {
  double xx = 1;
  double xy = 0;
  double yx = 0;
  double yy = 1;
  double originX = 0;
  double originY = 0;
  // The device pixels drawing may touch: glyphs that cannot meet them are
  // not rendered, and rendered ones are cut to them.
  RECT clip{0, 0, 0, 0};
  bool shiftsOnly() const { return xx == 1 && xy == 0 && yx == 0 && yy == 1; }
  // The device box that a box of logical units (relative to the start of
  // the baseline) covers.
  DeviceBox place(double left, double top, double right, double bottom) const;
};
// A glyph's monochrome bitmap, cut to the clip: rows of pitch bytes, most
// significant bit first, its top left pixel at device (left, top).
struct GlyphImage {
  int left;
  int top;
  int width;
  int rows;
  int pitch;
  const uint8_t* bits;
};
// Lays the text out along the baseline with the pen advancing from 0 by
// whole-pixel advances, puts each glyph's outline through the placement and
// calls draw for each glyph with pixels in the clip. With a placement that
// only shifts, the layout stops once the pen is past the clip's right edge
// by more than any glyph reaches left of its pen. A glyph is not rendered
// again where the call already rendered it at the same fraction of a pixel
// with the same part of it in the clip, nor where it is known to cover no
// pixel; what the call keeps for this is bounded and freed on return (see
// RenderedGlyphs in the .cpp).
void renderText(FontFace& face, const char16_t* text, int count, const TextPlacement& placement,
                const std::function<void(const GlyphImage& glyph)>& draw);
// The installed families, each once, sorted.
std::vector<std::u16string> installedFamilies();

}  // namespace win32::gdi
