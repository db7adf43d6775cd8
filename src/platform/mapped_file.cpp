#include "platform/mapped_file.h"

#include <cstdlib>

#include "platform/buffer.h"
#include "platform/file_stream.h"
#include "platform/system_services.h"
#include "win32/errors.h"
#include "win32/file_mapping.h"
#include "win32/file_system.h"
#include "win32/files.h"

namespace ixo {

namespace {

constexpr int32_t kReadStep = 4096;

// A new record with the system's text for the code.
IoError* systemError(DWORD code) { return new IoError(systemErrorText(code, u"File could not be mapped", -1)); }

// The fallback for files that cannot be mapped: the contents read whole
// through a file stream.
MappedFile* readWhole(WideView path, IoError*& error) {
  FileStream* stream = openFileStream(path, "r", error);
  if (stream == nullptr) return nullptr;
  ByteBuffer contents;
  int32_t count = stream->readToEnd(contents, kReadStep);
  if (count < 0) error = stream->error.take(u"Could not read file.");
  stream->closeOnce();
  stream->dropRef();
  if (count < 0) return nullptr;
  int32_t length = 0;
  // An empty file gets a block too, so data is never null while open.
  void* block = contents.detach(&length, true);
  if (block == nullptr) {
    error = systemError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return new MappedFile(static_cast<uint8_t*>(block), count);
}

}  // namespace

void MappedFile::close() {
  if (data_ == nullptr) return;
  if (mapped_) {
    UnmapViewOfFile(data_);
    CloseHandle(mapping_);
    CloseHandle(file_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  file_ = INVALID_HANDLE_VALUE;
  mapping_ = INVALID_HANDLE_VALUE;
  mapped_ = false;
}

MappedFile* openMappedFile(WideView path, IoError*& error) {
  error = nullptr;
  HANDLE file = openFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    error = systemError(GetLastError());
    return nullptr;
  }
  // The size of the file that was opened, not of what a lookup by name
  // finds before the open.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    error = systemError(GetLastError());
    CloseHandle(file);
    return nullptr;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr || mapping == INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return readWhole(path, error);
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    DWORD code = GetLastError();
    CloseHandle(mapping);
    CloseHandle(file);
    error = systemError(code);
    return nullptr;
  }
  return new MappedFile(file, mapping, view, size.QuadPart);
}

}  // namespace ixo
