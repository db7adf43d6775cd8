#include "win32/gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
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

// Puts the loaded glyph's outline through the placement's linear part and
// gives its box in 1/64 pixel, relative to the pen (the lock held).
bool transformLoaded(FT_GlyphSlot slot, const TextPlacement& placement, FT_BBox& box) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (!placement.shiftsOnly()) {
    // FreeType's y axis points up, the device's down: the terms that mix
    // the axes change sign.
    FT_Matrix matrix{fixed16(placement.xx), fixed16(-placement.xy), fixed16(-placement.yx), fixed16(placement.yy)};
    FT_Outline_Transform(&slot->outline, &matrix);
  }
  FT_Outline_Get_CBox(&slot->outline, &box);
  return true;
}

// Whole device pixels, right and bottom excluded.
struct PixelBox {
  int64_t left;
  int64_t top;
  int64_t right;
  int64_t bottom;
  bool empty() const { return left >= right || top >= bottom; }
};

int64_t floor64(int64_t sixtyFourths) { return sixtyFourths >> 6; }
int64_t ceil64(int64_t sixtyFourths) { return -(-sixtyFourths >> 6); }

// The pixels an outline with the given box covers with its pen at device
// (penX, penY) in 1/64 pixel, the y axis down.
PixelBox pixelsOf(const FT_BBox& box, int64_t penX, int64_t penY) {
  return PixelBox{floor64(penX + box.xMin), floor64(penY - box.yMax), ceil64(penX + box.xMax), ceil64(penY - box.yMin)};
}

PixelBox clipped(const PixelBox& whole, const RECT& clip) {
  return PixelBox{std::max<int64_t>(whole.left, clip.left), std::max<int64_t>(whole.top, clip.top),
                  std::min<int64_t>(whole.right, clip.right), std::min<int64_t>(whole.bottom, clip.bottom)};
}

// What rendering a glyph gave: nothing inside the clip (or a failure), a
// glyph whose whole rendering covers no pixel, or pixels to draw.
enum class Rendering { kNone, kEmpty, kDrawn };

bool anyBitSet(const FT_Bitmap& bitmap) {
  const uint8_t* bits = bitmap.buffer;
  size_t bytes = static_cast<size_t>(bitmap.pitch) * bitmap.rows;
  return bits != nullptr && std::any_of(bits, bits + bytes, [](uint8_t byte) { return byte != 0; });
}

// Renders the loaded, transformed glyph with its pen at device (penX, penY)
// in 1/64 pixel, covering the pixels whole, inside: the non-empty part of
// whole in the clip (the lock held). A glyph wholly inside the clip is
// FreeType's own rendering; of one the clip cuts, only the part inside is
// rendered, into buffer. What FreeType is given depends only on the glyph,
// the pen's fraction of a pixel and inside relative to the pen's pixel.
Rendering renderGlyph(FT_Library library, FT_GlyphSlot slot, int64_t penX, int64_t penY, const PixelBox& whole,
                      const PixelBox& inside, std::vector<uint8_t>& buffer, GlyphImage& out) {
  FT_Outline* outline = &slot->outline;
  testSeams().glyphsRendered.fetch_add(1, std::memory_order_relaxed);
  if (inside.left == whole.left && inside.right == whole.right && inside.top == whole.top &&
      inside.bottom == whole.bottom) {
    FT_Outline_Translate(outline, penX & 63, -(penY & 63));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO ||
        slot->bitmap.pitch <= 0) {
      return Rendering::kNone;
    }
    if (!anyBitSet(slot->bitmap)) return Rendering::kEmpty;
    out = GlyphImage{static_cast<int>(floor64(penX)) + slot->bitmap_left,
                     static_cast<int>(floor64(penY)) - slot->bitmap_top, static_cast<int>(slot->bitmap.width),
                     static_cast<int>(slot->bitmap.rows), slot->bitmap.pitch, slot->bitmap.buffer};
    return Rendering::kDrawn;
  }
  // The bitmap covers the part in the clip; its bottom left corner is
  // FreeType's origin.
  FT_Outline_Translate(outline, penX - inside.left * 64, inside.bottom * 64 - penY);
  FT_Bitmap bitmap{};
  bitmap.width = static_cast<unsigned>(inside.right - inside.left);
  bitmap.rows = static_cast<unsigned>(inside.bottom - inside.top);
  bitmap.pitch = static_cast<int>((bitmap.width + 7) / 8);
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  buffer.assign(static_cast<size_t>(bitmap.pitch) * bitmap.rows, 0);
  bitmap.buffer = buffer.data();
  if (FT_Outline_Get_Bitmap(library, outline, &bitmap) != 0) return Rendering::kNone;
  out = GlyphImage{static_cast<int>(inside.left), static_cast<int>(inside.top), static_cast<int>(bitmap.width),
                   static_cast<int>(bitmap.rows), bitmap.pitch, buffer.data()};
  return Rendering::kDrawn;
}

// Renders the glyphs of one text call so that its work is bounded by its
// length and what it can change on the target, whatever the transform. Pen
// positions are device positions in FreeType's 1/64 pixels, where rendering
// places outlines. Glyphs are monochrome and text ignores the raster mode,
// so drawing a glyph's pixels again changes nothing and the order of
// glyphs does not matter:
// - a glyph is not drawn again where its pen stands where it was drawn;
// - FreeType is given the same outline and bitmap for a glyph wherever its
//   pen stands at the same fraction of a pixel with the same part of it in
//   the clip (relative to the pen's pixel), so that rendering is kept and
//   moved by whole pixels: squashed text, whose pen moves by a fraction of
//   a pixel a glyph, renders each glyph at most once for each fraction;
// - a glyph whose whole rendering covered no pixel covers none wherever its
//   pen stands at the same fraction of a pixel;
// - a glyph's transformed outline box is kept, so a kept rendering is used
//   without loading the glyph.
// What is kept lives for the call and is bounded by keptBytes; past it the
// call renders afresh what it could not keep.
class RenderedGlyphs {
 public:
  RenderedGlyphs(FT_Library library, FT_Face face, const TextPlacement& placement)
      : library_(library), face_(face), placement_(placement),
        afresh_(testSeams().renderGlyphsAfresh.load(std::memory_order_relaxed)) {}

  void render(char32_t point, int64_t penX, int64_t penY, const std::function<void(const GlyphImage&)>& draw) {
    if (afresh_) return renderAfresh(point, penX, penY, draw);
    if (penX != penX_ || penY != penY_) {
      forget(here_);
      penX_ = penX;
      penY_ = penY;
    }
    if (here_.contains(point) || empty_.contains(fractionKey(point, penX, penY))) return;
    if (room() && here_.insert(point).second) used_ += entryBytes;
    const Shape* shape = shapeOf(point);
    if (shape == nullptr) return;
    PixelBox whole = pixelsOf(shape->box, penX, penY);
    PixelBox inside = clipped(whole, placement_.clip);
    if (whole.empty()) return markEmpty(point, penX, penY);
    if (inside.empty()) return;
    int64_t pixelX = floor64(penX);
    int64_t pixelY = floor64(penY);
    Key key{uint64_t{point} << 12 | static_cast<uint64_t>(penX & 63) << 6 | static_cast<uint64_t>(penY & 63),
            {inside.left - pixelX, inside.top - pixelY, inside.right - pixelX, inside.bottom - pixelY}};
    auto known = renderings_.find(key);
    if (known != renderings_.end()) return drawKept(known->second, pixelX, pixelY, draw);
    if (loaded_ != point && !load(point, nullptr)) return;
    loaded_ = kNoPoint;
    GlyphImage image;
    Rendering result = renderGlyph(library_, face_->glyph, penX, penY, whole, inside, buffer_, image);
    if (result == Rendering::kEmpty) return markEmpty(point, penX, penY);
    if (result == Rendering::kDrawn) draw(image);
    keep(key, result == Rendering::kDrawn ? &image : nullptr, pixelX, pixelY);
  }

 private:
  static constexpr size_t keptBytes = size_t{16} << 20;
  // What keeping an entry of a set or map costs besides its pixels.
  static constexpr size_t entryBytes = 64;
  static constexpr char32_t kNoPoint = 0xFFFFFFFF;

  struct Shape {
    bool loaded;
    FT_BBox box;
  };
  // A rendering's glyph and pen fraction (as fractionKey) and the pixels
  // inside the clip relative to the pen's pixel.
  struct Key {
    uint64_t fraction;
    std::array<int64_t, 4> inside;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      uint64_t out = key.fraction;
      for (int64_t side : key.inside) out = (out ^ static_cast<uint64_t>(side)) * 0x9E3779B97F4A7C15;
      return static_cast<size_t>(out ^ out >> 32);
    }
  };
  // A kept rendering relative to the pen's pixel; no rows when it drew
  // nothing in the clip.
  struct Kept {
    int left;
    int top;
    int width;
    int rows;
    int pitch;
    std::vector<uint8_t> bits;
  };

  static uint64_t fractionKey(char32_t point, int64_t x, int64_t y) {
    return uint64_t{point} << 12 | static_cast<uint64_t>(x & 63) << 6 | static_cast<uint64_t>(y & 63);
  }

  bool room(size_t bytes = 0) const { return used_ + entryBytes + bytes <= keptBytes; }
  template <typename Set>
  void forget(Set& set) {
    used_ -= set.size() * entryBytes;
    set.clear();
  }

  // Loads the glyph and puts it through the placement, giving its box.
  bool load(char32_t point, FT_BBox* box) {
    FT_BBox ignored;
    loaded_ = kNoPoint;
    if (FT_Load_Char(face_, point, loadFlags | FT_LOAD_NO_BITMAP) != 0 ||
        !transformLoaded(face_->glyph, placement_, box != nullptr ? *box : ignored)) {
      return false;
    }
    loaded_ = point;
    return true;
  }

  // The glyph's box through the placement, null when it cannot be loaded;
  // loads it when not yet known.
  const Shape* shapeOf(char32_t point) {
    auto known = shapes_.find(point);
    if (known != shapes_.end()) return known->second.loaded ? &known->second : nullptr;
    Shape shape{false, {}};
    shape.loaded = load(point, &shape.box);
    if (!room()) {
      scratch_ = shape;
      return shape.loaded ? &scratch_ : nullptr;
    }
    used_ += entryBytes;
    const Shape& kept = shapes_.emplace(point, shape).first->second;
    return kept.loaded ? &kept : nullptr;
  }

  void markEmpty(char32_t point, int64_t penX, int64_t penY) {
    if (!room()) return;
    if (empty_.insert(fractionKey(point, penX, penY)).second) used_ += entryBytes;
  }

  void keep(const Key& key, const GlyphImage* image, int64_t pixelX, int64_t pixelY) {
    size_t bytes = image != nullptr ? static_cast<size_t>(image->pitch) * image->rows : 0;
    if (!room(bytes)) return;
    Kept kept{0, 0, 0, 0, 0, {}};
    if (image != nullptr) {
      kept = Kept{static_cast<int>(image->left - pixelX), static_cast<int>(image->top - pixelY), image->width,
                  image->rows, image->pitch, std::vector<uint8_t>(image->bits, image->bits + bytes)};
    }
    used_ += entryBytes + bytes;
    renderings_.emplace(key, std::move(kept));
  }

  static void drawKept(const Kept& kept, int64_t pixelX, int64_t pixelY,
                       const std::function<void(const GlyphImage&)>& draw) {
    if (kept.rows == 0) return;
    draw(GlyphImage{static_cast<int>(pixelX + kept.left), static_cast<int>(pixelY + kept.top), kept.width,
                    kept.rows, kept.pitch, kept.bits.data()});
  }

  // The reference: every glyph loaded and rendered where its pen stands.
  void renderAfresh(char32_t point, int64_t penX, int64_t penY, const std::function<void(const GlyphImage&)>& draw) {
    FT_BBox box;
    if (!load(point, &box)) return;
    PixelBox whole = pixelsOf(box, penX, penY);
    PixelBox inside = clipped(whole, placement_.clip);
    GlyphImage image;
    if (!whole.empty() && !inside.empty() &&
        renderGlyph(library_, face_->glyph, penX, penY, whole, inside, buffer_, image) == Rendering::kDrawn) {
      draw(image);
    }
  }

  FT_Library library_;
  FT_Face face_;
  const TextPlacement& placement_;
  bool afresh_;
  // The glyph whose transformed outline the face's slot holds, not yet
  // rendered.
  char32_t loaded_ = kNoPoint;
  int64_t penX_ = 0;
  int64_t penY_ = 0;
  // Bytes kept in the sets and maps below, each entry counted as its
  // pixels and entryBytes; at most keptBytes.
  size_t used_ = 0;
  std::unordered_set<char32_t> here_;
  std::unordered_set<uint64_t> empty_;
  std::unordered_map<char32_t, Shape> shapes_;
  Shape scratch_{false, {}};
  std::unordered_map<Key, Kept, KeyHash> renderings_;
  std::vector<uint8_t> buffer_;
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
  RenderedGlyphs rendered(state.library, face.face, placement);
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
    rendered.render(point, std::llround((placement.originX + placement.xx * x) * 64),
                    std::llround((placement.originY + placement.yx * x) * 64), draw);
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
