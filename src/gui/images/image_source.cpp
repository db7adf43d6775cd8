/*
 * Turns a 14-word language object into an ImageSource. fromObject checks the layout with
 * recordBody and copies the seven header words in order. readPalette must run before
 * readTransparency: transparency bytes become per-entry alpha only when a palette was read, and
 * otherwise a key colour. The optional window and destination records are read last, and
 * applyDefaults fills whichever is absent. deliveryWindow separately clips a window to an image's
 * bounds for the decoders.
 */
#include "gui/images/image_source.h"

#include <algorithm>
#include <limits>

#include "gui/images/language_objects.h"
#include "vm/heap/heap.h"

namespace ixo {

namespace {

// The language object: width, height, colour type, bit depth, two carried
// values, interlace, palette bytes, transparency bytes, transparent colour,
// its low bytes, palette entry form, source rectangle, destination size.
constexpr const char* kSourceLayout = "IIIIIIILLIIZLL";
// Indices into the record body start at 1, as the rectangle and size records' fields do at rect[1]
// and size[1].
enum SourceWord : int32_t {
  kWidth = 1,
  kHeight,
  kColorType,
  kBitDepth,
  kCompression,
  kFilter,
  kInterlace,
  kPaletteBytes,
  kAlphaBytes,
  kKeyColor,
  kLowKeyColor,
  kFourBytePalette,
  kSourceRect,
  kDestinationSize,
};

// The bytes of a byte[]; empty for anything else.
std::vector<uint8_t> byteArray(uint32_t array) {
  const uint32_t* body = checkedObjectBody(array);
  if (body == nullptr || !isArrayBody(body)) return {};
  const auto* header = reinterpret_cast<const ArrayHeader*>(body);
  // Only a byte array of positive length yields bytes, so a wrong type, an empty array or a
  // negative length all read as no data.
  if (header->typeCode != kTypeByte || header->length <= 0) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(header + 1);
  return {bytes, bytes + header->length};
}

void keyBytes(uint32_t color, uint8_t out[3]) {
  out[0] = static_cast<uint8_t>(color >> 16);
  out[1] = static_cast<uint8_t>(color >> 8);
  out[2] = static_cast<uint8_t>(color);
}

void readPalette(ImageSource& source, const uint32_t* body) {
  std::vector<uint8_t> bytes = byteArray(body[kPaletteBytes]);
  bool fourBytes = body[kFourBytePalette] != 0;
  size_t entrySize = fourBytes ? 4 : 3;
  // Bytes that do not fill a whole entry are dropped: 10 bytes of three-byte entries give 3
  // entries.
  source.palette.resize(bytes.size() / entrySize);
  for (size_t i = 0; i < source.palette.size(); ++i) {
    const uint8_t* entry = &bytes[i * entrySize];
    // Four-byte entries are blue, green, red, unused; three-byte ones red,
    // green, blue.
    uint32_t red = fourBytes ? entry[2] : entry[0];
    uint32_t blue = fourBytes ? entry[0] : entry[2];
    // Alpha is forced to 0xFF; transparency stays in paletteAlpha, which may be shorter or longer
    // than the palette.
    source.palette[i] = 0xFF000000u | red << 16 | uint32_t{entry[1]} << 8 | blue;
  }
}

void readTransparency(ImageSource& source, const uint32_t* body) {
  // A zero word means no transparency object, so noKey stays true.
  if (body[kAlphaBytes] == 0) return;
  if (!source.palette.empty()) {
    source.paletteAlpha = byteArray(body[kAlphaBytes]);
    return;
  }
  source.noKey = false;
  keyBytes(body[kKeyColor], source.key);
  if (source.bitDepth == 16) {
    source.noLowKey = false;
    keyBytes(body[kLowKeyColor], source.lowKey);
  }
}

}  // namespace

ImageSource ImageSource::fromObject(uint32_t object) {
  ImageSource source;
  source.object = object;
  const uint32_t* body = recordBody(object, kSourceLayout);
  if (body == nullptr) {
    source.applyDefaults(false, false);
    return source;
  }
  int32_t* header[] = {&source.width,       &source.height, &source.colorType, &source.bitDepth,
                       &source.compression, &source.filter, &source.interlace};
  // Relies on kWidth through kInterlace being consecutive and in the same order as the header
  // array.
  for (int32_t i = 0; i < 7; ++i) *header[i] = static_cast<int32_t>(body[kWidth + i]);
  readPalette(source, body);
  readTransparency(source, body);
  const uint32_t* rect = recordBody(body[kSourceRect], "IIII");
  if (rect != nullptr) {
    source.window = {0, static_cast<int32_t>(rect[1]), static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]),
                      static_cast<int32_t>(rect[4])};
  }
  const uint32_t* size = recordBody(body[kDestinationSize], "II");
  if (size != nullptr) source.destination = {0, 0, 0, static_cast<int32_t>(size[1]), static_cast<int32_t>(size[2])};
  // Passes whether each record was present, so only the missing ones are defaulted.
  source.applyDefaults(rect != nullptr, size != nullptr);
  return source;
}

void ImageSource::applyDefaults(bool hasWindow, bool hasDestination) {
  if (!hasWindow) window = {0, 0, 0, width, height};
  // The window must be settled first: a given 30x20 window with no size record yields a 30x20
  // destination.
  if (!hasDestination) destination = {0, 0, 0, window.width, window.height};
}

DeliveryWindow deliveryWindow(const PixelRect& window, int32_t width, int32_t height) {
  constexpr int64_t kMaxRow = std::numeric_limits<int32_t>::max();
  DeliveryWindow out;
  // Consumer rows are y - window.y: rows whose consumer row would not fit
  // 32 bits are never delivered.
  out.top = std::max<int64_t>(window.y, 0);
  // Takes the smallest of the window's end, the image height and the last row whose y - window.y
  // fits 32 bits; window.y = -5, height 10 on an 8-row image gives top 0 and bottom 5.
  out.bottom = std::min<int64_t>({int64_t{window.y} + std::max(window.height, 0), height, window.y + kMaxRow + 1});
  out.bottom = std::max<int64_t>(out.bottom, 0);
  out.left = std::max<int64_t>(window.x, 0);
  // Width is counted from the clipped left: window.x = -3, width 10 on a 20-wide image gives left
  // 0, right 10, firstColumn 3.
  out.right = std::min<int64_t>(width, out.left + std::max(window.width, 0));
  int64_t firstColumn = window.x < 0 ? -int64_t{window.x} : 0;
  // Only a window.x of INT32_MIN gets here; its first column cannot be expressed, so no columns
  // are delivered.
  if (firstColumn > kMaxRow) out.right = out.left;
  out.firstColumn = static_cast<int32_t>(std::min(firstColumn, kMaxRow));
  return out;
}

}  // namespace ixo
