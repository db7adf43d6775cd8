#include "gui/drawing/fonts.h"

#include <algorithm>
#include <cassert>

#include "gui/images/native_image.h"
#include "platform/hash_table.h"
#include "platform/string.h"

namespace ixo {

namespace {

constexpr int32_t kFontBuckets = 31;
// A face name has room for 31 characters and the terminating 0.
constexpr size_t kFaceNameUnits = 31;
constexpr LONG kBoldWeight = 700;
constexpr LONG kNormalWeight = 400;
constexpr LONG kLeastBoldWeight = 500;
constexpr BYTE kOemCharset = 255;
constexpr WCHAR kTab = 9;

// The face name a choice makes its font with: the family's first units, as
// many as the face name holds.
WideView faceNameOf(const FontChoice& choice) {
  return WideView(choice.family.data(), static_cast<int32_t>(std::min(choice.family.size(), kFaceNameUnits)), false);
}

// The font system takes family names alike without regard to the case of
// ASCII letters only: other letters whose case maps onto ASCII (a dotless
// i upper-cases to I) make names it may resolve to other faces, so they
// are kept as they are.
char16_t foldAscii(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; }

bool sameFaceName(WideView a, WideView b) {
  if (a.length != b.length) return false;
  for (int32_t i = 0; i < a.length; ++i) {
    if (foldAscii(a.text[i]) != foldAscii(b.text[i])) return false;
  }
  return true;
}

// Choices to fonts; keys are owned FontChoices, values the font handles, which
// are never deleted. Two choices are one key when their face names are equal
// unit for unit but for the case of ASCII letters, and their sizes and
// styles are equal: the font made for one is the font the other would
// make. Names the font system may take as one family yet the key tells
// apart get fonts of their own, which costs memory, never a wrong font. No
// family holding a NUL is kept or looked up.
class FontTable : public HashTable {
 public:
  FontTable() : HashTable(kFontBuckets) {}
  ~FontTable() override { clear(); }

  bool equals(HashEntry* entry, const void* key, uint32_t, void*) override {
    auto* held = static_cast<const FontChoice*>(entry->key);
    auto* probe = static_cast<const FontChoice*>(key);
    return held->size == probe->size && held->style == probe->style &&
           sameFaceName(faceNameOf(*held), faceNameOf(*probe));
  }
  // Equal keys hash alike: the face name is hashed with its ASCII letters
  // in upper case.
  uint32_t hash(const void* key, void*) override {
    auto* choice = static_cast<const FontChoice*>(key);
    WideView face = faceNameOf(*choice);
    assert(!face.holdsNul());
    std::u16string folded(face.text, static_cast<size_t>(face.length));
    for (char16_t& unit : folded) unit = foldAscii(unit);
    return hashChars(folded.data(), face.length) + static_cast<uint32_t>(choice->style) +
           static_cast<uint32_t>(choice->size);
  }
  void visitEntry(HashEntry* entry, int32_t code, void* context) override {
    if (code == 0) delete static_cast<FontChoice*>(entry->key);
    HashTable::visitEntry(entry, code, context);
  }
};

struct FontCacheState {
  EventLock lock;
  FontTable table;
};

FontCacheState& fontCache() {
  static auto* state = new FontCacheState;
  return *state;
}

HFONT createFont(const FontChoice& choice) {
  LOGFONTW logFont{};
  WideView face = faceNameOf(choice);
  std::copy_n(face.text, face.length, logFont.lfFaceName);
  logFont.lfHeight = choice.size;
  logFont.lfCharSet = kOemCharset;
  logFont.lfWeight = (choice.style & kFontBold) ? kBoldWeight : kNormalWeight;
  logFont.lfItalic = (choice.style & kFontItalic) ? 1 : 0;
  logFont.lfUnderline = (choice.style & kFontUnderline) ? 1 : 0;
  logFont.lfStrikeOut = (choice.style & kFontStrikeOut) ? 1 : 0;
  HFONT font = CreateFontIndirectW(&logFont);
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int collectFamily(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM context) {
  auto* names = reinterpret_cast<std::vector<std::u16string>*>(context);
  std::u16string name(logFont->lfFaceName);
  if (!name.empty() && name[0] != u'@' && std::find(names->begin(), names->end(), name) == names->end()) {
    names->push_back(name);
  }
  return 1;
}

}  // namespace

HFONT cachedFont(const FontChoice& choice) {
  // A family holding a NUL names no font (the system would take the part
  // before it): the stock font, as for a font that cannot be made, and
  // nothing kept for it.
  if (WideView(choice.family.data(), static_cast<int32_t>(choice.family.size()), false).holdsNul()) {
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  }
  FontCacheState& cache = fontCache();
  EventLockGuard guard(cache.lock);
  HashEntry* found = cache.table.find(cache.table.hash(&choice, nullptr), &choice, nullptr);
  if (found != nullptr) return static_cast<HFONT>(found->value);
  HFONT font = createFont(choice);
  if (font == nullptr) return nullptr;
  auto* key = new FontChoice(choice);
  if (cache.table.add(cache.table.hash(key, nullptr), key, font) == nullptr) delete key;
  return font;
}

int32_t cachedFontCount() {
  FontCacheState& cache = fontCache();
  EventLockGuard guard(cache.lock);
  return cache.table.entryCount();
}

bool systemFontChoice(int32_t kind, FontChoice& out) {
  int stock = kind == 1 ? SYSTEM_FONT : kind == 2 ? DEFAULT_GUI_FONT : kind == 3 ? ANSI_FIXED_FONT : -1;
  if (stock < 0) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  TEXTMETRICW metrics{};
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  GetTextMetricsW(dc, &metrics);
  out = FontChoice{};
  out.size = metrics.tmHeight;
  SelectObject(dc, GetStockObject(stock));
  // The name ends at its 0, whether or not the count includes it.
  WCHAR face[LF_FACESIZE + 1] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  out.family = face;
  GetTextMetricsW(dc, &metrics);
  out.style = (metrics.tmWeight >= kLeastBoldWeight ? kFontBold : 0) | (metrics.tmItalic ? kFontItalic : 0) |
              (metrics.tmUnderlined ? kFontUnderline : 0) | (metrics.tmStruckOut ? kFontStrikeOut : 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

const std::vector<std::u16string>& fontFamilies() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> found;
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EnumFontFamiliesW(display, nullptr, collectFamily, reinterpret_cast<LPARAM>(&found));
    DeleteDC(display);
    return found;
  }();
  return names;
}

MeasuringHooks& measuringHooks() {
  static MeasuringHooks hooks;
  return hooks;
}

EventLock& measuringLock() {
  static auto* lock = new EventLock;
  return *lock;
}

// --- TextMeasurer ---

template <typename Step>
void TextMeasurer::measure(Step step) {
  EventLockGuard guard(measuringLock());
  HWND (*firstWindow)() = measuringHooks().firstWindow.load(std::memory_order_acquire);
  HWND window = source_ == Source::kFirstWindow && firstWindow != nullptr ? firstWindow() : nullptr;
  HDC windowDc = window != nullptr ? GetDC(window) : nullptr;
  HDC dc = source_ == Source::kOwnContext ? *dcSlot_ : windowDc;
  // No window yet, or an image's context, which has a device context only
  // while it draws: the display measures.
  if (dc == nullptr) dc = sharedDisplayDC();
  HGDIOBJ old = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(SYSTEM_FONT));
  step(dc);
  SelectObject(dc, old);
  if (windowDc != nullptr) ReleaseDC(window, windowDc);
}

FontMeasures TextMeasurer::measureFont() {
  FontMeasures measures;
  measure([&](HDC dc) {
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) return;
    measures.ascent = metrics.tmAscent;
    measures.descent = metrics.tmDescent;
    measures.leading = metrics.tmExternalLeading;
  });
  return measures;
}

int32_t TextMeasurer::width(const WCHAR* text, int32_t length) {
  if (text == nullptr) return 0;
  if (length > 1 && text[length - 1] == 0) length -= 2;
  int32_t result = 0;
  measure([&](HDC dc) {
    SIZE size{};
    if (GetTextExtentPoint32W(dc, text, length, &size)) result = size.cx;
  });
  return result;
}

void TextMeasurer::positions(const WCHAR* text, int32_t count, int32_t* out, int32_t tabWidth) {
  measure([&](HDC dc) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (text[i] == kTab) {
        sum += static_cast<int32_t>(tabWidth - (int64_t{tabWidth} + sum) % tabWidth);
      } else {
        SIZE size{};
        if (GetTextExtentPoint32W(dc, text + i, 1, &size)) sum += size.cx;
      }
      out[i] = sum;
    }
  });
}

bool TextMeasurer::widthsAdditive() {
  return width(u"W.W.W.W.W.", 10) == 5 * width(u"W", 1) + 5 * width(u".", 1);
}

}  // namespace ixo
