// Image surfaces. Every picture the machine holds is a SurfaceBase whose
// pixels cross every boundary as 32-bit words 0xAARRGGBB (alpha 255 is
// opaque). A NativeImage is a bitmap of the window system: a 24-bit DIB
// section with an optional separate alpha plane, a 32-bit ARGB DIB, a
// palette DIB of 1, 4 or 8 bits, or a device bitmap. DIB sections whose
// pixel memory is kept are read and written in place; the others go
// through GDI and a scratch image, a chunk of rows at a time, so the
// scratch stays about one chunk (kept, not freed, between transfers).
//
// Sizes come from the language side: an image is made only when both sides
// are at least 1 and the pixel count is at most kMaxImagePixels, all
// reckoned in 64 bits, so no stride or plane size can overflow. A refused
// image is empty (width and height 0, no bitmap).
//
// Threads: one image is never touched from two threads at once (natives
// run on the SystemThread under the VmLock; the GUI thread only through
// window tasks). The scratch image is guarded by scratchLock, the shared
// display context by its own lock, taken once.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "win32/gui/gui.h"

namespace ixo {

class NativeImage;

// The largest image in pixels: 8192 x 8192, a 256 MB 32-bit image.
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// A rectangle of a surface. `none` is set only for a rectangle read from a
// null language object (no rectangle was given).
struct PixelRect {
  uint8_t none = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Coordinates from the language side wrap rather than overflow; the window
// system clips whatever comes of it.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// How many of count places from start lie within the 32-bit range. A
// picture or a row of pixels is placed by a wrapping sum but does not wrap
// round itself: what lies past 2^31 - 1 has no coordinate to go to.
inline int32_t countInRange(int32_t start, int32_t count) {
  int64_t room = int64_t{INT32_MAX} - start + 1;
  return count < room ? count : static_cast<int32_t>(room);
}

// The common part of two rectangles; all fields 0 when they do not meet.
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// What getInfo reports of a surface.
struct ImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  // 1 RGB, 2 ARGB, 3-6 grey of 1, 2, 4, 8 bits, 7-10 indexed of 1, 2, 4, 8.
  int32_t imageType = 0;
  // 1: scan lines of bytes; 2: of 32-bit words.
  int32_t scanLineType = 0;
  int32_t scanLineLength = 0;
  const uint32_t* colorTable = nullptr;
  int32_t colorCount = 0;
  uint8_t flags[2] = {0, 0};
};

// One strided run of pixels handed to a consumer: count source words, each
// sourceStep words after the last, go to row y at columns x, x + destStep,
// x + 2 destStep, ... (interlaced rows arrive this way). The two scratch
// buffers belong to the run and serve the callee; they live as long as the
// run, so a decoder that reuses one run allocates them once.
struct PixelRun {
  int32_t y = 0;
  const uint32_t* source = nullptr;
  int32_t x = 0;
  int32_t destStep = 1;
  int32_t sourceStep = 1;
  int32_t count = 0;
  std::vector<uint32_t> scratch;
  std::vector<uint32_t> gather;
};

// What decoders write into: a surface, or a language object that takes
// pixels through the image data bridge.
class PixelConsumer : public RefObject {
 public:
  // Writes one run; false when the consumer could not take it.
  virtual bool putPixelRun(PixelRun& run) = 0;
  // Writes a rectangle whose rows are stride words apart.
  virtual bool putRect(const uint32_t* pixels, PixelRect rect, int32_t stride) = 0;
  // A batch of writes has ended (the decoder delivered its last row).
  virtual void rowsComplete() {}
  // False when the consumer has nowhere to put pixels (an image refused
  // as too large): a decoder then decodes no rows.
  virtual bool takesPixels() { return true; }
};

// A picture whose pixels can be read and written. As a consumer it stores
// runs and rectangles with writePixels.
class SurfaceBase : public PixelConsumer {
 public:
  // A run with both steps 1 is one writePixels; a strided run reads the
  // span it covers, places its words and writes the span back.
  bool putPixelRun(PixelRun& run) override;
  bool putRect(const uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return writePixels(pixels, rect, stride);
  }
  // Whether any pixel is stored.
  bool takesPixels() override { return storedArea().width > 0; }
  virtual bool getInfo(ImageInfo& info) = 0;
  // The part of the surface whose pixels are really stored (or can be
  // seen): reads and writes outside it do nothing, so work sized by the
  // surface is sized by this. getInfo's size unless a kind knows better
  // (a buffer whose array is shorter than its size, a view of a window).
  virtual PixelRect storedArea();
  // Read or write the rectangle's pixels (clipped to the surface); rows of
  // the caller's words are stride words apart (below 1: the rectangle's
  // width). False only when the scratch image could not grow.
  virtual bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) = 0;
  virtual bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) = 0;
  // Read or write rows of scan lines in the surface's own format
  // (getInfo), lineLength elements apart (below 1: scanLineLength). A
  // surface of int scan lines reads and writes its pixels, {0, firstRow,
  // width, rows} with lineLength as the stride.
  virtual bool readScanLines(void* lines, int32_t firstRow, int32_t rows, int32_t lineLength);
  virtual bool writeScanLines(const void* lines, int32_t firstRow, int32_t rows, int32_t lineLength);
  // What drawing the surface puts on a context: an image with its mask
  // (null: none); no image for a surface that cannot be drawn.
  struct Drawn {
    NativeImage* image = nullptr;
    NativeImage* mask = nullptr;
  };
  virtual Drawn drawn() { return {}; }
};

// Whether a language-given size may be made into an image.
inline bool acceptableImageSize(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && int64_t{width} * int64_t{height} <= kMaxImagePixels;
}

class NativeImage : public SurfaceBase {
 public:
  // How the pixels are laid out.
  enum Layout : int32_t { kDevice = 0, kBits1 = 1, kBits4 = 4, kBits8 = 8, kRgb24 = 3, kArgb32 = 32 };

  NativeImage() = default;
  // By the low byte of type: 1 a 24-bit DIB, 2 the same with an alpha
  // plane, 3-10 a palette DIB (grey types take their grey palette without
  // a table), anything else a device bitmap compatible with the display.
  NativeImage(int32_t width, int32_t height, int32_t type, const uint32_t* colors = nullptr, int32_t colorCount = 0);
  ~NativeImage() override { freeBitmap(); }

  bool createDib(int32_t width, int32_t height, bool withAlpha);
  bool createArgbDib(int32_t width, int32_t height);
  bool createIndexedDib(int32_t width, int32_t height, int32_t type, const uint32_t* colors, int32_t colorCount);
  // A bitmap compatible with the context (null: the display). The size is
  // kept even when no bitmap could be made.
  bool createCompatible(HDC dc, int32_t width, int32_t height);
  // Deletes the bitmap and the alpha plane; the size becomes 0 x 0.
  void freeBitmap();

  bool getInfo(ImageInfo& info) override;
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override;
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override;

  bool hasAlphaPlane() const { return !alphaPlane.empty(); }
  // Sets every byte of the alpha plane (made when there is none).
  void fillAlphaPlane(uint8_t value);

  int32_t width = 0;
  int32_t height = 0;
  HBITMAP bitmap = nullptr;
  // The pixel memory of a DIB section read in place, else null.
  uint8_t* bits = nullptr;
  int32_t layout = kDevice;
  // Bytes from one row of bits to the next.
  int64_t stride = 0;
  // width x height bytes, rows of width; empty without a plane.
  std::vector<uint8_t> alphaPlane;

 protected:
  // Clips the rectangle to the image and moves the caller's pointer to
  // its first pixel; false when nothing is left.
  bool clip(PixelRect& rect, int32_t& stride, int64_t& offset) const;
  // The GDI path of images without kept pixel memory.
  bool readThroughGdi(uint32_t* pixels, const PixelRect& rect, int32_t stride);
  bool writeThroughGdi(const uint32_t* pixels, const PixelRect& rect, int32_t stride);
  // Calls step(scratch, dc holding this bitmap, first row, rows) for each
  // chunk of the rectangle's rows under the scratch lock, so the scratch
  // holds one chunk whatever the rectangle; false when it could not.
  template <typename Step>
  bool throughScratch(const PixelRect& rect, Step step);
  void readRow(uint32_t* out, int32_t x, int32_t y, int32_t count) const;
  void writeRow(const uint32_t* in, int32_t x, int32_t y, int32_t count);

 private:
  // Turns a bitmap made from the header into this image; false (and
  // nothing kept) when it was not made.
  bool adoptDib(HBITMAP made, void* pixelMemory, int32_t width, int32_t height, int32_t layoutCode, bool keepBits);
};

// A NativeImage with a memory device context that has its bitmap selected.
class DrawableImage : public NativeImage {
 public:
  ~DrawableImage() override;
  // Grows to at least width x height, a 24-bit DIB with an alpha plane,
  // keeping its other side while the whole stays within a chunk of rows
  // (else it becomes exactly width x height), and makes a new memory
  // context compatible with dc (null: the display) holding the bitmap.
  // False when the bitmap could not be made.
  bool ensureSize(int32_t width, int32_t height, HDC dc);
  // Copies w x h pixels at x, y of the context to 0, 0 and makes their
  // alpha 255.
  void grabFrom(HDC source, int32_t x, int32_t y, int32_t w, int32_t h);
  // Copies each run of pixels whose alpha is not 0 from the top-left w x h
  // to x, y of the target, leaving out those past the 32-bit range.
  void blitVisibleRuns(HDC target, int32_t x, int32_t y, int32_t w, int32_t h);

  HDC dc = nullptr;
};

// The one display context of the process (never deleted).
HDC sharedDisplayDC();

// The scratch image of the GDI path, under scratchLock.
EventLock& scratchLock();
DrawableImage& scratchImage();
// The conversion image of the drawing primitives (read and write pixels,
// alpha blending), under its own lock.
EventLock& conversionLock();
DrawableImage& conversionImage();

// Rows of a w-pixel-wide copy that make about 100 KB (at least 1, at most
// height); 0 for a width below 1, which has nothing to copy.
int32_t chunkRows(int32_t width, int32_t height, int32_t bytesPerPixel);

}  // namespace ixo
