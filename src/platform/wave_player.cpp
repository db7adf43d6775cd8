/*
 * Playback half: write copies the caller's bytes into the ring at fill, the service thread hands
 * all bytes between submitted and fill to waveOut as one block, and when the device finishes a
 * block, finishBlock shifts the ring down by its length, which makes room for more writes. Threads
 * waiting for room or for the end of data are woken through the monitor at each of these steps.
 */
#include "platform/wave_player.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ixo {

namespace {

constexpr const WCHAR* tooLargeText = u"Data larger than the sound buffer.";

}  // namespace

bool WavePlayer::open(const WaveFormat& requested, int32_t* sizes) { return openDevice(requested, sizes, errorText); }

bool WavePlayer::openAnyDevice(const WAVEFORMATEX& deviceFormat) {
  UINT count = waveOutGetNumDevs();
  for (UINT id = 0; id < count; ++id) {
    // Device ids are tried in order; the first that accepts the format is kept and recorded as an
    // open player.
    if (waveOutOpen(&handle, id, &deviceFormat, reinterpret_cast<DWORD_PTR>(&waveDeviceCallback), callbackInstance(),
                    CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
      addOpenPlayer(handle);
      return true;
    }
  }
  return false;
}

int32_t WavePlayer::freeFrames() {
  DeviceMonitorHold hold(monitor);
  // A player that never opened has no frames.
  return frameBytes == 0 ? 0 : (bufferBytes - fill) / frameBytes;
}

bool WavePlayer::waitForSpace(int32_t frames) {
  DeviceMonitorHold hold(monitor);
  if (frameBytes == 0 || frames >= bufferFrames) return errorText.setAndReturn(tooLargeText, false);
  while (!finishing && (bufferBytes - fill) / frameBytes <= frames) monitor.wait(-1);
  return !finishing;
}

int32_t WavePlayer::write(const void* data, int32_t length, bool endOfDataFlag) {
  DeviceMonitorHold hold(monitor);
  if (finishing) return writeFinishing;
  // Waiting for room would never help: the caller would retry for ever.
  if (length > bufferBytes) return errorText.setAndReturn(tooLargeText, writeTooLarge);
  // All or nothing: a write that does not fit now takes no bytes, and the caller tries again.
  if (length > bufferBytes - fill) return writeNoRoom;
  if (length > 0) {
    memcpy(ring.bytes() + fill, data, static_cast<size_t>(length));
    fill += length;
  }
  // Set even for an empty write, so the end of data can be marked on its own.
  endOfData = endOfDataFlag;
  monitor.notifyAll();
  return writeTaken;
}

bool WavePlayer::control(int32_t code) {
  if (code != doneQuery) return command(code);
  DeviceMonitorHold hold(monitor);
  // Done when finishing, or when playing with every written byte handed over and returned.
  return finishing || (!paused && submitted == fill && inFlight == 0);
}

int32_t WavePlayer::volume(int32_t left, int32_t right) {
  if (left >= 0 && right >= 0) {
    // Each channel is capped at 0xFFFF, left in the low word and right in the high word; a
    // negative value only reads the volume.
    DWORD word = static_cast<DWORD>(std::min(left, 0xFFFF)) | static_cast<DWORD>(std::min(right, 0xFFFF)) << 16;
    waveOutSetVolume(handle, word);
  }
  DWORD word = 0;
  return waveOutGetVolume(handle, &word) == MMSYSERR_NOERROR ? static_cast<int32_t>(word) : 0;
}

int64_t WavePlayer::devicePosition() {
  MMTIME time = {};
  time.wType = TIME_MS;
  if (waveOutGetPosition(handle, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return -1;
  return time.u.ms;
}

void WavePlayer::applyCommand(int32_t code) {
  if (code == pauseControl) {
    waveOutPause(handle);
  } else if (code == resumeControl) {
    waveOutRestart(handle);
  } else if (code == resetControl) {
    waveOutReset(handle);
  }
}

bool WavePlayer::submitBlock() {
  // All unsent bytes go out as one block; the node holds its own copy, so the ring may move while
  // the device plays it.
  int32_t n = fill - submitted;
  WaveBufferNode* node = takeWaveBufferNode();
  if (!node->fill(ring.bytes() + submitted, n) || node->prepare(handle, true) != MMSYSERR_NOERROR) {
    submissionFailed(node);
    return false;
  }
  // Counted before the monitor is left so that run does not see nothing in flight and close the
  // device during the write. The callback only counts this block's completion, and the node is
  // queued before this thread takes completions again.
  ++inFlight;
  monitor.exit();
  MMRESULT result = waveOutWrite(handle, &node->header, sizeof(WAVEHDR));
  monitor.enter();
  if (result != MMSYSERR_NOERROR) {
    --inFlight;
    submissionFailed(node);
    return false;
  }
  enqueue(node);
  submitted += n;
  assert(submitted <= fill);
  monitor.notifyAll();
  return true;
}

void WavePlayer::finishBlock(WaveBufferNode* node) {
  int32_t n = node->length;
  // The finished block is the oldest one, at the start of the ring. With fill 1000, submitted 600
  // and a 400-byte block: 600 bytes move down, fill becomes 600 and submitted becomes 200.
  memmove(ring.bytes(), ring.bytes() + n, static_cast<size_t>(fill - n));
  fill -= n;
  submitted -= n;
  assert(submitted <= fill);
  bytesCompleted += n;
  --inFlight;
  monitor.notifyAll();
}

void WavePlayer::onIdle() {
  // Once the marked data is all handed over, the flag is cleared and waiters are woken.
  if (endOfData && submitted == fill) {
    endOfData = 0;
    monitor.notifyAll();
  }
}

void WavePlayer::closeDevice() {
  // closeOpenPlayers may have closed the device already.
  if (removeOpenPlayer(handle)) waveOutClose(handle);
}

}  // namespace ixo
