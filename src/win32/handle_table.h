// The process-wide handle table of the stand-in. A HANDLE names a slot and
// the slot's generation, never a raw descriptor or pointer, so a handle that
// was closed (or never issued) fails with ERROR_INVALID_HANDLE instead of
// reaching some other object.
#pragma once
#include <memory>

#include "win32/errors.h"
#include "win32/types.h"

namespace win32 {

// Anything a HANDLE can name. Objects are shared: a wait or an I/O call keeps
// its object alive even when another thread closes the handle meanwhile.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Enters an object into the table and answers its new handle; null when the
// table is full (ERROR_NOT_ENOUGH_MEMORY).
HANDLE registerHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> lookupHandleAs(HANDLE handle);

// Removes a handle from the table; false with ERROR_INVALID_HANDLE when it
// names nothing.
bool unregisterHandle(HANDLE handle);

// Number of live handles (for leak checks in tests).
size_t openHandleCount();

}  // namespace win32

BOOL CloseHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> win32::lookupHandleAs(HANDLE handle) {
  std::shared_ptr<KernelObject> object = lookupHandle(handle);
  if (object == nullptr) return nullptr;
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
  if (typed == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}
