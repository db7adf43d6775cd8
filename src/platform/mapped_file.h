// Mapped files: the whole contents of a file, read-only, as one block of
// memory that stays put until the file is closed. The container loader keeps
// its containers this way. The file is mapped when the system allows it;
// when it does not (an empty file cannot be mapped) the file is read whole
// into a block of the object's own, and only isMapped tells the two apart.
// While a file is mapped, others may read it but nobody may write it.
#pragma once
#include <cstdint>

#include "platform/error_text.h"
#include "platform/ref_object.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

class MappedFile : public RefObject {
 public:
  // Releases the contents as close does.
  ~MappedFile() override { close(); }

  virtual bool isMapped() const { return mapped_; }
  // The first byte; null after close. Never null before: an empty file
  // has a block of its own.
  virtual const uint8_t* data() const { return data_; }
  // Unmaps the view and closes the handles, or frees the block; a second
  // call does nothing.
  virtual void close();
  virtual int64_t length() const { return length_; }

  // Takes over a mapped view and the handles that keep it (openMappedFile's).
  MappedFile(HANDLE file, HANDLE mapping, const void* view, int64_t length)
      : file_(file), mapping_(mapping), data_(static_cast<uint8_t*>(const_cast<void*>(view))), length_(length),
        mapped_(true) {}
  // Takes over a block that std::free releases.
  MappedFile(uint8_t* block, int64_t length) : data_(block), length_(length) {}

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = INVALID_HANDLE_VALUE;
  uint8_t* data_ = nullptr;
  int64_t length_ = 0;
  bool mapped_ = false;
};

// The file's contents (count 1, the caller's), mapped or read; null with the
// reason in error (the caller's reference) when the file can be neither.
// error is null on success.
MappedFile* openMappedFile(WideView path, IoError*& error);

}  // namespace ixo
