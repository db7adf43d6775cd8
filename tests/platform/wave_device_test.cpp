/*
 * Tests how wave devices size their buffers and which formats and buffer sizes they refuse.
 * Requested buffer and period frame counts go through setupBuffers, which writes the chosen counts
 * back into the caller's array and sets byte sizes from the frame size. Each refusal leaves its
 * text in the device's error slot; for a recorder, it goes into an IoError the caller must drop.
 * The last test shows that closeOpenPlayers frees the output device even while a player still
 * holds queued sound. Every player is made with new and released with dropRef.
 */
#include "platform/wave_device.h"

#include <gtest/gtest.h>

#include <string>

#include "../win32/scratch_directory.h"
#include "../win32/wave_test_support.h"
#include "platform/wave_player.h"
#include "platform/wave_recorder.h"
#include "thread_test_support.h"

namespace ixo {
namespace {

std::u16string textOf(IoError* record) {
  if (record == nullptr || record->message == nullptr) return u"<none>";
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

// Block align is channels times bytes per sample, with bits rounded up to whole bytes: 2 channels
// of 12 bits give 2 * 2 = 4. The byte rate is rate * align.
WaveFormat formatOf(int32_t channels, int32_t rate, int32_t bits) {
  int32_t align = channels * ((bits + 7) / 8);
  return {WAVE_FORMAT_PCM, channels, rate, rate * align, bits, align, 0};
}

// The rows show a buffer below its period becoming four periods. For example, 8000 Hz with buffer
// 300 and a default period of 800 expects 3200, and buffer 1000 with period 2000 expects 8000.
TEST(WaveDeviceSizes, FollowTheRequestOrTheDefaults) {
  struct Case {
    int32_t rate, buffer, period, wantBuffer, wantPeriod;
  } cases[] = {
      {44100, 0, 0, 17640, 4410},      // 0.1 s periods, four of them
      {44100, -5, -1, 17640, 4410},    // below 0 asks for the default too
      {8000, 1000, 2000, 8000, 2000},  // a buffer smaller than the period
      {8000, 3000, 500, 3000, 500},
      {8000, 300, 0, 3200, 800},
  };
  for (const Case& c : cases) {
    auto* player = new WavePlayer;
    int32_t sizes[2] = {c.buffer, c.period};
    // Stereo 16-bit gives 4-byte frames, so the expected byte sizes are the frame counts times 4.
    ASSERT_TRUE(player->setupBuffers(formatOf(2, c.rate, 16), sizes, player->errorText));
    EXPECT_EQ(sizes[0], c.wantBuffer) << c.rate << " " << c.buffer << " " << c.period;
    EXPECT_EQ(sizes[1], c.wantPeriod) << c.rate << " " << c.buffer << " " << c.period;
    EXPECT_EQ(player->bufferBytes, c.wantBuffer * 4);
    EXPECT_EQ(player->periodBytes, c.wantPeriod * 4);
    player->dropRef();
  }
}

// Bits round up to whole bytes, so 1 x 12 gives 2. Zero bits, zero channels or negative channels
// give a frame size of 0.
TEST(WaveDeviceSizes, FrameSizes) {
  struct Case {
    int32_t channels, bits, want;
  } cases[] = {{2, 16, 4}, {1, 12, 2}, {1, 8, 1}, {2, 24, 6}, {1, 0, 0}, {0, 16, 0}, {-1, 16, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(waveFrameSize(formatOf(c.channels, 8000, c.bits)), c.want) << c.channels << " x " << c.bits;
  }
}

// Settings name real scratch files for both directions, so these refusals come from the format,
// not from a missing device. Both the player and the recorder must give the same text.
TEST(WaveDeviceSizes, FramesOfNoBytesAreRefusedAtOpen) {
  ScratchDirectory scratch;
  wavetest::WaveSettings settings(scratch.path("out.wav"), scratch.path("in.wav"));
  for (WaveFormat format : {formatOf(1, 8000, 0), formatOf(0, 8000, 16), formatOf(1, 5, 8)}) {
    auto* player = new WavePlayer;
    int32_t sizes[2] = {0, 0};
    EXPECT_FALSE(player->open(format, sizes));
    EXPECT_EQ(textOf(player->errorText.record), u"Invalid audio format.");
    EXPECT_EQ(player->freeFrames(), 0);
    player->dropRef();

    IoError* error = nullptr;
    // The static open answers nullptr on failure and hands back an IoError, which the test drops
    // with dropRefOf.
    EXPECT_EQ(WaveRecorder::open(format, sizes, error), nullptr);
    EXPECT_EQ(textOf(error), u"Invalid audio format.");
    dropRefOf(error);
  }
}

// 0x7FFFFFFF frames of 4 bytes cannot fit in 32 bits, so the request is refused with a text rather
// than sized.
TEST(WaveDeviceSizes, BuffersBeyondTwoGigabytesAreRefused) {
  auto* player = new WavePlayer;
  int32_t sizes[2] = {0x7FFFFFFF, 0};
  EXPECT_FALSE(player->setupBuffers(formatOf(2, 8000, 16), sizes, player->errorText));
  EXPECT_EQ(textOf(player->errorText.record), u"Sound buffer too large.");
  player->dropRef();
}

TEST(WaveDeviceOpenPlayers, ClosingThemAllFreesTheDevice) {
  ScratchDirectory scratch;
  wavetest::WaveSettings settings(scratch.path("out.wav"), "");
  auto* player = new WavePlayer;
  int32_t sizes[2] = {0, 0};
  ASSERT_TRUE(player->open(formatOf(1, 8000, 8), sizes));
  // 3200 one-byte frames at 8000 Hz is 0.4 s, so the player is still busy when closeOpenPlayers
  // runs.
  std::string sound = wavetest::pattern(3200);  // 0.4 s
  ASSERT_EQ(player->write(sound.data(), 3200, false), SoundOutput::writeTaken);
  closeOpenPlayers();
  // The device is free again at once, though the player is still busy.
  WAVEFORMATEX format = wavetest::pcmFormat(1, 8000, 8);
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // The player still finishes and goes.
  player->control(WaveDevice::finishControl);
  // A count of 1 under refCountLock means the service thread and device have let go, and only the
  // test's reference remains.
  EXPECT_TRUE(eventually([&] {
    EventLockGuard guard(refCountLock());
    return player->count() == 1;
  }));
  player->dropRef();
}

}  // namespace
}  // namespace ixo
