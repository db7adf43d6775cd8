/*
 * Backs the global memory calls with GlobalBlock objects kept in the process-wide handle table.
 * Each call looks its handle up as a GlobalBlock, so handles of other kinds are rejected. A
 * block's lock count is guarded by its own mutex.
 */
#include "win32/global_memory.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "win32/errors.h"
#include "win32/handle_table.h"

namespace {

class GlobalBlock : public win32::KernelObject {
 public:
  // At least one zeroed byte is allocated, so a 0-byte block still locks to a real pointer, while
  // size_ keeps the requested 0.
  explicit GlobalBlock(SIZE_T bytes) : bytes_(new uint8_t[bytes == 0 ? 1 : bytes]()), size_(bytes) {}

  uint8_t* lock() {
    std::lock_guard<std::mutex> guard(lock_);
    ++locks_;
    return bytes_.get();
  }
  // Answers the locks left, or -1 when the block was not locked.
  int unlock() {
    std::lock_guard<std::mutex> guard(lock_);
    if (locks_ == 0) return -1;
    return --locks_;
  }
  SIZE_T size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  const SIZE_T size_;
  std::mutex lock_;
  int locks_ = 0;
};

constexpr UINT kKnownFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // GMEM_FIXED is 0, so it passes this test. GMEM_ZEROINIT changes nothing, since every block is
  // zeroed.
  if ((flags & ~kKnownFlags) != 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (bytes > maxGlobalBlockBytes) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  std::shared_ptr<GlobalBlock> block;
  try {
    block = std::make_shared<GlobalBlock>(bytes);
  } catch (const std::bad_alloc&) {
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  }
  return win32::registerHandle(std::move(block));
}

LPVOID GlobalLock(HGLOBAL block) {
  std::shared_ptr<GlobalBlock> found = win32::lookupHandleAs<GlobalBlock>(block);
  return found == nullptr ? nullptr : found->lock();
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::shared_ptr<GlobalBlock> found = win32::lookupHandleAs<GlobalBlock>(block);
  if (found == nullptr) return FALSE;
  int left = found->unlock();
  // A block locked twice answers TRUE on the first unlock, with 1 left, then FALSE with
  // ERROR_SUCCESS on the second.
  if (left > 0) return TRUE;
  SetLastError(left == 0 ? ERROR_SUCCESS : ERROR_NOT_LOCKED);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) {
  std::shared_ptr<GlobalBlock> found = win32::lookupHandleAs<GlobalBlock>(block);
  return found == nullptr ? 0 : found->size();
}

HGLOBAL GlobalFree(HGLOBAL block) {
  // Only a GlobalBlock handle is unregistered; any other handle is handed back as the failure
  // answer.
  if (win32::lookupHandleAs<GlobalBlock>(block) == nullptr || !win32::unregisterHandle(block)) return block;
  return nullptr;
}

HGLOBAL win32::globalBlockOf(const void* bytes, SIZE_T size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  // Size 0 skips the copy. The unlock returns the block to zero locks, and its FALSE is the
  // expected answer here.
  if (size != 0) std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}
