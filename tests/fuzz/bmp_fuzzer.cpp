// libFuzzer target of the BMP decoder. One input is a BMP file: the test
// reads width, height, bit count and the palette from the info header (as
// the class library does for programs) and decodes the whole file, through
// a window over the image and through one that starts inside it.
#include <cstddef>
#include <cstdint>

#include "gui/images/bmp_decoder.h"
#include "image_fuzz.h"

namespace {

using ixo::fuzz::littleEndian16;
using ixo::fuzz::littleEndian32;

void readHeader(const uint8_t* data, size_t size, ixo::ImageSource& source) {
  uint32_t headerSize = littleEndian32(data + 14);
  source.width = static_cast<int32_t>(littleEndian32(data + 18));
  source.height = static_cast<int32_t>(littleEndian32(data + 22));
  source.bitDepth = littleEndian16(data + 28);
  uint32_t colours = littleEndian32(data + 46);
  if (colours == 0 && source.bitDepth <= 8) colours = 1u << source.bitDepth;
  size_t at = 14 + size_t{headerSize};
  for (uint32_t i = 0; i < colours && i < 256 && at + 4 <= size; ++i, at += 4) {
    source.palette.push_back(0xFF000000u | uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 1]} << 8 | data[at]);
  }
}

void decodeThrough(const ixo::ImageSource& source, const uint8_t* data, size_t size) {
  ixo::fuzz::CheckingConsumer consumer(source.window.width, source.window.height);
  ixo::MemoryStream stream(data, static_cast<int32_t>(size));
  ixo::decodeBmp(consumer, source, stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 54 || size > (1 << 24)) return 0;
  ixo::ImageSource source;
  readHeader(data, size, source);
  source.window = ixo::fuzz::fuzzWindow(source.width, source.height);
  decodeThrough(source, data, size);
  source.window = {0, 1, 2, source.window.width / 2 + 1, source.window.height / 2 + 1};
  decodeThrough(source, data, size);
  return 0;
}
