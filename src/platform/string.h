// Text in the platform layer: the counted, immutable String with its three
// forms (8-bit, modified UTF-8, UTF-16), the by-value views WideView and
// ByteView, the short-lived holders WideText and Utf8Text that give system
// calls NUL-terminated text, the modified-UTF-8 conversions and the two name
// hashes that agree for the UTF-8 and the UTF-16 form of a text.
//
// Modified UTF-8 throughout: U+0000 is the two bytes C0 80, every UTF-16
// unit is encoded by itself (a surrogate pair is two three-byte sequences)
// and there are no four-byte forms.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/ref_object.h"
#include "win32/types.h"

namespace ixo {

// A pointer and a length into text owned elsewhere. `terminated` is true
// when a NUL follows the text, so the pointer can go to the system as it is.
template <typename Unit>
struct TextView {
  const Unit* text = nullptr;
  int32_t length = 0;
  bool terminated = false;

  constexpr TextView() = default;
  constexpr TextView(const Unit* text, int32_t length, bool terminated)
      : text(text), length(length), terminated(terminated) {}
  // NUL-terminated text; a null pointer gives the null view {null, 0, false}.
  // Implicit on purpose, so NUL-terminated text and literals pass as views.
  TextView(const Unit* terminatedText);

  // {text + from, to - from, false}; the caller keeps 0 <= from <= to <= length.
  // A null text gives the null view.
  TextView subView(int32_t from, int32_t to) const;
  // Highest index holding the unit, -1 when there is none or the text is null.
  int32_t lastIndexOf(Unit unit) const;
  // Whether a unit of the text is NUL. Such a text names no file, host,
  // variable or device: the system takes names NUL-terminated and would act
  // on the part before the NUL, so every name goes through this test first.
  bool holdsNul() const { return lastIndexOf(Unit(0)) >= 0; }
  // The text after the last '.'; an empty terminated view when there is no
  // '.' or the '.' is the last unit.
  TextView extension() const;
};

using WideView = TextView<WCHAR>;
using ByteView = TextView<char>;

class String : public RefObject {
 public:
  // 8-bit text (one byte per character, widened one to one), or modified
  // UTF-8 when `utf8` is set. A negative length means NUL-terminated; null
  // bytes give the empty text.
  String(const char* bytes, int32_t length, bool utf8 = false);
  // UTF-16 units; a negative count means NUL-terminated; null gives "".
  String(const WCHAR* units, int32_t count);
  ~String() override;

  // The UTF-16 form, made on first use.
  const WCHAR* wideChars();
  // The modified-UTF-8 form, made on first use.
  const char* utf8Bytes();
  // {UTF-16 form, char count, terminated}.
  WideView wideView();
  // The UTF-16 form when it has been made, else null; never makes it.
  const WCHAR* existingWideChars() const { return wide_.load(std::memory_order_acquire); }
  // The 8-bit form, null when the text was built from UTF-8 or UTF-16 that
  // is not pure ASCII. It is the UTF-8 buffer itself for pure ASCII.
  const char* eightBitBytes() const { return eightBit_; }
  // True when the UTF-8 form is exactly `length` bytes equal to `bytes`.
  bool equalsUtf8(const char* bytes, int32_t length);

  int32_t charCount() const { return charCount_; }
  int32_t byteCount() const { return byteCount_; }

 private:
  void initBytes(const char* bytes, int32_t length, bool utf8);
  void initWide(const WCHAR* units, int32_t count);
  bool sharesByteForms() const { return charCount_ == byteCount_; }

  // The lazily made forms are published with a compare-and-swap, so two
  // threads asking at once both get one form and none of it leaks.
  char* eightBit_ = nullptr;
  std::atomic<char*> utf8_{nullptr};
  std::atomic<WCHAR*> wide_{nullptr};
  int32_t charCount_ = 0;
  int32_t byteCount_ = 0;
};

// UTF-16 text for a system call: the view's own pointer when it is
// terminated, else a NUL-terminated copy held by a temporary String.
class WideText {
 public:
  explicit WideText(WideView view);
  // Modified UTF-8 decoded through a temporary String; a negative length
  // means NUL-terminated; null bytes give the empty holder {null, 0}.
  WideText(const char* utf8, int32_t length);
  ~WideText() { dropRefOf(temporary_); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  const WCHAR* chars() const { return chars_; }
  int32_t length() const { return length_; }

 private:
  String* temporary_ = nullptr;
  const WCHAR* chars_ = nullptr;
  int32_t length_ = 0;
};

// Modified UTF-8 of UTF-16 units, held by a temporary String.
class Utf8Text {
 public:
  // A negative count means NUL-terminated; null units give {null, 0}.
  Utf8Text(const WCHAR* units, int32_t count);
  ~Utf8Text() { dropRefOf(temporary_); }
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;

  const char* bytes() const { return bytes_; }
  int32_t length() const { return length_; }

 private:
  String* temporary_ = nullptr;
  const char* bytes_ = nullptr;
  int32_t length_ = 0;
};

// Modified-UTF-8 byte count of n units: 1 for U+0001..U+007F, 2 for U+0000
// and U+0080..U+07FF, 3 otherwise. Null units or n <= 0 give 0; a count
// beyond INT32_MAX gives INT32_MAX.
int32_t utf8Length(const WCHAR* units, int32_t n);
// Encodes n units into `out` (utf8Length(units, n) bytes, no NUL); returns
// the bytes written.
int32_t utf16ToUtf8(const WCHAR* units, int32_t n, char* out);
// Number of units that n bytes decode to, stepping as utf8ToUtf16 does.
int32_t utf16Length(const char* bytes, int32_t n);
// Decodes n bytes into utf16Length(bytes, n) units: 1-, 2- and 3-byte forms
// (continuation bits are not checked); any other byte with the top bit set
// is one U+FFFD; a sequence cut by the end of the input ends the decoding.
// Never reads past bytes[n - 1]. Returns the units written; null units
// only counts them.
int32_t utf8ToUtf16(const char* bytes, WCHAR* units, int32_t n);

// One step of the modified-UTF-8 decoder over `available` bytes: `size` is
// the bytes taken (0 when the sequence is cut by the end of the input) and
// `unit` the decoded unit, or -1 for an invalid lead byte (size 1).
struct Utf8Step {
  int32_t size;
  int32_t unit;
};
Utf8Step decodeUtf8Step(const uint8_t* bytes, int64_t available);
// Writes the modified-UTF-8 sequence of one unit (1 to 3 bytes) and
// returns its length.
int32_t encodeUtf8Unit(WCHAR unit, uint8_t* out);

// Compares up to n units (negative n: until a NUL). At the first NUL in
// either text: -(unit of b) when only a ended, else the unit of a (0 when
// both ended). At the first difference: a's unit minus b's unit. A null
// text compares as the empty text.
int32_t compareWide(const WCHAR* a, const WCHAR* b, int32_t n);
// True when NUL-terminated UTF-16 text equals NUL-terminated modified UTF-8;
// an invalid lead byte or a sequence cut by the NUL gives false. A null text
// counts as the empty text.
bool equalsWideUtf8(const WCHAR* units, const char* bytes);
// Lower-cases 'A'..'Z' of a NUL-terminated byte string in place.
void toLowerAscii(char* bytes);

// The name hash: (sum of the bytes as unsigned values) << 6, OR the length.
// Null gives 0; a negative length means NUL-terminated.
uint32_t hashBytes(const void* bytes, int32_t length);
// hashBytes of the modified-UTF-8 encoding of the units, without building
// it, so a text hashes alike as UTF-16 and as UTF-8. Null gives 0; a
// negative count means NUL-terminated.
uint32_t hashChars(const WCHAR* units, int32_t count);

}  // namespace ixo
