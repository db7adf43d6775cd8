/*
 * Tests the COM, ShellExecuteExW and special folder calls. COM must be initialised on each thread
 * before CoCreateInstance works, and the shell link is the only class that can be created.
 * ShellExecuteExW hands URLs to an opener script that tests can set, and it reports bad requests
 * through both GetLastError and hInstApp. SHGetSpecialFolderPathW maps CSIDL values onto HOME and
 * the XDG data variables, which ScopedSettings sets for each test and restores afterwards.
 */
#include "win32/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/process_env.h"
#include "win32/sync.h"
#include "win32/unicode.h"

namespace {

TEST(Win32Com, TheShellLinkIsTheOneClass) {
  // A fresh thread has not initialised COM.
  HRESULT before = S_OK;
  // Runs on a new thread, so the call sees a thread that has never called CoInitialize, whatever
  // the test runner did before.
  std::thread([&before] {
    void* object = nullptr;
    before = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object);
  }).join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);

  HRESULT first = CoInitialize(nullptr);
  // S_FALSE is accepted in case this thread already initialised COM; the second call must return
  // S_FALSE.
  EXPECT_TRUE(first == S_OK || first == S_FALSE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  void* object = nullptr;
  // An interface id passed as a class id is not a registered class, and the out pointer is set to
  // null.
  EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object), S_OK);
  auto* link = static_cast<IShellLinkW*>(object);
  // other is preset to a non-null value, so the test can see that the failed query clears it.
  void* other = &object;
  EXPECT_EQ(link->QueryInterface(CLSID_ShellLink, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, &other), S_OK);
  auto* file = static_cast<IPersistFile*>(other);
  EXPECT_EQ(link->SetPath(nullptr), E_POINTER);
  // 0x10000 characters is one more than the link format's 16-bit counts can hold.
  EXPECT_EQ(link->SetDescription(std::u16string(0x10000, u'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(file->Save(u"/no/such/dir/a.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // After QueryInterface the object holds two references; releasing the IPersistFile leaves one,
  // and releasing the link leaves none.
  EXPECT_EQ(file->Release(), 1u);
  EXPECT_EQ(link->Release(), 0u);
}

class Win32ShellExecute : public ::testing::Test {
 protected:
  // Resets the opener, so one test's script does not carry over into the next.
  void TearDown() override { win32::setShellOpener(""); }

  ScratchDirectory scratch;
};

// A URL is no file: it goes to the opener as it is.
TEST_F(Win32ShellExecute, AUrlGoesToTheOpener) {
  // The script writes its first argument to url.txt in its working directory, which the request
  // sets through lpDirectory.
  scratch.write("opener", "#!/bin/sh\nprintf '%s' \"$1\" > url.txt\n");
  chmod(scratch.path("opener").c_str(), 0755);
  win32::setShellOpener(scratch.path("opener"));
  std::u16string directory = scratch.wide();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  // The ? and & must reach the opener unchanged, as a single argument.
  info.lpFile = u"https://example.org/a?b=c&d";
  info.lpDirectory = directory.c_str();
  ASSERT_TRUE(ShellExecuteExW(&info));
  // An hInstApp value above 32 means success.
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
  ASSERT_NE(info.hProcess, nullptr);
  // Waits up to ten seconds for the script to finish before reading its output.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(scratch.read("url.txt"), "https://example.org/a?b=c&d");
}

TEST_F(Win32ShellExecute, RefusesBadRequests) {
  SHELLEXECUTEINFOW info{};
  // 60 is not the structure's size, so the request is refused as invalid.
  info.cbSize = 60;
  info.lpFile = u"/bin/true";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof info;
  info.lpFile = u"/no/such/file";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The same failure is also reported through hInstApp, as SE_ERR_FNF.
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_FNF);
  info.lpFile = u"/bin/true";
  // An unknown verb fails with no association, even for a file that exists.
  info.lpVerb = u"edit";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
}

// Sets the variables for a test and puts the old values back after it.
class ScopedSettings {
 public:
  // For each name the old value, or the fact that it was unset, is saved before the new value is
  // set; a null value unsets the variable.
  explicit ScopedSettings(std::initializer_list<std::pair<const char*, const char*>> settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
      set(name, value);
    }
  }
  ~ScopedSettings() {
    for (const Saved& saved : saved_) set(saved.name, saved.present ? saved.value.c_str() : nullptr);
  }

 private:
  struct Saved {
    const char* name;
    // present tells an unset variable apart from one set to the empty string.
    bool present;
    std::string value;
  };
  static void set(const char* name, const char* value) {
    // Goes through SetEnvironmentVariableW, so the change reaches the same environment the folder
    // calls read.
    SetEnvironmentVariableW(win32::toUtf16(name).c_str(), value == nullptr ? nullptr : win32::toUtf16(value).c_str());
  }
  std::vector<Saved> saved_;
};

std::string folderPath(int folder) {
  // The preset text shows whether a failed call changed the buffer.
  WCHAR path[MAX_PATH] = u"before";
  // Returns the error code as text on failure, so one string comparison covers both outcomes.
  if (!SHGetSpecialFolderPathW(nullptr, path, folder, FALSE)) return "failed: " + std::to_string(GetLastError());
  return win32::toUtf8(path);
}

TEST(Win32SpecialFolders, MapOntoTheXdgPlaces) {
  ScopedSettings settings({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data/u"}, {"XDG_DATA_DIRS", "/opt/a:/opt/b"}});
  // APPDATA maps to XDG_DATA_HOME and COMMON_APPDATA to the first entry of XDG_DATA_DIRS, and the
  // program and start menu folders add applications to these. The user desktop is HOME/Desktop,
  // and the rest fail with error 2.
  const std::pair<int, std::string> cases[] = {
      {CSIDL_APPDATA, "/data/u"},
      {CSIDL_COMMON_APPDATA, "/opt/a"},
      {CSIDL_PROGRAMS, "/data/u/applications"},
      {CSIDL_STARTMENU, "/data/u/applications"},
      {CSIDL_COMMON_PROGRAMS, "/opt/a/applications"},
      {CSIDL_COMMON_STARTMENU, "/opt/a/applications"},
      {CSIDL_DESKTOPDIRECTORY, "/home/u/Desktop"},
      {CSIDL_COMMON_DESKTOPDIRECTORY, "failed: 2"},
      {5, "failed: 2"},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(folderPath(folder), expected) << folder;
}

TEST(Win32SpecialFolders, RelativeSettingsCountAsUnsetAndAFailureLeavesTheBuffer) {
  // A relative XDG_DATA_HOME falls back to HOME/.local/share, and a relative first XDG_DATA_DIRS
  // entry falls back to /usr/local/share rather than to the later /opt/b.
  ScopedSettings settings({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "share:/opt/b"}});
  EXPECT_EQ(folderPath(CSIDL_APPDATA), "/home/u/.local/share");
  EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA), "/usr/local/share");
  {
    // Without HOME the user folder fails with ERROR_PATH_NOT_FOUND, while the common folder is
    // unaffected.
    ScopedSettings noHome({{"HOME", nullptr}});
    EXPECT_EQ(folderPath(CSIDL_APPDATA), "failed: " + std::to_string(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA), "/usr/local/share");
  }
  // A slash plus MAX_PATH characters is longer than the buffer.
  ScopedSettings deep({{"XDG_DATA_HOME", ("/" + std::string(MAX_PATH, 'x')).c_str()}});
  EXPECT_EQ(folderPath(CSIDL_APPDATA), "failed: " + std::to_string(ERROR_FILENAME_EXCED_RANGE));
  WCHAR path[MAX_PATH] = u"kept";
  // TRUE asks for the folder to be created, but the call still fails and the buffer keeps its
  // text.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE));
  EXPECT_EQ(std::u16string(path), u"kept");
}

}  // namespace
