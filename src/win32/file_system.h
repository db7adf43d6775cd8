// Path-based file-system services of the stand-in: attributes, deleting,
// directories, moving and copying.
//
// Attributes map onto Linux as follows. FILE_ATTRIBUTE_DIRECTORY comes from
// the file's type. FILE_ATTRIBUTE_READONLY is a file without its owner's
// write bit; setting it clears every write bit, clearing it gives the owner
// the write bit back. Because the tests (and many services) run as root, who
// may write anything, the stand-in enforces it itself: opening a read-only
// file for writing, truncating it, copying over it and deleting it fail with
// ERROR_ACCESS_DENIED. The other settable attributes (hidden, system,
// archive, temporary, offline, not indexed) are kept as a decimal number in
// the extended attribute "user.ixo.attributes". A file with none of these
// reports FILE_ATTRIBUTE_NORMAL.
#pragma once
#include <cstdint>
#include <string>

#include "win32/types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL DeleteFileW(LPCWSTR path);
// Makes one directory (no parents); ERROR_ALREADY_EXISTS when the path exists.
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* attributes);
BOOL RemoveDirectoryW(LPCWSTR path);
// Renames; fails with ERROR_ALREADY_EXISTS when the target exists. A file is
// copied and its original deleted when the target is on another file system.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// Copies the data, the attributes and the last-write time.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

namespace win32 {

// The attributes kept in the extended attribute.
constexpr DWORD extendedAttributeBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What the stand-in reports of a file.
struct FileStatus {
  DWORD attributes = 0;
  uint64_t size = 0;
  bool directory = false;
  // The birth time where the file system records one, else the last-write
  // time.
  FILETIME creationTime{};
  FILETIME lastAccessTime{};
  FILETIME lastWriteTime{};
};

// Fills the fields that the Win32 records of a file's status share
// (WIN32_FILE_ATTRIBUTE_DATA, WIN32_FIND_DATAW): attributes, the three
// times and the size in two halves.
template <typename Record>
void copyStatus(const FileStatus& status, Record& record) {
  record.dwFileAttributes = status.attributes;
  record.ftCreationTime = status.creationTime;
  record.ftLastAccessTime = status.lastAccessTime;
  record.ftLastWriteTime = status.lastWriteTime;
  record.nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(status.size);
}

// The status of the file a path names (links are followed), or of an open
// descriptor; false with errno set.
bool statusOfPath(const std::string& path, FileStatus& status);
bool statusOfDescriptor(int fd, FileStatus& status);
// True when the path names an existing file (not a directory) that is
// read-only; the caller then refuses to write it.
bool isReadOnlyFile(const std::string& path);

}  // namespace win32
