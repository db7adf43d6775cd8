/*
 * Shared machinery for one waveOut or waveIn device: blocks handed to a device come from a
 * process-wide pool of nodes, open output handles sit in a process-wide list, and a WaveDevice
 * sizes its ring, opens a device and runs the service loop. openDevice sets up the buffers, opens
 * a device and starts the task whose thread runs run(). The callback only counts finished blocks
 * through signal, and run takes them, carries out a command posted in pendingCommand, hands blocks
 * over or idles. A command is a handshake: the caller posts a code, the service thread answers
 * commandDone, and the caller puts back noCommand.
 */
#include "platform/wave_device.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ixo {

namespace {

// The free list of buffer nodes, under its own lock.
struct NodePool {
  EventLock lock;
  WaveBufferNode* head = nullptr;
};

NodePool& nodePool() {
  // Allocated once and never deleted, so no static destructor ever runs on the pool.
  static auto* pool = new NodePool;
  return *pool;
}

// The handles of the output devices that are open, under their own lock.
struct OpenPlayers {
  EventLock lock;
  Vector handles;
};

OpenPlayers& openPlayers() {
  static auto* players = new OpenPlayers;
  return *players;
}

constexpr int32_t longestRetryDelay = 100;
// A reset can race with a service thread that hands a block over between the
// reset and the close; a few rounds always win.
constexpr int closeAttempts = 3;

}  // namespace

int32_t waveFrameSize(const WaveFormat& format) {
  if (format.bitsPerSample <= 0 || format.channels <= 0) return 0;
  // Taken in 64 bits so that a huge channel count yields 0 rather than a wrapped size; 12 bits in
  // 2 channels gives (12 + 7) / 8 = 2 bytes, times 2 = 4.
  int64_t size = static_cast<int64_t>((format.bitsPerSample + 7) / 8) * format.channels;
  return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

bool WaveBufferNode::fill(const uint8_t* source, int32_t n) {
  auto* block = static_cast<uint8_t*>(data.reserve(static_cast<uint32_t>(n)));
  if (block == nullptr) return false;
  if (source != nullptr) memcpy(block, source, static_cast<size_t>(n));
  bytes = block;
  length = n;
  // A pooled node still carries the header of its last use, flags included, so the header is
  // cleared before it is pointed at the new block.
  header = {};
  header.lpData = reinterpret_cast<LPSTR>(block);
  header.dwBufferLength = static_cast<DWORD>(n);
  return true;
}

MMRESULT WaveBufferNode::prepare(HANDLE handle, bool output) {
  forOutput = output;
  MMRESULT result = output ? waveOutPrepareHeader(static_cast<HWAVEOUT>(handle), &header, sizeof(WAVEHDR))
                           : waveInPrepareHeader(static_cast<HWAVEIN>(handle), &header, sizeof(WAVEHDR));
  // Only a prepared header records its device, so unprepare skips a header whose prepare failed,
  // and the check in returnWaveBufferNode still holds.
  if (result == MMSYSERR_NOERROR) device = handle;
  return result;
}

void WaveBufferNode::unprepare() {
  if (device == nullptr) return;
  if (forOutput) {
    waveOutUnprepareHeader(static_cast<HWAVEOUT>(device), &header, sizeof(WAVEHDR));
  } else {
    waveInUnprepareHeader(static_cast<HWAVEIN>(device), &header, sizeof(WAVEHDR));
  }
  device = nullptr;
}

WaveBufferNode* takeWaveBufferNode() {
  NodePool& pool = nodePool();
  {
    EventLockGuard guard(pool.lock);
    WaveBufferNode* node = pool.head;
    if (node != nullptr) {
      pool.head = node->next;
      node->next = nullptr;
      return node;
    }
  }
  // The allocation happens after the pool lock is left; the lock guards only the list.
  return new WaveBufferNode;
}

void returnWaveBufferNode(WaveBufferNode* node) {
  assert(node->device == nullptr);
  NodePool& pool = nodePool();
  EventLockGuard guard(pool.lock);
  node->next = pool.head;
  pool.head = node;
}

WaveDevice::~WaveDevice() {
  while (queueHead != nullptr) {
    WaveBufferNode* node = queueHead;
    queueHead = node->next;
    node->next = nullptr;
    node->unprepare();
    returnWaveBufferNode(node);
  }
}

bool WaveDevice::setupBuffers(const WaveFormat& requested, int32_t* sizes, ErrorText& error) {
  format = requested;
  frameBytes = waveFrameSize(format);
  // Sizes are in frames: a period of 0 or less means a tenth of a second, and a buffer smaller
  // than one period means four periods. At 44100 Hz, 16-bit stereo, with sizes {0, 0}: period
  // 4410, buffer 17640, frameBytes 4, a ring of 70560 bytes.
  int64_t period = sizes[1] > 0 ? sizes[1] : format.samplesPerSecond / 10;
  int64_t buffer = sizes[0] >= period ? sizes[0] : 4 * period;
  // A frame of no bytes would divide by zero wherever bytes become frames.
  if (frameBytes == 0 || period <= 0) return error.setAndReturn(u"Invalid audio format.", false);
  // The byte counters are int32, so the ring must fit in one; the product is taken in 64 bits to
  // check that.
  if (buffer * frameBytes > INT32_MAX) return error.setAndReturn(u"Sound buffer too large.", false);
  if (ring.reserve(static_cast<uint32_t>(buffer * frameBytes)) == nullptr) {
    return error.setAndReturn(u"Out of memory.", false);
  }
  periodFrames = static_cast<int32_t>(period);
  bufferFrames = static_cast<int32_t>(buffer);
  sizes[0] = bufferFrames;
  sizes[1] = periodFrames;
  periodBytes = periodFrames * frameBytes;
  bufferBytes = bufferFrames * frameBytes;
  // The counters start from an empty ring, so a device set up again does not carry an earlier
  // run's state.
  fill = submitted = inFlight = completions = 0;
  bytesCompleted = 0;
  retryDelay = 0;
  paused = initialPaused;
  return true;
}

WAVEFORMATEX WaveDevice::deviceFormat() const {
  return {static_cast<WORD>(format.formatTag),       static_cast<WORD>(format.channels),
          static_cast<DWORD>(format.samplesPerSecond), static_cast<DWORD>(format.averageBytesPerSecond),
          static_cast<WORD>(format.blockAlign),      static_cast<WORD>(format.bitsPerSample),
          0};
}

bool WaveDevice::openDevice(const WaveFormat& requested, int32_t* sizes, ErrorText& error) {
  if (!setupBuffers(requested, sizes, error)) return false;
  if (!openAnyDevice(deviceFormat())) return error.setAndReturn(u"No available devices.", false);
  // The device keeps its owner alive until it is closed: the close
  // notification drops this reference.
  owner()->addRef();
  // On failure closeDevice closes the device, and its close notification drops the reference just
  // taken.
  if (startService(error)) return true;
  closeDevice();
  return false;
}

bool WaveDevice::startService(ErrorText& error) {
  auto* task = new WaveDeviceTask(this);
  if (task->start(true)) return true;
  error.setString(systemErrorText(task->attributes.lastError, u"Could not start the sound thread.", -1));
  task->dropRef();
  return false;
}

void WaveDevice::signal() {
  DeviceMonitorHold hold(monitor);
  // Runs on WinMM's callback thread: only the count changes here, and the blocks themselves are
  // handled on the service thread.
  ++completions;
  monitor.notifyAll();
}

void waveDeviceCallback(HANDLE /*device*/, UINT message, DWORD_PTR instance, DWORD_PTR /*param1*/,
                        DWORD_PTR /*param2*/) {
  auto* device = reinterpret_cast<WaveDevice*>(instance);
  if (message == WOM_DONE || message == WIM_DATA) {
    device->signal();
  } else if (message == WOM_CLOSE || message == WIM_CLOSE) {
    // The close notification balances the addRef in openDevice.
    device->owner()->dropRef();
  }
}

void WaveDevice::run() {
  monitor.enter();
  for (;;) {
    // Completions come first each time round, since they free ring space and can make finishing
    // possible. Each step ends with continue because it may have left the monitor, so the state is
    // looked at again from the top.
    finishCompletedBlocks();
    if (!finishing) {
      if (pendingCommand > noCommand) {
        runPendingCommand();
        continue;
      }
      if (readyToSubmit()) {
        if (submitBlock()) retryDelay = 0;
        continue;
      }
      onIdle();
    }
    // Once finishing, no command or block is taken any more; the loop only takes completions until
    // nothing is in flight, then closes the device outside the monitor.
    if (finishing && inFlight == 0) break;
    monitor.wait(-1);
  }
  monitor.exit();
  closeDevice();
}

void WaveDevice::finishCompletedBlocks() {
  while (completions > 0) {
    // Each counted completion takes the oldest queued node, so blocks are treated as finished in
    // the order they were queued.
    WaveBufferNode* node = queueHead;
    // The device reports only blocks it was given, and they are queued
    // before this thread looks at completions again.
    assert(node != nullptr);
    queueHead = node->next;
    if (queueHead == nullptr) queueTail = nullptr;
    node->next = nullptr;
    --completions;
    finishBlock(node);
    assert(inFlight >= 0 && fill >= 0 && submitted >= 0 && fill <= bufferBytes && submitted <= bufferBytes);
    node->unprepare();
    returnWaveBufferNode(node);
  }
}

void WaveDevice::enqueue(WaveBufferNode* node) {
  if (queueTail == nullptr) {
    queueHead = node;
  } else {
    queueTail->next = node;
  }
  queueTail = node;
}

void WaveDevice::submissionFailed(WaveBufferNode* node) {
  node->unprepare();
  returnWaveBufferNode(node);
  // Trying again at once would spin while the device refuses; a command,
  // a write or a completion wakes the wait early.
  retryDelay = retryDelay == 0 ? 1 : std::min(retryDelay * 2, longestRetryDelay);
  monitor.wait(retryDelay);
}

void WaveDevice::runPendingCommand() {
  int32_t code = pendingCommand;
  // Saved while playing so that shownPosition keeps returning it once paused; a code other than
  // pause or resume here is a reset, which also clears the completed count.
  if (!paused) savedPosition = devicePosition();
  if (code == pauseControl) {
    paused = 1;
  } else if (code == resumeControl) {
    paused = 0;
  } else {
    bytesCompleted = 0;
    paused = initialPaused;
  }
  // The monitor is left for the system call because a reset returns blocks through the callback,
  // which needs the monitor. The blocks it returned are then taken before the direction's
  // onCommand sees the state.
  monitor.exit();
  applyCommand(code);
  monitor.enter();
  finishCompletedBlocks();
  onCommand(code);
  // A reset drops what was not handed to the device yet.
  if (code == resetControl) fill = submitted;
  // commandDone releases the caller waiting in command, which then puts back noCommand.
  pendingCommand = commandDone;
  monitor.notifyAll();
  if (resetRequested) {
    resetRequested = false;
    reset();
  }
}

void WaveDevice::reset() {
  // The same state change as a reset command, without the handshake; the caller holds the monitor,
  // which is left around the system call.
  if (!paused) savedPosition = devicePosition();
  paused = initialPaused;
  bytesCompleted = 0;
  monitor.exit();
  applyCommand(resetControl);
  monitor.enter();
}

bool WaveDevice::command(int32_t code) {
  if (code < finishControl || code > resetControl) return false;
  DeviceMonitorHold hold(monitor);
  // Finishing does not go through the service thread: the flag alone ends its loop.
  if (code == finishControl) {
    finishing = 1;
    monitor.notifyAll();
    return true;
  }
  while (pendingCommand != noCommand && !finishing) monitor.wait(-1);
  if (finishing) return true;
  pendingCommand = code;
  monitor.notifyAll();
  while (pendingCommand == code && !finishing) monitor.wait(-1);
  pendingCommand = noCommand;
  monitor.notifyAll();
  return true;
}

int64_t WaveDevice::shownPosition() {
  DeviceMonitorHold hold(monitor);
  return paused ? savedPosition : devicePosition();
}

void addOpenPlayer(HWAVEOUT handle) {
  OpenPlayers& players = openPlayers();
  EventLockGuard guard(players.lock);
  players.handles.add(handle);
}

bool removeOpenPlayer(HWAVEOUT handle) {
  OpenPlayers& players = openPlayers();
  EventLockGuard guard(players.lock);
  // Removal shifts the later handles down and keeps the list's order.
  void** items = players.handles.items();
  void** end = items + players.handles.length;
  void** found = std::find(items, end, handle);
  // The handle is absent when closeOpenPlayers has already closed and dropped it, so the caller
  // must not close it again.
  if (found == end) return false;
  std::copy(found + 1, end, found);
  --players.handles.length;
  return true;
}

void closeOpenPlayers() {
  OpenPlayers& players = openPlayers();
  EventLockGuard guard(players.lock);
  for (int32_t i = 0; i < players.handles.length; ++i) {
    auto handle = static_cast<HWAVEOUT>(players.handles.items()[i]);
    // Blocks still queued would make the close fail: return them first.
    for (int attempt = 0; attempt < closeAttempts; ++attempt) {
      waveOutReset(handle);
      if (waveOutClose(handle) != WAVERR_STILLPLAYING) break;
    }
  }
  // Emptied so that a later removeOpenPlayer finds nothing and closeDevice does not close a handle
  // twice.
  players.handles.length = 0;
}

}  // namespace ixo
