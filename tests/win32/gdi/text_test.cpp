/*
 * Checks the GDI text layer end to end: how fonts are chosen and measured, how their names are
 * enumerated, and how text is drawn in colour, through a world transform and through a clip. A
 * `Text` fixture selects one font into a 120 x 40 canvas, and `TearDown` puts the old font back
 * and deletes the new one. The free tests make their own canvases and always select the stock
 * system font before deleting the font they made. `boxOf`, `transformedBox` and `expectNear`
 * compare a canvas's inked bounds with the box the transform predicts. The `glyphsRendered`
 * counter and the `renderGlyphsAfresh` switch in `win32::testSeams()` are shared by every test, so
 * each test reads the counter's difference across one call and sets the switch back to false after
 * each use.
 */
#include "win32/gdi/text.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "tests/win32/gdi/gdi_test_support.h"
#include "win32/seams.h"

namespace {

// The value-initialised LOGFONTW leaves every field not set here at zero. The face-name array's
// trailing zeros therefore end the copied name, which must be shorter than the array. A positive
// height asks for the cell height and a negative one for the character height.
LOGFONTW fontOf(const char16_t* family, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW font{};
  std::u16string name(family);
  std::copy(name.begin(), name.end(), font.lfFaceName);
  font.lfHeight = height;
  font.lfWeight = weight;
  return font;
}

// The caller owns the returned handle and must deselect it before DeleteObject.
HFONT makeFont(const LOGFONTW& description) { return CreateFontIndirectW(&description); }

// Each test gets a fresh 120 x 40 canvas; `font_` and `old_` stay null until `use` or the test
// body sets them.
class Text : public ::testing::Test {
 protected:
  void use(const LOGFONTW& description) {
    font_ = CreateFontIndirectW(&description);
    // An ASSERT in a void helper only returns from `use`, so a failed font creation leaves `old_`
    // unset and the test body goes on.
    ASSERT_NE(font_, nullptr);
    old_ = SelectObject(canvas_.dc(), font_);
  }
  // Tests that call `use` twice call this in between: the original font is back in the context, so
  // the next `use` records it again in `old_` and not the first font, which has by then been
  // deleted.
  void TearDown() override {
    if (old_ != nullptr) SelectObject(canvas_.dc(), old_);
    if (font_ != nullptr) DeleteObject(font_);
  }
  SIZE extent(const std::u16string& text) {
    SIZE size{};
    // On failure the size stays {0, 0}, so any later arithmetic sees zero.
    EXPECT_TRUE(GetTextExtentPoint32W(canvas_.dc(), text.c_str(), static_cast<int>(text.size()), &size));
    return size;
  }
  Canvas32 canvas_{120, 40};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A height of 20 gives tmHeight 20, internal leading included. A height of -20 makes the character
// alone 20 tall, so the cell, leading included, is taller.
TEST_F(Text, APositiveHeightIsTheCellAndANegativeOneTheCharacter) {
  use(fontOf(u"DejaVu Sans", 20));
  TEXTMETRICW cell{};
  ASSERT_TRUE(GetTextMetricsW(canvas_.dc(), &cell));
  EXPECT_EQ(cell.tmHeight, 20);
  EXPECT_EQ(cell.tmAscent + cell.tmDescent, 20);
  EXPECT_GT(cell.tmInternalLeading, 0);
  TearDown();
  use(fontOf(u"DejaVu Sans", -20));
  TEXTMETRICW character{};
  GetTextMetricsW(canvas_.dc(), &character);
  EXPECT_EQ(character.tmHeight - character.tmInternalLeading, 20);
  EXPECT_GT(character.tmHeight, 20);
}

// Advances are whole pixels, so the extent of five "W." pairs is exactly 5 * W + 5 * dot, with no
// rounding drift. The extent's height is the cell height.
TEST_F(Text, ExtentsAreSumsOfWholePixelAdvances) {
  use(fontOf(u"DejaVu Sans", 16));
  SIZE one = extent(u"W");
  SIZE dot = extent(u".");
  SIZE many = extent(u"W.W.W.W.W.");
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(many.cx, 5 * one.cx + 5 * dot.cx);
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas_.dc(), &metrics);
  EXPECT_EQ(many.cy, metrics.tmHeight);
  EXPECT_EQ(extent(u"").cx, 0);
  SIZE size{};
  // A count of -1 is rejected rather than read as a terminated string.
  EXPECT_FALSE(GetTextExtentPoint32W(canvas_.dc(), u"x", -1, &size));
}

// The lower-case request still matches, and the face comes back in its registered spelling. With a
// 32-unit buffer GetTextFaceW returns the 16 characters copied; with no buffer it returns 17, the
// size needed including the terminator.
TEST_F(Text, MonospaceBoldAndTheFaceName) {
  use(fontOf(u"dejavu sans mono", 16));
  EXPECT_EQ(extent(u"i").cx, extent(u"W").cx);
  char16_t name[32]{};
  EXPECT_EQ(GetTextFaceW(canvas_.dc(), 32, name), 16);
  EXPECT_EQ(std::u16string(name), u"DejaVu Sans Mono");
  EXPECT_EQ(GetTextFaceW(canvas_.dc(), 0, nullptr), 17);
  TearDown();
  use(fontOf(u"DejaVu Sans", 16, FW_BOLD));
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas_.dc(), &metrics);
  EXPECT_GE(metrics.tmWeight, 700);
}

TEST_F(Text, FontListNamesTheConfiguredFamilies) {
  std::vector<std::u16string> names;
  // A capture-free lambda converts to the callback's function-pointer type, so the output vector
  // travels through the LPARAM instead.
  auto collect = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(font->lfFaceName);
    return 1;
  };
  // A null family lists one entry per configured family, in this order; a named family, matched
  // regardless of case, lists only that one.
  EnumFontFamiliesW(canvas_.dc(), nullptr, collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif"}));
  names.clear();
  EnumFontFamiliesW(canvas_.dc(), u"DEJAVU SERIF", collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, std::vector<std::u16string>{u"DejaVu Serif"});
  int calls = 0;
  EnumFontFamiliesA(
      canvas_.dc(), nullptr,
      [](const LOGFONTA* font, const TEXTMETRICW*, DWORD, LPARAM data) {
        // Counting calls through the LPARAM shows that a zero return ends the enumeration after
        // one family.
        ++*reinterpret_cast<int*>(data);
        EXPECT_EQ(std::string(font->lfFaceName), "DejaVu Sans");
        return 0;  // stops after the first
      },
      reinterpret_cast<LPARAM>(&calls));
  EXPECT_EQ(calls, 1);
}

// Drawing "Hg" at (10, 5) in transparent mode must touch only pixels inside its measured cell, and
// only in the pure text colour.
TEST_F(Text, TextIsDrawnInsideItsCellInTheTextColour) {
  use(fontOf(u"DejaVu Sans", 20));
  SetTextColor(canvas_.dc(), RGB(255, 0, 0));
  SetBkMode(canvas_.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(canvas_.dc(), 10, 5, u"Hg", 2));
  SIZE size = extent(u"Hg");
  int inked = 0;
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 120; x++) {
      uint32_t pixel = canvas_.at(x, y);
      if (pixel == 0xFFFFFF) continue;
      EXPECT_EQ(pixel, 0xFF0000u);  // no antialiasing: only the text colour
      // The cell spans [10, 10 + cx) by [5, 5 + cy), right and bottom excluded.
      EXPECT_TRUE(x >= 10 && x < 10 + size.cx && y >= 5 && y < 5 + size.cy) << x << "," << y;
      inked++;
    }
  }
  EXPECT_GT(inked, 20);
  // OPAQUE fills the cell with the background colour first.
  SetBkMode(canvas_.dc(), OPAQUE);
  SetBkColor(canvas_.dc(), RGB(0, 0, 255));
  // A space has no ink, so any blue here comes from the opaque background fill of its cell. The
  // checks probe the cell's first and last pixel and the first pixel past its right edge.
  TextOutW(canvas_.dc(), 60, 5, u" ", 1);
  SIZE space = extent(u" ");
  EXPECT_EQ(canvas_.at(60, 5), 0x0000FFu);
  EXPECT_EQ(canvas_.at(60 + space.cx - 1, 5 + space.cy - 1), 0x0000FFu);
  EXPECT_EQ(canvas_.at(60 + space.cx, 5), 0xFFFFFFu);
}

// The A-variant font carries its narrow name through to the wide face name. GetObjectW returns the
// whole LOGFONTW, with the requested height kept.
TEST_F(Text, StockFontsAndNarrowNames) {
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetObjectType(system), OBJ_FONT);
  LOGFONTA narrow{};
  std::string name = "DejaVu Serif";
  std::copy(name.begin(), name.end(), narrow.lfFaceName);
  narrow.lfHeight = 12;
  font_ = CreateFontIndirectA(&narrow);
  ASSERT_NE(font_, nullptr);
  old_ = SelectObject(canvas_.dc(), font_);
  char16_t face[32]{};
  GetTextFaceW(canvas_.dc(), 32, face);
  EXPECT_EQ(std::u16string(face), u"DejaVu Serif");
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(font_, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, 12);
}

// The smallest box holding the canvas's pixels that pass the test; empty
// (left == right) when none does.
template <typename Test>
RECT boxOf(const Canvas32& canvas, int width, int height, Test test) {
  // The box starts inverted, so the first matching pixel sets all four sides; a lone pixel at (3,
  // 4) gives {3, 4, 4, 5}, with right and bottom exclusive.
  RECT box{width, height, 0, 0};
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      if (!test(canvas.at(x, y))) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  // When nothing matched, left stays at width and right at 0. The all-zero result lets callers
  // test right == 0 for "no pixels".
  return box.left < box.right ? box : RECT{0, 0, 0, 0};
}

// The box of what the transform makes of the points, rounded outwards.
RECT transformedBox(const XFORM& m, const std::vector<std::pair<double, double>>& points) {
  // Starting from the infinities makes the first point set every bound.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (auto [x, y] : points) {
    // The same mapping the XFORM applies: with {0, 1, -1, 0, 200, 40}, the point (10, 5) goes to x
    // = -5 + 200 = 195 and y = 10 + 40 = 50.
    double deviceX = m.eM11 * x + m.eM21 * y + m.eDx;
    double deviceY = m.eM12 * x + m.eM22 * y + m.eDy;
    left = std::min(left, deviceX), right = std::max(right, deviceX);
    top = std::min(top, deviceY), bottom = std::max(bottom, deviceY);
  }
  // Rounding outwards keeps fractional extremes inside the returned box.
  return RECT{static_cast<LONG>(std::floor(left)), static_cast<LONG>(std::floor(top)),
              static_cast<LONG>(std::ceil(right)), static_cast<LONG>(std::ceil(bottom))};
}

// Each side is compared on its own, so an error on one side is reported as that side.
void expectNear(const RECT& actual, const RECT& expected, int slack, const char* what) {
  EXPECT_NEAR(actual.left, expected.left, slack) << what;
  EXPECT_NEAR(actual.top, expected.top, slack) << what;
  EXPECT_NEAR(actual.right, expected.right, slack) << what;
  EXPECT_NEAR(actual.bottom, expected.bottom, slack) << what;
}

// Ink is the red text colour. Every non-white pixel counts as cell, because with OPAQUE the blue
// background and the red ink both mark it.
bool isInk(uint32_t pixel) { return pixel == 0xFF0000; }
bool isCell(uint32_t pixel) { return pixel != 0xFFFFFF; }

// Scaled, rotated and sheared text covers what the transform makes of the
// upright text: its ink, and with OPAQUE its cell.
TEST(TransformedText, GlyphsAndCellFollowTheWorldTransform) {
  constexpr int side = 320;
  Canvas32 upright(side, side);
  HFONT font = makeFont(fontOf(u"DejaVu Sans", 40));
  // Every canvas gets the same font, colours and mode, so the world transform is the only thing
  // that differs.
  auto prepare = [&](HDC dc) {
    SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, OPAQUE);
  };
  prepare(upright.dc());
  ASSERT_TRUE(TextOutW(upright.dc(), 0, 0, u"Hg", 2));
  // The centres of the upright text's ink, and the corners of its cell.
  std::vector<std::pair<double, double>> ink;
  // Pixel centres, not pixel corners, are transformed. That is why the ink comparison allows 3
  // pixels of slack, against 1 for the exact cell corners.
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      if (isInk(upright.at(x, y))) ink.emplace_back(x + 0.5, y + 0.5);
    }
  }
  ASSERT_GT(ink.size(), 100u);
  SIZE cell{};
  GetTextExtentPoint32W(upright.dc(), u"Hg", 2, &cell);
  // TextOutW at the origin puts the cell at (0, 0) to (cx, cy).
  std::vector<std::pair<double, double>> corners{{0, 0}, {cell.cx, 0}, {0, cell.cy}, {cell.cx, cell.cy}};
  // acos(-1) is pi, so this is pi / 6.
  const double turn = std::acos(-1.0) / 6;  // 30 degrees
  struct Case {
    const char* what;
    XFORM transform;
  } cases[] = {
      {"scaled", {2, 0, 0, 3, 40, 30}},
      {"rotated a quarter", {0, 1, -1, 0, 200, 40}},
      {"rotated 30 degrees", {static_cast<FLOAT>(std::cos(turn)), static_cast<FLOAT>(std::sin(turn)),
                              static_cast<FLOAT>(-std::sin(turn)), static_cast<FLOAT>(std::cos(turn)), 120, 60}},
      {"mirrored and sheared", {-1.5, 0, 0.5, 1.5, 250, 100}},
  };
  for (const Case& c : cases) {
    Canvas32 canvas(side, side);
    prepare(canvas.dc());
    // SetGraphicsMode returns the previous mode, so this also checks that each new canvas starts
    // in GM_COMPATIBLE, where SetWorldTransform is refused.
    ASSERT_EQ(SetGraphicsMode(canvas.dc(), GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(canvas.dc(), &c.transform));
    ASSERT_TRUE(TextOutW(canvas.dc(), 0, 0, u"Hg", 2));
    expectNear(boxOf(canvas, side, side, isInk), transformedBox(c.transform, ink), 3, c.what);
    expectNear(boxOf(canvas, side, side, isCell), transformedBox(c.transform, corners), 1, c.what);
    // Deselecting before the loop's canvas goes out of scope means the font is no longer selected
    // anywhere when it is deleted at the end.
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
  SelectObject(upright.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// Glyphs that cannot meet the clip are never rendered, wherever the text
// lies and however it is transformed.
TEST(ClippedText, GlyphsOutsideTheClipAreNotRendered) {
  constexpr int side = 120;
  HFONT font = makeFont(fontOf(u"DejaVu Sans", 100));
  // Two thousand glyphs at height 100 run far beyond the 120-pixel surface, so any per-glyph work
  // that ignored the clip would show in the counter.
  std::u16string text(2000, u'W');
  struct Case {
    const char* what;
    int x;
    int y;
    std::optional<XFORM> transform;
    std::optional<RECT> clip;
  } cases[] = {
      {"below the surface", 0, 5000, std::nullopt, std::nullopt},
      {"right of the surface", side, 0, std::nullopt, std::nullopt},
      {"ending left of the surface", -1000000, 0, std::nullopt, std::nullopt},
      {"outside the clip region", 0, 80, std::nullopt, RECT{0, 0, side, 30}},
      {"rotated away from the surface", 0, 0, XFORM{0, -1, 1, 0, -200, 100}, std::nullopt},
      {"scaled far below", 0, 0, XFORM{0.5, 0, 0, 0.5, 0, 400}, std::nullopt},
  };
  // In the rotated case, x' = y - 200 and y' = 100 - x. A glyph cell with y from 0 to about 100
  // lands around x' = -200 to -100, entirely left of the surface.
  for (const Case& c : cases) {
    Canvas32 canvas(side, side);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    if (c.transform) {
      SetGraphicsMode(canvas.dc(), GM_ADVANCED);
      SetWorldTransform(canvas.dc(), &*c.transform);
    }
    // A clip region is made only for the clip case. It is deleted after the draw because selecting
    // it leaves the context its own copy.
    HRGN region = c.clip ? CreateRectRgn(c.clip->left, c.clip->top, c.clip->right, c.clip->bottom) : nullptr;
    if (region != nullptr) SelectClipRgn(canvas.dc(), region);
    uint64_t before = win32::testSeams().glyphsRendered.load();
    ASSERT_TRUE(TextOutW(canvas.dc(), c.x, c.y, text.c_str(), static_cast<int>(text.size())));
    EXPECT_EQ(win32::testSeams().glyphsRendered.load() - before, 0u) << c.what;
    // A right edge of 0 means boxOf found no non-white pixel.
    EXPECT_EQ(boxOf(canvas, side, side, isCell).right, 0) << c.what;
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    if (region != nullptr) DeleteObject(region);
  }
  // Text running across the surface renders the glyphs that reach it.
  Canvas32 canvas(side, side);
  SelectObject(canvas.dc(), font);
  SIZE one{};
  GetTextExtentPoint32W(canvas.dc(), u"W", 1, &one);
  uint64_t before = win32::testSeams().glyphsRendered.load();
  TextOutW(canvas.dc(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  uint64_t rendered = win32::testSeams().glyphsRendered.load() - before;
  // Only glyphs whose cells reach the surface should render: if one.cx were 40, that is between 3
  // and 5 glyphs.
  EXPECT_GE(rendered, static_cast<uint64_t>(side / one.cx));
  EXPECT_LE(rendered, static_cast<uint64_t>(side / one.cx + 2));
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// A glyph cut by the edge of the surface keeps the pixels it has inside.
TEST(ClippedText, ACutGlyphKeepsItsPixelsInside) {
  constexpr int side = 100;
  HFONT font = makeFont(fontOf(u"DejaVu Serif", 60));
  Canvas32 whole(side, side);
  Canvas32 cut(side, side);
  for (Canvas32* canvas : {&whole, &cut}) {
    SelectObject(canvas->dc(), font);
    SetBkMode(canvas->dc(), TRANSPARENT);
  }
  TextOutW(whole.dc(), 10, 10, u"Wg", 2);
  // The cut text starts 25 pixels left of and 22 pixels above the whole one, so cut (x, y) must
  // equal whole (x + 25, y + 22). The loop bounds keep x + 25 and y + 22 inside the whole canvas.
  TextOutW(cut.dc(), -15, -12, u"Wg", 2);
  int inked = 0;
  for (int y = 0; y + 22 < side; y++) {
    for (int x = 0; x + 25 < side; x++) {
      ASSERT_EQ(cut.at(x, y), whole.at(x + 25, y + 22)) << x << "," << y;
      inked += cut.at(x, y) != 0xFFFFFF;
    }
  }
  EXPECT_GT(inked, 100);
  for (Canvas32* canvas : {&whole, &cut}) SelectObject(canvas->dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// One call's work is bounded by what it can change: a glyph is rendered
// once where its pen stays (combining marks after a letter, alternating),
// and text shrunk to nothing renders each glyph at most once for each
// fraction of a pixel its pen stands at; the pixels are those of the text
// drawn once.
TEST(BoundedText, APenThatStaysOrGlyphsThatCoverNothingRenderOnce) {
  constexpr int side = 120;
  HFONT font = makeFont(fontOf(u"DejaVu Sans", 100));
  // The canvas is returned so its pixels can be compared afterwards. The font is deselected first,
  // so the canvas can be destroyed while the font lives on.
  auto drawn = [&](const std::u16string& text, std::optional<XFORM> transform, uint64_t& rendered) {
    auto canvas = std::make_unique<Canvas32>(side, side);
    SelectObject(canvas->dc(), font);
    SetBkMode(canvas->dc(), TRANSPARENT);
    if (transform) {
      SetGraphicsMode(canvas->dc(), GM_ADVANCED);
      SetWorldTransform(canvas->dc(), &*transform);
    }
    uint64_t before = win32::testSeams().glyphsRendered.load();
    EXPECT_TRUE(TextOutW(canvas->dc(), 10, 10, text.c_str(), static_cast<int>(text.size())));
    rendered = win32::testSeams().glyphsRendered.load() - before;
    SelectObject(canvas->dc(), GetStockObject(SYSTEM_FONT));
    return canvas;
  };
  auto samePixels = [&](const Canvas32& a, const Canvas32& b) {
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        if (a.at(x, y) != b.at(x, y)) return false;
      }
    }
    return true;
  };
  uint64_t once = 0, many = 0;
  std::u16string marks = u"a";
  // 20001 characters: one letter followed by marks that alternate, all standing at the same pen
  // position.
  for (int i = 0; i < 20000; i++) marks += i % 2 == 0 ? u'\u0301' : u'\u0302';
  auto single = drawn(u"a\u0301\u0302", std::nullopt, once);
  auto stacked = drawn(marks, std::nullopt, many);
  // Three renders, one each for the letter and the two marks, no matter how many times the marks
  // repeat.
  EXPECT_EQ(once, 3u);
  EXPECT_EQ(many, 3u);
  EXPECT_TRUE(samePixels(*single, *stacked));

  std::u16string letters;
  for (int i = 0; i < 20000; i++) letters += static_cast<char16_t>(u'a' + i % 26);
  XFORM shrunk{1e-6f, 0, 0, 1e-6f, 50, 50};
  auto blank = drawn(u"", std::nullopt, once);
  auto tiny = drawn(letters, shrunk, many);
  // The bound allows each of the 26 letters to render at up to 64 pen fractions. The shrunk text
  // must leave the canvas as blank as drawing nothing.
  EXPECT_LE(many, 26u * 64u);
  EXPECT_TRUE(samePixels(*blank, *tiny));
  DeleteObject(font);
}

// Text drawn by one call keeps what it rendered and moves it by whole
// pixels, and skips what it knows covers nothing: the pixels are those of
// every glyph rendered afresh where its pen stands, whatever the transform
// and wherever the clip cuts the glyphs.
TEST(BoundedText, KeptRenderingsDrawWhatRenderingAfreshDraws) {
  constexpr int side = 120;
  HFONT font = makeFont(fontOf(u"DejaVu Sans", 100));
  std::u16string cyrillic;
  // Code units run from 0x41 up to 0x402 and repeat every 962 characters, so the font's coverage
  // is crossed many times.
  for (int i = 0; i < 20000; i++) cyrillic += static_cast<char16_t>(0x41 + i % 962);
  std::u16string marks = u"a";
  for (int i = 0; i < 200; i++) marks += i % 2 == 0 ? u'\u0301' : u'\u0302';
  struct Case {
    const char* what;
    std::u16string text;
    std::optional<XFORM> transform;
    int x, y;
  } cases[] = {
      {"plain, running off the right", u"Hello, world", std::nullopt, 10, 10},
      {"plain, cut by the top left", u"Wg\u0416y", std::nullopt, -15, -30},
      {"stacked marks", marks, std::nullopt, 10, 10},
      {"rotated", u"Rotated text", XFORM{0.866f, 0.5f, -0.5f, 0.866f, 20, 0}, 0, 0},
      {"squashed across", cyrillic, XFORM{1e-6f, 0, 0, 1, 0, 0}, 10, 10},
      {"squashed, cut by the top", cyrillic, XFORM{1e-6f, 0, 0, 1, 0, 0}, 10, -40},
      {"squashed and sheared", cyrillic, XFORM{1e-4f, 0.3f, 0, 1, 0, 0}, 10, 10},
      {"shrunk to nothing", cyrillic, XFORM{1e-6f, 0, 0, 1e-6f, 50, 50}, 0, 0},
  };
  auto drawn = [&](const Case& c, bool afresh) {
    auto canvas = std::make_unique<Canvas32>(side, side);
    SelectObject(canvas->dc(), font);
    SetBkMode(canvas->dc(), TRANSPARENT);
    if (c.transform) {
      SetGraphicsMode(canvas->dc(), GM_ADVANCED);
      SetWorldTransform(canvas->dc(), &*c.transform);
    }
    // The switch is global, so it is cleared right after the call; otherwise every later draw in
    // the process would render afresh.
    win32::testSeams().renderGlyphsAfresh = afresh;
    EXPECT_TRUE(TextOutW(canvas->dc(), c.x, c.y, c.text.c_str(), static_cast<int>(c.text.size())));
    win32::testSeams().renderGlyphsAfresh = false;
    SelectObject(canvas->dc(), GetStockObject(SYSTEM_FONT));
    return canvas;
  };
  for (const Case& c : cases) {
    auto kept = drawn(c, false);
    auto afresh = drawn(c, true);
    int inked = 0, differing = 0;
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        inked += afresh->at(x, y) != 0xFFFFFF;
        differing += kept->at(x, y) != afresh->at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << c.what;
    // Text shrunk to nothing may leave no ink at all, so only its equality with the fresh
    // rendering is checked.
    if (std::string(c.what) != "shrunk to nothing") {
      EXPECT_GT(inked, 0) << c.what;
    }
  }
  DeleteObject(font);
}

// Squashed text whose pen moves by a fraction of a pixel a glyph renders
// each glyph at most once for each fraction of a pixel, however long.
TEST(BoundedText, SquashedTextRendersAGlyphOnceAFraction) {
  HFONT font = makeFont(fontOf(u"DejaVu Sans", 100));
  Canvas32 canvas(120, 120);
  SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetGraphicsMode(canvas.dc(), GM_ADVANCED);
  XFORM squashed{1e-6f, 0, 0, 1, 0, 0};
  SetWorldTransform(canvas.dc(), &squashed);
  std::u16string letters;
  // Two hundred thousand letters with the horizontal scale at 1e-6 move the pen only a tiny
  // fraction of a pixel per glyph.
  for (int i = 0; i < 200000; i++) letters += static_cast<char16_t>(u'a' + i % 26);
  uint64_t before = win32::testSeams().glyphsRendered.load();
  ASSERT_TRUE(TextOutW(canvas.dc(), 10, 10, letters.c_str(), static_cast<int>(letters.size())));
  uint64_t rendered = win32::testSeams().glyphsRendered.load() - before;
  // More than 26 renders means some letter was rendered at more than one pen fraction, so
  // renderings are not shared across every position. The upper bound is still 64 per letter.
  EXPECT_GT(rendered, 26u);
  EXPECT_LE(rendered, 26u * 64u);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace
