#include "gui/drawing/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "gui/images/native_image.h"
#include "gui/windows/native_window.h"
#include "tests/win32/gdi/gdi_test_support.h"

namespace ixo {
namespace {

FontChoice choice(std::u16string family, int32_t size, int32_t style = 0) { return FontChoice{0, std::move(family), size, style}; }

int32_t widthOf(TextMeasurer& measurer, const std::u16string& text) {
  return measurer.width(text.data(), static_cast<int32_t>(text.size()));
}

// Family names compare without case, so they must hash alike: each pair
// shares one font.
TEST(FontCache, NamesThatDifferInCaseShareOneFont) {
  struct Pair {
    std::u16string a;
    std::u16string b;
  } pairs[] = {{u"Arial", u"ARIAL"}, {u"DejaVu Sans", u"dejavu sans"}, {u"Helvetica", u"hELVETICA"},
               {u"Courier New", u"COURIER NEW"}, {u"Times", u"tImEs"}};
  for (const Pair& pair : pairs) {
    int32_t before = cachedFontCount();
    HFONT first = cachedFont(choice(pair.a, 13, kFontItalic));
    HFONT second = cachedFont(choice(pair.b, 13, kFontItalic));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << std::string(pair.a.begin(), pair.a.end());
    EXPECT_EQ(cachedFontCount(), before + 1);
    EXPECT_NE(cachedFont(choice(pair.a, 14, kFontItalic)), first);
    EXPECT_NE(cachedFont(choice(pair.a, 13, kFontBold)), first);
  }
}

// The face name has room for 31 characters.
TEST(FontCache, LongFamilyNamesAreCut) {
  HFONT font = cachedFont(choice(std::u16string(40, u'x'), 12));
  LOGFONTW logFont{};
  ASSERT_EQ(GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
  EXPECT_EQ(std::u16string(logFont.lfFaceName), std::u16string(31, u'x'));
  EXPECT_EQ(logFont.lfHeight, 12);
  EXPECT_EQ(logFont.lfCharSet, 255);
  // What lies beyond the cut does not tell names apart.
  int32_t before = cachedFontCount();
  EXPECT_EQ(cachedFont(choice(std::u16string(31, u'X') + u"yz", 12)), font);
  EXPECT_EQ(cachedFontCount(), before);
}

// A family holding a NUL names no font: the stock font, not the family
// before the NUL, and nothing kept for it.
TEST(FontCache, AFamilyHoldingANulGivesTheStockFont) {
  HFONT stock = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  ASSERT_NE(cachedFont(choice(u"DejaVu Sans", 12)), stock);
  int32_t before = cachedFontCount();
  EXPECT_EQ(cachedFont(choice(std::u16string(u"DejaVu Sans\0x", 13), 12)), stock);
  EXPECT_EQ(cachedFontCount(), before);
}

// Names are the face names the font is made from, unit for unit: padding
// that a collation would pass over (NULs, control characters) makes
// another name, and the plain family made after it gets its own font. Both
// names of each pair land in one bucket.
TEST(FontCache, PaddedNamesLeaveThePlainFamilyItsFont) {
  const std::u16string plain = u"DejaVu Serif";
  struct Case {
    char16_t pad;
    int32_t size;
  } cases[] = {{u'\0', 30}, {u'\1', 31}, {u'\1', 44}, {u'\1', 57}};
  for (const Case& c : cases) {
    cachedFont(choice(plain + std::u16string(31, c.pad), c.size));
    HFONT font = cachedFont(choice(plain, c.size));
    LOGFONTW logFont{};
    ASSERT_EQ(GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
    EXPECT_EQ(std::u16string(logFont.lfFaceName), plain) << "pad " << int(c.pad) << " size " << c.size;
    EXPECT_EQ(logFont.lfHeight, c.size);
  }
}

// What a font draws: a line of text on a white 32-bit image.
std::vector<uint32_t> textPixels(HFONT font) {
  Canvas32 canvas(240, 80);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  std::u16string text = u"Rig jaf 0";
  TextOutW(canvas.dc(), 2, 2, text.data(), static_cast<int>(text.size()));
  SelectObject(canvas.dc(), old);
  return std::vector<uint32_t>(canvas.bits(), canvas.bits() + 240 * 80);
}

// What the font system draws for a choice made afresh, past the cache.
std::vector<uint32_t> freshPixels(const FontChoice& choice) {
  LOGFONTW logFont{};
  std::copy(choice.family.begin(), choice.family.end(), logFont.lfFaceName);
  logFont.lfHeight = choice.size;
  logFont.lfCharSet = 255;
  logFont.lfWeight = (choice.style & kFontBold) ? 700 : 400;
  HFONT font = CreateFontIndirectW(&logFont);
  std::vector<uint32_t> out = textPixels(font);
  DeleteObject(font);
  return out;
}

// Letters outside ASCII whose case maps onto ASCII letters (a dotless i
// upper-cases to I, a long s to S, the Kelvin sign lower-cases to k) do
// not make the name the font system resolves: each name, drawn before or
// after the plain family, at two sizes, plain and bold, draws what a font
// made afresh for it draws. Each pair gets sizes of its own, so neither
// name was seen before.
TEST(FontCache, LettersBeyondAsciiKeepTheirOwnFace) {
  const std::u16string plain = u"DejaVu Serif";
  const std::u16string names[] = {u"DejaVu Ser\u0131f", u"DejaVu Ser\u0130f", u"DejaVu \u017ferif",
                                  u"DejaVu Serif \u212A", u"DejaVu Seri\u00DF"};
  // The dotless i names no installed family, the long s the serif one.
  ASSERT_FALSE(freshPixels(choice(names[0], 30)) == freshPixels(choice(plain, 30)));
  ASSERT_TRUE(freshPixels(choice(names[2], 30)) == freshPixels(choice(plain, 30)));
  int32_t size = 20;
  for (const std::u16string& name : names) {
    for (bool oddFirst : {true, false}) {
      for (int32_t sizes = 0; sizes < 2; ++sizes, ++size) {
        for (int32_t style : {0, static_cast<int32_t>(kFontBold)}) {
          FontChoice odd = choice(name, size, style);
          FontChoice family = choice(plain, size, style);
          HFONT first = cachedFont(oddFirst ? odd : family);
          HFONT second = cachedFont(oddFirst ? family : odd);
          std::string what = "name " + std::to_string(&name - names) + (oddFirst ? " first" : " second") +
                             " size " + std::to_string(size) + " style " + std::to_string(style);
          EXPECT_TRUE(textPixels(oddFirst ? second : first) == freshPixels(family)) << what;
          EXPECT_TRUE(textPixels(oddFirst ? first : second) == freshPixels(odd)) << what;
        }
      }
    }
  }
}

// The GUI thread and the SystemThread both use the cache.
TEST(FontCache, TwoThreadsAtOnce) {
  auto use = [](int32_t base) {
    for (int32_t i = 0; i < 200; ++i) cachedFont(choice(u"DejaVu Sans Mono", 100 + base + i % 50));
  };
  std::thread gui(use, 0);
  std::thread system(use, 25);
  gui.join();
  system.join();
  int32_t before = cachedFontCount();
  for (int32_t size = 100; size < 175; ++size) cachedFont(choice(u"dejavu sans mono", size));
  EXPECT_EQ(cachedFontCount(), before);
}

// Positions run over the units; a tab goes on to the next multiple of the
// tab width (a whole tab when the sum is on one already).
TEST(TextMeasurer, PositionsWithTabs) {
  TextMeasurer measurer(TextMeasurer::Source::kDisplay, nullptr, nullptr, cachedFont(choice(u"DejaVu Sans", 16)));
  int32_t a = widthOf(measurer, u"a");
  int32_t b = widthOf(measurer, u"b");
  ASSERT_GT(a, 0);
  std::u16string text = u"a\tb\t\t";
  int32_t positions[5] = {};
  measurer.positions(text.data(), 5, positions, 8);
  int32_t tab = (a / 8 + 1) * 8;
  int32_t afterB = tab + b;
  int32_t secondTab = (afterB / 8 + 1) * 8;
  EXPECT_EQ(positions[0], a);
  EXPECT_EQ(positions[1], tab);
  EXPECT_EQ(positions[2], afterB);
  EXPECT_EQ(positions[3], secondTab);
  EXPECT_EQ(positions[4], secondTab + 8);
}

TEST(TextMeasurer, WidthsMetricsAndMnemonics) {
  TextMeasurer measurer(TextMeasurer::Source::kDisplay, nullptr, nullptr, cachedFont(choice(u"DejaVu Sans", 20)));
  FontMeasures measures = measurer.measureFont();
  EXPECT_EQ(measures.ascent + measures.descent, 20);
  EXPECT_GT(measures.ascent, measures.descent);
  std::u16string marked = u"abS";
  marked.push_back(0);
  EXPECT_EQ(widthOf(measurer, marked), widthOf(measurer, u"ab"));
  EXPECT_EQ(measurer.width(nullptr, 3), 0);
  // Hinted whole-pixel advances add up.
  EXPECT_TRUE(measurer.widthsAdditive());
}

// Before any window exists the first window's context is the display's.
TEST(TextMeasurer, FirstWindowBeforeAnyWindow) {
  WindowTable& table = windowTable();
  HWND first = nullptr;
  {
    EventLockGuard guard(table.lock);
    std::swap(first, table.firstWindow);
  }
  TextMeasurer measurer(TextMeasurer::Source::kFirstWindow, nullptr, nullptr, cachedFont(choice(u"DejaVu Sans", 20)));
  FontMeasures measures = measurer.measureFont();
  EXPECT_EQ(measures.ascent + measures.descent, 20);
  EXPECT_GT(widthOf(measurer, u"W"), 0);
  EventLockGuard guard(table.lock);
  table.firstWindow = first;
}

TEST(Fonts, SystemFontsAndFamilies) {
  FontChoice system;
  ASSERT_TRUE(systemFontChoice(1, system));
  EXPECT_FALSE(system.family.empty());
  EXPECT_GT(system.size, 0);
  FontChoice fixed;
  ASSERT_TRUE(systemFontChoice(3, fixed));
  EXPECT_EQ(fixed.size, system.size);
  EXPECT_FALSE(systemFontChoice(4, fixed));
  EXPECT_FALSE(systemFontChoice(0, fixed));
  const std::vector<std::u16string>& families = fontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans"), families.end());
  for (const std::u16string& name : families) {
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name[0], u'@');
    EXPECT_EQ(std::count(families.begin(), families.end(), name), 1);
  }
}

}  // namespace
}  // namespace ixo
