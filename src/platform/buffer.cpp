/*
 * Implements the growable element arrays and the NUL-terminated text buffers built on them. Every
 * growth goes through reserve, which may move the contents between the owner's fixed storage and a
 * heap block, so any pointer taken from data before a reserve, append or openGap can go stale.
 * Text buffers keep a trailing NUL counted in length, and every insertion goes through openGap
 * just before it.
 */
#include "platform/buffer.h"

#include <cstdlib>
#include <cstring>

namespace ixo {

namespace {

// The element count comes in as int64_t so int32_t lengths and differences can pass without a
// cast; callers pass non-negative counts.
size_t bytesOf(int64_t elements, uint32_t elementSize) {
  return static_cast<size_t>(elements) * elementSize;
}

}  // namespace

// ---- Buffer ----

Buffer::~Buffer() {
  if (data != fixedStorage) std::free(data);
}

void* Buffer::reserve(uint32_t n) {
  if (n <= capacity) return data;
  // Small buffers double, large ones grow by the step; a request beyond
  // that gets exactly what it asked. 64-bit sums cannot wrap.
  uint64_t step = static_cast<uint32_t>(growthStep);
  // The step is capped at capacity + 1, so a small buffer doubles plus one: capacity 10 grows to
  // 21, while capacity 500 grows by the step to 600.
  if (uint64_t{capacity} + 1 <= step) step = uint64_t{capacity} + 1;
  // When the step falls short, the growth is exactly the gap: capacity 500 asked for 1000 grows by
  // 500.
  uint64_t grow = uint64_t{capacity} + step >= n ? step : n - capacity;
  void* block;
  // A size that fits the owner's storage takes all of it rather than the computed growth.
  if (uint64_t{capacity} + grow <= fixedCapacity) {
    block = fixedStorage;
    grow = fixedCapacity - capacity;
  } else {
    // Capacities stay 32-bit; with fewer than 2^32 elements of fewer than
    // 2^32 bytes each, the 64-bit size cannot wrap.
    uint64_t elements = uint64_t{capacity} + grow;
    if (elements > UINT32_MAX) return nullptr;
    block = std::malloc(static_cast<size_t>(elements * elementSize()));
    if (block == nullptr) return nullptr;
  }
  // The old contents are copied before the old block is freed, so callers find them at the new
  // address.
  if (length > 0) std::memcpy(block, data, bytesOf(length, elementSize()));
  if (data != fixedStorage) std::free(data);
  capacity += static_cast<uint32_t>(grow);
  data = block;
  return block;
}

bool Buffer::append(const void* elements, int32_t n) {
  if (n == 0) return true;
  if (n < 0 || elements == nullptr) return false;
  int64_t total = int64_t{length} + n;
  // The total is checked in 64 bits first, so a length near INT32_MAX cannot wrap into a negative
  // length.
  if (total > INT32_MAX || reserve(static_cast<uint32_t>(total)) == nullptr) return false;
  std::memcpy(static_cast<char*>(data) + bytesOf(length, elementSize()), elements, bytesOf(n, elementSize()));
  length = static_cast<int32_t>(total);
  return true;
}

void* Buffer::detach(int32_t* outLength, bool oneElementWhenEmpty) {
  void* block = data;
  // A heap block is handed over as it is; only fixed storage, which stays the owner's, must be
  // copied out.
  if (data == fixedStorage) {
    block = nullptr;
    if (length > 0) {
      size_t size = bytesOf(length, elementSize());
      block = std::malloc(size);
      // Without a copy the contents stay where they are.
      if (block == nullptr) {
        *outLength = 0;
        return nullptr;
      }
      std::memcpy(block, data, size);
    }
  }
  *outLength = length;
  data = nullptr;
  capacity = 0;
  length = 0;
  if (block == nullptr && oneElementWhenEmpty) block = std::malloc(elementSize());
  return block;
}

// ---- RefVector ----

RefVector::~RefVector() {
  for (int32_t i = length - 1; i >= 0; --i) dropRefOf(items()[i]);
  length = 0;
}

// ---- text buffers ----

template <typename Unit>
TextBufferBase<Unit>::TextBufferBase(int32_t n) {
  startText(n);
}

template <typename Unit>
TextBufferBase<Unit>::TextBufferBase(Unit* storage, uint32_t units) : Buffer(storage, units) {
  startText(0);
}

template <typename Unit>
void TextBufferBase<Unit>::startText(int32_t n) {
  // A size the memory cannot give still leaves the empty text.
  if (reserve(n > 0 ? static_cast<uint32_t>(n) + 1 : 1) == nullptr && reserve(1) == nullptr) return;
  text()[0] = 0;
  length = 1;
}

template <typename Unit>
TextView<Unit> TextBufferBase<Unit>::view() const {
  if (length < 1) return {};
  return {text(), length - 1, true};
}

template <typename Unit>
Unit* TextBufferBase<Unit>::openGap(int32_t index, int32_t n) {
  // An index equal to length is refused, so the gap always opens at or before the NUL and the NUL
  // stays last.
  if (index < 0 || index >= length) return nullptr;
  if (n <= 0) return text() + index;
  int64_t total = int64_t{length} + n;
  if (total > INT32_MAX || reserve(static_cast<uint32_t>(total)) == nullptr) return nullptr;
  // The regions overlap, so memmove is needed: with "abc" (length 4), openGap(3, 2) moves the NUL
  // from 3 to 5 and answers text + 3.
  std::memmove(text() + index + n, text() + index, bytesOf(length - index, sizeof(Unit)));
  length = static_cast<int32_t>(total);
  return text() + index;
}

template <typename Unit>
void TextBufferBase<Unit>::reset(int32_t n) {
  // The old text is zeroed before the buffer starts again.
  if (length > 0) std::memset(data, 0, bytesOf(length, sizeof(Unit)));
  length = 0;
  startText(n);
}

template <typename Unit>
void TextBufferBase<Unit>::appendUnits(const Unit* units, int32_t n) {
  if (units == nullptr || n == 0) return;
  if (n < 0) n = TextView<Unit>(units).length;
  // Inserting at length - 1 puts the units before the NUL; with length 0, after a failed start,
  // the index is -1 and nothing is written.
  Unit* gap = openGap(length - 1, n);
  if (gap != nullptr) std::memcpy(gap, units, bytesOf(n, sizeof(Unit)));
}

template <typename Unit>
void TextBufferBase<Unit>::replaceUnits(Unit from, Unit to) {
  Unit* units = text();
  for (int32_t i = 0; i < length - 1; ++i) {
    if (units[i] == from) units[i] = to;
  }
}

template class TextBufferBase<WCHAR>;
template class TextBufferBase<char>;

void TextBuffer::appendUtf8(const char* bytes, int32_t n) {
  if (bytes == nullptr || n == 0) return;
  if (n < 0) n = ByteView(bytes).length;
  // Sized first so the decoder writes straight into the gap.
  WCHAR* gap = openGap(length - 1, utf16Length(bytes, n));
  if (gap != nullptr) utf8ToUtf16(bytes, gap, n);
}

void TextBuffer::appendString(String* text) {
  if (text == nullptr) return;
  const WCHAR* wide = text->existingWideChars();
  if (wide != nullptr) {
    appendWide(wide, text->charCount());
  } else {
    appendUtf8(text->utf8Bytes(), text->byteCount());
  }
}

// The NUL is left out of the count; a buffer with no text gives a count of 0.
String* TextBuffer::toString() const { return new String(text(), length > 0 ? length - 1 : 0); }

void ByteTextBuffer::appendWideAsUtf8(const WCHAR* units, int32_t n) {
  if (units == nullptr || n == 0) return;
  if (n < 0) n = WideView(units).length;
  char* gap = openGap(length - 1, utf8Length(units, n));
  if (gap != nullptr) utf16ToUtf8(units, n, gap);
}

}  // namespace ixo
