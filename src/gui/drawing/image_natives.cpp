#include "gui/drawing/image_natives.h"

#include <algorithm>
#include <vector>

#include "gui/drawing/surface_views.h"
#include "gui/drawing/window_target.h"
#include "gui/images/image_data.h"
#include "gui/images/image_peer.h"
#include "gui/images/image_scaler.h"
#include "gui/images/picture_peer.h"
#include "gui/images/pixel_arrays.h"
#include "gui/images/pixel_conversion.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

enum ImageProperty : int32_t { kImageType = 1, kScanLineType = 2, kScanLineLength = 3, kColorTable = 4 };

SurfaceBase* imageOf(uint32_t image) { return ObjectRef(image).peerAs<SurfaceBase>(PeerKind::kImage); }

// A device bitmap compatible with the window's context (the display's when
// the object has no window).
ImageHolder* windowImage(uint32_t window, int32_t width, int32_t height) {
  auto* peer = ObjectRef(window).peerAs<WindowTarget>(PeerKind::kWindow);
  HWND hwnd = peer != nullptr ? peer->targetWindow() : nullptr;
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

// The int of nativeCreatePicture: the image type in the low byte, and this
// bit to make a mask even from an opaque source.
constexpr int32_t kForceMask = 0x10000;

// (Picture, image data object, mask bytes or null, type and flags): a new
// picture peer holding the image data's pixels (see fromImageData). An
// image data object that cannot be read, or whose size no image may have,
// leaves the picture without a peer.
uint32_t nativeCreatePicture(uint32_t* args) {
  std::vector<uint8_t> mask;
  if (args[2] != 0) {
    // Copied now: reading the image data may run language code, which may
    // move the array.
    ArrayRange maskArray(args[2]);
    if (!maskArray.check(kTypeByte)) return 0;
    mask.assign(maskArray.data(), maskArray.data() + maskArray.length());
  }
  ImageDataAccess source(args[1]);
  auto flags = static_cast<int32_t>(args[3]);
  DecodedPicture* picture =
      source.usable() ? DecodedPicture::fromImageData(source, args[2] != 0 ? &mask : nullptr, flags & 0xFF,
                                                      (flags & kForceMask) != 0)
                      : nullptr;
  ObjectRef object(args[0]);
  if (picture == nullptr) {
    object.releasePeer(PeerKind::kImage);
    return 0;
  }
  auto* peer = new PicturePeer(picture);
  if (!object.attachPeer(peer, PeerKind::kImage)) peer->dropRef();
  return 0;
}

// Elements of a language array copied into a native buffer and back: the
// calls the surfaces make may run language code, which may move the array.
template <typename T>
class ArrayCopy {
 public:
  ArrayCopy(uint32_t array, int32_t offset, int32_t span) : array_(array), offset_(offset), elements_(span) {
    std::copy_n(ArrayRange(array).data<T>() + offset, span, elements_.data());
  }
  T* data() { return elements_.data(); }
  // Puts the elements back (the array's body is reached again).
  void store() { std::copy(elements_.begin(), elements_.end(), ArrayRange(array_).data<T>() + offset_); }

 private:
  uint32_t array_;
  int32_t offset_;
  std::vector<T> elements_;
};

template <typename T>
void transferScanLines(ImageDataAccess& access, const uint32_t* args, int32_t firstRow, int32_t rows, int32_t offset,
                       int32_t lineLength, int32_t span) {
  ArrayCopy<T> lines(args[3], offset, span);
  if (args[6] != 0) {
    if (access.readScanLines(lines.data(), firstRow, rows, lineLength)) lines.store();
  } else {
    access.writeScanLines(lines.data(), firstRow, rows, lineLength);
  }
}

// (image object, pixels, offset, x, y, width, height, stride, read): any
// image data. The rows the rectangle covers must lie in the array.
uint32_t nativeImagePixels(uint32_t* args) {
  ImageDataAccess access(args[0]);
  if (!access.usable()) return 0;
  PixelRect rect{0, static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]), static_cast<int32_t>(args[5]),
                 static_cast<int32_t>(args[6])};
  int32_t stride = static_cast<int32_t>(args[7]) < 1 ? rect.width : static_cast<int32_t>(args[7]);
  auto offset = static_cast<int32_t>(args[2]);
  int32_t span = 0;
  if (!checkRows(args[1], kTypeInt, offset, rect.width, rect.height, stride, span) || span == 0) return 0;
  ArrayCopy<uint32_t> pixels(args[1], offset, span);
  if (args[8] != 0) {
    access.readPixels(pixels.data(), rect, stride);
    pixels.store();
  } else {
    access.writePixels(pixels.data(), rect, stride);
  }
  return 0;
}

// (image object, first row, rows, scan-line array, offset, line length,
// read): rows of the image's own scan lines (bytes or ints by its format).
uint32_t nativeImageScanLines(uint32_t* args) {
  ImageDataAccess access(args[0]);
  ImageInfo info;
  if (!access.usable() || !access.getInfo(info)) return 0;
  auto firstRow = static_cast<int32_t>(args[1]);
  auto rows = static_cast<int32_t>(args[2]);
  auto offset = static_cast<int32_t>(args[4]);
  int32_t lineLength = static_cast<int32_t>(args[5]) < 1 ? info.scanLineLength : static_cast<int32_t>(args[5]);
  // A row reaches as far as the format needs or a line of the object
  // holds, whichever is more.
  int64_t row = std::max<int64_t>({scanLineElements(info), std::min(info.scanLineLength, lineLength), 0});
  if (row > INT32_MAX) row = INT32_MAX;
  int32_t span = 0;
  bool ints = info.scanLineType == 2;
  uint32_t typeCode = ints ? kTypeInt : kTypeByte;
  if (!checkRows(args[3], typeCode, offset, static_cast<int32_t>(row), rows, lineLength, span) || span == 0) return 0;
  if (ints) {
    transferScanLines<uint32_t>(access, args, firstRow, rows, offset, lineLength, span);
  } else {
    transferScanLines<uint8_t>(access, args, firstRow, rows, offset, lineLength, span);
  }
  return 0;
}

// (Image, code, int array) -> the property; the colour table is copied
// into the array, which must hold it.
uint32_t nativeImageProperty(uint32_t* args) {
  SurfaceBase* peer = imageOf(args[0]);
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

// (view object, graphics object or null, x, y, width, height, alpha): the
// view's peer, made on first use, shows that rectangle of the graphics
// object's context; no context clears it.
uint32_t nativeSetImageView(uint32_t* args) {
  ObjectRef object(args[0]);
  auto* view = dynamic_cast<ImageView*>(object.peerAs<SurfaceBase>(PeerKind::kImage));
  if (view == nullptr) {
    view = new ImageView;
    if (!object.attachPeer(view, PeerKind::kImage)) {
      view->dropRef();
      return 0;
    }
  }
  auto* context = ObjectRef(args[1]).peerAs<GraphicsContext>(PeerKind::kGraphicsContext);
  PixelRect rect{0, static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]),
                 static_cast<int32_t>(args[5])};
  view->set(context, rect, args[6] != 0);
  return 0;
}

// (to pixels, image data object, scan-line array, its offset, pixels,
// pixel offset, pixel stride, rows): converts rows between the object's
// scan lines and ARGB words. Both ranges must lie in their arrays.
uint32_t nativeConvertImageData(uint32_t* args) {
  ImageDataInfoReader reader(args[1]);
  ImageInfo info = reader.info;
  if (reader.peer != nullptr) reader.peer->getInfo(info);
  int64_t lineElements = scanLineElements(info);
  if (!reader.usable() || lineElements < 0 || lineElements > INT32_MAX) return 0;
  auto rows = static_cast<int32_t>(args[7]);
  auto lineOffset = static_cast<int32_t>(args[3]);
  auto pixelOffset = static_cast<int32_t>(args[5]);
  int32_t stride = static_cast<int32_t>(args[6]) < 1 ? info.width : static_cast<int32_t>(args[6]);
  uint32_t lineType = info.scanLineType == 2 ? kTypeInt : kTypeByte;
  int32_t lineSpan = 0;
  int32_t pixelSpan = 0;
  if (!checkRows(args[2], lineType, lineOffset, static_cast<int32_t>(lineElements), rows, info.scanLineLength,
                 lineSpan) ||
      !checkRows(args[4], kTypeInt, pixelOffset, info.width, rows, stride, pixelSpan) || lineSpan == 0 ||
      pixelSpan == 0) {
    return 0;
  }
  // Nothing below runs language code, so the bodies stay where they are.
  uint8_t* lines = ArrayRange(args[2]).data() + int64_t{lineOffset} * (lineType == kTypeInt ? 4 : 1);
  uint32_t* pixels = ArrayRange(args[4]).data<uint32_t>() + pixelOffset;
  if (args[0] != 0) {
    scanLinesToArgb(info, lines, info.scanLineLength, pixels, stride, rows);
  } else {
    argbToScanLines(pixels, stride, info, lines, info.scanLineLength, rows);
  }
  return 0;
}

// (source, target width, target height, destination, offset x, offset y,
// flags) -> whether the source was scaled into the destination.
uint32_t nativeCopyImageData(uint32_t* args) {
  ImageDataAccess source(args[0]);
  ImageDataAccess destination(args[3]);
  if (!source.usable() || !destination.usable()) return 0;
  return scaleImage(source, static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]), destination,
                    static_cast<int32_t>(args[4]), static_cast<int32_t>(args[5]), static_cast<int32_t>(args[6]))
             ? 1
             : 0;
}

constexpr NativeMethodEntry kImageNatives[] = {
    {0x1bcc2363, nativeCreateImage, "(IIILjava/lang/Object;)V", kInstanceNative},
    {0x1bcc0f18, nativeImagePixels, "([IIIIIIIZ)V", kInstanceNative},
    {0x42980f18, nativeImagePixels, "([IIIIIIIZ)V", kInstanceNative},
    {0x5a0e0f18, nativeImagePixels, "([IIIIIIIZ)V", kInstanceNative},
    {0x1bcc1d2e, nativeImageScanLines, "(IILjava/lang/Object;IIZ)V", kInstanceNative},
    {0x42981d2e, nativeImageScanLines, "(IILjava/lang/Object;IIZ)V", kInstanceNative},
    {0x5a0e1d2e, nativeImageScanLines, "(IILjava/lang/Object;IIZ)V", kInstanceNative},
    {0x42984ce5, nativeSetImageView, "(Ljava/lang/Object;IIIIZ)V", kInstanceNative},
    {0x7f5029fa, nativeConvertImageData, "(ZLjava/lang/Object;Ljava/lang/Object;I[IIII)V", kStaticNative},
    {0x7f50c7c0, nativeCopyImageData, "(Ljava/lang/Object;IILjava/lang/Object;III)Z", kStaticNative},
    {0x1bccec16, nativeImageProperty, "(I[I)I", kInstanceNative},
    {0x5a0eec16, nativeImageProperty, "(I[I)I", kInstanceNative},
    {0x5a0e1da3, nativeCreatePicture, "(Ljava/lang/Object;[BI)V", kInstanceNative},
};

}  // namespace

NativeRows imageNatives() { return kImageNatives; }

}  // namespace ixo
