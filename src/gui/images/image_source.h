// What the class library's parsers learnt of an image file before its
// pixels are decoded: the header values, the palette, the transparency and
// the part of the image wanted. The PNG, BMP and JPEG decoders read it; the
// JPEG decoder writes the size back in header-only mode.
//
// Built from a language object of 14 words (read by field kind, so an
// object of another layout gives an empty source) or directly by tests.
// Every value in it is hostile: the decoders check what they use.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/images/native_image.h"

namespace ixo {

// A plain value: it lives for one decode or one picture update.
class ImageSource {
 public:
  // Reads the language object (VmLock held); a null or foreign object
  // leaves every value 0. The window and destination take their defaults.
  static ImageSource fromObject(uint32_t object);

  // Fills the source window (the whole image) and the destination size
  // (the window's) where the language object gave none.
  void applyDefaults(bool hasWindow, bool hasDestination);
  bool hasKey() const { return !noKey; }

  uint32_t object = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorType = 0;
  int32_t bitDepth = 0;
  // Carried for the language side, not used here.
  int32_t compression = 0;
  int32_t filter = 0;
  int32_t interlace = 0;
  // The transparent colour: high bytes, and for 16-bit images the low ones.
  bool noKey = true;
  uint8_t key[3] = {0, 0, 0};
  bool noLowKey = true;
  uint8_t lowKey[3] = {0, 0, 0};
  // Opaque ARGB entries, and the alpha of the first paletteAlpha.size().
  std::vector<uint32_t> palette;
  std::vector<uint8_t> paletteAlpha;
  // The part of the image delivered, and the size it is scaled to.
  PixelRect window;
  PixelRect destination;
};

// The window clipped to the image, as the decoders deliver it: rows
// [top, bottom) and columns [left, right) of the image (at most the
// window's width of them), with firstColumn the consumer column of image
// column `left` (0, or -x for a negative window x). Decoders read rows up
// to `bottom` only; nothing is delivered when top >= bottom or
// left >= right. A negative window size delivers nothing.
struct DeliveryWindow {
  int64_t top = 0;
  int64_t bottom = 0;
  int64_t left = 0;
  int64_t right = 0;
  int32_t firstColumn = 0;
};
DeliveryWindow deliveryWindow(const PixelRect& window, int32_t width, int32_t height);

}  // namespace ixo
