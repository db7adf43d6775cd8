/*
 * Reads and writes files and other handles through Win32 calls, as a seekable stream. open turns
 * the mode text into an index into kOpenFlags and opens the path with those flags. Each failing
 * call stores the system's text in the stream's ErrorText through failWithSystemText and returns
 * its failure value. openFileStream and wrapFileHandle build streams and hand any failure record
 * to the caller.
 */
#include "platform/file_stream.h"

#include <cstring>

#include "platform/system_services.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/handle_table.h"

namespace ixo {

namespace {

// What CreateFileW is given for each open mode.
struct OpenFlags {
  DWORD access;
  DWORD shareMode;
  DWORD disposition;
};

// The table is indexed by parseOpenMode's result 0 to 2; illegalMode is rejected before any
// lookup. "rw" and "w" get the same flags and differ only in the stored mode.
constexpr OpenFlags kOpenFlags[] = {
    {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},       // "r"
    {GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS},       // "rw"
    {GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS},       // "w"
};

// SetFilePointer's answer is a failure only when it is the invalid value and
// the last error says so: a position whose low word is 0xFFFFFFFF is valid.
bool pointerFailed(DWORD low) { return low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS; }

int64_t joinWords(LONG high, DWORD low) {
  // The high word goes through uint32_t so that it is not sign-extended; high 1 and low 0, for
  // example, give 4294967296.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

}  // namespace

int32_t parseOpenMode(const char* modeText) {
  if (modeText == nullptr) return FileStream::illegalMode;
  if (std::strcmp(modeText, "r") == 0) return SeekableStream::readOnly;
  if (std::strcmp(modeText, "rw") == 0) return SeekableStream::readWrite;
  if (std::strcmp(modeText, "w") == 0) return SeekableStream::writeOnly;
  return FileStream::illegalMode;
}

FileStream* openFileStream(WideView path, const char* modeText, IoError*& error) {
  error = nullptr;
  auto* stream = new FileStream();
  if (stream->open(path, modeText)) return stream;
  // The record is taken out before the stream is released, so it outlives the stream.
  error = stream->error.take(u"Cannot open!");
  stream->dropRef();
  return nullptr;
}

FileStream* wrapFileHandle(HANDLE handle, const char* modeText, IoError*& error) {
  error = nullptr;
  int32_t mode = parseOpenMode(modeText);
  if (mode == FileStream::illegalMode) {
    error = new IoError(u"Illegal Mode", -1);
    return nullptr;
  }
  return new FileStream(handle, mode);
}

template <typename Result>
Result FileStream::failWithSystemText(const WCHAR* defaultText, Result failure) {
  error.setString(systemErrorText(GetLastError(), defaultText, -1));
  return failure;
}

bool FileStream::open(WideView path, const char* modeText) {
  if (handle != INVALID_HANDLE_VALUE || isClosed()) return error.setAndReturn(u"Already opened.", false);
  mode = parseOpenMode(modeText);
  if (mode == illegalMode) return error.setAndReturn(u"Illegal open mode.", false);
  // The system would open the file named by the part before the NUL.
  if (path.holdsNul()) {
    // The default is empty, so the record holds only what the system says about the name.
    error.setString(systemErrorText(ERROR_INVALID_NAME, nullptr, 0));
    return false;
  }
  const OpenFlags& flags = kOpenFlags[mode];
  HANDLE opened = openFileHandle(path, flags.access, flags.shareMode, flags.disposition, FILE_ATTRIBUTE_NORMAL);
  if (opened == INVALID_HANDLE_VALUE) return failWithSystemText(u"Could not open file.", false);
  handle = opened;
  return true;
}

bool FileStream::close() {
  if (handle == INVALID_HANDLE_VALUE) return true;
  BOOL closed = CloseHandle(handle);
  // The handle is cleared before any failure is reported, so a failed close is never tried again.
  handle = INVALID_HANDLE_VALUE;
  return closed || failWithSystemText(u"Error closing file.", false);
}

int32_t FileStream::readRaw(void* buffer, int32_t n) {
  if (n <= 0) return -1;
  DWORD got = 0;
  // A successful read of 0 bytes is the end of the file and answers -1. A failed read answers 0
  // and records the text.
  if (ReadFile(handle, buffer, static_cast<DWORD>(n), &got, nullptr)) return got == 0 ? -1 : static_cast<int32_t>(got);
  if (GetLastError() == ERROR_BROKEN_PIPE) return -1;
  return failWithSystemText(u"Error reading file.", 0);
}

bool FileStream::writeRaw(const void* buffer, int32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // WriteFile may write fewer bytes than asked, so the loop advances by what was written until n
  // reaches 0.
  while (n > 0) {
    DWORD put = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(n), &put, nullptr)) {
      return failWithSystemText(u"Error writing file.", false);
    }
    bytes += put;
    n -= static_cast<int32_t>(put);
  }
  return true;
}

bool FileStream::flush() { return FlushFileBuffers(handle) || failWithSystemText(u"Error flushing file.", false); }

int64_t FileStream::length() {
  if (!checkOpen(true)) return -1;
  DWORD high = 0;
  DWORD low = GetFileSize(handle, &high);
  // A size whose low word equals INVALID_FILE_SIZE is valid when the last error is ERROR_SUCCESS.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return failWithSystemText(nullptr, int64_t{-1});
  return joinWords(static_cast<LONG>(high), low);
}

int64_t FileStream::position() {
  LONG high = 0;
  DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
  if (pointerFailed(low)) return failWithSystemText(u"Could not set position", int64_t{-1});
  return joinWords(high, low);
}

bool FileStream::seek(int64_t offset) {
  // The offset is split into a signed high word and the low 32 bits; 0x100000005, for example,
  // gives high 1 and low 5.
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(handle, static_cast<LONG>(static_cast<uint32_t>(offset)), &high, FILE_BEGIN);
  return !pointerFailed(low) || failWithSystemText(u"Could not set position", false);
}

bool FileStream::setLength(int64_t newLength) {
  if (!checkOpen(false)) return false;
  // The old position is read first so that it can be restored after seeking to the new end.
  int64_t old = position();
  if (old < 0 || !seek(newLength)) return false;
  bool cut = SetEndOfFile(handle);
  // From old 10 to length 50 the stream returns to 10. From old 100 to length 50 it stays at 50,
  // the new end.
  if (old < newLength) seek(old);
  return cut;
}

}  // namespace ixo
