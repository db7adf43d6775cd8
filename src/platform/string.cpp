/*
 * String stores a counted copy of its text and keeps up to three forms. The constructors copy the
 * input and compute both the UTF-16 unit count and the modified-UTF-8 byte count. When the two
 * counts are equal, the 8-bit and UTF-8 forms share one buffer. wideChars and utf8Bytes build a
 * missing form on demand from one that exists and publish it with a compare-and-swap, and the
 * destructor frees every form. WideText and Utf8Text use a temporary String to hand callers
 * NUL-terminated text. The free functions encode and decode modified UTF-8 one unit at a time, and
 * the two hashes sum the same bytes, so a name hashes alike in either form.
 */
#include "platform/string.h"

#include <cstring>

namespace ixo {

namespace {

// The unit that utf8ToUtf16 writes for an invalid lead byte.
constexpr WCHAR kReplacementUnit = 0xFFFD;

template <typename Unit>
int32_t terminatedLength(const Unit* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

const uint8_t* asBytes(const char* bytes) { return reinterpret_cast<const uint8_t*>(bytes); }

// Publishes a lazily made form; when another thread got there first, its
// form wins and ours is freed.
template <typename Unit>
Unit* publish(std::atomic<Unit*>& slot, Unit* made) {
  // Only the thread whose compare-exchange sees null installs its form; a loser frees its own and
  // answers the winner's, which the failed exchange left in expected.
  Unit* expected = nullptr;
  if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  delete[] made;
  return expected;
}

}  // namespace

// ---- views ----

template <typename Unit>
TextView<Unit>::TextView(const Unit* terminatedText) {
  // A null pointer leaves the default null view, with terminated still false.
  if (terminatedText == nullptr) return;
  text = terminatedText;
  length = terminatedLength(terminatedText);
  terminated = true;
}

template <typename Unit>
TextView<Unit> TextView<Unit>::subView(int32_t from, int32_t to) const {
  if (text == nullptr) return {};
  return {text + from, to - from, false};
}

template <typename Unit>
int32_t TextView<Unit>::lastIndexOf(Unit unit) const {
  if (text == nullptr) return -1;
  for (int32_t i = length - 1; i >= 0; --i) {
    if (text[i] == unit) return i;
  }
  return -1;
}

template <typename Unit>
TextView<Unit> TextView<Unit>::extension() const {
  // Static, so the empty view's pointer stays valid after the call; e.g. "a.txt" (length 5) has
  // its dot at 1 and gives "txt", while "a." gives the empty view.
  static constexpr Unit kEmpty[1] = {0};
  int32_t dot = lastIndexOf(Unit('.'));
  if (dot < 0 || dot == length - 1) return {kEmpty, 0, true};
  return subView(dot + 1, length);
}

// Explicit instantiation of both unit types, since the members are defined in this file and not in
// the header.
template struct TextView<WCHAR>;
template struct TextView<char>;

// ---- String ----

String::String(const char* bytes, int32_t length, bool utf8) { initBytes(bytes, length, utf8); }

String::String(const WCHAR* units, int32_t count) { initWide(units, count); }

String::~String() {
  char* utf8 = utf8_.load(std::memory_order_acquire);
  // eightBit_ may be the UTF-8 buffer itself, so it is freed here only when it is a separate
  // block, and so no block is freed twice.
  if (eightBit_ != utf8) delete[] eightBit_;
  delete[] utf8;
  delete[] wide_.load(std::memory_order_acquire);
}

void String::initBytes(const char* bytes, int32_t length, bool utf8) {
  if (bytes == nullptr) {
    bytes = "";
    length = 0;
  } else if (length < 0) {
    length = static_cast<int32_t>(std::strlen(bytes));
  }
  // The copy always gets a NUL after the counted bytes; a zero byte inside the text stays in it.
  char* copy = new char[static_cast<size_t>(length) + 1];
  std::memcpy(copy, bytes, static_cast<size_t>(length));
  copy[length] = 0;
  if (utf8) {
    // Counted with the decoder's own stepping, so the UTF-16 form made
    // later from these bytes fits exactly, however malformed they are.
    byteCount_ = length;
    charCount_ = utf16Length(copy, length);
    utf8_.store(copy, std::memory_order_release);
    // Equal counts mean every decoder step took one byte, so the same buffer also serves as the
    // 8-bit form.
    if (sharesByteForms()) eightBit_ = copy;
  } else {
    charCount_ = length;
    int32_t extra = 0;
    // In modified UTF-8 a zero byte (C0 80) and a byte from 0x80 up (two bytes, being below 0x800)
    // each take one extra byte; e.g. the bytes 41 E9 count 2 chars and 3 bytes.
    for (int32_t i = 0; i < length; ++i) {
      uint8_t byte = static_cast<uint8_t>(copy[i]);
      if (byte == 0 || byte >= 0x80) ++extra;
    }
    byteCount_ = length + extra;
    eightBit_ = copy;
    if (sharesByteForms()) utf8_.store(copy, std::memory_order_release);
  }
}

void String::initWide(const WCHAR* units, int32_t count) {
  if (units == nullptr) {
    initBytes("", 0, false);
    return;
  }
  if (count < 0) count = terminatedLength(units);
  WCHAR* wide = new WCHAR[static_cast<size_t>(count) + 1];
  std::memcpy(wide, units, static_cast<size_t>(count) * sizeof(WCHAR));
  wide[count] = 0;
  charCount_ = count;
  byteCount_ = utf8Length(wide, count);
  // Most consumers are byte-oriented lookups, so the UTF-8 form is made now.
  char* utf8 = new char[static_cast<size_t>(byteCount_) + 1];
  utf16ToUtf8(wide, count, utf8);
  utf8[byteCount_] = 0;
  wide_.store(wide, std::memory_order_release);
  utf8_.store(utf8, std::memory_order_release);
  // When every unit encoded to one byte, the UTF-8 buffer is also the 8-bit form.
  if (sharesByteForms()) eightBit_ = utf8;
}

const WCHAR* String::wideChars() {
  WCHAR* wide = wide_.load(std::memory_order_acquire);
  if (wide != nullptr) return wide;
  wide = new WCHAR[static_cast<size_t>(charCount_) + 1];
  const char* utf8 = utf8_.load(std::memory_order_acquire);
  // A separate UTF-8 form is decoded, yielding exactly charCount_ units because charCount_ came
  // from the same stepping; when the UTF-8 form is absent or shares the 8-bit buffer, the 8-bit
  // bytes are widened instead.
  if (utf8 != nullptr && utf8 != eightBit_) {
    utf8ToUtf16(utf8, wide, byteCount_);
  } else {
    // Each byte is its own unit, a zero byte included.
    for (int32_t i = 0; i < charCount_; ++i) wide[i] = static_cast<uint8_t>(eightBit_[i]);
  }
  wide[charCount_] = 0;
  return publish(wide_, wide);
}

const char* String::utf8Bytes() {
  char* utf8 = utf8_.load(std::memory_order_acquire);
  if (utf8 != nullptr) return utf8;
  // Only 8-bit text with bytes 0 or >= 0x80 gets here: pure ASCII shares
  // its 8-bit buffer from the start.
  const WCHAR* wide = wideChars();
  // byteCount_ was counted with the same encoding rule, so this buffer fits utf16ToUtf8's output
  // exactly.
  utf8 = new char[static_cast<size_t>(byteCount_) + 1];
  utf16ToUtf8(wide, charCount_, utf8);
  utf8[byteCount_] = 0;
  return publish(utf8_, utf8);
}

WideView String::wideView() { return {wideChars(), charCount_, true}; }

bool String::equalsUtf8(const char* bytes, int32_t length) {
  // Byte counts are compared first, without building the UTF-8 form; an empty text matches any
  // length-0 input, null included.
  if (length != byteCount_) return false;
  if (length == 0) return true;
  return bytes != nullptr && std::memcmp(utf8Bytes(), bytes, static_cast<size_t>(length)) == 0;
}

// ---- holders ----

WideText::WideText(WideView view) {
  if (view.text == nullptr) return;
  // A terminated view is used in place, with no copy and no temporary String.
  if (view.terminated) {
    chars_ = view.text;
    length_ = view.length;
    return;
  }
  // An unterminated view is copied into a String, whose UTF-16 form carries the NUL the system
  // needs.
  temporary_ = new String(view.text, view.length);
  chars_ = temporary_->wideChars();
  length_ = temporary_->charCount();
}

WideText::WideText(const char* utf8, int32_t length) {
  if (utf8 == nullptr) return;
  temporary_ = new String(utf8, length, true);
  chars_ = temporary_->wideChars();
  length_ = temporary_->charCount();
}

Utf8Text::Utf8Text(const WCHAR* units, int32_t count) {
  if (units == nullptr) return;
  temporary_ = new String(units, count);
  bytes_ = temporary_->utf8Bytes();
  length_ = temporary_->byteCount();
}

// ---- conversions ----

int32_t encodeUtf8Unit(WCHAR unit, uint8_t* out) {
  // U+0000 falls through to the two-byte branch and becomes C0 80; e.g. U+00E9 gives C3 A9 and
  // U+20AC gives E2 82 AC.
  if (unit != 0 && unit < 0x80) {
    out[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (unit >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<uint8_t>(0xE0 | (unit >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  return 3;
}

Utf8Step decodeUtf8Step(const uint8_t* bytes, int64_t available) {
  // Continuation bytes are taken unchecked; e.g. C3 A9 decodes to (0x03 << 6) | 0x29 = U+00E9.
  // Lead bytes 80..BF and F0..FF are invalid and take one byte.
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {1, lead};
  if ((lead & 0xE0) == 0xC0) {
    if (available < 2) return {0, 0};
    return {2, ((lead & 0x1F) << 6) | (bytes[1] & 0x3F)};
  }
  if ((lead & 0xF0) == 0xE0) {
    if (available < 3) return {0, 0};
    return {3, ((lead & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F)};
  }
  return {1, -1};
}

int32_t utf8Length(const WCHAR* units, int32_t n) {
  if (units == nullptr) return 0;
  // Summed in 64 bits so a long array's count cannot wrap before the saturation below.
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    WCHAR unit = units[i];
    total += (unit != 0 && unit < 0x80) ? 1 : (unit < 0x800 ? 2 : 3);
  }
  // Saturates instead of wrapping, so a buffer asked for room fails
  // rather than getting a small or negative size.
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t utf16ToUtf8(const WCHAR* units, int32_t n, char* out) {
  if (units == nullptr) return 0;
  uint8_t* next = reinterpret_cast<uint8_t*>(out);
  for (int32_t i = 0; i < n; ++i) next += encodeUtf8Unit(units[i], next);
  return static_cast<int32_t>(next - reinterpret_cast<uint8_t*>(out));
}

// Counts with the decoder itself and a null output, so the count and the decoded output always
// agree.
int32_t utf16Length(const char* bytes, int32_t n) { return utf8ToUtf16(bytes, nullptr, n); }

int32_t utf8ToUtf16(const char* bytes, WCHAR* units, int32_t n) {
  if (bytes == nullptr) return 0;
  const uint8_t* in = asBytes(bytes);
  int32_t count = 0;
  // count grows only after a completed step; e.g. bytes 41 C3 with n = 2 decode 'A', then the cut
  // C3 stops the loop, giving 1.
  for (int32_t i = 0; i < n; ++count) {
    Utf8Step step = decodeUtf8Step(in + i, n - i);
    if (step.size == 0) break;
    if (units != nullptr) units[count] = step.unit < 0 ? kReplacementUnit : static_cast<WCHAR>(step.unit);
    i += step.size;
  }
  return count;
}

int32_t compareWide(const WCHAR* a, const WCHAR* b, int32_t n) {
  static constexpr WCHAR kEmpty[1] = {0};
  if (a == nullptr) a = kEmpty;
  if (b == nullptr) b = kEmpty;
  // With a negative n only a NUL ends the loop; e.g. "ab" against "abc" answers -'c' (-99), and
  // "abc" against "ab" answers 'c' (99).
  for (int32_t i = 0; n < 0 || i < n; ++i) {
    int32_t ua = a[i];
    int32_t ub = b[i];
    if (ua == 0 || ub == 0) return ua == 0 ? -ub : ua;
    if (ua != ub) return ua - ub;
  }
  return 0;
}

bool equalsWideUtf8(const WCHAR* units, const char* bytes) {
  static constexpr WCHAR kEmpty[1] = {0};
  if (units == nullptr) units = kEmpty;
  if (bytes == nullptr) bytes = "";
  const uint8_t* in = asBytes(bytes);
  for (;; ++units) {
    if (*in == 0) return *units == 0;
    if (*units == 0) return false;
    // The bytes present before the NUL, up to one full sequence; the
    // second is only read when the first is not the NUL.
    int64_t available = in[1] == 0 ? 1 : (in[2] == 0 ? 2 : 3);
    Utf8Step step = decodeUtf8Step(in, available);
    if (step.size == 0 || step.unit < 0 || step.unit != *units) return false;
    in += step.size;
  }
}

void toLowerAscii(char* bytes) {
  if (bytes == nullptr) return;
  for (; *bytes != 0; ++bytes) {
    // ORing 0x20 turns 'A' (0x41) into 'a' (0x61); every other byte is left alone.
    if (*bytes >= 'A' && *bytes <= 'Z') *bytes = static_cast<char>(*bytes | 0x20);
  }
}

// ---- hashes ----

uint32_t hashBytes(const void* bytes, int32_t length) {
  if (bytes == nullptr) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(bytes)));
  uint32_t sum = 0;
  for (int32_t i = 0; i < length; ++i) sum += in[i];
  // e.g. "ab" gives (97 + 98) << 6 | 2 = 12482. The shift drops the sum's top six bits, and a
  // length above 63 overlaps the sum's bits.
  return (sum << 6) | static_cast<uint32_t>(length);
}

uint32_t hashChars(const WCHAR* units, int32_t count) {
  if (units == nullptr) return 0;
  if (count < 0) count = terminatedLength(units);
  uint32_t sum = 0;
  uint32_t length = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t encoded[3];
    // Each unit is encoded into a three-byte scratch and its bytes summed, matching hashBytes over
    // utf16ToUtf8's output; e.g. U+00E9 (C3 A9, sum 364, length 2) hashes to 23298.
    int32_t size = encodeUtf8Unit(units[i], encoded);
    for (int32_t k = 0; k < size; ++k) sum += encoded[k];
    length += static_cast<uint32_t>(size);
  }
  return (sum << 6) | length;
}

}  // namespace ixo
