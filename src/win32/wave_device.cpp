#include "win32/wave_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "win32/handle_table.h"
#include "win32/process_env.h"

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;

// The RIFF/WAVE layout of a PCM file as the output device writes it: the
// RIFF header, a 16-byte format chunk and the data chunk's header.
constexpr uint32_t riffSizeOffset = 4;
constexpr uint32_t dataSizeOffset = 40;
constexpr uint32_t waveHeaderSize = 44;
// The RIFF sizes are 32-bit: data beyond this is not written.
constexpr uint64_t maxDataBytes = 0xFFFFFFFFull - (waveHeaderSize - 8) - 1;

// The settings and which devices are open; guarded by the lock.
struct WaveSettings {
  std::mutex lock;
  bool loaded = false;
  std::string outputPath;
  std::string inputPath;
  bool open[2] = {false, false};  // [output]
};

WaveSettings& waveSettings() {
  static auto* settings = new WaveSettings;
  return *settings;
}

std::string settingPath(bool output) {
  WaveSettings& settings = waveSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  if (!settings.loaded) {
    settings.outputPath = environmentValue("IXO_WAVE_OUT");
    settings.inputPath = environmentValue("IXO_WAVE_IN");
    settings.loaded = true;
  }
  return output ? settings.outputPath : settings.inputPath;
}

// Takes the one device of a direction; false when it is open already.
bool claimDevice(bool output) {
  WaveSettings& settings = waveSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  if (settings.open[output]) return false;
  settings.open[output] = true;
  return true;
}

void freeDevice(bool output) {
  WaveSettings& settings = waveSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  settings.open[output] = false;
}

uint32_t readLe32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
uint16_t readLe16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
void writeLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
void writeLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// pread until n bytes or the end; the count read (0 on an error).
size_t readAt(int fd, uint64_t offset, void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = pread(fd, static_cast<uint8_t*>(buffer) + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool writeAt(int fd, uint64_t offset, const void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t put = pwrite(fd, static_cast<const uint8_t*>(buffer) + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool usableFormat(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels != 0 && format.nSamplesPerSec != 0 &&
         format.nAvgBytesPerSec != 0 && format.nBlockAlign != 0 && format.wBitsPerSample != 0;
}

bool sameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
         a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
         a.wBitsPerSample == b.wBitsPerSample;
}

// Where a WAV file's samples lie.
struct WaveData {
  WAVEFORMATEX format = {};
  uint64_t start = 0;
  uint64_t length = 0;
};

// Finds the format and data chunks of a PCM WAV file, every chunk checked
// against the file's size; false for anything else. A data chunk that claims
// more than the file holds is taken as far as the file goes.
bool parseWaveFile(int fd, WaveData& data) {
  struct stat info;
  uint8_t header[16];
  if (fstat(fd, &info) != 0 || readAt(fd, 0, header, 12) != 12) return false;
  if (memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0) return false;
  uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  bool haveFormat = false;
  for (uint64_t offset = 12; offset + 8 <= fileSize;) {
    if (readAt(fd, offset, header, 8) != 8) return false;
    uint32_t size = readLe32(header + 4);
    uint64_t body = offset + 8;
    if (memcmp(header, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > fileSize || readAt(fd, body, header, 16) != 16) return false;
      data.format = {readLe16(header), readLe16(header + 2), readLe32(header + 4), readLe32(header + 8),
                     readLe16(header + 12), readLe16(header + 14), 0};
      if (!usableFormat(data.format)) return false;
      haveFormat = true;
    } else if (memcmp(header, "data", 4) == 0) {
      if (!haveFormat) return false;
      data.start = body;
      data.length = std::min<uint64_t>(size, fileSize - body);
      data.length -= data.length % data.format.nBlockAlign;
      return true;
    }
    offset = body + size + (size & 1);
  }
  return false;
}

struct Notification {
  UINT message;
  WAVEHDR* header;
};

// One open device. Every field below the constants is guarded by lock; the
// device thread and the callers of the wave functions meet only here.
class WaveStream : public KernelObject {
 public:
  WaveStream(bool output, const WAVEFORMATEX& format, WAVECALLBACK callback, DWORD_PTR instance, int fd,
             const WaveData& data)
      : output(output), format(format), callback(callback), instance(instance), fd(fd), data(data),
        running(output) {}

  // The device thread: delivers notifications in order and finishes the
  // front block when its time has come, until the close notification.
  void serve(std::unique_lock<std::mutex>& hold);
  MMRESULT submit(WAVEHDR* header);
  // Pause (false) and restart (true) for output; stop and start for input.
  void setRunning(bool run, std::unique_lock<std::mutex>& hold);
  // Output reset and input reset (all) or input stop (front block only):
  // the front block ends with what it has played or recorded, the others
  // with nothing; each is sent back done.
  void returnBlocks(bool all, std::unique_lock<std::mutex>& hold);
  // Bytes played or recorded since open or the last reset, whole blocks.
  uint64_t position(Clock::time_point now) const;
  void close(std::unique_lock<std::mutex>& hold);
  // Queues a callback for the device thread.
  void notify(UINT message, WAVEHDR* header);

  const bool output;
  const WAVEFORMATEX format;
  const WAVECALLBACK callback;
  const DWORD_PTR instance;
  HANDLE handle = nullptr;
  std::thread::id deviceThread;

  std::mutex lock;
  std::condition_variable changed;
  int fd;
  // Input: the file's samples; output: where the data chunk starts and how
  // long it has grown.
  WaveData data;
  // Input: bytes of the data chunk already delivered.
  uint64_t readOffset = 0;
  std::deque<WAVEHDR*> queue;
  std::deque<Notification> notifications;
  uint64_t notificationsQueued = 0;
  uint64_t notificationsDelivered = 0;
  // Output: not paused; input: started.
  bool running;
  bool closed = false;
  bool ended = false;
  // The clock runs while running with a block queued: the front block has
  // progressed progressBase bytes at clockStart, one byte per 1 / rate s.
  uint64_t doneBytes = 0;
  uint64_t progressBase = 0;
  Clock::time_point clockStart;
  DWORD volume = 0xFFFFFFFF;

 private:
  bool clockRunning() const { return running && !queue.empty(); }
  uint64_t progress(Clock::time_point now) const;
  Clock::time_point frontDeadline() const;
  // Moves n bytes between the header's data and the file (the rest of an
  // input block stays unrecorded), marks the block done and queues its
  // notification.
  void finishBlock(WAVEHDR* header, uint64_t n);
  void appendToFile(const void* bytes, uint64_t n);
  void readFromFile(uint8_t* bytes, uint64_t n);
  // Waits until every queued notification has been delivered, unless the
  // caller is the device thread itself.
  void waitForDelivery(std::unique_lock<std::mutex>& hold);
};

uint64_t WaveStream::progress(Clock::time_point now) const {
  if (!clockRunning()) return progressBase;
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - clockStart).count();
  if (elapsed < 0) elapsed = 0;
  auto played = static_cast<unsigned __int128>(elapsed) * format.nAvgBytesPerSec / 1000000000u;
  return std::min<uint64_t>(queue.front()->dwBufferLength, progressBase + static_cast<uint64_t>(played));
}

Clock::time_point WaveStream::frontDeadline() const {
  uint64_t left = queue.front()->dwBufferLength - progressBase;
  unsigned __int128 rate = format.nAvgBytesPerSec;
  auto nanos = (static_cast<unsigned __int128>(left) * 1000000000u + rate - 1) / rate;
  return clockStart + std::chrono::nanoseconds(static_cast<int64_t>(nanos));
}

uint64_t WaveStream::position(Clock::time_point now) const {
  uint64_t bytes = doneBytes + progress(now);
  return bytes - bytes % format.nBlockAlign;
}

void WaveStream::notify(UINT message, WAVEHDR* header) {
  notifications.push_back({message, header});
  ++notificationsQueued;
  changed.notify_all();
}

void WaveStream::waitForDelivery(std::unique_lock<std::mutex>& hold) {
  if (std::this_thread::get_id() == deviceThread) return;
  uint64_t target = notificationsQueued;
  changed.wait(hold, [&] { return notificationsDelivered >= target; });
}

void WaveStream::appendToFile(const void* bytes, uint64_t n) {
  n = std::min(n, maxDataBytes - data.length);
  if (n == 0 || !writeAt(fd, data.start + data.length, bytes, n)) return;
  data.length += n;
  uint8_t size[4];
  writeLe32(size, static_cast<uint32_t>(data.length + waveHeaderSize - 8));
  writeAt(fd, riffSizeOffset, size, 4);
  writeLe32(size, static_cast<uint32_t>(data.length));
  writeAt(fd, dataSizeOffset, size, 4);
}

void WaveStream::readFromFile(uint8_t* bytes, uint64_t n) {
  uint64_t available = std::min(n, data.length - readOffset);
  uint64_t got = readAt(fd, data.start + readOffset, bytes, available);
  readOffset += available;
  memset(bytes + got, format.wBitsPerSample <= 8 ? 0x80 : 0, n - got);
}

void WaveStream::finishBlock(WAVEHDR* header, uint64_t n) {
  if (output) {
    appendToFile(header->lpData, n);
  } else {
    readFromFile(reinterpret_cast<uint8_t*>(header->lpData), n);
    header->dwBytesRecorded = static_cast<DWORD>(n);
  }
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  notify(output ? WOM_DONE : WIM_DATA, header);
}

void WaveStream::serve(std::unique_lock<std::mutex>& hold) {
  UINT closeMessage = output ? WOM_CLOSE : WIM_CLOSE;
  for (;;) {
    if (!notifications.empty()) {
      Notification next = notifications.front();
      notifications.pop_front();
      hold.unlock();
      if (callback != nullptr) callback(handle, next.message, instance, reinterpret_cast<DWORD_PTR>(next.header), 0);
      hold.lock();
      ++notificationsDelivered;
      if (next.message == closeMessage) ended = true;
      changed.notify_all();
      if (ended) return;
    } else if (!clockRunning()) {
      changed.wait(hold);
    } else if (Clock::time_point deadline = frontDeadline(); Clock::now() < deadline) {
      changed.wait_until(hold, deadline);
    } else {
      WAVEHDR* header = queue.front();
      queue.pop_front();
      doneBytes += header->dwBufferLength;
      finishBlock(header, header->dwBufferLength);
      // The next block starts when this one ended, not when the thread woke,
      // so lateness is made up instead of adding up.
      progressBase = 0;
      clockStart = deadline;
    }
  }
}

MMRESULT WaveStream::submit(WAVEHDR* header) {
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  if (!output) header->dwBytesRecorded = 0;
  if (queue.empty()) {
    progressBase = 0;
    clockStart = Clock::now();
  }
  queue.push_back(header);
  changed.notify_all();
  return MMSYSERR_NOERROR;
}

void WaveStream::setRunning(bool run, std::unique_lock<std::mutex>& hold) {
  if (run == running) return;
  if (run) {
    clockStart = Clock::now();
    running = true;
    changed.notify_all();
  } else if (output) {
    progressBase = progress(Clock::now());
    running = false;
  } else {
    returnBlocks(false, hold);
  }
}

void WaveStream::returnBlocks(bool all, std::unique_lock<std::mutex>& hold) {
  Clock::time_point now = Clock::now();
  if (!queue.empty()) {
    uint64_t partial = progress(now);
    partial -= partial % format.nBlockAlign;
    doneBytes += partial;
    finishBlock(queue.front(), partial);
    queue.pop_front();
  }
  while (all && !queue.empty()) {
    finishBlock(queue.front(), 0);
    queue.pop_front();
  }
  progressBase = 0;
  clockStart = now;
  running = output;
  if (all) doneBytes = 0;
  waitForDelivery(hold);
}

void WaveStream::close(std::unique_lock<std::mutex>& hold) {
  closed = true;
  if (output && (data.length & 1) != 0) {
    // RIFF chunks are padded to an even size; the pad is not data.
    uint8_t pad[5] = {0};
    writeLe32(pad + 1, static_cast<uint32_t>(data.length + 1 + waveHeaderSize - 8));
    writeAt(fd, data.start + data.length, pad, 1);
    writeAt(fd, riffSizeOffset, pad + 1, 4);
  }
  ::close(fd);
  fd = -1;
  freeDevice(output);
  notify(output ? WOM_CLOSE : WIM_CLOSE, nullptr);
  if (std::this_thread::get_id() != deviceThread) changed.wait(hold, [&] { return ended; });
}

// The stream behind a handle of the given direction with its lock held.
// The lock is declared after the reference, so it is let go first: the
// reference may be the stream's last once the handle is closed.
struct LockedStream {
  std::shared_ptr<WaveStream> stream;
  std::unique_lock<std::mutex> hold;
  MMRESULT result = MMSYSERR_INVALHANDLE;
};

// stream is null, with result MMSYSERR_INVALHANDLE, when the handle names
// no open stream of that direction.
LockedStream lockStream(HANDLE handle, bool output) {
  LockedStream locked;
  std::shared_ptr<WaveStream> stream = lookupHandleAs<WaveStream>(handle);
  if (stream == nullptr || stream->output != output) return locked;
  locked.hold = std::unique_lock<std::mutex>(stream->lock);
  if (stream->closed) return locked;
  locked.stream = std::move(stream);
  locked.result = MMSYSERR_NOERROR;
  return locked;
}

// A new output file with the header of an empty data chunk; -1 on failure.
int createWaveFile(const std::string& path, const WAVEFORMATEX& format) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  uint8_t header[waveHeaderSize];
  memcpy(header, "RIFF", 4);
  writeLe32(header + riffSizeOffset, waveHeaderSize - 8);
  memcpy(header + 8, "WAVEfmt ", 8);
  writeLe32(header + 16, 16);
  writeLe16(header + 20, format.wFormatTag);
  writeLe16(header + 22, format.nChannels);
  writeLe32(header + 24, format.nSamplesPerSec);
  writeLe32(header + 28, format.nAvgBytesPerSec);
  writeLe16(header + 32, format.nBlockAlign);
  writeLe16(header + 34, format.wBitsPerSample);
  memcpy(header + 36, "data", 4);
  writeLe32(header + dataSizeOffset, 0);
  if (!writeAt(fd, 0, header, waveHeaderSize)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens the device's file: a new WAV file for output, the configured one
// (which must have the asked format) for input.
MMRESULT openWaveFile(bool output, const WAVEFORMATEX& format, int& fd, WaveData& data) {
  std::string path = settingPath(output);
  if (output) {
    fd = createWaveFile(path, format);
    data.start = waveHeaderSize;
    return fd < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
  }
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MMSYSERR_ERROR;
  MMRESULT result = !parseWaveFile(fd, data)              ? MMSYSERR_ERROR
                    : !sameFormat(data.format, format) ? WAVERR_BADFORMAT
                                                        : MMSYSERR_NOERROR;
  if (result != MMSYSERR_NOERROR) ::close(fd);
  return result;
}

UINT deviceCount(bool output) { return settingPath(output).empty() ? 0 : 1; }

// Registers the stream and starts its thread, which first sends the open
// notification; NOMEM when either cannot be had.
MMRESULT startStream(const std::shared_ptr<WaveStream>& stream, HANDLE& handle) {
  handle = registerHandle(stream);
  if (handle == nullptr) return MMSYSERR_NOMEM;
  std::unique_lock<std::mutex> hold(stream->lock);
  stream->handle = handle;
  stream->notify(stream->output ? WOM_OPEN : WIM_OPEN, nullptr);
  try {
    std::thread worker([stream] {
      std::unique_lock<std::mutex> serving(stream->lock);
      stream->serve(serving);
    });
    stream->deviceThread = worker.get_id();
    worker.detach();
  } catch (const std::system_error&) {
    unregisterHandle(handle);
    return MMSYSERR_NOMEM;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT openDevice(HANDLE* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags, bool output) {
  if (device == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  DWORD callbackType = flags & CALLBACK_TYPEMASK;
  if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  if (deviceId >= deviceCount(output)) return MMSYSERR_BADDEVICEID;
  if (!usableFormat(*format)) return WAVERR_BADFORMAT;
  if (!claimDevice(output)) return MMSYSERR_ALLOCATED;
  int fd = -1;
  WaveData data;
  MMRESULT result = openWaveFile(output, *format, fd, data);
  if (result == MMSYSERR_NOERROR) {
    auto function = callbackType == CALLBACK_FUNCTION ? reinterpret_cast<WAVECALLBACK>(callback) : nullptr;
    auto stream = std::make_shared<WaveStream>(output, *format, function, instance, fd, data);
    result = startStream(stream, *device);
    if (result == MMSYSERR_NOERROR) return result;
    ::close(fd);
  }
  freeDevice(output);
  return result;
}

MMRESULT prepareHeader(HANDLE device, WAVEHDR* header, UINT headerSize, bool output, bool prepare) {
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream == nullptr) return locked.result;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  if (prepare) {
    header->dwFlags |= WHDR_PREPARED;
  } else {
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT submitHeader(HANDLE device, WAVEHDR* header, UINT headerSize, bool output) {
  WaveSeams& seams = waveSeams();
  ++seams.submissionCalls;
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream == nullptr) return locked.result;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  int failures = seams.failSubmissions.load();
  while (failures > 0 && !seams.failSubmissions.compare_exchange_weak(failures, failures - 1)) {
  }
  return failures > 0 ? MMSYSERR_NOMEM : stream->submit(header);
}

MMRESULT setRunning(HANDLE device, bool output, bool run) {
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream != nullptr) stream->setRunning(run, locked.hold);
  return locked.result;
}

MMRESULT resetDevice(HANDLE device, bool output) {
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream != nullptr) stream->returnBlocks(true, locked.hold);
  return locked.result;
}

MMRESULT closeDevice(HANDLE device, bool output) {
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream == nullptr) return locked.result;
  if (!stream->queue.empty()) return WAVERR_STILLPLAYING;
  unregisterHandle(device);
  stream->close(locked.hold);
  return MMSYSERR_NOERROR;
}

MMRESULT getPosition(HANDLE device, MMTIME* time, UINT timeSize, bool output) {
  LockedStream locked = lockStream(device, output);
  WaveStream* stream = locked.stream.get();
  if (stream == nullptr) return locked.result;
  if (time == nullptr || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  uint64_t bytes = stream->position(Clock::now());
  if (time->wType == TIME_MS) {
    time->u.ms = static_cast<DWORD>(bytes * 1000 / stream->format.nAvgBytesPerSec);
  } else if (time->wType == TIME_SAMPLES) {
    time->u.sample = static_cast<DWORD>(bytes / stream->format.nBlockAlign);
  } else {
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(bytes);
  }
  return MMSYSERR_NOERROR;
}

HANDLE plain(HWAVEOUT device) { return reinterpret_cast<HANDLE>(device); }
HANDLE plain(HWAVEIN device) { return reinterpret_cast<HANDLE>(device); }

}  // namespace

void reloadWaveSettings() {
  WaveSettings& settings = waveSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  settings.loaded = false;
}

WaveSeams& waveSeams() {
  static auto* seams = new WaveSeams;
  return *seams;
}

}  // namespace win32

using namespace win32;

UINT waveOutGetNumDevs() { return deviceCount(true); }

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  HANDLE handle = nullptr;
  MMRESULT result = openDevice(&handle, deviceId, format, callback, instance, flags, true);
  if (result == MMSYSERR_NOERROR) *device = reinterpret_cast<HWAVEOUT>(handle);
  return result;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  return prepareHeader(plain(device), header, headerSize, true, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  return prepareHeader(plain(device), header, headerSize, true, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
  return submitHeader(plain(device), header, headerSize, true);
}

MMRESULT waveOutPause(HWAVEOUT device) { return setRunning(plain(device), true, false); }
MMRESULT waveOutRestart(HWAVEOUT device) { return setRunning(plain(device), true, true); }
MMRESULT waveOutReset(HWAVEOUT device) { return resetDevice(plain(device), true); }
MMRESULT waveOutClose(HWAVEOUT device) { return closeDevice(plain(device), true); }

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize) {
  return getPosition(plain(device), time, timeSize, true);
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  LockedStream locked = lockStream(plain(device), true);
  WaveStream* stream = locked.stream.get();
  if (stream != nullptr) stream->volume = volume;
  return locked.result;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume) {
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  LockedStream locked = lockStream(plain(device), true);
  WaveStream* stream = locked.stream.get();
  if (stream != nullptr) *volume = stream->volume;
  return locked.result;
}

UINT waveInGetNumDevs() { return deviceCount(false); }

MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  HANDLE handle = nullptr;
  MMRESULT result = openDevice(&handle, deviceId, format, callback, instance, flags, false);
  if (result == MMSYSERR_NOERROR) *device = reinterpret_cast<HWAVEIN>(handle);
  return result;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize) {
  return prepareHeader(plain(device), header, headerSize, false, true);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize) {
  return prepareHeader(plain(device), header, headerSize, false, false);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize) {
  return submitHeader(plain(device), header, headerSize, false);
}

MMRESULT waveInStart(HWAVEIN device) { return setRunning(plain(device), false, true); }
MMRESULT waveInStop(HWAVEIN device) { return setRunning(plain(device), false, false); }
MMRESULT waveInReset(HWAVEIN device) { return resetDevice(plain(device), false); }
MMRESULT waveInClose(HWAVEIN device) { return closeDevice(plain(device), false); }

MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT timeSize) {
  return getPosition(plain(device), time, timeSize, false);
}
