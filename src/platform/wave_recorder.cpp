/*
 * Records sound through waveIn. open builds a paused recorder on the first input device that
 * accepts the format. The service thread's submitBlock hands all the ring's unclaimed room to the
 * device as one empty block, and finishBlock appends what the device recorded at fill. read takes
 * whole frames from the front of the ring under the monitor. submitted counts ring bytes that
 * either hold data or are promised to a block, so fill stays at or below submitted, which stays at
 * or below bufferBytes.
 */
#include "platform/wave_recorder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ixo {

namespace {

// How long a pause waits for the device to return the block it stopped in.
constexpr int64_t stopWaitMillis = 10;

}  // namespace

WaveRecorder* WaveRecorder::open(const WaveFormat& format, int32_t* sizes, IoError*& error) {
  auto* recorder = new WaveRecorder;
  if (recorder->openDevice(format, sizes, recorder->errorText)) {
    error = nullptr;
    return recorder;
  }
  // openDevice failed, so the recorder's error text, or this default when it has none, goes to the
  // caller and the recorder's only reference is dropped.
  error = recorder->errorText.take(u"No available devices.");
  recorder->dropRef();
  return nullptr;
}

bool WaveRecorder::openAnyDevice(const WAVEFORMATEX& deviceFormat) {
  UINT count = waveInGetNumDevs();
  // Device ids are tried from 0 upwards, and the first that accepts the format is kept.
  for (UINT id = 0; id < count; ++id) {
    if (waveInOpen(&handle, id, &deviceFormat, reinterpret_cast<DWORD_PTR>(&waveDeviceCallback), callbackInstance(),
                   CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
      return true;
    }
  }
  return false;
}

int32_t WaveRecorder::availableFrames() {
  DeviceMonitorHold hold(monitor);
  return fill / frameBytes;
}

int32_t WaveRecorder::read(void* data, int32_t length) {
  DeviceMonitorHold hold(monitor);
  if (length <= 0) return 0;
  int32_t count = std::min(fill, length);
  // With fill 10, length 100 and 4-byte frames, 8 bytes are copied and 2 stay.
  count -= count % frameBytes;
  memcpy(data, ring.bytes(), static_cast<size_t>(count));
  // The rest moves to the ring's start, so recorded data always begins at offset 0 for the next
  // read and finishBlock.
  memmove(ring.bytes(), ring.bytes() + count, static_cast<size_t>(fill - count));
  fill -= count;
  submitted -= count;
  monitor.notifyAll();
  return count;
}

bool WaveRecorder::control(int32_t code) {
  if (code != doneQuery) return command(code);
  DeviceMonitorHold hold(monitor);
  return finishing || (fill == 0 && inFlight == 0);
}

int64_t WaveRecorder::devicePosition() {
  MMTIME time = {};
  time.wType = TIME_SAMPLES;
  if (waveInGetPosition(handle, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return -1;
  return time.u.sample;
}

void WaveRecorder::onCommand(int32_t code) {
  if (code == resetControl) {
    // Blocks still at the device stay counted in submitted.
    submitted -= fill;
    fill = 0;
  } else if (code == pauseControl) {
    if (completions == 0) monitor.wait(stopWaitMillis);
    resetRequested = true;
  }
}

void WaveRecorder::applyCommand(int32_t code) {
  if (code == pauseControl) {
    waveInStop(handle);
  } else if (code == resumeControl) {
    waveInStart(handle);
  } else if (code == resetControl) {
    waveInReset(handle);
  }
}

bool WaveRecorder::submitBlock() {
  int32_t n = bufferBytes - submitted;
  WaveBufferNode* node = takeWaveBufferNode();
  if (!node->fill(nullptr, n) || node->prepare(handle, false) != MMSYSERR_NOERROR) {
    submissionFailed(node);
    return false;
  }
  submitted += n;
  ++inFlight;
  // The monitor is let go for the device call; the counts are raised before it and rolled back if
  // it fails.
  monitor.exit();
  MMRESULT result = waveInAddBuffer(handle, &node->header, sizeof(WAVEHDR));
  monitor.enter();
  if (result != MMSYSERR_NOERROR) {
    submitted -= n;
    --inFlight;
    submissionFailed(node);
    return false;
  }
  enqueue(node);
  return true;
}

void WaveRecorder::finishBlock(WaveBufferNode* node) {
  int32_t recorded = static_cast<int32_t>(std::min<DWORD>(node->header.dwBytesRecorded, node->length));
  memcpy(ring.bytes() + fill, node->bytes, static_cast<size_t>(recorded));
  fill += recorded;
  // Room the device left unfilled is no longer promised: a 4096-byte block with 1000 bytes
  // recorded adds 1000 to fill and takes 3096 off submitted.
  submitted -= node->length - recorded;
  assert(fill <= submitted);
  bytesCompleted += recorded;
  --inFlight;
  monitor.notifyAll();
}

}  // namespace ixo
