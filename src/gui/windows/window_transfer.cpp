/*
 * Copies pixels between a window's client area and an image with GDI blits. transferPixels picks
 * the path: without a rotation it blits directly. With one, it maps the rectangles backward
 * against the client size; for the image directions it turns the pixels through a shared scratch
 * image under the scratch lock, clipping each rectangle to the image or client area first.
 * turnPixels does the quarter turns on plain pixel arrays, and scratchOf keeps the scratch image
 * at the largest size requested so far.
 */
#include "gui/windows/window_transfer.h"

#include <algorithm>

#include "gui/images/native_image.h"
#include "gui/windows/rotation.h"
#include "platform/lock.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// The scratch image of turned transfers and its lock.
struct TransferScratch {
  // Serialises every turned image transfer, since all of them share the scratch image and both
  // pixel buffers.
  EventLock lock;
  NativeImage* image = nullptr;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> turned;
};

TransferScratch& transferScratch() {
  // Allocated once and never freed, so the scratch image is kept between transfers.
  static TransferScratch* scratch = new TransferScratch;
  return *scratch;
}

PixelRect toPixelRect(const WindowRect& rect) { return PixelRect{0, rect.x, rect.y, rect.width, rect.height}; }

bool isEmpty(const PixelRect& rect) { return rect.width <= 0 || rect.height <= 0; }

PixelRect clientRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // The client rectangle starts at 0,0, so its right and bottom are its width and height.
  return PixelRect{0, 0, 0, client.right, client.bottom};
}

PixelRect imageRect(const NativeImage& image) { return PixelRect{0, 0, 0, image.width, image.height}; }

// Copies between two device contexts with a memory context for the
// image's bitmap.
template <typename Copy>
bool withImageDc(HDC windowDc, NativeImage& image, Copy copy) {
  // The image's bitmap is selected only for the copy, and the previous object is restored before
  // the context is deleted.
  HDC memory = CreateCompatibleDC(windowDc);
  if (memory == nullptr) return false;
  HGDIOBJ previous = SelectObject(memory, image.bitmap);
  bool done = copy(memory);
  SelectObject(memory, previous);
  DeleteDC(memory);
  return done;
}

// The plain transfer, in the window's own orientation.
bool plainTransfer(HWND window, NativeImage* image, const WindowRect& source, const WindowRect& destination,
                   int32_t type) {
  if (type != kWithinWindow && (image == nullptr || image->bitmap == nullptr)) return false;
  HDC dc = GetDC(window);
  if (dc == nullptr) return false;
  bool done = false;
  if (type == kImageToWindow) {
    // The source rectangle becomes the clip region, and the image is blitted at the destination's
    // full size, so only the clipped part reaches the window. Deleting the region right away is
    // fine because the context keeps its own copy.
    HRGN clip = CreateRectRgn(source.x, source.y, source.x + source.width, source.y + source.height);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    done = withImageDc(dc, *image, [&](HDC memory) {
      return BitBlt(dc, destination.x, destination.y, destination.width, destination.height, memory, 0, 0,
                    SRCCOPY) != 0;
    });
  } else if (type == kWindowToImage) {
    done = withImageDc(dc, *image, [&](HDC memory) {
      // Copies the window's source rectangle to the image's origin.
      return BitBlt(memory, 0, 0, source.width, source.height, dc, source.x, source.y, SRCCOPY) != 0;
    });
  } else if (type == kWithinWindow) {
    // Within the window, the destination gives only the place; the size is the source's.
    done = BitBlt(dc, destination.x, destination.y, source.width, source.height, dc, source.x, source.y,
                  SRCCOPY) != 0;
  }
  ReleaseDC(window, dc);
  return done;
}

// A scratch image of at least the size (the lock held).
NativeImage* scratchOf(TransferScratch& scratch, int32_t width, int32_t height) {
  // Reused whenever it covers both dimensions; otherwise each dimension grows to the larger of the
  // old and the asked size, e.g. 100 by 50 asked for 40 by 80 becomes 100 by 80.
  if (scratch.image != nullptr && scratch.image->width >= width && scratch.image->height >= height) {
    return scratch.image;
  }
  int32_t grownWidth = std::max(width, scratch.image != nullptr ? scratch.image->width : 0);
  int32_t grownHeight = std::max(height, scratch.image != nullptr ? scratch.image->height : 0);
  auto* grown = new NativeImage(grownWidth, grownHeight, 1);
  // On a failed allocation the old scratch image is kept and null fails the transfer.
  if (grown->bitmap == nullptr) {
    grown->dropRef();
    return nullptr;
  }
  if (scratch.image != nullptr) scratch.image->dropRef();
  scratch.image = grown;
  return grown;
}

// The image's rectangle (clipped to the image) turned into the window at
// the destination's place (clipped to the client area).
bool turnedImageToWindow(HWND window, NativeImage& image, PixelRect source, const WindowRect& destination,
                         int32_t rotation, TransferScratch& scratch) {
  source = intersect(source, imageRect(image));
  // A rectangle wholly outside the image moves nothing and counts as success.
  if (isEmpty(source)) return true;
  scratch.pixels.assign(static_cast<size_t>(source.width) * source.height, 0);
  if (!image.readPixels(scratch.pixels.data(), source, source.width)) return false;
  turnPixels(scratch.pixels, source.width, source.height, rotation, scratch.turned);
  // Rotations 1 and 3 swap width and height; e.g. a 30 by 10 source becomes 10 wide and 30 high.
  bool quarter = rotation != 2;
  int32_t width = quarter ? source.height : source.width;
  int32_t height = quarter ? source.width : source.height;
  NativeImage* turned = scratchOf(scratch, width, height);
  if (turned == nullptr || !turned->writePixels(scratch.turned.data(), PixelRect{0, 0, 0, width, height}, width)) {
    return false;
  }
  // The turned block is clipped to the client area. The plain transfer takes that clip as its
  // source rectangle and uses it as the clip region while the whole block is blitted at the
  // destination.
  PixelRect target = intersect(PixelRect{0, destination.x, destination.y, width, height}, clientRect(window));
  if (isEmpty(target)) return true;
  return plainTransfer(window, turned, WindowRect{target.x, target.y, target.width, target.height},
                       WindowRect{destination.x, destination.y, width, height}, kImageToWindow);
}

// The window's rectangle (clipped to the client area) turned back into
// the image at its origin (clipped to the image).
bool turnedWindowToImage(HWND window, NativeImage& image, PixelRect source, int32_t rotation,
                         TransferScratch& scratch) {
  source = intersect(source, clientRect(window));
  if (isEmpty(source)) return true;
  NativeImage* copy = scratchOf(scratch, source.width, source.height);
  if (copy == nullptr ||
      !plainTransfer(window, copy, WindowRect{source.x, source.y, source.width, source.height}, WindowRect{},
                     kWindowToImage)) {
    return false;
  }
  scratch.pixels.assign(static_cast<size_t>(source.width) * source.height, 0);
  if (!copy->readPixels(scratch.pixels.data(), PixelRect{0, 0, 0, source.width, source.height}, source.width)) {
    return false;
  }
  // The inverse turn: one quarter becomes three and three becomes one, while a half turn undoes
  // itself.
  int32_t back = rotation == 2 ? 2 : 4 - rotation;
  turnPixels(scratch.pixels, source.width, source.height, back, scratch.turned);
  bool quarter = rotation != 2;
  PixelRect turned{0, 0, 0, quarter ? source.height : source.width, quarter ? source.width : source.height};
  // Only the part that fits the image from its origin is written; the row stride stays the full
  // turned width.
  PixelRect target = intersect(turned, imageRect(image));
  if (isEmpty(target)) return true;
  return image.writePixels(scratch.turned.data(), target, turned.width);
}

}  // namespace

void turnPixels(const std::vector<uint32_t>& in, int32_t width, int32_t height, int32_t rotation,
                std::vector<uint32_t>& out) {
  // out always takes in's size, since a turn that swaps the dimensions keeps the pixel count.
  out.assign(in.size(), 0);
  auto w = static_cast<size_t>(width);
  auto h = static_cast<size_t>(height);
  for (size_t i = 0; i < h; ++i) {
    for (size_t j = 0; j < w; ++j) {
      uint32_t pixel = in[i * w + j];
      switch (rotation) {
        // With w = 3 and h = 2, the pixel at row 0, column 2 lands at index 2 * 2 + 1 = 5, which
        // is row 2, column 1 of the 2-wide result.
        case 1: out[j * h + (h - 1 - i)] = pixel; break;
        case 2: out[(h - 1 - i) * w + (w - 1 - j)] = pixel; break;
        case 3: out[(w - 1 - j) * h + i] = pixel; break;
        // Any other rotation copies the pixels unchanged.
        default: out[i * w + j] = pixel; break;
      }
    }
  }
}

bool transferPixels(HWND window, NativeImage* image, const WindowRect& source, const WindowRect& destination,
                    int32_t type, int32_t rotation) {
  if (window == nullptr || (type != kImageToWindow && type != kWindowToImage && type != kWithinWindow)) return false;
  // Rotations outside 1 to 3 use the rectangles as given.
  if (rotation < 1 || rotation > 3) return plainTransfer(window, image, source, destination, type);
  PixelRect client = clientRect(window);
  WindowRect mappedSource = rotateBackward(source, rotation, client.width, client.height);
  WindowRect mappedDestination = rotateBackward(destination, rotation, client.width, client.height);
  // Blits within the window need only the mapped rectangles, with no scratch image.
  if (type == kWithinWindow) return plainTransfer(window, nullptr, mappedSource, mappedDestination, type);
  if (image == nullptr || image->bitmap == nullptr) return false;
  TransferScratch& scratch = transferScratch();
  EventLockGuard held(scratch.lock);
  if (type == kImageToWindow) {
    // The source here is in image coordinates and stays unmapped; only the destination on the
    // window is mapped.
    return turnedImageToWindow(window, *image, toPixelRect(source), mappedDestination, rotation, scratch);
  }
  return turnedWindowToImage(window, *image, toPixelRect(mappedSource), rotation, scratch);
}

}  // namespace ixo
