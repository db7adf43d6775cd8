/*
 * Tests that GetVersionExW refuses a null or undersized structure and otherwise reports the NT
 * platform, an empty service-pack string, and major and minor numbers that begin the running
 * kernel's uname release.
 */
#include "win32/version.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "win32/errors.h"

namespace {

TEST(Win32Version, AnswersTheNtPlatformWithTheKernelsNumbers) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVersionExW(nullptr));

  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.szCSDVersion[0], 0);
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  std::string release = system.release;
  // rfind at position 0 tests for a prefix. For example, major 6 and minor 1 must match a release
  // that starts with "6.1".
  EXPECT_EQ(release.rfind(std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion), 0), 0u)
      << release;
}

}  // namespace
