// The natives of arrays and objects: copying (System.arraycopy), clearing,
// searching, reversing and filling arrays, big-endian packing between int
// and byte arrays, copies of whole objects (Object.clone) and identity hash
// codes; the natives over the class library's int and byte vectors (a
// compact variable-length integer form, runs of indexes, indexes renumbered
// after a list edit), walks along linked objects, the scan of record
// offsets in a stream, and native libraries by name.
//
// The checks of array arguments here serve the string natives too.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows arrayNatives();

// Raises the exception without a message; answers 0, a native's answer
// after a raise.
uint32_t raiseWithoutMessage(ByteView className);

// The type code of a live array; 0 for anything else.
uint32_t arrayTypeCode(uint32_t handle);

// Accepted by checkedRange in place of a type code: an array of any type.
inline constexpr uint32_t kAnyArrayType = 0;

// The address of element `offset` of the range [offset, offset + count) of
// an array argument, valid until the next allocation. Null after raising,
// without a message: java/lang/NullPointerException for no live object,
// java/lang/IllegalArgumentException for an object that is not an array of
// the type code, java/lang/ArrayIndexOutOfBoundsException for a negative
// offset or count or an end beyond the length (in 64 bits, so nothing
// wraps). An empty range at the end passes.
uint8_t* checkedRange(uint32_t array, uint32_t typeCode, int32_t offset, int64_t count);
template <typename T>
T* checkedElements(uint32_t array, uint32_t typeCode, int32_t offset, int64_t count) {
  return reinterpret_cast<T*>(checkedRange(array, typeCode, offset, count));
}

}  // namespace ixo
