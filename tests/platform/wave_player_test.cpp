#include "platform/wave_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../win32/scratch_directory.h"
#include "../win32/wave_test_support.h"
#include "thread_test_support.h"

namespace ixo {
namespace {

using namespace wavetest;

std::u16string textOf(const ErrorText& slot) {
  IoError* record = slot.record;
  if (record == nullptr || record->message == nullptr) return u"<none>";
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

// 16-bit mono at 8 kHz: 2-byte frames, 16000 bytes a second.
WaveFormat speechFormat() { return {WAVE_FORMAT_PCM, 1, 8000, 16000, 16, 2, 0}; }

// True once only the caller holds the object: its device has closed and its
// service thread has gone.
bool closedDown(RefObject& object) {
  return eventually([&] {
    EventLockGuard guard(refCountLock());
    return object.count() == 1;
  });
}

class WavePlayerTest : public ::testing::Test {
 protected:
  ~WavePlayerTest() override {
    player->control(WaveDevice::finishControl);
    EXPECT_TRUE(closedDown(*player));
    player->dropRef();
  }
  bool open(int32_t bufferFrames, int32_t periodFrames, const WaveFormat& format = speechFormat()) {
    sizes[0] = bufferFrames;
    sizes[1] = periodFrames;
    return player->open(format, sizes);
  }
  // Closes the device and answers the file it wrote.
  std::string finish() {
    player->control(WaveDevice::finishControl);
    EXPECT_TRUE(closedDown(*player));
    return scratch.read("out.wav");
  }

  ScratchDirectory scratch;
  WaveSettings settings{scratch.path("out.wav"), ""};
  WavePlayer* player = new WavePlayer;
  int32_t sizes[2] = {0, 0};
};

TEST_F(WavePlayerTest, NoDeviceWithoutTheSetting) {
  WaveSettings none("", "");
  EXPECT_FALSE(open(0, 0));
  EXPECT_EQ(textOf(player->errorText), u"No available devices.");
}

TEST_F(WavePlayerTest, PlaysIntoTheWaveFile) {
  ASSERT_TRUE(open(0, 0, {WAVE_FORMAT_PCM, 2, 44100, 176400, 16, 4, 0}));
  EXPECT_EQ(sizes[0], 17640);
  EXPECT_EQ(sizes[1], 4410);
  finish();
  // A fresh player on a small ring: 0.2 s of sound goes through in pieces.
  player->dropRef();
  player = new WavePlayer;
  ASSERT_TRUE(open(400, 100));
  EXPECT_EQ(player->frameSize(), 2);
  std::string sound = pattern(3200);
  for (size_t at = 0; at < sound.size(); at += 500) {
    std::string piece = sound.substr(at, 500);
    ASSERT_TRUE(player->waitForSpace(static_cast<int32_t>(piece.size()) / 2 - 1));
    ASSERT_EQ(player->write(piece.data(), static_cast<int32_t>(piece.size()), false), SoundOutput::writeTaken);
  }
  EXPECT_EQ(player->write(nullptr, 0, true), SoundOutput::writeTaken);
  EXPECT_TRUE(eventually([&] { return player->control(WaveDevice::doneQuery); }));
  EXPECT_EQ(player->position(), 200);

  std::string written = finish();
  ASSERT_EQ(written.size(), 44u + 3200u);
  EXPECT_EQ(written.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(written, 4), 36u + 3200u);
  EXPECT_EQ(written.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(written, 16), 16u);
  EXPECT_EQ(le16(written, 20), WAVE_FORMAT_PCM);
  EXPECT_EQ(le16(written, 22), 1u);
  EXPECT_EQ(le32(written, 24), 8000u);
  EXPECT_EQ(le32(written, 28), 16000u);
  EXPECT_EQ(le16(written, 32), 2u);
  EXPECT_EQ(le16(written, 34), 16u);
  EXPECT_EQ(written.substr(36, 4), "data");
  EXPECT_EQ(le32(written, 40), 3200u);
  EXPECT_EQ(written.substr(44), sound);
}

TEST_F(WavePlayerTest, WriteTakesAllOrNothing) {
  ASSERT_TRUE(open(400, 100));
  ASSERT_TRUE(player->control(WaveDevice::pauseControl));
  std::string sound = pattern(801);
  EXPECT_EQ(player->write(sound.data(), 800, false), SoundOutput::writeTaken);
  EXPECT_EQ(player->freeFrames(), 0);
  EXPECT_EQ(player->write(sound.data(), 2, false), SoundOutput::writeNoRoom);
  // Paused with data that has not been played: not done.
  EXPECT_FALSE(player->control(WaveDevice::doneQuery));
  EXPECT_EQ(player->position(), 0);

  // More than the whole ring could never be taken, however long one waits.
  EXPECT_EQ(player->write(sound.data(), 801, false), SoundOutput::writeTooLarge);
  EXPECT_EQ(textOf(player->errorText), u"Data larger than the sound buffer.");
  player->errorText.setRecord(nullptr);
  EXPECT_FALSE(player->waitForSpace(400));
  EXPECT_EQ(textOf(player->errorText), u"Data larger than the sound buffer.");

  EXPECT_EQ(player->volume(0x1234, 0x20000), static_cast<int32_t>(0xFFFF1234u));
  EXPECT_EQ(player->volume(-1, 5), static_cast<int32_t>(0xFFFF1234u));

  EXPECT_TRUE(player->control(WaveDevice::finishControl));
  EXPECT_EQ(player->write(sound.data(), 2, false), SoundOutput::writeFinishing);
  EXPECT_FALSE(player->waitForSpace(1));
  EXPECT_TRUE(player->control(WaveDevice::doneQuery));
}

TEST_F(WavePlayerTest, ResetDropsWhatWasNotPlayed) {
  ASSERT_TRUE(open(400, 100));
  ASSERT_TRUE(player->control(WaveDevice::pauseControl));
  std::string sound = pattern(800);
  ASSERT_EQ(player->write(sound.data(), 800, false), SoundOutput::writeTaken);
  ASSERT_TRUE(player->control(WaveDevice::resetControl));
  // A reset ends the pause with nothing left to play.
  EXPECT_EQ(player->freeFrames(), 400);
  EXPECT_TRUE(player->control(WaveDevice::doneQuery));
  EXPECT_EQ(player->control(7), false);
  EXPECT_EQ(finish().size(), 44u);
}

TEST_F(WavePlayerTest, ServiceThreadBacksOffWhileTheDeviceRefuses) {
  ASSERT_TRUE(open(400, 100));
  win32::WaveSeams& seams = win32::waveSeams();
  seams.failSubmissions = 1000000;
  int callsBefore = seams.submissionCalls;
  std::string sound = pattern(800);
  ASSERT_EQ(player->write(sound.data(), 800, false), SoundOutput::writeTaken);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int retries = seams.submissionCalls - callsBefore;
  seams.failSubmissions = 0;
  // Waits of 1, 2, 4 ... 100 ms allow about ten tries in that time; a loop
  // that tried again at once would make thousands.
  EXPECT_GE(retries, 2);
  EXPECT_LE(retries, 30);
  EXPECT_FALSE(player->control(WaveDevice::doneQuery));
  // A command wakes the waiting thread, and the block goes through once.
  ASSERT_TRUE(player->control(WaveDevice::resumeControl));
  EXPECT_TRUE(eventually([&] { return player->control(WaveDevice::doneQuery); }));
  EXPECT_EQ(finish().substr(44), sound);
}

}  // namespace
}  // namespace ixo
