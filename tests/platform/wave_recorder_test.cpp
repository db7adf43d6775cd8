/*
 * Tests WaveRecorder reading sound from an input wave file named through WaveSettings. The fixture
 * writes the file, opens a recorder on it and keeps the IoError that a failed open hands back. A
 * recorder starts paused; resumeControl makes the file's bytes arrive in order through read.
 * pauseControl returns every block from the device and freezes the position, and resetControl
 * drops buffered frames. The fixture's destructor finishes the recorder and waits until only its
 * own reference remains before dropping it.
 */
#include "platform/wave_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "../win32/scratch_directory.h"
#include "../win32/wave_test_support.h"
#include "thread_test_support.h"

namespace ixo {
namespace {

using namespace wavetest;

std::u16string textOf(IoError* record) {
  if (record == nullptr || record->message == nullptr) return u"<none>";
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

// 16-bit stereo at 8 kHz: 4-byte frames, 32000 bytes a second.
WaveFormat stereoFormat() { return {WAVE_FORMAT_PCM, 2, 8000, 32000, 16, 4, 0}; }

class WaveRecorderTest : public ::testing::Test {
 protected:
  // The recorder is null when open failed. Otherwise the test waits for the count to fall to 1, so
  // the service thread is gone before dropRef.
  ~WaveRecorderTest() override {
    if (recorder == nullptr) return;
    recorder->control(WaveDevice::finishControl);
    EXPECT_TRUE(eventually([&] {
      EventLockGuard guard(refCountLock());
      return recorder->count() == 1;
    }));
    recorder->dropRef();
  }
  // Opens a recorder on an input file of the sound with a 50 ms ring.
  void open(const std::string& fileBytes) {
    scratch.write("in.wav", fileBytes);
    // 400 frames of 4 bytes at 8000 Hz is a 50 ms ring, with 200-frame periods.
    int32_t sizes[2] = {400, 200};
    recorder = WaveRecorder::open(stereoFormat(), sizes, error);
  }
  // Reads until n bytes have come (or ten seconds have passed).
  std::string readBytes(size_t n) {
    // Each try asks for at most 1000 bytes and never more than are still wanted. If ten seconds
    // pass first, the shorter string makes the caller's comparison fail.
    std::string bytes;
    char buffer[1000];
    eventually([&] {
      int32_t got = recorder->read(buffer, static_cast<int32_t>(std::min(sizeof(buffer), n - bytes.size())));
      bytes.append(buffer, static_cast<size_t>(got));
      return bytes.size() == n;
    });
    return bytes;
  }
  int32_t inFlight() {
    // inFlight is read under the device monitor because the service thread changes it.
    DeviceMonitorHold hold(recorder->monitor);
    return recorder->inFlight;
  }

  ScratchDirectory scratch;
  WaveSettings settings{"", scratch.path("in.wav")};
  // 6400 bytes at 32000 bytes a second is 0.2 s, which is 1600 frames.
  std::string sound = pattern(6400);  // 0.2 s
  WaveRecorder* recorder = nullptr;
  IoError* error = nullptr;
};

TEST_F(WaveRecorderTest, NoDeviceWithoutAUsableSetting) {
  // A file that is not a wave file is reported the same way as no setting at all.
  open("not a wave file");
  EXPECT_EQ(recorder, nullptr);
  EXPECT_EQ(textOf(error), u"No available devices.");
  dropRefOf(error);

  WaveSettings none("", "");
  int32_t sizes[2] = {0, 0};
  EXPECT_EQ(WaveRecorder::open(stereoFormat(), sizes, error), nullptr);
  EXPECT_EQ(textOf(error), u"No available devices.");
  dropRefOf(error);
}

TEST_F(WaveRecorderTest, RecordsTheFileOnceResumed) {
  open(waveFile(pcmFormat(2, 8000, 16), sound));
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(recorder->frameSize(), 4);
  // A recorder starts paused: nothing arrives until it is resumed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(recorder->availableFrames(), 0);
  EXPECT_EQ(inFlight(), 0);
  EXPECT_TRUE(recorder->control(WaveDevice::doneQuery));

  ASSERT_TRUE(recorder->control(WaveDevice::resumeControl));
  // Three frames are 12 bytes, enough for the 10-byte read below.
  ASSERT_TRUE(eventually([&] { return recorder->availableFrames() >= 3; }));
  char first[10];
  // read takes whole frames only: 10 bytes hold two 4-byte frames, so 8 come back.
  ASSERT_EQ(recorder->read(first, 10), 8);
  EXPECT_EQ(recorder->read(first, 0), 0);
  EXPECT_EQ(std::string(first, 8) + readBytes(sound.size() - 8), sound);
  // 1600 frames is the whole 6400-byte file.
  EXPECT_GE(recorder->position(), 1600);
  // Setting the volume is not supported on a recorder, and it answers -1.
  EXPECT_EQ(recorder->volume(1, 1), -1);
}

TEST_F(WaveRecorderTest, PauseReturnsTheBlocksAndResetDropsTheData) {
  open(waveFile(pcmFormat(2, 8000, 16), sound));
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder->control(WaveDevice::resumeControl));
  ASSERT_TRUE(eventually([&] { return recorder->availableFrames() > 0; }));

  ASSERT_TRUE(recorder->control(WaveDevice::pauseControl));
  // No block waits at the stopped device, and nothing more arrives.
  EXPECT_EQ(inFlight(), 0);
  int32_t frames = recorder->availableFrames();
  int64_t position = recorder->position();
  // Frames are 4 bytes, so this drains exactly what had arrived before the pause.
  std::string kept = readBytes(static_cast<size_t>(frames) * 4);
  EXPECT_EQ(kept, sound.substr(0, kept.size()));
  EXPECT_TRUE(recorder->control(WaveDevice::doneQuery));
  EXPECT_EQ(recorder->position(), position);

  // Recording goes on where it stopped.
  ASSERT_TRUE(recorder->control(WaveDevice::resumeControl));
  ASSERT_TRUE(eventually([&] { return recorder->availableFrames() > 0; }));
  std::string more = readBytes(4);
  // The next frame follows straight on from the last byte kept before the pause.
  EXPECT_EQ(more, sound.substr(kept.size(), 4));
  ASSERT_TRUE(eventually([&] { return recorder->availableFrames() > 0; }));
  // The eventually above ensures there is data for the reset to drop.
  ASSERT_TRUE(recorder->control(WaveDevice::resetControl));
  EXPECT_EQ(recorder->availableFrames(), 0);
  EXPECT_TRUE(recorder->control(WaveDevice::doneQuery));
}

}  // namespace
}  // namespace ixo
