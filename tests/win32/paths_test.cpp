/*
 * Checks GetFullPathNameW/A, GetCurrentDirectoryW/A, SetCurrentDirectoryW and GetTempPathW on
 * Linux paths. The Win32Paths fixture moves the process into a scratch directory before each test
 * and records it as here, so expected results can be written relative to it. TearDown moves back
 * and switches the wideNotImplemented seam off, so a test that fails midway leaves neither behind.
 */
#include "win32/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/unicode.h"

namespace {

// Runs each test in a scratch directory and restores the old one after.
class Win32Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = win32::currentDirectory();
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    here = win32::currentDirectory();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved.c_str()), 0);
    win32::testSeams().wideNotImplemented = false;
  }
  // Keeps only the length GetFullPathNameW reports, which leaves out the NUL when the 512-unit
  // buffer is big enough.
  std::u16string full(const std::u16string& path) {
    WCHAR buffer[512];
    DWORD length = GetFullPathNameW(path.c_str(), 512, buffer, nullptr);
    return std::u16string(buffer, length);
  }
  ScratchDirectory scratch;
  std::string saved;
  std::string here;
};

TEST_F(Win32Paths, FullPathIsLexicalAgainstTheCurrentDirectory) {
  struct Case {
    std::u16string given;
    std::string expected;  // "~" stands for the current directory
  };
  // Resolution is textual: backslashes count as separators, missing files are fine, repeated
  // slashes collapse, .. never climbs above the root and a trailing slash stays.
  const Case cases[] = {
      {u"a\\b\\..\\c", "~/a/c"},      {u"missing/./x.txt", "~/missing/x.txt"},
      {u"/x/./y/../z", "/x/z"},       {u"/..", "/"},
      {u"/a//b", "/a/b"},             {u".", "~"},
      {u"dir/", "~/dir/"},            {u"..\\..\\..\\..\\..\\..\\..\\..", "/"},
      {u"\\tmp\\f", "/tmp/f"},
  };
  for (const Case& c : cases) {
    // For example "~/a/c" becomes here + "/a/c", and "~" alone becomes here.
    std::string expected = c.expected[0] == '~' ? here + c.expected.substr(1) : c.expected;
    EXPECT_EQ(win32::toUtf8(full(c.given)), expected) << win32::toUtf8(c.given);
  }
}

TEST_F(Win32Paths, FullPathReportsItsFilePartAndTheSizeItNeeds) {
  WCHAR buffer[64];
  LPWSTR filePart = nullptr;
  DWORD length = GetFullPathNameW(u"/x/y.txt", 64, buffer, &filePart);
  EXPECT_EQ(length, 8u);
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"y.txt");
  // A path ending in a slash has no file part, so filePart is set to null.
  GetFullPathNameW(u"/x/y/", 64, buffer, &filePart);
  EXPECT_EQ(filePart, nullptr);

  // Too small: the size with the NUL, and the buffer untouched.
  buffer[0] = u'#';
  // "/x/y.txt" is 8 units, so a buffer of 8 has no room for its NUL and the answer is 9.
  EXPECT_EQ(GetFullPathNameW(u"/x/y.txt", 8, buffer, nullptr), 9u);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(GetFullPathNameW(u"", 64, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(Win32Paths, WideFormsRefuseWhenTheSeamSaysSoAndNarrowOnesStillWork) {
  win32::testSeams().wideNotImplemented = true;
  WCHAR wide[64];
  EXPECT_EQ(GetFullPathNameW(u"/a/b", 64, wide, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_EQ(GetCurrentDirectoryW(64, wide), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  char narrow[512];
  LPSTR filePart = nullptr;
  // The 8 is the byte count of the narrow path, and filePart points at its last component.
  ASSERT_EQ(GetFullPathNameA("/a/\xc3\xa9t\xc3\xa9", 512, narrow, &filePart), 8u);
  EXPECT_STREQ(filePart, "\xc3\xa9t\xc3\xa9");
  ASSERT_GT(GetCurrentDirectoryA(512, narrow), 0u);
  EXPECT_EQ(narrow, here);
}

TEST_F(Win32Paths, CurrentDirectoryChangesAndReportsItsSize) {
  ASSERT_EQ(mkdir(scratch.path("sub").c_str(), 0777), 0);
  ASSERT_TRUE(SetCurrentDirectoryW(u"sub"));
  WCHAR buffer[512];
  DWORD length = GetCurrentDirectoryW(512, buffer);
  EXPECT_EQ(win32::toUtf8(std::u16string(buffer, length)), here + "/sub");
  // A buffer of exactly length units leaves no room for the NUL, so the call asks for length + 1.
  EXPECT_EQ(GetCurrentDirectoryW(length, buffer), length + 1);

  EXPECT_FALSE(SetCurrentDirectoryW(u"missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryW(u"missing\\deeper"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // fopen uses the process directory, which SetCurrentDirectoryW moved into sub, so plain is
  // created there.
  FILE* file = fopen("plain", "w");
  fclose(file);
  EXPECT_FALSE(SetCurrentDirectoryW(u"plain"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(Win32Paths, TempPathFollowsTmpdirAndEndsInASlash) {
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv and unsetenv may invalidate the pointer getenv returned; a
  // TMPDIR that was unset before stays unset afterwards.
  std::string saved = old == nullptr ? "" : old;
  setenv("TMPDIR", "/var/tmp", 1);
  WCHAR buffer[64];
  DWORD length = GetTempPathW(64, buffer);
  EXPECT_EQ(std::u16string(buffer, length), u"/var/tmp/");
  unsetenv("TMPDIR");
  length = GetTempPathW(64, buffer);
  EXPECT_EQ(std::u16string(buffer, length), u"/tmp/");
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
