/*
 * Tests the conversions between packed DIBs and PNG files. pngFromPackedDib writes a file, libpng
 * reads it as the oracle, and packedDibFromPng must read the same pixels back. Fixture files and a
 * libpng-written interlaced file must decode as libpng decodes them. Chunk files built by hand
 * check the decoded-pixel cap and which broken files are refused. Expected DIB pixels come from
 * the DIB reader's own layout and row conversion, through pixelsOf.
 */
#include "gui/images/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "gui/images/packed_dib.h"
#include "tests/gui/images/png_oracle.h"
#include "tests/win32/gdi/argb_dib.h"
#include "win32/gdi/gdi_types.h"

namespace ixo {
namespace {

using testing::argbDibV5;
using testing::readWithLibpng;
using testing::RgbaPicture;

// A packed DIB of the bit count (8: a four-entry palette), with a height
// below 0 for top-down rows, and bytes that vary from pixel to pixel;
// `alpha` is the fourth byte of every 32-bit pixel.
std::vector<uint8_t> packedDib(int32_t width, int32_t height, int32_t bits, uint8_t alpha = 0) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  // Four palette entries of four bytes each make the 16-byte table below.
  header.biClrUsed = bits == 8 ? 4 : 0;
  size_t table = bits == 8 ? 16 : 0;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits is 15 bytes, stored as 16.
  size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
  std::vector<uint8_t> dib(sizeof header + table + rowBytes * std::abs(height));
  std::memcpy(dib.data(), &header, sizeof header);
  // Palette and pixel bytes alike get the i * 37 + 11 pattern.
  for (size_t i = sizeof header; i < dib.size(); i++) dib[i] = static_cast<uint8_t>(i * 37 + 11);
  // Only pixel bytes are masked to 0..3, so every index falls inside the four-entry table.
  for (size_t i = sizeof header + table; bits == 8 && i < dib.size(); i++) dib[i] &= 3;
  // For 32 bits there is no table, so byte header + 3 is the first pixel's fourth byte. A nonzero
  // alpha varies by i % 3, for example 0x40 to 0x42, while 0 leaves every fourth byte at 0.
  for (size_t i = sizeof header + 3; bits == 32 && i < dib.size(); i += 4) dib[i] = static_cast<uint8_t>(alpha ? alpha + i % 3 : 0);
  return dib;
}

// Any size the reader takes.
constexpr uint64_t kNoCap = UINT64_MAX;

// The DIB's pixels top row first, as the DIB reader converts them.
std::vector<uint32_t> pixelsOf(const std::vector<uint8_t>& dib) {
  PackedDibLayout layout;
  EXPECT_TRUE(readPackedDibLayout(dib.data(), dib.size(), layout));
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * layout.height);
  for (int32_t y = 0; y < layout.height; y++) {
    // A bottom-up DIB stores the top row last, so output row y comes from stored row height - 1 -
    // y.
    int32_t stored = layout.bottomUp ? layout.height - 1 - y : y;
    convertPackedDibRow(layout, dib.data() + layout.bitsOffset + stored * layout.rowBytes,
                        &pixels[static_cast<size_t>(y) * layout.width]);
  }
  return pixels;
}

// The libpng picture flattened in the same top-row-first order.
std::vector<uint32_t> pixelsOf(const RgbaPicture& picture) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < picture.height; y++) {
    for (int x = 0; x < picture.width; x++) pixels.push_back(picture.argb(x, y));
  }
  return pixels;
}

TEST(PngFile, WrittenFilesReadBackThroughLibpngAndOurReader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    int colorType;  // the file's: 2 opaque, 6 with alpha
  };
  // A plain 32-bit DIB whose alpha is 0 everywhere is expected as an opaque colour type 2 file. A
  // DIBV5 with an alpha mask at 0 is still expected as type 6.
  const Case cases[] = {
      {"24-bit rows bottom-up, padded", packedDib(5, 3, 24), 2},
      {"32-bit rows top-down with alpha", packedDib(4, -3, 32, 0x40), 6},
      {"32-bit rows whose alpha is 0 throughout", packedDib(3, 2, 32), 2},
      {"a DIBV5 with an alpha mask, half, fully and almost half transparent",
       argbDibV5(3, 1, {0x80102030, 0x00405060, 0x7F708090}), 6},
      {"a DIBV5 with an alpha mask whose alpha is 0 throughout", argbDibV5(2, 1, {0x00102030, 0x00405060}), 6},
      {"a palette", packedDib(7, 2, 8), 2},
      {"rows large enough for many deflate steps", packedDib(700, 300, 24), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> expected = pixelsOf(c.dib);
    // The file keeps no alpha then, so the expected words are made opaque whatever alpha the DIB
    // reader gave.
    if (c.colorType == 2) {
      for (uint32_t& pixel : expected) pixel |= 0xFF000000u;
    }
    std::optional<std::string> png = pngFromPackedDib(c.dib);
    ASSERT_TRUE(png.has_value());
    std::optional<RgbaPicture> read = readWithLibpng(*png);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->colorType, c.colorType);
    EXPECT_EQ(pixelsOf(*read), expected);

    // kNoCap lets any decoded size through, so only the pixels are compared.
    std::optional<std::vector<uint8_t>> back = packedDibFromPng(*png, kNoCap);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(pixelsOf(*back), expected);
  }
  // Dropping the last byte leaves the DIB short of its final row, and writing is refused.
  std::vector<uint8_t> cut = packedDib(5, 3, 24);
  cut.pop_back();
  EXPECT_FALSE(pngFromPackedDib(cut).has_value());
}

std::string fixture(const std::string& name) {
  // A file that does not open yields an empty string, which the caller's ASSERT_FALSE catches.
  std::ifstream in(std::string(IXO_SOURCE_DIR) + "/tests/fixtures/corpora/pngsuite/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PngFile, OtherProgramsFilesReadAsLibpngReadsThem) {
  std::vector<std::string> files;
  // Palette, keyed truecolour, grey with alpha, 16-bit and interlaced ones.
  for (const char* name : {"basn3p08.png", "tbrn2c08.png", "basn4a08.png", "basn6a16.png", "basi2c16.png",
                           "tbbn3p08.png", "basi0g08.png"}) {
    files.push_back(fixture(name));
    ASSERT_FALSE(files.back().empty()) << name;
  }
  // A 9 x 5 picture whose colour type is unset; its RGBA bytes are i * 29, and libpng writes it
  // interlaced.
  RgbaPicture drawn{9, 5, -1, {}};
  for (int i = 0; i < 9 * 5 * 4; i++) drawn.rgba.push_back(static_cast<uint8_t>(i * 29));
  files.push_back(testing::writeWithLibpng(drawn, true));
  for (const std::string& file : files) {
    std::optional<RgbaPicture> expected = readWithLibpng(file);
    ASSERT_TRUE(expected.has_value());
    std::optional<std::vector<uint8_t>> dib = packedDibFromPng(file, kNoCap);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(pixelsOf(*dib), pixelsOf(*expected));
  }
}

// A PNG file of the chunks, each given as its type and body.
std::string pngOf(const std::vector<std::pair<std::string, std::string>>& chunks) {
  // After the signature, each chunk is its body length in big-endian order, the type and body,
  // then the CRC-32 of type and body.
  std::string file = "\x89PNG\r\n\x1a\n";
  auto bigEndian = [&](uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>(word >> shift));
  };
  for (const auto& [type, body] : chunks) {
    bigEndian(static_cast<uint32_t>(body.size()));
    std::string typed = type + body;
    file += typed;
    bigEndian(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
  }
  return file;
}

std::string header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
  std::string body;
  for (uint32_t word : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>(word >> shift));
  }
  // The 13-byte IHDR body ends with zero compression, filter and interlace methods.
  return body + std::string{static_cast<char>(depth), static_cast<char>(colorType), 0, 0, 0};
}

std::string deflated(const std::string& raw) {
  // compressBound sizes the buffer, which is then cut to the length compress reports.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(size);
  return out;
}

TEST(PngFile, BrokenFilesAreRefused) {
  // Two grey rows of two pixels.
  std::string rows = deflated(std::string("\0\x10\x20\0\x30\x40", 6));
  // Each stored row is filter byte 0 then two grey samples.
  std::string good = pngOf({{"IHDR", header(2, 2, 8, 0)}, {"IDAT", rows}, {"IEND", ""}});
  std::optional<std::vector<uint8_t>> read = packedDibFromPng(good, kNoCap);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, argbDibV5(2, 2, {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040}));
  // The cap counts the decoded pixels, 4 bytes each.
  EXPECT_TRUE(packedDibFromPng(good, 16).has_value());
  EXPECT_FALSE(packedDibFromPng(good, 15).has_value());

  // A side longer than a bitmap's is taken: the cap counts pixels alone.
  std::string column = deflated(std::string(2 * 40000, '\0'));
  std::string tall = pngOf({{"IHDR", header(1, 40000, 8, 0)}, {"IDAT", column}, {"IEND", ""}});
  // 1 x 40000 pixels times 4 bytes is exactly the cap, and one byte less is refused.
  EXPECT_TRUE(packedDibFromPng(tall, 4 * 40000));
  EXPECT_FALSE(packedDibFromPng(tall, 4 * 40000 - 1));
  std::string row = deflated('\0' + std::string(40000, '\0'));
  EXPECT_TRUE(packedDibFromPng(pngOf({{"IHDR", header(40000, 1, 8, 0)}, {"IDAT", row}, {"IEND", ""}}), kNoCap));

  std::string badCrc = good;
  // Offset 29 follows the 8-byte signature, the IHDR length and type, and its 13-byte body, so
  // this flips a bit of the header's CRC.
  badCrc[8 + 8 + 13] ^= 1;
  struct Refused {
    const char* what;
    std::string file;
  };
  // Cutting 12 bytes removes the empty IEND chunk (length, type, CRC), and cutting at 40 leaves
  // IDAT's length pointing past the end.
  const Refused refused[] = {
      {"no signature", "GIF89a" + good.substr(6)},
      {"a wrong checksum", badCrc},
      {"no end chunk", good.substr(0, good.size() - 12)},
      {"a chunk longer than the file", good.substr(0, 40)},
      {"data before the header", pngOf({{"IDAT", rows}, {"IHDR", header(2, 2, 8, 0)}, {"IEND", ""}})},
      {"two headers", pngOf({{"IHDR", header(2, 2, 8, 0)}, {"IHDR", header(2, 2, 8, 0)}, {"IEND", ""}})},
      {"a header of 12 bytes", pngOf({{"IHDR", header(2, 2, 8, 0).substr(0, 12)}, {"IEND", ""}})},
      {"more rows than the data holds", pngOf({{"IHDR", header(2, 3, 8, 0)}, {"IDAT", rows}, {"IEND", ""}})},
      {"a colour type PNG lacks", pngOf({{"IHDR", header(2, 2, 8, 5)}, {"IDAT", rows}, {"IEND", ""}})},
      {"a picture too large to make", pngOf({{"IHDR", header(100000, 100000, 8, 0)}, {"IDAT", rows}, {"IEND", ""}})},
      {"a width past 31 bits", pngOf({{"IHDR", header(0x80000001u, 1, 8, 0)}, {"IDAT", rows}, {"IEND", ""}})},
  };
  for (const Refused& c : refused) EXPECT_FALSE(packedDibFromPng(c.file, kNoCap).has_value()) << c.what;
}

}  // namespace
}  // namespace ixo
