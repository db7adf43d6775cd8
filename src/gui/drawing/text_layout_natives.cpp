#include "gui/drawing/text_layout_natives.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/drawing/font_natives.h"
#include "gui/images/language_objects.h"
#include "vm/base/exception_names.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

constexpr ByteView kBadTabWidthMessage = classlib::name("Bad tab width");

constexpr int32_t kCacheSize = 256;
constexpr int32_t kEndedAtNewline = 1;
constexpr int32_t kNoWrap = 1;

// The widths of characters: the cache's entries (copied out of and back
// into the language arrays around the walk), the fixed width, the space's.
class CharWidths {
 public:
  CharWidths(TextMeasurer& measurer, int32_t fixed, int32_t tabWidth)
      : measurer_(measurer), fixed_(fixed), tabWidth_(tabWidth) {}

  void load(const uint16_t* keys, const int32_t* widths) {
    keys_.assign(keys, keys + kCacheSize);
    widths_.assign(widths, widths + kCacheSize);
  }
  void store(uint16_t* keys, int32_t* widths) const {
    std::copy(keys_.begin(), keys_.end(), keys);
    std::copy(widths_.begin(), widths_.end(), widths);
  }

  // The width of c at `position` (the line's width before it).
  int32_t of(char16_t c, int64_t position) {
    switch (c) {
      case u' ':
        if (space_ < 0) space_ = measure(c);
        return space_;
      case u'\t': return static_cast<int32_t>(tabWidth_ - position % tabWidth_);
      case u'\n': return 0;
      default: break;
    }
    if (fixed_ >= 0) return fixed_;
    size_t slot = c & 0xFF;
    if (keys_[slot] != c || widths_[slot] < 0) {
      keys_[slot] = c;
      widths_[slot] = measure(c);
    }
    return widths_[slot];
  }

 private:
  int32_t measure(char16_t c) {
    auto unit = static_cast<WCHAR>(c);
    return measurer_.width(&unit, 1);
  }

  TextMeasurer& measurer_;
  int32_t fixed_;
  int32_t tabWidth_;
  int32_t space_ = -1;
  std::vector<uint16_t> keys_;
  std::vector<int32_t> widths_;
};

struct LineResult {
  int64_t firstWord = 0;
  int64_t lineWidth = 0;
  int64_t total = 0;
  int32_t taken = 0;
  int32_t flags = 0;
};

// Walks the characters: a space or tab ends a word (committed with it) and
// is a break point; a newline ends the line, the character before it the
// last break point; wrapping, the line ends before the character that
// would reach the limit once there is a break point. The line width
// follows the widest word until the line ends, when it is raised to the
// total. A line that ends inside a word leaves that word, which goes to
// the next line, out of the total.
LineResult layOut(const std::u16string& text, int64_t limit, bool wrap, CharWidths& widths) {
  LineResult line;
  line.taken = static_cast<int32_t>(text.size());
  // The total holds the committed words' widths until the line ends.
  int64_t word = 0;
  int32_t lastBreak = -1;
  bool anyCommitted = false, broken = false;
  for (int32_t i = 0; i < static_cast<int32_t>(text.size()); ++i) {
    char16_t c = text[static_cast<size_t>(i)];
    int64_t width = widths.of(c, line.total + word);
    bool blank = c == u' ' || c == u'\t';
    if (blank) lastBreak = i;
    if (c == u'\n') lastBreak = i - 1;
    if ((wrap && lastBreak >= 0 && line.total + width + word >= limit) || c == u'\n') {
      line.taken = lastBreak + 1;
      if (blank || c == u'\n') line.total += word + (blank ? width : 0);
      line.lineWidth = std::max(line.lineWidth, line.total);
      if (c == u'\n') line.flags |= kEndedAtNewline;
      broken = true;
      break;
    }
    word += width;
    line.lineWidth = std::max(line.lineWidth, word);
    if (blank) {
      line.total += word;
      if (!anyCommitted) line.firstWord = word;
      anyCommitted = true;
      word = 0;
    }
  }
  if (!broken && anyCommitted) line.total += word;
  if (!anyCommitted) line.total = line.firstWord = line.lineWidth;
  if (!wrap) line.lineWidth = line.total;
  return line;
}

int32_t clampedWidth(int64_t width) { return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)); }

// (layout object, flags): lays out one line of the object's text range
// (see kTextLayoutFields); flag bit 0 set: no wrapping. The range, the cache
// arrays and the tab width are checked first. The characters and the
// cache are copied out before measuring, and the object is reached again
// after it: measuring may let other threads run, and the collector move
// what they hold.
uint32_t nativeLayoutLine(uint32_t* args) {
  const uint32_t* body = recordBody(args[0], kTextLayoutFields);
  if (body == nullptr) return 0;
  uint32_t textArray = body[kLayoutText], keysArray = body[kLayoutCacheKeys], widthsArray = body[kLayoutCacheWidths];
  auto start = static_cast<int32_t>(body[kLayoutStart]), length = static_cast<int32_t>(body[kLayoutLength]);
  auto limit = static_cast<int32_t>(body[kLayoutLimit]), tabWidth = static_cast<int32_t>(body[kLayoutTabWidth]);
  auto fixed = static_cast<int32_t>(body[kLayoutFixedWidth]);
  TextMeasurer* measurer = fontMetricsMeasurer(body[kLayoutMetrics]);
  ArrayRange text(textArray, start, length);
  if (!text.check(kTypeChar) || !ArrayRange(keysArray, 0, kCacheSize).check(kTypeChar) ||
      !ArrayRange(widthsArray, 0, kCacheSize).check(kTypeInt)) {
    return 0;
  }
  if (tabWidth <= 0) {
    raisePending(kIllegalArgumentException, kBadTabWidthMessage);
    return 0;
  }
  if (measurer == nullptr) {
    raisePending(kNullPointerException, ByteView());
    return 0;
  }
  std::u16string chars(text.data<char16_t>() + start, text.data<char16_t>() + start + length);
  CharWidths widths(*measurer, fixed, tabWidth);
  widths.load(ArrayRange(keysArray).data<uint16_t>(), ArrayRange(widthsArray).data<int32_t>());
  measurer->addRef();
  LineResult line = layOut(chars, limit, (static_cast<int32_t>(args[1]) & kNoWrap) == 0, widths);
  measurer->dropRef();
  widths.store(ArrayRange(keysArray).data<uint16_t>(), ArrayRange(widthsArray).data<int32_t>());
  uint32_t* out = recordBody(args[0], kTextLayoutFields);
  if (out == nullptr) return 0;
  out[kLayoutFirstWordWidth] = static_cast<uint32_t>(clampedWidth(line.firstWord));
  out[kLayoutLineWidth] = static_cast<uint32_t>(clampedWidth(line.lineWidth));
  out[kLayoutTotalWidth] = static_cast<uint32_t>(clampedWidth(line.total));
  out[kLayoutTaken] = static_cast<uint32_t>(line.taken);
  out[kLayoutFlags] = static_cast<uint32_t>(line.flags);
  out[kLayoutMaxWidth] = static_cast<uint32_t>(std::max(static_cast<int32_t>(out[kLayoutMaxWidth]), clampedWidth(line.lineWidth)));
  return 0;
}

// Walks a chain linked through field 1 of bodies of the layout, stopping
// at its end or before a link met before: each link is visited once, so a
// chain that comes round again neither loops nor counts a link twice. The
// visitor answers false to stop.
template <typename Visit>
void walkChain(uint32_t first, const char* layout, Visit visit) {
  std::unordered_set<uint32_t> seen;
  for (uint32_t link = first; link != 0 && seen.insert(link).second;) {
    const uint32_t* body = recordBody(link, layout);
    if (body == nullptr || !visit(link, body)) return;
    link = body[1];
  }
}

// (first line) -> the largest width (field 5) along the chain; 0 for none.
uint32_t nativeMaxLineWidth(uint32_t* args) {
  int32_t widest = 0;
  walkChain(args[0], kTextLineFields, [&](uint32_t, const uint32_t* line) {
    widest = std::max(widest, static_cast<int32_t>(line[kTextLineWidth]));
    return true;
  });
  return static_cast<uint32_t>(widest);
}

// A piece's length: its text's plus one with flag bit 0 (-1 for a text
// that is not a char[]).
int64_t pieceLength(const uint32_t* piece) {
  ArrayRange text(piece[3]);
  if (piece[3] != 0 && !text.check(kTypeChar)) return -1;
  return (piece[3] != 0 ? text.length() : 0) + (piece[2] & 1);
}

// (cursor, offset) -> whether a piece from the cursor's on holds the
// offset; then the cursor is moved to it (pieces passed and start offset
// counted on). An offset before the current piece, past the last, or a
// chain that comes round again leaves the cursor as it was.
uint32_t nativeSeekTextPiece(uint32_t* args) {
  const uint32_t* cursor = recordBody(args[0], kTextCursorFields);
  if (cursor == nullptr) return 0;
  auto offset = static_cast<int32_t>(args[1]);
  int64_t passed = static_cast<int32_t>(cursor[2]);
  int64_t start = static_cast<int32_t>(cursor[3]);
  if (offset < start) return 0;
  uint32_t found = 0;
  walkChain(cursor[1], kTextPieceFields, [&](uint32_t piece, const uint32_t* body) {
    int64_t length = pieceLength(body);
    if (length < 0) return false;
    if (length > 0 && offset < start + length) {
      found = piece;
      return false;
    }
    if (body[1] != 0) {
      start += length;
      ++passed;
    }
    return true;
  });
  uint32_t* out = found != 0 ? recordBody(args[0], kTextCursorFields) : nullptr;
  if (out == nullptr || exceptionPending()) return 0;
  out[1] = found;
  out[2] = static_cast<uint32_t>(std::min<int64_t>(passed, INT32_MAX));
  out[3] = static_cast<uint32_t>(start);
  return 1;
}

constexpr NativeMethodEntry kTextLayoutNatives[] = {
    {0x3617288d, nativeLayoutLine, "(Ljava/lang/Object;I)V", kStaticNative},
    {0x3617bd74, nativeMaxLineWidth, "(Ljava/lang/Object;)I", kStaticNative},
    {0xdadd2257, nativeSeekTextPiece, "(Ljava/lang/Object;I)Z", kStaticNative},
};

}  // namespace

NativeRows textLayoutNatives() { return kTextLayoutNatives; }

}  // namespace ixo
