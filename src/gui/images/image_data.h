// The image data bridge: native views of the three shapes image data
// takes on the language side.
//
// - An ixo/fx/ImageObject (or subclass) with a peer: the peer, a
//   SurfaceBase, does everything.
// - An ixo/fx/PixelBuffer: an int[] `buffer` of ARGB words with `width` and
//   `height`, read and written in place. Every access is clipped to the
//   size and to the array's length.
// - Anything else that describes itself through
//   ixo/sys/ImageDataInfo.toImageDataInfo and exchanges rows through its
//   methods (ixo/sys/ImageData); an ixo/fx/imageScaler receiving decoded
//   rows is a consumer of its own kind.
//
// ImageDataInfoReader reads the format, JavaImageData is the pixel
// consumer decoders write into, ImageDataAccess is a full surface over
// such an object.
//
// Threads: the objects are made and used under the VmLock, which every
// touch of the language side takes (re-entrantly), so decoders on worker
// threads can feed language objects. Calls into language methods go
// through callIntoVm, which lets the VmLock go while the method runs: no
// address of a language array is kept across one; arrays are reached
// again through their handles, which the held-object list keeps alive.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/images/image_scaler.h"
#include "gui/images/native_image.h"
#include "vm/exec/method_caller.h"
#include "vm/heap/native_access.h"

namespace ixo {

// A rectangle from a language rectangle object (x, y, width, height in
// fields 1-4); a null object gives `none` set and all numbers 0.
PixelRect readLanguageRect(uint32_t object);

// The format of an image data object, read at construction.
class ImageDataInfoReader {
 public:
  explicit ImageDataInfoReader(uint32_t object);
  ~ImageDataInfoReader();
  ImageDataInfoReader(const ImageDataInfoReader&) = delete;
  ImageDataInfoReader& operator=(const ImageDataInfoReader&) = delete;

  // A peer to forward to, or a format that was read.
  bool usable() const { return peer != nullptr || info.imageType != 0; }

  uint32_t object;
  ImageInfo info;
  // Set when the format came from the language side.
  bool described = false;
  // The image object's peer, counted; null for other objects.
  SurfaceBase* peer = nullptr;

 private:
  void describe();
  // The colour table copied out of the language array.
  std::vector<uint32_t> colors_;
};

// A pixel consumer over a language object: the decoders' sink.
class JavaImageData : public PixelConsumer {
 public:
  explicit JavaImageData(uint32_t object);
  ~JavaImageData() override;

  bool putPixelRun(PixelRun& run) override;
  bool putRect(const uint32_t* pixels, PixelRect rect, int32_t stride) override;
  void rowsComplete() override;
  // A peer's answer; false for an object the bridge cannot write to.
  bool takesPixels() override;

 private:
  enum class Kind { kNone, kPeer, kPixelBuffer, kScaler, kMethods };

  bool putIntoPixelBuffer(const PixelRun& run);
  bool putIntoScaler(const PixelRun& run);
  bool callSetScanLinePixels(const PixelRun& run);
  void finishScaler();

  Kind kind_ = Kind::kNone;
  GlobalRef object_;
  SurfaceBase* peer_ = nullptr;
  IncrementalScaler scaler_;
  bool scalerFailed_ = false;
  bool scalerUsed_ = false;
  MethodCaller setScanLinePixels_;
  MethodCaller scanLinesComplete_;
  bool completeResolved_ = false;
  // The int[] handed to setScanLinePixels, reused while long enough.
  GlobalRef runArray_;
};

// A surface over an image data object.
class ImageDataAccess : public SurfaceBase {
 public:
  explicit ImageDataAccess(uint32_t object);
  ~ImageDataAccess() override;

  bool usable() const { return reader_.usable(); }

  bool getInfo(ImageInfo& info) override;
  // A PixelBuffer's whole rows that its array holds.
  PixelRect storedArea() override;
  bool readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) override;
  bool writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) override;
  bool readScanLines(void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) override;
  bool writeScanLines(const void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) override;

 private:
  enum Method { kGetScanLines, kSetScanLines, kGetPixels, kSetPixels, kMethodCount };

  bool transferPixels(uint32_t* pixels, PixelRect rect, int32_t stride, bool read);
  bool transferScanLines(uint8_t* lines, int32_t firstRow, int32_t rows, int32_t lineLength, bool read);
  bool call(Method method, const std::vector<uint32_t>& words);
  // The held array of at least n elements of the type, made or replaced
  // when shorter; 0 when it cannot be made.
  uint32_t heldArray(GlobalRef& held, uint32_t typeCode, int64_t n);

  ImageDataInfoReader reader_;
  // Set for an object of exactly the PixelBuffer class.
  bool pixelBuffer_ = false;
  MethodCaller callers_[kMethodCount];
  GlobalRef lineArray_;
  GlobalRef rowArray_;
};

}  // namespace ixo
