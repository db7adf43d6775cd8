// The object heap: the handle table, the layout of object bodies and the
// allocator, with the helpers that make instances, arrays and Strings.
//
// Language objects are reached only through handles, 32-bit numbers from
// kFirstHandle upwards (0 is null). Code keeps handles, never body
// addresses, across an allocation, so the collector can slide bodies
// together without updating a single reference.
//
// Layout. Two MemoryRegions, each reserving the maximum heap size. Bodies
// grow upwards from the base of the first; the handle table grows
// downwards from the fixed top of the second, committed from its end: the
// entry of handle h lies at tableTop - (h - kFirstHandle). The table never
// moves, so resizing the heap copies nothing and an entry's address is
// good for the heap's whole life.
//
// committedSize is the heap's size as the growth and shrink rules count
// it: bodies and table (16 bytes a handle) together, in whole granules of
// the body region. The body region commits at least that much; a shrink
// keeps what was committed up to twice the new size, so the growth that
// usually follows finds its pages already there, zero and faulted in. The
// table region commits as much as committedSize could hold, and never
// less.
//
// Invariants of the handle table (heapConsistent checks them all; the
// allocator asserts the cheap ones in debug builds, and the collector
// asserts heapConsistent after it has rebuilt the table):
//   1. committedSize is a multiple of 16, at most what either region has
//      committed; tableTop is the top entry of the table region.
//   2. usedSize + 16 * handleCount <= committedSize: bodies and table
//      together fit the heap's size. Every byte of the body region from
//      usedSize to its committed end is zero, so a new body needs no
//      clearing, nor does growth (the collector keeps it so).
//   3. freeCount <= handleCount; live = handleCount - freeCount.
//   4. A live handle's body lies below usedSize; a free handle has body
//      kNoBody and dead 1. Live bodies lie back to back from offset 0 in
//      address order (a new body goes at usedSize, and the collector packs
//      them), so a body's size is the distance to the next one, the last
//      one's to usedSize: the collector moves bodies without reading them.
//   5. The order column (bits 0-30 of the entries' order words, read by
//      position) is a permutation of all handle indices: positions
//      0 .. live - 1 list the live handles in ascending body address,
//      positions live .. handleCount - 1 the free handles in ascending
//      index. So the lowest free handle is always at position live, and a
//      new body (always the highest) extends the live list in place.
//
// 64-bit notes: an entry keeps the 16 bytes the memory figures count: the
// body is a 32-bit offset from the base, the monitor an index. The class
// word of a body is the MetaRef of its ClassRecord (vm/classes/class_arena.h) with
// two flag bits in its low bits, and word 3 of an array is a MetaRef too.
//
// Everything here runs under the VmLock. A body address (objectBody, an
// entry) is valid only until the caller's next allocation, which may grow
// the heap or collect, or until it releases the VmLock.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/lock.h"
#include "platform/memory_region.h"
#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/linker.h"
#include "vm/heap/native_root_stack.h"
#include "win32/types.h"

namespace ixo {

struct ClassRecord;

// The message of a negative array count, wherever an array is made.
inline constexpr ByteView kBadArraySizeMessage = classlib::name("Bad new array size.");

constexpr uint32_t kFirstHandle = 100001;
// A request for a new entry with this many handles in use fails at once.
constexpr uint32_t kMaxHandleCount = 0x7ffffffe;
// The body offset of a free handle.
constexpr uint32_t kNoBody = 0xFFFFFFFF;
// The largest body the allocator is asked for; array sizes above it fail
// before any allocation is tried.
constexpr uint64_t kMaxBodyBytes = INT32_MAX;

struct HandleEntry {
  // Offset of the body from the heap's base; kNoBody while the handle is
  // free.
  uint32_t body;
  // Index of the object's monitor record, 0 for none. Kept across reuse of
  // the handle; the allocator resets the record.
  uint32_t monitor;
  // Bit 31: this handle's mark bit. Bits 0-30: element (index of this
  // entry) of the order column, see invariant 5.
  uint32_t order;
  // 0 live, 1 dead or free. While the collector marks, this column is its
  // mark stack.
  uint32_t dead;
};
static_assert(sizeof(HandleEntry) == 16, "the memory figures count 16 bytes a handle");

constexpr uint32_t kMarkBit = 0x80000000u;
constexpr uint32_t kOrderMask = 0x7FFFFFFF;

// Word 0 of every body: the class's MetaRef (instances) or 0 (arrays), with
// these flags in its low bits. A class word below 4 marks an array.
// The collector has already found the object unreachable once.
constexpr uint32_t kBodyConsidered = 1;
// A reference, a weak set or a pinned-handle list tracks the object.
constexpr uint32_t kBodyWeaklyTracked = 2;
constexpr uint32_t kBodyFlagMask = 3;

// Array type codes (word 1 of an array body). kTypeObject (1, references)
// and kTypeArray (2, references to arrays) come with the linker's array
// checks (vm/classes/linker.h).
constexpr uint32_t kTypeBoolean = 4;
constexpr uint32_t kTypeChar = 5;
constexpr uint32_t kTypeFloat = 6;
constexpr uint32_t kTypeDouble = 7;
constexpr uint32_t kTypeByte = 8;
constexpr uint32_t kTypeShort = 9;
constexpr uint32_t kTypeInt = 10;
constexpr uint32_t kTypeLong = 11;

// The 16-byte header of an array body; the elements follow it.
struct ArrayHeader {
  // 0 with the body flags.
  uint32_t classWord;
  uint32_t typeCode;
  int32_t length;
  // Object arrays: the element class's MetaRef, 0 for none. Arrays of
  // arrays: the MetaRef of the interned element descriptor ("[I" for an
  // int[][]). Other arrays: 0.
  MetaRef element;
};
static_assert(sizeof(ArrayHeader) == 16);

// Work that the heap hands to parts of the machine built on top of it.
// Each part installs its function when it is set up; until then a hook is
// null and the heap does what its comment says.
struct HeapHooks {
  // The collector: one full collection, which clears hardCollection at its
  // end. Null: nothing is collected; the hard-collection request ends as a
  // collection would end it, so an allocation that does not fit grows the
  // heap or fails.
  void (*collectGarbage)() = nullptr;
  // Object monitors: clears the owner, queues and count of a monitor record
  // whose handle is being reused. Null: there are no monitor records.
  void (*resetMonitor)(uint32_t monitor) = nullptr;
  // Object monitors: wakes the waiters of the object's monitor now when it
  // is free, else at a scheduling pass in which it is free (so a thread
  // that is about to wait on it is not missed). Null: nobody waits.
  void (*wakeWaiters)(uint32_t handle) = nullptr;
  // Object monitors: the lock that serialises making monitor records,
  // held while the collector moves bodies. Null: no records are made.
  Lock* monitorTableLock = nullptr;
  // The roots the rooms above the heap hold, each marked with markObject
  // (vm/heap/collector.h): the running word stack; the green threads' objects,
  // their stacks (the running one aside) and saved registers, and the
  // shared stack when code on it is suspended below a slice; the
  // scheduler's posted objects, and the objects it holds for native code.
  // Null: there are none.
  void (*markRunningStack)() = nullptr;
  void (*markThreads)() = nullptr;
  void (*markPostedObjects)() = nullptr;
  void (*markHeldObjects)() = nullptr;
  // Exceptions: gives a new Throwable its stack-trace text. Null: none.
  void (*captureStackTrace)(uint32_t throwable) = nullptr;
  // Exceptions: prints the current stack trace (traced creations). Null:
  // nothing is printed.
  void (*printStackTrace)() = nullptr;
};

// The heap's process-wide state. A plain record, so tests can save and
// put it back whole.
struct Heap {
  // The bodies' region and its base; the table's region and the entry of
  // handle kFirstHandle at its top (invariant 1).
  MemoryRegion* region = nullptr;
  char* base = nullptr;
  MemoryRegion* tableRegion = nullptr;
  HandleEntry* tableTop = nullptr;
  // Entries ever made, and how many of them are free.
  uint32_t handleCount = 0;
  uint32_t freeCount = 0;
  // The heap's size (bodies and table, a multiple of 16), and bytes of
  // bodies.
  uint32_t committedSize = 0;
  uint32_t usedSize = 0;
  // The collector never shrinks the committed size below this.
  uint32_t minimumSize = 0;
  // Set by the allocator before its last collection; cleared by the
  // collector at the end of every collection.
  bool hardCollection = false;
  // A debug switch: every allocation collects first, so a handle that
  // native code keeps where the collector cannot see it fails at once.
  bool collectOnEveryAllocation = false;
  NativeRootStack nativeRoots;
  // While above 0, every new instance other than a Throwable prints its
  // class name (the trace-control native raises and lowers it).
  int32_t creationTraceLevel = 0;
  // Collector roots: the exception being thrown and the one the
  // interpreter is dispatching (0 for none).
  uint32_t pendingException = 0;
  uint32_t exceptionInHand = 0;
  // Core classes that the bootstrap keeps: newString makes instances of
  // the first; instances of the second are made quietly, and their body
  // size is the room every other allocation leaves for raising one.
  ClassRecord* stringClass = nullptr;
  ClassRecord* outOfMemoryClass = nullptr;
  HeapHooks hooks{};
};

inline Heap& heap() {
  // Constant-initialised, so reaching it needs no guard.
  static constinit Heap instance{};
  return instance;
}

// --- Handles and bodies: the fast paths ---

// True for handles kFirstHandle .. kFirstHandle + handleCount - 1; 0 and
// every other number fail the one compare.
inline bool handleInRange(uint32_t handle) { return handle - kFirstHandle < heap().handleCount; }

inline HandleEntry& handleEntry(uint32_t handle) {
  assert(handleInRange(handle));
  return heap().tableTop[-static_cast<int64_t>(handle - kFirstHandle)];
}

// A handle in range whose entry has a body: what the collector calls a
// valid handle.
inline bool isLiveHandle(uint32_t handle) { return handleInRange(handle) && handleEntry(handle).body != kNoBody; }

// The body of a live handle (field n is word n). Checked only by a
// debug-build assertion: for handles the machine holds itself.
inline uint32_t* objectBody(uint32_t handle) {
  assert(isLiveHandle(handle));
  return reinterpret_cast<uint32_t*>(heap().base + handleEntry(handle).body);
}

// The body of a handle that comes from outside (a native's argument), or
// null when it is not a live handle.
inline uint32_t* checkedObjectBody(uint32_t handle) { return isLiveHandle(handle) ? objectBody(handle) : nullptr; }

inline bool isArrayBody(const uint32_t* body) { return body[0] < 4; }
inline ArrayHeader* arrayHeader(uint32_t* body) { return reinterpret_cast<ArrayHeader*>(body); }
template <typename T>
inline T* arrayElements(uint32_t* body) {
  return reinterpret_cast<T*>(body + 4);
}
// Element i of an array body, copied out byte-wise: bodies are only 4-byte
// aligned, so 8-byte elements must not be loaded through a T pointer.
template <typename T>
inline T arrayElementAt(uint32_t* body, int32_t i) {
  T value;
  std::memcpy(&value, arrayElements<uint8_t>(body) + sizeof(T) * static_cast<uint32_t>(i), sizeof(T));
  return value;
}

// The class of an instance body; null for an array.
inline ClassRecord* bodyClass(const uint32_t* body) {
  return isArrayBody(body) ? nullptr : decodeMetaRef<ClassRecord>(body[0] & ~kBodyFlagMask);
}

// --- Set-up ---

// The initial commitment for an initial heap size: the size rounded down
// to 16, plus 16 (a negative size counts as 0).
uint32_t heapInitialCommit(int32_t initialHeapBytes);
// Reserves `reserveBytes` for bodies and as much for the table (either
// region may back off to less), commits `initialCommit` and makes that the
// minimum size; the table is empty. False, with the heap left unset, when
// nothing can be reserved or committed. Call only while no heap is set up.
bool initHeap(uint32_t initialCommit, uint32_t reserveBytes);
// Gives both regions back and leaves the heap unset (the tear-down at
// exit).
void releaseHeap();
// Whether every invariant of the handle table holds (a walk of the whole
// table and of the space between bodies and table).
bool heapConsistent();

// --- Allocation ---

// A new handle with a zeroed body of n bytes (rounded up to whole words),
// or 0: nothing for n <= 0; otherwise java/lang/OutOfMemoryError pending
// ("Used: %d, Need: %d"), or, when quiet, the exception in hand made
// pending when it is an OutOfMemoryError (else nothing changes). A request
// that does not fit collects, grows the heap, and collects once more as a
// hard collection before it fails. A quiet request keeps no room in
// reserve for raising OutOfMemoryError.
uint32_t allocate(int32_t n, bool quiet);
// Makes the heap's size (size rounded down to 16) + 16 bytes, never less
// than bodies and table take, rounded up to whole granules of the body
// region, and less when memory is short. Nothing moves: growth commits
// only what the regions have not kept, a shrink gives back only the pages
// beyond twice the new size.
void resizeHeap(uint64_t size);

// The class word of an instance of the class (its MetaRef, no flags).
MetaRef classWord(const ClassRecord* record);
// Body bytes of an instance: 4 + 4 per instance slot. Inline: the
// allocator and the collector ask it for every object.
inline uint32_t instanceSize(const ClassRecord* record) { return 4 + 4 * uint32_t{record->instanceSlotCount}; }
// A new instance with its class word set and its fields zero, or 0: for
// a null, abstract or interface class nothing is raised (the caller
// decides); otherwise an allocation failure is pending. Instances of
// java/lang/OutOfMemoryError are made quietly; every other Throwable gets
// its stack-trace text.
uint32_t newInstance(ClassRecord* record);

// Bytes per element of each type code; 0 for codes that name no element
// type.
inline constexpr uint32_t kTypeCodes = 12;
inline constexpr uint8_t kElementBytes[kTypeCodes] = {0, 4, 4, 0, 1, 2, 4, 8, 1, 2, 4, 8};

// Body bytes of an array of n >= 0 elements of the type code: the header
// and the elements, rounded up to whole words (16 for unknown codes).
// Computed in 64 bits, so no count wraps it.
inline uint64_t arraySize(uint32_t typeCode, int32_t n) {
  assert(n >= 0);
  uint64_t element = typeCode < kTypeCodes ? kElementBytes[typeCode] : 0;
  return (element * static_cast<uint32_t>(n) + 19) & ~uint64_t{3};
}
// The descriptor letter of a type code, 0 for other codes; and back, 0 for
// other letters.
char typeCodeToChar(uint32_t typeCode);
uint32_t charToTypeCode(char letter);
// A new array of the type code, or 0 with an exception pending: for a
// negative count java/lang/NegativeArraySizeException "Bad new array
// size.", for a body above kMaxBodyBytes java/lang/OutOfMemoryError, both
// before anything is allocated.
uint32_t newArray(uint32_t typeCode, int32_t n);
// An array of references (type code 1) with the element class in word 3
// (0 for a null class); failures as newArray.
uint32_t newObjectArray(const ClassRecord* elementClass, int32_t n);
// Whether the text is exactly one field type: a primitive letter; 'L', a
// class name without '.', ';' or '[', and ';'; or 1 to 255 '[' before one
// of those. Every array of a descriptor is made only after its descriptor
// passed this test, so no array has an element type without a size.
bool isFieldTypeDescriptor(ByteView descriptor);
// Nested arrays for the element descriptor (the descriptor of the
// elements of the outermost array: "[I" for an int[][]) with
// lengths[0 .. dimensions - 1], outermost first. 'L' makes an object array
// of the named class (for the system loader), '[' an array of arrays whose
// word 3 keeps the element type's interned descriptor and whose elements
// are made with the next descriptor and length while dimensions remain,
// a primitive letter a primitive array. 0 with an exception pending when
// anything fails: java/lang/NoClassDefFoundError with the descriptor when
// it is not one field type, and java/lang/NegativeArraySizeException when
// any of the lengths is negative, both before anything is made.
uint32_t newMultiArray(int32_t dimensions, ByteView descriptor, const int32_t* lengths);
// The element descriptor of an array of arrays, up to and including the
// end of its element type; the empty view for every other array.
ByteView arrayElementDescriptor(uint32_t array);
// What the array checks read of a live object (vm/classes/linker.h).
ObjectType objectTypeOf(uint32_t handle);
// The bytes of one element of an array of the type code (0 for an unknown
// code).
uint32_t arrayElementBytes(uint32_t typeCode);
// A live object's type text, as exception messages and array toString show
// it: an instance's class name in internal form, an array's descriptor with
// dots ("[Ljava.lang.String;", "[[I").
std::string objectTypeText(uint32_t handle);
// A copy of a live object: an instance of the same class with the same
// field words, or an array of the same type and length with the same body.
// 0 for a handle that is not live, or with an allocation failure pending.
uint32_t cloneObject(uint32_t handle);

// --- Strings ---

// A java/lang/String of n characters (n < 0 counts as 0), copied from
// `source` when it is not null, else zero; `characters` (when not null)
// receives their address, valid until the next allocation. 0 with an
// exception pending when an allocation failed.
uint32_t newString(int32_t n, WCHAR** characters, const WCHAR* source);
// A String of the n bytes, each widened to one character.
uint32_t newStringFromBytes(const char* bytes, int32_t n);
// Replaces every '/' of the String's characters by '.' in place and
// answers the String. Anything that is not a String is left alone.
uint32_t slashesToDots(uint32_t string);
// The String's characters cut to their low 8 bits; empty for null or for
// anything that is not a String.
std::string narrowStringCopy(uint32_t string);

// --- Native roots ---

// Push and pop on the process's native root stack (see NativeRootStack).
inline bool pushNativeRoot(uint32_t handle) { return heap().nativeRoots.push(handle); }
inline bool popNativeRoot() { return heap().nativeRoots.pop(); }

}  // namespace ixo
