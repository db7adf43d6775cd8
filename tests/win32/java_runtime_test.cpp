#include "win32/java_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "planted_java.h"
#include "registry_scratch.h"
#include "win32/registry.h"
#include "win32/unicode.h"

namespace {

// A string value of a key under HKEY_LOCAL_MACHINE, "(none)" when the key
// or the value is missing.
std::string machineString(const char16_t* path, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(none)";
  char16_t text[512] = {};
  DWORD size = sizeof text - sizeof(char16_t);
  DWORD type = 0;
  LONG code = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS || type != REG_SZ) return "(none)";
  return win32::toUtf8(std::u16string(text));
}

constexpr const char16_t* kRuntimeKey = u"SOFTWARE\\JavaSoft\\Java Runtime Environment";

// The registry answers the keys of a Java installation from the runtime the
// search path finds: its version from the release file, its home two
// levels above the resolved java; without a version, nothing.
TEST(JavaRuntimeTest, TheRegistryAnswersTheRuntimeOnTheSearchPath) {
  ScratchRegistry registry;
  {
    PlantedJava java("IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.9\"\n");
    win32::JavaRuntime runtime;
    ASSERT_TRUE(win32::installedJavaRuntime(runtime));
    EXPECT_EQ(runtime.home, java.home());
    EXPECT_EQ(runtime.version, "17.0.9");
    EXPECT_EQ(machineString(kRuntimeKey, u"CurrentVersion"), "17.0.9");
    EXPECT_EQ(machineString(u"software\\javasoft\\java runtime environment\\17.0.9", u"JavaHome"), java.home());
    EXPECT_EQ(machineString(u"SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8", u"JavaHome"), "(none)");
    EXPECT_EQ(machineString(kRuntimeKey, u"JavaHome"), "(none)");
    // Answers are for reading only.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  }
  {
    PlantedJava java("IMPLEMENTOR=\"x\"\n");
    win32::JavaRuntime runtime;
    EXPECT_FALSE(win32::installedJavaRuntime(runtime));
    EXPECT_EQ(machineString(kRuntimeKey, u"CurrentVersion"), "(none)");
  }
  PlantedJava elsewhere("JAVA_VERSION=\"11\"\n");
  setenv("PATH", "/nonexistent", 1);
  win32::JavaRuntime runtime;
  EXPECT_FALSE(win32::installedJavaRuntime(runtime));
  EXPECT_EQ(machineString(kRuntimeKey, u"CurrentVersion"), "(none)");
}

// A `java` whose home has no version (a wrapper script) is passed over:
// the runtime is the next one on the search path.
TEST(JavaRuntimeTest, AJavaWithoutAVersionIsPassedOver) {
  ScratchRegistry registry;
  PlantedJava java("JAVA_VERSION=\"21.0.1\"\n");
  ScratchDirectory wrapper;
  std::filesystem::create_directories(wrapper.path("bin"));
  wrapper.write("bin/java", "#!/bin/sh\nexec /opt/jdk/bin/java \"$@\"\n");
  std::filesystem::permissions(wrapper.path("bin/java"), std::filesystem::perms::owner_all);
  setenv("PATH", (wrapper.path("bin") + ":" + getenv("PATH")).c_str(), 1);
  win32::JavaRuntime runtime;
  ASSERT_TRUE(win32::installedJavaRuntime(runtime));
  EXPECT_EQ(runtime.home, java.home());
  EXPECT_EQ(runtime.version, "21.0.1");
  EXPECT_EQ(machineString(kRuntimeKey, u"CurrentVersion"), "21.0.1");
}

// A key that the database has answers as it is written.
TEST(JavaRuntimeTest, TheDatabasesOwnKeyComesFirst) {
  ScratchRegistry registry;
  PlantedJava java("JAVA_VERSION=\"17\"\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t version[] = u"1.8";
  ASSERT_EQ(RegSetValueExW(key, u"CurrentVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(machineString(kRuntimeKey, u"CurrentVersion"), "1.8");
}

}  // namespace
