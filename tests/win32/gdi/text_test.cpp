#include "win32/gdi/text.h"

#include <string>

#include "tests/win32/gdi/gdi_test_support.h"

namespace {

LOGFONTW fontOf(const char16_t* family, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW font{};
  std::u16string name(family);
  std::copy(name.begin(), name.end(), font.lfFaceName);
  font.lfHeight = height;
  font.lfWeight = weight;
  return font;
}

class Text : public ::testing::Test {
 protected:
  void use(const LOGFONTW& description) {
    font_ = CreateFontIndirectW(&description);
    ASSERT_NE(font_, nullptr);
    old_ = SelectObject(canvas_.dc(), font_);
  }
  void TearDown() override {
    if (old_ != nullptr) SelectObject(canvas_.dc(), old_);
    if (font_ != nullptr) DeleteObject(font_);
  }
  SIZE extent(const std::u16string& text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(canvas_.dc(), text.c_str(), static_cast<int>(text.size()), &size));
    return size;
  }
  Canvas32 canvas_{120, 40};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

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
  EXPECT_FALSE(GetTextExtentPoint32W(canvas_.dc(), u"x", -1, &size));
}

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
  auto collect = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(font->lfFaceName);
    return 1;
  };
  EnumFontFamiliesW(canvas_.dc(), nullptr, collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif"}));
  names.clear();
  EnumFontFamiliesW(canvas_.dc(), u"DEJAVU SERIF", collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, std::vector<std::u16string>{u"DejaVu Serif"});
  int calls = 0;
  EnumFontFamiliesA(
      canvas_.dc(), nullptr,
      [](const LOGFONTA* font, const TEXTMETRICW*, DWORD, LPARAM data) {
        ++*reinterpret_cast<int*>(data);
        EXPECT_EQ(std::string(font->lfFaceName), "DejaVu Sans");
        return 0;  // stops after the first
      },
      reinterpret_cast<LPARAM>(&calls));
  EXPECT_EQ(calls, 1);
}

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
      EXPECT_TRUE(x >= 10 && x < 10 + size.cx && y >= 5 && y < 5 + size.cy) << x << "," << y;
      inked++;
    }
  }
  EXPECT_GT(inked, 20);
  // OPAQUE fills the cell with the background colour first.
  SetBkMode(canvas_.dc(), OPAQUE);
  SetBkColor(canvas_.dc(), RGB(0, 0, 255));
  TextOutW(canvas_.dc(), 60, 5, u" ", 1);
  SIZE space = extent(u" ");
  EXPECT_EQ(canvas_.at(60, 5), 0x0000FFu);
  EXPECT_EQ(canvas_.at(60 + space.cx - 1, 5 + space.cy - 1), 0x0000FFu);
  EXPECT_EQ(canvas_.at(60 + space.cx, 5), 0xFFFFFFu);
}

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

}  // namespace
