// Streams: the one interface through which every byte source and sink of
// the system is reached (files, memory, slices of other streams, sockets,
// serial ports, the console, inflated data, language stream objects).
//
// Results: a read answers a positive count of bytes delivered, -1 at the end
// of the data and 0 for a failure, whose reason is then in the stream's
// ErrorText; a read never answers 0 merely because no data has arrived yet.
// Truth-valued operations answer false for a failure, with the reason in the
// ErrorText. 64-bit quantities (positions, lengths, skip counts) use -1 for a
// failure or no value; length answers -2 when it cannot be known.
//
// Closing: a stream owns its system resource until close, and its
// destruction never closes anything. Every owner closes a stream through
// closeOnce, which sets the closed flag and calls close only when that
// changed the flag, so a stream is closed at most once however many owners
// let go of it; it also sets the flag byte of the stream's monitor, so every
// thread waiting on the monitor wakes. close itself does not set the flag.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"

namespace ixo {

class SliceStream;

class Stream : public RefObject {
 public:
  Stream() = default;

  // Ends the use of the underlying resource.
  virtual bool close() = 0;
  // Reads without any check, by the read result convention.
  virtual int32_t readRaw(void* buffer, int32_t n) = 0;
  // Writes all n bytes without any check.
  virtual bool writeRaw(const void* buffer, int32_t n) = 0;
  virtual bool flush() = 0;
  // False with "Stream is closed." once the closed flag is set; else false
  // with "Cannot read from this Stream." (or "Cannot write to this
  // Stream.") when canRead (canWrite) says no.
  virtual bool checkOpen(bool forRead);
  // checkOpen, then readRaw: 0 when the check fails.
  virtual int32_t read(void* buffer, int32_t n);
  // checkOpen, then writeRaw: false when the check fails.
  virtual bool write(const void* buffer, int32_t n);
  virtual bool canRead() = 0;
  virtual bool canWrite() = 0;
  // Reads and discards up to n bytes; answers the count skipped (0 for
  // n <= 0 or at the end), -1 after a failed read.
  virtual int64_t skip(int64_t n);
  virtual bool markSupported();
  virtual bool mark(int64_t limit);
  virtual bool reset();
  virtual int64_t length();

  // Appends the rest of the stream to the buffer, reading at most step bytes
  // at a time (4096 when step < 1). Answers the total appended, or -1 after
  // a failed read (what was appended before stays in the buffer).
  int32_t readToEnd(ByteBuffer& out, int32_t step);
  // Reads until n bytes have arrived or the data ends; answers the count
  // (fewer than n only at the end, 0 for n <= 0), -1 after a failed read.
  int32_t readFully(void* buffer, int32_t n);
  // The close-once rule: sets the closed flag and calls close only when the
  // flag changed. Answers close's answer, or true without calling it when
  // the flag was set already.
  bool closeOnce();
  // One atomic read: every read and write asks, so it takes no lock.
  bool isClosed() const { return closed_.load(std::memory_order_acquire); }

  // The last failure of the stream.
  ErrorText error;
  // Threads that wait for the stream wait on this monitor; closeOnce sets
  // its flag byte as well, which wakes them.
  Monitor monitor;

 private:
  // The closed flag: set once, by closeOnce, and never cleared. The
  // exchange that sets it decides which owner calls close.
  std::atomic<bool> closed_{false};
};

// A stream with a position, a length and a mark built on positions. The I/O
// lock (recursive by thread) is held across every read and write and across
// each seek with the transfer that follows it, so a positioned read is never
// interleaved with another.
class SeekableStream : public Stream {
 public:
  enum Mode : int32_t { readOnly = 0, readWrite = 1, writeOnly = 2 };

  // read and write take the I/O lock around Stream's steps.
  int32_t read(void* buffer, int32_t n) override;
  bool write(const void* buffer, int32_t n) override;
  bool canRead() override { return mode != writeOnly; }
  bool canWrite() override { return mode != readOnly; }
  // Skips by seeking, never past the end; a negative n moves backwards.
  // -1 when the position or the length is unknown or the seek fails.
  int64_t skip(int64_t n) override;
  bool markSupported() override { return true; }
  // Remembers the position; a reset after more than limit bytes is refused.
  bool mark(int64_t limit) override;
  // Seeks back to the mark, which then is gone: a mark serves one reset.
  bool reset() override;
  int64_t length() override { return -2; }

  virtual bool isReadWrite() = 0;
  virtual bool setLength(int64_t newLength) = 0;
  // The position, -1 on failure.
  virtual int64_t position() = 0;
  // Moves to an absolute offset.
  virtual bool seek(int64_t offset) = 0;
  // A new slice (count 1, the caller's) over [start, start + length) of this
  // stream; a negative length runs to the end. The slice keeps this stream
  // alive but never closes it.
  virtual SliceStream* openSlice(int64_t start, int64_t sliceLength);

  // Holding the I/O lock: seek to the offset (-1 when that fails), then
  // readFully.
  int32_t readAt(int64_t offset, void* buffer, int32_t n);

  int64_t markPosition = -1;
  int64_t markLimit = -1;
  int32_t mode = readOnly;
  Lock ioLock;
};

// Scoped hold of a stream's I/O lock.
class IoLockHold {
 public:
  explicit IoLockHold(SeekableStream& stream) : lock_(stream.ioLock) { lock_.acquire(); }
  ~IoLockHold() { lock_.release(); }
  IoLockHold(const IoLockHold&) = delete;
  IoLockHold& operator=(const IoLockHold&) = delete;

 private:
  Lock& lock_;
};

// Read-only bytes in memory. The bytes are not owned: the creator keeps them
// alive longer than the stream (a module resource, appended data held for
// the life of the process, an entry of a loaded container).
class MemoryStream : public SeekableStream {
 public:
  MemoryStream(const uint8_t* data, int32_t length) : length_(length), data_(data) {}

  bool close() override { return true; }
  int32_t readRaw(void* buffer, int32_t n) override;
  // Always refused, with checkOpen's text.
  bool writeRaw(const void* buffer, int32_t n) override;
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }
  int64_t length() override { return length_; }
  bool isReadWrite() override { return false; }
  bool setLength(int64_t) override { return false; }
  int64_t position() override { return position_; }
  // Always succeeds: the offset is clamped into [0, length].
  bool seek(int64_t offset) override;

 private:
  int32_t position_ = 0;
  int32_t length_;
  const uint8_t* data_;
};

// A read-only window onto a seekable parent, read with positioned reads
// under the parent's I/O lock, so slices of one stream can be read from
// several threads at once. Closing a slice leaves the parent open.
class SliceStream : public Stream {
 public:
  // Takes a reference to the parent; a negative length is unbounded.
  SliceStream(SeekableStream* parent, int64_t start, int64_t length);
  ~SliceStream() override;

  bool close() override { return true; }
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void*, int32_t) override { return false; }
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }

 private:
  // A failed seek or read of the parent leaves its reason in the parent;
  // the slice keeps a copy, so its own caller sees why.
  int32_t failWithParentError();

  int64_t length_;
  int64_t position_ = 0;
  int64_t start_;
  SeekableStream* parent_;
};

// Forwards to an inner stream, which it holds a reference to. A failure of
// the inner stream moves the inner's error record into this stream.
class FilterStream : public Stream {
 public:
  // Takes over the caller's reference to the inner stream.
  explicit FilterStream(Stream* inner) : inner_(inner) {}
  ~FilterStream() override;

  // Closes the inner stream by the close-once rule.
  bool close() override;
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void* buffer, int32_t n) override;
  bool flush() override;
  bool canRead() override { return inner_->canRead(); }
  bool canWrite() override { return inner_->canWrite(); }

 protected:
  // Moves the inner stream's record into this stream's slot (an empty
  // message when the inner has none) and answers the failure value.
  template <typename Result>
  Result failWithInnerError(Result failure);

  Stream* inner_;
};

// Serves reads from a buffer that it refills from the inner stream in large
// reads, so many small reads cost few reads of the inner stream. A refill
// blocks until the buffer is full or the inner stream ends.
class BufferedInputStream : public FilterStream {
 public:
  // Takes over the caller's reference to the inner stream.
  BufferedInputStream(Stream* inner, int32_t bufferSize);

  int32_t readRaw(void* buffer, int32_t n) override;

 private:
  // Reads the inner stream into the empty buffer; false when a read failed.
  bool refill();

  ByteBuffer buffer_;
  int32_t left_ = 0;
  int32_t readPosition_ = 0;
  int32_t bufferSize_;
  bool endReached_ = false;
  // A refill failed after bytes were already delivered: the failure is
  // answered by the next read.
  bool failurePending_ = false;
};

}  // namespace ixo
