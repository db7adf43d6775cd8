#include "gui/images/bmp_decoder.h"

#include <gtest/gtest.h>

#include "tests/gui/images/decoder_test_support.h"

namespace ixo {
namespace {

// A file of the 54 header bytes (only the pixel data offset is read from
// them), a gap of `gap` bytes and the rows as given.
std::vector<uint8_t> bmpFile(uint32_t offset, int32_t gap, const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> file(54, 0);
  file[0] = 'B', file[1] = 'M';
  for (int32_t i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  file.insert(file.end(), static_cast<size_t>(gap), 0xEE);
  for (const auto& row : rows) file.insert(file.end(), row.begin(), row.end());
  return file;
}

ImageSource bmpSource(int32_t width, int32_t height, int32_t depth) {
  ImageSource source = makeSource(width, height, 0, depth);
  source.palette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  return source;
}

// Each decoded depth on a two-row image stored bottom-up (rows padded to
// four bytes); indices past the palette are opaque black; 32-bit words
// keep their top byte as alpha.
TEST(BmpDecoder, DepthsAndBottomUpRows) {
  struct Case {
    int32_t depth;
    std::vector<uint8_t> bottom, top;
    std::vector<uint32_t> topPixels, bottomPixels;
  } cases[] = {
      {1, {0x80, 0, 0, 0}, {0x40, 0, 0, 0}, {0xFF000000, 0xFFFF0000}, {0xFFFF0000, 0xFF000000}},
      {2, {0xE0, 0, 0, 0}, {0x1B, 0, 0, 0}, {0xFF000000, 0xFFFF0000}, {0xFF0000FF, 0xFF00FF00}},
      {4, {0x3F, 0, 0, 0}, {0x12, 0, 0, 0}, {0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFF000000}},
      {8, {2, 0, 0, 0}, {3, 200, 0, 0}, {0xFF0000FF, 0xFF000000}, {0xFF00FF00, 0xFF000000}},
      {24, {1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}, {0xFF090807, 0xFF0C0B0A}, {0xFF030201, 0xFF060504}},
      {32, {1, 2, 3, 0, 5, 6, 7, 128}, {1, 1, 1, 255, 2, 2, 2, 0}, {0xFF010101, 0x00020202}, {0x00030201, 0x80070605}},
  };
  for (const Case& c : cases) {
    RecordingConsumer consumer(2, 2);
    std::vector<uint8_t> file = bmpFile(54, 0, {c.bottom, c.top});
    CountingStream stream(file);
    ASSERT_TRUE(decodeBmp(consumer, bmpSource(2, 2, c.depth), stream)) << c.depth;
    EXPECT_EQ(consumer.pixels, (std::vector<uint32_t>{c.topPixels[0], c.topPixels[1], c.bottomPixels[0],
                                                       c.bottomPixels[1]}))
        << c.depth;
    EXPECT_EQ(consumer.rowsDelivered, (std::vector<int32_t>{1, 0})) << c.depth;
    EXPECT_EQ(consumer.completions, 1);
  }
}

// The gap before the pixel data is skipped (an offset of 54 or less skips
// nothing); a gap the file does not hold fails without holding it, even
// for the largest offset.
TEST(BmpDecoder, GapBeforeThePixels) {
  std::vector<uint8_t> row{1, 2, 3, 0};
  for (uint32_t offset : {0u, 20u, 54u, 154u}) {
    int32_t gap = offset > 54 ? static_cast<int32_t>(offset - 54) : 0;
    RecordingConsumer consumer(1, 1);
    std::vector<uint8_t> file = bmpFile(offset, gap, {row});
    CountingStream stream(file);
    ASSERT_TRUE(decodeBmp(consumer, bmpSource(1, 1, 24), stream)) << offset;
    EXPECT_EQ(consumer.at(0, 0), 0xFF030201u) << offset;
  }
  for (uint32_t offset : {155u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    RecordingConsumer consumer(1, 1);
    std::vector<uint8_t> file = bmpFile(offset, 100, {row});
    CountingStream stream(file);
    EXPECT_FALSE(decodeBmp(consumer, bmpSource(1, 1, 24), stream)) << offset;
    EXPECT_EQ(consumer.completions, 0);
  }
}

// Windows: rows below the window are read and dropped, the first row above
// it ends the decode; no rows at all (height 0 or negative) succeeds.
TEST(BmpDecoder, WindowsAndEmptyBitmaps) {
  std::vector<std::vector<uint8_t>> rows;
  for (uint8_t n = 0; n < 10; ++n) rows.push_back({n, n, n, 0, 0, 0, 0, 0});
  std::vector<uint8_t> file = bmpFile(54, 0, rows);
  ImageSource source = bmpSource(2, 10, 24);
  source.window = {0, 1, 3, 4, 3};
  RecordingConsumer consumer(4, 3);
  CountingStream stream(file);
  ASSERT_TRUE(decodeBmp(consumer, source, stream));
  EXPECT_EQ(stream.bytesRead, 54 + 7 * 8);
  EXPECT_EQ(consumer.rowsDelivered, (std::vector<int32_t>{2, 1, 0}));
  // Image column 1 (all zero bytes) lands in column 0; the window reaches
  // past the image's width, so column 1 stays unwritten.
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(consumer.at(0, y), 0xFF000000u);
    EXPECT_EQ(consumer.at(1, y), RecordingConsumer::kUnwritten);
  }
  for (int32_t height : {0, -4}) {
    RecordingConsumer empty(1, 1);
    CountingStream emptyStream(file);
    EXPECT_TRUE(decodeBmp(empty, bmpSource(2, height, 24), emptyStream));
    EXPECT_EQ(empty.runs, 0);
    EXPECT_EQ(empty.completions, 1);
  }
}

// Depths without a conversion, widths beyond the cap and short rows fail.
TEST(BmpDecoder, RefusesUnknownDepthsAndShortData) {
  std::vector<uint8_t> file = bmpFile(54, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  struct Case {
    int32_t width, height, depth;
    int32_t runs;
  } cases[] = {{1, 2, 16, 0}, {1, 2, 0, 0}, {1, 2, 64, 0}, {1, 2, -8, 0},
               {1 << 30, 1, 32, 0}, {-1, 1, 24, 0}, {1, 3, 24, 2}};
  for (const Case& c : cases) {
    RecordingConsumer consumer(1, 3);
    CountingStream stream(file);
    EXPECT_FALSE(decodeBmp(consumer, bmpSource(c.width, c.height, c.depth), stream)) << c.depth;
    EXPECT_EQ(consumer.runs, c.runs) << c.depth;
    EXPECT_EQ(consumer.completions, 0);
  }
  std::vector<uint8_t> header(40, 0);
  RecordingConsumer consumer(1, 1);
  CountingStream stream(header);
  EXPECT_FALSE(decodeBmp(consumer, bmpSource(1, 1, 24), stream));
}

}  // namespace
}  // namespace ixo
