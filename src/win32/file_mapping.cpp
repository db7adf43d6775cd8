/*
 * Implements read-only file mappings over mmap. CreateFileMappingW checks the file handle, settles
 * the size and registers a MappingObject that owns a duplicate descriptor of the file.
 * MapViewOfFile maps a range of that descriptor and records the view's start and length in a
 * process-wide table guarded by a mutex. UnmapViewOfFile looks the start up there to learn the
 * length munmap needs.
 */
#include "win32/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handle_table.h"

namespace {

// The kernel object behind a mapping handle; it closes its descriptor when the last reference
// goes.
class MappingObject : public win32::KernelObject {
 public:
  // Takes over the descriptor.
  MappingObject(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~MappingObject() override { close(fd_); }
  MappingObject(const MappingObject&) = delete;
  MappingObject& operator=(const MappingObject&) = delete;

  int fd() const { return fd_; }
  uint64_t size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

// The views mapped and not yet unmapped: start address to length.
struct ViewTable {
  std::mutex lock;
  std::map<const void*, size_t> views;
};

ViewTable& viewTable() {
  // Allocated once and never deleted, so the table stays usable even during static destruction.
  static ViewTable* table = new ViewTable;
  return *table;
}

// Joins the two 32-bit halves, e.g. high 1 and low 0x10 give 0x100000010.
uint64_t joinWords(DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; }

// The size of the mapping: the file's when none is asked for; 0 with the
// last error set when it cannot be had.
uint64_t mappingSize(int fd, uint64_t asked) {
  struct stat info;
  if (fstat(fd, &info) != 0) return win32::setLastErrorFromErrno(), 0;
  // A non-regular file counts as size 0, so it always fails below: a nonzero size exceeds 0 and a
  // zero size hits the empty-file case.
  uint64_t fileSize = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  if (asked > fileSize) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (asked == 0 && fileSize == 0) return SetLastError(ERROR_FILE_INVALID), 0;
  // Asked 0 with a 5000-byte file gives 5000; asked 4096 gives 4096.
  return asked != 0 ? asked : fileSize;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
  auto object = win32::lookupHandleAs<win32::FileObject>(file);
  if (object == nullptr) return nullptr;
  if (protect != PAGE_READONLY || name != nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (!object->canRead()) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  uint64_t size = mappingSize(object->fd(), joinWords(maximumSizeHigh, maximumSizeLow));
  if (size == 0) return nullptr;
  // The mapping keeps its own descriptor so it outlives the file handle; the copy is at least 3,
  // clear of the standard streams, and closes on exec.
  int fd = fcntl(object->fd(), F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return win32::setLastErrorFromErrno(), nullptr;
  return win32::registerHandle(std::make_shared<MappingObject>(fd, size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto object = win32::lookupHandleAs<MappingObject>(mapping);
  if (object == nullptr) return nullptr;
  uint64_t offset = joinWords(offsetHigh, offsetLow);
  // With the 64 KB granularity the header names, offset 0x10000 passes and 0x1000 fails.
  if (offset % win32::allocationGranularity != 0) return SetLastError(ERROR_MAPPED_ALIGNMENT), nullptr;
  // Testing offset against the size first keeps size - offset from wrapping; with size 10000 and
  // offset 0, 10001 bytes fail.
  if (desiredAccess != FILE_MAP_READ || offset >= object->size() || bytes > object->size() - offset) {
    return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  }
  // Bytes 0 maps the rest, e.g. size 200000 at offset 65536 gives 134464 bytes.
  size_t length = bytes != 0 ? bytes : static_cast<size_t>(object->size() - offset);
  void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, object->fd(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) return win32::setLastErrorFromErrno(), nullptr;
  ViewTable& table = viewTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // Keyed by the exact address mmap answered, which the caller must pass back unchanged.
  table.views[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  ViewTable& table = viewTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto view = table.views.find(address);
  // The lookup is exact, so an address inside a view is not found.
  if (view == table.views.end()) return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
  munmap(const_cast<void*>(view->first), view->second);
  table.views.erase(view);
  return TRUE;
}
