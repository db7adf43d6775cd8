// Packed container classes: the classes of a container's "_ClassPool_",
// stored pre-linked in a form of the machine's own and defined lazily, the
// first time a class is looked up or referenced.
//
// Class pool (little-endian words, the pool 4-byte aligned in its image):
//
//   0              4            N, the highest class index (index 0 unused)
//   4              4            byte size of the container native table
//   8              4            byte size of the static-slot table
//   12             4            offset of the UTF pool, counted from byte 4
//   16             4 * (N + 1)  class slots: offset of the class's data from
//                               the pool's start * 2 + 1
//   20 + 4N        4 * (N + 1)  class names: uint16 UTF pool index of the
//                               name (low 14 bits), uint16 next class index
//                               in the same bucket (0 ends the chain)
//   24 + 8N        2 * 255      bucket heads: the first class index of each
//                               bucket, bucket = hashName(name) mod 255
//
// UTF pool: big-endian uint32 offsets from the pool's start, one more than
// there are strings (string i runs from offset i to offset i + 1), then
// the modified-UTF-8 bytes.
//
// Packed class data (big-endian unless noted; the alignment steps count
// from absolute addresses):
//
//   magic 0x15700d53, big-endian uint32 offset of the kind table from the
//   class's start (below), uint16 class index (low 10 bits),
//   uint16 constant-pool index of the class name, uint16 constant-pool
//   count C, C little-endian pool words (word 0 unused), uint32 length L of
//   the constant data area, the area; access flags, this class (not read),
//   super class, interface count n, n interface indices; the class
//   attributes (uint16 count, then name, uint32 length and body each);
//   padding to an even address, uint16 length R and the reference map;
//   padding to an even address, uint16 field count F, F packed field
//   records; for every static field flagged 0x2008, in field order, the
//   little-endian uint16 constant-pool index of its ConstantValue; padding
//   to 4 bytes; 4 bytes not read; little-endian uint32: low half V =
//   virtual-table entries, high half = own virtual count; V little-endian
//   uint16 virtual-table entries; uint16 method count M, M packed method
//   records. Code blocks follow wherever the records' code offsets say.
//
// Packed code block (at the record's address plus its code offset): for a
// method with code max_stack, max_locals, the uint32 code length and the
// code, then the exception table (uint16 count, four little-endian uint16
// per entry); for a method without code only the count (0). Both are
// followed by the declared exceptions: uint16 count, uint16 constant-pool
// indices of classes.
//
// Constant-pool words locate their data by their low 14 bits: a UTF pool
// index for a name, descriptor or plain String; otherwise the constant data
// area entry k at area + 2k - 1 (a tag byte, then a big-endian payload).
// Class references are class indices (bit 15 set: an array type, whose
// low 14 bits are the UTF pool index of its descriptor); field references
// are (field number << 10) | class index of the declaring class; Float,
// Integer and String-through-the-area constants carry top bits 01, 10 and
// 11. The linker reads the words (vm/classes/linker.h).
//
// Kind table (written by the container tool behind the class's code
// blocks): one byte per constant-pool index with the tag that index had in
// the class file (0 for none), then one little-endian uint16 per index
// with the NameAndType index of a field, method or interface-method
// reference (0 for other kinds). It keeps every constant's kind and every
// member's name and descriptor readable without resolving anything.
//
// Method references have two forms, told apart by the tag byte of their
// data entry: tag 10 holds the class reference and the method's index in
// that class's method index space; tag 11 holds the class reference and a
// NameAndType, for methods not in the named class's index space (interface
// methods inherited without being declared, and interface methods that
// are not found at all when packing).
//
// Packed data comes from outside the program: every offset, count and
// length is checked against the pool before use, and a class whose data
// does not fit fails with java/lang/LinkageError "<name> - packed class
// corrupt at byte <offset>"; field slots, static slots and native indices
// are checked against the tables they index.
//
// Only one class pool is in force (the first registered, vm/classes/container.h).
// At bootstrap its class slots are copied into the ClassArea (records are
// then written into the copy: a defined class's slot holds its record's
// MetaRef, bit 0 clear; a class that failed leaves its slot 0, so it is not
// defined again) and the static-slot table is allocated there. Field and
// method records are host records in the ClassArea, made at definition
// (a bound native's function lives in its method record). The pool itself is only read.
//
// Everything here runs under the VmLock, like every class definition.
#pragma once
#include <cstdint>

#include "vm/classes/class_record.h"
#include "vm/classes/container.h"

namespace ixo {

// Packed records in the image (little-endian), turned into the host field
// and method records when their class is defined.
struct PackedFieldRecord {
  uint16_t accessFlags;
  uint16_t nameIndex;
  uint16_t descriptorIndex;
  uint16_t slot;
};

struct PackedMethodRecord {
  uint16_t nameIndex;
  uint16_t descriptorIndex;
  uint16_t accessFlags;
  uint16_t vmFlags;
  uint16_t parameterMask;
  uint16_t nativeIndex;
  uint16_t codeOffset;
  uint16_t classIndex;
};

// The class pool in force and the tables made for it at bootstrap.
struct PackedClassPool {
  // A class index is kept in VM-flag bits 0-9 and in field references.
  static constexpr uint32_t kMaxClassIndex = 1023;

  // The "_ClassPool_" entry.
  ImageBytes pool;
  uint32_t highestIndex = 0;
  // The class names with their chain links, and the bucket heads.
  const uint8_t* names = nullptr;
  const uint8_t* buckets = nullptr;
  // The global UTF pool: from its offset to the end of the pool.
  ImageBytes utfPool;
  // The ClassArea copy of the class slots: highestIndex + 1 words.
  uint32_t* classSlots = nullptr;
  // Native indices of the pool's methods lie below this count (the
  // format's native-table size over its 4 bytes an entry); a bound
  // native's function is kept in its method record.
  uint32_t nativeCount = 0;
  // The storage of every static field of every packed class.
  uint32_t* staticSlots = nullptr;
  uint32_t staticSlotCount = 0;
  // Native binding (arrives with the native-method table): the function of
  // a native method of a system class, or null when the table has none for
  // its class, name, descriptor and kind. Null: packed natives stay
  // unbound.
  NativeFunction (*findNative)(const ClassRecord* record, const MethodRecord* method) = nullptr;

  bool ready() const { return classSlots != nullptr; }
};

PackedClassPool& packedClassPool();

// Bootstrap: makes the class pool of the containers (when there is one)
// ready for use: copies its class slots into the ClassArea, allocates the
// native and static-slot tables there, and installs the packed-class
// functions into the class-loading and linker hooks. A pool that is ready
// already is left as it is. Null when done, else why the pool cannot be
// used (more than 1023 classes, or no room in the ClassArea).
const WCHAR* preparePackedClassPool(const Containers& containers);

// The class of a class index: null for an index with bit 15 set, index 0,
// an index above the pool's highest and when no pool is ready; the slot's
// record once defined; otherwise the class is defined now from the pool
// (name from the class names, bytes used in place, the system loader, the
// global UTF pool as the class's own). A class whose data lacks the packed
// magic or whose definition fails leaves its slot 0: it is not defined
// again, and later lookups raise java/lang/NoClassDefFoundError.
ClassRecord* containerClassAt(uint32_t classIndex);
// The name of a class index; the empty text outside the pool.
ByteView poolClassName(uint32_t classIndex);

}  // namespace ixo
