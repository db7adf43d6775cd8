/*
 * Builds the window-system bitmaps behind NativeImage and moves 0xAARRGGBB words in and out of
 * them. The constructor picks a DIB kind by type, and adoptDib records the handle; only the 24-bit
 * and ARGB DIBs keep their pixel memory. readPixels and writePixels first clip the caller's
 * rectangle and move its pointer. They then either convert rows in place or, for palette and
 * device bitmaps, call throughScratch, which copies chunks of rows between this bitmap and the
 * shared scratch DrawableImage under scratchLock. A separate alpha plane sits beside 24-bit pixels
 * and is merged or split after the GDI copy. The display context, scratch and conversion images
 * are made on first use and never freed.
 */
#include "gui/images/native_image.h"

#include <algorithm>
#include <cstring>

#include "gui/images/pixel_conversion.h"

namespace ixo {

namespace {

constexpr int32_t kPixelsPerMetre = 1000000;
// About this many bytes of rows go in one chunk of a copy.
constexpr int32_t kChunkBytes = 102400;

BITMAPINFOHEADER topDownHeader(int32_t width, int32_t height, uint16_t bitCount) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // A negative height makes the DIB top-down, so row y starts at bits + y * stride with no
  // flipping.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = BI_RGB;
  header.biXPelsPerMeter = kPixelsPerMetre;
  header.biYPelsPerMeter = kPixelsPerMetre;
  return header;
}

// DIB rows are padded to 32 bits: width 5 at 24 bits is 120 bits, (120 + 31) >> 5 = 4 words, 16
// bytes.
int64_t rowBytes(int32_t width, int32_t bits) { return ((int64_t{width} * bits + 31) >> 5) * 4; }

}  // namespace

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  int64_t left = std::max(a.x, b.x);
  int64_t top = std::max(a.y, b.y);
  // Right and bottom are summed in 64 bits so x + width past INT32_MAX cannot wrap; {x 2, width
  // 10} against {x 0, width 8} gives left 2, right 8, width 6.
  int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return PixelRect{};
  return PixelRect{0, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                   static_cast<int32_t>(bottom - top)};
}

PixelRect SurfaceBase::storedArea() {
  ImageInfo info;
  // A failed getInfo or a side below 1 stores nothing, so the area is empty.
  if (!getInfo(info) || info.width < 1 || info.height < 1) return PixelRect{};
  return PixelRect{0, 0, 0, info.width, info.height};
}

bool SurfaceBase::readScanLines(void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) {
  ImageInfo info;
  if (!getInfo(info)) return false;
  return readPixels(static_cast<uint32_t*>(lines), PixelRect{0, 0, firstRow, info.width, rows}, lineLength);
}

bool SurfaceBase::writeScanLines(const void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) {
  ImageInfo info;
  if (!getInfo(info)) return false;
  return writePixels(static_cast<const uint32_t*>(lines), PixelRect{0, 0, firstRow, info.width, rows}, lineLength);
}

bool SurfaceBase::putPixelRun(PixelRun& run) {
  if (run.count < 1) return true;
  // A contiguous run is one row write with no gather.
  if (run.destStep == 1 && run.sourceStep == 1) return writePixels(run.source, {0, run.x, run.y, run.count, 1}, 0);
  // The span is the destination columns the run covers: count 3, destStep 2 gives 5 columns, of
  // which 0, 2 and 4 take source words.
  int64_t span = (int64_t{run.count} - 1) * run.destStep + 1;
  // Steps below 1 are refused, and the span is bounded before resize so the gather buffer cannot
  // grow past the largest image.
  if (run.destStep < 1 || run.sourceStep < 1 || span > kMaxImagePixels) return false;
  run.gather.resize(static_cast<size_t>(span));
  PixelRect rect{0, run.x, run.y, static_cast<int32_t>(span), 1};
  // Reading the span first fills the skipped columns with their current pixels, so writing the
  // whole span back leaves them unchanged.
  if (!readPixels(run.gather.data(), rect, 0)) return false;
  for (int64_t i = 0; i < run.count; ++i) run.gather[i * run.destStep] = run.source[i * run.sourceStep];
  return writePixels(run.gather.data(), rect, 0);
}

int32_t chunkRows(int32_t width, int32_t height, int32_t bytesPerPixel) {
  if (width < 1 || height < 1) return 0;
  // At 4 bytes a pixel, 1000 wide gives 102400 / 4000 = 25 rows; 50000 wide gives 0, raised to 1.
  int64_t rows = kChunkBytes / (int64_t{width} * bytesPerPixel);
  return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, height));
}

// --- NativeImage ---

NativeImage::NativeImage(int32_t width, int32_t height, int32_t type, const uint32_t* colors, int32_t colorCount) {
  // Only the low byte of type chooses the kind.
  int32_t kind = type & 0xFF;
  if (kind == 1 || kind == 2) {
    createDib(width, height, kind == 2);
  } else if (kind >= 3 && kind <= 10) {
    createIndexedDib(width, height, kind, colors, colorCount);
  } else {
    createCompatible(nullptr, width, height);
  }
}

bool NativeImage::adoptDib(HBITMAP made, void* pixelMemory, int32_t w, int32_t h, int32_t layoutCode, bool keepBits) {
  if (made == nullptr) return false;
  // Nothing is changed when no bitmap was made; bits stays null for kinds that go through GDI.
  bitmap = made;
  bits = keepBits ? static_cast<uint8_t*>(pixelMemory) : nullptr;
  width = w;
  height = h;
  layout = layoutCode;
  return true;
}

bool NativeImage::createDib(int32_t w, int32_t h, bool withAlpha) {
  // Freeing first means a refused size or a failed creation leaves the image empty.
  freeBitmap();
  if (!acceptableImageSize(w, h)) return false;
  BITMAPINFO info{};
  info.bmiHeader = topDownHeader(w, h, 24);
  void* memory = nullptr;
  HBITMAP made = CreateDIBSection(sharedDisplayDC(), &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!adoptDib(made, memory, w, h, kRgb24, true)) return false;
  stride = rowBytes(w, 24);
  // The plane starts at 255, opaque.
  if (withAlpha) fillAlphaPlane(255);
  return true;
}

bool NativeImage::createArgbDib(int32_t w, int32_t h) {
  freeBitmap();
  if (!acceptableImageSize(w, h)) return false;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(BITMAPV5HEADER);
  header.bV5Width = w;
  header.bV5Height = -h;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // With these masks each 32-bit word in memory is already in the surface's 0xAARRGGBB form, so
  // rows are copied as they are.
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0xFF0000;
  header.bV5GreenMask = 0xFF00;
  header.bV5BlueMask = 0xFF;
  header.bV5AlphaMask = 0xFF000000;
  void* memory = nullptr;
  HBITMAP made =
      CreateDIBSection(sharedDisplayDC(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!adoptDib(made, memory, w, h, kArgb32, true)) return false;
  // 32 bits a pixel is already word aligned, so rows need no padding.
  stride = int64_t{w} * 4;
  return true;
}

bool NativeImage::createIndexedDib(int32_t w, int32_t h, int32_t type, const uint32_t* colors, int32_t colorCount) {
  freeBitmap();
  if (!acceptableImageSize(w, h)) return false;
  // Types 3 and 7 are 1 bit, 6 and 10 are 8 bits, and 4, 5, 8 and 9 are held at 4 bits.
  int32_t bitsPerPixel = (type == 3 || type == 7) ? 1 : (type == 6 || type == 10) ? 8 : 4;
  if (colors == nullptr || colorCount <= 0) {
    // Indexed types need a table; grey types take theirs (type 4, 2-bit
    // grey held at 4 bits, the 16 levels).
    if (type >= 7) return false;
    int32_t greyBits = type == 3 ? 1 : type == 6 ? 8 : 4;
    colors = greyPalette(greyBits);
    // Type 4 has greyBits 4, so a table of 16 grey levels fills 16 entries.
    colorCount = 1 << greyBits;
  }
  int32_t entries = 1 << bitsPerPixel;
  std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * entries);
  BITMAPINFOHEADER header = topDownHeader(w, h, static_cast<uint16_t>(bitsPerPixel));
  std::memcpy(block.data(), &header, sizeof header);
  auto* quads = reinterpret_cast<RGBQUAD*>(block.data() + sizeof header);
  for (int32_t i = 0; i < entries; ++i) {
    // A short table repeats: 2 colours for a 4-bit image fill 16 entries alternately. Each word
    // splits into blue (low byte), green and red.
    uint32_t color = colors[i % colorCount];
    quads[i] = RGBQUAD{static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16), 0};
  }
  void* memory = nullptr;
  HBITMAP made = CreateDIBSection(sharedDisplayDC(), reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS,
                                  &memory, nullptr, 0);
  // The pixels of palette images go through GDI, which matches colours.
  if (!adoptDib(made, memory, w, h, bitsPerPixel, false)) return false;
  // The stride is recorded although bits is null for this kind.
  stride = rowBytes(w, bitsPerPixel);
  return true;
}

bool NativeImage::createCompatible(HDC dc, int32_t w, int32_t h) {
  freeBitmap();
  width = w;
  height = h;
  // Layout becomes kDevice whether or not the bitmap is made.
  layout = kDevice;
  if (!acceptableImageSize(w, h)) return false;
  // A null context falls back to the display.
  bitmap = CreateCompatibleBitmap(dc != nullptr ? dc : sharedDisplayDC(), w, h);
  return bitmap != nullptr;
}

void NativeImage::freeBitmap() {
  if (bitmap != nullptr) DeleteObject(bitmap);
  bitmap = nullptr;
  bits = nullptr;
  alphaPlane.clear();
  // shrink_to_fit gives the plane's memory back rather than only emptying it.
  alphaPlane.shrink_to_fit();
  width = 0;
  height = 0;
  stride = 0;
}

void NativeImage::fillAlphaPlane(uint8_t value) {
  // The size is taken in 64 bits; assign replaces any existing plane.
  alphaPlane.assign(static_cast<size_t>(int64_t{width} * height), value);
}

bool NativeImage::getInfo(ImageInfo& info) {
  info = ImageInfo{};
  info.width = width;
  info.height = height;
  // The type follows only the separate alpha plane; scan lines are always words, width long.
  info.imageType = hasAlphaPlane() ? 2 : 1;
  info.scanLineType = 2;
  info.scanLineLength = width;
  info.flags[0] = info.flags[1] = 1;
  return true;
}

bool NativeImage::clip(PixelRect& rect, int32_t& rowStride, int64_t& offset) const {
  // A stride below 1 becomes the caller's unclipped width, before clipping changes rect.
  if (rowStride < 1) rowStride = rect.width;
  PixelRect clipped = intersect(rect, PixelRect{0, 0, 0, width, height});
  if (clipped.width == 0) return false;
  // With rect at x -3, y -2 and stride 10, clipping starts at 0, 0, so offset is 2 * 10 + 3 = 23,
  // the caller's word for image pixel 0, 0.
  offset = (int64_t{clipped.y} - rect.y) * rowStride + (int64_t{clipped.x} - rect.x);
  rect = clipped;
  return true;
}

void NativeImage::readRow(uint32_t* out, int32_t x, int32_t y, int32_t count) const {
  const uint8_t* row = bits + y * stride;
  if (layout == kArgb32) {
    std::memcpy(out, row + int64_t{x} * 4, static_cast<size_t>(count) * 4);
    return;
  }
  const uint8_t* alpha = hasAlphaPlane() ? alphaPlane.data() + int64_t{y} * width + x : nullptr;
  const uint8_t* pixel = row + int64_t{x} * 3;
  for (int32_t i = 0; i < count; ++i, pixel += 3) {
    uint32_t a = alpha != nullptr ? alpha[i] : 255;
    // A 24-bit DIB stores blue, green, red; alpha comes from the plane or is 255.
    out[i] = (a << 24) | (uint32_t{pixel[2]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[0];
  }
}

void NativeImage::writeRow(const uint32_t* in, int32_t x, int32_t y, int32_t count) {
  uint8_t* row = bits + y * stride;
  if (layout == kArgb32) {
    std::memcpy(row + int64_t{x} * 4, in, static_cast<size_t>(count) * 4);
    return;
  }
  uint8_t* alpha = hasAlphaPlane() ? alphaPlane.data() + int64_t{y} * width + x : nullptr;
  uint8_t* pixel = row + int64_t{x} * 3;
  for (int32_t i = 0; i < count; ++i, pixel += 3) {
    pixel[0] = static_cast<uint8_t>(in[i]);
    pixel[1] = static_cast<uint8_t>(in[i] >> 8);
    pixel[2] = static_cast<uint8_t>(in[i] >> 16);
    // Without a plane the top byte of each word is dropped.
    if (alpha != nullptr) alpha[i] = static_cast<uint8_t>(in[i] >> 24);
  }
}

bool NativeImage::readPixels(uint32_t* pixels, PixelRect rect, int32_t rowStride) {
  int64_t offset = 0;
  // A rectangle wholly outside the image succeeds and moves nothing.
  if (!clip(rect, rowStride, offset)) return true;
  pixels += offset;
  // Null bits mark palette and device bitmaps, whose pixels go through GDI.
  if (bits == nullptr) return readThroughGdi(pixels, rect, rowStride);
  for (int32_t i = 0; i < rect.height; ++i) readRow(pixels + int64_t{i} * rowStride, rect.x, rect.y + i, rect.width);
  return true;
}

bool NativeImage::writePixels(const uint32_t* pixels, PixelRect rect, int32_t rowStride) {
  int64_t offset = 0;
  if (!clip(rect, rowStride, offset)) return true;
  pixels += offset;
  if (bits == nullptr) return writeThroughGdi(pixels, rect, rowStride);
  for (int32_t i = 0; i < rect.height; ++i) writeRow(pixels + int64_t{i} * rowStride, rect.x, rect.y + i, rect.width);
  return true;
}

bool NativeImage::readThroughGdi(uint32_t* pixels, const PixelRect& rect, int32_t rowStride) {
  bool moved = throughScratch(rect, [&](DrawableImage& scratch, HDC own, int32_t first, int32_t count) {
    // grabFrom copies the chunk into the scratch with alpha 255, and the scratch's in-place read
    // then converts it.
    scratch.grabFrom(own, rect.x, rect.y + first, rect.width, count);
    scratch.readPixels(pixels + int64_t{first} * rowStride, PixelRect{0, 0, 0, rect.width, count}, rowStride);
  });
  // GDI carries no alpha, so the plane's bytes are put back into the top byte afterwards.
  if (!moved || !hasAlphaPlane()) return moved;
  for (int32_t i = 0; i < rect.height; ++i) {
    uint32_t* row = pixels + int64_t{i} * rowStride;
    const uint8_t* alpha = alphaPlane.data() + int64_t{rect.y + i} * width + rect.x;
    for (int32_t j = 0; j < rect.width; ++j) row[j] = (row[j] & 0xFFFFFF) | (uint32_t{alpha[j]} << 24);
  }
  return true;
}

bool NativeImage::writeThroughGdi(const uint32_t* pixels, const PixelRect& rect, int32_t rowStride) {
  bool moved = throughScratch(rect, [&](DrawableImage& scratch, HDC own, int32_t first, int32_t count) {
    scratch.writePixels(pixels + int64_t{first} * rowStride, PixelRect{0, 0, 0, rect.width, count}, rowStride);
    // The scratch converts the words first, and BitBlt then lets GDI map them into this bitmap's
    // format.
    BitBlt(own, rect.x, rect.y + first, rect.width, count, scratch.dc, 0, 0, SRCCOPY);
  });
  if (!moved || !hasAlphaPlane()) return moved;
  for (int32_t i = 0; i < rect.height; ++i) {
    const uint32_t* row = pixels + int64_t{i} * rowStride;
    uint8_t* alpha = alphaPlane.data() + int64_t{rect.y + i} * width + rect.x;
    // The alpha bytes go into the plane, which GDI does not touch.
    for (int32_t j = 0; j < rect.width; ++j) alpha[j] = static_cast<uint8_t>(row[j] >> 24);
  }
  return true;
}

template <typename Step>
bool NativeImage::throughScratch(const PixelRect& rect, Step step) {
  int32_t rows = chunkRows(rect.width, rect.height, 4);
  // Rows is 0 only for an empty rectangle, which counts as success.
  if (rows == 0) return true;
  // The lock is held for every chunk because the scratch and its context are shared.
  EventLockGuard guard(scratchLock());
  DrawableImage& scratch = scratchImage();
  if (!scratch.ensureSize(rect.width, rows, nullptr)) return false;
  HDC own = CreateCompatibleDC(scratch.dc);
  // This bitmap is selected into a temporary context for the copies, then deselected before the
  // context is deleted.
  HGDIOBJ old = SelectObject(own, bitmap);
  for (int32_t first = 0; first < rect.height; first += rows) {
    // The last chunk may be shorter: height 60 with 25 rows gives chunks of 25, 25 and 10.
    step(scratch, own, first, std::min(rows, rect.height - first));
  }
  SelectObject(own, old);
  DeleteDC(own);
  return true;
}

// --- DrawableImage ---

DrawableImage::~DrawableImage() {
  if (dc != nullptr) {
    // Stock objects are selected so that no pen or brush chosen earlier is still held when the
    // context is deleted.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteDC(dc);
  }
}

bool DrawableImage::ensureSize(int32_t w, int32_t h, HDC reference) {
  if (bitmap == nullptr || width < w || height < h) {
    int32_t newWidth = std::max(w, width);
    int32_t newHeight = std::max(h, height);
    // The other side keeps its old extent only while the bitmap stays
    // within a chunk of rows: a narrow, tall request after a wide, short
    // one must not make a bitmap of both.
    if (int64_t{newWidth} * newHeight > std::max<int64_t>(kChunkBytes / 4, int64_t{w} * h)) {
      newWidth = w;
      newHeight = h;
    }
    // The old bitmap leaves the context before it is deleted.
    if (dc != nullptr) {
      DeleteDC(dc);
      dc = nullptr;
    }
    // createDib frees the old bitmap and makes a fresh alpha plane at 255.
    if (!createDib(newWidth, newHeight, true)) return false;
  }
  // The context is remade on every call, even without growth, so it is compatible with the given
  // reference.
  if (dc != nullptr) DeleteDC(dc);
  dc = CreateCompatibleDC(reference);
  SelectObject(dc, bitmap);
  return true;
}

void DrawableImage::grabFrom(HDC source, int32_t x, int32_t y, int32_t w, int32_t h) {
  BitBlt(dc, 0, 0, w, h, source, x, y, SRCCOPY);
  // Plane rows are width apart, and the scratch may be wider than w, so only the copied w bytes of
  // each row are set.
  for (int32_t i = 0; i < h; ++i) std::memset(alphaPlane.data() + int64_t{i} * width, 255, static_cast<size_t>(w));
}

void DrawableImage::blitVisibleRuns(HDC target, int32_t x, int32_t y, int32_t w, int32_t h) {
  w = countInRange(x, w);
  h = countInRange(y, h);
  if (w < 1 || h < 1) return;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t i = 0; i < h; ++i) {
    // Row i of this image is read into words so that alpha can be tested.
    readPixels(row.data(), PixelRect{0, 0, i, w, 1}, w);
    int32_t start = 0;
    while (start < w) {
      while (start < w && row[start] <= 0xFFFFFF) ++start;
      int32_t end = start;
      while (end < w && row[end] > 0xFFFFFF) ++end;
      if (end > start) BitBlt(target, x + start, y + i, end - start, 1, dc, start, i, SRCCOPY);
      start = end;
    }
  }
}

// --- Process-wide images and contexts ---

HDC sharedDisplayDC() {
  // The function-local static is made once, on the first call.
  static HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  return display;
}

EventLock& scratchLock() {
  static auto* lock = new EventLock;
  return *lock;
}

namespace {

DrawableImage* newDrawableImage() {
  auto* image = new DrawableImage;
  // Starting at 1 x 1 gives the image a bitmap and a context from the first use.
  image->ensureSize(1, 1, nullptr);
  return image;
}

}  // namespace

DrawableImage& scratchImage() {
  static DrawableImage* image = newDrawableImage();
  return *image;
}

EventLock& conversionLock() {
  static auto* lock = new EventLock;
  return *lock;
}

DrawableImage& conversionImage() {
  static DrawableImage* image = newDrawableImage();
  return *image;
}

}  // namespace ixo
