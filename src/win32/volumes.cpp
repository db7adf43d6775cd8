/*
 * Answers the drive and volume calls from the Linux file system that holds a directory. stat and
 * statvfs give the device, sizes and flags, and the device's major:minor is looked up in
 * /proc/self/mountinfo to find the mount's type. Each A and W entry point turns its argument into
 * a Linux path and calls one shared worker; the W forms first ask refuseWideCall and give 0, FALSE
 * or DRIVE_UNKNOWN when it refuses. An empty path stands for the current directory.
 */
#include "win32/volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <string>

#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/text_answers.h"
#include "win32/unicode.h"

namespace {

// name is never filled in here, so the volume name answered is always empty.
struct Volume {
  std::string name;
  std::string fileSystem;
  DWORD serialNumber = 0;
  DWORD maximumComponentLength = 0;
  DWORD flags = 0;
};

// Only SetErrorMode touches this; the exchange hands back the previous mode, which starts at 0.
std::atomic<UINT> errorMode{0};

// Reads to end of file or to the first error, and retries reads cut short by a signal; a file that
// cannot be opened gives an empty string, so a lookup in it finds nothing.
std::string readWholeFile(const char* path) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// The type of the mount whose device is dev ("" when none is listed). A
// mountinfo line reads: id parent major:minor root mount-point options...
// - type source super-options.
std::string fileSystemType(dev_t dev) {
  std::istringstream lines(readWholeFile("/proc/self/mountinfo"));
  std::string line;
  // For example, device major 8 and minor 1 give "8:1", matched against the third field of each
  // line.
  std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, field;
    fields >> id >> parent >> device;
    if (device != wanted) continue;
    // The optional fields vary in number, so they are skipped up to the "-" separator; the type is
    // the field right after it, and a line with no "-" yields "".
    while (fields >> field && field != "-") {
    }
    std::string type;
    fields >> type;
    // The first line for the device wins.
    return type;
  }
  return std::string();
}

// The directory a root argument names: the current directory for none.
std::string rootDirectory(const std::string& root) { return root.empty() ? std::string(".") : root; }

bool isDirectory(const std::string& path, struct stat& info) {
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

UINT driveType(const std::string& root) {
  struct stat info;
  // A missing path or a non-directory has no root; an unknown or unlisted type falls through to
  // DRIVE_FIXED.
  if (!isDirectory(rootDirectory(root), info)) return DRIVE_NO_ROOT_DIR;
  std::string type = fileSystemType(info.st_dev);
  if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
  if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "9p" || type == "fuse.sshfs")
    return DRIVE_REMOTE;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  return DRIVE_FIXED;
}

bool volumeOf(const std::string& root, Volume& volume) {
  std::string path = rootDirectory(root);
  struct stat info;
  struct statvfs space;
  // Both calls must succeed; the errno of the failing one sets the last error for the path.
  if (stat(path.c_str(), &info) != 0 || statvfs(path.c_str(), &space) != 0) {
    win32::setLastErrorForPath(errno, path);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) return SetLastError(ERROR_DIRECTORY), false;
  volume.fileSystem = fileSystemType(info.st_dev);
  // Only the low 32 bits of the file-system id survive the cast.
  volume.serialNumber = static_cast<DWORD>(space.f_fsid);
  volume.maximumComponentLength = static_cast<DWORD>(space.f_namemax);
  // The case and Unicode flags are fixed; only the read-only flag comes from the mount.
  volume.flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                 ((space.f_flag & ST_RDONLY) ? FILE_READ_ONLY_VOLUME : 0);
  return true;
}

// Copies a name into an optional buffer that must hold it whole.
template <typename Text, typename Char>
bool copyName(const Text& name, Char* buffer, DWORD size) {
  // A null buffer means the caller does not want the name.
  if (buffer == nullptr) return true;
  // Anything but a count equal to the name's length is taken as a buffer too small.
  if (win32::copyTextAnswer(name, buffer, size) == name.size()) return true;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

// The Char() tag picks the overload: char16_t converts to UTF-16, char passes the UTF-8 string on
// by reference.
std::u16string text(const std::string& utf8, char16_t) { return win32::toUtf16(utf8); }
const std::string& text(const std::string& utf8, char) { return utf8; }

template <typename Char>
BOOL volumeAnswer(const std::string& root, Char* volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                  DWORD* maximumComponentLength, DWORD* fileSystemFlags, Char* fileSystemName,
                  DWORD fileSystemNameSize) {
  Volume volume;
  // The numeric answers are written only after both names have been copied, so a short buffer
  // leaves them untouched.
  if (!volumeOf(root, volume) || !copyName(text(volume.name, Char()), volumeName, volumeNameSize) ||
      !copyName(text(volume.fileSystem, Char()), fileSystemName, fileSystemNameSize))
    return FALSE;
  if (serialNumber != nullptr) *serialNumber = volume.serialNumber;
  if (maximumComponentLength != nullptr) *maximumComponentLength = volume.maximumComponentLength;
  if (fileSystemFlags != nullptr) *fileSystemFlags = volume.flags;
  return TRUE;
}

BOOL freeSpace(const std::string& directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
               ULARGE_INTEGER* totalFreeBytes) {
  std::string path = rootDirectory(directory);
  struct statvfs space;
  if (statvfs(path.c_str(), &space) != 0) return win32::setLastErrorForPath(errno, path), FALSE;
  // The block count is widened before multiplying, so large disks do not overflow: 1000 available
  // blocks of 4096 bytes give 4,096,000.
  if (freeToCaller != nullptr) freeToCaller->QuadPart = static_cast<ULONGLONG>(space.f_bavail) * space.f_frsize;
  if (totalBytes != nullptr) totalBytes->QuadPart = static_cast<ULONGLONG>(space.f_blocks) * space.f_frsize;
  if (totalFreeBytes != nullptr) totalFreeBytes->QuadPart = static_cast<ULONGLONG>(space.f_bfree) * space.f_frsize;
  return TRUE;
}

// The view below takes two units, "/" and one NUL; the literal's implicit final NUL lies outside
// it.
constexpr char16_t rootStringsWide[] = u"/\0";
constexpr char rootStrings[] = "/\0";

}  // namespace

// Bit 0 alone: the single root "/".
DWORD GetLogicalDrives() { return 1; }

DWORD GetLogicalDriveStringsW(DWORD size, LPWSTR buffer) {
  if (win32::refuseWideCall()) return 0;
  return win32::copyTextAnswer(std::u16string_view(rootStringsWide, 2), buffer, size);
}

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  return win32::copyTextAnswer(std::string_view(rootStrings, 2), buffer, size);
}

UINT GetDriveTypeW(LPCWSTR root) {
  if (win32::refuseWideCall()) return DRIVE_UNKNOWN;
  return driveType(win32::linuxPath(root));
}

UINT GetDriveTypeA(LPCSTR root) { return driveType(win32::linuxPath(root)); }

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  if (win32::refuseWideCall()) return FALSE;
  return volumeAnswer(win32::linuxPath(root), volumeName, volumeNameSize, serialNumber, maximumComponentLength,
                      fileSystemFlags, fileSystemName, fileSystemNameSize);
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  return volumeAnswer(win32::linuxPath(root), volumeName, volumeNameSize, serialNumber, maximumComponentLength,
                      fileSystemFlags, fileSystemName, fileSystemNameSize);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes) {
  if (win32::refuseWideCall()) return FALSE;
  return freeSpace(win32::linuxPath(directory), freeToCaller, totalBytes, totalFreeBytes);
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes) {
  return freeSpace(win32::linuxPath(directory), freeToCaller, totalBytes, totalFreeBytes);
}

UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }
