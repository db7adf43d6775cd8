// The native side of a language image (ixo/fx/Image, field 1): an
// ImagePeer around a counted ImageHolder, which owns the NativeImage. Every
// pixel operation is forwarded inward.
#pragma once
#include <cstdint>
#include <memory>

#include "gui/images/native_image.h"

namespace ixo {

class ImageHolder : public SurfaceBase {
 public:
  // A device bitmap compatible with the context (null: the display).
  ImageHolder(HDC dc, int32_t width, int32_t height);
  // A NativeImage of the type (see NativeImage).
  ImageHolder(int32_t width, int32_t height, int32_t type);
  // Takes the image over.
  explicit ImageHolder(std::unique_ptr<NativeImage> image) : image_(std::move(image)) {}

  bool getInfo(ImageInfo& info) override { return image_->getInfo(info); }
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return image_->readPixels(pixels, rect, stride);
  }
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return image_->writePixels(pixels, rect, stride);
  }

  NativeImage& image() { return *image_; }

 protected:
  // Puts another image in place of the inner one, which is deleted.
  void replaceImage(std::unique_ptr<NativeImage> image) { image_ = std::move(image); }

 private:
  std::unique_ptr<NativeImage> image_;
};

// The peer of a language object over a counted holder (an ImageHolder or
// one of its kinds): owns one reference of it and forwards the pixel
// operations to it; each kind of peer draws in its own way.
template <class Holder>
class HolderPeer : public SurfaceBase {
 public:
  // Takes over the caller's reference of the holder.
  explicit HolderPeer(Holder* holder) : holder_(holder) {}
  ~HolderPeer() override { holder_->dropRef(); }

  bool getInfo(ImageInfo& info) override { return holder_->getInfo(info); }
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return holder_->readPixels(pixels, rect, stride);
  }
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override {
    return holder_->writePixels(pixels, rect, stride);
  }

 protected:
  Holder& holder() { return *holder_; }

 private:
  Holder* holder_;
};

class ImagePeer : public HolderPeer<ImageHolder> {
 public:
  using HolderPeer::HolderPeer;

  // The image, drawn with its alpha plane.
  Drawn drawn() override { return {&image(), nullptr}; }

  NativeImage& image() { return holder().image(); }
};

// The ImagePeer of a language image object; null for no object, no peer,
// or an image peer of another kind (every peer of PeerKind::kImage is a
// SurfaceBase: an ImagePeer, a view, a picture). A PicturePeer shares
// ImagePeer's base but is no ImagePeer: pictures are not drawn into.
ImagePeer* imagePeerOf(uint32_t object);

}  // namespace ixo
