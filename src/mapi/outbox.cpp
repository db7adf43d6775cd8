#include "mapi/outbox.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>

namespace ixo {

namespace {

// Tries of a free name before giving up; names only clash when another
// process with the same id wrote in the same second.
constexpr int kNameTries = 100;

ULONG codeOf(int err) { return err == ENOSPC || err == EDQUOT ? MAPI_E_DISK_FULL : MAPI_E_FAILURE; }

std::string messageName() {
  static std::atomic<unsigned> serial{0};
  time_t now = time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(stamp) + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".eml";
}

// Writes and flushes the whole text; 0 or the errno value.
int writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote > 0) done += static_cast<size_t>(wrote);
    else if (wrote == 0 || errno != EINTR) return wrote == 0 ? EIO : errno;
  }
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

ULONG writeToOutbox(const std::string& folder, const std::string& message) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string name = messageName();
  std::string temporary = folder + "/." + name + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return codeOf(errno);
  int err = writeAll(fd, message);
  if (close(fd) != 0 && err == 0) err = errno;
  for (int i = 0; err == 0 && i < kNameTries; ++i, name = messageName()) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, (folder + "/" + name).c_str(), RENAME_NOREPLACE) == 0) {
      return SUCCESS_SUCCESS;
    }
    if (errno != EEXIST) err = errno;
  }
  unlink(temporary.c_str());
  return codeOf(err);
}

}  // namespace ixo
