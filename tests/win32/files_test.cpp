/*
 * Tests the Win32 file calls that sit over POSIX descriptors: creation dispositions, reading,
 * writing, seeking and truncating, positions past 4 GB, access rights and the read-only attribute,
 * close-on-exec, file types, pipes, file times, directories and the standard handles. Each test
 * works inside the fixture's ScratchDirectory and opens names there through the fixture's open
 * helper. Each test checks the Win32 answers (handles, return values, GetLastError codes) and also
 * the POSIX state underneath, through access, stat, fcntl and write. Handles are closed before
 * their files are read back through the scratch directory.
 */
#include "win32/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scratch_directory.h"
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/processes.h"
#include "win32/sync.h"

namespace {

class Win32Files : public ::testing::Test {
 protected:
  // Opens a name under the scratch directory with share mode 0, no security attributes and no
  // template file.
  HANDLE open(const std::string& name, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(scratch.wide(name).c_str(), access, 0, nullptr, disposition, flags, nullptr);
  }
  // Reaches the POSIX descriptor behind a handle through its FileObject, so tests can check
  // descriptor flags directly.
  static int descriptor(HANDLE handle) { return win32::lookupHandleAs<win32::FileObject>(handle)->fd(); }
  // Points descriptor 1 at a new scratch file; answers a copy of what it
  // pointed at before (for dup2 back), or -1 when that failed.
  int pointStandardOutputAt(const std::string& name) {
    // Flushes first so that stdio output already buffered goes to the old target and not into the
    // scratch file.
    fflush(stdout);
    int saved = dup(1);
    int file = ::open(scratch.path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    // Counts as pointed only when both descriptors were obtained and dup2 took; the file's own
    // descriptor is closed either way, because descriptor 1 now refers to the file.
    bool pointed = saved >= 0 && file >= 0 && dup2(file, 1) == 1;
    if (file >= 0) close(file);
    // On failure the saved copy is closed so it does not leak, and the caller gets -1.
    if (!pointed && saved >= 0) close(saved);
    return pointed ? saved : -1;
  }

  ScratchDirectory scratch;
};

TEST_F(Win32Files, CreationDispositionsFollowWin32) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD lastError;
    const char* contentAfter;  // null: no file
  };
  // Each row gives whether the file exists beforehand, whether a handle opens, the last error
  // afterwards and the content left. For example, CREATE_ALWAYS on an existing file opens it,
  // empties "old" to "" and still sets ERROR_ALREADY_EXISTS even though it succeeds.
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case uses its own file, f0 to f9, so no case sees a file left by an earlier one.
    std::string name = "f" + std::to_string(n++);
    if (c.exists) scratch.write(name, "old");
    // Seeding a different error shows that each call sets the last error itself, even when it
    // succeeds with ERROR_SUCCESS.
    SetLastError(ERROR_GEN_FAILURE);
    HANDLE file = open(name, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << name;
    EXPECT_EQ(GetLastError(), c.lastError) << name;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // A null contentAfter means the file must not exist, so a failed OPEN_EXISTING or
    // TRUNCATE_EXISTING must not create it.
    EXPECT_EQ(access(scratch.path(name).c_str(), F_OK) == 0, c.contentAfter != nullptr) << name;
    if (c.contentAfter != nullptr) {
      EXPECT_EQ(scratch.read(name), c.contentAfter) << name;
    }
  }
  // A missing parent directory gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(open("missing/f", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // f0 exists from the first case, so this failure comes from TRUNCATE_EXISTING lacking write
  // access and not from a missing file.
  EXPECT_EQ(open("f0", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32Files, ReadWriteSeekAndTruncate) {
  // Joins the name with a backslash, so this call takes the Win32 separator.
  HANDLE file = CreateFileW((scratch.wide() + u"\\data").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789abcdef", 16, &done, nullptr));
  EXPECT_EQ(done, 16u);
  EXPECT_EQ(SetFilePointer(file, 10, nullptr, FILE_BEGIN), 10u);
  char buffer[32] = {};
  ASSERT_TRUE(ReadFile(file, buffer, 4, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "abcd");
  // The read left the pointer at 10 + 4 = 14, so moving by -6 lands at 8.
  EXPECT_EQ(SetFilePointer(file, -6, nullptr, FILE_CURRENT), 8u);
  LARGE_INTEGER move, position;
  move.QuadPart = -2;
  // The file is 16 bytes long, so 2 bytes back from the end is 14.
  ASSERT_TRUE(SetFilePointerEx(file, move, &position, FILE_END));
  EXPECT_EQ(position.QuadPart, 14);
  ASSERT_TRUE(ReadFile(file, buffer, 32, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "ef");
  // A read at the end of the file succeeds with 0 bytes instead of failing.
  ASSERT_TRUE(ReadFile(file, buffer, 32, &done, nullptr));
  EXPECT_EQ(done, 0u);

  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  SetFilePointer(file, 5, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(file));
  // Seeded with 7 so the test shows GetFileSize overwrites the high word with 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 5u);
  EXPECT_EQ(high, 0u);
  ASSERT_TRUE(FlushFileBuffers(file));
  CloseHandle(file);
  // The cut at position 5 keeps exactly the first five bytes.
  EXPECT_EQ(scratch.read("data"), "01234");
}

TEST_F(Win32Files, FilePointerAnswersTellSuccessFromFailureBeyondFourGigabytes) {
  HANDLE file = open("sparse", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A position whose low word is 0xFFFFFFFF is a success with no error.
  LONG high = 0;
  SetLastError(ERROR_GEN_FAILURE);
  // High 0 and low -1 make position 0xFFFFFFFF, whose low word equals INVALID_SET_FILE_POINTER, so
  // only the cleared last error shows the call succeeded.
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  high = 1;
  // High 1 and low 16 make position 0x100000010, and the high word is written back as 1.
  EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // Without a high word the answer cannot hold a position past 4 GB.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Ending the file at that position makes its size 4 GB plus 16 bytes.
  ASSERT_TRUE(SetEndOfFile(file));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 0x100000010LL);
  CloseHandle(file);
}

TEST_F(Win32Files, AccessIsEnforcedIncludingTheReadOnlyAttribute) {
  scratch.write("plain", "text");
  HANDLE reader = open("plain", GENERIC_READ, OPEN_EXISTING);
  DWORD done;
  // A read-only handle refuses both writing and truncating with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  HANDLE writer = open("plain", GENERIC_WRITE, OPEN_EXISTING);
  char buffer[4];
  // A write-only handle refuses reading in the same way.
  EXPECT_FALSE(ReadFile(writer, buffer, 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);

  ASSERT_TRUE(SetFileAttributesW(scratch.wide("plain").c_str(), FILE_ATTRIBUTE_READONLY));
  // With the attribute set, every write open fails, including CREATE_ALWAYS, which would otherwise
  // truncate the file.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
    EXPECT_EQ(open("plain", GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // CREATE_ALWAYS fails even with read access only, and the content stays "text".
  EXPECT_EQ(open("plain", GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(scratch.read("plain"), "text");
  reader = open("plain", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  // A new file made read-only can still be written through its handle.
  HANDLE fresh = open("fresh", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(fresh, "ok", 2, &done, nullptr));
  CloseHandle(fresh);
  // The attributes read back exactly as given, with no FILE_ATTRIBUTE_NORMAL added.
  EXPECT_EQ(GetFileAttributesW(scratch.wide("fresh").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Win32Files, EveryDescriptorIsCloseOnExec) {
  HANDLE file = open("f", GENERIC_WRITE, CREATE_NEW);
  HANDLE readEnd, writeEnd;
  // The pipe asks for inheritable handles, yet its descriptors must still be close-on-exec.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  for (HANDLE handle : {file, readEnd, writeEnd, GetStdHandle(STD_ERROR_HANDLE)}) {
    EXPECT_TRUE(fcntl(descriptor(handle), F_GETFD) & FD_CLOEXEC);
  }
  for (HANDLE handle : {file, readEnd, writeEnd}) CloseHandle(handle);
}

TEST_F(Win32Files, TypesOfFilesPipesAndDevices) {
  HANDLE file = open("f", GENERIC_WRITE, CREATE_NEW);
  // A POSIX device path is accepted as it stands.
  HANDLE device = CreateFileW(u"/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_EQ(GetFileType(file), FILE_TYPE_DISK);
  EXPECT_EQ(GetFileType(device), FILE_TYPE_CHAR);
  EXPECT_EQ(GetFileType(readEnd), FILE_TYPE_PIPE);
  for (HANDLE handle : {file, device, readEnd, writeEnd}) CloseHandle(handle);
  // A handle that has been closed answers FILE_TYPE_UNKNOWN with ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetFileType(file), FILE_TYPE_UNKNOWN);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32Files, PipesReportTheirClosedEnds) {
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD done;
  ASSERT_TRUE(WriteFile(writeEnd, "hi", 2, &done, nullptr));
  CloseHandle(writeEnd);
  char buffer[8];
  // Data written before the writer closed is still delivered.
  ASSERT_TRUE(ReadFile(readEnd, buffer, 8, &done, nullptr));
  EXPECT_EQ(done, 2u);
  // Once that data is drained, the read fails with ERROR_BROKEN_PIPE, where a file read at its end
  // succeeds with 0 bytes.
  EXPECT_FALSE(ReadFile(readEnd, buffer, 8, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  CloseHandle(readEnd);

  // Writing after the reader has gone is an error, not a SIGPIPE.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  CloseHandle(readEnd);
  EXPECT_FALSE(WriteFile(writeEnd, "hi", 2, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  CloseHandle(writeEnd);
}

TEST_F(Win32Files, TimesAreSetAndReadBack) {
  HANDLE file = open("f", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  FILETIME written = win32::intToFileTime(132000000001234567LL);  // 2019, with 100 ns units
  FILETIME accessed = win32::intToFileTime(125000000000000000LL);  // 1997
  // A null creation time leaves that time alone. The values are counts of 100 ns units.
  ASSERT_TRUE(SetFileTime(file, nullptr, &accessed, &written));
  FILETIME creation, lastAccess, lastWrite;
  ASSERT_TRUE(GetFileTime(file, &creation, &lastAccess, &lastWrite));
  // The last digits, 1234567, must survive, so times round-trip to the 100 ns unit.
  EXPECT_EQ(win32::fileTimeToInt(lastWrite), 132000000001234567LL);
  EXPECT_EQ(win32::fileTimeToInt(lastAccess), 125000000000000000LL);
  // A zero time leaves that time alone.
  FILETIME zero{0, 0};
  ASSERT_TRUE(SetFileTime(file, nullptr, &zero, nullptr));
  // GetFileTime accepts null for any time it is not asked for.
  ASSERT_TRUE(GetFileTime(file, nullptr, &lastAccess, &lastWrite));
  EXPECT_EQ(win32::fileTimeToInt(lastAccess), 125000000000000000LL);
  EXPECT_EQ(win32::fileTimeToInt(lastWrite), 132000000001234567LL);
  CloseHandle(file);
}

TEST_F(Win32Files, DirectoriesOpenOnlyWithBackupSemantics) {
  ASSERT_EQ(mkdir(scratch.path("dir").c_str(), 0777), 0);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open, and the error is
  // ERROR_ACCESS_DENIED.
  EXPECT_EQ(open("dir", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE directory = open("dir", GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(directory, INVALID_HANDLE_VALUE);
  FILETIME written = win32::intToFileTime(130000000000000000LL);
  EXPECT_TRUE(SetFileTime(directory, nullptr, nullptr, &written));
  struct stat info;
  ASSERT_EQ(stat(scratch.path("dir").c_str(), &info), 0);
  // stat reports whole seconds: the FILETIME minus fileTimeUnixEpoch, divided by 10,000,000 units
  // per second.
  EXPECT_EQ(info.st_mtim.tv_sec, (130000000000000000LL - win32::fileTimeUnixEpoch) / 10000000);
  CloseHandle(directory);
}

TEST_F(Win32Files, StandardHandlesAreStableAndClosingThemKeepsTheDescriptors) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_NE(output, nullptr);
  // Repeated calls answer the same handle value.
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), output);
  // Closing the standard output handle succeeds, yet descriptor 1 stays open, and a later
  // GetStdHandle still answers a handle.
  EXPECT_TRUE(CloseHandle(output));
  EXPECT_NE(fcntl(1, F_GETFD), -1);
  EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), nullptr);
  // An unknown standard handle number answers INVALID_HANDLE_VALUE, not null.
  EXPECT_EQ(GetStdHandle(42), INVALID_HANDLE_VALUE);
}

// The handle follows its descriptor when that is pointed at another file.
TEST_F(Win32Files, TheStandardOutputHandleFollowsARedirectedDescriptor) {
  // Makes the handle before the redirection, so the write below shows that the existing handle
  // follows descriptor 1.
  GetStdHandle(STD_OUTPUT_HANDLE);
  int saved = pointStandardOutputAt("out");
  ASSERT_GE(saved, 0);
  DWORD written = 0;
  BOOL wrote = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "here", 4, &written, nullptr);
  // Restores descriptor 1 before any expectation runs, so that failure messages reach the real
  // output.
  dup2(saved, 1);
  close(saved);
  EXPECT_TRUE(wrote);
  struct stat info;
  ASSERT_EQ(stat(scratch.path("out").c_str(), &info), 0);
  // Four bytes, "here", reached the scratch file.
  EXPECT_EQ(info.st_size, 4);
}

// With every descriptor in use, the standard output handle still writes,
// and closing it still takes the number: transfers through descriptor 1
// fail, no handle is answered for it, and it is no file's to take.
TEST_F(Win32Files, StandardOutputWorksAndClosesWithNoDescriptorFree) {
  int saved = pointStandardOutputAt("out");
  ASSERT_GE(saved, 0);
  ASSERT_NE(GetStdHandle(STD_OUTPUT_HANDLE), nullptr);
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit lowered = limit;
  // Caps the limit at 512 so that using up every descriptor stays quick.
  lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> used;
  // Opens /dev/null until open fails, leaving no descriptor free.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
  DWORD written = 0;
  // With no descriptor free, the handle still writes, so a write needs no new descriptor.
  EXPECT_TRUE(WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "kept", 4, &written, nullptr));
  EXPECT_TRUE(win32::closeStandardDescriptor(STD_OUTPUT_HANDLE));
  EXPECT_EQ(write(1, "x", 1), -1);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), nullptr);
  // Frees the descriptors and restores the limit before pointing descriptor 1 back at the saved
  // copy.
  for (int fd : used) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  dup2(saved, 1);
  close(saved);
  // Only "kept" is in the file, because the later write of "x" through descriptor 1 failed.
  EXPECT_EQ(scratch.read("out"), "kept");
}

TEST_F(Win32Files, BadArgumentsGetErrors) {
  HANDLE file = open("f", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  DWORD done;
  char buffer[4];
  // Any non-null OVERLAPPED pointer is refused with ERROR_INVALID_PARAMETER; the buffer only
  // supplies an address.
  OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(buffer);
  EXPECT_FALSE(ReadFile(file, buffer, 4, &done, overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A null buffer with a nonzero length is refused.
  EXPECT_FALSE(WriteFile(file, nullptr, 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 7 is not FILE_BEGIN, FILE_CURRENT or FILE_END.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(file);
  EXPECT_FALSE(ReadFile(file, buffer, 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A valid handle of the wrong kind, here an event, gives ERROR_INVALID_HANDLE, the same as a
  // closed handle.
  EXPECT_FALSE(WriteFile(event, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
  // An empty path gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
