// libFuzzer target of the PNG decoder. One input is a PNG file: a small
// chunk walk of the test's own (the class library's reader does this for
// programs; no CRC is checked) takes IHDR, PLTE and tRNS into an
// ImageSource and joins the IDAT data into the stream. Each input decodes
// twice: through a window over the whole image (a part of a large one)
// and through a window shifted up and left past the image's corner.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/images/png_decoder.h"
#include "image_fuzz.h"

namespace {

using ixo::fuzz::bigEndian32;

bool readChunks(const uint8_t* data, size_t size, ixo::ImageSource& source, std::vector<uint8_t>& idat) {
  if (size < 8) return false;
  bool header = false;
  for (size_t at = 8; at + 8 <= size;) {
    uint32_t length = bigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    if (length > size - at - 8) break;
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      header = true;
      source.width = static_cast<int32_t>(bigEndian32(body));
      source.height = static_cast<int32_t>(bigEndian32(body + 4));
      source.bitDepth = body[8];
      source.colorType = body[9];
      source.interlace = body[12];
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      for (uint32_t i = 0; i + 3 <= length; i += 3) {
        source.palette.push_back(0xFF000000u | uint32_t{body[i]} << 16 | uint32_t{body[i + 1]} << 8 | body[i + 2]);
      }
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (!source.palette.empty()) {
        source.paletteAlpha.assign(body, body + length);
      } else if (length >= 2) {
        // Grey: one 16-bit sample; RGB: three, high bytes and low bytes.
        bool rgb = length >= 6;
        source.noKey = false;
        source.key[0] = rgb ? body[0] : 0;
        source.key[1] = rgb ? body[2] : body[0];
        source.key[2] = rgb ? body[4] : body[1];
        if (source.bitDepth == 16 && rgb) {
          source.noLowKey = false;
          source.lowKey[0] = body[1], source.lowKey[1] = body[3], source.lowKey[2] = body[5];
        }
      }
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      idat.insert(idat.end(), body, body + length);
    }
    at += 12 + size_t{length};
  }
  return header;
}

void decodeThrough(const ixo::ImageSource& source, const std::vector<uint8_t>& idat) {
  ixo::fuzz::CheckingConsumer consumer(source.window.width, source.window.height);
  ixo::MemoryStream stream(idat.data(), static_cast<int32_t>(idat.size()));
  ixo::decodePng(consumer, source, stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 24)) return 0;
  ixo::ImageSource source;
  std::vector<uint8_t> idat;
  if (!readChunks(data, size, source, idat)) return 0;
  source.window = ixo::fuzz::fuzzWindow(source.width, source.height);
  decodeThrough(source, idat);
  source.window = {0, -3, -2, std::min(source.window.width, 40), std::min(source.window.height, 40)};
  decodeThrough(source, idat);
  return 0;
}
