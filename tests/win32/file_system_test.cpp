/*
 * Checks the file-system calls inside a scratch directory. Attributes are kept partly in mode bits
 * and partly in an extended attribute. It also covers deleting, making and removing directories,
 * moving and copying, each with the Win32 error expected for missing paths, existing targets and
 * read-only files. The fixture helpers take names relative to the scratch directory and pass the
 * wide paths the calls need.
 */
#include "win32/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "scratch_directory.h"
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

class Win32FileSystem : public ::testing::Test {
 protected:
  bool exists(const std::string& name) { return access(scratch.path(name).c_str(), F_OK) == 0; }
  // Returns INVALID_FILE_ATTRIBUTES on failure, with the reason left in GetLastError.
  DWORD attributes(const std::string& name) { return GetFileAttributesW(scratch.wide(name).c_str()); }
  BOOL setAttributes(const std::string& name, DWORD bits) {
    return SetFileAttributesW(scratch.wide(name).c_str(), bits);
  }
  ScratchDirectory scratch;
};

TEST_F(Win32FileSystem, AttributesMapOntoModeBitsAndTheExtendedAttribute) {
  scratch.write("f", "x");
  ASSERT_EQ(mkdir(scratch.path("d").c_str(), 0777), 0);
  // A plain file reports FILE_ATTRIBUTE_NORMAL, not zero, when no other bit is set.
  EXPECT_EQ(attributes("f"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(attributes("d"), FILE_ATTRIBUTE_DIRECTORY);

  ASSERT_TRUE(setAttributes("f", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(attributes("f"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  struct stat info;
  ASSERT_EQ(stat(scratch.path("f").c_str(), &info), 0);
  // Read-only is kept by clearing every write bit: owner, group and other.
  EXPECT_EQ(info.st_mode & 0222, 0u);

  // Bits outside the settable ones (here: directory) are ignored.
  ASSERT_TRUE(setAttributes("f", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY));
  // Setting archive alone also clears the earlier hidden, system and read-only bits, because the
  // call replaces the whole set rather than adding to it.
  EXPECT_EQ(attributes("f"), FILE_ATTRIBUTE_ARCHIVE);
  // FILE_ATTRIBUTE_NORMAL clears every settable bit.
  ASSERT_TRUE(setAttributes("f", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(attributes("f"), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(setAttributes("d", FILE_ATTRIBUTE_HIDDEN));
  // The directory bit comes from the file's type, so it stays set beside hidden.
  EXPECT_EQ(attributes("d"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Win32FileSystem, MissingPathsTellAMissingFileFromAMissingDirectory) {
  EXPECT_EQ(attributes("none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing last component gives ERROR_FILE_NOT_FOUND, while a missing parent directory gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(attributes("none/deeper"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(setAttributes("none", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32FileSystem, DeleteRefusesReadOnlyFilesAndDirectories) {
  scratch.write("f", "x");
  ASSERT_TRUE(setAttributes("f", FILE_ATTRIBUTE_READONLY));
  // Read-only blocks the delete and the file stays; clearing the attributes with 0 lets the delete
  // through.
  EXPECT_FALSE(DeleteFileW(scratch.wide("f").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(exists("f"));
  ASSERT_TRUE(setAttributes("f", 0));
  EXPECT_TRUE(DeleteFileW(scratch.wide("f").c_str()));
  EXPECT_FALSE(exists("f"));
  EXPECT_FALSE(DeleteFileW(scratch.wide("f").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(mkdir(scratch.path("d").c_str(), 0777), 0);
  // DeleteFileW refuses directories; removing one takes RemoveDirectoryW.
  EXPECT_FALSE(DeleteFileW(scratch.wide("d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Win32FileSystem, DirectoriesAreMadeOneAtATimeAndRemovedWhenEmpty) {
  // A backslash separator is accepted just like a slash.
  EXPECT_TRUE(CreateDirectoryW((scratch.wide() + u"\\d").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(scratch.wide("d").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last component is made, so a missing parent fails.
  EXPECT_FALSE(CreateDirectoryW(scratch.wide("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  scratch.write("d/f", "x");
  EXPECT_FALSE(RemoveDirectoryW(scratch.wide("d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(scratch.wide("d/f").c_str()));
  // Removing a file as if it were a directory fails with ERROR_DIRECTORY.
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ASSERT_EQ(unlink(scratch.path("d/f").c_str()), 0);
  EXPECT_TRUE(RemoveDirectoryW(scratch.wide("d").c_str()));
  EXPECT_FALSE(exists("d"));
}

TEST_F(Win32FileSystem, MoveNeverReplacesItsTarget) {
  scratch.write("a", "first");
  scratch.write("b", "second");
  // An existing target fails the move with ERROR_ALREADY_EXISTS, and both files stay as they were.
  EXPECT_FALSE(MoveFileW(scratch.wide("a").c_str(), scratch.wide("b").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(scratch.read("a"), "first");
  EXPECT_EQ(scratch.read("b"), "second");
  EXPECT_TRUE(MoveFileW(scratch.wide("a").c_str(), scratch.wide("c").c_str()));
  EXPECT_FALSE(exists("a"));
  EXPECT_EQ(scratch.read("c"), "first");
  EXPECT_FALSE(MoveFileW(scratch.wide("a").c_str(), scratch.wide("d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(scratch.wide("c").c_str(), scratch.wide("none/d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32FileSystem, MoveCopiesAFileToAnotherFileSystem) {
  struct stat here, there;
  // The test needs /dev/shm on a different device from the scratch directory, and is skipped
  // otherwise.
  if (stat("/dev/shm", &there) != 0 || stat(scratch.path().c_str(), &here) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  scratch.write("a", "travels");
  std::string target = "/dev/shm/ixo-win32-move-" + std::to_string(getpid());
  // Across devices, the data must arrive at the target and the source must be gone.
  ASSERT_TRUE(MoveFileW(scratch.wide("a").c_str(), win32::toUtf16(target).c_str()));
  EXPECT_FALSE(exists("a"));
  std::ifstream in(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "travels");
  unlink(target.c_str());
}

TEST_F(Win32FileSystem, CopyTakesDataAttributesAndWriteTime) {
  scratch.write("a", "payload");
  ASSERT_TRUE(setAttributes("a", FILE_ATTRIBUTE_HIDDEN));
  HANDLE file = CreateFileW(scratch.wide("a").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The write time is a FILETIME count of 100-nanosecond intervals. It is set here so the copy's
  // time can be compared exactly.
  FILETIME written = win32::intToFileTime(131000000000000000LL);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);

  ASSERT_TRUE(CopyFileW(scratch.wide("a").c_str(), scratch.wide("b").c_str(), TRUE));
  EXPECT_EQ(scratch.read("b"), "payload");
  EXPECT_EQ(attributes("b"), FILE_ATTRIBUTE_HIDDEN);
  file = CreateFileW(scratch.wide("b").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME copied;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &copied));
  EXPECT_EQ(win32::fileTimeToInt(copied), 131000000000000000LL);
  CloseHandle(file);

  scratch.write("c", "longer old content");
  // With failIfExists TRUE, an existing target fails with ERROR_FILE_EXISTS. With FALSE it is
  // replaced, and the longer old content is cut to the new length.
  EXPECT_FALSE(CopyFileW(scratch.wide("a").c_str(), scratch.wide("c").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileW(scratch.wide("a").c_str(), scratch.wide("c").c_str(), FALSE));
  EXPECT_EQ(scratch.read("c"), "payload");
}

TEST_F(Win32FileSystem, CopyRefusesWhatWouldLoseData) {
  scratch.write("a", "only copy");
  // Onto itself (here through a second name for the same file).
  ASSERT_EQ(link(scratch.path("a").c_str(), scratch.path("same").c_str()), 0);
  // Both names lead to one file, so writing the target would destroy the source being read. The
  // copy fails and the data is kept.
  EXPECT_FALSE(CopyFileW(scratch.wide("a").c_str(), scratch.wide("same").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(scratch.read("a"), "only copy");
  scratch.write("locked", "keep");
  ASSERT_TRUE(setAttributes("locked", FILE_ATTRIBUTE_READONLY));
  // A read-only target is refused and keeps its content.
  EXPECT_FALSE(CopyFileW(scratch.wide("a").c_str(), scratch.wide("locked").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(scratch.read("locked"), "keep");
  ASSERT_EQ(mkdir(scratch.path("d").c_str(), 0777), 0);
  // A directory cannot be the source of a copy.
  EXPECT_FALSE(CopyFileW(scratch.wide("d").c_str(), scratch.wide("d2").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CopyFileW(scratch.wide("none").c_str(), scratch.wide("d2").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
