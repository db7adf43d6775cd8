#include "gui/images/bit_mask_natives.h"

#include <algorithm>
#include <vector>

#include "gui/images/language_objects.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

enum BitMaskOp : int32_t {
  kXor = 0,
  kAnd = 1,
  kOr = 2,
  kToPixels = 4,
  kSetFromKey = 6,
  kForceAlpha = 7,
  kSetFromAlpha = 8,
  kFillBytes = 9,
  kResample = 10,
  kComposite = 11,
  kHasPartialAlpha = 12,
  kAlphaFromColours = 13,
};

// The operands of codes 6, 10, 11 and 13 are references in fields 4-7 of
// the argument object; its fields 1-3 are the library's own.
constexpr uint32_t kFirstOperand = 4;

uint32_t raiseOutOfBounds() {
  raisePending(kArrayIndexOutOfBoundsException, ByteView());
  return 0;
}

// The mask object's size and bits, checked: the bits hold every row.
struct Mask {
  int32_t width = 0;
  int32_t height = 0;
  int64_t rowBytes = 0;
  // The bits' elements; valid until the next allocation of the heap,
  // which none of the operations makes.
  uint8_t* bits = nullptr;

  int64_t pixels() const { return int64_t{width} * height; }
  int64_t bytes() const { return rowBytes * height; }
  bool bit(int64_t x, int64_t y) const { return (bits[y * rowBytes + x / 8] & (0x80 >> (x & 7))) != 0; }
  void set(int64_t x, int64_t y) const { bits[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
};

// False after raising: negative sizes or bits too short for them.
bool openMask(uint32_t object, Mask& mask) {
  const uint32_t* body = recordBody(object, "IIL");
  if (body == nullptr) return false;
  mask.width = static_cast<int32_t>(body[1]);
  mask.height = static_cast<int32_t>(body[2]);
  mask.rowBytes = (int64_t{mask.width} + 7) / 8;
  ArrayRange bits(body[3]);
  if (!bits.check(kTypeByte)) return false;
  mask.bits = bits.data();
  if (mask.width < 0 || mask.height < 0 || mask.bytes() > bits.length()) {
    raiseOutOfBounds();
    return false;
  }
  return true;
}

// The first `count` elements of the array, checked (raising); null after
// raising, or for a count of 0 and an array that holds it.
template <typename T>
T* elements(uint32_t array, uint32_t typeCode, int64_t count) {
  if (count > INT32_MAX) {
    raiseOutOfBounds();
    return nullptr;
  }
  ArrayRange range(array, 0, static_cast<int32_t>(count));
  return range.check(typeCode) ? range.data<T>() : nullptr;
}

// Codes 0-2: the bits combined with a byte[] of at least as many bytes;
// code 0 without one inverts them.
void combine(const Mask& mask, int32_t code, uint32_t argument) {
  if (code == kXor && argument == 0) {
    for (int64_t i = 0; i < mask.bytes(); ++i) mask.bits[i] = static_cast<uint8_t>(~mask.bits[i]);
    return;
  }
  const uint8_t* other = elements<uint8_t>(argument, kTypeByte, mask.bytes());
  if (other == nullptr) return;
  uint8_t* bits = mask.bits;
  for (int64_t i = 0; i < mask.bytes(); ++i) {
    bits[i] = static_cast<uint8_t>(code == kXor ? bits[i] ^ other[i] : code == kAnd ? bits[i] & other[i] : bits[i] | other[i]);
  }
}

// Codes 4 and 7: a clear bit makes the pixel white; a set bit black (4) or
// only opaque (7).
void toPixels(const Mask& mask, int32_t code, uint32_t argument) {
  uint32_t* pixels = elements<uint32_t>(argument, kTypeInt, mask.pixels());
  for (int32_t y = 0; pixels != nullptr && y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      uint32_t& pixel = pixels[int64_t{y} * mask.width + x];
      if (!mask.bit(x, y)) {
        pixel = 0xFFFFFFFF;
      } else {
        pixel = code == kToPixels ? 0xFF000000 : pixel | 0xFF000000;
      }
    }
  }
}

// Codes 6 and 8: sets the bit of every pixel that is shown (its RGB not
// the key, or its alpha not 0); true when some pixel was not.
bool setShown(const Mask& mask, const uint32_t* pixels, bool byKey, uint32_t key) {
  bool hidden = false;
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      uint32_t pixel = pixels[int64_t{y} * mask.width + x];
      bool shown = byKey ? (pixel & 0xFFFFFF) != (key & 0xFFFFFF) : (pixel >> 24) != 0;
      if (shown) {
        mask.set(x, y);
      } else {
        hidden = true;
      }
    }
  }
  return hidden;
}

// Code 10 (operands: source int[], destination int[], a rectangle whose
// fields 3 and 4 are the source size, a size whose fields 1 and 2 are the
// destination's): nearest-neighbour resampling, columns and rows both
// clamped to the source; equal sizes copy. Empty sizes are refused.
void resample(uint32_t operands) {
  const uint32_t* from = recordBody(referenceField(operands, kFirstOperand + 2), "IIII");
  const uint32_t* to = recordBody(referenceField(operands, kFirstOperand + 3), "II");
  if (from == nullptr || to == nullptr) return;
  auto sourceWidth = static_cast<int32_t>(from[3]), sourceHeight = static_cast<int32_t>(from[4]);
  auto width = static_cast<int32_t>(to[1]), height = static_cast<int32_t>(to[2]);
  if (sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1) return;
  uint32_t sourceArray = referenceField(operands, kFirstOperand);
  uint32_t destinationArray = referenceField(operands, kFirstOperand + 1);
  const uint32_t* source = elements<uint32_t>(sourceArray, kTypeInt, int64_t{sourceWidth} * sourceHeight);
  uint32_t* out = source == nullptr ? nullptr : elements<uint32_t>(destinationArray, kTypeInt, int64_t{width} * height);
  if (out == nullptr) return;
  std::vector<uint32_t> result(static_cast<size_t>(int64_t{width} * height));
  double columnStep = static_cast<double>(sourceWidth) / width;
  double rowStep = static_cast<double>(sourceHeight) / height;
  for (int32_t y = 0; y < height; ++y) {
    int64_t sy = std::min<int64_t>(static_cast<int64_t>(y * rowStep), sourceHeight - 1);
    for (int32_t x = 0; x < width; ++x) {
      int64_t sx = std::min<int64_t>(static_cast<int64_t>(x * columnStep), sourceWidth - 1);
      result[static_cast<size_t>(int64_t{y} * width + x)] = source[sy * sourceWidth + sx];
    }
  }
  // The source and the destination may be one array.
  std::copy(result.begin(), result.end(), out);
}

// Code 11 (operands: destination int[], source int[], both of the mask's
// size): the source composited over the destination, which ends opaque.
void composite(const Mask& mask, uint32_t operands) {
  uint32_t* destination = elements<uint32_t>(referenceField(operands, kFirstOperand), kTypeInt, mask.pixels());
  const uint32_t* source = destination == nullptr ? nullptr
                           : elements<uint32_t>(referenceField(operands, kFirstOperand + 1), kTypeInt, mask.pixels());
  for (int64_t i = 0; source != nullptr && i < mask.pixels(); ++i) {
    uint32_t s = source[i], d = destination[i], alpha = s >> 24;
    if (alpha == 255) {
      d = s;
    } else if (alpha != 0) {
      uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF), sc = static_cast<int32_t>((s >> shift) & 0xFF);
        int32_t value = dc + sc * static_cast<int32_t>(alpha) / 256 - dc * static_cast<int32_t>(alpha) / 256;
        mixed |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
      }
      d = mixed;
    }
    destination[i] = d | 0xFF000000;
  }
}

// Code 13 (operands: pixels int[], colours int[] or null, a range record
// whose fields 4-7 are offset, count, key 1, key 2): over the range, each
// pixel becomes opaque where its colour entry has a non-zero RGB, or
// without colours where its RGB is neither key; transparent elsewhere.
void alphaFromColours(uint32_t operands) {
  const uint32_t* range = recordBody(referenceField(operands, kFirstOperand + 2), "IIIIIII");
  if (range == nullptr) return;
  auto offset = static_cast<int32_t>(range[4]), count = static_cast<int32_t>(range[5]);
  uint32_t key1 = range[6] & 0xFFFFFF, key2 = range[7] & 0xFFFFFF;
  uint32_t pixelArray = referenceField(operands, kFirstOperand);
  uint32_t colourArray = referenceField(operands, kFirstOperand + 1);
  if (!ArrayRange(pixelArray, offset, count).check(kTypeInt) ||
      (colourArray != 0 && !ArrayRange(colourArray, offset, count).check(kTypeInt))) {
    return;
  }
  uint32_t* pixels = ArrayRange(pixelArray).data<uint32_t>() + offset;
  const uint32_t* colours = colourArray != 0 ? ArrayRange(colourArray).data<uint32_t>() + offset : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t rgb = pixels[i] & 0xFFFFFF;
    bool shown = colours != nullptr ? (colours[i] & 0xFFFFFF) != 0 : rgb != key1 && rgb != key2;
    pixels[i] = rgb | (shown ? 0xFF000000 : 0);
  }
}

// (mask object, code, argument) -> the mask object or null; see the enum
// and the functions above. Other codes do nothing.
uint32_t nativeBitMaskOp(uint32_t* args) {
  Mask mask;
  auto code = static_cast<int32_t>(args[1]);
  uint32_t argument = args[2];
  if (!openMask(args[0], mask)) return 0;
  switch (code) {
    case kXor:
    case kAnd:
    case kOr: combine(mask, code, argument); return 0;
    case kToPixels:
    case kForceAlpha: toPixels(mask, code, argument); return 0;
    case kSetFromKey: {
      const uint32_t* key = recordBody(referenceField(argument, kFirstOperand + 1), "I");
      const uint32_t* pixels =
          key == nullptr ? nullptr : elements<uint32_t>(referenceField(argument, kFirstOperand), kTypeInt, mask.pixels());
      return pixels != nullptr && setShown(mask, pixels, true, key[1]) ? args[0] : 0;
    }
    case kSetFromAlpha: {
      const uint32_t* pixels = elements<uint32_t>(argument, kTypeInt, mask.pixels());
      return pixels != nullptr && setShown(mask, pixels, false, 0) ? args[0] : 0;
    }
    case kFillBytes: {
      ArrayRange bytes(argument);
      if (bytes.check(kTypeByte)) std::fill_n(bytes.data(), bytes.length(), uint8_t{0xFF});
      return 0;
    }
    case kResample: resample(argument); return 0;
    case kComposite: composite(mask, argument); return 0;
    case kHasPartialAlpha: {
      const uint32_t* pixels = elements<uint32_t>(argument, kTypeInt, mask.pixels());
      for (int64_t i = 0; pixels != nullptr && i < mask.pixels(); ++i) {
        uint32_t alpha = pixels[i] >> 24;
        if (alpha > 0 && alpha < 255) return args[0];
      }
      return 0;
    }
    case kAlphaFromColours: alphaFromColours(argument); return 0;
    default: return 0;
  }
}

constexpr NativeMethodEntry kBitMaskNatives[] = {
    {0x020b543a, nativeBitMaskOp, "(ILjava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
};

}  // namespace

NativeRows bitMaskNatives() { return kBitMaskNatives; }

}  // namespace ixo
