/*
 * Builds ImageHolders around a new NativeImage, either a device-compatible bitmap or one of a
 * given type, and finds a language image object's ImagePeer.
 */
#include "gui/images/image_peer.h"

#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

ImageHolder::ImageHolder(HDC dc, int32_t width, int32_t height) : image_(new NativeImage) {
  image_->createCompatible(dc, width, height);
}

ImageHolder::ImageHolder(int32_t width, int32_t height, int32_t type)
    : image_(new NativeImage(width, height, type)) {}

ImagePeer* imagePeerOf(uint32_t object) {
  return dynamic_cast<ImagePeer*>(ObjectRef(object).peerAs<SurfaceBase>(PeerKind::kImage));
}

}  // namespace ixo
