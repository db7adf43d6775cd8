/*
 * Tests the emulated wave devices, which play into and record from WAV files named by
 * WaveSettings. waveOut writes the queued blocks into its file at the format's byte rate. waveIn
 * fills the added buffers from its file's data and pads with silence past the end of the data.
 * Calls records every callback's message, header and thread under a mutex, and waitFor blocks the
 * test until enough callbacks have come. The tests cover callback order, header flags, positions
 * in several units, pause, restart, stop and reset, the RIFF layout written, and refusals of bad
 * formats, flags, handles and files.
 */
#include "win32/wave_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"
#include "wave_test_support.h"
#include "win32/threads.h"

namespace {

using namespace wavetest;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What a device's callback saw, in order.
struct Calls {
  // One callback: its message, the header passed in param1, and the thread it ran on.
  struct Call {
    UINT message;
    WAVEHDR* header;
    DWORD threadId;
  };

  // Has the shape of the device callback. instance carries the Calls pointer given at open, and
  // record appends under the lock and wakes any waitFor.
  static void record(HANDLE /*device*/, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR /*param2*/) {
    auto* calls = reinterpret_cast<Calls*>(instance);
    std::lock_guard<std::mutex> hold(calls->lock);
    calls->seen.push_back({message, reinterpret_cast<WAVEHDR*>(param1), GetCurrentThreadId()});
    calls->changed.notify_all();
  }

  // Waits (at most five seconds) until n calls have come.
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate also covers callbacks that came before the wait and spurious wakeups. False
    // means the five seconds ran out.
    return changed.wait_for(hold, std::chrono::seconds(5), [&] { return seen.size() >= n; });
  }
  std::vector<UINT> messages() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<UINT> result;
    for (const Call& call : seen) result.push_back(call.message);
    return result;
  }
  size_t count() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.size();
  }

  // The address of the static record function, passed to open together with CALLBACK_FUNCTION.
  DWORD_PTR callback() const { return reinterpret_cast<DWORD_PTR>(&Calls::record); }
  DWORD_PTR instance() { return reinterpret_cast<DWORD_PTR>(this); }

  // Guards seen, which the device thread appends to while the test thread reads it.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> seen;
};

// A header over a string's bytes.
WAVEHDR headerOver(std::string& bytes) {
  WAVEHDR header = {};
  header.lpData = bytes.data();
  // The header only points into the string, so the string must outlive the device's use of it. The
  // other fields start at zero.
  header.dwBufferLength = static_cast<DWORD>(bytes.size());
  return header;
}

// Asks for a position in the given unit and reads u.cb for every kind, since the kinds used here
// are DWORD members of the same union.
DWORD positionOf(HWAVEOUT device, UINT kind) {
  MMTIME time = {};
  time.wType = kind;
  EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
  return time.u.cb;
}

DWORD positionOf(HWAVEIN device, UINT kind) {
  MMTIME time = {};
  time.wType = kind;
  EXPECT_EQ(waveInGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
  return time.u.cb;
}

class Win32WaveOut : public ::testing::Test {
 protected:
  // Opens device 0 with the fixture's Calls as its callback. A failed open is recorded, and the
  // pointer, which may still be null, is returned.
  HWAVEOUT open(const WAVEFORMATEX& format) {
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &format, calls.callback(), calls.instance(), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return device;
  }
  // ASSERT in a void helper ends only the helper, not the test.
  void play(HWAVEOUT device, WAVEHDR& header) {
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
  }

  ScratchDirectory scratch;
  std::string file = scratch.path("out.wav");
  // out.wav in the scratch directory is the output and there is no input, so waveOut has exactly
  // one device.
  WaveSettings settings{file, ""};
  Calls calls;
};

TEST(Win32WaveDevices, NoSettingMeansNoDevice) {
  // Both names are empty, so neither kind of device exists.
  WaveSettings settings("", "");
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  WAVEFORMATEX format = pcmFormat(1, 8000, 8);
  HWAVEOUT out = nullptr;
  HWAVEIN in = nullptr;
  EXPECT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(&in, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}

TEST_F(Win32WaveOut, PlaysBlocksAtTheByteRateIntoTheFile) {
  WAVEFORMATEX format = pcmFormat(1, 8000, 16);  // 16000 bytes a second
  // 1600 bytes and then 800, so 2400 bytes are queued in all.
  std::string first = pattern(1600);
  std::string second = pattern(1600).substr(0, 800);
  WAVEHDR one = headerOver(first);
  WAVEHDR two = headerOver(second);
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  HWAVEOUT device = open(format);
  Clock::time_point start = Clock::now();
  play(device, one);
  play(device, two);
  // Three callbacks are expected: the open and one done for each block.
  ASSERT_TRUE(calls.waitFor(3));
  Clock::time_point end = Clock::now();
  // 2400 bytes at 16000 a second are 150 ms of sound.
  EXPECT_GE(end - start, milliseconds(150));
  // A finished block is marked done, stays prepared and is no longer queued.
  EXPECT_EQ(one.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
  // 2400 bytes at 2 bytes a sample are 1200 samples, and 1200 samples at 8000 a second are 150 ms.
  EXPECT_EQ(positionOf(device, TIME_SAMPLES), 1200u);
  EXPECT_EQ(positionOf(device, TIME_MS), 150u);
  MMTIME smpte = {};
  smpte.wType = 8;  // a kind the device does not keep
  // A kind the device does not keep is answered in bytes, with wType changed to TIME_BYTES.
  EXPECT_EQ(waveOutGetPosition(device, &smpte, sizeof(smpte)), MMSYSERR_NOERROR);
  EXPECT_EQ(smpte.wType, TIME_BYTES);
  EXPECT_EQ(smpte.u.cb, 2400u);

  // The header's sizes follow the data before the device is closed.
  std::string written = scratch.read("out.wav");
  // A 44-byte header plus the data. The RIFF size at offset 4 is the file size less 8, and offset
  // 40 holds the data length.
  ASSERT_EQ(written.size(), 44u + 2400u);
  EXPECT_EQ(le32(written, 4), 36u + 2400u);
  EXPECT_EQ(le32(written, 40), 2400u);

  EXPECT_EQ(waveOutUnprepareHeader(device, &one, sizeof(one)), MMSYSERR_NOERROR);
  // Unpreparing clears the prepared flag.
  EXPECT_EQ(one.dwFlags & WHDR_PREPARED, 0u);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(calls.messages(), (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE, WOM_CLOSE}));
  EXPECT_EQ(calls.seen[1].header, &one);
  EXPECT_EQ(calls.seen[2].header, &two);
  // The callbacks run on a device thread, not on the test thread.
  EXPECT_NE(calls.seen[0].threadId, GetCurrentThreadId());

  written = scratch.read("out.wav");
  // The layout is the RIFF tag at 0, its size at 4, WAVE at 8, "fmt " at 12, its length at 16, its
  // 16-byte body at 20, "data" at 36, the data length at 40 and the data from 44.
  EXPECT_EQ(written.substr(0, 16), std::string("RIFF") + written.substr(4, 4) + "WAVEfmt ");
  EXPECT_EQ(written.substr(20, 16), formatChunkBody(format));
  EXPECT_EQ(le32(written, 16), 16u);
  EXPECT_EQ(written.substr(36, 4), "data");
  EXPECT_EQ(written.substr(44), first + second);
}

TEST_F(Win32WaveOut, OddDataGetsAPadByteAtClose) {
  std::string bytes = "abc";
  WAVEHDR header = headerOver(bytes);
  HWAVEOUT device = open(pcmFormat(1, 8000, 8));
  play(device, header);
  ASSERT_TRUE(calls.waitFor(2));
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  std::string written = scratch.read("out.wav");
  // 3 data bytes plus one pad byte make 48. The RIFF size is 48 - 8 = 40, while the data length
  // stays 3.
  ASSERT_EQ(written.size(), 48u);
  EXPECT_EQ(le32(written, 4), 40u);
  EXPECT_EQ(le32(written, 40), 3u);
  EXPECT_EQ(written.substr(44), std::string("abc") + '\0');
}

TEST_F(Win32WaveOut, PauseStopsTheClockAndRestartGoesOn) {
  std::string bytes = pattern(800);  // 100 ms
  WAVEHDR header = headerOver(bytes);
  HWAVEOUT device = open(pcmFormat(1, 8000, 8));
  // Paused before the write, so the block is queued but the clock does not run.
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  play(device, header);
  std::this_thread::sleep_for(milliseconds(150));
  // Only the open callback has come (a loaded machine may deliver it late).
  ASSERT_TRUE(calls.waitFor(1));
  EXPECT_EQ(calls.count(), 1u);
  // Nothing has played during the 150 ms of pause.
  EXPECT_EQ(positionOf(device, TIME_BYTES), 0u);
  EXPECT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(calls.waitFor(2));
  // The restart plays all 800 bytes, and the done callback follows.
  EXPECT_EQ(positionOf(device, TIME_BYTES), 800u);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(Win32WaveOut, ResetReturnsEveryBlockAtOnce) {
  // 8000 bytes at 8000 a second, so three seconds are queued and no block can finish before the
  // reset.
  std::vector<std::string> blocks(3, pattern(8000));  // a second each
  std::vector<WAVEHDR> headers;
  for (std::string& block : blocks) headers.push_back(headerOver(block));
  HWAVEOUT device = open(pcmFormat(1, 8000, 8));
  for (WAVEHDR& header : headers) play(device, header);
  // Close and unprepare are both refused while blocks are still queued.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // The callbacks have run when the reset returns.
  EXPECT_EQ(calls.count(), 4u);
  // Every block is marked done and out of the queue, and the position goes back to 0.
  for (WAVEHDR& header : headers) EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(positionOf(device, TIME_BYTES), 0u);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // Only what was played before the reset reached the file.
  std::string written = scratch.read("out.wav");
  // Less than the first block reached the file.
  ASSERT_LT(written.size(), 44u + 8000u);
  // The data chunk's length, from its header: an odd length is followed by
  // a pad byte that is not data.
  size_t length = static_cast<uint8_t>(written[40]) | static_cast<uint8_t>(written[41]) << 8;
  // Only the low two bytes of the length are read. That is enough, because the file is shorter
  // than 44 + 8000 bytes.
  ASSERT_LE(44u + length, written.size());
  EXPECT_EQ(written.substr(44, length), blocks[0].substr(0, length));
}

TEST_F(Win32WaveOut, RefusesWhatWin32Refuses) {
  std::string bytes = pattern(16);
  WAVEHDR header = headerOver(bytes);
  HWAVEOUT device = open(pcmFormat(2, 8000, 16));
  // A write needs a prepared header.
  EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), WAVERR_UNPREPARED);
  // A header size one byte short is refused.
  EXPECT_EQ(waveOutPrepareHeader(device, &header, sizeof(header) - 1), MMSYSERR_INVALPARAM);

  HWAVEOUT second = nullptr;
  WAVEFORMATEX format = pcmFormat(1, 8000, 8);
  // Only one waveOut device can be open at a time.
  EXPECT_EQ(waveOutOpen(&second, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  // waveIn calls refuse a waveOut handle.
  EXPECT_EQ(waveInStart(reinterpret_cast<HWAVEIN>(device)), MMSYSERR_INVALHANDLE);

  DWORD volume = 0;
  EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
  // The volume starts with every bit set and then keeps whatever value is set.
  EXPECT_EQ(volume, 0xFFFFFFFFu);
  EXPECT_EQ(waveOutSetVolume(device, 0x12345678), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x12345678u);

  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // Every later call refuses a handle that has been closed.
  EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
}

TEST_F(Win32WaveOut, RefusesFormatsAndFlagsItCannotTake) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
  } cases[] = {
      {"not PCM", {3, 1, 8000, 32000, 4, 32, 0}},
      {"no channels", {WAVE_FORMAT_PCM, 0, 8000, 8000, 1, 8, 0}},
      {"no bits", {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 0, 0}},
      {"no rate", {WAVE_FORMAT_PCM, 1, 0, 8000, 1, 8, 0}},
      {"no byte rate", {WAVE_FORMAT_PCM, 1, 8000, 0, 1, 8, 0}},
      {"no block size", {WAVE_FORMAT_PCM, 1, 8000, 8000, 0, 8, 0}},
  };
  // Each format is either not PCM or lacks one required field, and each is refused as a bad
  // format.
  for (const Case& c : cases) {
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT) << c.what;
  }
  WAVEFORMATEX format = pcmFormat(1, 8000, 8);
  HWAVEOUT device = nullptr;
  // An unknown callback flag is refused.
  EXPECT_EQ(waveOutOpen(&device, 0, &format, 0, 0, 0x50000), MMSYSERR_INVALFLAG);
  // Only device 0 exists.
  EXPECT_EQ(waveOutOpen(&device, 1, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // None of the failures kept the device.
  ASSERT_EQ(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

class Win32WaveIn : public ::testing::Test {
 protected:
  // Writes in.wav as a complete WAV file with the given format and data.
  void writeInput(const WAVEFORMATEX& format, const std::string& data) {
    scratch.write("in.wav", waveFile(format, data));
  }
  MMRESULT open(const WAVEFORMATEX& format, HWAVEIN& device) {
    // Returns the result and does not assert, so tests can check refusals.
    return waveInOpen(&device, 0, &format, calls.callback(), calls.instance(), CALLBACK_FUNCTION);
  }
  void add(HWAVEIN device, WAVEHDR& header) {
    ASSERT_EQ(waveInPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &header, sizeof(header)), MMSYSERR_NOERROR);
  }

  ScratchDirectory scratch;
  // There is no output, and in.wav is the input, so waveIn has exactly one device.
  WaveSettings settings{"", scratch.path("in.wav")};
  Calls calls;
};

TEST_F(Win32WaveIn, DeliversTheFileThenSilence) {
  WAVEFORMATEX format = pcmFormat(1, 8000, 8);
  std::string data = pattern(1000);
  writeInput(format, data);
  EXPECT_EQ(waveInGetNumDevs(), 1u);
  HWAVEIN device = nullptr;
  WAVEFORMATEX other = pcmFormat(1, 16000, 8);
  // The file is at 8000 Hz, so opening at 16000 Hz is refused as a bad format.
  EXPECT_EQ(open(other, device), WAVERR_BADFORMAT);
  ASSERT_EQ(open(format, device), MMSYSERR_NOERROR);

  std::string first(800, '\0'), second(800, '\0');
  WAVEHDR one = headerOver(first);
  WAVEHDR two = headerOver(second);
  add(device, one);
  add(device, two);
  // Nothing is recorded before the start.
  std::this_thread::sleep_for(milliseconds(50));
  // Only the open callback has come, because buffers record nothing until waveInStart.
  EXPECT_EQ(calls.count(), 1u);
  EXPECT_EQ(positionOf(device, TIME_SAMPLES), 0u);

  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(calls.waitFor(3));
  EXPECT_EQ(calls.messages(), (std::vector<UINT>{WIM_OPEN, WIM_DATA, WIM_DATA}));
  EXPECT_EQ(one.dwBytesRecorded, 800u);
  EXPECT_EQ(two.dwBytesRecorded, 800u);
  // The 1000 file bytes fill the first buffer and 200 bytes of the second. The other 600 bytes are
  // 0x80, the silence value of 8-bit samples.
  EXPECT_EQ(first + second, data + std::string(600, '\x80'));
  // 1600 bytes of 8-bit mono are 1600 samples.
  EXPECT_EQ(positionOf(device, TIME_SAMPLES), 1600u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(calls.messages().back(), WIM_CLOSE);
}

TEST_F(Win32WaveIn, StopReturnsTheCurrentBlockAndResetTheRest) {
  WAVEFORMATEX format = pcmFormat(1, 8000, 16);
  std::string data = pattern(16000);  // half a second
  writeInput(format, data);
  HWAVEIN device = nullptr;
  ASSERT_EQ(open(format, device), MMSYSERR_NOERROR);
  // Each buffer could hold all 16000 bytes, so only the stop ends the first one.
  std::string first(16000, '\0'), second(16000, '\0');
  WAVEHDR one = headerOver(first);
  WAVEHDR two = headerOver(second);
  add(device, one);
  add(device, two);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  // The stop's callback has run when it returns; the empty block waits.
  ASSERT_EQ(calls.count(), 2u);
  // The partial block comes back with a count above zero, below full, and a whole number of 2-byte
  // samples.
  DWORD recorded = one.dwBytesRecorded;
  EXPECT_GT(recorded, 0u);
  EXPECT_LT(recorded, 16000u);
  EXPECT_EQ(recorded % 2, 0u);
  EXPECT_EQ(first.substr(0, recorded), data.substr(0, recorded));
  EXPECT_EQ(two.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE);
  // The position counts 2-byte samples.
  EXPECT_EQ(positionOf(device, TIME_SAMPLES), recorded / 2);
  // Close is refused while the empty block is still queued.
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);

  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  // The reset returns the queued block empty, its callback has run by the time the reset returns,
  // and the position is set back to 0.
  ASSERT_EQ(calls.count(), 3u);
  EXPECT_EQ(two.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(two.dwBytesRecorded, 0u);
  EXPECT_EQ(positionOf(device, TIME_SAMPLES), 0u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(Win32WaveIn, CorruptFilesFailCleanly) {
  WAVEFORMATEX format = pcmFormat(1, 8000, 8);
  std::string fmt = chunk("fmt ", formatChunkBody(format));
  std::string data = chunk("data", "abcd");
  std::string hugeChunk = "junk";
  // A chunk whose length runs far past the end of the file.
  putLe32(hugeChunk, 0xFFFFFFF0u);
  std::string longFmt = "fmt ";
  // A format chunk that claims 1000 bytes but holds only the 16-byte body.
  putLe32(longFmt, 1000);
  longFmt += formatChunkBody(format);
  WAVEFORMATEX silent = format;
  // A format that is otherwise valid but has zero channels.
  silent.nChannels = 0;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"RIFF only", "RIFF"},
      {"not WAVE", std::string("RIFF\x10\0\0\0AVI ", 12) + fmt + data},
      {"short format chunk", riff(chunk("fmt ", formatChunkBody(format).substr(0, 12)) + data)},
      {"format chunk past the end", riff(longFmt)},
      {"data before format", riff(data + fmt)},
      {"no channels", riff(chunk("fmt ", formatChunkBody(silent)) + data)},
      {"no data chunk", riff(fmt)},
      {"chunk size past the end", riff(fmt + hugeChunk + data)},
  };
  for (const Case& c : cases) {
    scratch.write("in.wav", c.bytes);
    HWAVEIN device = nullptr;
    // Every malformed file makes the open fail with MMSYSERR_ERROR.
    EXPECT_EQ(open(format, device), MMSYSERR_ERROR) << c.what;
  }
  HWAVEIN device = nullptr;
  // A missing input file fails in the same way.
  std::filesystem::remove(scratch.path("in.wav"));
  EXPECT_EQ(open(format, device), MMSYSERR_ERROR);

  // A data chunk cut short is taken as far as the file goes.
  std::string cut = riff(fmt + "data");
  // Adds a data length of 1000 after the tag, although only "xyz" follows.
  putLe32(cut, 1000);
  scratch.write("in.wav", cut + "xyz");
  ASSERT_EQ(open(format, device), MMSYSERR_NOERROR);
  std::string bytes(4, '\0');
  WAVEHDR header = headerOver(bytes);
  add(device, header);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(calls.waitFor(2));
  // Three bytes come from the file, then one byte of 0x80 silence.
  EXPECT_EQ(bytes, "xyz\x80");
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

}  // namespace
