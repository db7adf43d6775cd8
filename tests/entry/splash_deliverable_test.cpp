// A copy of either deliverable with a splash screen appended to it (a
// configuration and a bitmap in a block of appended data) shows the splash
// while the program starts and closes it when the program's first window
// appears. This test finds both windows from outside, through the
// desktop folder, as any other process of the user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include "../win32/directory_image.h"
#include "../win32/gui/desktop_setting.h"
#include "win32/desktop.h"

namespace {

namespace fs = std::filesystem;

const std::string buildDir = IXO_BUILD_DIR;

// A 24-bit BMP file of one grey.
std::string greyBmp(uint32_t width, uint32_t height) {
  uint32_t stride = (width * 3 + 3) & ~3u;
  std::string bytes(54, '\0');
  auto put = [&bytes](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(10, 54);
  put(14, 40);
  put(18, width);
  put(22, height);
  put(26, 1 | 24 << 16);
  return bytes + std::string(static_cast<size_t>(stride) * height, '\x80');
}

bool waitUntil(const std::function<bool()>& condition) {
  for (int tries = 0; tries < 400; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class SplashDeliverable : public testing::TestWithParam<const char*> {};

TEST_P(SplashDeliverable, ShowsTheSplashUntilTheFirstWindow) {
  DesktopSetting setting("splash");
  const fs::path& work = setting.root();
  const std::string deliverable = GetParam();
  fs::path program = work / deliverable;
  fs::copy_file(buildDir + "/" + deliverable, program);
  std::string payload = directoryImage(
      {{"SPLASHSCREEN/PICTURE", greyBmp(64, 32)}, {"TEXT/CONFIG", "SplashScreenTitle=Starting|SplashScreen=64x32;Picture"}});
  std::ofstream(program, std::ios::binary | std::ios::app) << appendedBlock(payload, fs::file_size(program));
  fs::create_symlink(buildDir + "/ixo.ixo", work / "ixo.ixo");
  std::ofstream(work / "hold") << "";
  std::string desktop = setting.folder();
  std::string command = "cd " + work.string() + " && IXO_HEADLESS=1 IXO_DESKTOP=" + desktop + " ./" + deliverable + " -cp " +
                        buildDir + "/programs WindowSplash >out 2>&1; echo $? >code";
  std::thread run([command] { (void)std::system(command.c_str()); });

  EXPECT_TRUE(waitUntil([] { return FindWindowW(u"IXO_SPLASH", u"Starting") != nullptr; }));
  std::ofstream(work / "go") << "";
  EXPECT_TRUE(waitUntil([] { return FindWindowW(nullptr, u"Splash test") != nullptr; }));
  EXPECT_TRUE(waitUntil([] { return FindWindowW(u"IXO_SPLASH", nullptr) == nullptr; }));
  std::ofstream(work / "done") << "";
  run.join();
  std::ifstream code(work / "code");
  std::ifstream out(work / "out");
  std::string exitCode((std::istreambuf_iterator<char>(code)), {});
  std::string printed((std::istreambuf_iterator<char>(out)), {});
  EXPECT_EQ(exitCode, "0\n");
  EXPECT_EQ(printed, "window painted\nclosed\n");
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, SplashDeliverable, testing::Values("ixow", "ixo"));

}  // namespace
