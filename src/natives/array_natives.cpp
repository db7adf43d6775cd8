#include "natives/array_natives.h"

#include <cstring>

#include "vm/heap.h"
#include "vm/linker.h"
#include "vm/pending_exception.h"
#include "vm/string_intern.h"

namespace ixo {

namespace {

constexpr ByteView kNoMessage = classlib::name("");
constexpr ByteView kIllegalArgumentException = classlib::name("java/lang/IllegalArgumentException");
constexpr ByteView kArrayStoreException = classlib::name("java/lang/ArrayStoreException");

// Whether [position, position + count) lies inside an array of the length;
// computed in 64 bits, so no sum wraps.
bool rangeFits(int32_t position, int32_t count, int32_t length) {
  return position >= 0 && count >= 0 && int64_t{position} + count <= length;
}

bool isReferenceArray(uint32_t typeCode) { return typeCode == kTypeObject || typeCode == kTypeArray; }

// Two different reference arrays: element by element, each non-null one
// checked against the destination's element type; the elements before a
// failing one stay copied.
bool copyCheckedReferences(uint32_t source, int32_t from, uint32_t destination, int32_t to, int32_t count) {
  ObjectType target = objectTypeOf(destination);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t value = arrayElements<uint32_t>(objectBody(source))[from + i];
    if (value != 0 && (!isLiveHandle(value) || !canStoreInArray(objectTypeOf(value), &target))) {
      if (!exceptionPending()) raisePending(kArrayStoreException, kNoMessage);
      return false;
    }
    arrayElements<uint32_t>(objectBody(destination))[to + i] = value;
  }
  return true;
}

// (source, source position, destination, destination position, count)
uint32_t nativeArrayCopy(uint32_t* args) {
  uint32_t source = args[0];
  uint32_t destination = args[2];
  auto from = static_cast<int32_t>(args[1]);
  auto to = static_cast<int32_t>(args[3]);
  auto count = static_cast<int32_t>(args[4]);
  uint32_t* sourceBody = checkedObjectBody(source);
  uint32_t* destinationBody = checkedObjectBody(destination);
  if (sourceBody == nullptr || destinationBody == nullptr) {
    raisePending(kNullPointerException, kNoMessage);
    return 0;
  }
  if (!isArrayBody(sourceBody) || !isArrayBody(destinationBody)) {
    raisePending(kIllegalArgumentException, kNoMessage);
    return 0;
  }
  ArrayHeader* sourceHeader = arrayHeader(sourceBody);
  ArrayHeader* destinationHeader = arrayHeader(destinationBody);
  if (!rangeFits(from, count, sourceHeader->length) || !rangeFits(to, count, destinationHeader->length)) {
    raisePending(kArrayIndexOutOfBoundsException, kNoMessage);
    return 0;
  }
  if (source != destination && isReferenceArray(sourceHeader->typeCode) &&
      isReferenceArray(destinationHeader->typeCode)) {
    copyCheckedReferences(source, from, destination, to, count);
    return 0;
  }
  if (sourceHeader->typeCode != destinationHeader->typeCode) {
    raisePending(kArrayStoreException, kNoMessage);
    return 0;
  }
  uint32_t size = arrayElementBytes(sourceHeader->typeCode);
  auto* sourceBytes = reinterpret_cast<uint8_t*>(arrayElements<uint32_t>(sourceBody));
  auto* destinationBytes = reinterpret_cast<uint8_t*>(arrayElements<uint32_t>(destinationBody));
  std::memmove(destinationBytes + size_t{size} * static_cast<uint32_t>(to),
               sourceBytes + size_t{size} * static_cast<uint32_t>(from), size_t{size} * static_cast<uint32_t>(count));
  return 1;
}

// (object) -> a copy: an instance gets its field words copied, an array
// its whole body.
uint32_t nativeObjectClone(uint32_t* args) {
  if (!isLiveHandle(args[0])) {
    raisePending(kNullPointerException, kNoMessage);
    return 0;
  }
  return cloneObject(args[0]);
}

// (object) -> its identity hash: the handle.
uint32_t nativeIdentityHashCode(uint32_t* args) { return args[0]; }

// (String) -> the interned String equal to it.
uint32_t nativeStringIntern(uint32_t* args) {
  uint32_t interned = internStringObject(args[0]);
  if (interned == 0 && !exceptionPending()) raisePending(kNullPointerException, kNoMessage);
  return interned;
}

constexpr NativeMethodEntry kArrayNatives[] = {
    {0x89d09733, nativeArrayCopy},
    {0x7e50981d, nativeObjectClone},
    {0x89d060e5, nativeIdentityHashCode},
    {0x8650605a, nativeStringIntern},
};

}  // namespace

NativeRows arrayNatives() { return kArrayNatives; }

}  // namespace ixo
