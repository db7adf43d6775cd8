// File handles of the stand-in: CreateFileW and the calls on an open file.
// A file handle names a FileObject in the handle table; the object owns one
// Linux descriptor, opened close-on-exec so that no handle can reach a child
// process except through the standard handles of CreateProcessW.
// Synchronous I/O only: an OVERLAPPED argument is refused.
#pragma once
#include <atomic>
#include <memory>

#include "win32/handle_table.h"
#include "win32/share_modes.h"
#include "win32/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Needed to open a directory (to set its times).
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

constexpr DWORD HANDLE_FLAG_INHERIT = 0x1;
constexpr DWORD HANDLE_FLAG_PROTECT_FROM_CLOSE = 0x2;

struct OVERLAPPED;

// Opens or creates a file. Creation dispositions, GENERIC_READ/WRITE access
// and the attributes of a new file follow Win32; the last error is
// ERROR_ALREADY_EXISTS after CREATE_ALWAYS or OPEN_ALWAYS found the file.
// Share modes are enforced among the process's own opens (share_modes.h):
// a conflict fails with ERROR_SHARING_VIOLATION before anything changes.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Disk files are read until the count or their end; pipes and character
// devices answer what is there. A pipe whose writer has gone fails with
// ERROR_BROKEN_PIPE.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
// Writes everything; a pipe whose reader has gone fails with ERROR_NO_DATA.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped);
// Without a high word the distance is a signed 32-bit value. A successful
// move to a position whose low word is 0xFFFFFFFF clears the last error, so
// callers can tell it from INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
DWORD GetFileType(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// The creation time cannot be set on Linux and is ignored; a null or zero
// time leaves that time alone.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
// A handle on the process's standard input, output or error (a duplicate of
// descriptor 0, 1 or 2, so closing it leaves the descriptor open); null when
// the process has no such descriptor or it was closed. The three are made
// at start-up, so asking for one needs no free descriptor unless the
// handle was closed or the descriptor pointed at another file since.
HANDLE GetStdHandle(DWORD which);
// HANDLE_FLAG_INHERIT marks a file handle as one that may be given to a
// child as a standard handle. Other kinds of handle never reach a child, so
// the flag is accepted and has no effect on them.
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags);

namespace win32 {

// An open Linux descriptor behind a handle.
class FileObject : public KernelObject {
 public:
  // Takes over the descriptor (closed by the destructor).
  FileObject(int fd, DWORD access, bool inheritable);
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  int fd() const { return fd_; }
  DWORD type() const { return type_; }
  bool canRead() const { return access_ & GENERIC_READ; }
  bool canWrite() const { return access_ & GENERIC_WRITE; }
  std::atomic<bool> inheritable;
  // The open's place in the share table (CreateFileW's handles only).
  ShareClaim share;

 private:
  int fd_;
  DWORD access_;
  DWORD type_;
};

// Registers a descriptor as a file handle; on failure the descriptor is
// closed and null answered.
HANDLE registerDescriptor(int fd, DWORD access, bool inheritable);

// Closes standard input, output or error for the whole process: the
// handle GetStdHandle keeps is closed and the descriptor's number gets a
// placeholder made at start-up (the null device, open for the other
// direction), so that every later transfer through it fails, GetStdHandle
// answers null and no later open takes the number, which would send the
// process's standard output into that file. Needs no free descriptor.
// False for another selector or when no placeholder could be put there.
bool closeStandardDescriptor(DWORD which);

}  // namespace win32
