// Sound playback: a WavePlayer takes samples into its ring, from which the
// service thread of its device half hands them to waveOut as blocks (see
// wave_device.h). The sound natives drive it through SoundOutput.
#pragma once
#include <cstdint>

#include "platform/error_text.h"
#include "platform/ref_object.h"
#include "platform/wave_device.h"

namespace ixo {

// What the sound natives play through.
class SoundOutput : public RefObject {
 public:
  // Results of write.
  enum : int32_t { writeTaken = 1, writeNoRoom = 0, writeFinishing = -1, writeTooLarge = -2 };

  // Bytes of one frame.
  virtual int32_t frameSize() = 0;
  // Frames that fit into the ring now.
  virtual int32_t freeFrames() = 0;
  // Waits until more than `frames` frames are free (true) or the output is
  // finishing (false).
  virtual bool waitForSpace(int32_t frames) = 0;
  // Takes all of the data or nothing; see the result codes.
  virtual int32_t write(const void* data, int32_t length, bool endOfData) = 0;
  // 1 finish, 2 pause, 3 resume, 4 reset, 5 ask whether all is played.
  virtual bool control(int32_t code) = 0;
  // In ms; -1 on a device error.
  virtual int64_t position() = 0;
  // Sets the volume when both halves are 0 or more and answers the volume
  // word (left in the low half), 0 when the device cannot tell.
  virtual int32_t volume(int32_t left, int32_t right) = 0;

  // The last failure; guarded by the device's monitor once the output is
  // open.
  ErrorText errorText;
};

class WavePlayer : public SoundOutput, public WaveDevice {
 public:
  WavePlayer() : WaveDevice(false) {}

  // Opens the player on the first output device that takes the format;
  // false with the reason in errorText ("No available devices." when no
  // device takes it, "Invalid audio format." for a frame of no bytes).
  // `sizes` is as for setupBuffers.
  bool open(const WaveFormat& format, int32_t* sizes);

  int32_t frameSize() override { return frameBytes; }
  // (buffer bytes - fill) / frame size.
  int32_t freeFrames() override;
  // A wait for more frames than the whole ring holds could never end: it
  // answers false at once with the write's error text.
  bool waitForSpace(int32_t frames) override;
  // writeFinishing after control 1; writeTooLarge, with an error text, for
  // more bytes than the whole ring holds (it could never be taken);
  // writeNoRoom, taking nothing, for more bytes than are free; else the
  // bytes are appended (a length of 0 or less appends nothing), the
  // end-of-data flag set to the argument and the service thread woken.
  int32_t write(const void* data, int32_t length, bool endOfData) override;
  // 5: finishing, or not paused with everything in the ring played.
  bool control(int32_t code) override;
  int64_t position() override { return shownPosition(); }
  int32_t volume(int32_t left, int32_t right) override;

  // waveOutGetPosition in ms.
  int64_t devicePosition() override;
  void applyCommand(int32_t code) override;
  RefObject* owner() override { return this; }

  HWAVEOUT handle = nullptr;
  // Set by write; cleared with a notification once everything written has
  // been handed to the device.
  uint8_t endOfData = 0;

 protected:
  bool openAnyDevice(const WAVEFORMATEX& deviceFormat) override;
  bool readyToSubmit() override { return submitted != fill && !paused; }
  // All unsubmitted bytes of the ring become one block.
  bool submitBlock() override;
  // The block's bytes leave the ring.
  void finishBlock(WaveBufferNode* node) override;
  void onIdle() override;
  void closeDevice() override;
};

}  // namespace ixo
