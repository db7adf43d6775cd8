// The growable array of the platform layer. Byte buffers, text assembled
// for system calls, pointer lists and queues are all Buffers that differ
// only in the size of one element. A Buffer is embedded by value in its
// owner, may start in storage the owner provides, and moves to the heap
// only when it outgrows it.
//
// The growth rule is part of the contract, because callers take the data
// pointer, reserve more and expect the old contents at the new address:
// a small buffer doubles (capacity + 1 more), a large one grows by the
// growth step (100), and a request beyond that gets exactly what it asked.
#pragma once
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "platform/ref_object.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

class Buffer {
 public:
  Buffer() = default;
  virtual ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Size of one element in bytes.
  virtual uint32_t elementSize() const = 0;

  // Makes room for n elements in all; answers the data pointer, or null
  // when no block could be had (the buffer is then unchanged).
  void* reserve(uint32_t n);
  // Copies n elements to the end. False (and nothing changes) when memory
  // runs out, the length would overflow, or the arguments are bad.
  bool append(const void* elements, int32_t n);
  // Hands the block to the caller (who frees it with std::free) and leaves
  // the buffer empty with no data. Stores the length in *outLength. Fixed
  // storage is copied to the heap (nothing for length 0). When the result
  // would be null and `oneElementWhenEmpty` is set, a fresh one-element
  // block is answered instead.
  void* detach(int32_t* outLength, bool oneElementWhenEmpty);

  uint32_t capacity = 0;       // elements that fit in the current block
  uint32_t fixedCapacity = 0;  // elements that fit in the fixed storage
  void* fixedStorage = nullptr;  // the owner's; never freed here
  void* data = nullptr;
  int32_t length = 0;
  int32_t growthStep = 100;

 protected:
  // Starts in the owner's storage of `elements` elements.
  Buffer(void* storage, uint32_t elements)
      : capacity(elements), fixedCapacity(elements), fixedStorage(storage), data(storage) {}
};

class ByteBuffer : public Buffer {
 public:
  uint32_t elementSize() const override { return 1; }
  uint8_t* bytes() const { return static_cast<uint8_t*>(data); }
};

// A list of pointer-sized items (pointers or integers).
class Vector : public Buffer {
 public:
  uint32_t elementSize() const override { return sizeof(void*); }
  void** items() const { return static_cast<void**>(data); }
  bool add(void* item) { return append(&item, 1); }
};

// A list of counted objects; it owns one reference of each element and
// drops them, last to first, when it is destroyed.
class RefVector : public Buffer {
 public:
  ~RefVector() override;
  uint32_t elementSize() const override { return sizeof(RefObject*); }
  RefObject** items() const { return static_cast<RefObject**>(data); }
  // Takes over the caller's reference; on failure the caller keeps it.
  bool add(RefObject* object) { return append(&object, 1); }
};

// What TextBuffer and ByteTextBuffer share: the text always ends in a NUL
// that is counted in the length, so the text itself is length - 1 units.
template <typename Unit>
class TextBufferBase : public Buffer {
 public:
  uint32_t elementSize() const override { return sizeof(Unit); }
  Unit* text() const { return static_cast<Unit*>(data); }
  // {text, length - 1, terminated}.
  TextView<Unit> view() const;
  // Opens n units before index (0 <= index < length, so the NUL stays
  // last) and answers the address of element index; n <= 0 only answers
  // it. Null when index is out of range or memory runs out.
  Unit* openGap(int32_t index, int32_t n);
  // Clears the old contents and starts again with room for n units.
  void reset(int32_t n);

  uint32_t reserved = 0;
  char numberScratch[40] = {};
  // printf format of this platform for the next number append only; null
  // means plain decimal ("%i", or "%lld" for a 64-bit value).
  const char* nextNumberFormat = nullptr;

 protected:
  // Room for n units (at least one) holding the empty text.
  explicit TextBufferBase(int32_t n);
  // Starts in the owner's array of `units` units, holding the empty text.
  TextBufferBase(Unit* storage, uint32_t units);

  void appendUnits(const Unit* units, int32_t n);
  void replaceUnits(Unit from, Unit to);
  // Formats one number into the scratch with the next-number format, which
  // then goes back to null. The value's type must match the format.
  template <typename Int>
  const char* formatNumber(Int value);

 private:
  void startText(int32_t n);
};

// UTF-16 text being assembled, typically for a system call.
class TextBuffer : public TextBufferBase<WCHAR> {
 public:
  // Short texts for system calls live in a 51-unit array of the caller, so
  // the common path allocates nothing.
  static constexpr uint32_t kFixedUnits = 51;

  explicit TextBuffer(int32_t n = 0) : TextBufferBase(n) {}
  explicit TextBuffer(WCHAR (&storage)[kFixedUnits]) : TextBufferBase(storage, kFixedUnits) {}

  // Text appends insert before the NUL; null text or a zero count does
  // nothing, a negative count means NUL-terminated.
  void appendWide(const WCHAR* units, int32_t n) { appendUnits(units, n); }
  void appendUtf8(const char* bytes, int32_t n);
  // The String's UTF-16 form when it holds one, else its UTF-8 decoded.
  void appendString(String* text);
  template <typename Int>
  void appendNumber(Int value) {
    appendUtf8(formatNumber(value), -1);
  }
  // Replaces every unit `from` of the text by `to`; the NUL is never touched.
  void replaceChar(WCHAR from, WCHAR to) { replaceUnits(from, to); }
  // A new String (count 1, the caller's) of the text.
  String* toString() const;
};

// 8-bit or UTF-8 text being assembled.
class ByteTextBuffer : public TextBufferBase<char> {
 public:
  explicit ByteTextBuffer(int32_t n = 0) : TextBufferBase(n) {}

  // Inserts n bytes as they are before the NUL (see TextBuffer's appends).
  void append(const char* bytes, int32_t n) { appendUnits(bytes, n); }
  // Inserts n units encoded as modified UTF-8.
  void appendWideAsUtf8(const WCHAR* units, int32_t n);
  template <typename Int>
  void appendNumber(Int value) {
    append(formatNumber(value), -1);
  }
  void replaceByte(char from, char to) { replaceUnits(from, to); }
};

template <typename Unit>
template <typename Int>
const char* TextBufferBase<Unit>::formatNumber(Int value) {
  static_assert(std::is_same_v<Int, int32_t> || std::is_same_v<Int, int64_t>,
                "numbers are appended as 32-bit or 64-bit integers");
  const char* format = nextNumberFormat;
  nextNumberFormat = nullptr;
  if constexpr (std::is_same_v<Int, int64_t>) {
    std::snprintf(numberScratch, sizeof numberScratch, format != nullptr ? format : "%lld",
                       static_cast<long long>(value));
  } else {
    std::snprintf(numberScratch, sizeof numberScratch, format != nullptr ? format : "%i", value);
  }
  return numberScratch;
}

extern template class TextBufferBase<WCHAR>;
extern template class TextBufferBase<char>;

}  // namespace ixo
