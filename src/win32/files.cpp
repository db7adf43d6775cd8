#include "win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>

#include "win32/cancel_io.h"
#include "win32/clock.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/paths.h"

namespace {

DWORD typeOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(info.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

// Whether the two descriptors are open on the same file.
bool sameFile(int first, int second) {
  struct stat a;
  struct stat b;
  return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::shared_ptr<win32::FileObject> lookupFile(HANDLE handle) { return win32::lookupHandleAs<win32::FileObject>(handle); }

// A write to a pipe whose reader has gone must fail with an error, as it
// does on Win32, not end the process with SIGPIPE. A handler someone else
// installed is left in place.
void ignoreBrokenPipeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

// GENERIC_READ and GENERIC_WRITE, as a file handle keeps them, with
// GENERIC_ALL spelt out.
DWORD fileAccess(DWORD access) {
  if (access & GENERIC_ALL) access |= GENERIC_READ | GENERIC_WRITE;
  return access & (GENERIC_READ | GENERIC_WRITE);
}

int linuxAccessMode(DWORD access) {
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) return O_RDWR;
  return (access & GENERIC_WRITE) ? O_WRONLY : O_RDONLY;
}

// Opens an existing path for CreateFileW; -1 with the last error set.
int openExisting(const std::string& path, const struct stat& info, DWORD access, DWORD disposition, DWORD flags) {
  bool truncating = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (disposition == CREATE_NEW) return SetLastError(ERROR_FILE_EXISTS), -1;
  if (S_ISDIR(info.st_mode)) {
    // Directories open only for their times and status, as on Win32.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || truncating) return SetLastError(ERROR_ACCESS_DENIED), -1;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) win32::setLastErrorForPath(errno, path);
    return fd;
  }
  if (!(info.st_mode & S_IWUSR) && ((access & GENERIC_WRITE) || truncating)) {
    return SetLastError(ERROR_ACCESS_DENIED), -1;
  }
  int fd = open(path.c_str(), linuxAccessMode(access) | (truncating ? O_TRUNC : 0) | O_CLOEXEC);
  if (fd < 0) return win32::setLastErrorForPath(errno, path), -1;
  SetLastError(disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING ? ERROR_SUCCESS
                                                                                 : ERROR_ALREADY_EXISTS);
  return fd;
}

constexpr int madeMeanwhile = -2;

// True when the open descriptor is the file that was looked at.
bool sameFile(int fd, const struct stat& looked) {
  struct stat opened;
  return fstat(fd, &opened) == 0 && opened.st_dev == looked.st_dev && opened.st_ino == looked.st_ino;
}

// Creates a new file with the attributes asked for; madeMeanwhile when
// someone else made it first, else -1 with the last error set.
int createNew(const std::string& path, DWORD access, DWORD attributes) {
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(path.c_str(), linuxAccessMode(access) | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return madeMeanwhile;
    win32::setLastErrorForPath(errno, path);
    return -1;
  }
  DWORD extended = attributes & win32::extendedAttributeBits;
  if (extended != 0) {
    std::string text = std::to_string(extended);
    if (fsetxattr(fd, "user.ixo.attributes", text.data(), text.size(), 0) != 0) {
      int err = errno;
      close(fd);
      unlink(path.c_str());
      win32::setLastErrorFromErrno(err);
      return -1;
    }
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

// Moves to the new position, checked before the descriptor moves: below 0
// is ERROR_NEGATIVE_SEEK, beyond the limit ERROR_INVALID_PARAMETER.
bool movePointer(win32::FileObject& file, int64_t distance, DWORD method, int64_t limit, int64_t& position) {
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(file.fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat info;
    base = fstat(file.fd(), &info) == 0 ? info.st_size : -1;
  } else if (method != FILE_BEGIN) {
    return SetLastError(ERROR_INVALID_PARAMETER), false;
  }
  if (base < 0) return win32::setLastErrorFromErrno(), false;
  if (__builtin_add_overflow(base, distance, &position) || position < 0) {
    return SetLastError(ERROR_NEGATIVE_SEEK), false;
  }
  if (position > limit) return SetLastError(ERROR_INVALID_PARAMETER), false;
  if (lseek(file.fd(), position, SEEK_SET) < 0) return win32::setLastErrorFromErrno(), false;
  return true;
}

// Nothing to do for the times that are null or zero.
timespec linuxTime(const FILETIME* time) {
  if (time == nullptr || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0)) return timespec{0, UTIME_OMIT};
  int64_t units = win32::fileTimeToInt(*time) - win32::fileTimeUnixEpoch;
  int64_t seconds = units / 10000000;
  int64_t rest = units % 10000000;
  if (rest < 0) rest += 10000000, --seconds;
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

int standardDescriptor(DWORD which) {
  if (which == STD_INPUT_HANDLE) return 0;
  if (which == STD_OUTPUT_HANDLE) return 1;
  if (which == STD_ERROR_HANDLE) return 2;
  return -1;
}

}  // namespace

namespace win32 {

FileObject::FileObject(int fd, DWORD access, bool inheritable)
    : inheritable(inheritable), fd_(fd), access_(access), type_(typeOf(fd)) {}

FileObject::~FileObject() { close(fd_); }

HANDLE registerDescriptor(int fd, DWORD access, bool inheritable) {
  return registerHandle(std::make_shared<FileObject>(fd, access, inheritable));
}

}  // namespace win32

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  // Serial ports are devices with names of their own (comm.h).
  if (win32::isCommDeviceName(path)) return win32::openCommDevice(path, fileAccess(access), security, disposition);
  std::string target = win32::linuxPath(path);
  access = fileAccess(access);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (target.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A file that appears or vanishes between the look and the open is looked
  // at again.
  int fd = -1;
  win32::ShareClaim share;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0) {
      // The share check comes first: a refused open must not truncate.
      if (!share.claim(info.st_dev, info.st_ino, access, shareMode)) break;
      fd = openExisting(target, info, access, disposition, flagsAndAttributes);
      if (fd >= 0 && !sameFile(fd, info)) {
        close(fd);
        fd = -1;
        continue;
      }
      if (fd < 0 && GetLastError() != ERROR_FILE_NOT_FOUND) break;
    } else if (errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
      win32::setLastErrorForPath(errno, target);
      break;
    } else {
      fd = createNew(target, access, flagsAndAttributes);
      if (fd == -1) break;
      if (fd >= 0 && (fstat(fd, &info) != 0 || !share.claim(info.st_dev, info.st_ino, access, shareMode))) {
        if (GetLastError() != ERROR_SHARING_VIOLATION) win32::setLastErrorFromErrno();
        close(fd);
        fd = -1;
        break;
      }
    }
  }
  if (fd == madeMeanwhile) SetLastError(ERROR_BUSY);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  DWORD lastError = GetLastError();
  auto file = std::make_shared<win32::FileObject>(fd, access, security != nullptr && security->bInheritHandle);
  file->share = std::move(share);
  HANDLE handle = win32::registerHandle(file);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  SetLastError(lastError);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
  if (read != nullptr) *read = 0;
  if (overlapped != nullptr || (buffer == nullptr && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (!object->canRead()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (auto* port = dynamic_cast<win32::CommObject*>(object.get())) return win32::readComm(*port, buffer, count, read);
  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  // Only a disk file's read ends by itself; any other may wait for ever
  // and can be cancelled.
  bool mayBlock = object->type() != FILE_TYPE_DISK;
  while (done < count) {
    if (mayBlock && !win32::waitToRead(object->fd())) {
      if (read != nullptr) *read = done;
      return FALSE;
    }
    ssize_t got = ::read(object->fd(), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (read != nullptr) *read = done;
      return win32::setLastErrorFromErrno(), FALSE;
    }
    if (got == 0) {
      if (done == 0 && object->type() == FILE_TYPE_PIPE) return SetLastError(ERROR_BROKEN_PIPE), FALSE;
      break;
    }
    done += static_cast<DWORD>(got);
    if (object->type() != FILE_TYPE_DISK) break;
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
  if (written != nullptr) *written = 0;
  if (overlapped != nullptr || (buffer == nullptr && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (!object->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (auto* port = dynamic_cast<win32::CommObject*>(object.get())) {
    return win32::writeComm(*port, buffer, count, written);
  }
  if (object->type() == FILE_TYPE_PIPE) ignoreBrokenPipeSignal();
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    ssize_t put = ::write(object->fd(), bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      if (written != nullptr) *written = done;
      if (errno == EPIPE) return SetLastError(ERROR_NO_DATA), FALSE;
      return win32::setLastErrorFromErrno(), FALSE;
    }
    done += static_cast<DWORD>(put);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  auto object = lookupFile(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  int64_t move = distanceHigh == nullptr
                     ? distance
                     : static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance));
  // Without a high word the new position must fit in the answer's 32 bits.
  int64_t limit = distanceHigh == nullptr ? UINT32_MAX : INT64_MAX;
  int64_t position;
  if (!movePointer(*object, move, method, limit, position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  DWORD low = static_cast<DWORD>(position);
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  int64_t position;
  if (!movePointer(*object, distance.QuadPart, method, INT64_MAX, position)) return FALSE;
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (!object->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  off_t position = lseek(object->fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(object->fd(), position) != 0) return win32::setLastErrorFromErrno(), FALSE;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (!object->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (auto* port = dynamic_cast<win32::CommObject*>(object.get())) return win32::flushComm(*port);
  // Pipes and terminals hold nothing to flush: fsync refuses them with
  // EINVAL, which is success here.
  if (fsync(object->fd()) != 0 && errno != EINVAL) return win32::setLastErrorFromErrno(), FALSE;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (size == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  struct stat info;
  if (fstat(object->fd(), &info) != 0) return win32::setLastErrorFromErrno(), FALSE;
  size->QuadPart = S_ISREG(info.st_mode) ? info.st_size : 0;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size.HighPart);
  if (size.LowPart == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return size.LowPart;
}

DWORD GetFileType(HANDLE file) {
  auto object = lookupFile(file);
  if (object == nullptr) return FILE_TYPE_UNKNOWN;
  SetLastError(ERROR_SUCCESS);
  return object->type();
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  win32::FileStatus status;
  if (!win32::statusOfDescriptor(object->fd(), status)) return win32::setLastErrorFromErrno(), FALSE;
  if (creation != nullptr) *creation = status.creationTime;
  if (lastAccess != nullptr) *lastAccess = status.lastAccessTime;
  if (lastWrite != nullptr) *lastWrite = status.lastWriteTime;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto object = lookupFile(file);
  if (object == nullptr) return FALSE;
  if (!object->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  timespec times[2] = {linuxTime(lastAccess), linuxTime(lastWrite)};
  if (futimens(object->fd(), times) != 0) return win32::setLastErrorFromErrno(), FALSE;
  return TRUE;
}

namespace {

// The process's standard handles and the placeholders that stand for a
// closed standard descriptor, made before main while descriptors are still
// free: asking for a standard handle, or closing one, then never needs a
// free descriptor, so output is not lost when the program has used them
// all. A placeholder is the null device open for the other direction only
// (writing for descriptor 0, reading for 1 and 2), so every transfer
// through the number fails, and it keeps the number taken: no later open
// gets 0, 1 or 2, which would send the process's output into that file. A
// standard descriptor given its placeholder is closed: it has no handle
// until something else is put on the number.
struct StandardHandles {
  StandardHandles();
  std::mutex lock;
  HANDLE handles[3] = {};
  int placeholders[2] = {-1, -1};  // for descriptor 0, for 1 and 2
  bool closed[3] = {};  // a placeholder was put on the number

  int placeholderFor(int fd) const { return placeholders[fd == 0 ? 0 : 1]; }
  bool holdsPlaceholder(int fd) const;
  HANDLE make(int fd);
};

int placeholderMode(int fd) { return fd == 0 ? O_WRONLY : O_RDONLY; }

// A descriptor the process started without gets its placeholder at once.
StandardHandles::StandardHandles() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int placeholder = open("/dev/null", placeholderMode(fd));
    if (placeholder > fd) {
      dup2(placeholder, fd);
      close(placeholder);
    }
    closed[fd] = placeholder >= 0;
  }
  placeholders[0] = open("/dev/null", O_WRONLY | O_CLOEXEC);
  placeholders[1] = open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd) handles[fd] = make(fd);
}

bool StandardHandles::holdsPlaceholder(int fd) const {
  int placeholder = placeholderFor(fd);
  int flags = fcntl(fd, F_GETFL);
  return placeholder >= 0 && flags >= 0 && (flags & O_ACCMODE) == placeholderMode(fd) && sameFile(placeholder, fd);
}

// A handle on a copy of the descriptor (closing it leaves the descriptor
// alone); null when the descriptor is closed or no copy can be made.
HANDLE StandardHandles::make(int fd) {
  closed[fd] = closed[fd] && holdsPlaceholder(fd);
  int flags = fcntl(fd, F_GETFL);
  int copy = flags < 0 || closed[fd] ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) {
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  int mode = flags & O_ACCMODE;
  DWORD access = (mode == O_WRONLY ? 0 : GENERIC_READ) | (mode == O_RDONLY ? 0 : GENERIC_WRITE);
  return win32::registerDescriptor(copy, access, true);
}

StandardHandles& standardHandles() {
  static StandardHandles kept;
  return kept;
}

// Makes them at start-up, before the program can use up the descriptors.
[[maybe_unused]] StandardHandles& standardHandlesAtStartUp = standardHandles();

}  // namespace

HANDLE GetStdHandle(DWORD which) {
  int fd = standardDescriptor(which);
  if (fd < 0) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  StandardHandles& kept = standardHandles();
  std::lock_guard<std::mutex> guard(kept.lock);
  HANDLE* handles = kept.handles;
  // A closed standard handle is made again on the next request, and so is
  // one whose descriptor has since been pointed at another file (the old
  // handle, the stand-in's own copy of the descriptor, is closed).
  if (handles[fd] != nullptr) {
    auto object = lookupFile(handles[fd]);
    if (object != nullptr && sameFile(object->fd(), fd)) return handles[fd];
    if (object != nullptr) CloseHandle(handles[fd]);
  }
  return handles[fd] = kept.make(fd);
}

bool win32::closeStandardDescriptor(DWORD which) {
  int fd = standardDescriptor(which);
  if (fd < 0) return false;
  StandardHandles& kept = standardHandles();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.handles[fd] != nullptr) CloseHandle(kept.handles[fd]);
  kept.handles[fd] = nullptr;
  int placeholder = kept.placeholderFor(fd);
  kept.closed[fd] = placeholder >= 0 && dup2(placeholder, fd) == fd;
  return kept.closed[fd];
}

BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags) {
  auto kernelObject = win32::lookupHandle(object);
  if (kernelObject == nullptr) return FALSE;
  auto* file = dynamic_cast<win32::FileObject*>(kernelObject.get());
  if (file != nullptr && (mask & HANDLE_FLAG_INHERIT)) file->inheritable = (flags & HANDLE_FLAG_INHERIT) != 0;
  return TRUE;
}
