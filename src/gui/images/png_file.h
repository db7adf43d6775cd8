// Whole PNG files for pictures exchanged with other programs (the X11
// clipboard's image/png), both ways through packed DIBs.
//
// Writing: 8-bit truecolour rows, with alpha only when the picture has
// some, each row filtered by the filter whose bytes sum smallest, the rows
// deflated by zlib into one IDAT chunk.
//
// Reading: the file is outside input. The signature, every chunk's length
// (within the file) and CRC, the header (first, 13 bytes, compression and
// filter method 0, a size that acceptableImageSize takes and whose pixels
// fit the caller's cap) and IEND are checked here; the pixels come from
// the machine's own decoder (png_decoder.h), which checks the colour type,
// depth, interlace method, filters and data. The DIB grows row by row as
// decoded rows arrive, so a header that announces a large picture costs
// memory only as far as the data holds it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo {

// A PNG file of the picture of a packed DIB (packed_dib.h's checks);
// nothing when the DIB is refused. A 32-bit DIB with an alpha mask keeps
// its alpha (RGBA), and so does one without masks whose pixel words carry
// alpha; other DIBs, and 32-bit ones without masks whose alpha is 0
// throughout (the usual form of opaque 32-bit rows), are opaque (RGB).
std::optional<std::string> pngFromPackedDib(const std::vector<uint8_t>& dib);

// The packed DIB of a PNG file in the form pictures with alpha are
// exchanged in (argbDibV5Header: a 124-byte header, then top-down rows of
// the decoded 0xAARRGGBB pixels). Nothing when the file is refused, its
// pixels would take more than maxPixelBytes (4 bytes a pixel, whatever the
// sides; refused from the header, before decoding), or its data ends
// before the last row.
std::optional<std::vector<uint8_t>> packedDibFromPng(std::string_view file, uint64_t maxPixelBytes);

}  // namespace ixo
