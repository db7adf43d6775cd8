/*
 * Tests how the emulated volume calls map a POSIX file system onto Win32. The root "/" is the only
 * logical drive, and drive types and volume information come from the file system that holds a
 * path. Free space matches statvfs. A test seam makes the wide forms answer not implemented while
 * the narrow forms keep working.
 */
#include "win32/volumes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fstream>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/seams.h"

namespace {

TEST(Win32Volumes, TheRootIsTheOneLogicalDrive) {
  // Only bit 0 is set, so there is one drive.
  EXPECT_EQ(GetLogicalDrives(), 1u);
  WCHAR buffer[8] = {u'#', u'#', u'#', u'#'};
  // With room, the answer is the number of units written without the final null. That is "/" and
  // its null, 2 units, and a second null ends the list.
  EXPECT_EQ(GetLogicalDriveStringsW(8, buffer), 2u);
  EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"/\0\0", 3));
  // A buffer of 2 is too small, so the call answers the 3 units it needs.
  EXPECT_EQ(GetLogicalDriveStringsW(2, buffer), 3u);
}

TEST(Win32Volumes, DriveTypesComeFromTheFileSystem) {
  EXPECT_EQ(GetDriveTypeW(u"/"), DRIVE_FIXED);
  // A null root means the current directory.
  EXPECT_EQ(GetDriveTypeW(nullptr), GetDriveTypeW(u"."));
  ScratchDirectory scratch;
  std::ofstream(scratch.path("file")) << "x";
  // Neither a regular file nor a missing path is a root.
  EXPECT_EQ(GetDriveTypeW(scratch.wide("file").c_str()), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(scratch.wide("missing").c_str()), DRIVE_NO_ROOT_DIR);
  char type[64] = {};
  // Checked only where /dev/shm exists and is tmpfs, so the test does not depend on how the host
  // is set up.
  if (GetVolumeInformationA("/dev/shm", nullptr, 0, nullptr, nullptr, nullptr, type, sizeof type) &&
      std::string(type) == "tmpfs") {
    EXPECT_EQ(GetDriveTypeW(u"/dev/shm"), DRIVE_RAMDISK);
  }
}

TEST(Win32Volumes, VolumeInformationDescribesTheFileSystem) {
  WCHAR name[32] = {u'#'};
  WCHAR fileSystem[32] = {};
  DWORD serial = 0, longest = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationW(u"/", name, 32, &serial, &longest, &flags, fileSystem, 32));
  // The volume name is empty, which also overwrites the '#' placed first.
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_FALSE(std::u16string(fileSystem).empty());
  EXPECT_EQ(longest, 255u);
  EXPECT_TRUE(flags & FILE_CASE_SENSITIVE_SEARCH);
  struct statvfs space;
  ASSERT_EQ(statvfs("/", &space), 0);
  // The serial is the file-system id from statvfs, truncated to 32 bits.
  EXPECT_EQ(serial, static_cast<DWORD>(space.f_fsid));

  // A file-system buffer of one unit cannot hold a name that is not empty.
  EXPECT_FALSE(GetVolumeInformationW(u"/", nullptr, 0, nullptr, nullptr, nullptr, fileSystem, 1));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVolumeInformationW(u"/no/such/dir", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Win32Volumes, FreeSpaceIsTheFileSystemsCount) {
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"/", &available, &total, &free));
  struct statvfs space;
  ASSERT_EQ(statvfs("/", &space), 0);
  // The total is f_blocks times f_frsize, and free space never exceeds it.
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(space.f_blocks) * space.f_frsize);
  EXPECT_GE(total.QuadPart, free.QuadPart);
  EXPECT_GE(free.QuadPart, available.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"/no/such/dir", &available, &total, &free));
}

TEST(Win32Volumes, NarrowFormsServeWhenTheWideOnesRefuse) {
  // The seam is shared state, so it is set back to false before the narrow calls.
  win32::testSeams().wideNotImplemented = true;
  WCHAR wide[8];
  EXPECT_EQ(GetLogicalDriveStringsW(8, wide), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  // With the seam set, GetDriveTypeW answers DRIVE_UNKNOWN and not an error code.
  EXPECT_EQ(GetDriveTypeW(u"/"), DRIVE_UNKNOWN);
  EXPECT_FALSE(GetVolumeInformationW(u"/", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"/", nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  win32::testSeams().wideNotImplemented = false;

  char narrow[8];
  EXPECT_EQ(GetLogicalDriveStringsA(8, narrow), 2u);
  EXPECT_EQ(GetDriveTypeA("/"), DRIVE_FIXED);
  char fileSystem[32];
  EXPECT_TRUE(GetVolumeInformationA("/", nullptr, 0, nullptr, nullptr, nullptr, fileSystem, 32));
  ULARGE_INTEGER total;
  EXPECT_TRUE(GetDiskFreeSpaceExA("/", nullptr, &total, nullptr));
}

TEST(Win32Volumes, ErrorModeIsKept) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  // SetErrorMode answers the previous mode, so restoring old answers the value set just before.
  EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS);
}

}  // namespace
