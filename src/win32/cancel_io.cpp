#include "win32/cancel_io.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "win32/errors.h"
#include "win32/threads.h"

namespace {

// The threads blocked in waitToRead, by thread id, with their cancel
// descriptors. A thread registers, waits and unregisters; a cancel finds
// it here under the same lock, so it never signals a thread that is not
// waiting, and a signal left behind is drained at the next registration.
struct BlockedReads {
  std::mutex lock;
  std::unordered_map<DWORD, int> cancelDescriptors;
};

BlockedReads& blockedReads() {
  static auto* reads = new BlockedReads;
  return *reads;
}

// The calling thread's cancel descriptor, made on its first blocking read
// and closed when the thread ends; -1 when it could not be made.
class CancelDescriptor {
 public:
  CancelDescriptor() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~CancelDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  CancelDescriptor(const CancelDescriptor&) = delete;
  CancelDescriptor& operator=(const CancelDescriptor&) = delete;
  int fd() const { return fd_; }
  void drain() const {
    uint64_t count;
    while (read(fd_, &count, sizeof count) > 0) {
    }
  }

 private:
  int fd_;
};

// Polls the two descriptors until one is ready; answers the revents of the
// cancel descriptor.
short pollBoth(int fd, int cancel) {
  pollfd descriptors[2] = {{fd, POLLIN, 0}, {cancel, POLLIN, 0}};
  while (poll(descriptors, 2, -1) < 0 && errno == EINTR) {
  }
  return descriptors[1].revents;
}

}  // namespace

BOOL CancelSynchronousIo(HANDLE thread) {
  DWORD id = GetThreadId(thread);
  if (id == 0) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  BlockedReads& reads = blockedReads();
  std::lock_guard<std::mutex> hold(reads.lock);
  auto found = reads.cancelDescriptors.find(id);
  if (found == reads.cancelDescriptors.end()) return SetLastError(ERROR_NOT_FOUND), FALSE;
  uint64_t one = 1;
  ssize_t ignored = write(found->second, &one, sizeof one);
  (void)ignored;
  return TRUE;
}

namespace win32 {

bool waitToRead(int fd) {
  static thread_local CancelDescriptor own;
  if (own.fd() < 0) return true;  // no descriptor: the read blocks uncancellably
  BlockedReads& reads = blockedReads();
  DWORD id = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> hold(reads.lock);
    own.drain();
    reads.cancelDescriptors[id] = own.fd();
  }
  short cancelled = pollBoth(fd, own.fd());
  {
    std::lock_guard<std::mutex> hold(reads.lock);
    reads.cancelDescriptors.erase(id);
  }
  if ((cancelled & POLLIN) == 0) return true;
  SetLastError(ERROR_OPERATION_ABORTED);
  return false;
}

}  // namespace win32
