// Fonts. A FontChoice (family, size, style bits) describes a font; the font
// cache turns each choice into a font handle once and keeps it for the rest
// of the process. Two choices share a font when their face names (the
// families cut to the face name's 31 units) are equal unit for unit without
// regard to the case of ASCII letters and their sizes and styles are
// equal; the cache hashes the face name with those letters folded. A
// family holding a NUL gets the stock font and is not kept. The GUI thread
// and the SystemThread both use the cache: its lock keeps their lookups
// and inserts apart.
//
// A TextMeasurer measures text for a FontMetrics object on a device
// context: an own one (that of an existing graphics context), the first
// window's, or the shared display context (also for the first window's
// while no window exists). Measuring holds the process-wide measuring lock
// while its font is selected.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ref_object.h"
#include "win32/gui/gui.h"

namespace ixo {

enum FontStyle : int32_t {
  kFontBold = 0x1,
  kFontItalic = 0x2,
  kFontUnderline = 0x4,
  kFontStrikeOut = 0x8,
};

struct FontChoice {
  // Set: the system font, whatever else the choice says.
  uint8_t systemFont = 0;
  // Empty: no family.
  std::u16string family;
  // The character cell's height in pixels.
  int32_t size = 10;
  int32_t style = 0;
};

// The font asked for by a missing font object: the system font of size 10.
inline FontChoice defaultFontChoice() { return FontChoice{1, u"", 10, 0}; }

// The font for the choice, made on first need and cached (the stock system
// font when no font can be made); null only when not even that exists.
// Safe on any thread.
HFONT cachedFont(const FontChoice& choice);
// How many fonts the cache holds.
int32_t cachedFontCount();

// The font a system font kind stands for: kind 1 the system font, 2 the default GUI
// font, 3 the fixed font; false for any other kind.
bool systemFontChoice(int32_t kind, FontChoice& out);

// The installed families, without names that begin with '@', each once,
// enumerated on the first call.
const std::vector<std::u16string>& fontFamilies();

// What measuring asks of the window layer above: the process's first
// window (null while there is none). Installed by the window table as it is
// made, before which no window exists; the GUI thread may make it while
// another thread measures, hence the atomic.
struct MeasuringHooks {
  std::atomic<HWND (*)()> firstWindow{nullptr};
};
MeasuringHooks& measuringHooks();

// The lock every measuring call holds while its font is selected.
EventLock& measuringLock();

struct FontMeasures {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t leading = 0;
};

class TextMeasurer : public RefObject {
 public:
  enum class Source : uint8_t { kOwnContext, kFirstWindow, kDisplay };

  // With Source::kOwnContext, dcSlot is where the owner keeps its device
  // context (read at each call; null there measures on the display), and
  // the measurer takes over the caller's reference of the owner.
  TextMeasurer(Source source, RefObject* owner, HDC* dcSlot, HFONT font)
      : source_(source), owner_(owner), dcSlot_(dcSlot), font_(font) {}
  ~TextMeasurer() override { dropRefOf(owner_); }

  FontMeasures measureFont();
  // The width of the text; with more than one unit and a last unit of 0,
  // the last two (a mnemonic) are not measured. 0 for no text.
  int32_t width(const WCHAR* text, int32_t length);
  // out[i] = the width of units 0..i, a tab (9) advancing to the next
  // multiple of tabWidth (which must be above 0).
  void positions(const WCHAR* text, int32_t count, int32_t* out, int32_t tabWidth);
  // Whether the width of a text is the sum of its characters' widths.
  bool widthsAdditive();

 private:
  // Runs the measuring step with the font selected into the context, under
  // the measuring lock.
  template <typename Step>
  void measure(Step step);

  Source source_;
  RefObject* owner_;
  HDC* dcSlot_;
  HFONT font_;
};

}  // namespace ixo
