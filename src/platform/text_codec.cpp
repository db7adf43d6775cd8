#include "platform/text_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/string.h"

namespace ixo {

namespace {

constexpr WCHAR kCarriageReturn = 0x0D;
constexpr int32_t kLittleEndian = 0;
constexpr int32_t kBigEndian = 1;

// Counts what a routine produces and writes it when there is an output.
// The count is 64-bit so that an encoding that would not fit the 32-bit
// result is reported as an error instead of wrapping.
template <typename Out>
struct Sink {
  Out* output;
  int64_t count = 0;
  void put(Out value) {
    if (output != nullptr) output[count] = value;
    ++count;
  }
};

bool badArguments(const void* source, int32_t count) {
  return count < 0 || (count > 0 && source == nullptr);
}

// Ends a call: the state takes its new words only when output was written
// or the caller asked for it, so a counting pass leaves it alone.
template <typename Out>
int32_t finish(TextCodecState& state, const TextCodecState& next, const Sink<Out>& sink, uint32_t flags) {
  if (sink.count > INT32_MAX) return -1;
  if (sink.output != nullptr || (flags & kCodecCommitState) != 0) state = next;
  return static_cast<int32_t>(sink.count);
}

// The start of a UTF-8 sequence that the previous call could not finish.
// Only what this decoder stores is taken (a two- or three-byte lead, and
// the second byte of a three-byte form); any other value in the words,
// which come from the language side, counts as nothing pending.
int32_t pendingUtf8(const TextCodecState& state, uint8_t* head) {
  if (state.first < 0xC0 || state.first > 0xEF) return 0;
  head[0] = static_cast<uint8_t>(state.first);
  if (state.first < 0xE0 || state.second < 0 || state.second > 0xFF) return 1;
  head[1] = static_cast<uint8_t>(state.second);
  return 2;
}

bool isByte(int32_t word) { return word >= 0 && word <= 0xFF; }

}  // namespace

int32_t decodeUtf8(TextCodecState& state, const uint8_t* source, int32_t count, bool final,
                   WCHAR* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  bool dropCr = (flags & kCodecDropCrDecoding) != 0;
  Sink<WCHAR> sink{output};
  auto emit = [&](int32_t unit) {
    if (!(dropCr && unit == kCarriageReturn)) sink.put(static_cast<WCHAR>(unit));
  };
  // Bytes of a sequence cut by the end of this input.
  uint8_t cut[3];
  int32_t cutLength = 0;
  int32_t pos = 0;

  int32_t held = pendingUtf8(state, cut);
  if (held > 0) {
    int32_t needed = cut[0] >= 0xE0 ? 3 : 2;
    pos = std::min(count, needed - held);
    if (pos > 0) std::memcpy(cut + held, source, static_cast<size_t>(pos));
    held += pos;
    if (held == needed) {
      emit(decodeUtf8Step(cut, held).unit);
    } else {
      cutLength = held;
    }
  }
  while (cutLength == 0 && pos < count) {
    Utf8Step step = decodeUtf8Step(source + pos, count - pos);
    if (step.size == 0) {
      cutLength = count - pos;
      std::memcpy(cut, source + pos, static_cast<size_t>(cutLength));
      break;
    }
    if (step.unit < 0) return -1;
    emit(step.unit);
    pos += step.size;
  }

  TextCodecState next;
  if (cutLength > 0) {
    if (final) return -1;
    next.first = cut[0];
    if (cutLength > 1) next.second = cut[1];
  }
  return finish(state, next, sink, flags);
}

int32_t decodeUtf16(TextCodecState& state, const uint8_t* source, int32_t count, bool final,
                    WCHAR* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  bool dropCr = (flags & kCodecDropCrDecoding) != 0;
  Sink<WCHAR> sink{output};
  // The odd byte left by the previous call comes before this call's bytes.
  int32_t pending = isByte(state.first) ? 1 : 0;
  int64_t total = int64_t{pending} + count;
  auto byteAt = [&](int64_t i) -> uint32_t {
    return i < pending ? static_cast<uint32_t>(state.first) : source[i - pending];
  };
  TextCodecState next;
  int32_t order = (state.second == kLittleEndian || state.second == kBigEndian) ? state.second : -1;
  int32_t defaultOrder = (flags & kCodecOtherByteOrder) != 0 ? kBigEndian : kLittleEndian;
  int64_t i = 0;

  if (order < 0 && (flags & kCodecNoMarkLookup) != 0) {
    order = defaultOrder;
  } else if (order < 0) {
    if (total < 2) {
      // Too little to tell whether a byte-order mark starts the stream.
      if (final && total == 1) return -1;
      if (total == 1) next.first = static_cast<int32_t>(byteAt(0));
      return finish(state, next, sink, flags);
    }
    uint32_t b0 = byteAt(0);
    uint32_t b1 = byteAt(1);
    if (b0 == 0xFF && b1 == 0xFE) {
      order = kLittleEndian;
      i = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      order = kBigEndian;
      i = 2;
    } else if ((flags & kCodecMarkRequired) != 0) {
      return -1;
    } else {
      order = defaultOrder;
    }
  }

  for (; i + 1 < total; i += 2) {
    uint32_t unit = order == kBigEndian ? (byteAt(i) << 8) | byteAt(i + 1) : byteAt(i) | (byteAt(i + 1) << 8);
    if (!(dropCr && unit == kCarriageReturn)) sink.put(static_cast<WCHAR>(unit));
  }
  if (i < total) {
    if (final) return -1;
    next.first = static_cast<int32_t>(byteAt(i));
  }
  next.second = order;
  return finish(state, next, sink, flags);
}

int32_t decodeLatin1(TextCodecState& state, const uint8_t* source, int32_t count, bool /*final*/,
                     WCHAR* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  if ((flags & kCodecDropCrDecoding) == 0) {
    // The plain case is one simple loop, which the compiler turns into
    // block copies when source and output do not overlap.
    if (output != nullptr) {
      for (int32_t i = 0; i < count; ++i) output[i] = source[i];
    }
    return finish(state, state, Sink<WCHAR>{output, count}, flags);
  }
  Sink<WCHAR> sink{output};
  for (int32_t i = 0; i < count; ++i) {
    if (source[i] != kCarriageReturn) sink.put(source[i]);
  }
  return finish(state, state, sink, flags);
}

int32_t encodeUtf8(TextCodecState& state, const WCHAR* source, int32_t count, bool /*final*/,
                   uint8_t* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  bool dropCr = (flags & kCodecDropCrEncoding) != 0;
  bool zeroAsOneByte = (flags & kCodecZeroAsOneByte) != 0;
  Sink<uint8_t> sink{output};
  for (int32_t i = 0; i < count; ++i) {
    WCHAR unit = source[i];
    if (dropCr && unit == kCarriageReturn) continue;
    if (zeroAsOneByte && unit == 0) {
      sink.put(0);
      continue;
    }
    uint8_t encoded[3];
    int32_t size = encodeUtf8Unit(unit, encoded);
    for (int32_t k = 0; k < size; ++k) sink.put(encoded[k]);
  }
  return finish(state, state, sink, flags);
}

int32_t encodeUtf16(TextCodecState& state, const WCHAR* source, int32_t count, bool /*final*/,
                    uint8_t* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  bool dropCr = (flags & kCodecDropCrEncoding) != 0;
  bool bigEndian = (flags & kCodecOtherByteOrder) == 0;
  Sink<uint8_t> sink{output};
  auto put = [&](uint32_t unit) {
    sink.put(static_cast<uint8_t>(bigEndian ? unit >> 8 : unit));
    sink.put(static_cast<uint8_t>(bigEndian ? unit : unit >> 8));
  };
  TextCodecState next = state;
  if ((flags & kCodecWriteMark) != 0 && state.second < 0) {
    put(0xFEFF);
    next.second = bigEndian ? kBigEndian : kLittleEndian;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!(dropCr && source[i] == kCarriageReturn)) put(source[i]);
  }
  return finish(state, next, sink, flags);
}

int32_t encodeLatin1(TextCodecState& state, const WCHAR* source, int32_t count, bool /*final*/,
                     uint8_t* output, uint32_t flags) {
  if (badArguments(source, count)) return -1;
  bool dropCr = (flags & kCodecDropCrEncoding) != 0;
  Sink<uint8_t> sink{output};
  for (int32_t i = 0; i < count; ++i) {
    if (!(dropCr && source[i] == kCarriageReturn)) sink.put(static_cast<uint8_t>(source[i]));
  }
  return finish(state, state, sink, flags);
}

}  // namespace ixo
