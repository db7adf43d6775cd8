/*
 * Tests how CreateFileW enforces share modes between open handles to one file, using a fixture
 * that writes "contents" to f in a scratch directory. A second open must allow for what the first
 * one is doing and must share what the first one does. A refused open leaves the file untouched,
 * and closing the handle releases its claim. The check follows the inode across hard links and
 * also covers files created by the open.
 */
#include "win32/share_modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/files.h"

namespace {

class Win32ShareModes : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(scratch.path("f")) << "contents"; }
  HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(scratch.wide(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  std::string contents() {
    std::ifstream in(scratch.path("f"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScratchDirectory scratch;
};

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

TEST_F(Win32ShareModes, ASecondOpenMustFitTheFirstBothWays) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  };
  // A case opens only if the second handle's access fits the first's share mode and the first's
  // access fits the second's; for example, R/SR followed by R|W/0 fails because the first handle
  // shares no writing.
  const Case cases[] = {
      {R, SR, R, SR, true},           // readers sharing reading
      {R, SR, R | W, 0, false},       // the first does not share writing
      {R | W, 0, R, SR, false},       // nor does this one share reading
      {R, SR | SW, W, SR, true},      // a writer among readers that share writing
      {W, SW, R, SW, false},          // the writer does not share reading
      {W, SR | SW, R, SR, false},     // the reader refuses the writer that is there
      {0, 0, R | W, 0, true},         // opens without data access neither check nor count
      {R | W, 0, 0, 0, true},
      {GENERIC_ALL, SR, R, SR, false},  // GENERIC_ALL writes too
  };
  // Each case closes both its handles before the next case starts, so claims never carry over.
  for (const Case& c : cases) {
    HANDLE first = open("f", c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = open("f", c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << c.firstAccess << "/" << c.firstShare << " then "
                                                        << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE) {
      // Every refused open sets ERROR_SHARING_VIOLATION.
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
  }
}

TEST_F(Win32ShareModes, ARefusedOpenChangesNothingAndClosingFreesTheFile) {
  HANDLE reader = open("f", R, SR);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would truncate the file, but the sharing check refuses it first, so the text
  // survives.
  EXPECT_EQ(open("f", W, SR, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(contents(), "contents");
  CloseHandle(reader);
  // Once the reader is closed, the same kind of open succeeds and truncates the file.
  HANDLE writer = open("f", W, 0, CREATE_ALWAYS);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(contents(), "");
  CloseHandle(writer);
}

TEST_F(Win32ShareModes, TheFileIsKnownByItsInodeUnderEveryName) {
  // g becomes a second name for f's inode.
  ASSERT_EQ(link(scratch.path("f").c_str(), scratch.path("g").c_str()), 0);
  HANDLE exclusive = open("f", R | W, 0);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // Even a fully sharing reader is refused through the other name, because the exclusive holder
  // shares nothing.
  EXPECT_EQ(open("g", R, SR | SW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A file made new is claimed as well.
  HANDLE fresh = open("new", R | W, 0, CREATE_NEW);
  ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
  // The handle from CREATE_NEW already holds the new file exclusively.
  EXPECT_EQ(open("new", R, SR), INVALID_HANDLE_VALUE);
  CloseHandle(fresh);
  CloseHandle(exclusive);
}

}  // namespace
