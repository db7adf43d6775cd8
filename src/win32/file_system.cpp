/*
 * Implements the path-based Win32 file services over Linux calls. Each entry point turns its wide
 * path into a Linux path and reports failures through the last error, mostly from the saved errno.
 * Status comes from statx through statusFrom, which merges the mode with extra attribute bits kept
 * as decimal text in an extended attribute; SetFileAttributesW writes that attribute and the owner
 * write bit back. CopyFileW and the cross-file-system branch of MoveFileW share copyFile, which
 * copies data, mode, the extended attribute and times, and removes a half-written target.
 */
#include "win32/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/paths.h"

namespace {

constexpr const char* attributeName = "user.ixo.attributes";
constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Converts to 100-nanosecond units from the Unix epoch; one second and 500 ns add 10000000 + 5.
FILETIME fileTimeOf(const struct statx_timestamp& stamp) {
  return win32::intToFileTime(win32::fileTimeUnixEpoch + stamp.tv_sec * 10000000LL + stamp.tv_nsec / 100);
}

// Non-digit text parses as 0, and the mask drops bits stored there that are not extended ones,
// e.g. "35" yields 34 (hidden and archive).
DWORD parseExtendedBits(const char* text, ssize_t length) {
  if (length <= 0) return 0;
  std::string value(text, static_cast<size_t>(length));
  return static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10)) & win32::extendedAttributeBits;
}

// Status from statx of (dirfd, path); the extended bits are read by the
// caller's reader, which sees the same file.
template <typename ReadBits>
bool statusFrom(int dirfd, const char* path, int flags, ReadBits readBits, win32::FileStatus& status) {
  struct statx info;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return false;
  status.directory = S_ISDIR(info.stx_mode);
  status.size = status.directory ? 0 : info.stx_size;
  status.lastAccessTime = fileTimeOf(info.stx_atime);
  status.lastWriteTime = fileTimeOf(info.stx_mtime);
  status.creationTime = (info.stx_mask & STATX_BTIME) ? fileTimeOf(info.stx_btime) : status.lastWriteTime;
  // Sixteen bytes hold any DWORD in decimal; a longer value makes the read fail with a negative
  // length, read as no bits.
  char text[16];
  DWORD attributes = parseExtendedBits(text, readBits(text, sizeof text));
  // Only the owner's write bit decides read-only, as isReadOnlyFile does.
  if (!(info.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (status.directory) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // A writable file with no stored bits reports FILE_ATTRIBUTE_NORMAL; a read-only one reports
  // READONLY alone.
  status.attributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return true;
}

bool setExtendedBits(const std::string& path, DWORD bits) {
  if (bits == 0) {
    // An absent attribute or a file system without extended attributes counts as already cleared,
    // so clearing never fails there; setting bits still does.
    if (removexattr(path.c_str(), attributeName) == 0 || errno == ENODATA || errno == ENOTSUP) return true;
    return false;
  }
  std::string text = std::to_string(bits);
  return setxattr(path.c_str(), attributeName, text.data(), text.size(), 0) == 0;
}

bool writeAll(int fd, const char* data, size_t length) {
  // Write may be partial, so the loop resumes at the next byte; interrupted calls retry, and a 0
  // return counts as failure rather than spinning.
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool copyData(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAll(to, buffer, static_cast<size_t>(got))) return false;
  }
}

// Copies the target's data, mode, extended attributes and times from the
// open source; errno is set when it fails.
bool copyInto(int from, const struct stat& source, int to) {
  // The mode is applied after the data so the copy ends with the source's mode even though open
  // added the owner write bit.
  if (!copyData(from, to) || fchmod(to, source.st_mode & 07777) != 0) return false;
  char text[16];
  // A source without the attribute gives a non-positive length and nothing is copied.
  ssize_t length = fgetxattr(from, attributeName, text, sizeof text);
  if (length > 0 && fsetxattr(to, attributeName, text, static_cast<size_t>(length), 0) != 0) return false;
  // Times go last, because writing the data updates them.
  timespec times[2] = {source.st_atim, source.st_mtim};
  return futimens(to, times) == 0;
}

// The body of CopyFileW and of a move across file systems, on Linux paths.
bool copyFile(const std::string& existing, const std::string& target, bool failIfExists) {
  int from = open(existing.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return win32::setLastErrorForPath(errno, existing), false;
  struct stat source, present;
  DWORD refusal = ERROR_SUCCESS;
  // A directory source is refused; stat follows links, so a link to the source also counts as the
  // same file.
  if (fstat(from, &source) != 0 || S_ISDIR(source.st_mode)) {
    refusal = ERROR_ACCESS_DENIED;
  } else if (stat(target.c_str(), &present) == 0) {
    // Copying a file onto itself would truncate the only copy of the data.
    if (failIfExists) refusal = ERROR_FILE_EXISTS;
    else if (present.st_dev == source.st_dev && present.st_ino == source.st_ino) refusal = ERROR_SHARING_VIOLATION;
    else if (win32::isReadOnlyFile(target)) refusal = ERROR_ACCESS_DENIED;
  }
  if (refusal != ERROR_SUCCESS) {
    close(from);
    SetLastError(refusal);
    return false;
  }
  // O_EXCL makes a target that appears after the check fail with EEXIST, reported as
  // ERROR_FILE_EXISTS.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  // The new file gets the source's permission bits plus owner write, e.g. 0444 becomes 0644 before
  // the umask; fchmod later restores 0444.
  int to = open(target.c_str(), flags, (source.st_mode & 0777) | S_IWUSR);
  if (to < 0) {
    int err = errno;
    close(from);
    if (err == EEXIST) return SetLastError(ERROR_FILE_EXISTS), false;
    return win32::setLastErrorForPath(err, target), false;
  }
  bool copied = copyInto(from, source, to);
  // Saved before the closes, which may change errno.
  int err = errno;
  close(from);
  // A close failure counts only when the copy had succeeded, so the first error is the one
  // reported.
  if (close(to) != 0 && copied) copied = false, err = errno;
  if (!copied) {
    // A half-written copy is worse than none.
    unlink(target.c_str());
    win32::setLastErrorFromErrno(err);
  }
  return copied;
}

}  // namespace

namespace win32 {

bool statusOfPath(const std::string& path, FileStatus& status) {
  // getxattr on the path follows links, as statx with no flags does, so both read the same file.
  auto readBits = [&path](char* text, size_t size) { return getxattr(path.c_str(), attributeName, text, size); };
  return statusFrom(AT_FDCWD, path.c_str(), 0, readBits, status);
}

bool statusOfDescriptor(int fd, FileStatus& status) {
  auto readBits = [fd](char* text, size_t size) { return fgetxattr(fd, attributeName, text, size); };
  // AT_EMPTY_PATH with an empty path stats the descriptor itself.
  return statusFrom(fd, "", AT_EMPTY_PATH, readBits, status);
}

bool isReadOnlyFile(const std::string& path) {
  struct stat info;
  // Directories are never read-only here, whatever their mode.
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR);
}

}  // namespace win32

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string target = win32::linuxPath(path);
  win32::FileStatus status;
  if (!win32::statusOfPath(target, status)) {
    win32::setLastErrorForPath(errno, target);
    return INVALID_FILE_ATTRIBUTES;
  }
  return status.attributes;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  std::string target = win32::linuxPath(path);
  struct stat info;
  // Stat first so a missing path fails with a path error before any attribute is touched.
  if (stat(target.c_str(), &info) != 0) return win32::setLastErrorForPath(errno, target), FALSE;
  if (!setExtendedBits(target, attributes & win32::extendedAttributeBits)) {
    return win32::setLastErrorFromErrno(), FALSE;
  }
  // Setting READONLY clears every write bit (0664 becomes 0444); clearing it adds only the
  // owner's, e.g. 0444 becomes 0644, and leaves a mode that has it alone.
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? info.st_mode & ~writeBits
                : (info.st_mode & S_IWUSR)              ? info.st_mode
                                                        : info.st_mode | S_IWUSR;
  if (mode != info.st_mode && chmod(target.c_str(), mode & 07777) != 0) {
    return win32::setLastErrorFromErrno(), FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  std::string target = win32::linuxPath(path);
  struct stat info;
  if (lstat(target.c_str(), &info) != 0) return win32::setLastErrorForPath(errno, target), FALSE;
  // lstat so a link is deleted itself, not its target; directories and read-only regular files are
  // refused.
  if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(target.c_str()) != 0) return win32::setLastErrorForPath(errno, target), FALSE;
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES*) {
  std::string target = win32::linuxPath(path);
  // The directory gets 0777 less the umask.
  if (mkdir(target.c_str(), 0777) != 0) return win32::setLastErrorForPath(errno, target), FALSE;
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  std::string target = win32::linuxPath(path);
  if (rmdir(target.c_str()) == 0) return TRUE;
  // rmdir reports a non-directory with ENOTDIR, and may report a non-empty directory with EEXIST
  // instead of ENOTEMPTY.
  if (errno == ENOTDIR) {
    SetLastError(ERROR_DIRECTORY);
  } else if (errno == EEXIST) {
    SetLastError(ERROR_DIR_NOT_EMPTY);
  } else {
    win32::setLastErrorForPath(errno, target);
  }
  return FALSE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
  std::string from = win32::linuxPath(existing);
  std::string to = win32::linuxPath(target);
  // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of being replaced.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  int err = errno;
  struct stat source;
  // Tells the two ENOENT cases apart: a present source means the target's directory is missing.
  bool sourceExists = lstat(from.c_str(), &source) == 0;
  // Only regular files are copied across file systems; directories and links fall to the error
  // below.
  if (err == EXDEV && sourceExists && S_ISREG(source.st_mode)) {
    if (!copyFile(from, to, true)) return FALSE;
    // If the original cannot be removed, the copy is removed so just one file remains, and the
    // unlink error is reported.
    if (unlink(from.c_str()) == 0) return TRUE;
    err = errno;
    unlink(to.c_str());
    return win32::setLastErrorFromErrno(err), FALSE;
  }
  if (err == ENOENT && sourceExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else {
    win32::setLastErrorForPath(err, from);
  }
  return FALSE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  // A nonzero BOOL means true here.
  return copyFile(win32::linuxPath(existing), win32::linuxPath(target), failIfExists != FALSE) ? TRUE : FALSE;
}
