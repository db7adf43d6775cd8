#include "win32/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/sync.h"
#include "win32/unicode.h"

namespace {

TEST(Win32Com, TheShellLinkIsTheOneClass) {
  // A fresh thread has not initialised COM.
  HRESULT before = S_OK;
  std::thread([&before] {
    void* object = nullptr;
    before = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object);
  }).join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);

  HRESULT first = CoInitialize(nullptr);
  EXPECT_TRUE(first == S_OK || first == S_FALSE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object), S_OK);
  auto* link = static_cast<IShellLinkW*>(object);
  void* other = &object;
  EXPECT_EQ(link->QueryInterface(CLSID_ShellLink, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, &other), S_OK);
  auto* file = static_cast<IPersistFile*>(other);
  EXPECT_EQ(link->SetPath(nullptr), E_POINTER);
  EXPECT_EQ(link->SetDescription(std::u16string(0x10000, u'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(file->Save(u"/no/such/dir/a.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(file->Release(), 1u);
  EXPECT_EQ(link->Release(), 0u);
}

class Win32ShellExecute : public ::testing::Test {
 protected:
  void TearDown() override { win32::setShellOpener(""); }

  ScratchDirectory scratch;
};

// A URL is no file: it goes to the opener as it is.
TEST_F(Win32ShellExecute, AUrlGoesToTheOpener) {
  scratch.write("opener", "#!/bin/sh\nprintf '%s' \"$1\" > url.txt\n");
  chmod(scratch.path("opener").c_str(), 0755);
  win32::setShellOpener(scratch.path("opener"));
  std::u16string directory = scratch.wide();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"https://example.org/a?b=c&d";
  info.lpDirectory = directory.c_str();
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(scratch.read("url.txt"), "https://example.org/a?b=c&d");
}

TEST_F(Win32ShellExecute, RefusesBadRequests) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = 60;
  info.lpFile = u"/bin/true";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof info;
  info.lpFile = u"/no/such/file";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_FNF);
  info.lpFile = u"/bin/true";
  info.lpVerb = u"edit";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
}

}  // namespace
