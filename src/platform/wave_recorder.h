// Sound recording: a WaveRecorder keeps waveIn supplied with empty blocks
// through the service thread of its device half (see wave_device.h) and
// collects what was recorded in its ring, from which the application reads.
// The sound natives drive it through SoundInput.
#pragma once
#include <cstdint>

#include "platform/error_text.h"
#include "platform/ref_object.h"
#include "platform/wave_device.h"

namespace ixo {

// What the sound natives record from.
class SoundInput : public RefObject {
 public:
  // Bytes of one frame.
  virtual int32_t frameSize() = 0;
  // Whole frames recorded and not yet read.
  virtual int32_t availableFrames() = 0;
  // Copies up to `length` bytes of whole frames; the count copied.
  virtual int32_t read(void* data, int32_t length) = 0;
  // 1 finish, 2 pause, 3 resume (recording starts paused), 4 reset, 5 ask
  // whether nothing is left.
  virtual bool control(int32_t code) = 0;
  // In samples; -1 on a device error.
  virtual int64_t position() = 0;
  // Recording has no volume: always -1.
  virtual int32_t volume(int32_t left, int32_t right) = 0;

  // The last failure; guarded by the device's monitor once the input is
  // open.
  ErrorText errorText;
};

class WaveRecorder : public SoundInput, public WaveDevice {
 public:
  // A new recorder (the caller's reference) on the first input device that
  // takes the format, paused; null with the reason in error (the caller's
  // reference; "No available devices." when no device takes the format).
  // `sizes` is as for setupBuffers.
  static WaveRecorder* open(const WaveFormat& format, int32_t* sizes, IoError*& error);

  int32_t frameSize() override { return frameBytes; }
  int32_t availableFrames() override;
  // min(fill, length) rounded down to whole frames (0 for a length of 0 or
  // less), taken from the start of the ring.
  int32_t read(void* data, int32_t length) override;
  // 5: finishing, or nothing recorded left and no block at the device.
  bool control(int32_t code) override;
  int64_t position() override { return shownPosition(); }
  int32_t volume(int32_t /*left*/, int32_t /*right*/) override { return -1; }

  // waveInGetPosition in samples.
  int64_t devicePosition() override;
  // Reset drops what was recorded; a pause has the device return its empty
  // blocks (a reset after the stop), so that none waits at the device.
  void onCommand(int32_t code) override;
  void applyCommand(int32_t code) override;
  RefObject* owner() override { return this; }

  HWAVEIN handle = nullptr;

 protected:
  WaveRecorder() : WaveDevice(true) {}

  bool openAnyDevice(const WAVEFORMATEX& deviceFormat) override;
  bool readyToSubmit() override { return !paused && submitted < bufferBytes; }
  // All the room left becomes one empty block.
  bool submitBlock() override;
  // The block's recorded bytes join the ring.
  void finishBlock(WaveBufferNode* node) override;
  void closeDevice() override { waveInClose(handle); }
};

}  // namespace ixo
