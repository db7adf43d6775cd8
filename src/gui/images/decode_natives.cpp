#include "gui/images/decode_natives.h"

#include <optional>
#include <vector>

#include "gui/images/bmp_decoder.h"
#include "gui/images/image_data.h"
#include "gui/images/jpeg_decoder.h"
#include "gui/images/language_objects.h"
#include "gui/images/picture_peer.h"
#include "gui/images/png_decoder.h"
#include "vm/exec/java_input_stream.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

enum ImageFormat : int32_t { kJpeg = 1, kBmp = 2, kPng = 3 };

// Runs the format's decoder; false for another format code, whose stream
// is not read. The consumer may be null only for a JPEG header.
bool runDecoder(int32_t format, ImageSource& source, Stream& stream, PixelConsumer& consumer, bool headerOnly) {
  switch (format) {
    case kJpeg: return decodeJpeg(source, stream, headerOnly ? nullptr : &consumer, headerOnly);
    case kBmp: return decodeBmp(consumer, source, stream);
    case kPng: return decodePng(consumer, source, stream);
    default: return false;
  }
}

// One decode on a worker. The language objects are held for the length of
// the call: the stream and the consumer reach them under the VmLock.
class ImageDecodeHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kImageDecodeHandlerId;
  ImageDecodeHandler() : NativeCallHandler(kPoolId) {}

  void work() override { result = runDecoder(format, source, *stream, *consumer, headerOnly); }

  // A JPEG decode reports the image's size in the source object.
  void storeResult(uint32_t* words) override {
    words[0] = result ? 1 : 0;
    words[1] = 0;
    uint32_t* body = recordBody(sourceObject.handle, "II");
    if (format == kJpeg && body != nullptr) {
      body[1] = static_cast<uint32_t>(source.width);
      body[2] = static_cast<uint32_t>(source.height);
    }
  }

  void recycle() override {
    delete consumer;
    consumer = nullptr;
    if (stream != nullptr) stream->dropRef();
    stream = nullptr;
    sourceObject.clear();
    streamObject.clear();
    destination.clear();
    NativeCallHandler::recycle();
  }

  ImageSource source;
  GlobalRef sourceObject;
  GlobalRef streamObject;
  GlobalRef destination;
  JavaInputStream* stream = nullptr;
  JavaImageData* consumer = nullptr;
  int32_t format = 0;
  bool headerOnly = false;
  bool result = false;
};

// (source object, destination, stream object, header only, format) ->
// the decode's result, from a worker.
uint32_t nativeDecodeImageAsync(uint32_t* args) {
  auto* handler = takeNativeCallHandler<ImageDecodeHandler>();
  handler->source = ImageSource::fromObject(args[0]);
  handler->sourceObject.set(args[0]);
  handler->destination.set(args[1]);
  handler->streamObject.set(args[2]);
  handler->stream = new JavaInputStream(args[2]);
  handler->consumer = new JavaImageData(args[1]);
  handler->headerOnly = args[3] != 0;
  handler->format = static_cast<int32_t>(args[4]);
  return handler->call();
}

// (source object, request: format, stream object, destination) -> the
// decode's result, on the calling thread.
uint32_t nativeDecodeImage(uint32_t* args) {
  const uint32_t* request = recordBody(args[1], "ILL");
  if (request == nullptr) return 0;
  // The words are copied out first: making the stream allocates, and the
  // collector may move the request's body.
  auto format = static_cast<int32_t>(request[1]);
  uint32_t streamObject = request[2];
  uint32_t destination = request[3];
  ImageSource source = ImageSource::fromObject(args[0]);
  auto* stream = new JavaInputStream(streamObject);
  JavaImageData consumer(destination);
  bool result = runDecoder(format, source, *stream, consumer, false);
  stream->dropRef();
  return result ? 1 : 0;
}

// The colour key object's red, green and blue as 0xRRGGBB; none for null.
std::optional<uint32_t> colourKey(uint32_t key) {
  const uint32_t* words = recordBody(key, "III");
  if (words == nullptr) return std::nullopt;
  return (words[1] & 0xFF) << 16 | (words[2] & 0xFF) << 8 | (words[3] & 0xFF);
}

// (Picture, source object or null, mask bytes or null, colour key or null)
// -> 1. With a source: a new empty picture sized for the decode replaces
// the peer. Without: the picture's decoded peer is finished; a picture
// without one is left alone.
uint32_t nativeUpdatePicture(uint32_t* args) {
  ObjectRef picture(args[0]);
  if (args[1] != 0) {
    auto* peer = new PicturePeer(DecodedPicture::fromImageSource(ImageSource::fromObject(args[1])));
    if (!picture.attachPeer(peer, PeerKind::kImage)) peer->dropRef();
    return 1;
  }
  auto* peer = dynamic_cast<PicturePeer*>(picture.peerAs<SurfaceBase>(PeerKind::kImage));
  if (peer == nullptr) return 1;
  std::vector<uint8_t> mask;
  ArrayRange maskArray(args[2]);
  bool hasMask = args[2] != 0 && maskArray.check(kTypeByte);
  if (args[2] != 0 && !hasMask) return 0;
  if (hasMask) mask.assign(maskArray.data(), maskArray.data() + maskArray.length());
  peer->picture().finish(hasMask ? &mask : nullptr, colourKey(args[3]));
  return 1;
}

constexpr NativeMethodEntry kDecodeNatives[] = {
    {0xc553c5b5, nativeDecodeImageAsync, "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;ZI)Z",
     kStaticNative},
    {0xc55379e6, nativeDecodeImage, "(Ljava/lang/Object;Ljava/lang/Object;)Z", kStaticNative},
    {0x5a0e5b31, nativeUpdatePicture, "(Ljava/lang/Object;[BLjava/lang/Object;)Z", kInstanceNative},
};

}  // namespace

NativeRows decodeNatives() { return kDecodeNatives; }

}  // namespace ixo
