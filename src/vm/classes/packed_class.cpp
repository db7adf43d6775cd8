#include "vm/classes/packed_class.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "vm/classes/class_file.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

// Packed records are read in place as host structs.
static_assert(std::endian::native == std::endian::little, "packed records are little-endian");
static_assert(sizeof(PackedFieldRecord) == 8 && sizeof(PackedMethodRecord) == 16);

namespace {

// A class slot with bit 0 set names packed data not yet defined, at the
// pool's start plus the rest shifted right by one, bit 28 of which is not
// part of the offset.
constexpr uint32_t kUndefinedSlot = 1;
constexpr uint32_t kSlotOffsetMask = ~(1u << 28);
// A class-reference word with bit 15 has no class record.
constexpr uint32_t kNoClassRecord = 0x8000;
constexpr uint32_t kUtfIndexMask = 0x3FFF;
// Bytes of the format per native-table entry.
constexpr uint32_t kNativeEntryBytes = 4;
constexpr uint16_t kStaticConstant = kAccStatic | kFieldReferenceOrConstant;

uint32_t littleEndian16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t littleEndian32(const uint8_t* p) { return littleEndian16(p) | (littleEndian16(p + 2) << 16); }

// The word of a constant-pool index; 0 outside the pool.
uint32_t poolWord(const ClassRecord* record, uint32_t index) {
  if (record->packedPoolWords == nullptr || index == 0 || index >= record->constantPoolCount) return 0;
  return littleEndian16(record->packedPoolWords + 2 * index);
}

// Reads packed data inside the class pool, from a position up to the
// pool's end. A read past the end fails the reader, gives 0 and touches no
// memory; the first failing position is kept for the message. Alignment
// steps count from absolute addresses.
class PackedReader {
 public:
  PackedReader(ImageBytes pool, uint64_t position) : pool_(pool), position_(position) {}

  const uint8_t* take(uint64_t n) {
    if (failed_ || position_ > pool_.length || n > pool_.length - position_) {
      if (!failed_) fault_ = position_;
      failed_ = true;
      return nullptr;
    }
    const uint8_t* at = pool_.data + position_;
    position_ += n;
    return at;
  }
  uint32_t bigEndian16() { return read(2, ixo::bigEndian16); }
  uint32_t bigEndian32() { return read(4, ixo::bigEndian32); }
  uint32_t littleEndian16() { return read(2, ixo::littleEndian16); }
  uint32_t littleEndian32() { return read(4, ixo::littleEndian32); }
  // Skips to the next address that is a multiple of the unit.
  void alignTo(uint32_t unit) {
    uintptr_t address = reinterpret_cast<uintptr_t>(pool_.data) + position_;
    take((unit - address % unit) % unit);
  }

  bool failed() const { return failed_; }
  uint64_t fault() const { return fault_; }
  uint64_t position() const { return position_; }

 private:
  uint32_t read(uint64_t n, uint32_t (*decode)(const uint8_t*)) {
    const uint8_t* at = take(n);
    return at == nullptr ? 0 : decode(at);
  }

  ImageBytes pool_;
  uint64_t position_;
  uint64_t fault_ = 0;
  bool failed_ = false;
};

// One definition of a packed class: the header and constant pool are
// recorded in place, the field and method records turned into the host
// records every class has.
class PackedDefiner {
 public:
  PackedDefiner(ClassRecord* record, const ClassDefinition& definition)
      : record_(*record), definition_(definition), pool_(packedClassPool()) {}

  bool run();

 private:
  bool fail(const char* suffix) {
    raiseAboutClass(kLinkageError, definition_.name, ByteView(suffix));
    return false;
  }
  // The data does not fit: the offset counts from the class's start.
  bool corrupt(uint64_t position);
  uint64_t positionOf(const void* address) const {
    return static_cast<uint64_t>(static_cast<const uint8_t*>(address) - pool_.pool.data);
  }
  void* allocate(uint64_t n) { return n > UINT32_MAX ? nullptr : classArea().allocate(static_cast<uint32_t>(n)); }

  bool readHeader(PackedReader& reader);
  bool readKindTable(uint32_t offset, uint32_t count);
  bool takeSlot(uint32_t classIndex);
  bool resolveSuperclass(uint32_t index);
  bool readFields(PackedReader& reader);
  bool readField(const PackedFieldRecord& packed, FieldRecord& field, PackedReader& reader);
  bool checkFieldSlots(const uint8_t* referenceMap, uint32_t mapLength);
  bool readMethods(PackedReader& reader);
  bool readMethod(const PackedMethodRecord& packed, MethodRecord& method);
  bool readCodeBlock(const PackedMethodRecord& packed, MethodRecord& method);
  void bindNatives();

  ClassRecord& record_;
  const ClassDefinition& definition_;
  PackedClassPool& pool_;
  uint64_t start_ = 0;
};

bool PackedDefiner::run() {
  // A packed class names other classes by their index in the pool in
  // force, so only that pool's classes, defined by the system loader,
  // can be packed.
  if (definition_.loader != 0) return fail(" - packed classes belong to the system loader");
  const uint8_t* bytes = definition_.bytes;
  if (!pool_.ready() || bytes < pool_.pool.data || bytes >= pool_.pool.data + pool_.pool.length) {
    return fail(" - packed class outside the class pool");
  }
  start_ = positionOf(bytes);
  PackedReader reader(pool_.pool, start_);
  if (!readHeader(reader) || !readFields(reader) || !readMethods(reader)) return false;
  bindNatives();
  return buildMethodTable(&record_);
}

bool PackedDefiner::corrupt(uint64_t position) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, " - packed class corrupt at byte %llu",
                static_cast<unsigned long long>(position - start_));
  return fail(suffix);
}

// From the magic to the interfaces and the class attributes: the class
// takes its slot, the constant pool and its kind table are recorded (not
// walked) and the superclass is attached.
bool PackedDefiner::readHeader(PackedReader& reader) {
  reader.take(4);
  uint32_t kindTable = reader.bigEndian32();
  uint32_t classIndex = reader.bigEndian16() & PackedClassPool::kMaxClassIndex;
  record_.nameIndex = static_cast<uint16_t>(reader.bigEndian16());
  uint32_t count = reader.bigEndian16();
  const uint8_t* words = reader.take(2 * uint64_t{count});
  const uint8_t* area = reader.take(reader.bigEndian32());
  if (reader.failed()) return corrupt(reader.fault());
  if (!readKindTable(kindTable, count)) return corrupt(start_ + 4);
  if (!takeSlot(classIndex)) return corrupt(start_ + 8);
  record_.constantPoolCount = static_cast<uint16_t>(count);
  record_.packedPoolWords = words;
  record_.packedConstants = area;
  record_.resolved = static_cast<uint32_t*>(allocate(4 * uint64_t{count}));
  if (record_.resolved == nullptr) return false;
  record_.afterPool = pool_.pool.data + reader.position();
  record_.accessFlags = static_cast<uint16_t>(reader.bigEndian16() | kAccPacked);
  reader.take(2);
  uint32_t superIndex = reader.bigEndian16();
  reader.take(2 * uint64_t{reader.bigEndian16()});
  if (reader.failed()) return corrupt(reader.fault());
  if (!resolveSuperclass(superIndex)) return false;
  record_.attributes = pool_.pool.data + reader.position();
  uint32_t attributeCount = reader.bigEndian16();
  for (uint32_t i = 0; i < attributeCount && !reader.failed(); ++i) {
    reader.take(2);
    reader.take(reader.bigEndian32());
  }
  return reader.failed() ? corrupt(reader.fault()) : true;
}

// The kind table at its offset from the class's start: a tag byte per
// constant-pool index, then a little-endian NameAndType index per index.
bool PackedDefiner::readKindTable(uint32_t offset, uint32_t count) {
  PackedReader table(pool_.pool, start_ + offset);
  const uint8_t* tags = table.take(count);
  const uint8_t* memberTypes = table.take(2 * uint64_t{count});
  if (offset == 0 || table.failed()) return false;
  record_.packedTags = tags;
  record_.packedMemberTypes = memberTypes;
  return true;
}

// The class's slot must still name these bytes; it receives the record at
// once, marked as being defined like the record in its bucket, so a
// reference back to the class meets the mark.
bool PackedDefiner::takeSlot(uint32_t classIndex) {
  if (classIndex == 0 || classIndex > pool_.highestIndex) return false;
  uint32_t& slot = pool_.classSlots[classIndex];
  if ((slot & kUndefinedSlot) == 0 || ((slot >> 1) & kSlotOffsetMask) != start_) return false;
  MetaRef ref = toMetaRef(&record_);
  if (ref == 0) return false;
  slot = ref;
  record_.vmFlags |= static_cast<uint16_t>(classIndex);
  return true;
}

// The superclass of a class-reference word, resolved and inherited as for
// class files.
bool PackedDefiner::resolveSuperclass(uint32_t index) {
  // Only java/lang/Object has none.
  if (index == 0) return true;
  uint32_t word = poolWord(&record_, index);
  if (word == 0 || (word & kNoClassRecord) != 0) return fail(" - bad superclass reference");
  ClassRecord* superclass = resolveSuperclassOnChain(&record_, [word] { return containerClassAt(word); });
  if (superclass == nullptr) {
    if (!exceptionPending()) raisePending(kNoClassDefFoundError, poolClassName(word));
    return false;
  }
  return attachSuperclass(&record_, superclass);
}

// The reference map and the field records, and the static constants.
bool PackedDefiner::readFields(PackedReader& reader) {
  reader.alignTo(2);
  uint32_t mapLength = reader.bigEndian16();
  const uint8_t* map = reader.take(mapLength);
  reader.alignTo(2);
  uint32_t count = reader.bigEndian16();
  const auto* packed = reinterpret_cast<const PackedFieldRecord*>(reader.take(8 * uint64_t{count}));
  if (reader.failed()) return corrupt(reader.fault());
  record_.fields = static_cast<FieldRecord*>(allocate(sizeof(FieldRecord) * uint64_t{count}));
  if (record_.fields == nullptr && count > 0) return false;
  record_.fieldCount = static_cast<uint16_t>(count);
  uint32_t slots = record_.instanceSlotCount;
  for (uint32_t i = 0; i < count; ++i) {
    FieldRecord& field = record_.fields[i];
    if (!readField(packed[i], field, reader)) return false;
    if ((field.accessFlags & kAccStatic) == 0) slots += (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
  }
  // Slot numbers are 16-bit.
  if (slots > UINT16_MAX) return fail(" - class too large for this VM");
  record_.instanceSlotCount = static_cast<uint16_t>(slots);
  for (uint32_t i = 0; i < count; ++i) {
    FieldRecord& field = record_.fields[i];
    if ((field.accessFlags & kStaticConstant) == kStaticConstant) {
      setStaticConstant(&record_, &field, field.constantValueIndex);
    }
    record_.fieldsSetUp = static_cast<uint16_t>(i + 1);
  }
  return checkFieldSlots(map, mapLength);
}

// A static field's storage lies in the static-slot table; one with a
// ConstantValue takes the next index of the constant list.
bool PackedDefiner::readField(const PackedFieldRecord& packed, FieldRecord& field, PackedReader& reader) {
  field = FieldRecord{static_cast<uint16_t>(packed.accessFlags | kAccPacked), packed.nameIndex, packed.descriptorIndex,
                      packed.slot, 0, &record_, nullptr};
  if ((field.accessFlags & kAccStatic) == 0) return true;
  uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
  if (uint32_t{field.slot} + width > pool_.staticSlotCount) return corrupt(positionOf(&packed));
  field.staticStorage = reinterpret_cast<uint8_t*>(pool_.staticSlots + field.slot);
  if ((field.accessFlags & kStaticConstant) != kStaticConstant) return true;
  field.constantValueIndex = static_cast<uint16_t>(reader.littleEndian16());
  return reader.failed() ? corrupt(reader.fault()) : true;
}

// Instance fields must lie inside the instance and the reference map must
// cover it: both are used to read and write object bodies.
bool PackedDefiner::checkFieldSlots(const uint8_t* referenceMap, uint32_t mapLength) {
  uint32_t slots = record_.instanceSlotCount;
  for (uint32_t i = 0; i < record_.fieldCount; ++i) {
    const FieldRecord& field = record_.fields[i];
    uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
    if ((field.accessFlags & kAccStatic) == 0 && uint32_t{field.slot} + width > slots) return fail(" - bad field slot");
  }
  if (slots == 0) return true;
  if (mapLength < (slots + 7) / 8) return corrupt(positionOf(referenceMap) - 2);
  record_.referenceMap = const_cast<uint8_t*>(referenceMap);
  return true;
}

// The virtual table (used in place) and the method records.
bool PackedDefiner::readMethods(PackedReader& reader) {
  reader.alignTo(4);
  reader.take(4);
  uint32_t counts = reader.littleEndian32();
  uint32_t inherited = counts & 0xFFFF;
  const uint8_t* table = reader.take(2 * uint64_t{inherited});
  uint32_t count = reader.bigEndian16();
  const auto* packed = reinterpret_cast<const PackedMethodRecord*>(reader.take(16 * uint64_t{count}));
  if (reader.failed()) return corrupt(reader.fault());
  record_.virtualTable = inherited == 0 ? nullptr : reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(table));
  record_.inheritedVirtualCount = static_cast<uint16_t>(inherited);
  record_.ownVirtualCount = static_cast<uint16_t>(counts >> 16);
  record_.methods = static_cast<MethodRecord*>(allocate(sizeof(MethodRecord) * uint64_t{count}));
  if (record_.methods == nullptr && count > 0) return false;
  record_.methodCount = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!readMethod(packed[i], record_.methods[i])) return false;
  }
  return true;
}

// The flags and names of the record; the parameter mask and VM flags follow
// from the descriptor as for class files, never from the image.
bool PackedDefiner::readMethod(const PackedMethodRecord& packed, MethodRecord& method) {
  method.nameIndex = packed.nameIndex;
  method.descriptorIndex = packed.descriptorIndex;
  method.accessFlags = static_cast<uint16_t>(packed.accessFlags | kAccPacked);
  method.owner = &record_;
  if ((method.accessFlags & kAccNative) != 0 && packed.nativeIndex >= pool_.nativeCount) {
    return corrupt(positionOf(&packed));
  }
  return setMethodWords(&record_, method) && readCodeBlock(packed, method);
}

// The code block: max_stack, max_locals, the code and the exception table
// (little-endian entries) for a method with code, then the declared
// exceptions.
bool PackedDefiner::readCodeBlock(const PackedMethodRecord& packed, MethodRecord& method) {
  if (packed.codeOffset == 0) return true;
  PackedReader block(pool_.pool, positionOf(&packed) + packed.codeOffset);
  if ((packed.accessFlags & kMethodHasCode) != 0) {
    method.maxStack = static_cast<uint16_t>(block.bigEndian16());
    method.maxLocals = static_cast<uint16_t>(block.bigEndian16());
    method.codeLength = block.bigEndian32();
    method.code = block.take(method.codeLength);
  }
  uint32_t handlers = block.bigEndian16();
  const uint8_t* table = block.take(8 * uint64_t{handlers});
  method.declaredExceptions = block.take(2);
  if (method.declaredExceptions != nullptr) block.take(2 * uint64_t{bigEndian16(method.declaredExceptions)});
  if (block.failed()) return corrupt(block.fault());
  if (handlers == 0) return true;
  auto* entries = static_cast<ExceptionEntry*>(allocate(sizeof(ExceptionEntry) * uint64_t{handlers}));
  if (entries == nullptr) return false;
  for (uint32_t i = 0; i < handlers; ++i) entries[i] = readExceptionEntry(table + 8 * i, littleEndian16);
  method.exceptionTable = entries;
  method.exceptionCount = static_cast<uint16_t>(handlers);
  return true;
}

// A system class's natives are bound now.
void PackedDefiner::bindNatives() {
  if ((record_.vmFlags & kClassSystem) == 0 || pool_.findNative == nullptr) return;
  for (uint32_t i = 0; i < record_.methodCount; ++i) {
    MethodRecord& method = record_.methods[i];
    if ((method.accessFlags & kAccNative) == 0) continue;
    method.native = pool_.findNative(&record_, &method);
  }
}

bool definePacked(ClassRecord* record, const ClassDefinition& definition) {
  return PackedDefiner(record, definition).run();
}

ByteView packedUtf8(const ClassRecord* record, uint32_t index) {
  if (index == 0 || index >= record->constantPoolCount) return ByteView();
  return utfPoolText(record->ownUtfPool, poolWord(record, index) & kUtfIndexMask);
}

// A name of the pool's chain for its bucket: containerClassAt of its index.
// The walk takes at most one step per class, so a chain that loops ends.
bool findInClassPool(ByteView name, ClassRecord*& record) {
  const PackedClassPool& pool = packedClassPool();
  if (!pool.ready()) return false;
  uint32_t index = littleEndian16(pool.buckets + 2 * ClassTable::bucketOf(name));
  for (uint32_t steps = 0; index != 0 && index <= pool.highestIndex && steps < pool.highestIndex; ++steps) {
    if (sameText(poolClassName(index), name)) {
      record = containerClassAt(index);
      return true;
    }
    index = littleEndian16(pool.names + 4 * index + 2);
  }
  return false;
}

// The class of a slot that holds no packed data: its record, which a lookup
// may not have while it is being defined; an empty slot is a class that
// failed (or that the image never had).
ClassRecord* definedClass(uint32_t slot, ByteView name) {
  auto* record = fromMetaRef<ClassRecord>(slot);
  if (record == nullptr) {
    raisePending(kNoClassDefFoundError, name);
  } else if (record->beingDefined) {
    raisePending(kClassCircularityError, name);
    return nullptr;
  }
  return record;
}

void installHooks() {
  ClassHooks& hooks = classHooks();
  hooks.definePacked = definePacked;
  hooks.packedUtf8 = packedUtf8;
  hooks.findInClassPool = findInClassPool;
  linkerHooks().containerClassAt = containerClassAt;
  linkerHooks().containerClassName = poolClassName;
}

}  // namespace

PackedClassPool& packedClassPool() {
  static PackedClassPool* pool = new PackedClassPool;
  return *pool;
}

const WCHAR* preparePackedClassPool(const Containers& containers) {
  PackedClassPool& pool = packedClassPool();
  ImageBytes bytes = containers.classPool;
  if (bytes.data == nullptr || (pool.ready() && pool.pool.data == bytes.data)) return nullptr;
  uint32_t highest = littleEndian32(bytes.data);
  if (highest > PackedClassPool::kMaxClassIndex) return u"The class pool holds more than 1023 classes.";
  uint32_t nativeCount = littleEndian32(bytes.data + 4) / kNativeEntryBytes;
  uint32_t staticSlotCount = littleEndian32(bytes.data + 8) / 4;
  ClassArea& area = classArea();
  auto* slots = static_cast<uint32_t*>(area.allocate(4 * (highest + 1)));
  auto* statics = static_cast<uint32_t*>(area.allocate(4 * staticSlotCount));
  if (slots == nullptr || statics == nullptr) {
    return u"No room for the class pool's tables in the class area.";
  }
  // Only the machine puts records into the slots: an image slot that names
  // no packed data (bit 0 clear) is left empty instead of being taken for
  // a record.
  for (uint32_t i = 0; i <= highest; ++i) {
    uint32_t slot = littleEndian32(containers.packedClassTable + 4 * i);
    slots[i] = (slot & kUndefinedSlot) != 0 ? slot : 0;
  }
  pool.pool = bytes;
  pool.highestIndex = highest;
  pool.names = containers.packedClassChains;
  pool.buckets = containers.packedClassBuckets;
  pool.utfPool = ImageBytes{containers.globalUtfPool,
                            static_cast<uint32_t>(bytes.data + bytes.length - containers.globalUtfPool)};
  pool.classSlots = slots;
  pool.nativeCount = nativeCount;
  pool.staticSlots = statics;
  pool.staticSlotCount = staticSlotCount;
  installHooks();
  return nullptr;
}

ClassRecord* containerClassAt(uint32_t classIndex) {
  PackedClassPool& pool = packedClassPool();
  if ((classIndex & kNoClassRecord) != 0 || classIndex == 0 || !pool.ready() || classIndex > pool.highestIndex) {
    return nullptr;
  }
  uint32_t unloaded = pool.classSlots[classIndex];
  ByteView name = poolClassName(classIndex);
  if ((unloaded & kUndefinedSlot) == 0) return definedClass(unloaded, name);
  uint32_t offset = (unloaded >> 1) & kSlotOffsetMask;
  // Data without the packed magic would be read as a class file.
  if (uint64_t{offset} + 4 > pool.pool.length || bigEndian32(pool.pool.data + offset) != kPackedMagic) {
    pool.classSlots[classIndex] = 0;
    raiseAboutClass(kLinkageError, name, ByteView(" - packed class corrupt at byte 0"));
    return nullptr;
  }
  ClassDefinition definition;
  definition.name = name;
  definition.bytes = pool.pool.data + offset;
  definition.length = static_cast<int32_t>(pool.pool.length - offset);
  definition.utfPool = pool.utfPool;
  ClassRecord* record = defineClass(definition);
  // A class that failed is not defined again: its slot stays empty.
  if (record == nullptr) pool.classSlots[classIndex] = 0;
  return record;
}

ByteView poolClassName(uint32_t classIndex) {
  const PackedClassPool& pool = packedClassPool();
  if (!pool.ready() || classIndex == 0 || classIndex > pool.highestIndex) return ByteView();
  return utfPoolText(pool.utfPool, littleEndian16(pool.names + 4 * classIndex) & kUtfIndexMask);
}

}  // namespace ixo
