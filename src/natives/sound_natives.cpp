#include "natives/sound_natives.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/wave_player.h"
#include "platform/wave_recorder.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

constexpr WCHAR kCannotDo[] = u"Can't do operation!";
constexpr ByteView kFormatClass = classlib::name("ixo/media/SoundFormat");

// The format object's fields by name, in the order of the format record
// and its size request.
constexpr ByteView kFormatFields[] = {
    classlib::name("format"),        classlib::name("numChannels"),   classlib::name("samplesPerSecond"),
    classlib::name("averageBytesPerSecond"), classlib::name("bitsPerSample"), classlib::name("blockAlignment"),
    classlib::name("signed"),        classlib::name("bigEndian"),     classlib::name("bufferSizeInFrames"),
    classlib::name("periodSizeInFrames"),
};
constexpr int32_t kFormatFieldCount = 10;
constexpr int32_t kSizeFields = 8;

// The field words of the format object, or false when it is not one: only
// the library's own final class is taken, whose fields are all ints and
// booleans, so the sizes can be written back.
bool formatFieldWords(uint32_t object, uint32_t* words[kFormatFieldCount]) {
  ObjectRef format(object);
  ClassRecord* expected = findLoadedClass(kFormatClass);
  if (expected == nullptr || format.classOf() != expected) return false;
  for (int32_t i = 0; i < kFormatFieldCount; ++i) {
    words[i] = format.fieldAddressByName(kFormatFields[i]);
    if (words[i] == nullptr) return false;
  }
  return true;
}

class SoundOpenHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSoundOpenHandlerId;
  SoundOpenHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    if (input) {
      IoError* error = nullptr;
      recorder = WaveRecorder::open(format, sizes, error);
      if (recorder == nullptr) setIOError(withDefault(error, u"Could not create WaveInput"));
      return;
    }
    player = new WavePlayer();
    if (!player->open(format, sizes)) {
      setIOError(player->errorText.take(u"Could not create WaveOutput"));
      player->dropRef();
      player = nullptr;
    }
  }

  // The sizes chosen go back into the format object; the device becomes a
  // peer.
  void storeResult(uint32_t* words) override {
    words[0] = words[1] = 0;
    uint32_t* fields[kFormatFieldCount];
    if (formatFieldWords(formatObject.handle, fields)) {
      *fields[kSizeFields] = static_cast<uint32_t>(sizes[0]);
      *fields[kSizeFields + 1] = static_cast<uint32_t>(sizes[1]);
    }
    RefObject* device = input ? static_cast<RefObject*>(recorder) : static_cast<RefObject*>(player);
    if (device == nullptr) return;
    words[0] = peerTable().add(device, input ? PeerKind::kSoundInput : PeerKind::kSoundOutput);
    if (words[0] != 0) player = nullptr, recorder = nullptr;
  }

  void recycle() override {
    // A device no peer took is finished, which closes it.
    if (player != nullptr) player->control(WaveDevice::finishControl), player->dropRef();
    if (recorder != nullptr) recorder->control(WaveDevice::finishControl), recorder->dropRef();
    player = nullptr;
    recorder = nullptr;
    formatObject.clear();
    NativeCallHandler::recycle();
  }

  bool input = false;
  GlobalRef formatObject;
  WaveFormat format{};
  int32_t sizes[2] = {};
  WavePlayer* player = nullptr;
  WaveRecorder* recorder = nullptr;

 private:
  static IoError* withDefault(IoError* error, const WCHAR* text) {
    if (error != nullptr && error->message != nullptr) return error;
    dropRefOf(error);
    return new IoError(text, -1);
  }
};

// (format object) -> the device's peer id.
template <bool input>
uint32_t nativeSoundOpen(uint32_t* args) {
  uint32_t* fields[kFormatFieldCount];
  if (!formatFieldWords(args[0], fields)) {
    raisePending(kIOException, input ? classlib::name("Could not create WaveInput") : classlib::name("Could not create WaveOutput"));
    return 0;
  }
  auto* handler = takeNativeCallHandler<SoundOpenHandler>();
  handler->input = input;
  auto value = [&](int32_t i) { return static_cast<int32_t>(*fields[i]); };
  handler->format = {value(0), value(1), value(2), value(3), value(4), value(5), (value(6) != 0 ? 1 : 0) | (value(7) != 0 ? 2 : 0)};
  handler->sizes[0] = value(kSizeFields);
  handler->sizes[1] = value(kSizeFields + 1);
  handler->formatObject.set(args[0]);
  return handler->call();
}

// One transfer: a command, a query or data moved to or from the device.
class SoundDataHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSoundDataHandlerId;
  SoundDataHandler() : NativeCallHandler(kPoolId) {}

  void work() override { input ? workInput() : workOutput(); }

  void storeResult(uint32_t* words) override {
    words[0] = static_cast<uint32_t>(result);
    words[1] = 0;
    // Recorded bytes go into the array at the offset checked before the
    // call; the array cannot have changed its length since.
    if (copyBack && result > 0 && array.handle != 0) {
      std::memcpy(ArrayRange(array.handle).data() + offset, data.data, static_cast<size_t>(result));
    }
  }

  void recycle() override {
    if (player != nullptr) player->dropRef();
    if (recorder != nullptr) recorder->dropRef();
    player = nullptr;
    recorder = nullptr;
    array.clear();
    data.length = 0;
    result = -1;
    copyBack = false;
    NativeCallHandler::recycle();
  }

  bool input = false;
  int32_t operation = 0;
  // The device, a counted reference: the one its kind names.
  WavePlayer* player = nullptr;
  WaveRecorder* recorder = nullptr;
  GlobalRef array;
  int32_t offset = 0;
  int32_t count = 0;
  ByteBuffer data;
  int64_t result = -1;
  bool copyBack = false;

 private:
  void workOutput();
  void workInput();
  // The operations players and recorders answer alike; false for others.
  template <class Device>
  bool workShared(Device& device);
  // A command's outcome: 1, or the device's error raised.
  void commandDone(bool done, ErrorText& error, Monitor& monitor) {
    result = 1;
    if (!done) raiseDeviceError(error, monitor);
  }
  // Raises java/io/IOException with the device's recorded text (empty
  // when it has none).
  void raiseDeviceError(ErrorText& error, Monitor& monitor) {
    DeviceMonitorHold hold(monitor);
    setIOError(error.take(u""));
  }
  void unsupported() { setError(kIOException.text, kCannotDo, -1); }
};

// The device's control code of a command operation; 0 for other ones.
int32_t controlOf(int32_t operation) {
  switch (operation) {
    case kSoundFinish:
      return WaveDevice::finishControl;
    case kSoundPause:
      return WaveDevice::pauseControl;
    case kSoundReset:
      return WaveDevice::resetControl;
    case kSoundResume:
      return WaveDevice::resumeControl;
    default:
      return 0;
  }
}

template <class Device>
bool SoundDataHandler::workShared(Device& device) {
  switch (operation) {
    case kSoundPosition:
      result = device.position();
      if (result < 0) raiseDeviceError(device.errorText, device.monitor);
      return true;
    case kSoundFrameSize:
      result = device.frameSize();
      return true;
    case kSoundDone:
      result = device.control(WaveDevice::doneQuery) ? 1 : 0;
      return true;
    default:
      return false;
  }
}

void SoundDataHandler::workOutput() {
  WavePlayer& device = *player;
  if (int32_t control = controlOf(operation)) return commandDone(device.control(control), device.errorText, device.monitor);
  switch (operation) {
    case kSoundData:
    case kSoundLastData:
      result = device.write(data.data, data.length, operation == kSoundLastData);
      if (result < 0) raiseDeviceError(device.errorText, device.monitor);
      return;
    case kSoundVolume:
      result = device.volume(std::min(offset, 0xFFFF), std::min(count, 0xFFFF));
      return;
    case kSoundFrames:
      result = device.freeFrames();
      if (result < 0) raiseDeviceError(device.errorText, device.monitor);
      return;
    case kSoundWaitForSpace:
      result = device.waitForSpace(count) ? 1 : -1;
      return;
    default:
      if (!workShared(device)) unsupported();
      return;
  }
}

void SoundDataHandler::workInput() {
  WaveRecorder& device = *recorder;
  if (int32_t control = controlOf(operation)) return commandDone(device.control(control), device.errorText, device.monitor);
  switch (operation) {
    case kSoundData:
    case kSoundLastData:
      result = device.read(data.data, data.length);
      copyBack = operation == kSoundData;
      return;
    case kSoundVolume:
      result = device.volume(offset, count);
      return;
    case kSoundFrames:
      result = device.availableFrames();
      if (result < 0) raiseDeviceError(device.errorText, device.monitor);
      return;
    default:
      if (!workShared(device)) unsupported();
      return;
  }
}

// (device id, byte[] or null, offset, count, code) -> per operation.
uint32_t nativeSoundTransfer(uint32_t* args) {
  bool input = (args[4] & kSoundInputBit) != 0;
  auto operation = static_cast<int32_t>(args[4] & ~kSoundInputBit);
  RefObject* device = peerTable().acquire(args[0], input ? PeerKind::kSoundInput : PeerKind::kSoundOutput);
  if (device == nullptr) {
    raisePending(kIOException, classlib::name("Can't do operation!"));
    return 0;
  }
  bool moves = operation == kSoundData || operation == kSoundLastData;
  ArrayRange range(args[1], static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]));
  if (moves && args[1] != 0 && !range.check(kTypeByte)) {
    device->dropRef();
    return 0;
  }
  auto* handler = takeNativeCallHandler<SoundDataHandler>();
  handler->input = input;
  handler->operation = operation;
  if (input) {
    handler->recorder = static_cast<WaveRecorder*>(static_cast<SoundInput*>(device));
  } else {
    handler->player = static_cast<WavePlayer*>(static_cast<SoundOutput*>(device));
  }
  handler->offset = range.offset;
  handler->count = range.count;
  if (moves) {
    // Without an array a write has nothing to write, and a read drops what
    // it takes, at most kMaxSoundDiscard bytes.
    int32_t bytes = args[1] != 0 ? range.count : input ? std::clamp(range.count, 0, kMaxSoundDiscard) : 0;
    if (bytes > 0 && handler->data.reserve(static_cast<uint32_t>(bytes)) == nullptr) {
      handler->recycle();
      raisePending(kOutOfMemoryError, ByteView());
      return 0;
    }
    handler->data.length = bytes;
    if (args[1] != 0) {
      handler->array.set(args[1]);
      if (!input) std::memcpy(handler->data.data, range.data() + range.offset, static_cast<size_t>(bytes));
    }
  }
  return handler->call();
}

constexpr std::array<NativeMethodEntry, 3> kRows = {{
    {0x3e178d66, nativeSoundOpen<false>, "(Ljava/lang/Object;)I", kStaticNative},
    {0x1dd66d25, nativeSoundOpen<true>, "(Ljava/lang/Object;)I", kStaticNative},
    {0x3e17334f, nativeSoundTransfer, "(I[BIII)I", kStaticNative},
}};

}  // namespace

NativeRows soundNatives() { return kRows; }

}  // namespace ixo
