/*
 * Implements the stream classes. Stream's read and write check the open state and the direction,
 * then call the subclass's readRaw or writeRaw, and skip, readToEnd and readFully loop over read
 * by its result convention. SeekableStream wraps those calls in its I/O lock and builds skip, mark
 * and reset on seek and position. SliceStream and the filter streams hand work to a parent or
 * inner stream, and when that stream fails they copy or move its error record into their own.
 * BufferedInputStream serves reads from a buffer that it fills from the inner stream.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ixo {

namespace {

// The most bytes one read of Stream::skip asks for, and the size of the shared scratch block.
constexpr int32_t kSkipChunk = 10240;
constexpr int32_t kDefaultReadStep = 4096;

// The bytes that Stream::skip reads and throws away. One block for the whole
// process, made on first use and never freed; it needs no lock, since no one
// ever looks at what it holds.
uint8_t* skipScratch() {
  // A function-local static, so the block is allocated once even when several threads call skip
  // for the first time together.
  static uint8_t* const scratch = static_cast<uint8_t*>(std::malloc(kSkipChunk));
  return scratch;
}

}  // namespace

// ---- Stream ----

bool Stream::checkOpen(bool forRead) {
  if (isClosed()) return error.setAndReturn(u"Stream is closed.", false);
  if (forRead) return canRead() || error.setAndReturn(u"Cannot read from this Stream.", false);
  return canWrite() || error.setAndReturn(u"Cannot write to this Stream.", false);
}

int32_t Stream::read(void* buffer, int32_t n) { return checkOpen(true) ? readRaw(buffer, n) : 0; }

bool Stream::write(const void* buffer, int32_t n) { return checkOpen(false) && writeRaw(buffer, n); }

int64_t Stream::skip(int64_t n) {
  uint8_t* scratch = skipScratch();
  if (n <= 0) return 0;
  int64_t total = 0;
  while (n > 0) {
    // Each read asks for at most kSkipChunk bytes; e.g. n = 25000 takes reads of 10240, 10240 and
    // 4520 when each is served in full.
    int32_t got = read(scratch, static_cast<int32_t>(std::min<int64_t>(n, kSkipChunk)));
    // A failed read answers -1 even after earlier reads skipped bytes, while the end of the data
    // stops the loop with the count so far.
    if (got == 0) return -1;
    if (got == -1) break;
    total += got;
    n -= got;
  }
  return total;
}

bool Stream::markSupported() { return false; }

bool Stream::mark(int64_t) { return false; }

bool Stream::reset() { return false; }

int64_t Stream::length() { return -2; }

int32_t Stream::readToEnd(ByteBuffer& out, int32_t step) {
  if (step < 1) step = kDefaultReadStep;
  int32_t total = 0;
  for (;;) {
    // Room for one more step, within what a buffer's length can count.
    if (out.length > std::numeric_limits<int32_t>::max() - step ||
        out.reserve(static_cast<uint32_t>(out.length + step)) == nullptr) {
      // Both a length that would pass INT32_MAX and a refused reserve are reported with the
      // system's not-enough-memory text.
      error.setString(systemErrorText(ERROR_NOT_ENOUGH_MEMORY, nullptr, 0));
      return -1;
    }
    int32_t got = read(out.bytes() + out.length, step);
    if (got == -1) return total;
    if (got == 0) return -1;
    out.length += got;
    total += got;
  }
}

int32_t Stream::readFully(void* buffer, int32_t n) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (total < n) {
    int32_t got = read(bytes + total, n - total);
    if (got == 0) return -1;
    if (got == -1) break;
    total += got;
  }
  return total;
}

bool Stream::closeOnce() {
  // exchange answers the earlier flag, so of several owners racing only the one that saw false
  // goes on to set the monitor flag and call close.
  if (closed_.exchange(true, std::memory_order_acq_rel)) return true;
  monitor.setFlag(1);
  return close();
}

// ---- SeekableStream ----

int32_t SeekableStream::read(void* buffer, int32_t n) {
  // The lock is recursive by thread, so readAt and SliceStream, which already hold it, can call
  // read.
  IoLockHold hold(*this);
  return Stream::read(buffer, n);
}

bool SeekableStream::write(const void* buffer, int32_t n) {
  IoLockHold hold(*this);
  return Stream::write(buffer, n);
}

int64_t SeekableStream::skip(int64_t n) {
  // Skips by positions alone, with no read; e.g. at 100 of 150, skip(80) seeks to 150 and answers
  // 50, the distance the position really moved.
  int64_t start = position();
  if (start < 0) return -1;
  int64_t end = length();
  if (end < 0) return -1;
  int64_t remaining = end - start;
  if (remaining <= 0) return 0;
  if (!seek(start + std::min(n, remaining))) return -1;
  int64_t now = position();
  return now < 0 ? -1 : now - start;
}

bool SeekableStream::mark(int64_t limit) {
  markPosition = position();
  if (markPosition == -1) return false;
  // A limit that reaches beyond the largest position allows any reset.
  markLimit = limit > std::numeric_limits<int64_t>::max() - markPosition ? std::numeric_limits<int64_t>::max()
                                                                        : markPosition + limit;
  return true;
}

bool SeekableStream::reset() {
  if (markPosition < 0) return false;
  // The limit is checked against the current position, so a reset after reading past markPosition
  // + limit is refused and the mark is kept.
  if (position() > markLimit) return false;
  seek(markPosition);
  markPosition = -1;
  markLimit = -1;
  return true;
}

SliceStream* SeekableStream::openSlice(int64_t start, int64_t sliceLength) {
  return new SliceStream(this, start, sliceLength);
}

int32_t SeekableStream::readAt(int64_t offset, void* buffer, int32_t n) {
  IoLockHold hold(*this);
  if (!seek(offset)) return -1;
  return readFully(buffer, n);
}

// ---- MemoryStream ----

int32_t MemoryStream::readRaw(void* buffer, int32_t n) {
  if (n <= 0) return -1;
  int32_t count = std::min(n, length_ - position_);
  if (count <= 0) return -1;
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

bool MemoryStream::writeRaw(const void*, int32_t) {
  // Called only for its error text: canWrite is false, so it records "Cannot write to this
  // Stream." or, once closed, "Stream is closed.".
  checkOpen(false);
  return false;
}

bool MemoryStream::seek(int64_t offset) {
  position_ = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, length_));
  return true;
}

// ---- SliceStream ----

SliceStream::SliceStream(SeekableStream* parent, int64_t start, int64_t length)
    : length_(length), start_(start), parent_(parent) {
  parent_->addRef();
}

SliceStream::~SliceStream() { parent_->dropRef(); }

int32_t SliceStream::readRaw(void* buffer, int32_t n) {
  if (n == 0) return 0;
  // A bounded slice cuts n to what is left of it; e.g. length 100 at position 90 reads at most 10
  // bytes.
  if (length_ >= 0) {
    if (position_ >= length_) return -1;
    n = static_cast<int32_t>(std::min<int64_t>(n, length_ - position_));
  }
  int32_t got;
  {
    // The parent's lock spans seek and read, so another slice of the same parent cannot move the
    // parent's position in between.
    IoLockHold hold(*parent_);
    if (!parent_->seek(start_ + position_)) return failWithParentError();
    got = parent_->read(buffer, n);
    if (got == 0) return failWithParentError();
  }
  if (got > 0) position_ += got;
  return got;
}

int32_t SliceStream::failWithParentError() {
  IoError* record = parent_->error.record;
  // The parent keeps its own record, so the slice stores a copy; when the parent has none, the
  // slice records an empty message.
  error.setRecord(record != nullptr ? record->copy() : new IoError(u"", -1));
  return 0;
}

// ---- FilterStream ----

FilterStream::~FilterStream() { inner_->dropRef(); }

template <typename Result>
Result FilterStream::failWithInnerError(Result failure) {
  error.setRecord(inner_->error.take(u""));
  return failure;
}

bool FilterStream::close() { return inner_->closeOnce() || failWithInnerError(false); }

int32_t FilterStream::readRaw(void* buffer, int32_t n) {
  // Only a failure (0) takes the inner's error; counts and the end answer -1 pass through
  // unchanged.
  int32_t got = inner_->read(buffer, n);
  return got != 0 ? got : failWithInnerError(0);
}

bool FilterStream::writeRaw(const void* buffer, int32_t n) {
  return inner_->write(buffer, n) || failWithInnerError(false);
}

bool FilterStream::flush() {
  return (inner_->checkOpen(false) && inner_->flush()) || failWithInnerError(false);
}

// ---- BufferedInputStream ----

BufferedInputStream::BufferedInputStream(Stream* inner, int32_t bufferSize)
    : FilterStream(inner), bufferSize_(bufferSize) {
  buffer_.reserve(static_cast<uint32_t>(bufferSize));
}

int32_t BufferedInputStream::readRaw(void* buffer, int32_t n) {
  if (n <= 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (n > 0) {
    // Buffered bytes are served first; e.g. n = 10 with left_ = 3 copies 3, then refills for the
    // other 7.
    if (left_ > 0) {
      int32_t count = std::min(n, left_);
      std::memcpy(out + total, buffer_.bytes() + readPosition_, static_cast<size_t>(count));
      readPosition_ += count;
      left_ -= count;
      n -= count;
      total += count;
      continue;
    }
    if (endReached_ || failurePending_) break;
    // A failed refill keeps what it got; those bytes are served before the
    // failure is answered.
    failurePending_ = !refill();
    // A refill that got no bytes and did not fail means the inner stream answered its end.
    if (left_ == 0 && !failurePending_) endReached_ = true;
  }
  if (total != 0) return total;
  if (failurePending_) {
    failurePending_ = false;
    return 0;
  }
  return -1;
}

bool BufferedInputStream::refill() {
  readPosition_ = 0;
  left_ = 0;
  while (left_ < bufferSize_) {
    int32_t got = inner_->read(buffer_.bytes() + left_, bufferSize_ - left_);
    if (got == -1) break;
    // Answers false while left_ keeps the bytes this refill already got, which readRaw serves
    // before answering the failure.
    if (got == 0) return failWithInnerError(false);
    left_ += got;
  }
  return true;
}

}  // namespace ixo
