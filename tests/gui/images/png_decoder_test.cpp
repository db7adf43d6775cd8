#include "gui/images/png_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/gui/images/decoder_test_support.h"

namespace ixo {
namespace {

// The zlib stream of the stored rows (each its filter byte and its bytes).
std::vector<uint8_t> zlibOf(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> raw;
  for (const auto& row : rows) raw.insert(raw.end(), row.begin(), row.end());
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), raw.size()), Z_OK);
  out.resize(size);
  return out;
}

bool decode(RecordingConsumer& consumer, const ImageSource& source, const std::vector<uint8_t>& data) {
  CountingStream stream(data);
  return decodePng(consumer, source, stream);
}

// Filters a row of raw bytes with the filter type (the encoder's side), so
// tests can store rows with every filter.
std::vector<uint8_t> filtered(uint8_t type, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above,
                              int32_t bpp) {
  std::vector<uint8_t> out{type};
  for (size_t i = 0; i < row.size(); ++i) {
    int32_t left = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
    int32_t up = above[i];
    int32_t upperLeft = i >= static_cast<size_t>(bpp) ? above[i - bpp] : 0;
    int32_t predictor = 0;
    switch (type) {
      case 1: predictor = left; break;
      case 2: predictor = up; break;
      case 3: predictor = (left + up) / 2; break;
      case 4: {
        int32_t p = left + up - upperLeft;
        int32_t pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upperLeft;
        break;
      }
      default: break;
    }
    out.push_back(static_cast<uint8_t>(row[i] - predictor));
  }
  return out;
}

// Low-depth grey levels: the sample shifted to the top of the byte, 255
// when every bit is set.
TEST(PngDecoder, GreyLevelsOfLowDepths) {
  struct Case {
    int32_t depth;
    uint8_t packed;
    std::vector<uint32_t> levels;
  } cases[] = {{1, 0x40, {0, 255}}, {2, 0x1B, {0, 64, 128, 255}}, {4, 0x0E, {0, 224}}, {4, 0xF7, {255, 112}}};
  for (const Case& c : cases) {
    auto width = static_cast<int32_t>(c.levels.size());
    ImageSource source = makeSource(width, 1, 0, c.depth);
    RecordingConsumer consumer(width, 1);
    ASSERT_TRUE(decode(consumer, source, zlibOf({{0, c.packed}}))) << c.depth;
    for (int32_t x = 0; x < width; ++x) EXPECT_EQ(consumer.at(x, 0), 0xFF000000u | c.levels[x] * 0x010101u) << c.depth;
    EXPECT_EQ(consumer.completions, 1);
  }
}

// A destination that refused the image inflates no row of it, one that
// refuses a run takes no further row, interlaced or not.
TEST(PngDecoder, DecodingStopsWhenTheDestinationRefuses) {
  std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(9, 0));
  std::vector<uint8_t> data = zlibOf(rows);
  for (int32_t interlace : {0, 1}) {
    for (int32_t accepted : {0, 3}) {
      ImageSource source = makeSource(8, interlace == 0 ? 64 : 8, 0, 8, interlace);
      RecordingConsumer consumer(8, 64);
      consumer.acceptedRuns = accepted;
      CountingStream stream(data);
      EXPECT_TRUE(decodePng(consumer, source, stream)) << interlace << " " << accepted;
      EXPECT_EQ(consumer.runs, accepted == 0 ? 0 : accepted + 1) << interlace;
      EXPECT_EQ(stream.bytesRead == 0, accepted == 0) << interlace;
      EXPECT_EQ(consumer.completions, 1);
    }
  }
}

// Palette images: entries past the palette alpha are opaque, an index past
// the palette is opaque black. Truecolour keys: only the key colour is
// transparent; for 16-bit images the low bytes must match as well.
TEST(PngDecoder, PaletteAlphaAndColourKeys) {
  ImageSource palette = makeSource(4, 1, 3, 8);
  palette.palette = {0xFF102030, 0xFF405060, 0xFF708090};
  palette.paletteAlpha = {0, 128};
  RecordingConsumer consumer(4, 1);
  ASSERT_TRUE(decode(consumer, palette, zlibOf({{0, 0, 1, 2, 7}})));
  EXPECT_EQ(consumer.pixels, (std::vector<uint32_t>{0x00102030, 0x80405060, 0xFF708090, 0xFF000000}));

  ImageSource rgb = makeSource(2, 1, 2, 8);
  rgb.noKey = false;
  rgb.key[0] = 255, rgb.key[1] = 0, rgb.key[2] = 255;
  RecordingConsumer keyed(2, 1);
  ASSERT_TRUE(decode(keyed, rgb, zlibOf({{0, 255, 0, 255, 255, 0, 254}})));
  EXPECT_EQ(keyed.pixels, (std::vector<uint32_t>{0x00FF00FF, 0xFFFF00FE}));

  ImageSource deep = makeSource(2, 1, 2, 16);
  deep.noKey = false;
  deep.key[0] = 1, deep.key[1] = 2, deep.key[2] = 3;
  deep.noLowKey = false;
  deep.lowKey[0] = 4, deep.lowKey[1] = 5, deep.lowKey[2] = 6;
  RecordingConsumer keyedDeep(2, 1);
  ASSERT_TRUE(decode(keyedDeep, deep, zlibOf({{0, 1, 4, 2, 5, 3, 6, 1, 4, 2, 5, 3, 7}})));
  EXPECT_EQ(keyedDeep.pixels, (std::vector<uint32_t>{0x00010203, 0xFF010203}));

  ImageSource grey = makeSource(2, 1, 0, 16);
  grey.noKey = false;
  grey.key[1] = 0x12, grey.key[2] = 0x34;
  RecordingConsumer keyedGrey(2, 1);
  ASSERT_TRUE(decode(keyedGrey, grey, zlibOf({{0, 0x12, 0x34, 0x12, 0x35}})));
  EXPECT_EQ(keyedGrey.pixels, (std::vector<uint32_t>{0x00121212, 0xFF121212}));
}

// Eight rows of RGB, each stored with another filter; windows that start
// below rows filtered by Up, Average and Paeth still see the right rows
// above them; rows past the window's bottom are not read.
TEST(PngDecoder, WindowsOverEveryFilter) {
  const int32_t width = 5, height = 8;
  std::vector<std::vector<uint8_t>> raw(height, std::vector<uint8_t>(width * 3));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t i = 0; i < width * 3; ++i) raw[y][i] = static_cast<uint8_t>(y * 37 + i * 11 + (i * y) % 7);
  }
  std::vector<std::vector<uint8_t>> stored;
  std::vector<uint8_t> above(width * 3, 0);
  for (int32_t y = 0; y < height; ++y) {
    stored.push_back(filtered(static_cast<uint8_t>(y % 5), raw[y], above, 3));
    above = raw[y];
  }
  auto expected = [&](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t{raw[y][3 * x]} << 16 | uint32_t{raw[y][3 * x + 1]} << 8 | raw[y][3 * x + 2];
  };
  std::vector<uint8_t> data = zlibOf(stored);
  struct Case {
    PixelRect window;
  } cases[] = {{{0, 0, 0, width, height}}, {{0, 1, 3, 3, 4}}, {{0, 2, 4, 9, 2}}, {{0, -2, -1, 4, 3}}};
  for (const Case& c : cases) {
    ImageSource source = makeSource(width, height, 2, 8);
    source.window = c.window;
    RecordingConsumer consumer(c.window.width, c.window.height);
    CountingStream stream(data);
    ASSERT_TRUE(decodePng(consumer, source, stream));
    for (int32_t y = 0; y < c.window.height; ++y) {
      for (int32_t x = 0; x < c.window.width; ++x) {
        int32_t ix = x + c.window.x, iy = y + c.window.y;
        bool inside = ix >= 0 && ix < width && iy >= 0 && iy < height;
        EXPECT_EQ(consumer.at(x, y), inside ? expected(ix, iy) : RecordingConsumer::kUnwritten)
            << "window " << c.window.x << "," << c.window.y << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(consumer.completions, 1);
  }
  // A window from x 5 (the width) delivers nothing but still reads its rows.
  ImageSource source = makeSource(width, height, 2, 8);
  source.window = {0, width, 0, 3, 2};
  RecordingConsumer consumer(3, 2);
  CountingStream stream(data);
  ASSERT_TRUE(decodePng(consumer, source, stream));
  EXPECT_EQ(consumer.runs, 0);
  EXPECT_GT(stream.bytesRead, 0);
}

// Interlaced images: every pass lands on its pixels (a 1 x 1 image has only
// the first pass), also through a window.
TEST(PngDecoder, InterlacedPassesAsStridedRuns) {
  const int32_t width = 11, height = 9;
  const int32_t rowStart[] = {0, 0, 4, 0, 2, 0, 1}, rowStep[] = {8, 8, 8, 4, 4, 2, 2};
  const int32_t columnStart[] = {0, 4, 0, 2, 0, 1, 0}, columnStep[] = {8, 8, 4, 4, 2, 2, 1};
  auto level = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 20 + y); };
  std::vector<std::vector<uint8_t>> stored;
  for (int32_t p = 0; p < 7; ++p) {
    std::vector<uint8_t> above;
    for (int32_t y = rowStart[p]; y < height; y += rowStep[p]) {
      std::vector<uint8_t> row;
      for (int32_t x = columnStart[p]; x < width; x += columnStep[p]) row.push_back(level(x, y));
      if (row.empty()) break;
      if (above.empty()) above.assign(row.size(), 0);
      stored.push_back(filtered(static_cast<uint8_t>((y + p) % 5), row, above, 1));
      above = row;
    }
  }
  std::vector<uint8_t> data = zlibOf(stored);
  for (PixelRect window : {PixelRect{0, 0, 0, width, height}, PixelRect{0, 3, 2, 5, 6}}) {
    ImageSource source = makeSource(width, height, 0, 8, 1);
    source.window = window;
    RecordingConsumer consumer(window.width, window.height);
    ASSERT_TRUE(decode(consumer, source, data));
    for (int32_t y = 0; y < window.height; ++y) {
      for (int32_t x = 0; x < window.width; ++x) {
        EXPECT_EQ(consumer.at(x, y), 0xFF000000u | level(x + window.x, y + window.y) * 0x010101u) << x << "," << y;
      }
    }
  }
  ImageSource one = makeSource(1, 1, 6, 8, 1);
  RecordingConsumer consumer(1, 1);
  ASSERT_TRUE(decode(consumer, one, zlibOf({{0, 1, 2, 3, 4}})));
  EXPECT_EQ(consumer.at(0, 0), 0x04010203u);
  EXPECT_EQ(consumer.runs, 1);
}

// Refused headers fail before anything is read or delivered; bad filters,
// short and corrupt data and unknown interlace methods fail after the
// rows they reached (non-interlaced ones still complete the batch).
TEST(PngDecoder, RefusesBadHeadersFiltersAndData) {
  struct Pair {
    int32_t colorType, depth;
  } refused[] = {{1, 8}, {9, 8}, {0, 0}, {2, 3}, {2, 99}, {3, 16}, {4, 4}, {6, 1}, {0, 32}, {-1, 8}};
  std::vector<uint8_t> data = zlibOf({{0, 1, 2, 3, 4, 5, 6, 7, 8}});
  for (const Pair& p : refused) {
    RecordingConsumer consumer(1, 1);
    CountingStream stream(data);
    EXPECT_FALSE(decodePng(consumer, makeSource(1, 1, p.colorType, p.depth), stream)) << p.colorType << "/" << p.depth;
    EXPECT_EQ(stream.bytesRead, 0);
    EXPECT_EQ(consumer.completions, 0);
  }
  for (int32_t width : {0, -5, int32_t{1} << 30}) {
    RecordingConsumer consumer(1, 1);
    EXPECT_FALSE(decode(consumer, makeSource(width, 1, 6, 16), data)) << width;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t interlace;
    int32_t runs;
    int32_t completions;
  } cases[] = {
      {"filter 5", zlibOf({{0, 9}, {5, 9}}), 0, 1, 1},
      {"short", zlibOf({{0, 9}, {0}}), 0, 1, 1},
      {"not zlib", {1, 2, 3, 4, 5, 6}, 0, 0, 1},
      {"empty", {}, 0, 0, 1},
      {"short interlaced", zlibOf({{0, 9}}), 1, 1, 0},
      {"interlace 2", zlibOf({{0, 9}, {0, 9}}), 2, 0, 1},
  };
  for (const Case& c : cases) {
    RecordingConsumer consumer(1, 2);
    EXPECT_FALSE(decode(consumer, makeSource(1, 2, 0, 8, c.interlace), c.data)) << c.what;
    EXPECT_EQ(consumer.runs, c.runs) << c.what;
    EXPECT_EQ(consumer.completions, c.completions) << c.what;
  }
}

}  // namespace
}  // namespace ixo
