#include "natives/array_natives.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/stream.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_library.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

// Whether [position, position + count) lies inside an array of the length;
// in 64 bits, so no sum wraps.
bool rangeFits(int64_t position, int64_t count, int64_t length) {
  return position >= 0 && count >= 0 && position + count <= length;
}

bool isReferenceArray(uint32_t typeCode) { return typeCode == kTypeObject || typeCode == kTypeArray; }

// ---- Copying, clearing, searching, reversing and filling ----

// Two different reference arrays: element by element, each non-null one
// checked against the destination's element type; the elements before a
// failing one stay copied.
bool copyCheckedReferences(uint32_t source, int32_t from, uint32_t destination, int32_t to, int32_t count) {
  ObjectType target = objectTypeOf(destination);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t value = arrayElements<uint32_t>(objectBody(source))[from + i];
    if (value != 0 && (!isLiveHandle(value) || !canStoreInArray(objectTypeOf(value), &target))) {
      if (!exceptionPending()) raiseWithoutMessage(kArrayStoreException);
      return false;
    }
    arrayElements<uint32_t>(objectBody(destination))[to + i] = value;
  }
  return true;
}

// (source, source position, destination, destination position, count) ->
// 1 after a block move, 0 after an element-wise copy or a raise.
uint32_t nativeArrayCopy(uint32_t* args) {
  uint32_t source = args[0];
  uint32_t destination = args[2];
  auto from = static_cast<int32_t>(args[1]);
  auto to = static_cast<int32_t>(args[3]);
  auto count = static_cast<int32_t>(args[4]);
  uint32_t* sourceBody = checkedObjectBody(source);
  uint32_t* destinationBody = checkedObjectBody(destination);
  if (sourceBody == nullptr || destinationBody == nullptr) return raiseWithoutMessage(kNullPointerException);
  if (!isArrayBody(sourceBody) || !isArrayBody(destinationBody)) return raiseWithoutMessage(kIllegalArgumentException);
  ArrayHeader* sourceHeader = arrayHeader(sourceBody);
  ArrayHeader* destinationHeader = arrayHeader(destinationBody);
  if (!rangeFits(from, count, sourceHeader->length) || !rangeFits(to, count, destinationHeader->length)) {
    return raiseWithoutMessage(kArrayIndexOutOfBoundsException);
  }
  if (source != destination && isReferenceArray(sourceHeader->typeCode) &&
      isReferenceArray(destinationHeader->typeCode)) {
    copyCheckedReferences(source, from, destination, to, count);
    return 0;
  }
  if (sourceHeader->typeCode != destinationHeader->typeCode) return raiseWithoutMessage(kArrayStoreException);
  size_t size = arrayElementBytes(sourceHeader->typeCode);
  auto* sourceBytes = arrayElements<uint8_t>(sourceBody);
  auto* destinationBytes = arrayElements<uint8_t>(destinationBody);
  std::memmove(destinationBytes + size * static_cast<uint32_t>(to), sourceBytes + size * static_cast<uint32_t>(from),
               size * static_cast<uint32_t>(count));
  return 1;
}

// (array, offset, count) -> 1: zero-fills the range of an array of any type.
uint32_t nativeArrayClear(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  uint8_t* start = checkedRange(args[0], kAnyArrayType, static_cast<int32_t>(args[1]), count);
  if (start == nullptr) return 0;
  std::memset(start, 0, size_t{arrayElementBytes(arrayTypeCode(args[0]))} * static_cast<uint32_t>(count));
  return 1;
}

// The index of the first element of [start, end) forwards, or of the last
// one from end - 1 down to the floor backwards, that equals the value as a
// V (a float NaN never does); -1 when none does. The backward scan looks at
// end - 1 at least, even when the floor lies above it. Elements of type T
// are read with arrayElementAt, as 8-byte ones may be misaligned.
template <typename T, typename V>
int32_t findElement(uint32_t* body, V value, int32_t start, int32_t end, bool backwards) {
  if (!backwards) {
    for (int32_t i = start; i < end; ++i) {
      if (static_cast<V>(arrayElementAt<T>(body, i)) == value) return i;
    }
    return -1;
  }
  for (int32_t i = end - 1;; --i) {
    if (static_cast<V>(arrayElementAt<T>(body, i)) == value) return i;
    if (i <= start) return -1;
  }
}

// (array, value as two words, from, to, backwards) -> the index of an
// element equal to the value in [max(from, 0), min(to, length)), or -1.
// Integral arrays read the words as a long, 'F' and 'D' arrays as a double;
// for 'Z' any non-zero value stands for true. Backwards, a negative from
// finds nothing.
uint32_t nativeArrayIndexOf(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  if (body == nullptr) return raiseWithoutMessage(kNullPointerException);
  if (!isArrayBody(body)) return raiseWithoutMessage(kIllegalArgumentException);
  const ArrayHeader* header = arrayHeader(body);
  auto from = static_cast<int32_t>(args[3]);
  int32_t end = std::min(static_cast<int32_t>(args[4]), header->length);
  bool backwards = args[5] != 0;
  if (end <= 0 || (backwards && from < 0)) return static_cast<uint32_t>(-1);
  int32_t start = std::max(from, 0);
  int64_t integer = longArgument(args + 1);
  int32_t index = -1;
  switch (header->typeCode) {
    case kTypeBoolean:
      index = findElement<uint8_t>(body, int64_t{integer != 0}, start, end, backwards);
      break;
    case kTypeByte:
      index = findElement<int8_t>(body, integer, start, end, backwards);
      break;
    case kTypeChar:
      index = findElement<uint16_t>(body, integer, start, end, backwards);
      break;
    case kTypeShort:
      index = findElement<int16_t>(body, integer, start, end, backwards);
      break;
    case kTypeInt:
      index = findElement<int32_t>(body, integer, start, end, backwards);
      break;
    case kTypeLong:
      index = findElement<int64_t>(body, integer, start, end, backwards);
      break;
    case kTypeFloat:
      index =
          findElement<float>(body, static_cast<float>(doubleArgument(args + 1)), start, end, backwards);
      break;
    case kTypeDouble:
      index = findElement<double>(body, doubleArgument(args + 1), start, end, backwards);
      break;
    default:  // references
      break;
  }
  return static_cast<uint32_t>(index);
}

// (int array, offset, count) -> 0: reverses the range in place.
uint32_t nativeReverseInts(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  auto* first = checkedElements<int32_t>(args[0], kTypeInt, static_cast<int32_t>(args[1]), count);
  if (first != nullptr) std::reverse(first, first + count);
  return 0;
}

// (int array, offset, first value, step, count) -> 1: element offset + i
// becomes first + i * step (wrapping as Java's int arithmetic does).
uint32_t nativeFillIntSequence(uint32_t* args) {
  auto count = static_cast<int32_t>(args[4]);
  auto* first = checkedElements<uint32_t>(args[0], kTypeInt, static_cast<int32_t>(args[1]), count);
  if (first == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) first[i] = args[2] + static_cast<uint32_t>(i) * args[3];
  return 1;
}

// ---- Big-endian packing ----
//
// Every range is checked before anything is read or written, so no packer
// reads or writes outside its arrays whatever it is given.

// (int array, offset, count, byte array, byte offset) -> 1: each int
// becomes 4 big-endian bytes.
uint32_t nativeIntsToBytesUnchecked(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  const auto* ints = checkedElements<uint32_t>(args[0], kTypeInt, static_cast<int32_t>(args[1]), count);
  uint8_t* out =
      ints == nullptr ? nullptr : checkedRange(args[3], kTypeByte, static_cast<int32_t>(args[4]), int64_t{4} * count);
  if (out == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(ints[i] >> shift);
  }
  return 1;
}

// (byte array, offset, byte count, int array, int offset) -> 1: the bytes
// as big-endian ints, (count - 1) / 4 + 1 of them; when count is not a
// multiple of 4, the last int takes its low bytes from the bytes that
// follow the range, and zero where the array ends first. Nothing for
// count <= 0.
uint32_t nativeBytesToIntsUnchecked(uint32_t* args) {
  auto offset = static_cast<int32_t>(args[1]);
  auto count = static_cast<int32_t>(args[2]);
  if (count <= 0) return 1;
  int32_t ints = (count - 1) / 4 + 1;
  const uint8_t* bytes = checkedRange(args[0], kTypeByte, offset, count);
  auto* out =
      bytes == nullptr ? nullptr : checkedElements<uint32_t>(args[3], kTypeInt, static_cast<int32_t>(args[4]), ints);
  if (out == nullptr) return 0;
  // The bytes from the range's start to the array's end.
  int64_t available = int64_t{arrayHeader(objectBody(args[0]))->length} - offset;
  for (int32_t i = 0; i < ints; ++i) {
    uint32_t value = 0;
    for (int64_t at = int64_t{4} * i; at < int64_t{4} * i + 4; ++at)
      value = (value << 8) | (at < available ? bytes[at] : 0);
    out[i] = value;
  }
  return 1;
}

// (byte array, offset, count) -> the bytes accumulated big-endian, the low
// 32 bits kept.
uint32_t nativeBytesToInt(uint32_t* args) {
  auto count = static_cast<int32_t>(args[2]);
  const uint8_t* bytes = checkedRange(args[0], kTypeByte, static_cast<int32_t>(args[1]), count);
  uint32_t value = 0;
  for (int32_t i = 0; bytes != nullptr && i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// ---- Objects ----

// (object) -> a copy: an instance gets its field words copied, an array its
// whole body; the collector's flags stay behind.
uint32_t nativeObjectClone(uint32_t* args) {
  if (!isLiveHandle(args[0])) return raiseWithoutMessage(kNullPointerException);
  return cloneObject(args[0]);
}

// (object) -> its identity hash: the handle.
uint32_t nativeIdentityHashCode(uint32_t* args) { return args[0]; }

// ---- Int and byte vectors ----

// A vector object of the class library as natives read it: field 1 its
// array (null while empty), field 2 the elements used, field 3 the growth
// step (0 when the object has only two fields). Valid when 0 <= used <=
// the array's length (0 for no array).
struct VectorFields {
  uint32_t array = 0;
  int32_t used = 0;
  int32_t step = 0;
  int32_t length = 0;
};

// The body of a live instance with at least `fields` fields; else null.
uint32_t* instanceWithFields(uint32_t handle, uint32_t fields) {
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && !isArrayBody(body) && bodyClass(body)->instanceSlotCount >= fields ? body : nullptr;
}

// Reads a vector whose array has the type code. False after raising:
// java/lang/NullPointerException for no object,
// java/lang/IllegalArgumentException for an object whose class does not
// declare the fields with those types (growing writes an array into field
// 1 and counts into field 2), an array of another type or a used count
// outside the array.
bool readVector(uint32_t vector, uint32_t typeCode, VectorFields& out, uint32_t fields = 3) {
  if (!isLiveHandle(vector)) return raiseWithoutMessage(kNullPointerException);
  const uint32_t* body = instanceWithFields(vector, fields);
  if (body != nullptr && !isArrayHolderClass(bodyClass(body), typeCode, fields)) body = nullptr;
  out.array = body == nullptr ? 0 : body[1];
  bool hasArray = out.array != 0 && arrayTypeCode(out.array) == typeCode;
  if (body == nullptr || (out.array != 0 && !hasArray)) return raiseWithoutMessage(kIllegalArgumentException);
  out.used = static_cast<int32_t>(body[2]);
  out.step = fields >= 3 ? static_cast<int32_t>(body[3]) : 0;
  out.length = hasArray ? arrayHeader(objectBody(out.array))->length : 0;
  if (out.used < 0 || out.used > out.length) return raiseWithoutMessage(kIllegalArgumentException);
  return true;
}

// The elements of a vector read with readVector; null for no array. Valid
// until the next allocation.
template <typename T>
T* vectorElements(const VectorFields& vector) {
  return vector.array == 0 ? nullptr : arrayElements<T>(objectBody(vector.array));
}

// Makes room for n more elements in a valid vector: when its array is too
// short, a new one of used + max(step, n) elements (a step of 0 or less
// counts as used + 1, one above 100000 as 100000) takes the used elements
// and replaces field 1. False after raising (the allocation failed).
// Allocates: bodies move.
bool growVector(uint32_t vector, uint32_t typeCode, int64_t n) {
  VectorFields fields;
  if (!readVector(vector, typeCode, fields)) return false;
  if (fields.length - fields.used >= n) return true;
  int64_t step = fields.step <= 0 ? int64_t{fields.used} + 1 : std::min(fields.step, 100000);
  int64_t length = fields.used + std::max(step, n);
  if (length > INT32_MAX) return raiseWithoutMessage(kOutOfMemoryError);
  uint32_t array = newArray(typeCode, static_cast<int32_t>(length));
  if (array == 0) return false;
  uint32_t* body = objectBody(vector);
  if (body[1] != 0) {
    size_t bytes = size_t{arrayElementBytes(typeCode)} * static_cast<uint32_t>(fields.used);
    std::memcpy(arrayElements<uint8_t>(objectBody(array)), arrayElements<uint8_t>(objectBody(body[1])), bytes);
  }
  body[1] = array;
  return true;
}

// Opens a gap of n elements at the index of a valid int vector (0 <= index
// <= used), growing it first, and adds n to the used count. False after
// raising. Allocates.
bool openIntVectorGap(uint32_t vector, int32_t index, int32_t n) {
  VectorFields fields;
  if (!growVector(vector, kTypeInt, n) || !readVector(vector, kTypeInt, fields)) return false;
  if (n == 0) return true;
  int32_t* elements = vectorElements<int32_t>(fields);
  std::memmove(elements + index + n, elements + index, sizeof(int32_t) * static_cast<uint32_t>(fields.used - index));
  objectBody(vector)[2] = static_cast<uint32_t>(fields.used + n);
  return true;
}

// Appends the values to a valid int vector. False after raising. Allocates.
bool appendInts(uint32_t vector, const std::vector<int32_t>& values) {
  VectorFields fields;
  auto n = static_cast<int32_t>(values.size());
  if (!readVector(vector, kTypeInt, fields) || !openIntVectorGap(vector, fields.used, n)) return false;
  readVector(vector, kTypeInt, fields);
  std::copy(values.begin(), values.end(), vectorElements<int32_t>(fields) + fields.used - n);
  return true;
}

// (int vector, value) -> the index of the first used element equal to the
// value, or -1.
uint32_t nativeIntVectorIndexOf(uint32_t* args) {
  VectorFields fields;
  if (!readVector(args[0], kTypeInt, fields)) return 0;
  const uint32_t* elements = vectorElements<uint32_t>(fields);
  for (int32_t i = 0; i < fields.used; ++i) {
    if (elements[i] == args[1]) return static_cast<uint32_t>(i);
  }
  return static_cast<uint32_t>(-1);
}

// The variable-length integer form, big-endian: -1 and 0..63 take one byte
// (the value itself, 0xFF for -1); up to 0x3FFF two bytes with the lead
// 0x40 | bits 8-13; up to 0x3FFFFF three with 0x80 | bits 16-21; up to
// 0x1FFFFFFF four with 0xC0 | bits 24-28; every other value five: 0xE0 and
// the four bytes of the value.
int32_t varIntSize(int32_t value) {
  if (value == -1 || (value >= 0 && value < 64)) return 1;
  if (value < 0) return 5;
  return value <= 0x3FFF ? 2 : value <= 0x3FFFFF ? 3 : value <= 0x1FFFFFFF ? 4 : 5;
}

// By size: the lead byte's marker and the value bits it carries (a
// one-byte form is the value's low byte).
constexpr uint8_t kVarIntLead[] = {0, 0, 0x40, 0x80, 0xC0, 0xE0};
constexpr uint8_t kVarIntLeadBits[] = {0, 0xFF, 0x3F, 0x3F, 0x1F, 0};

uint8_t* writeVarInt(int32_t value, uint8_t* out) {
  int32_t size = varIntSize(value);
  auto bits = static_cast<uint32_t>(value);
  int32_t tail = size - 1;
  uint32_t high = size == 5 ? 0 : (bits >> (8 * tail)) & kVarIntLeadBits[size];
  *out++ = static_cast<uint8_t>(kVarIntLead[size] | high);
  for (int32_t i = tail - 1; i >= 0; --i) *out++ = static_cast<uint8_t>(bits >> (8 * i));
  return out;
}

// The size of the form that begins with the lead byte.
size_t varIntSizeOfLead(uint8_t lead) {
  return lead < 0x40 || lead == 0xFF ? 1 : lead < 0x80 ? 2 : lead < 0xC0 ? 3 : lead < 0xE0 ? 4 : 5;
}

// Reads the form back from bytes held outside the language heap.
class VarIntReader {
 public:
  explicit VarIntReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool atEnd() const { return at_ >= bytes_.size(); }
  size_t remaining() const { return bytes_.size() - at_; }

  // False, leaving the value, when the bytes run out inside the number.
  bool read(int32_t& value) {
    if (atEnd()) return false;
    uint8_t lead = bytes_[at_];
    size_t size = varIntSizeOfLead(lead);
    if (remaining() < size) return false;
    // The one-byte forms are signed (0xFF is -1).
    uint32_t bits = size == 1 ? static_cast<uint32_t>(static_cast<int8_t>(lead)) : lead & kVarIntLeadBits[size];
    for (size_t i = 1; i < size; ++i) bits = (bits << 8) | bytes_[at_ + i];
    at_ += size;
    value = static_cast<int32_t>(bits);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

// (int vector, byte vector) -> 1: appends the used count and then each used
// int to the byte vector in the variable-length form.
uint32_t nativeEncodeVarInts(uint32_t* args) {
  VectorFields ints;
  VectorFields bytes;
  if (!readVector(args[0], kTypeInt, ints) || !readVector(args[1], kTypeByte, bytes)) return 0;
  int64_t size = varIntSize(ints.used);
  for (int32_t i = 0; i < ints.used; ++i) size += varIntSize(vectorElements<int32_t>(ints)[i]);
  if (!growVector(args[1], kTypeByte, size)) return 0;
  readVector(args[0], kTypeInt, ints);
  readVector(args[1], kTypeByte, bytes);
  uint8_t* out = writeVarInt(ints.used, vectorElements<uint8_t>(bytes) + bytes.used);
  for (int32_t i = 0; i < ints.used; ++i) out = writeVarInt(vectorElements<int32_t>(ints)[i], out);
  objectBody(args[1])[2] = static_cast<uint32_t>(bytes.used + size);
  return 1;
}

// One edit (from, to, value) of a valid int vector: from < 0 inserts the
// value at to (when 0 <= to <= used); from = to replaces the element at to
// (when it is used); otherwise the element at from goes (when it is used)
// and, unless to < 0, the value is inserted at to (when 0 <= to <= used).
// False after raising. Allocates.
bool applyEdit(uint32_t vector, int32_t from, int32_t to, int32_t value) {
  VectorFields fields;
  readVector(vector, kTypeInt, fields);
  if (from == to && from >= 0) {
    if (to < fields.used) vectorElements<int32_t>(fields)[to] = value;
    return true;
  }
  if (from >= 0 && from < fields.used) {
    int32_t* elements = vectorElements<int32_t>(fields);
    std::memmove(elements + from, elements + from + 1, sizeof(int32_t) * static_cast<uint32_t>(fields.used - from - 1));
    objectBody(vector)[2] = static_cast<uint32_t>(--fields.used);
  }
  if (to < 0 || to > fields.used) return true;
  if (!openIntVectorGap(vector, to, 1)) return false;
  readVector(vector, kTypeInt, fields);
  vectorElements<int32_t>(fields)[to] = value;
  return true;
}

// (byte source, int vector) -> 1, or 0 when the source ends inside a
// number. The source's field 1 is its byte array and field 2 its length.
// The vector is emptied and receives the count and that many values, then
// edit triples are applied until the source ends.
uint32_t nativeApplyVarIntEdits(uint32_t* args) {
  VectorFields source;
  VectorFields fields;
  if (!readVector(args[0], kTypeByte, source, 2) || !readVector(args[1], kTypeInt, fields)) return 0;
  const uint8_t* sourceBytes = vectorElements<uint8_t>(source);
  VarIntReader reader(std::vector<uint8_t>(sourceBytes, sourceBytes + source.used));
  objectBody(args[1])[2] = 0;
  int32_t count = 0;
  if (!reader.read(count)) return 0;
  // Each value takes a byte at least, so the bytes left bound the room.
  std::vector<int32_t> values(std::min<size_t>(std::max(count, 0), reader.remaining()));
  for (int32_t& value : values) {
    if (!reader.read(value)) return 0;
  }
  if (count > static_cast<int32_t>(values.size())) return 0;
  if (!appendInts(args[1], values)) return 0;
  while (!reader.atEnd()) {
    int32_t edit[3];
    if (!reader.read(edit[0]) || !reader.read(edit[1]) || !reader.read(edit[2])) return 0;
    if (!applyEdit(args[1], edit[0], edit[1], edit[2])) return 0;
  }
  return 1;
}

// (sorted int array, count, int vector) -> 0: appends a (start, length)
// pair for each run of the first count values in which each value is at
// most the previous one + 1; the length runs from the start to the run's
// last value.
uint32_t nativeIntsToRanges(uint32_t* args) {
  auto count = static_cast<int32_t>(args[1]);
  if (count <= 0) return 0;
  VectorFields fields;
  const auto* sorted = checkedElements<int32_t>(args[0], kTypeInt, 0, count);
  if (sorted == nullptr || !readVector(args[2], kTypeInt, fields)) return 0;
  std::vector<int32_t> ranges;
  int32_t start = sorted[0];
  for (int32_t i = 1; i <= count; ++i) {
    if (i < count && int64_t{sorted[i]} <= int64_t{sorted[i - 1]} + 1) continue;
    ranges.push_back(start);
    ranges.push_back(static_cast<int32_t>(static_cast<uint32_t>(sorted[i - 1]) - static_cast<uint32_t>(start) + 1));
    if (i < count) start = sorted[i];
  }
  appendInts(args[2], ranges);
  return 0;
}

// value + delta as Java's int arithmetic has it: wrapping.
int32_t wrappingAdd(int32_t value, int32_t delta) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

// (int array, count, from, to) -> index or -1: adjusts the first count
// stored indexes after an edit of a list. Insertion at to (from = -1):
// values >= to grow by 1. Removal of from (to = -1): values above from
// shrink by 1, and the answer is the position of the last element equal to
// from, which stays. A move down (to < from): from becomes to and values in
// [to, from) grow by 1; a move up: from becomes to and values in (from, to]
// shrink by 1.
uint32_t nativeRenumberIndexes(uint32_t* args) {
  auto count = static_cast<int32_t>(args[1]);
  auto from = static_cast<int32_t>(args[2]);
  auto to = static_cast<int32_t>(args[3]);
  auto* values = checkedElements<int32_t>(args[0], kTypeInt, 0, count);
  if (values == nullptr) return 0;
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t& value = values[i];
    if (from == -1) {
      if (value >= to) value = wrappingAdd(value, 1);
    } else if (to == -1) {
      if (value == from) found = i;
      if (value > from) --value;
    } else if (value == from) {
      value = to;
    } else if (to < from) {
      if (value >= to && value < from) ++value;
    } else if (value > from && value <= to) {
      --value;
    }
  }
  return static_cast<uint32_t>(found);
}

// ---- Linked objects ----

// The object that field `field` of the object holds; 0 at the end of a
// chain: no live object, an array, an object without the field, or a field
// that holds no live handle.
uint32_t linkOf(uint32_t object, uint32_t field) {
  const uint32_t* body = instanceWithFields(object, field);
  return body != nullptr && isLiveHandle(body[field]) ? body[field] : 0;
}

// A chain has at most as many objects as are live: a walk that goes on
// longer has met a cycle.
uint32_t liveObjects() { return heap().handleCount - heap().freeCount; }

// Follows the field n times from a live object (n < 0: to the last object
// of the chain); 0 when the chain ends first or is a cycle.
uint32_t followLink(uint32_t object, int32_t n, uint32_t field) {
  uint32_t limit = liveObjects();
  for (uint32_t steps = 0; n < 0 || steps < static_cast<uint32_t>(n); ++steps) {
    if (steps >= limit) return 0;
    uint32_t next = linkOf(object, field);
    if (next == 0) return n < 0 ? object : 0;
    object = next;
  }
  return object;
}

// (object, n) -> the object n links along field 1 away (n < 0: the last of
// the chain); null for no object or when the chain ends first or is a
// cycle.
uint32_t nativeFollowFirstLink(uint32_t* args) {
  return isLiveHandle(args[0]) ? followLink(args[0], static_cast<int32_t>(args[1]), 1) : 0;
}

// (object, n) -> the same along field 2, but the object itself when the
// chain ends first or is a cycle.
uint32_t nativeFollowSecondLink(uint32_t* args) {
  if (!isLiveHandle(args[0])) return 0;
  uint32_t reached = followLink(args[0], static_cast<int32_t>(args[1]), 2);
  return reached != 0 ? reached : args[0];
}

// (first, last) -> the objects from first along field 1 up to and
// including last, or to the end of the chain. A walk stops after as many
// objects as are live (a cycle that last is not on). Without a first
// object the walk starts at last and ends there: 1, or 0 with neither.
uint32_t nativeCountLinks(uint32_t* args) {
  uint32_t last = isLiveHandle(args[1]) ? args[1] : 0;
  if (!isLiveHandle(args[0])) return last != 0 ? 1 : 0;
  uint32_t limit = liveObjects();
  uint32_t count = 0;
  for (uint32_t object = args[0]; object != 0 && count < limit; object = linkOf(object, 1)) {
    ++count;
    if (object == last) break;
  }
  return count;
}

// ---- Records in a stream ----

// The seekable platform stream of a stream object: field 1 holds the
// language stream, whose field 1 holds the peer. Null when any is missing.
SeekableStream* recordStream(uint32_t holder) {
  const uint32_t* body = instanceWithFields(holder, 1);
  if (body == nullptr) return nullptr;
  auto* stream = ObjectRef(body[1]).peerAs<Stream>(PeerKind::kStream);
  return dynamic_cast<SeekableStream*>(stream);
}

// (stream object, start position, int array, offset) -> the number of
// record offsets stored, or -1 when the stream is missing or a header
// cannot be read in full. From the start, each record begins with a 4-byte
// header: four zero bytes end the scan; a first byte '0' marks a record
// whose position / 16 is stored; bytes 1-3 (big-endian) give the record's
// length in units of 16 bytes. A length of 0 ends the scan too, since
// stepping by it would read the same header for ever. The scan also ends
// when the array from the offset is full.
uint32_t nativeScanRecordOffsets(uint32_t* args) {
  auto offset = static_cast<int32_t>(args[3]);
  if (checkedRange(args[2], kTypeInt, offset, 0) == nullptr) return 0;
  SeekableStream* stream = recordStream(args[0]);
  auto position = int64_t{static_cast<int32_t>(args[1])};
  if (stream == nullptr || position < 0) return static_cast<uint32_t>(-1);
  int32_t room = arrayHeader(objectBody(args[2]))->length - offset;
  int32_t stored = 0;
  while (stored < room) {
    uint8_t header[4];
    if (stream->readAt(position, header, 4) != 4) return static_cast<uint32_t>(-1);
    uint32_t length = (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) | header[3];
    if (length == 0) break;
    if (header[0] == '0') {
      // Looked up after the read: no body address is kept across a call out.
      arrayElements<int32_t>(objectBody(args[2]))[offset + stored++] = static_cast<int32_t>(position / 16);
    }
    position += int64_t{16} * length;
  }
  return static_cast<uint32_t>(stored);
}

// ---- Native libraries ----

constexpr WCHAR kLibrarySuffix[] = u".dll";
constexpr int32_t kLibrarySuffixLength = 4;

// (name) -> the file name of the library: the name with ".dll" appended.
uint32_t nativeMapLibraryName(uint32_t* args) {
  WideView given = javaStringView(args[0]);
  if (given.text == nullptr) return raiseWithoutMessage(kNullPointerException);
  int32_t length = given.length;
  WCHAR* chars = nullptr;
  uint32_t name = newString(length + kLibrarySuffixLength, &chars, nullptr);
  if (name == 0) return 0;
  // Read again: the allocation may have moved the argument's characters.
  std::copy_n(javaStringView(args[0]).text, length, chars);
  std::copy_n(kLibrarySuffix, kLibrarySuffixLength, chars + length);
  return name;
}

// (name, is a file name) -> nothing. Loads the library (".dll" appended
// unless the name is a file name already) through the native-library
// list; when no attempt loads it, raises java/lang/UnsatisfiedLinkError
// "Library not found: " + the name + "\n" + the failure of each attempt. A
// library that did not start leaves the exception of its init entries.
uint32_t nativeLoadLibrary(uint32_t* args) {
  WideView given = javaStringView(args[0]);
  if (given.text == nullptr) return raiseWithoutMessage(kNullPointerException);
  TextBuffer name;
  name.appendWide(given.text, given.length);
  if (args[1] == 0) name.appendWide(kLibrarySuffix, kLibrarySuffixLength);
  if (findNativeLibrary(name.view()) || heap().pendingException != 0) return 0;
  TextBuffer message;
  message.appendWide(u"Library not found: ", -1);
  message.appendWide(name.text(), name.length - 1);
  message.appendWide(u"\n", 1);
  WideView error = nativeLibraries().error.view();
  message.appendWide(error.text, error.length);
  // The message is set as a String of its own: a raise's text is taken as
  // bytes, and paths need not be ASCII.
  raisePending(kUnsatisfiedLinkError, ByteView());
  uint32_t exception = heap().pendingException;
  if (exception == 0) return 0;
  uint32_t text = newString(message.length - 1, nullptr, message.text());
  uint32_t* field = throwableField(exception, kThrowableMessageField);
  if (text != 0 && field != nullptr) *field = text;
  return 0;
}

constexpr NativeMethodEntry kArrayNatives[] = {
    {0x89d09733, nativeArrayCopy, "(Ljava/lang/Object;ILjava/lang/Object;II)V", kStaticNative},
    {0x5b4ef821, nativeArrayClear, "(Ljava/lang/Object;II)I", kStaticNative},
    {0x5b4ec760, nativeArrayIndexOf, "(Ljava/lang/Object;JIIZ)I", kStaticNative},
    {0x5b4e364e, nativeReverseInts, "([III)V", kStaticNative},
    {0x5b4e04d7, nativeFillIntSequence, "([IIIII)I", kStaticNative},
    {0x5b4e2398, nativeIntsToBytesUnchecked, "([III[BI)I", kStaticNative},
    {0x5b4e0957, nativeBytesToIntsUnchecked, "([BII[II)I", kStaticNative},
    {0x5b4e240e, nativeBytesToInt, "([BII)I", kStaticNative},
    {0x7e50981d, nativeObjectClone, "()Ljava/lang/Object;", kInstanceNative},
    {0x89d060e5, nativeIdentityHashCode, "(Ljava/lang/Object;)I", kStaticNative},
    {0xa19185d1, nativeIntVectorIndexOf, "(Ljava/lang/Object;I)I", kStaticNative},
    {0x00a9f035, nativeEncodeVarInts, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0x00a9cc74, nativeApplyVarIntEdits, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0x521892e7, nativeIntsToRanges, "([IILjava/lang/Object;)V", kStaticNative},
    {0x521876db, nativeRenumberIndexes, "([IIII)I", kStaticNative},
    {0x865a2e82, nativeFollowFirstLink, "(Ljava/lang/Object;I)Ljava/lang/Object;", kStaticNative},
    {0x865a2e02, nativeFollowSecondLink, "(Ljava/lang/Object;I)Ljava/lang/Object;", kStaticNative},
    {0x865aaa07, nativeCountLinks, "(Ljava/lang/Object;Ljava/lang/Object;)I", kStaticNative},
    {0x2b21589a, nativeScanRecordOffsets, "(Ljava/lang/Object;I[II)I", kStaticNative},
    {0x89d0c974, nativeMapLibraryName, "(Ljava/lang/String;)Ljava/lang/String;", kStaticNative},
    {0x89d005a1, nativeLoadLibrary, "(Ljava/lang/String;Z)V", kStaticNative},
};

}  // namespace

uint32_t raiseWithoutMessage(ByteView className) {
  raisePending(className, ByteView());
  return 0;
}

uint32_t arrayTypeCode(uint32_t handle) {
  const uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && isArrayBody(body) ? reinterpret_cast<const ArrayHeader*>(body)->typeCode : 0;
}

uint8_t* checkedRange(uint32_t array, uint32_t typeCode, int32_t offset, int64_t count) {
  uint32_t* body = checkedObjectBody(array);
  if (body == nullptr) return raiseWithoutMessage(kNullPointerException), nullptr;
  uint32_t actual = arrayTypeCode(array);
  if (actual == 0 || (typeCode != kAnyArrayType && actual != typeCode)) {
    return raiseWithoutMessage(kIllegalArgumentException), nullptr;
  }
  if (!rangeFits(offset, count, arrayHeader(body)->length)) {
    return raiseWithoutMessage(kArrayIndexOutOfBoundsException), nullptr;
  }
  return arrayElements<uint8_t>(body) + size_t{arrayElementBytes(actual)} * static_cast<uint32_t>(offset);
}

NativeRows arrayNatives() { return kArrayNatives; }

}  // namespace ixo
