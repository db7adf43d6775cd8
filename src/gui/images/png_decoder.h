// The pixel half of PNG decoding. The class library parses the chunks
// (signature, IHDR, PLTE, tRNS, the IDAT framing and every CRC) and hands
// over the header values in an ImageSource and a stream of the IDAT
// chunks' zlib data; this decoder inflates it, reverses the row filters,
// converts the rows to 0xAARRGGBB words and delivers the source window's
// part of them, interlaced passes as strided runs.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "gui/images/image_source.h"
#include "platform/stream.h"

namespace ixo {

// Decodes into the consumer; false for a header the decoder cannot take
// (checked before anything is allocated), short or corrupt data, a filter
// type above 4 or an unknown interlace method. Rows delivered before a
// failure stay delivered.
bool decodePng(PixelConsumer& consumer, const ImageSource& source, Stream& stream);

// A grey sample's level as the decoder delivers it: 255 with every bit
// set, else the sample shifted to the top of the byte; 16-bit samples by
// their high byte.
uint32_t pngGreyLevel(uint32_t sample, int32_t depth);

// The geometry of a header: bytes per complete pixel for the filters (at
// least 1) and bytes per row without the filter byte. False for a colour
// type and bit depth pair outside PNG's table, a width below 1 or above
// kMaxImagePixels.
struct PngRowFormat {
  int32_t filterBytes = 0;
  int32_t bitsPerPixel = 0;
  int64_t rowBytes = 0;
};
bool pngRowFormat(int32_t colorType, int32_t bitDepth, int32_t width, PngRowFormat& out);

// The Paeth predictor of filter type 4: of the bytes to the left, above
// and above-left, the one nearest to left + up - upperLeft.
inline uint8_t pngPaeth(int32_t left, int32_t up, int32_t upperLeft) {
  int32_t estimate = left + up - upperLeft;
  int32_t toLeft = std::abs(estimate - left);
  int32_t toUp = std::abs(estimate - up);
  int32_t toUpperLeft = std::abs(estimate - upperLeft);
  if (toLeft <= toUp && toLeft <= toUpperLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toUp <= toUpperLeft ? up : upperLeft);
}

// Reverses one row's filter in place; `previous` is the reconstructed row
// above, null for the first row of an image or pass (every byte above it
// counts as 0). False for a filter type above 4.
bool unfilterPngRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, int64_t rowBytes,
                    int32_t filterBytes);

}  // namespace ixo
