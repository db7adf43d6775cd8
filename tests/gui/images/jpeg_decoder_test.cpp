#include "gui/images/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "tests/gui/images/decoder_test_support.h"
#include "vm/threads/vm_lock.h"

// The oracle: libjpeg called directly.
#include <jpeglib.h>

namespace ixo {
namespace {

std::vector<uint8_t> corpusFile(const char* name) {
  std::ifstream in(std::string(IXO_SOURCE_DIR) + "/tests/fixtures/corpora/jpeg/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels libjpeg gives for the file with default parameters, as the
// decoder's words.
std::vector<uint32_t> libjpegPixels(const std::vector<uint8_t>& file, int32_t& width, int32_t& height) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<uint8_t*>(file.data()), file.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  width = static_cast<int32_t>(info.output_width);
  height = static_cast<int32_t>(info.output_height);
  std::vector<JSAMPLE> row(info.output_width * info.output_components);
  std::vector<uint32_t> pixels;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (uint32_t x = 0; x < info.output_width; ++x) {
      const JSAMPLE* p = &row[x * info.output_components];
      pixels.push_back(info.output_components == 3 ? 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]
                                                    : 0xFF000000u | p[0] * 0x010101u);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels;
}

// A small JPEG of the colour space, made by libjpeg.
std::vector<uint8_t> encoded(J_COLOR_SPACE space, int32_t components, int32_t width, int32_t height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
  for (int32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(y * 8 + i);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> file(out, out + size);
  free(out);
  return file;
}

struct Outcome {
  bool result;
  std::string messages;
};

Outcome decodeCapturing(const std::vector<uint8_t>& file, ImageSource& source, PixelConsumer* consumer,
                        bool headerOnly) {
  CountingStream stream(file);
  testing::internal::CaptureStderr();
  bool result = decodeJpeg(source, stream, consumer, headerOnly);
  return {result, testing::internal::GetCapturedStderr()};
}

// The reference images decode exactly as libjpeg decodes them, sequential,
// progressive and arithmetic-coded alike; 12-bit samples are refused.
TEST(JpegDecoder, CorpusMatchesLibjpeg) {
  for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
    std::vector<uint8_t> file = corpusFile(name);
    ASSERT_FALSE(file.empty()) << name;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> expected = libjpegPixels(file, width, height);
    ImageSource source = makeSource(width, height, 0, 8);
    RecordingConsumer consumer(width, height);
    Outcome outcome = decodeCapturing(file, source, &consumer, false);
    EXPECT_TRUE(outcome.result) << name;
    EXPECT_EQ(consumer.pixels, expected) << name;
    EXPECT_EQ(consumer.completions, 1);
  }
  ImageSource source = makeSource(1, 1, 0, 8);
  RecordingConsumer consumer(1, 1);
  Outcome outcome = decodeCapturing(corpusFile("monkey12.jpg"), source, &consumer, false);
  EXPECT_FALSE(outcome.result);
  EXPECT_NE(outcome.messages.find("precision 12"), std::string::npos) << outcome.messages;
  EXPECT_EQ(consumer.completions, 0);
}

// Empty input is an error; data cut short is a warning and the rows still
// come; tables alone hold no image.
TEST(JpegDecoder, EmptyAndTruncatedStreams) {
  ImageSource source = makeSource(0, 0, 0, 8);
  RecordingConsumer consumer(1, 1);
  Outcome empty = decodeCapturing({}, source, &consumer, false);
  EXPECT_FALSE(empty.result);
  EXPECT_NE(empty.messages.find("Empty input file"), std::string::npos) << empty.messages;
  EXPECT_EQ(consumer.completions, 0);

  std::vector<uint8_t> file = corpusFile("testorig.jpg");
  file.resize(file.size() / 2);
  ImageSource half = makeSource(227, 149, 0, 8);
  RecordingConsumer rows(227, 149);
  Outcome truncated = decodeCapturing(file, half, &rows, false);
  EXPECT_TRUE(truncated.result);
  EXPECT_NE(truncated.messages.find("Premature end of JPEG file"), std::string::npos) << truncated.messages;
  EXPECT_EQ(rows.runs, 149);
  EXPECT_EQ(rows.completions, 1);

  std::vector<uint8_t> garbage(5000, 0x55);
  Outcome corrupt = decodeCapturing(garbage, source, &consumer, false);
  EXPECT_FALSE(corrupt.result);
  EXPECT_NE(corrupt.messages.find("Not a JPEG file"), std::string::npos) << corrupt.messages;
}

// Header-only mode stores the size and accepts one or three components.
TEST(JpegDecoder, HeaderOnlyStoresTheSize) {
  struct Case {
    J_COLOR_SPACE space;
    int32_t components;
    bool usable;
  } cases[] = {{JCS_RGB, 3, true}, {JCS_GRAYSCALE, 1, true}, {JCS_CMYK, 4, false}};
  for (const Case& c : cases) {
    ImageSource source = makeSource(0, 0, 0, 8);
    Outcome outcome = decodeCapturing(encoded(c.space, c.components, 21, 13), source, nullptr, true);
    EXPECT_EQ(outcome.result, c.usable) << c.components;
    EXPECT_EQ(source.width, 21);
    EXPECT_EQ(source.height, 13);
  }
  // A CMYK image decodes by each pixel's first sample.
  std::vector<uint8_t> cmyk = encoded(JCS_CMYK, 4, 8, 8);
  ImageSource source = makeSource(8, 8, 0, 8);
  RecordingConsumer consumer(8, 8);
  ASSERT_TRUE(decodeCapturing(cmyk, source, &consumer, false).result);
  uint32_t first = consumer.at(0, 0);
  EXPECT_EQ(first & 0xFF, (first >> 8) & 0xFF);
  EXPECT_EQ(first >> 24, 0xFFu);
}

// A destination that refused the image decodes no row of it, one that
// refuses a run takes no further row; both end as a decode did before.
TEST(JpegDecoder, DecodingStopsWhenTheDestinationRefuses) {
  // The frame header of a 64 x 64 image made to claim 9000 x 9000.
  std::vector<uint8_t> file = encoded(JCS_RGB, 3, 64, 64);
  size_t frame = 2;
  while (file[frame + 1] != 0xC0) frame += 2 + (file[frame + 2] << 8 | file[frame + 3]);
  for (size_t at : {frame + 5, frame + 7}) {
    file[at] = 9000 >> 8;
    file[at + 1] = 9000 & 0xFF;
  }
  for (int32_t accepted : {0, 3}) {
    ImageSource source = makeSource(9000, 9000, 0, 8);
    RecordingConsumer consumer(1, 1);
    consumer.acceptedRuns = accepted;
    Outcome outcome = decodeCapturing(file, source, &consumer, false);
    EXPECT_TRUE(outcome.result) << accepted;
    EXPECT_EQ(consumer.runs, accepted == 0 ? 0 : accepted + 1);
    EXPECT_EQ(consumer.completions, 1);
  }
}

// A window of rows 10-19 and columns from 100 delivers exactly those, each
// at its window position.
TEST(JpegDecoder, WindowOfRows) {
  std::vector<uint8_t> file = corpusFile("testorig.jpg");
  int32_t width = 0, height = 0;
  std::vector<uint32_t> all = libjpegPixels(file, width, height);
  ImageSource source = makeSource(width, height, 0, 8);
  source.window = {0, 100, 10, 200, 10};
  RecordingConsumer consumer(200, 10);
  ASSERT_TRUE(decodeCapturing(file, source, &consumer, false).result);
  EXPECT_EQ(consumer.runs, 10);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      uint32_t expected = x + 100 < width ? all[(y + 10) * width + x + 100] : RecordingConsumer::kUnwritten;
      ASSERT_EQ(consumer.at(x, y), expected) << x << "," << y;
    }
  }
}

// A consumer that reaches language objects: it takes the VmLock for every
// run, as the image data bridge does.
class VmLockingConsumer : public RecordingConsumer {
 public:
  using RecordingConsumer::RecordingConsumer;
  bool putPixelRun(PixelRun& run) override {
    VmLockGuard hold;
    std::this_thread::yield();
    return RecordingConsumer::putPixelRun(run);
  }
};

// A synchronous decode (its thread owns the VmLock) and decodes on
// workers (holding the JPEG lock, taking the VmLock for each row) run
// together without deadlock: nobody waits for the JPEG lock while owning
// the VmLock.
TEST(JpegDecoder, SynchronousAndWorkerDecodesTogether) {
  std::vector<uint8_t> file = corpusFile("testorig.jpg");
  auto decodeOnce = [&](bool ownVmLock) {
    ImageSource source = makeSource(227, 149, 0, 8);
    VmLockingConsumer consumer(227, 149);
    CountingStream stream(file);
    if (ownVmLock) vmLock().enter();
    bool result = decodeJpeg(source, stream, &consumer, false);
    if (ownVmLock) {
      EXPECT_TRUE(vmLock().ownedByCaller());
      vmLock().leave();
    }
    return result && consumer.runs == 149;
  };
  auto run = std::async(std::launch::async, [&] {
    std::vector<std::future<bool>> decodes;
    for (int32_t i = 0; i < 6; ++i) decodes.push_back(std::async(std::launch::async, decodeOnce, i % 2 == 0));
    bool all = true;
    for (auto& decode : decodes) all = decode.get() && all;
    return all;
  });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "deadlock";
  EXPECT_TRUE(run.get());
}

}  // namespace
}  // namespace ixo
