#include "gui/images/packed_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win32/gdi/gdi_types.h"

namespace ixo {
namespace {

// A packed DIB assembled field by field: the header (headerSize bytes,
// the first 40 as given), then whatever else the case appends.
struct DibBytes {
  explicit DibBytes(int32_t width, int32_t height, uint16_t bits, uint32_t headerSize = 40) {
    BITMAPINFOHEADER header{};
    header.biSize = headerSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    bytes.resize(headerSize);
    std::memcpy(bytes.data(), &header, sizeof header);
  }
  BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
  DibBytes& words(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) {
      const auto* p = reinterpret_cast<const uint8_t*>(&value);
      bytes.insert(bytes.end(), p, p + 4);
    }
    return *this;
  }
  DibBytes& raw(std::initializer_list<uint8_t> values) {
    bytes.insert(bytes.end(), values);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint32_t> pixelsOf(const std::vector<uint8_t>& bytes) {
  NativeImage* image = imageFromPackedDib(bytes.data(), bytes.size());
  if (image == nullptr) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(image->width) * image->height);
  image->readPixels(pixels.data(), PixelRect{0, 0, 0, image->width, image->height}, image->width);
  image->dropRef();
  return pixels;
}

using Pixels = std::vector<uint32_t>;

TEST(PackedDib, DepthsConvertToOpaquePixelsTopRowFirst) {
  // 8 bits, bottom-up, two table entries: the block's first row is the
  // image's last; an index past the table is black.
  DibBytes eight(2, 2, 8);
  eight.header().biClrUsed = 2;
  eight.words({0x00112233, 0x00445566}).raw({1, 0, 0, 0, 7, 1, 0, 0});
  EXPECT_EQ(pixelsOf(eight.bytes), (Pixels{0xFF000000, 0xFF445566, 0xFF445566, 0xFF112233}));

  // 1 bit, top-down: most significant bit first; a full table of 2.
  DibBytes one(3, -1, 1);
  one.words({0x000000, 0xFFFFFF}).raw({0xA0, 0, 0, 0});
  EXPECT_EQ(pixelsOf(one.bytes), (Pixels{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));

  // 2 bits: four pixels in one byte.
  DibBytes two(4, -1, 2);
  two.words({0x0, 0x1, 0x2, 0x3}).raw({0x1B, 0, 0, 0});
  EXPECT_EQ(pixelsOf(two.bytes), (Pixels{0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003}));

  // 24 bits: B, G, R; rows padded to 4 bytes.
  DibBytes rgb(1, -2, 24);
  rgb.raw({0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0});
  EXPECT_EQ(pixelsOf(rgb.bytes), (Pixels{0xFF112233, 0xFF445566}));

  // 32 bits with 10-bit masks: each colour scaled to 8 bits.
  DibBytes masked(1, -1, 32);
  masked.header().biCompression = BI_BITFIELDS;
  masked.words({0x3FF00000, 0x000FFC00, 0x000003FF}).words({0x3FF00000 | (0x200 << 10) | 0x004});
  EXPECT_EQ(pixelsOf(masked.bytes), (Pixels{0xFFFF8001}));
}

// The header's size is honoured: a longer header carries its masks inside
// and the colour table follows it, not byte 40.
TEST(PackedDib, TheTableAndMasksFollowTheHeadersOwnSize) {
  DibBytes v5(1, -1, 8, sizeof(BITMAPV5HEADER));
  v5.header().biClrUsed = 1;
  v5.words({0x00ABCDEF}).raw({0, 0, 0, 0});
  EXPECT_EQ(pixelsOf(v5.bytes), (Pixels{0xFFABCDEF}));

  DibBytes v5Masks(1, -1, 32, sizeof(BITMAPV5HEADER));
  v5Masks.header().biCompression = BI_BITFIELDS;
  const uint32_t masks[3] = {0xFF, 0xFF00, 0xFF0000};  // B, G, R swapped
  std::memcpy(v5Masks.bytes.data() + 40, masks, sizeof masks);
  v5Masks.words({0x00112233});
  EXPECT_EQ(pixelsOf(v5Masks.bytes), (Pixels{0xFF332211}));
}

// Alpha comes from an alpha mask, which only a header of 56 bytes or more
// holds; without one (or with one that is not a run of bits) masked
// pixels are opaque.
TEST(PackedDib, AnAlphaMaskGivesThePixelsAlpha) {
  struct Case {
    const char* what;
    uint32_t headerSize;
    uint32_t alphaMask;
    uint32_t expected;
  };
  const Case cases[] = {
      {"a 56-byte header", 56, 0xFF000000, 0x80112233},
      {"a DIBV5 header", sizeof(BITMAPV5HEADER), 0xFF000000, 0x80112233},
      {"an alpha mask of 0", sizeof(BITMAPV5HEADER), 0, 0xFF112233},
      {"an alpha mask that is not a run", sizeof(BITMAPV5HEADER), 0xF0F00000, 0xFF112233},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DibBytes dib(1, -1, 32, c.headerSize);
    dib.header().biCompression = BI_BITFIELDS;
    const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, c.alphaMask};
    std::memcpy(dib.bytes.data() + 40, masks, sizeof masks);
    dib.words({0x80112233});
    PackedDibLayout layout;
    ASSERT_TRUE(readPackedDibLayout(dib.bytes.data(), dib.bytes.size(), layout));
    uint32_t pixel = 0;
    convertPackedDibRow(layout, dib.bytes.data() + layout.bitsOffset, &pixel);
    EXPECT_EQ(pixel, c.expected);
    EXPECT_EQ(packedDibCarriesAlpha(layout, dib.bytes.data() + layout.bitsOffset), c.expected >> 24 != 0xFF);
  }
}

TEST(PackedDib, MalformedBlocksAreRefused) {
  auto withHeader = [](int32_t width, int32_t height, uint16_t bits, void (*edit)(DibBytes&)) {
    DibBytes dib(width, height, bits);
    edit(dib);
    return dib.bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"shorter than a header", std::vector<uint8_t>(39, 0)},
      {"header size below 40", withHeader(1, 1, 24, [](DibBytes& d) { d.header().biSize = 12; d.raw({0, 0, 0, 0}); })},
      {"header size past the block", withHeader(1, 1, 24, [](DibBytes& d) { d.header().biSize = 48; d.raw({0, 0, 0, 0}); })},
      {"rows missing", withHeader(1, 2, 24, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
      {"table missing", withHeader(1, 1, 8, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
      {"table larger than the depth", withHeader(1, 1, 1, [](DibBytes& d) {
         d.header().biClrUsed = 3;
         d.words({0, 0, 0}).raw({0, 0, 0, 0});
       })},
      {"run-length compressed", withHeader(1, 1, 8, [](DibBytes& d) {
         d.header().biCompression = 1;
         d.header().biClrUsed = 1;
         d.words({0}).raw({0, 0, 0, 0});
       })},
      {"16 bits", withHeader(1, 1, 16, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
      {"bit fields of 24 bits", withHeader(1, 1, 24, [](DibBytes& d) {
         d.header().biCompression = BI_BITFIELDS;
         d.words({0xFF0000, 0xFF00, 0xFF}).raw({0, 0, 0, 0});
       })},
      {"mask of scattered bits", withHeader(1, 1, 32, [](DibBytes& d) {
         d.header().biCompression = BI_BITFIELDS;
         d.words({0xF0F000, 0xFF00, 0xFF, 0});
       })},
      {"zero mask", withHeader(1, 1, 32, [](DibBytes& d) {
         d.header().biCompression = BI_BITFIELDS;
         d.words({0xFF0000, 0, 0xFF, 0});
       })},
      {"masks past the block", withHeader(1, 1, 32, [](DibBytes& d) {
         d.header().biCompression = BI_BITFIELDS;
         d.words({0xFF0000, 0xFF00});
       })},
      {"zero width", withHeader(0, 1, 24, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
      {"zero height", withHeader(1, 0, 24, [](DibBytes&) {})},
      {"most negative height", withHeader(1, INT32_MIN, 24, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
      // 2^31 rows of 2^31 pixels: the row bytes times the rows wrap 64
      // bits only if reckoned carelessly; the size cap refuses first.
      {"huge dimensions", withHeader(0x7FFFFFFF, 0x7FFFFFFF, 32, [](DibBytes& d) { d.raw({0, 0, 0, 0}); })},
  };
  for (const Case& c : cases) {
    PackedDibLayout layout;
    EXPECT_FALSE(readPackedDibLayout(c.bytes.data(), c.bytes.size(), layout)) << c.what;
    EXPECT_EQ(imageFromPackedDib(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace ixo
