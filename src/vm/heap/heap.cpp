#include "vm/heap/heap.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "vm/base/start_settings.h"
#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"
#include "vm/heap/exception_objects.h"

namespace ixo {

namespace {

constexpr uint32_t kEntryBytes = sizeof(HandleEntry);

// The descriptor letter of each type code (kElementBytes' order); codes
// without a letter name no element type.
constexpr char kTypeLetters[kTypeCodes] = {0, 'L', '[', 0, 'Z', 'C', 'F', 'D', 'B', 'S', 'I', 'J'};

// The entry of handle kFirstHandle: the top one of the table's region.
HandleEntry* topEntry(const MemoryRegion& table) {
  return reinterpret_cast<HandleEntry*>(table.base + table.reservedSize) - 1;
}

// The entry of a handle index, which is also the entry that holds element
// `index` of the order column.
HandleEntry& entryAt(uint32_t index) { return heap().tableTop[-static_cast<int64_t>(index)]; }

uint64_t tableBytes(const Heap& heap) { return uint64_t{heap.handleCount} * kEntryBytes; }
uint64_t bytesInUse(const Heap& heap) { return heap.usedSize + tableBytes(heap); }
bool fits(const Heap& heap, uint64_t required) { return bytesInUse(heap) + required <= heap.committedSize; }

// What a request of `body` bytes takes from the free space: the body, a new
// entry when no free handle is left, and unless quiet the room for raising
// an OutOfMemoryError.
uint64_t requiredBytes(uint64_t body, bool quiet) {
  const Heap& heap = ixo::heap();
  uint64_t entry = heap.freeCount == 0 ? kEntryBytes : 0;
  uint64_t reserve = 0;
  if (!quiet) reserve = (heap.outOfMemoryClass != nullptr ? instanceSize(heap.outOfMemoryClass) : 0) + kEntryBytes;
  return body + entry + reserve;
}

void raiseOutOfMemory(uint64_t used, uint64_t need) {
  char message[64];
  std::snprintf(message, sizeof message, "Used: %" PRIu64 ", Need: %" PRIu64, used, need);
  raisePending(kOutOfMemoryError, message);
}

bool isOutOfMemoryError(uint32_t handle) {
  const ClassRecord* error = heap().outOfMemoryClass;
  if (error == nullptr || !isLiveHandle(handle)) return false;
  const ClassRecord* record = bodyClass(objectBody(handle));
  return record == error ||
         (record != nullptr && record->depth > error->depth && record->superclasses[error->depth] == error);
}

// A request that cannot be met: raised with the committed size and what
// the request would have needed in all, or, quietly, the OutOfMemoryError
// in hand made pending.
void failAllocation(bool quiet, uint64_t need) {
  Heap& heap = ixo::heap();
  if (!quiet) return raiseOutOfMemory(heap.committedSize, need);
  if (isOutOfMemoryError(heap.exceptionInHand)) heap.pendingException = heap.exceptionInHand;
}

// The collector's seam (HeapHooks::collectGarbage).
void collect() {
  Heap& heap = ixo::heap();
  if (heap.hooks.collectGarbage != nullptr) {
    heap.hooks.collectGarbage();
  } else {
    heap.hardCollection = false;
  }
}

// Grows towards room for `required` more bytes: by a quarter when that is
// enough, else by the shortfall. True when a growth reached its target.
bool growFor(uint64_t required) {
  const Heap& heap = ixo::heap();
  uint64_t committed = heap.committedSize;
  uint64_t shortfall = bytesInUse(heap) + required - committed;
  auto growTo = [&heap](uint64_t size) {
    resizeHeap(size);
    return heap.committedSize >= (size & ~uint64_t{15}) + 16;
  };
  if (shortfall < committed / 4 && growTo(committed + committed / 4)) return true;
  return growTo(committed + shortfall);
}

// Makes `required` bytes fit: a collection, then growth, then one hard
// collection and growth again. False when none of it helped.
bool makeRoom(uint64_t required) {
  Heap& heap = ixo::heap();
  if (fits(heap, required)) return true;
  collect();
  bool hardCollected = false;
  while (!fits(heap, required)) {
    // A growth short of its target may still have made room.
    if (growFor(required) || fits(heap, required)) continue;
    if (hardCollected) return false;
    hardCollected = true;
    heap.hardCollection = true;
    collect();
  }
  return true;
}

// Gives the next handle a body of `bytes` at the top of the bodies: the
// lowest free handle, else a new entry.
uint32_t takeHandle(uint32_t bytes) {
  Heap& heap = ixo::heap();
  assert(fits(heap, bytes + (heap.freeCount == 0 ? kEntryBytes : 0)));
  uint32_t index;
  if (heap.freeCount > 0) {
    index = entryAt(heap.handleCount - heap.freeCount).order & kOrderMask;
    --heap.freeCount;
  } else {
    index = heap.handleCount++;
    entryAt(index).order = index;
  }
  HandleEntry& entry = entryAt(index);
  if (entry.monitor != 0 && heap.hooks.resetMonitor != nullptr) heap.hooks.resetMonitor(entry.monitor);
  entry.body = heap.usedSize;
  entry.dead = 0;
  heap.usedSize += bytes;
  return kFirstHandle + index;
}

// The committed size the region will have after setCommitted(n), when
// memory does not run short.
uint32_t regionCommitFor(const MemoryRegion& region, uint64_t n) {
  uint64_t granules = (n + region.granularity - 1) / region.granularity;
  return static_cast<uint32_t>(std::min<uint64_t>(granules * region.granularity, region.reservedSize));
}

// Commits the body region for a heap of `target` bytes and answers the
// heap's new size before rounding. Pages committed beyond it stay, up to
// twice that size: they are zero (invariant 2) and, having held bodies,
// faulted in, so growing back into them costs nothing.
uint32_t commitBodies(MemoryRegion& region, uint64_t target) {
  uint32_t size = regionCommitFor(region, target);
  if (size > region.committedSize) return region.setCommitted(static_cast<uint32_t>(target));
  uint64_t kept = regionCommitFor(region, 2 * uint64_t{size});
  if (region.committedSize > kept) region.setCommitted(static_cast<uint32_t>(kept));
  return size;
}

// Commits the table region so that it holds as many entries as a heap of
// `size` bytes could, and answers the heap size it allows. The table never
// gives pages back: its entries outlive every shrink.
uint32_t commitTable(MemoryRegion& table, uint32_t size) {
  if (size > table.committedSize) table.setCommitted(size);
  return std::min(size, table.committedSize);
}

// The first type of a descriptor: its '[' prefixes and then one letter, or
// 'L' up to and including the ';' (or the end of a text that lacks one).
int32_t firstTypeLength(ByteView descriptor) {
  int32_t at = 0;
  while (at < descriptor.length && descriptor.text[at] == '[') ++at;
  if (at < descriptor.length && descriptor.text[at] == 'L') {
    while (at < descriptor.length && descriptor.text[at] != ';') ++at;
  }
  return std::min(at + 1, descriptor.length);
}

// An array with its header written, or 0 with the failure pending. The
// count and the size are checked before anything is allocated.
uint32_t makeArray(uint32_t typeCode, int32_t n, MetaRef element) {
  if (n < 0) {
    raisePending(kNegativeArraySizeException, kBadArraySizeMessage);
    return 0;
  }
  uint64_t size = arraySize(typeCode, n);
  if (size > kMaxBodyBytes) {
    raiseOutOfMemory(heap().committedSize, bytesInUse(heap()) + requiredBytes(size, false));
    return 0;
  }
  uint32_t handle = allocate(static_cast<int32_t>(size), false);
  if (handle == 0) return 0;
  ArrayHeader* header = arrayHeader(objectBody(handle));
  header->typeCode = typeCode;
  header->length = n;
  header->element = element;
  return handle;
}

uint32_t makeMultiArray(int32_t dimensions, ByteView descriptor, const int32_t* lengths);

// Fills the array of arrays with new arrays of the next dimensions, keeping
// it on the native root stack meanwhile. False with the failure pending.
bool fillSubarrays(uint32_t array, int32_t dimensions, ByteView descriptor, const int32_t* lengths) {
  if (!pushNativeRoot(array)) return false;
  int32_t count = arrayHeader(objectBody(array))->length;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t element = makeMultiArray(dimensions, descriptor, lengths);
    if (element == 0) {
      popNativeRoot();
      return false;
    }
    // Re-read the body: the allocation may have moved it.
    arrayElements<uint32_t>(objectBody(array))[i] = element;
  }
  return popNativeRoot();
}

// Writes a traced creation: every non-Throwable while the trace level is
// up, and the classes traced one by one with the current stack trace.
void traceCreation(const ClassRecord& record) {
  const Heap& heap = ixo::heap();
  if (heap.creationTraceLevel > 0 && (record.vmFlags & kClassThrowable) == 0) printLine(record.name());
  if (record.creationTraceCount <= 0) return;
  if (heap.creationTraceLevel == 0) printLine(record.name());
  if (heap.hooks.printStackTrace != nullptr) heap.hooks.printStackTrace();
}

// The characters of a String (an instance whose first field holds a char
// array), or null for anything else.
WCHAR* stringCharacters(uint32_t string, int32_t& length) {
  uint32_t* body = checkedObjectBody(string);
  if (body == nullptr || isArrayBody(body) || bodyClass(body)->instanceSlotCount == 0) return nullptr;
  uint32_t* chars = checkedObjectBody(body[1]);
  if (chars == nullptr || !isArrayBody(chars) || arrayHeader(chars)->typeCode != kTypeChar) return nullptr;
  length = arrayHeader(chars)->length;
  return arrayElements<WCHAR>(chars);
}

}  // namespace

uint32_t heapInitialCommit(int32_t initialHeapBytes) {
  return (static_cast<uint32_t>(std::max(initialHeapBytes, 0)) & ~15u) + 16;
}

bool initHeap(uint32_t initialCommit, uint32_t reserveBytes) {
  Heap& heap = ixo::heap();
  assert(heap.region == nullptr);
  // From here on a raise makes its exception object.
  installPendingExceptionHooks();
  MemoryRegion* region = MemoryRegion::reserve(reserveBytes, 0);
  // The table never needs more than the bodies' reservation.
  MemoryRegion* table = region != nullptr ? MemoryRegion::reserve(region->reservedSize, 0) : nullptr;
  uint32_t committed = 0;
  if (table != nullptr) {
    table->topDown = true;
    committed = commitTable(*table, region->setCommitted(initialCommit)) & ~15u;
  }
  if (committed == 0) {
    MemoryRegion::release(region);
    MemoryRegion::release(table);
    return false;
  }
  // Freshly committed pages read as zero, so the space is clear already.
  heap.region = region;
  heap.base = region->base;
  heap.tableRegion = table;
  heap.committedSize = committed;
  heap.tableTop = topEntry(*table);
  heap.handleCount = heap.freeCount = heap.usedSize = 0;
  heap.minimumSize = initialCommit;
  return true;
}

void releaseHeap() {
  Heap& heap = ixo::heap();
  MemoryRegion::release(heap.region);
  MemoryRegion::release(heap.tableRegion);
  heap.region = nullptr;
  heap.base = nullptr;
  heap.tableRegion = nullptr;
  heap.tableTop = nullptr;
  heap.handleCount = heap.freeCount = heap.committedSize = heap.usedSize = heap.minimumSize = 0;
  heap.pendingException = heap.exceptionInHand = 0;
}

bool heapConsistent() {
  const Heap& heap = ixo::heap();
  if (heap.region == nullptr) return heap.handleCount == 0;
  if (heap.committedSize % 16 != 0 || heap.tableTop != topEntry(*heap.tableRegion)) return false;
  if (heap.committedSize > heap.region->committedSize || heap.committedSize > heap.tableRegion->committedSize) {
    return false;
  }
  if (bytesInUse(heap) > heap.committedSize || heap.freeCount > heap.handleCount) return false;
  uint32_t live = heap.handleCount - heap.freeCount;
  std::vector<bool> seen(heap.handleCount);
  uint32_t previous = 0;
  for (uint32_t position = 0; position < heap.handleCount; ++position) {
    uint32_t index = entryAt(position).order & kOrderMask;
    if (index >= heap.handleCount || seen[index]) return false;
    seen[index] = true;
    const HandleEntry& entry = entryAt(index);
    if (position < live) {
      bool ordered = position == 0 || entry.body > previous;
      if (entry.body == kNoBody || entry.body >= heap.usedSize || entry.dead != 0 || !ordered) return false;
      previous = entry.body;
    } else {
      bool ordered = position == live || index > previous;
      if (entry.body != kNoBody || entry.dead != 1 || !ordered) return false;
      previous = index;
    }
  }
  const char* gap = heap.base + heap.usedSize;
  const char* end = heap.base + heap.region->committedSize;
  return std::all_of(gap, end, [](char byte) { return byte == 0; });
}

uint32_t allocate(int32_t n, bool quiet) {
  if (n <= 0) return 0;
  Heap& heap = ixo::heap();
  if (heap.freeCount == 0 && heap.handleCount >= kMaxHandleCount) {
    failAllocation(quiet, heap.committedSize);
    return 0;
  }
  assert(heap.freeCount <= heap.handleCount && fits(heap, 0));
  uint64_t body = (uint64_t{static_cast<uint32_t>(n)} + 3) & ~uint64_t{3};
  if (heap.collectOnEveryAllocation) collect();
  uint64_t required = requiredBytes(body, quiet);
  if (!makeRoom(required)) {
    failAllocation(quiet, bytesInUse(heap) + required);
    return 0;
  }
  return takeHandle(static_cast<uint32_t>(body));
}

void resizeHeap(uint64_t size) {
  Heap& heap = ixo::heap();
  // Without a heap nothing can grow, and the request that wanted it fails.
  if (heap.region == nullptr) return;
  uint64_t target = std::max((size & ~uint64_t{15}) + 16, bytesInUse(heap));
  target = std::min<uint64_t>(target, heap.region->reservedSize);
  uint32_t committed = commitTable(*heap.tableRegion, commitBodies(*heap.region, target));
  heap.committedSize = committed & ~15u;
  assert(heapConsistent());
}

MetaRef classWord(const ClassRecord* record) {
  auto ref = static_cast<MetaRef>(reinterpret_cast<const char*>(record) - ArenaBase::address);
  assert(ref == toMetaRef(record));
  return ref;
}

uint32_t newInstance(ClassRecord* record) {
  if (record == nullptr || (record->accessFlags & (kAccAbstract | kAccInterface)) != 0) return 0;
  const Heap& heap = ixo::heap();
  traceCreation(*record);
  bool quiet = record == heap.outOfMemoryClass;
  uint32_t handle = allocate(static_cast<int32_t>(instanceSize(record)), quiet);
  if (handle == 0) return 0;
  objectBody(handle)[0] = classWord(record);
  if ((record->vmFlags & kClassThrowable) != 0 && !quiet && heap.hooks.captureStackTrace != nullptr) {
    heap.hooks.captureStackTrace(handle);
  }
  return handle;
}

char typeCodeToChar(uint32_t typeCode) { return typeCode < kTypeCodes ? kTypeLetters[typeCode] : 0; }

uint32_t charToTypeCode(char letter) {
  // Not found gives kTypeCodes, and 0 finds code 0: both answer 0.
  const char* found = std::find(kTypeLetters, kTypeLetters + kTypeCodes, letter);
  return static_cast<uint32_t>(found - kTypeLetters) % kTypeCodes;
}

uint32_t newArray(uint32_t typeCode, int32_t n) { return makeArray(typeCode, n, 0); }

uint32_t newObjectArray(const ClassRecord* elementClass, int32_t n) {
  return makeArray(kTypeObject, n, elementClass != nullptr ? classWord(elementClass) : 0);
}

namespace {

// newMultiArray for an element descriptor that is one field type.
uint32_t makeMultiArray(int32_t dimensions, ByteView descriptor, const int32_t* lengths) {
  char letter = descriptor.text[0];
  if (letter == 'L') {
    ClassRecord* elementClass = requireClass(descriptor.subView(1, descriptor.length - 1), 0);
    return elementClass != nullptr ? newObjectArray(elementClass, lengths[0]) : 0;
  }
  if (letter != '[') return newArray(charToTypeCode(letter), lengths[0]);
  ByteView interned = internClassName(descriptor);
  if (interned.text == nullptr) {
    raisePending(kOutOfMemoryError, "class area exhausted");
    return 0;
  }
  uint32_t array = makeArray(kTypeArray, lengths[0], toMetaRef(interned.text));
  if (array == 0 || dimensions <= 1) return array;
  return fillSubarrays(array, dimensions - 1, descriptor.subView(1, descriptor.length), lengths + 1) ? array : 0;
}

}  // namespace

bool isFieldTypeDescriptor(ByteView descriptor) {
  int32_t at = 0;
  while (at < descriptor.length && descriptor.text[at] == '[') ++at;
  if (at > 255 || at >= descriptor.length) return false;
  char letter = descriptor.text[at];
  if (letter != 'L') return at + 1 == descriptor.length && charToTypeCode(letter) >= kTypeBoolean;
  int32_t end = at + 1;
  while (end < descriptor.length && std::strchr(".;[", descriptor.text[end]) == nullptr) ++end;
  return end > at + 1 && end == descriptor.length - 1 && descriptor.text[end] == ';';
}

uint32_t newMultiArray(int32_t dimensions, ByteView descriptor, const int32_t* lengths) {
  if (!isFieldTypeDescriptor(descriptor)) {
    raisePending(kNoClassDefFoundError, descriptor);
    return 0;
  }
  // Every count is checked before anything is made: a zero count does not
  // reach the ones after it, which must fail all the same.
  for (int32_t i = 0; i < dimensions; ++i) {
    if (lengths[i] < 0) {
      raisePending(kNegativeArraySizeException, kBadArraySizeMessage);
      return 0;
    }
  }
  return makeMultiArray(dimensions, descriptor, lengths);
}

ObjectType objectTypeOf(uint32_t handle) {
  uint32_t* body = objectBody(handle);
  ObjectType type;
  if (!isArrayBody(body)) {
    type.instanceClass = bodyClass(body);
    return type;
  }
  ArrayHeader* header = arrayHeader(body);
  type.arrayTypeCode = header->typeCode;
  if (header->typeCode == kTypeObject && header->element != 0) {
    type.elementClass = decodeMetaRef<ClassRecord>(header->element);
  }
  if (header->typeCode == kTypeArray) type.elementDescriptor = arrayElementDescriptor(handle);
  return type;
}

uint32_t arrayElementBytes(uint32_t typeCode) { return typeCode < kTypeCodes ? kElementBytes[typeCode] : 0; }

std::string objectTypeText(uint32_t handle) {
  ObjectType type = objectTypeOf(handle);
  if (!type.isArray()) {
    ByteView name = type.instanceClass->name();
    return std::string(name.text, name.length);
  }
  std::string text = "[";
  if (type.arrayTypeCode == kTypeArray) {
    text.append(type.elementDescriptor.text, type.elementDescriptor.length);
  } else if (type.arrayTypeCode == kTypeObject) {
    ByteView element = type.elementClass != nullptr ? type.elementClass->name() : classlib::kObject;
    text += "L" + std::string(element.text, element.length) + ";";
  } else {
    text += typeCodeToChar(type.arrayTypeCode);
  }
  std::replace(text.begin(), text.end(), '/', '.');
  return text;
}

uint32_t cloneObject(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr) return 0;
  uint64_t size = isArrayBody(body) ? arraySize(arrayHeader(body)->typeCode, arrayHeader(body)->length)
                                    : instanceSize(bodyClass(body));
  uint32_t copy = allocate(static_cast<int32_t>(size), false);
  if (copy == 0) return 0;
  // The allocation may have moved the bodies. The collector's flags belong
  // to the original: the copy has been neither considered nor tracked.
  std::memcpy(objectBody(copy), objectBody(handle), size);
  objectBody(copy)[0] &= ~kBodyFlagMask;
  return copy;
}

ByteView arrayElementDescriptor(uint32_t array) {
  uint32_t* body = checkedObjectBody(array);
  if (body == nullptr || !isArrayBody(body)) return ByteView();
  const ArrayHeader* header = arrayHeader(body);
  if (header->typeCode != kTypeArray || header->element == 0) return ByteView();
  ByteView whole(decodeMetaRef<const char>(header->element));
  int32_t length = firstTypeLength(whole);
  return ByteView(whole.text, length, length == whole.length);
}

uint32_t newString(int32_t n, WCHAR** characters, const WCHAR* source) {
  n = std::max(n, 0);
  ClassRecord* stringClass = heap().stringClass;
  // Before the bootstrap has kept the class, it is looked up each time.
  if (stringClass == nullptr) stringClass = requireClass(classlib::kString, 0);
  if (stringClass == nullptr) return 0;
  if (stringClass->instanceSlotCount == 0) {
    raisePending(kVirtualMachineError, "java/lang/String has no field for its characters");
    return 0;
  }
  uint32_t array = newArray(kTypeChar, n);
  if (array == 0 || !pushNativeRoot(array)) return 0;
  if (source != nullptr && n > 0) {
    std::memcpy(arrayElements<WCHAR>(objectBody(array)), source, static_cast<size_t>(n) * sizeof(WCHAR));
  }
  uint32_t string = newInstance(stringClass);
  popNativeRoot();
  if (string == 0) return 0;
  objectBody(string)[1] = array;
  if (characters != nullptr) *characters = arrayElements<WCHAR>(objectBody(array));
  return string;
}

uint32_t newStringFromBytes(const char* bytes, int32_t n) {
  WCHAR* characters = nullptr;
  uint32_t string = newString(n, &characters, nullptr);
  if (string == 0 || bytes == nullptr) return string;
  for (int32_t i = 0; i < n; ++i) characters[i] = static_cast<uint8_t>(bytes[i]);
  return string;
}

uint32_t slashesToDots(uint32_t string) {
  int32_t length = 0;
  WCHAR* characters = stringCharacters(string, length);
  if (characters != nullptr) std::replace(characters, characters + length, u'/', u'.');
  return string;
}

std::string narrowStringCopy(uint32_t string) {
  int32_t length = 0;
  const WCHAR* characters = stringCharacters(string, length);
  std::string narrow;
  if (characters == nullptr) return narrow;
  narrow.resize(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) narrow[static_cast<size_t>(i)] = static_cast<char>(characters[i] & 0xFF);
  return narrow;
}

}  // namespace ixo
