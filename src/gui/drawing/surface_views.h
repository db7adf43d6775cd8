// Surfaces over parts of other things, for the scaler to read from and
// write to: an ImageView presents a rectangle of a graphics context's
// drawing area (and is the peer of the class library's view image), a
// SurfaceRegion a rectangle of another surface. drawImageScaled draws
// a rectangle of a surface scaled into a rectangle of a context through
// them.
#pragma once
#include <cstdint>

#include "gui/drawing/graphics_context.h"
#include "gui/images/native_image.h"

namespace ixo {

class ImageView : public SurfaceBase {
 public:
  ~ImageView() override { set(nullptr, PixelRect{}, false); }

  // Drops the old context, holds the new one (null: none).
  void set(GraphicsContext* context, PixelRect rect, bool alpha);

  // The rectangle's size, ARGB int scan lines.
  bool getInfo(ImageInfo& info) override;
  // The part of the rectangle on the context's visible drawing area.
  PixelRect storedArea() override;
  // Pixels of the context's drawing area at the view's origin plus the
  // rectangle (and the context's translation); false without a context.
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override;
  // Drawn with the context's pixel drawing, blended by alpha when the
  // view's alpha flag is set.
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override;

  GraphicsContext* context() const { return context_; }

 private:
  GraphicsContext* context_ = nullptr;
  PixelRect rect_;
  bool alpha_ = false;
};

class SurfaceRegion : public SurfaceBase {
 public:
  ~SurfaceRegion() override { set(nullptr, PixelRect{}, false); }

  // Drops the old surface, holds the new one (null: none).
  void set(SurfaceBase* surface, PixelRect region, bool alpha);

  // The region's size; ARGB when the alpha flag is set, else RGB.
  bool getInfo(ImageInfo& info) override;
  // The part of the region the surface stores.
  PixelRect storedArea() override;
  // The same operation on the surface, clipped to the region and moved by
  // its origin; false without a surface.
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override;
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override;

 private:
  // Clips the rectangle to the region and moves it into the surface;
  // null when nothing is left.
  uint32_t* place(uint32_t* pixels, PixelRect& rect, int32_t& stride) const;

  SurfaceBase* surface_ = nullptr;
  PixelRect region_;
  bool alpha_ = false;
};

// Draws the part `from` of the source, which must lie inside it, scaled to
// the rectangle `to` of the context (flags as scaleImage's). False when
// nothing was drawn.
bool drawImageScaled(GraphicsContext& context, SurfaceBase& source, PixelRect from, PixelRect to, int32_t flags);

// Printer pages: the print job's natives make a GraphicsContext over a
// target with neither window nor image whose device context is the
// page's; views and scaled drawing then work on it unchanged.

}  // namespace ixo
