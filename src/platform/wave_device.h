// The device half of sound playback and recording over waveOut and waveIn.
//
// A WaveDevice holds the byte ring between the application and the device,
// the blocks handed to the device, and one service thread (a WaveDeviceTask)
// that moves bytes between the two. WinMM's callback thread only counts
// finished blocks and notifies; everything else happens on the service thread
// or on the caller's. Three kinds of threads meet here, all under the device's
// monitor: the caller (a worker of the sound natives), the service thread and
// the device's callback thread. Calls that may block or call back (waveOutWrite,
// waveInAddBuffer, the commands, the close functions) run outside the monitor,
// so a callback can always take it.
//
// WavePlayer and WaveRecorder (wave_player.h, wave_recorder.h) each embed one
// half and add the direction's own steps.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "platform/task.h"
#include "win32/wave_device.h"

namespace ixo {

// The caller's format record.
struct WaveFormat {
  int32_t formatTag;
  int32_t channels;
  int32_t samplesPerSecond;
  int32_t averageBytesPerSecond;
  int32_t bitsPerSample;
  int32_t blockAlign;
  // The signed and big-endian flags; kept, not used by the devices.
  int32_t sampleFlags;
};

// ((bits + 7) / 8) x channels bytes; 0 for a format without bits or channels.
int32_t waveFrameSize(const WaveFormat& format);

// One block handed to a device, with its own copy of the bytes. Nodes are
// pooled process-wide and never freed.
struct WaveBufferNode {
  // Points the header at the node's data, sized to n bytes (copied from
  // bytes unless null); false when no memory could be had.
  bool fill(const uint8_t* bytes, int32_t n);
  // waveOutPrepareHeader or waveInPrepareHeader; on success the node
  // remembers the device.
  MMRESULT prepare(HANDLE handle, bool output);
  // Unprepares a prepared header; nothing for one that is not.
  void unprepare();

  WAVEHDR header = {};
  // 1 when the header belongs to waveOut, 0 for waveIn.
  uint8_t forOutput = 0;
  // The device while the header is prepared, else null.
  HANDLE device = nullptr;
  ByteBuffer data;
  WaveBufferNode* next = nullptr;
  uint8_t* bytes = nullptr;
  int32_t length = 0;
};

// A node from the pool (a new one when it is empty), and back, unprepared.
WaveBufferNode* takeWaveBufferNode();
void returnWaveBufferNode(WaveBufferNode* node);

// Scoped ownership of a device's monitor.
class DeviceMonitorHold {
 public:
  explicit DeviceMonitorHold(Monitor& monitor) : monitor_(monitor) { monitor_.enter(); }
  ~DeviceMonitorHold() { monitor_.exit(); }
  DeviceMonitorHold(const DeviceMonitorHold&) = delete;
  DeviceMonitorHold& operator=(const DeviceMonitorHold&) = delete;

 private:
  Monitor& monitor_;
};

class WaveDevice {
 public:
  // Control codes of players and recorders.
  enum Control : int32_t { finishControl = 1, pauseControl = 2, resumeControl = 3, resetControl = 4, doneQuery = 5 };
  // A pending command: 0 none, -1 just done (its caller clears it), else the
  // control code being handed to the service thread.
  enum : int32_t { noCommand = 0, commandDone = -1 };

  // A recorder starts paused, a player playing.
  explicit WaveDevice(bool startsPaused) : initialPaused(startsPaused) {}
  // Returns every queued node to the pool, unpreparing prepared headers.
  virtual ~WaveDevice();
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  // The device's own position; -1 when the device reports an error.
  virtual int64_t devicePosition() = 0;
  // The direction's part of a command, under the monitor, after the system
  // call and the blocks it returned.
  virtual void onCommand(int32_t /*code*/) {}
  // The command's system call; called outside the monitor.
  virtual void applyCommand(int32_t code) = 0;
  // The service thread's loop.
  void run();
  // The player or recorder this half belongs to.
  virtual RefObject* owner() = 0;
  // Back to the initial state with the device reset; in the monitor.
  void reset();
  // Sizes in frames from the request (buffer and period, 0 or less for the
  // default, written back), the ring and the counters; false with the
  // reason in `error` for a format without whole frames or sizes that do
  // not fit.
  bool setupBuffers(const WaveFormat& format, int32_t* sizes, ErrorText& error);

  // Sets up the buffers, opens the first device that takes the format and
  // starts the service thread; false with the reason in `error`.
  bool openDevice(const WaveFormat& format, int32_t* sizes, ErrorText& error);
  // The WOM_DONE and WIM_DATA notification: one more block is finished.
  void signal();
  // Codes 1 to 4 (see control of the player and recorder); false for codes
  // it does not know.
  bool command(int32_t code);
  // The position the caller sees: the saved one while paused.
  int64_t shownPosition();

  // The counted blocks of the device that are finished are taken from the
  // queue, accounted for and returned to the pool; in the monitor.
  void finishCompletedBlocks();

  // Guarded by the monitor. Invariants (checked in debug builds where they
  // change): 0 <= fill, submitted <= bufferBytes; a player has submitted <=
  // fill, a recorder fill <= submitted; inFlight counts the queued nodes and
  // the one being handed to the device.
  WaveBufferNode* queueHead = nullptr;
  WaveBufferNode* queueTail = nullptr;
  int32_t inFlight = 0;
  int32_t completions = 0;
  int32_t bufferBytes = 0;
  int32_t periodBytes = 0;
  int32_t frameBytes = 0;
  int32_t fill = 0;
  int32_t submitted = 0;
  ByteBuffer ring;
  Monitor monitor;
  uint8_t finishing = 0;
  uint8_t paused = 0;
  const uint8_t initialPaused;
  int32_t pendingCommand = noCommand;
  int64_t bytesCompleted = 0;
  WaveFormat format = {};
  int64_t savedPosition = 0;
  int32_t bufferFrames = 0;
  int32_t periodFrames = 0;
  // The wait after a block could not be handed to the device, in ms: 0
  // after a success, else doubling from 1 to 100.
  int32_t retryDelay = 0;

 protected:
  // The WAVEFORMATEX of the format record.
  WAVEFORMATEX deviceFormat() const;
  // Opens the first device that takes the format; false when none does.
  virtual bool openAnyDevice(const WAVEFORMATEX& deviceFormat) = 0;
  // The instance data of the device's callback.
  DWORD_PTR callbackInstance() { return reinterpret_cast<DWORD_PTR>(this); }
  // True when the service thread has bytes (player) or room (recorder) to
  // hand to the device.
  virtual bool readyToSubmit() = 0;
  // Hands one block to the device (the system call outside the monitor);
  // false when it failed and nothing was queued.
  virtual bool submitBlock() = 0;
  // Accounts for one finished block, taken from the queue.
  virtual void finishBlock(WaveBufferNode* node) = 0;
  // Nothing to hand over and no command pending.
  virtual void onIdle() {}
  // Closes the device once finishing is done; outside the monitor.
  virtual void closeDevice() = 0;
  // Appends a node that the device has taken.
  void enqueue(WaveBufferNode* node);
  // Returns a node whose submission failed, unpreparing it, and waits
  // before the next try.
  void submissionFailed(WaveBufferNode* node);

  // Set by a recorder's onCommand: reset once the command is done.
  bool resetRequested = false;

 private:
  // Starts the service thread; false with the reason in `error`.
  bool startService(ErrorText& error);
  // Runs the pending command: the flags and saved position, the system call
  // outside the monitor, the returned blocks, the direction's part.
  void runPendingCommand();
};

// The callback given to waveOutOpen and waveInOpen, with the device half as
// instance data.
void waveDeviceCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

// The service thread of one device: holds a counted reference to the owner
// while it runs the half's loop.
class WaveDeviceTask : public Task {
 public:
  explicit WaveDeviceTask(WaveDevice* device) : owner(device->owner()), device(device) { owner->addRef(); }
  ~WaveDeviceTask() override { owner->dropRef(); }
  void run() override { device->run(); }

  RefObject* owner;
  WaveDevice* device;
};

// The output devices that are open, so that the end of a run can close
// them. Guarded by their own lock, taken only briefly.
void addOpenPlayer(HWAVEOUT handle);
// False when the handle was not in the list (closeOpenPlayers took it).
bool removeOpenPlayer(HWAVEOUT handle);
// Resets and closes every output device still in the list and empties it;
// for the program's end.
void closeOpenPlayers();

}  // namespace ixo
