// The native side of a language picture (ixo/fx/Picture, field 1): a
// PicturePeer around a counted DecodedPicture. A picture is made empty,
// sized and typed for a decode, the decoders write into it, and finishing
// it settles its transparency: none, a 1-bit mask (drawn by AND and XOR)
// or a full alpha plane (blended), ending as a device bitmap that draws
// with a plain blit whenever it needs no alpha blending.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gui/images/image_peer.h"
#include "gui/images/image_source.h"

namespace ixo {

// How much transparency an image's pixels hold.
enum class AlphaKind : int32_t { kOpaque = 0, kMaskable = 1, kPartial = 2 };

class DecodedPicture : public ImageHolder {
 public:
  // An empty picture of the source's destination size and of the type its
  // colour type and depth give; with an alpha plane of 255 when the source
  // has transparency of any form.
  static DecodedPicture* fromImageSource(const ImageSource& source);
  // A picture of the source's pixels as an image of the type (0: a device
  // bitmap), or as ARGB with its alpha plane when the source has partial
  // alpha. A mask is made from the mask bytes (ignored when shorter than
  // the image), or else from the pixels' alpha, when bytes are given, the
  // source has fully transparent pixels or forceMask is set; the picture
  // then ends as a device bitmap unless it keeps partial alpha. Null for
  // a source no image of its size can be made for.
  static DecodedPicture* fromImageData(SurfaceBase& source, const std::vector<uint8_t>* maskBytes, int32_t type,
                                       bool forceMask);
  ~DecodedPicture() override;

  // Settles the transparency once decoding has ended. Mask bytes (rows of
  // (width + 7) / 8 bytes, most significant bit first, set = visible; a
  // mask shorter than the image is ignored) or a colour key make a mask;
  // else the alpha plane decides (see the .cpp).
  void finish(const std::vector<uint8_t>* maskBytes, std::optional<uint32_t> key);
  // Makes the 1-bit mask image from the bytes (null: from the pixels'
  // alpha), clears the hidden pixels and makes the alpha plane 255 / 0.
  void buildMask(const std::vector<uint8_t>* maskBytes);
  // Moves the pixels and the alpha plane into a device bitmap of the
  // display's format; with a mask, the hidden pixels become exactly 0
  // there. When that bitmap cannot be made the picture keeps its image.
  void toDeviceBitmap();

  NativeImage* mask() const { return mask_; }

 private:
  using ImageHolder::ImageHolder;

  NativeImage* mask_ = nullptr;
};

class PicturePeer : public HolderPeer<DecodedPicture> {
 public:
  using HolderPeer::HolderPeer;

  // The image with its mask (drawn AND, then XOR), or blended by its alpha
  // plane.
  Drawn drawn() override { return {&picture().image(), picture().mask()}; }

  DecodedPicture& picture() { return holder(); }
};

}  // namespace ixo
