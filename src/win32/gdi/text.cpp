/*
 * Implements the font and text calls. A font handle wraps a LOGFONTW and a face opened from it,
 * and metrics, extents and names are read from the font selected into a context. TextOutW opens a
 * Canvas, places the baseline through the world transform, fills the cell with the background
 * colour if the mode is OPAQUE, plots each glyph's set bits and then draws underline and
 * strike-out as bands. A band is filled span by span under a pure translation and by coverage
 * otherwise. The narrow calls convert face names and forward to the wide ones.
 */
#include "win32/gdi/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "win32/errors.h"
#include "win32/gdi/coverage.h"
#include "win32/gdi/font_engine.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gdi/raster.h"
#include "win32/unicode.h"

namespace win32::gdi {

namespace {

// Heights beyond this are taken as it (the engine draws no larger).
constexpr LONG maxFontHeight = 2048;

HFONT makeFont(LOGFONTW description) {
  // Forces a terminator into the last unit, whatever the caller left there.
  description.lfFaceName[LF_FACESIZE - 1] = 0;
  // Clamps both signs: lfHeight = -5000 becomes -2048, and 3000 becomes 2048.
  description.lfHeight = std::clamp(description.lfHeight, -maxFontHeight, maxFontHeight);
  auto font = std::make_shared<Font>();
  font->description = description;
  font->face = openFace(description);
  return issueObject(std::move(font));
}

TEXTMETRICW describeMetrics(const FontFace* face, const LOGFONTW& description) {
  TEXTMETRICW out{};
  // A font whose face did not open reports all-zero metrics rather than failing.
  if (face == nullptr) return out;
  FontMetrics m = faceMetrics(*face);
  out.tmHeight = m.ascent + m.descent;
  out.tmAscent = m.ascent;
  out.tmDescent = m.descent;
  out.tmInternalLeading = m.internalLeading;
  out.tmExternalLeading = m.externalLeading;
  out.tmAveCharWidth = m.averageWidth;
  out.tmMaxCharWidth = m.maxWidth;
  out.tmWeight = m.weight;
  out.tmDigitizedAspectX = 96;
  out.tmDigitizedAspectY = 96;
  out.tmFirstChar = 0x20;
  out.tmLastChar = 0xFFFC;
  out.tmDefaultChar = 0x1F;
  out.tmBreakChar = 0x20;
  out.tmItalic = m.italic ? 1 : 0;
  out.tmUnderlined = description.lfUnderline;
  out.tmStruckOut = description.lfStrikeOut;
  // Win32's sense of the pitch bit is reversed: set for variable pitch.
  out.tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  out.tmCharSet = description.lfCharSet;
  return out;
}

// The selected font of a context, or null (the error set).
std::shared_ptr<Font> selectedFont(HDC dc) {
  auto context = findContext(dc);
  return context == nullptr ? nullptr : context->font;
}

// Where the text's baseline starts on the device, and what the world
// transform does to the units along and across it. Text under a transform
// that only shifts starts at the whole pixel its reference point maps to.
TextPlacement placeText(Canvas& canvas, int x, int y, int ascent) {
  const DeviceContext& context = canvas.context();
  XFORM m = context.worldTransform();
  TextPlacement out;
  out.clip = RECT{canvas.bounds.left - canvas.origin.x, canvas.bounds.top - canvas.origin.y,
                  canvas.bounds.right - canvas.origin.x, canvas.bounds.bottom - canvas.origin.y};
  // Under a pure translation, the reference point maps to a whole device pixel, and the ascent can
  // be added in device units because they equal logical ones.
  if (m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1) {
    POINT at = context.toDevice(x, y);
    out.originX = at.x;
    out.originY = static_cast<double>(at.y) + ascent;
    return out;
  }
  // Named as cairo names them: device x = xx·x + xy·y + originX, matching XFORM's x·eM11 + y·eM21,
  // and likewise for y with eM12 and eM22.
  out.xx = m.eM11;
  out.xy = m.eM21;
  out.yx = m.eM12;
  out.yy = m.eM22;
  // The baseline is found before mapping, so under rotation or shear the ascent follows the text's
  // own vertical direction.
  double baseline = static_cast<double>(y) + ascent;
  DevicePoint origin = context.mapped(x, baseline);
  out.originX = origin.x;
  out.originY = origin.y;
  return out;
}

// Fills a band along the text, from its start to width and from top to
// bottom (logical units below the baseline), through the placement.
void fillBand(Canvas& canvas, Painter& painter, const TextPlacement& placement, int width, int top, int bottom) {
  if (placement.shiftsOnly()) {
    auto originX = static_cast<int64_t>(placement.originX);
    auto baseline = static_cast<int64_t>(placement.originY);
    // Rows are half open: baseline 20, top -12 and bottom 4 fill rows 8 to 23, each from originX
    // up to originX + width.
    for (int64_t row = baseline + top; row < baseline + bottom; row++) painter.span(row, originX, originX + width);
    return;
  }
  DeviceBox box = placement.place(0, top, width, bottom);
  // Clamps to half the int range, so a far-off band converts to LONG without overflow.
  auto whole = [](double value) { return static_cast<LONG>(std::clamp(value, INT32_MIN / 2.0, INT32_MAX / 2.0)); };
  RECT extent{whole(std::floor(box.left) - 1), whole(std::floor(box.top) - 1), whole(std::ceil(box.right) + 1),
              whole(std::ceil(box.bottom) + 1)};
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, placement.xx, placement.yx, placement.xy, placement.yy, placement.originX,
                    placement.originY);
  fillCoverage(canvas, painter, extent, matrix, CAIRO_FILL_RULE_WINDING,
               [&](ShapePath& path) { path.rectangle(0, top, width, bottom); });
}

void drawText(Canvas& canvas, int x, int y, const char16_t* text, int count) {
  DeviceContext& context = canvas.context();
  std::shared_ptr<Font> font = context.font;
  // An empty string, or a font with no face, draws nothing, not even the background, and TextOutW
  // still answers TRUE.
  if (font->face == nullptr || count == 0) return;
  FontFace& face = *font->face;
  FontMetrics m = faceMetrics(face);
  TextPlacement placement = placeText(canvas, x, y, m.ascent);
  int width = textWidth(face, text, count);
  auto band = [&](Painter& painter, int top, int bottom) { fillBand(canvas, painter, placement, width, top, bottom); };
  // Text is not mixed by the ROP2 mode, as in Win32.
  if (context.backgroundMode == OPAQUE) {
    Painter background(canvas, context.backgroundColour, R2_COPYPEN);
    // The background band covers the whole cell, from the ascent above the baseline to the descent
    // below it.
    band(background, -m.ascent, m.descent);
  }
  Painter ink(canvas, context.textColour, R2_COPYPEN);
  renderText(face, text, count, placement, [&](const GlyphImage& glyph) {
    for (int row = 0; row < glyph.rows; row++) {
      const uint8_t* bits = glyph.bits + static_cast<ptrdiff_t>(glyph.pitch) * row;
      for (int column = 0; column < glyph.width; column++) {
        // Glyph rows are pitch bytes apart, one bit per pixel with the most significant bit first.
        // Only set bits are plotted, so pixels between strokes keep what was there.
        if (bits[column >> 3] & (0x80 >> (column & 7))) ink.plot(glyph.left + column, glyph.top + row);
      }
    }
  });
  auto rule = [&](int top, int thickness) { band(ink, top, top + thickness); };
  // The underline is centred on its position: position 2 and thickness 3 give top 1, which covers
  // rows 1 to 3 below the baseline.
  if (font->description.lfUnderline) rule(m.underlinePosition - m.underlineThickness / 2, m.underlineThickness);
  // The strike-out position counts upward, hence the negation, and the band reuses the underline's
  // thickness.
  if (font->description.lfStrikeOut) rule(-m.strikeoutPosition, m.underlineThickness);
}

LOGFONTA narrowFont(const LOGFONTW& wide) {
  LOGFONTA out;
  // LOGFONTA and LOGFONTW agree field for field up to the face name, so that prefix is copied as
  // raw bytes.
  std::memcpy(&out, &wide, offsetof(LOGFONTW, lfFaceName));
  std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
  std::string name = toUtf8(wide.lfFaceName);
  // The UTF-8 name is cut to 31 bytes, and the zeroed array keeps it terminated.
  std::memcpy(out.lfFaceName, name.data(), std::min<size_t>(name.size(), LF_FACESIZE - 1));
  return out;
}

}  // namespace

}  // namespace win32::gdi

using namespace win32::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return makeFont(*font);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  LOGFONTW wide{};
  std::memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
  // The name ends at the first 0 or after all 32 bytes, so an array with no terminator is not read
  // past its end.
  size_t length = std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, '\0') - font->lfFaceName;
  std::u16string name = win32::toUtf16(std::string_view(font->lfFaceName, length));
  // At most 31 units go into the zeroed LOGFONTW, which keeps its terminator.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), wide.lfFaceName);
  return makeFont(wide);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (metrics == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto font = selectedFont(dc);
  if (font == nullptr) return FALSE;
  *metrics = describeMetrics(font->face.get(), font->description);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  // A null string is accepted only with count 0.
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto font = selectedFont(dc);
  if (font == nullptr) return FALSE;
  // A font with no face measures as 0 by 0 and still succeeds.
  if (font->face == nullptr) {
    *size = SIZE{0, 0};
    return TRUE;
  }
  FontMetrics m = faceMetrics(*font->face);
  *size = SIZE{textWidth(*font->face, text, count), m.ascent + m.descent};
  return TRUE;
}

int GetTextFaceW(HDC dc, int count, LPWSTR name) {
  auto font = selectedFont(dc);
  if (font == nullptr) return 0;
  std::u16string family = font->face != nullptr ? faceFamily(*font->face) : std::u16string(font->description.lfFaceName);
  // Without a buffer, count is ignored and the answer includes the terminator, so an 8-unit name
  // gives 9.
  if (name == nullptr) return static_cast<int>(family.size()) + 1;
  if (count <= 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // count - 1 leaves room for the 0: with count 4 and an 8-unit name, 3 units are copied and 3 is
  // returned.
  size_t copied = std::min<size_t>(family.size(), static_cast<size_t>(count) - 1);
  std::copy_n(family.begin(), copied, name);
  name[copied] = 0;
  return static_cast<int>(copied);
}

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW procedure, LPARAM data) {
  if (procedure == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (findContext(dc) == nullptr) return 0;
  // Starting at 1 means a call where no family matches answers 1.
  int result = 1;
  for (const std::u16string& name : installedFamilies()) {
    if (family != nullptr && !win32::gui::sameClassName(name, family)) continue;
    LOGFONTW font{};
    std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), font.lfFaceName);
    // Each family is described at a 16-pixel cell height and normal weight.
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    auto face = openFace(font);
    TEXTMETRICW metrics = describeMetrics(face.get(), font);
    result = procedure(&font, &metrics, TRUETYPE_FONTTYPE, data);
    if (result == 0) break;
  }
  return result;
}

int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA procedure, LPARAM data) {
  if (procedure == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  struct Forward {
    FONTENUMPROCA procedure;
    LPARAM data;
  } forward{procedure, data};
  std::u16string wide = family == nullptr ? std::u16string() : win32::toUtf16(family);
  // wide outlives the call, so its c_str pointer stays valid. The lambda captures nothing, so it
  // converts to a plain FONTENUMPROCW.
  return EnumFontFamiliesW(
      dc, family == nullptr ? nullptr : wide.c_str(),
      [](const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM pass) {
        // pass holds the address of forward on EnumFontFamiliesA's stack, which is still live
        // because the wide enumeration calls back before it returns.
        auto* to = reinterpret_cast<Forward*>(pass);
        LOGFONTA narrow = narrowFont(*font);
        return to->procedure(&narrow, metrics, type, to->data);
      },
      reinterpret_cast<LPARAM>(&forward));
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0 || (text == nullptr && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Canvas canvas;
  if (!canvas.open(dc)) return FALSE;
  drawText(canvas, x, y, text, count);
  return TRUE;
}
