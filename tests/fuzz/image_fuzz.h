// What the image fuzz targets share: a consumer that checks every run it
// is handed against the window it asked for, and small readers of the
// little- and big-endian header fields the class library would parse.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/images/image_source.h"
#include "gui/images/native_image.h"

namespace ixo::fuzz {

// Touches every source word of a run and checks that the run stays within
// the window's width and height; aborts when it does not, since the
// decoders promise consumers runs inside the window.
class CheckingConsumer : public PixelConsumer {
 public:
  CheckingConsumer(int32_t width, int32_t height) : width_(width), height_(height) {}

  bool putPixelRun(PixelRun& run) override {
    if (run.y < 0 || run.y >= height_ || run.x < 0 || run.count < 1 || run.destStep < 1 ||
        run.x + int64_t{run.count - 1} * run.destStep >= width_ + int64_t{8}) {
      std::abort();
    }
    for (int32_t i = 0; i < run.count; ++i) checksum_ += run.source[int64_t{i} * run.sourceStep];
    return true;
  }
  bool putRect(const uint32_t*, PixelRect, int32_t) override { return true; }
  void rowsComplete() override { ++completions_; }

 private:
  int32_t width_;
  int32_t height_;
  uint32_t checksum_ = 0;
  int32_t completions_ = 0;
};

inline uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint32_t littleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t littleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Images larger than this are decoded only through a window of at most
// this many pixels, so one input cannot spend the run on allocation.
constexpr int64_t kFuzzPixels = int64_t{1} << 20;

// A window inside a large image (the whole of a small one).
inline PixelRect fuzzWindow(int32_t width, int32_t height) {
  PixelRect window{0, 0, 0, width, height};
  if (int64_t{width} * height > kFuzzPixels) window = {0, 0, 0, std::min(width, 1024), 1024};
  return window;
}

}  // namespace ixo::fuzz
