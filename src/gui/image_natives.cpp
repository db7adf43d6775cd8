#include "gui/image_natives.h"

#include <algorithm>
#include <limits>

#include "gui/image_peer.h"
#include "gui/native_window.h"
#include "vm/heap.h"
#include "vm/native_access.h"
#include "vm/peer_table.h"
#include "vm/pending_exception.h"

namespace ixo {

namespace {

enum ImageProperty : int32_t { kImageType = 1, kScanLineType = 2, kScanLineLength = 3, kColorTable = 4 };

ImagePeer* imageOf(uint32_t image) { return ObjectRef(image).peerAs<ImagePeer>(PeerKind::kImage); }

// A device bitmap compatible with the window's context (the display's when
// the object has no window).
ImageHolder* windowImage(uint32_t window, int32_t width, int32_t height) {
  WindowPeer* peer = ObjectRef(window).peerAs<WindowPeer>(PeerKind::kWindow);
  HWND hwnd = peer != nullptr && peer->window != nullptr ? peer->window->getHwnd() : nullptr;
  HDC dc = hwnd != nullptr ? GetDC(hwnd) : nullptr;
  auto* holder = new ImageHolder(dc, width, height);
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  return holder;
}

// (Image, width, height, type, window or null). An image that could not be
// made (a refused size) leaves the object without a peer.
uint32_t nativeCreateImage(uint32_t* args) {
  auto width = static_cast<int32_t>(args[1]);
  auto height = static_cast<int32_t>(args[2]);
  ImageHolder* holder = args[4] != 0 ? windowImage(args[4], width, height)
                                     : new ImageHolder(width, height, static_cast<int32_t>(args[3]));
  ObjectRef image(args[0]);
  if (holder->image().bitmap == nullptr) {
    holder->dropRef();
    image.releasePeer(PeerKind::kImage);
    return 0;
  }
  auto* peer = new ImagePeer(holder);
  if (!image.attachPeer(peer, PeerKind::kImage)) peer->dropRef();
  return 0;
}

// (Image, pixels, offset, x, y, width, height, stride, read). The array must
// hold every word the rectangle's rows could touch.
uint32_t nativeImagePixels(uint32_t* args) {
  ImagePeer* peer = imageOf(args[0]);
  if (peer == nullptr) return 0;
  auto offset = static_cast<int32_t>(args[2]);
  PixelRect rect{0, static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]), static_cast<int32_t>(args[5]),
                 static_cast<int32_t>(args[6])};
  int32_t stride = static_cast<int32_t>(args[7]) < 1 ? rect.width : static_cast<int32_t>(args[7]);
  if (rect.width < 1 || rect.height < 1) return 0;
  int64_t span = int64_t{rect.height - 1} * stride + rect.width;
  if (span > std::numeric_limits<int32_t>::max()) {
    raisePending(kArrayIndexOutOfBoundsException, ByteView());
    return 0;
  }
  ArrayRange range(args[1], offset, static_cast<int32_t>(span));
  if (!range.check(kTypeInt)) return 0;
  uint32_t* pixels = range.data<uint32_t>() + offset;
  if (args[8] != 0) {
    peer->readPixels(pixels, rect, stride);
  } else {
    peer->writePixels(pixels, rect, stride);
  }
  return 0;
}

// (Image, code, int array) -> the property; the colour table is copied
// into the array, which must hold it.
uint32_t nativeImageProperty(uint32_t* args) {
  ImagePeer* peer = imageOf(args[0]);
  ImageInfo info;
  if (peer == nullptr || !peer->getInfo(info)) return 0;
  switch (static_cast<int32_t>(args[1])) {
    case kImageType: return static_cast<uint32_t>(info.imageType);
    case kScanLineType: return static_cast<uint32_t>(info.scanLineType);
    case kScanLineLength: return static_cast<uint32_t>(info.scanLineLength);
    case kColorTable: {
      if (info.colorTable == nullptr || info.colorCount <= 0) return 0;
      ArrayRange table(args[2], 0, info.colorCount);
      if (!table.check(kTypeInt)) return 0;
      std::copy_n(info.colorTable, info.colorCount, table.data<uint32_t>());
      return static_cast<uint32_t>(info.colorCount);
    }
    default: return 0;
  }
}

constexpr NativeMethodEntry kImageNatives[] = {
    {0x1bcc2363, nativeCreateImage, "(IIILjava/lang/Object;)V", kInstanceNative},
    {0x1bcc0f18, nativeImagePixels, "([IIIIIIIZ)V", kInstanceNative},
    {0x1bccec16, nativeImageProperty, "(I[I)I", kInstanceNative},
};

}  // namespace

NativeRows imageNatives() { return kImageNatives; }

}  // namespace ixo
