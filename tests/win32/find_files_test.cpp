/*
 * Tests wildcard matching and directory listing through FindFirstFileW, FindNextFileW and
 * FindClose. The first test checks matchesWildcard directly against a table of names and patterns.
 * The fixture fills a scratch directory with four files and a subdirectory, and its names helper
 * collects what a pattern yields. names also checks that each listing ends with
 * ERROR_NO_MORE_FILES and closes cleanly. The other tests compare the find data with the file
 * itself and check the errors for missing files, missing directories and handles of the wrong
 * kind.
 */
#include "win32/find_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/unicode.h"

namespace {

TEST(Win32Wildcards, MatchByTheWin32Rules) {
  struct Case {
    std::u16string name;
    std::u16string pattern;
    bool matches;
  };
  // Matching ignores case, including É against é. "*.*" matches names with no dot, "a.*" matches
  // plain "a", "?" takes exactly one character and "*" matches the empty name.
  const Case cases[] = {
      {u"a.txt", u"*.txt", true},       {u"A.TXT", u"*.txt", true},       {u"a.txt.bak", u"*.txt", false},
      {u"noext", u"*.*", true},         {u"a.b.c", u"*.*", true},         {u"noext", u"*", true},
      {u"a", u"a.*", true},             {u"abc", u"a.*", false},          {u"ab", u"a?", true},
      {u"a", u"a?", false},             {u"abc", u"a*c", true},           {u"abcd", u"a*c", false},
      {u"\u00c9t\u00e9", u"\u00e9*", true}, {u"x.dat", u"?.dat", true},   {u"xy.dat", u"?.dat", false},
      {u"", u"*", true},                {u"aaab", u"*a*b", true},         {u"file", u"file", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::matchesWildcard(c.name, c.pattern), c.matches)
        << win32::toUtf8(c.name) << " ~ " << win32::toUtf8(c.pattern);
  }
}

class Win32FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds its own name as content, so c.dat is 5 bytes long.
    for (const char* name : {"a.txt", "B.TXT", "c.dat", "noext"}) std::ofstream(scratch.path(name)) << name;
    mkdir(scratch.path("sub").c_str(), 0777);
  }
  // Collects names into a set so the test does not depend on listing order.
  std::set<std::u16string> names(const std::u16string& pattern) {
    std::set<std::u16string> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((scratch.wide() + u"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW already delivers the first entry, so the loop records it before it asks for
    // the next.
    do found.insert(data.cFileName);
    while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return found;
  }
  ScratchDirectory scratch;
};

TEST_F(Win32FindFiles, ListsTheMatchingEntries) {
  using Names = std::set<std::u16string>;
  EXPECT_EQ(names(u"*.txt"), (Names{u"a.txt", u"B.TXT"}));
  // "*.*" also lists "." and "..", as well as the subdirectory.
  EXPECT_EQ(names(u"*.*"), (Names{u".", u"..", u"a.txt", u"B.TXT", u"c.dat", u"noext", u"sub"}));
  EXPECT_EQ(names(u"?.dat"), (Names{u"c.dat"}));
  EXPECT_EQ(names(u"noext"), (Names{u"noext"}));
}

TEST_F(Win32FindFiles, FillsTheFindData) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(scratch.wide("c.dat").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"c.dat");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // A plain file reports FILE_ATTRIBUTE_NORMAL alone.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileW(scratch.wide("c.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME written;
  GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  // The last write time in the find data matches what GetFileTime reports for the file.
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  // A pattern without wildcards names one file.
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(find);

  // A forward slash also works as a separator, and a directory reports FILE_ATTRIBUTE_DIRECTORY.
  find = FindFirstFileW((scratch.wide() + u"/su*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(find);
}

TEST_F(Win32FindFiles, FailuresTellWhatIsMissing) {
  WIN32_FIND_DATAW data;
  // No match in an existing directory is ERROR_FILE_NOT_FOUND; a pattern inside a missing
  // directory is ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(scratch.wide("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(scratch.wide("gone/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(scratch.wide("gone").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A path ending in a separator, with no name after it, fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW((scratch.wide() + u"/").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE file = CreateFileW(scratch.wide("a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // FindClose and FindNextFileW refuse a handle that is a file, not a search.
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindNextFileW(file, &data));
  CloseHandle(file);
}

}  // namespace
