// A surface of words in memory for the pixel tests: reads and writes clip
// to its size like an image's, and it counts the rows it was asked for.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/images/native_image.h"
#include "gui/images/pixel_conversion.h"

namespace ixo::pixeltest {

// Words are kept row after row with exactly width words per row, which matches the word scan lines
// of length width that getInfo reports.
class WordSurface : public SurfaceBase {
 public:
  WordSurface(int32_t width, int32_t height, int32_t imageType, uint32_t fill = 0)
      : width(width), height(height), imageType(imageType), words(static_cast<size_t>(width) * height, fill) {}

  bool getInfo(ImageInfo& info) override {
    // Reset first so the colour table and count stay empty.
    info = ImageInfo{};
    info.width = width;
    info.height = height;
    info.imageType = imageType;
    info.scanLineType = 2;
    info.scanLineLength = width;
    return true;
  }
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override {
    // Counted on every call, even when the rectangle clips to nothing.
    ++reads;
    return copy(pixels, rect, stride, true);
  }
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return copy(const_cast<uint32_t*>(pixels), rect, stride, false);
  }

  uint32_t& at(int32_t x, int32_t y) { return words[static_cast<size_t>(y) * width + x]; }

  int32_t width;
  int32_t height;
  int32_t imageType;
  std::vector<uint32_t> words;
  int32_t reads = 0;

 private:
  bool copy(uint32_t* pixels, PixelRect rect, int32_t stride, bool read) {
    // A stride below 1 means the caller's rows lie packed at the rectangle's width.
    if (stride < 1) stride = rect.width;
    // Trims rect to the surface and returns the caller's word for the trimmed corner. On null the
    // loop never runs, yet the copy still reports success.
    uint32_t* first = clipToImage(width, height, rect, pixels, stride);
    for (int32_t i = 0; first != nullptr && i < rect.height; ++i) {
      for (int32_t j = 0; j < rect.width; ++j) {
        uint32_t& mine = at(rect.x + j, rect.y + i);
        uint32_t& theirs = first[int64_t{i} * stride + j];
        if (read) {
          theirs = mine;
        } else {
          mine = theirs;
        }
      }
    }
    return true;
  }
};

}  // namespace ixo::pixeltest
