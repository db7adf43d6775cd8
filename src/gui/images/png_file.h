// Whole PNG files for pictures exchanged with other programs (the X11
// clipboard's image/png), both ways through packed DIBs.
//
// Writing: 8-bit truecolour rows, with alpha only when the picture has
// some, each row filtered by the filter whose bytes sum smallest, the rows
// deflated by zlib into one IDAT chunk.
//
// Reading: the file is outside input. The signature, every chunk's length
// (within the file) and CRC, the header (first, 13 bytes, compression and
// filter method 0, a size that acceptableImageSize takes) and IEND are
// checked here; the pixels come from the machine's own decoder
// (png_decoder.h), which checks the colour type, depth, interlace method,
// filters and data. The DIB grows row by row as decoded rows arrive, so a
// header that announces a huge picture costs memory only as far as the
// data holds it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo {

// A PNG file of the picture of a packed DIB (packed_dib.h's checks);
// nothing when the DIB is refused. A 32-bit DIB without masks whose pixel
// words carry alpha keeps it; other DIBs, and 32-bit ones whose alpha is 0
// throughout (the usual form of opaque 32-bit rows), are opaque.
std::optional<std::string> pngFromPackedDib(const std::vector<uint8_t>& dib);

// The packed DIB of a PNG file: a 40-byte header of top-down 32-bit BI_RGB
// rows whose words are the decoded 0xAARRGGBB pixels. Nothing when the
// file is refused or its data ends before the last row.
std::optional<std::vector<uint8_t>> packedDibFromPng(std::string_view file);

}  // namespace ixo
