/*
 * Implements the two surfaces declared alongside: an ImageView maps rectangles onto a graphics
 * context, offset by its own rectangle, and a SurfaceRegion clips rectangles to its region before
 * offsetting them into the surface it wraps. Each holds a reference on what it presents, swapped
 * in set. drawImageScaled puts a region over the source and a view over the context, hands both to
 * scaleImage, then lets both go.
 */
#include "gui/drawing/surface_views.h"

#include "gui/images/image_scaler.h"
#include "gui/images/pixel_conversion.h"

namespace ixo {

namespace {

constexpr int32_t kArgbType = 2;
constexpr int32_t kRgbType = 1;
constexpr int32_t kIntLines = 2;

// Both surface kinds describe themselves as int scan lines, one pixel per int, with a line exactly
// as long as the rectangle is wide.
ImageInfo rectangleInfo(const PixelRect& rect, int32_t imageType) {
  ImageInfo info;
  info.width = rect.width;
  info.height = rect.height;
  info.imageType = imageType;
  info.scanLineType = kIntLines;
  info.scanLineLength = rect.width;
  info.flags[0] = info.flags[1] = 1;
  return info;
}

// The rectangle moved by the origin's corner.
PixelRect movedBy(PixelRect rect, const PixelRect& origin) {
  rect.x = wrapAdd(rect.x, origin.x);
  rect.y = wrapAdd(rect.y, origin.y);
  return rect;
}

// The part of `area` (coordinates of the thing `frame` lies on) inside
// the frame, in the frame's own coordinates.
PixelRect withinFrame(const PixelRect& area, const PixelRect& frame) {
  PixelRect inside = intersect(area, frame);
  // When the two do not overlap, an empty rectangle is returned. Example: area (10,10,50,50) and
  // frame (20,30,100,100) overlap in (20,30,40,30), which becomes (0,0,40,30) in frame
  // coordinates.
  if (inside.width == 0) return PixelRect{};
  return PixelRect{0, inside.x - frame.x, inside.y - frame.y, inside.width, inside.height};
}

}  // namespace

// --- ImageView ---

void ImageView::set(GraphicsContext* context, PixelRect rect, bool alpha) {
  // The new context's reference is taken before the old one is dropped, so setting the same
  // context again never lets its count reach zero in between.
  addRefOf(context);
  dropRefOf(context_);
  context_ = context;
  rect_ = rect;
  alpha_ = alpha;
}

bool ImageView::getInfo(ImageInfo& info) {
  info = rectangleInfo(rect_, kArgbType);
  return true;
}

PixelRect ImageView::storedArea() {
  PixelRect visible;
  if (context_ == nullptr || !context_->visibleArea(visible)) return PixelRect{};
  return withinFrame(visible, rect_);
}

bool ImageView::readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (context_ == nullptr) return false;
  PixelRect at = movedBy(rect, rect_);
  context_->readPixels(pixels, at.x, at.y, at.width, at.height, stride);
  return true;
}

bool ImageView::writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (context_ == nullptr) return false;
  PixelRect at = movedBy(rect, rect_);
  context_->writePixels(pixels, at.x, at.y, at.width, at.height, stride, alpha_);
  return true;
}

// --- SurfaceRegion ---

void SurfaceRegion::set(SurfaceBase* surface, PixelRect region, bool alpha) {
  addRefOf(surface);
  dropRefOf(surface_);
  surface_ = surface;
  region_ = region;
  alpha_ = alpha;
}

bool SurfaceRegion::getInfo(ImageInfo& info) {
  // The flags are the presented surface's; the rest is the region's.
  ImageInfo presented;
  if (surface_ != nullptr) surface_->getInfo(presented);
  info = rectangleInfo(region_, alpha_ ? kArgbType : kRgbType);
  info.flags[0] = presented.flags[0];
  info.flags[1] = presented.flags[1];
  return true;
}

PixelRect SurfaceRegion::storedArea() {
  if (surface_ == nullptr) return PixelRect{};
  return withinFrame(surface_->storedArea(), region_);
}

uint32_t* SurfaceRegion::place(uint32_t* pixels, PixelRect& rect, int32_t& stride) const {
  // A stride below 1 means rows packed at the rectangle's width.
  if (stride < 1) stride = rect.width;
  uint32_t* first = clipToImage(region_.width, region_.height, rect, pixels, stride);
  rect = movedBy(rect, region_);
  return first;
}

bool SurfaceRegion::readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (surface_ == nullptr) return false;
  uint32_t* first = place(pixels, rect, stride);
  // A null first pointer means nothing of the rectangle lay in the region, which counts as success
  // with nothing copied.
  return first == nullptr || surface_->readPixels(first, rect, stride);
}

bool SurfaceRegion::writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (surface_ == nullptr) return false;
  uint32_t* first = place(const_cast<uint32_t*>(pixels), rect, stride);
  return first == nullptr || surface_->writePixels(first, rect, stride);
}

// --- Scaled drawing ---

bool drawImageScaled(GraphicsContext& context, SurfaceBase& source, PixelRect from, PixelRect to, int32_t flags) {
  ImageInfo info;
  // The sums are taken in 64 bits so that a large x plus width cannot wrap past the check.
  // Example: from (0,0,10,10) on a 10-wide image passes, since 0+10 <= 10.
  bool inside = source.getInfo(info) && from.x >= 0 && from.y >= 0 && from.width > 0 && from.height > 0 &&
                int64_t{from.x} + from.width <= info.width && int64_t{from.y} + from.height <= info.height;
  if (!inside) return false;
  // A view and a region of this call's own: a drawing nested in the
  // source's language methods cannot disturb them.
  ImageView view;
  SurfaceRegion region;
  view.set(&context, to, true);
  // The region is ARGB only when the source is, so the scaler keeps alpha just for sources that
  // have it.
  region.set(&source, from, info.imageType == kArgbType);
  bool drawn = scaleImage(region, to.width, to.height, view, 0, 0, flags);
  // Clearing both here drops the references taken on the source and the context for this call.
  region.set(nullptr, PixelRect{}, false);
  view.set(nullptr, PixelRect{}, false);
  return drawn;
}

}  // namespace ixo
