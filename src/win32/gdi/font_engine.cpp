#include "win32/gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "win32/seams.h"
#include "win32/unicode.h"

namespace win32::gdi {

namespace {

// The font engine: the FreeType library and the fontconfig configuration,
// made at the first use (fontconfig reads FONTCONFIG_FILE then) and kept for
// the process. Its lock guards every FreeType and fontconfig call.
struct Engine {
  std::mutex lock;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
};

Engine& engine() {
  static Engine* made = [] {
    auto* out = new Engine;
    if (FT_Init_FreeType(&out->library) != 0) out->library = nullptr;
    out->config = FcInitLoadConfigAndFonts();
    return out;
  }();
  return *made;
}

// The largest character height served; larger requests are drawn at it.
constexpr double maxPixels = 2048;
constexpr int defaultCellHeight = 16;
// Glyphs whose em would cover more device pixels than this under a world
// transform are not rendered: the rasteriser's arithmetic stays in range.
constexpr double maxDeviceEm = 16384;

// The pixels any glyph of a face can cover, relative to its pen on the
// baseline (y down), from the face's bounding box with room for hinting.
struct GlyphReach {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

}  // namespace

struct FontFace {
  FT_Face face = nullptr;
  FontMetrics metrics;
  double em = 0;  // pixels
  GlyphReach reach;
  std::u16string family;
  std::unordered_map<char32_t, int> advances;
  ~FontFace() {
    if (face == nullptr) return;
    std::lock_guard<std::mutex> held(engine().lock);
    FT_Done_Face(face);
  }
};

namespace {

// The file fontconfig offers for a description (the lock held).
bool matchFile(Engine& state, const LOGFONTW& description, std::string& file, int& index) {
  if (state.config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  std::u16string_view name(description.lfFaceName,
                           std::find(description.lfFaceName, description.lfFaceName + LF_FACESIZE, u'\0') -
                               description.lfFaceName);
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(toUtf8(name).c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, description.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(state.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(state.config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcPatternDestroy(match);
  return found;
}

int scaled(double units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// Sizes the face for the description's height and reckons its metrics (the
// lock held). A positive height is the cell (ascent + descent), a negative
// one the em.
bool sizeFace(FontFace& out, LONG height) {
  FT_Face face = out.face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double ascentUnits = os2 != nullptr ? os2->usWinAscent : face->ascender;
  double descentUnits = os2 != nullptr ? os2->usWinDescent : -face->descender;
  double cellUnits = std::max(1.0, ascentUnits + descentUnits);
  double unitsPerEm = std::max<FT_UShort>(face->units_per_EM, 1);
  double cell = height > 0 ? height : height < 0 ? -static_cast<double>(height) * cellUnits / unitsPerEm
                                                 : defaultCellHeight;
  double em = std::min(cell * unitsPerEm / cellUnits, maxPixels);
  double scale = em / unitsPerEm;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return false;
  FontMetrics& m = out.metrics;
  m.ascent = scaled(ascentUnits, scale);
  m.descent = height > 0 ? std::max(0, static_cast<int>(std::lround(cell)) - m.ascent) : scaled(descentUnits, scale);
  m.internalLeading = std::max(0, m.ascent + m.descent - static_cast<int>(std::lround(em)));
  double lineGap = face->height - (face->ascender - face->descender);
  double external = lineGap - (cellUnits - (face->ascender - face->descender));
  m.externalLeading = std::max(0, scaled(external, scale));
  m.averageWidth = os2 != nullptr ? scaled(os2->xAvgCharWidth, scale) : scaled(face->max_advance_width / 2.0, scale);
  m.maxWidth = scaled(face->max_advance_width, scale);
  m.weight = os2 != nullptr ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL);
  m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  m.fixedPitch = FT_IS_FIXED_WIDTH(face);
  m.underlinePosition = std::max(1, scaled(-face->underline_position, scale));
  m.underlineThickness = std::max(1, scaled(face->underline_thickness, scale));
  m.strikeoutPosition = os2 != nullptr ? scaled(os2->yStrikeoutPosition, scale) : m.ascent / 3;
  out.em = em;
  // Hinting moves outline points by about a pixel; the margin is generous.
  int margin = 2 + static_cast<int>(em / 32);
  out.reach = GlyphReach{static_cast<int>(std::floor(face->bbox.xMin * scale)) - margin,
                         static_cast<int>(std::floor(-face->bbox.yMax * scale)) - margin,
                         static_cast<int>(std::ceil(face->bbox.xMax * scale)) + margin,
                         static_cast<int>(std::ceil(-face->bbox.yMin * scale)) + margin};
  return true;
}

// The code point at text[i], advancing i past a surrogate pair.
char32_t codePoint(const char16_t* text, int count, int& i) {
  char16_t unit = text[i];
  if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    char32_t point = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    i++;
    return point;
  }
  return unit;
}

constexpr FT_Int32 loadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

// The hinted advance of a code point in whole pixels (the lock held).
int advanceOf(FontFace& face, char32_t point) {
  auto known = face.advances.find(point);
  if (known != face.advances.end()) return known->second;
  int advance = 0;
  if (FT_Load_Char(face.face, point, loadFlags) == 0) advance = static_cast<int>((face.face->glyph->advance.x + 32) >> 6);
  face.advances.emplace(point, advance);
  return advance;
}

bool meetsClip(const DeviceBox& box, const RECT& clip) {
  return box.right > clip.left && box.left < clip.right && box.bottom > clip.top && box.top < clip.bottom;
}

// Whether glyphs of the face can be rendered through the placement: a clip
// to draw in, and an em the rasteriser takes.
bool placeable(const FontFace& face, const TextPlacement& placement) {
  if (placement.clip.left >= placement.clip.right || placement.clip.top >= placement.clip.bottom) return false;
  double stretch = std::max({std::fabs(placement.xx), std::fabs(placement.xy), std::fabs(placement.yx),
                             std::fabs(placement.yy)});
  return std::isfinite(placement.originX) && std::isfinite(placement.originY) && face.em * stretch <= maxDeviceEm;
}

FT_Fixed fixed16(double value) { return static_cast<FT_Fixed>(std::lround(value * 65536)); }

// What rendering a glyph gave: nothing inside the clip (or a failure), a
// glyph whose whole rendering covers no pixel, or pixels to draw.
enum class Rendering { kNone, kEmpty, kDrawn };

bool anyBitSet(const FT_Bitmap& bitmap) {
  const uint8_t* bits = bitmap.buffer;
  size_t bytes = static_cast<size_t>(bitmap.pitch) * bitmap.rows;
  return bits != nullptr && std::any_of(bits, bits + bytes, [](uint8_t byte) { return byte != 0; });
}

// Renders the loaded glyph through the placement's linear part with its pen
// at device (penX, penY), a multiple of 1/64 pixel (the lock held). A glyph
// wholly inside the clip is FreeType's own rendering; of one the clip cuts,
// only the part inside is rendered, into buffer.
Rendering renderGlyph(FT_Library library, FT_GlyphSlot slot, const TextPlacement& placement, double penX,
                      double penY, std::vector<uint8_t>& buffer, GlyphImage& out) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return Rendering::kNone;
  FT_Outline* outline = &slot->outline;
  if (!placement.shiftsOnly()) {
    // FreeType's y axis points up, the device's down: the terms that mix
    // the axes change sign.
    FT_Matrix matrix{fixed16(placement.xx), fixed16(-placement.xy), fixed16(-placement.yx), fixed16(placement.yy)};
    FT_Outline_Transform(outline, &matrix);
  }
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  DeviceBox whole{std::floor(penX + box.xMin / 64.0), std::floor(penY - box.yMax / 64.0),
                  std::ceil(penX + box.xMax / 64.0), std::ceil(penY - box.yMin / 64.0)};
  if (whole.left >= whole.right || whole.top >= whole.bottom) return Rendering::kEmpty;
  const RECT& clip = placement.clip;
  double left = std::max<double>(whole.left, clip.left);
  double right = std::min<double>(whole.right, clip.right);
  double top = std::max<double>(whole.top, clip.top);
  double bottom = std::min<double>(whole.bottom, clip.bottom);
  if (left >= right || top >= bottom) return Rendering::kNone;
  testSeams().glyphsRendered.fetch_add(1, std::memory_order_relaxed);
  if (left == whole.left && right == whole.right && top == whole.top && bottom == whole.bottom) {
    double pixelX = std::floor(penX);
    double pixelY = std::floor(penY);
    FT_Outline_Translate(outline, std::lround((penX - pixelX) * 64), -std::lround((penY - pixelY) * 64));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO ||
        slot->bitmap.pitch <= 0) {
      return Rendering::kNone;
    }
    if (!anyBitSet(slot->bitmap)) return Rendering::kEmpty;
    out = GlyphImage{static_cast<int>(pixelX) + slot->bitmap_left, static_cast<int>(pixelY) - slot->bitmap_top,
                     static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows), slot->bitmap.pitch,
                     slot->bitmap.buffer};
    return Rendering::kDrawn;
  }
  // The bitmap covers the part in the clip; its bottom left corner is
  // FreeType's origin.
  FT_Outline_Translate(outline, std::lround((penX - left) * 64), std::lround((bottom - penY) * 64));
  FT_Bitmap bitmap{};
  bitmap.width = static_cast<unsigned>(right - left);
  bitmap.rows = static_cast<unsigned>(bottom - top);
  bitmap.pitch = static_cast<int>((bitmap.width + 7) / 8);
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  buffer.assign(static_cast<size_t>(bitmap.pitch) * bitmap.rows, 0);
  bitmap.buffer = buffer.data();
  if (FT_Outline_Get_Bitmap(library, outline, &bitmap) != 0) return Rendering::kNone;
  out = GlyphImage{static_cast<int>(left), static_cast<int>(top), static_cast<int>(bitmap.width),
                   static_cast<int>(bitmap.rows), bitmap.pitch, buffer.data()};
  return Rendering::kDrawn;
}

// What one text call has rendered, so that its work is bounded by what it
// can change on the target rather than by its length. Pen positions are
// device positions in FreeType's 1/64 pixels, where rendering places
// outlines. A glyph rendered again where it was rendered before gives the
// same result, missing the clip or drawing the same pixels (glyphs are
// monochrome and text ignores the raster mode): a pen that does not advance
// costs a measure per glyph, not a render. A glyph whose whole rendering
// covered no pixel covers none wherever its pen stands at the same fraction
// of a pixel (the rendering is the same, only moved by whole pixels): text
// shrunk to nothing renders each glyph at most once for each of the 64 x 64
// fractions.
class RenderedGlyphs {
 public:
  bool needed(char32_t point, int64_t x, int64_t y) {
    if (x != x_ || y != y_) {
      here_.clear();
      x_ = x;
      y_ = y;
    }
    return !here_.contains(point) && !empty_.contains(fractionKey(point, x, y));
  }
  void tried(char32_t point) { here_.insert(point); }
  void empty(char32_t point, int64_t x, int64_t y) { empty_.insert(fractionKey(point, x, y)); }

 private:
  static uint64_t fractionKey(char32_t point, int64_t x, int64_t y) {
    return uint64_t{point} << 12 | static_cast<uint64_t>(x & 63) << 6 | static_cast<uint64_t>(y & 63);
  }

  int64_t x_ = 0;
  int64_t y_ = 0;
  std::unordered_set<char32_t> here_;
  std::unordered_set<uint64_t> empty_;
};

}  // namespace

DeviceBox TextPlacement::place(double left, double top, double right, double bottom) const {
  DeviceBox out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (double x : {left, right}) {
    for (double y : {top, bottom}) {
      double deviceX = originX + xx * x + xy * y;
      double deviceY = originY + yx * x + yy * y;
      out = DeviceBox{std::min(out.left, deviceX), std::min(out.top, deviceY), std::max(out.right, deviceX),
                      std::max(out.bottom, deviceY)};
    }
  }
  return out;
}

std::shared_ptr<FontFace> openFace(const LOGFONTW& description) {
  Engine& state = engine();
  std::lock_guard<std::mutex> held(state.lock);
  std::string file;
  int index = 0;
  if (state.library == nullptr || !matchFile(state, description, file, index)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(state.library, file.c_str(), index, &face) != 0) return nullptr;
  auto out = std::make_shared<FontFace>();
  out->face = face;
  out->family = toUtf16(face->family_name != nullptr ? face->family_name : "");
  if (!sizeFace(*out, description.lfHeight)) {
    // Closed here, under the lock; the record then goes without taking it.
    out->face = nullptr;
    FT_Done_Face(face);
    return nullptr;
  }
  return out;
}

FontMetrics faceMetrics(const FontFace& face) { return face.metrics; }

std::u16string faceFamily(const FontFace& face) { return face.family; }

int textWidth(FontFace& face, const char16_t* text, int count) {
  std::lock_guard<std::mutex> held(engine().lock);
  int64_t width = 0;
  for (int i = 0; i < count; i++) width += advanceOf(face, codePoint(text, count, i));
  return static_cast<int>(std::min<int64_t>(width, INT32_MAX));
}

void renderText(FontFace& face, const char16_t* text, int count, const TextPlacement& placement,
                const std::function<void(const GlyphImage& glyph)>& draw) {
  Engine& state = engine();
  std::lock_guard<std::mutex> held(state.lock);
  if (!placeable(face, placement)) return;
  const GlyphReach& reach = face.reach;
  std::vector<uint8_t> buffer;
  RenderedGlyphs rendered;
  int64_t pen = 0;
  for (int i = 0; i < count && pen < INT32_MAX / 2; i++) {
    char32_t point = codePoint(text, count, i);
    int advance = advanceOf(face, point);
    double x = static_cast<double>(pen);
    pen += advance;
    // Only shifted, every later glyph lies further right.
    if (placement.shiftsOnly() && placement.originX + x + reach.left >= placement.clip.right) break;
    if (!meetsClip(placement.place(x + reach.left, reach.top, x + reach.right, reach.bottom), placement.clip)) {
      continue;
    }
    // Meeting the clip, the pen lies near it: well within 64-bit 1/64ths.
    int64_t penX = std::llround((placement.originX + placement.xx * x) * 64);
    int64_t penY = std::llround((placement.originY + placement.yx * x) * 64);
    if (!rendered.needed(point, penX, penY)) continue;
    rendered.tried(point);
    if (FT_Load_Char(face.face, point, loadFlags | FT_LOAD_NO_BITMAP) != 0) continue;
    GlyphImage image;
    switch (renderGlyph(state.library, face.face->glyph, placement, penX / 64.0, penY / 64.0, buffer, image)) {
      case Rendering::kDrawn: draw(image); break;
      case Rendering::kEmpty: rendered.empty(point, penX, penY); break;
      case Rendering::kNone: break;
    }
  }
}

std::vector<std::u16string> installedFamilies() {
  Engine& state = engine();
  std::lock_guard<std::mutex> held(state.lock);
  std::set<std::u16string> names;
  if (state.config != nullptr) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(state.config, pattern, fields);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; i++) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        names.insert(toUtf16(reinterpret_cast<const char*>(family)));
      }
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
  }
  return std::vector<std::u16string>(names.begin(), names.end());
}

}  // namespace win32::gdi
