// File streams: the seekable stream over a file handle. It serves every file
// the system reads or writes, and, wrapped around a handle that already
// exists, pipes and the standard handles.
//
// Open modes: "r" reads (others may read the file too), "rw" reads and
// writes, "w" only writes; "rw" and "w" create a missing file and share it
// with nobody. No mode truncates or appends: a new stream starts at position
// 0 and writes overwrite in place (callers that want a fresh file delete it
// first).
//
// The destructor never closes the handle: owners close a file stream by the
// close-once rule before they let go of it. close, flush, length, position,
// seek and setLength take no lock; callers that mix them with reads of other
// threads hold the I/O lock themselves.
#pragma once
#include <cstdint>

#include "platform/stream.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

class FileStream : public SeekableStream {
 public:
  enum : int32_t { illegalMode = 3 };

  // Not open yet.
  FileStream() = default;
  // Owns an open handle in the given mode.
  FileStream(HANDLE handle, int32_t openMode) : handle(handle) { mode = openMode; }

  // Opens the file; false with "Already opened." for a stream that is open
  // or flagged closed, "Illegal open mode." for a bad mode text, else the
  // system's text ("Could not open file." when it has none; for a path
  // holding a NUL, which names no file, ERROR_INVALID_NAME's).
  bool open(WideView path, const char* modeText);

  // Closes the handle once: a closed stream answers true. The stream is not
  // open afterwards even when the system reports a failure.
  bool close() override;
  // A pipe whose writer has gone reads as the end.
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void* buffer, int32_t n) override;
  bool flush() override;
  // The file's size; -1 with checkOpen's text for a closed or "w" stream.
  int64_t length() override;
  bool isReadWrite() override { return mode == readWrite; }
  // Cuts or extends the file. A position still inside the file is kept;
  // else the stream stays at the new end.
  bool setLength(int64_t newLength) override;
  int64_t position() override;
  bool seek(int64_t offset) override;

  HANDLE handle = INVALID_HANDLE_VALUE;

 private:
  // Stores the system's text for the last error (the default when it has
  // none) and answers the failure value.
  template <typename Result>
  Result failWithSystemText(const WCHAR* defaultText, Result failure);
};

// 0 for "r", 1 for "rw", 2 for "w", compared byte by byte; 3 for any other
// text (null included).
int32_t parseOpenMode(const char* modeText);
// A new open stream (count 1, the caller's), or null with the reason in
// error (the caller's reference; "Cannot open!" when none was recorded).
// error is null on success.
FileStream* openFileStream(WideView path, const char* modeText, IoError*& error);
// A new stream (count 1) that owns the handle, which is not checked; null
// with error "Illegal Mode" for a bad mode text. error is null on success.
FileStream* wrapFileHandle(HANDLE handle, const char* modeText, IoError*& error);

}  // namespace ixo
