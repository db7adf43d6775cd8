/*
 * Connects native image code to language-side image data objects of three shapes: an image object
 * whose peer does the work, a PixelBuffer whose int[] is read and written in place, and any other
 * object reached through its language methods. ImageDataInfoReader works out an object's format
 * once, at construction. ImageDataAccess builds a full surface on such an object, and
 * JavaImageData sorts its object into a Kind once and sends each pixel run down that kind's path.
 * Held arrays live in GlobalRefs and are reused between calls, and element addresses are fetched
 * again after each callIntoVm, because the VmLock is let go while the language method runs.
 */
#include "gui/images/image_data.h"

#include <algorithm>
#include <cstring>

#include "gui/images/language_objects.h"
#include "gui/images/pixel_conversion.h"
#include "vm/base/class_library.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/recycle_cache.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/threads/vm_lock.h"

namespace ixo {

namespace {

constexpr ByteView kImageObjectClass = classlib::name("ixo/fx/ImageObject");
constexpr ByteView kPixelBufferClass = classlib::name("ixo/fx/PixelBuffer");
constexpr ByteView kScalerClass = classlib::name("ixo/fx/imageScaler");
constexpr ByteView kInfoClass = classlib::name("ixo/sys/ImageDataInfo");
constexpr ByteView kToInfo = classlib::name("toImageDataInfo");
constexpr ByteView kToInfoDescriptor =
    classlib::name("(Lixo/sys/ImageData;Lixo/sys/ImageDataInfo;)Lixo/sys/ImageDataInfo;");
constexpr ByteView kSetScanLinePixels = classlib::name("setScanLinePixels");
constexpr ByteView kSetScanLinePixelsDescriptor = classlib::name("(I[IIIIII)Z");
constexpr ByteView kScanLinesComplete = classlib::name("scanLinesComplete");
constexpr ByteView kNoArguments = classlib::name("()V");

// The methods an ImageDataAccess calls, in its Method order.
struct MethodName {
  ByteView name;
  ByteView descriptor;
};
constexpr MethodName kAccessMethods[] = {
    {classlib::name("getImageScanLines"), classlib::name("(IILjava/lang/Object;II)V")},
    {classlib::name("setImageScanLines"), classlib::name("(IILjava/lang/Object;II)V")},
    {classlib::name("getPixels"), classlib::name("([IIIIIII)[I")},
    {classlib::name("setPixels"), classlib::name("([IIIIIII)Z")},
};

// Field layouts read by position.
constexpr const char* kPixelBufferLayout = "LII";
// Each letter is one field, and the first letter is body[1]. PixelBuffer: body[1] is the int[],
// body[2] the width and body[3] the height. Scaler: body[1] is the destination, body[2] the sizes
// int[], body[3] the result plane, body[4] the sums and body[5] the flags. Info: body[1] to
// body[5] are width, height, image type, scan line type and line length, body[6] and body[7] are
// the two flags, and body[8] is the colour table. Rect: body[1] to body[4] are x, y, width and
// height.
constexpr const char* kScalerLayout = "LLLLI";
constexpr const char* kInfoLayout = "IIIIIZZL";
constexpr const char* kRectLayout = "IIII";
// A bit of the scaler's flag field (body[5]); when it is set, the scaler is set up as opaque.
constexpr uint32_t kOpaqueScaler = 0x2000000;

// kIntLines lines travel as int[] of 4-byte elements; any other scan line type is moved as byte[].
enum ScanLineType : int32_t { kByteLines = 1, kIntLines = 2 };

// The bridge's classes; a missing one is null. A lookup that loads clears
// them all when ImageObject or ImageDataInfo is missing: the bridge then
// binds to nothing.
struct BridgeClasses {
  ClassRecord* imageObject = nullptr;
  ClassRecord* pixelBuffer = nullptr;
  ClassRecord* scaler = nullptr;
  ClassRecord* info = nullptr;
};

// With `load` a class not loaded yet is found and loaded; without, only
// a loaded class is answered (a consumer may be made on a worker thread,
// which must not run class initialisers, and an object of a class not
// loaded cannot exist).
ClassRecord* bridgeClass(ByteView name, bool load) {
  // Checked first, so an already loaded class is answered without a load.
  ClassRecord* record = findLoadedClass(name);
  if (record == nullptr && load) {
    record = findClass(name, 0);
    // A missing class raises nothing for the caller.
    if (record == nullptr) clearPendingException();
  }
  return record;
}

BridgeClasses bridgeClasses(bool load) {
  BridgeClasses classes;
  classes.imageObject = bridgeClass(kImageObjectClass, load);
  classes.info = bridgeClass(kInfoClass, load);
  // Without both of these classes nothing can be described. When load is false the partial result
  // is kept, and a missing class simply matches nothing in isA.
  if (load && (classes.imageObject == nullptr || classes.info == nullptr)) return BridgeClasses{};
  classes.pixelBuffer = bridgeClass(kPixelBufferClass, load);
  classes.scaler = bridgeClass(kScalerClass, load);
  return classes;
}

// A null on either side answers false, so a missing bridge class matches no object.
bool isA(ClassRecord* record, ClassRecord* target) {
  return record != nullptr && target != nullptr && isSubclassOf(record, target);
}

// The elements of a live array of the type code, with its length; null
// for anything else.
uint32_t* typedArray(uint32_t handle, uint32_t typeCode, int32_t& length) {
  uint32_t* body = checkedObjectBody(handle);
  // Zeroed before any return, so a caller that gets null also sees a length of 0.
  length = 0;
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != typeCode) return nullptr;
  length = arrayHeader(body)->length;
  return arrayElements<uint32_t>(body);
}

// A PixelBuffer's words as far as both its size and its array reach:
// rows is cut to the whole rows the array holds.
struct PixelBufferView {
  uint32_t* words = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
};

bool pixelBufferOf(uint32_t object, PixelBufferView& view) {
  uint32_t* body = recordBody(object, kPixelBufferLayout);
  if (body == nullptr) return false;
  int32_t length = 0;
  view.words = typedArray(body[1], kTypeInt, length);
  view.width = static_cast<int32_t>(body[2]);
  auto height = static_cast<int32_t>(body[3]);
  // Sizes below 1 still count as a PixelBuffer (true) but leave rows at 0, so every later access
  // clips to nothing.
  if (view.words == nullptr || view.width < 1 || height < 1) return view.words != nullptr;
  // Example: width 10, height 8 and 75 ints give min(8, 75 / 10 = 7) = 7 rows.
  view.rows = static_cast<int32_t>(std::min<int64_t>(height, length / view.width));
  return true;
}

// A method of the object's own class that takes the receiver (a static
// method of that name would take the receiver as its first argument).
bool prepareInstanceCall(MethodCaller& caller, ByteView name, ByteView descriptor, uint32_t object) {
  return caller.prepare(name, descriptor, object) && (caller.method->accessFlags & kAccStatic) == 0;
}

// The int[] or byte[] held in `held`, of at least n elements; replaced by
// a new one when shorter. 0 when it cannot be made.
uint32_t holdArray(GlobalRef& held, uint32_t typeCode, int64_t n) {
  int32_t length = 0;
  // The held array is kept while it has the type and is long enough, so repeated runs of equal or
  // shorter length make no new arrays.
  if (typedArray(held.handle, typeCode, length) != nullptr && length >= n) return held.handle;
  // newArray takes an int32 length; a larger request fails with 0 and leaves the held array as it
  // was.
  if (n > INT32_MAX) return 0;
  uint32_t array = newArray(typeCode, static_cast<int32_t>(n));
  if (array == 0) return 0;
  // The old reference is dropped only after the new array exists, so a failed allocation keeps the
  // old one.
  held.clear();
  held.set(array);
  return array;
}

}  // namespace

PixelRect readLanguageRect(uint32_t object) {
  uint32_t* body = recordBody(object, kRectLayout);
  // A missing or unreadable object gives `none` set (the leading 1) and all sizes 0.
  if (body == nullptr) return PixelRect{1, 0, 0, 0, 0};
  return PixelRect{0, static_cast<int32_t>(body[1]), static_cast<int32_t>(body[2]), static_cast<int32_t>(body[3]),
                   static_cast<int32_t>(body[4])};
}

// --- ImageDataInfoReader ---

ImageDataInfoReader::ImageDataInfoReader(uint32_t object) : object(object) {
  // Runs under the VmLock with class loading allowed. There are three paths: an image object with
  // a peer takes its format from the peer; exactly the PixelBuffer class (not a subclass) gets a
  // format built from its size; anything else is described by the language side.
  VmLockGuard vm;
  BridgeClasses classes = bridgeClasses(true);
  ClassRecord* record = ObjectRef(object).classOf();
  // Without a class or the info class, nothing is read and info stays as constructed.
  if (record == nullptr || classes.info == nullptr) return;
  if (isA(record, classes.imageObject)) {
    peer = ObjectRef(object).peerAs<SurfaceBase>(PeerKind::kImage);
    if (peer != nullptr) {
      // The reference taken here is dropped in the destructor.
      peer->addRef();
      peer->getInfo(info);
      return;
    }
  }
  if (record == classes.pixelBuffer) {
    uint32_t* body = recordBody(object, kPixelBufferLayout);
    if (body == nullptr) return;
    auto width = static_cast<int32_t>(body[2]);
    auto height = static_cast<int32_t>(body[3]);
    // A negative size leaves info as constructed; a size of 0 is accepted.
    if (width < 0 || height < 0) return;
    // Image type 2, with int scan lines as long as the width and no colour table.
    info = ImageInfo{width, height, 2, kIntLines, width, nullptr, 0, {1, 1}};
    return;
  }
  describe();
}

ImageDataInfoReader::~ImageDataInfoReader() { dropRefOf(peer); }

// An object that is already an ImageDataInfo is read directly. Otherwise a recycled info instance
// is handed, with the object, to the static toImageDataInfo, and whatever that method returns is
// read.
void ImageDataInfoReader::describe() {
  // Already loaded by the constructor's bridgeClasses(true), so only a lookup is needed.
  ClassRecord* infoClass = findLoadedClass(kInfoClass);
  ClassRecord* record = ObjectRef(object).classOf();
  uint32_t result = 0;
  // Held rather than on the native root stack: the call below lets the
  // VmLock go, and other threads push and pop there meanwhile.
  GlobalRef instance;
  if (isA(record, infoClass)) {
    result = object;
  } else {
    instance.set(takeRecycledInstance(infoClass));
    // With no instance, the format stays unread and described stays false.
    if (instance.handle == 0) return;
    MethodCaller caller;
    caller.isStatic = true;
    if (caller.findInClass(kToInfo, kToInfoDescriptor, infoClass, false) &&
        (caller.method->accessFlags & kAccStatic) != 0) {
      caller.pushWord(object);
      caller.pushWord(instance.handle);
      if (callIntoVm(caller)) result = caller.result[0];
    }
  }
  // The answer must be a record of the info class with an int[] or null
  // in its table field.
  uint32_t* body = isA(ObjectRef(result).classOf(), infoClass) ? recordBody(result, kInfoLayout) : nullptr;
  int32_t tableLength = 0;
  uint32_t* table = body == nullptr ? nullptr : typedArray(body[8], kTypeInt, tableLength);
  // A table field holding anything other than an int[] rejects the whole answer.
  if (body != nullptr && (body[8] == 0 || table != nullptr)) {
    info = ImageInfo{static_cast<int32_t>(body[1]), static_cast<int32_t>(body[2]), static_cast<int32_t>(body[3]),
                     static_cast<int32_t>(body[4]), static_cast<int32_t>(body[5]), nullptr, 0,
                     {static_cast<uint8_t>(body[6] != 0), static_cast<uint8_t>(body[7] != 0)}};
    // Copied so the table outlives later calls that let the VmLock go; colorTable points into
    // colors_ and stays valid as long as this reader.
    colors_.assign(table, table + tableLength);
    info.colorTable = colors_.empty() ? nullptr : colors_.data();
    info.colorCount = static_cast<int32_t>(colors_.size());
    described = true;
    // A size or line length below 0 or a format the conversions do not
    // know makes the data unusable.
    if (info.height < 0 || info.scanLineLength < 0 || scanLineElements(info) < 0) info.imageType = 0;
  }
  // The instance goes back for reuse once its fields have been copied out, whether or not the call
  // succeeded.
  if (instance.handle != 0) recycleInstance(instance.handle);
  instance.clear();
}

// --- JavaImageData ---

JavaImageData::JavaImageData(uint32_t object) {
  // Classes are looked up without loading, so a class not yet loaded leaves its target null, and
  // an object matching none of the targets lands in kMethods.
  VmLockGuard vm;
  object_.set(object);
  BridgeClasses classes = bridgeClasses(false);
  ClassRecord* record = ObjectRef(object).classOf();
  // With no class, kind_ stays kNone, so takesPixels answers false and putPixelRun refuses.
  if (record == nullptr) return;
  if (isA(record, classes.imageObject)) {
    peer_ = ObjectRef(object).peerAs<SurfaceBase>(PeerKind::kImage);
    if (peer_ != nullptr) {
      // Held while a decoder on a worker writes into it, even if the
      // language object lets go of its peer meanwhile.
      peer_->addRef();
      kind_ = Kind::kPeer;
      return;
    }
  }
  // Unlike the reader and ImageDataAccess, this check also accepts subclasses.
  if (isA(record, classes.pixelBuffer)) {
    kind_ = Kind::kPixelBuffer;
  } else if (isA(record, classes.scaler)) {
    kind_ = Kind::kScaler;
  } else {
    kind_ = Kind::kMethods;
  }
}

JavaImageData::~JavaImageData() {
  // The GlobalRefs and callers touch the language side, so they are released under the VmLock.
  VmLockGuard vm;
  object_.clear();
  runArray_.clear();
  setScanLinePixels_.setException(0);
  scanLinesComplete_.setException(0);
  dropRefOf(peer_);
}

bool JavaImageData::putPixelRun(PixelRun& run) {
  // A peer is written without taking the VmLock; only the language-object paths take it.
  if (kind_ == Kind::kPeer) return peer_->putPixelRun(run);
  // Steps below 1 are refused, which lets the column loops assume they only move forward; a run of
  // no pixels succeeds with nothing done.
  if (kind_ == Kind::kNone || run.destStep < 1 || run.sourceStep < 1) return false;
  if (run.count < 1) return true;
  VmLockGuard vm;
  switch (kind_) {
    case Kind::kPixelBuffer: return putIntoPixelBuffer(run);
    case Kind::kScaler: return putIntoScaler(run);
    default: return callSetScanLinePixels(run);
  }
}

bool JavaImageData::takesPixels() {
  if (kind_ == Kind::kPeer) return peer_->takesPixels();
  return kind_ != Kind::kNone;
}

bool JavaImageData::putIntoPixelBuffer(const PixelRun& run) {
  PixelBufferView buffer;
  if (!pixelBufferOf(object_.handle, buffer)) return false;
  // A row outside the buffer is dropped but still counts as success, so the decoder keeps going.
  if (run.y < 0 || run.y >= buffer.rows) return true;
  uint32_t* row = buffer.words + int64_t{run.y} * buffer.width;
  for (int64_t n = 0; n < run.count; ++n) {
    int64_t column = int64_t{run.x} + n * run.destStep;
    // Columns only grow, so the first one past the width ends the run, and negative ones are
    // skipped. Example: x = -2, step 1, count 5, width 2 skips -2 and -1, writes 0 and 1, and
    // stops at 2.
    if (column >= buffer.width) break;
    if (column >= 0) row[column] = run.source[n * run.sourceStep];
  }
  return true;
}

bool JavaImageData::putIntoScaler(const PixelRun& run) {
  uint32_t* body = recordBody(object_.handle, kScalerLayout);
  if (body == nullptr) return false;
  // Set up once, from the first four ints of the sizes array and the opaque bit. A failure is
  // remembered, so later runs fail at once without trying again.
  if (!scaler_.ready() && !scalerFailed_) {
    int32_t length = 0;
    uint32_t* sizes = typedArray(body[2], kTypeInt, length);
    scalerFailed_ = sizes == nullptr || length < 4 ||
                    !scaler_.setUp(static_cast<int32_t>(sizes[0]), static_cast<int32_t>(sizes[1]),
                                   static_cast<int32_t>(sizes[2]), static_cast<int32_t>(sizes[3]),
                                   (body[5] & kOpaqueScaler) != 0);
  }
  if (scalerFailed_) return false;
  // The planes must hold the destination's words: the result, and three
  // sum planes in averaging mode (a null sums field is direct mode).
  int32_t resultLength = 0;
  int32_t sumsLength = 0;
  uint32_t* result = typedArray(body[3], kTypeInt, resultLength);
  uint32_t* sums = typedArray(body[4], kTypeInt, sumsLength);
  // Checked on every run, since language code may replace the planes between runs.
  if (result == nullptr || resultLength < scaler_.planeSize()) return false;
  if (body[4] != 0 && (sums == nullptr || sumsLength < 3 * scaler_.planeSize())) return false;
  scaler_.accumulate(run.y, run.source, run.x, run.destStep, run.sourceStep, run.count, result, sums);
  // Records that the sums hold something for finishScaler to average.
  scalerUsed_ = true;
  return true;
}

bool JavaImageData::callSetScanLinePixels(const PixelRun& run) {
  // The int[] is made or reused before the call is prepared; if either fails, the run is refused.
  uint32_t array = holdArray(runArray_, kTypeInt, run.count);
  if (array == 0 || !prepareInstanceCall(setScanLinePixels_, kSetScanLinePixels, kSetScanLinePixelsDescriptor,
                                         object_.handle)) {
    return false;
  }
  int32_t length = 0;
  uint32_t* words = typedArray(array, kTypeInt, length);
  // Gathers the strided source into packed elements while the VmLock is still held, before
  // callIntoVm lets it go.
  for (int64_t n = 0; n < run.count; ++n) words[n] = run.source[n * run.sourceStep];
  // The seven int arguments, in order: row, array, offset 0 into it, x, destination step, count
  // and a final 1.
  for (uint32_t word : {static_cast<uint32_t>(run.y), array, 0u, static_cast<uint32_t>(run.x),
                        static_cast<uint32_t>(run.destStep), static_cast<uint32_t>(run.count), 1u}) {
    setScanLinePixels_.pushWord(word);
  }
  return callIntoVm(setScanLinePixels_);
}

bool JavaImageData::putRect(const uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (kind_ == Kind::kPeer) return peer_->putRect(pixels, rect, stride);
  // A stride below 1 means rows packed at the rectangle's width.
  if (stride < 1) stride = rect.width;
  if (kind_ == Kind::kPixelBuffer) {
    VmLockGuard vm;
    PixelBufferView buffer;
    if (!pixelBufferOf(object_.handle, buffer)) return false;
    // clipToImage cuts rect to the buffer's width and whole rows and gives the source address of
    // its first kept pixel; null leaves nothing to copy.
    const uint32_t* first = clipToImage(buffer.width, buffer.rows, rect, const_cast<uint32_t*>(pixels), stride);
    for (int32_t i = 0; first != nullptr && i < rect.height; ++i) {
      std::memcpy(buffer.words + int64_t{rect.y + i} * buffer.width + rect.x, first + int64_t{i} * stride,
                  static_cast<size_t>(rect.width) * 4);
    }
    return true;
  }
  PixelRun run;
  // Other kinds get one run per row, each taking the VmLock through putPixelRun; the first refused
  // row ends the copy with false.
  for (int32_t i = 0; i < rect.height; ++i) {
    run.y = rect.y + i;
    run.source = pixels + int64_t{i} * stride;
    run.x = rect.x;
    run.count = rect.width;
    if (!putPixelRun(run)) return false;
  }
  return true;
}

void JavaImageData::rowsComplete() {
  if (kind_ == Kind::kPeer) {
    peer_->rowsComplete();
    return;
  }
  VmLockGuard vm;
  if (kind_ == Kind::kScaler) {
    finishScaler();
    return;
  }
  if (kind_ != Kind::kMethods) return;
  // The method is looked up only once; a class without it leaves the caller's method null, and
  // later calls do nothing.
  if (!completeResolved_) {
    completeResolved_ = true;
    // A class without the method is not called.
    if (!scanLinesComplete_.find(kScanLinesComplete, kNoArguments, object_.handle)) return;
  }
  // prepareInstanceCall also rejects a static method with this name.
  if (scanLinesComplete_.method != nullptr &&
      prepareInstanceCall(scanLinesComplete_, kScanLinesComplete, kNoArguments, object_.handle)) {
    callIntoVm(scanLinesComplete_);
  }
}

void JavaImageData::finishScaler() {
  uint32_t* body = recordBody(object_.handle, kScalerLayout);
  // Nothing to do when the scaler was never set up, for example when no run reached it or setUp
  // failed.
  if (body == nullptr || !scaler_.ready()) return;
  int32_t resultLength = 0;
  int32_t sumsLength = 0;
  uint32_t* result = typedArray(body[3], kTypeInt, resultLength);
  uint32_t* sums = typedArray(body[4], kTypeInt, sumsLength);
  if (result == nullptr || resultLength < scaler_.planeSize()) return;
  // Averaged only when a sums plane of the needed length exists and at least one run was
  // accumulated.
  if (sums != nullptr && sumsLength >= 3 * scaler_.planeSize() && scalerUsed_) scaler_.finish(result, sums);
  // The destination may be language methods, which may move the array:
  // it goes out from a copy.
  std::vector<uint32_t> pixels(result, result + scaler_.planeSize());
  uint32_t destination = body[1];
  // The destination (body[1]) gets its own consumer of whatever kind it is, and the whole scaled
  // picture is written as one rectangle with the destination width as its stride. The sink is
  // released at the end of this scope, while the VmLock is still held.
  JavaImageData sink(destination);
  sink.putRect(pixels.data(), PixelRect{0, 0, 0, scaler_.destinationWidth(), scaler_.destinationHeight()},
               scaler_.destinationWidth());
}

// --- ImageDataAccess ---

ImageDataAccess::ImageDataAccess(uint32_t object) : reader_(object) {
  // pixelBuffer_ selects the direct array path; it needs exactly the PixelBuffer class and no
  // peer.
  VmLockGuard vm;
  ClassRecord* record = ObjectRef(object).classOf();
  pixelBuffer_ = reader_.peer == nullptr && record != nullptr && record == findLoadedClass(kPixelBufferClass);
}

ImageDataAccess::~ImageDataAccess() {
  VmLockGuard vm;
  lineArray_.clear();
  rowArray_.clear();
  for (MethodCaller& caller : callers_) caller.setException(0);
}

bool ImageDataAccess::getInfo(ImageInfo& info) {
  if (reader_.peer != nullptr) return reader_.peer->getInfo(info);
  // A copy whose colorTable still points into the reader's colors_.
  info = reader_.info;
  return reader_.usable();
}

PixelRect ImageDataAccess::storedArea() {
  if (reader_.peer != nullptr) return reader_.peer->storedArea();
  // Objects reached through methods answer whatever the base surface answers.
  if (!pixelBuffer_) return SurfaceBase::storedArea();
  VmLockGuard vm;
  PixelBufferView buffer;
  // A buffer with no whole rows stores nothing, so the answer is an empty rectangle.
  if (!pixelBufferOf(reader_.object, buffer) || buffer.rows < 1) return PixelRect{};
  return PixelRect{0, 0, 0, buffer.width, buffer.rows};
}

bool ImageDataAccess::call(Method method, const std::vector<uint32_t>& words) {
  // callers_ is indexed by Method, and kAccessMethods lists the methods in the same order, so the
  // enum and the table must change together.
  MethodCaller& caller = callers_[method];
  if (!prepareInstanceCall(caller, kAccessMethods[method].name, kAccessMethods[method].descriptor, reader_.object)) {
    return false;
  }
  for (uint32_t word : words) caller.pushWord(word);
  return callIntoVm(caller);
}

bool ImageDataAccess::readPixels(uint32_t* pixels, PixelRect rect, int32_t stride) {
  // A pending exception stops the transfer before any language method can run on top of it.
  if (exceptionPending()) return false;
  if (reader_.peer != nullptr) return reader_.peer->readPixels(pixels, rect, stride);
  return transferPixels(pixels, rect, stride, true);
}

bool ImageDataAccess::writePixels(const uint32_t* pixels, PixelRect rect, int32_t stride) {
  if (exceptionPending()) return false;
  if (reader_.peer != nullptr) return reader_.peer->writePixels(pixels, rect, stride);
  return transferPixels(const_cast<uint32_t*>(pixels), rect, stride, false);
}

bool ImageDataAccess::transferPixels(uint32_t* pixels, PixelRect rect, int32_t stride, bool read) {
  if (stride < 1) stride = rect.width;
  VmLockGuard vm;
  if (pixelBuffer_) {
    PixelBufferView buffer;
    if (!pixelBufferOf(reader_.object, buffer)) return false;
    uint32_t* first = clipToImage(buffer.width, buffer.rows, rect, pixels, stride);
    for (int32_t i = 0; first != nullptr && i < rect.height; ++i) {
      uint32_t* mine = buffer.words + int64_t{rect.y + i} * buffer.width + rect.x;
      uint32_t* theirs = first + int64_t{i} * stride;
      // Between read and write, only the direction of the copy changes.
      std::memcpy(read ? theirs : mine, read ? mine : theirs, static_cast<size_t>(rect.width) * 4);
    }
    return true;
  }
  // The method path needs a known format, because clipping uses its width and height.
  if (reader_.info.imageType == 0) return false;
  uint32_t* first = clipToImage(reader_.info.width, reader_.info.height, rect, pixels, stride);
  for (int32_t i = 0; first != nullptr && i < rect.height; ++i) {
    uint32_t array = holdArray(rowArray_, kTypeInt, rect.width);
    if (array == 0) return false;
    uint32_t* theirs = first + int64_t{i} * stride;
    int32_t length = 0;
    // On a write, the row is filled before the call.
    if (!read) std::memcpy(typedArray(array, kTypeInt, length), theirs, static_cast<size_t>(rect.width) * 4);
    // The words are the array, offset 0, x, this row's y, the width, 1 and the width again, so
    // each call moves exactly one row.
    std::vector<uint32_t> words{array, 0, static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y + i),
                                static_cast<uint32_t>(rect.width), 1, static_cast<uint32_t>(rect.width)};
    if (!call(read ? kGetPixels : kSetPixels, words)) return false;
    // The call let the VmLock go: the array is reached again.
    uint32_t* elements = typedArray(array, kTypeInt, length);
    // On a read, the row is copied out only while the array is still an int[] at least as long as
    // the width.
    if (read && elements != nullptr && length >= rect.width) {
      std::memcpy(theirs, elements, static_cast<size_t>(rect.width) * 4);
    }
  }
  return true;
}

bool ImageDataAccess::readScanLines(void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) {
  if (exceptionPending()) return false;
  if (reader_.peer != nullptr) return reader_.peer->readScanLines(lines, firstRow, rows, lineLength);
  if (pixelBuffer_) return SurfaceBase::readScanLines(lines, firstRow, rows, lineLength);
  return transferScanLines(static_cast<uint8_t*>(lines), firstRow, rows, lineLength, true);
}

bool ImageDataAccess::writeScanLines(const void* lines, int32_t firstRow, int32_t rows, int32_t lineLength) {
  if (exceptionPending()) return false;
  if (reader_.peer != nullptr) return reader_.peer->writeScanLines(lines, firstRow, rows, lineLength);
  if (pixelBuffer_) return SurfaceBase::writeScanLines(lines, firstRow, rows, lineLength);
  return transferScanLines(static_cast<uint8_t*>(const_cast<void*>(lines)), firstRow, rows, lineLength, false);
}

bool ImageDataAccess::transferScanLines(uint8_t* lines, int32_t firstRow, int32_t rows, int32_t lineLength,
                                        bool read) {
  const ImageInfo& info = reader_.info;
  if (info.imageType == 0) return false;
  // A line length below 1 means the object's own line length.
  if (lineLength < 1) lineLength = info.scanLineLength;
  bool ints = info.scanLineType == kIntLines;
  uint32_t typeCode = ints ? kTypeInt : kTypeByte;
  int64_t elementSize = ints ? 4 : 1;
  // Never more than a line of the caller's buffer, however long the
  // object says its lines are.
  int64_t copied = std::min<int64_t>(info.scanLineLength, lineLength);
  VmLockGuard vm;
  for (int32_t i = 0; i < rows; ++i) {
    // Sized to the object's full line, so the method always gets an array as long as it says its
    // lines are.
    uint32_t array = holdArray(lineArray_, typeCode, info.scanLineLength);
    if (array == 0) return false;
    // The caller's lines are lineLength elements apart. Example: with object lines of 100 bytes
    // and a caller length of 80, only the first 80 bytes of each line are copied in or out,
    // starting at offset i*80.
    uint8_t* line = lines + int64_t{i} * lineLength * elementSize;
    int32_t length = 0;
    if (!read) std::memcpy(typedArray(array, typeCode, length), line, static_cast<size_t>(copied * elementSize));
    // Arguments: the row, a row count of 1, the array, offset 0 and the object's line length.
    std::vector<uint32_t> words{static_cast<uint32_t>(firstRow + i), 1, array, 0,
                                static_cast<uint32_t>(info.scanLineLength)};
    if (!call(read ? kGetScanLines : kSetScanLines, words)) return false;
    uint32_t* elements = typedArray(array, typeCode, length);
    if (read && elements != nullptr) {
      // Bounded by both the caller's line and the array's current length.
      std::memcpy(line, elements, static_cast<size_t>(std::min<int64_t>(copied, length) * elementSize));
    }
  }
  return true;
}

}  // namespace ixo
