/*
 * Tracks the open handles of each file in one mutex-guarded map keyed by device and inode.
 * ShareClaim::claim tests a new open against the file's totals with conflicts, then adds it with
 * count and remembers what it added. release later subtracts exactly those amounts and erases the
 * entry once its open count is zero. Move assignment gives back the target's place before taking
 * the source's, and it clears the source's held flag so the place is given back only once.
 */
#include "win32/share_modes.h"

#include <map>
#include <mutex>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"

namespace {

// What the opens of one file ask and allow, summed.
struct ShareTotals {
  int opens = 0;
  int readers = 0;
  int writers = 0;
  int sharingRead = 0;
  int sharingWrite = 0;
};

struct ShareTable {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, ShareTotals> files;
};

// Never destroyed: handles may be closed by at-exit code.
ShareTable& shareTable() {
  static ShareTable* table = new ShareTable;
  return *table;
}

bool conflicts(const ShareTotals& totals, DWORD access, DWORD shareMode) {
  bool reads = access & GENERIC_READ;
  bool writes = access & GENERIC_WRITE;
  // Example: one earlier open reads and shares only reading, so opens 1, readers 1, sharingRead 1,
  // sharingWrite 0. A new writer conflicts because sharingWrite 0 < opens 1. A new reader sharing
  // only reading passes, because writers is 0.
  return (reads && totals.sharingRead < totals.opens) || (writes && totals.sharingWrite < totals.opens) ||
         (!(shareMode & FILE_SHARE_READ) && totals.readers > 0) ||
         (!(shareMode & FILE_SHARE_WRITE) && totals.writers > 0);
}

// Adds (step 1) or removes (step -1) one open.
void count(ShareTotals& totals, DWORD access, DWORD shareMode, int step) {
  totals.opens += step;
  if (access & GENERIC_READ) totals.readers += step;
  if (access & GENERIC_WRITE) totals.writers += step;
  if (shareMode & FILE_SHARE_READ) totals.sharingRead += step;
  if (shareMode & FILE_SHARE_WRITE) totals.sharingWrite += step;
}

}  // namespace

namespace win32 {

ShareClaim& ShareClaim::operator=(ShareClaim&& other) noexcept {
  if (this != &other) {
    release();
    held_ = std::exchange(other.held_, false);
    device_ = other.device_;
    inode_ = other.inode_;
    access_ = other.access_;
    shareMode_ = other.shareMode_;
  }
  return *this;
}

bool ShareClaim::claim(dev_t device, ino_t inode, DWORD access, DWORD shareMode) {
  release();
  // Only the read and write bits take part; an open with neither succeeds, holds no place and
  // leaves the table untouched.
  access &= GENERIC_READ | GENERIC_WRITE;
  if (access == 0) return true;
  ShareTable& table = shareTable();
  std::lock_guard<std::mutex> guard(table.lock);
  ShareTotals& totals = table.files[{device, inode}];
  if (conflicts(totals, access, shareMode)) {
    // operator[] above may have just made an empty entry; erasing it keeps a refused open from
    // leaving a zero-count file behind.
    if (totals.opens == 0) table.files.erase({device, inode});
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  count(totals, access, shareMode, 1);
  held_ = true;
  device_ = device;
  inode_ = inode;
  access_ = access;
  shareMode_ = shareMode;
  return true;
}

void ShareClaim::release() {
  if (!held_) return;
  // Cleared first, so a second call or the destructor after a move never subtracts twice.
  held_ = false;
  ShareTable& table = shareTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto entry = table.files.find({device_, inode_});
  if (entry == table.files.end()) return;
  count(entry->second, access_, shareMode_, -1);
  if (entry->second.opens == 0) table.files.erase(entry);
}

}  // namespace win32
