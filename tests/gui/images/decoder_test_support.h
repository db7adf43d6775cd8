// A pixel consumer that records what decoders deliver, and the ImageSource
// and stream fixtures of the decoder tests.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/images/image_source.h"
#include "gui/images/native_image.h"
#include "platform/stream.h"

namespace ixo {

// A width x height canvas of words (unwritten ones stay kUnwritten) that
// places strided runs itself and counts runs and completions; it can
// refuse runs, or the image, as a destination refused as too large does.
class RecordingConsumer : public PixelConsumer {
 public:
  static constexpr uint32_t kUnwritten = 0x12345678;

  RecordingConsumer(int32_t width, int32_t height)
      : width(width), height(height), pixels(static_cast<size_t>(width) * height, kUnwritten) {}

  bool putPixelRun(PixelRun& run) override {
    if (++runs > acceptedRuns) return false;
    rowsDelivered.push_back(run.y);
    for (int32_t i = 0; i < run.count; ++i) {
      int64_t x = run.x + int64_t{i} * run.destStep;
      if (run.y >= 0 && run.y < height && x >= 0 && x < width) {
        pixels[static_cast<size_t>(run.y) * width + x] = run.source[int64_t{i} * run.sourceStep];
      }
    }
    return true;
  }
  bool putRect(const uint32_t*, PixelRect, int32_t) override { return false; }
  void rowsComplete() override { ++completions; }
  bool takesPixels() override { return acceptedRuns > 0; }

  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
  std::vector<int32_t> rowsDelivered;
  int32_t runs = 0;
  int32_t completions = 0;
  // Runs after this many are refused; 0 refuses the image outright.
  int32_t acceptedRuns = INT32_MAX;
};

// A source of the header values with the whole image as window.
inline ImageSource makeSource(int32_t width, int32_t height, int32_t colorType, int32_t bitDepth,
                              int32_t interlace = 0) {
  ImageSource source;
  source.width = width;
  source.height = height;
  source.colorType = colorType;
  source.bitDepth = bitDepth;
  source.interlace = interlace;
  source.applyDefaults(false, false);
  return source;
}

// A stream over bytes the test keeps; it counts the bytes read through it.
class CountingStream : public MemoryStream {
 public:
  explicit CountingStream(const std::vector<uint8_t>& bytes)
      : MemoryStream(bytes.data(), static_cast<int32_t>(bytes.size())) {}
  int32_t readRaw(void* buffer, int32_t n) override {
    int32_t got = MemoryStream::readRaw(buffer, n);
    if (got > 0) bytesRead += got;
    return got;
  }
  int64_t bytesRead = 0;
};

}  // namespace ixo
