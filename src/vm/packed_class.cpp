#include "vm/packed_class.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "vm/class_file.h"
#include "vm/linker.h"
#include "vm/pending_exception.h"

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

// One definition of a packed class. While its superclass is resolved the
// definition is on a process-wide chain, so a class that turns out to be
// its own ancestor is refused instead of getting a superclass list that
// loops.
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

  bool readHeader(PackedReader& reader);
  bool takeSlot(uint32_t classIndex);
  bool resolveSuperclass(uint32_t index);
  bool isBeingDefined(const ClassRecord* record) const;
  bool readFields(PackedReader& reader);
  bool checkFieldSlots(const uint8_t* referenceMap, uint32_t mapLength);
  void setStaticConstant(const PackedFieldRecord& field, uint32_t index);
  bool readMethods(PackedReader& reader);
  bool codeBlockFits(const PackedMethodRecord& method) const;
  void bindNatives();

  static PackedDefiner* resolving_;

  ClassRecord& record_;
  const ClassDefinition& definition_;
  PackedClassPool& pool_;
  uint64_t start_ = 0;
  PackedDefiner* outer_ = nullptr;
};

PackedDefiner* PackedDefiner::resolving_ = nullptr;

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
  return true;
}

bool PackedDefiner::corrupt(uint64_t position) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, " - packed class corrupt at byte %llu",
                static_cast<unsigned long long>(position - start_));
  return fail(suffix);
}

// From the magic to the interfaces and the class attributes: the class
// takes its slot, the constant pool is recorded (not walked) and the
// superclass is attached.
bool PackedDefiner::readHeader(PackedReader& reader) {
  reader.take(8);
  uint32_t classIndex = reader.bigEndian16() & PackedClassPool::kMaxClassIndex;
  record_.nameIndex = static_cast<uint16_t>(reader.bigEndian16());
  uint32_t count = reader.bigEndian16();
  const uint8_t* words = reader.take(2 * uint64_t{count});
  const uint8_t* area = reader.take(reader.bigEndian32());
  if (reader.failed()) return corrupt(reader.fault());
  if (!takeSlot(classIndex)) return corrupt(start_ + 8);
  record_.constantPoolCount = static_cast<uint16_t>(count);
  record_.packedPoolWords = words;
  record_.packedConstants = area;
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

// The class's slot must still name these bytes; it receives the record at
// once, so references back to the class find it.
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
  ClassTables& tables = classTables();
  bool defining = tables.definingSuperclass;
  tables.definingSuperclass = true;
  outer_ = resolving_;
  resolving_ = this;
  ClassRecord* superclass = containerClassAt(word);
  resolving_ = outer_;
  tables.definingSuperclass = defining;
  if (superclass == nullptr) {
    if (!exceptionPending()) raisePending(kNoClassDefFoundError, poolClassName(word));
    return false;
  }
  if (isBeingDefined(superclass)) return fail(" - class circularity");
  return attachSuperclass(&record_, superclass);
}

bool PackedDefiner::isBeingDefined(const ClassRecord* record) const {
  if (record == &record_) return true;
  for (const PackedDefiner* definer = resolving_; definer != nullptr; definer = definer->outer_) {
    if (&definer->record_ == record) return true;
  }
  return false;
}

// The reference map and the field table, used in place, and the static
// constants.
bool PackedDefiner::readFields(PackedReader& reader) {
  reader.alignTo(2);
  uint32_t mapLength = reader.bigEndian16();
  const uint8_t* map = reader.take(mapLength);
  reader.alignTo(2);
  uint32_t count = reader.bigEndian16();
  const uint8_t* fields = reader.take(8 * uint64_t{count});
  if (reader.failed()) return corrupt(reader.fault());
  record_.packedFields = reinterpret_cast<const PackedFieldRecord*>(fields);
  record_.fieldCount = static_cast<uint16_t>(count);
  uint32_t slots = record_.instanceSlotCount;
  for (uint32_t i = 0; i < count; ++i) {
    const PackedFieldRecord& field = record_.packedFields[i];
    uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
    if ((field.accessFlags & kAccStatic) == 0) {
      slots += width;
      continue;
    }
    if (uint32_t{field.slot} + width > pool_.staticSlotCount) return corrupt(positionOf(&field));
    if ((field.accessFlags & kStaticConstant) != kStaticConstant) continue;
    uint32_t constant = reader.littleEndian16();
    if (reader.failed()) return corrupt(reader.fault());
    setStaticConstant(field, constant);
  }
  // Slot numbers are 16-bit.
  if (slots > UINT16_MAX) return fail(" - class too large for this VM");
  record_.instanceSlotCount = static_cast<uint16_t>(slots);
  record_.fieldsSetUp = static_cast<uint16_t>(count);
  return checkFieldSlots(map, mapLength);
}

// Instance fields must lie inside the instance and the reference map must
// cover it: both are used to read and write object bodies.
bool PackedDefiner::checkFieldSlots(const uint8_t* referenceMap, uint32_t mapLength) {
  uint32_t slots = record_.instanceSlotCount;
  for (uint32_t i = 0; i < record_.fieldCount; ++i) {
    const PackedFieldRecord& field = record_.packedFields[i];
    uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
    if ((field.accessFlags & kAccStatic) == 0 && uint32_t{field.slot} + width > slots) {
      return corrupt(positionOf(&field));
    }
  }
  if (slots == 0) return true;
  if (mapLength < (slots + 7) / 8) return corrupt(positionOf(referenceMap) - 2);
  record_.referenceMap = const_cast<uint8_t*>(referenceMap);
  return true;
}

// As for class files: 4-byte constants (the interned String of a String
// constant) in the first word; an 8-byte constant low word first.
void PackedDefiner::setStaticConstant(const PackedFieldRecord& field, uint32_t index) {
  uint32_t* storage = packedStaticStorage(field);
  if ((field.accessFlags & kFieldTwoSlots) == 0) {
    storage[0] = constantValue(&record_, index);
    return;
  }
  const uint8_t* payload = constantPayload(&record_, index, 8);
  if (payload == nullptr) return;
  WordPair pair = readConstantPair(payload);
  storage[0] = pair.low;
  storage[1] = pair.high;
}

// The virtual table and the method table, used in place.
bool PackedDefiner::readMethods(PackedReader& reader) {
  reader.alignTo(4);
  reader.take(4);
  uint32_t counts = reader.littleEndian32();
  uint32_t inherited = counts & 0xFFFF;
  const uint8_t* table = reader.take(2 * uint64_t{inherited});
  uint32_t count = reader.bigEndian16();
  const uint8_t* methods = reader.take(16 * uint64_t{count});
  if (reader.failed()) return corrupt(reader.fault());
  record_.virtualTable = inherited == 0 ? nullptr : reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(table));
  record_.inheritedVirtualCount = static_cast<uint16_t>(inherited);
  record_.ownVirtualCount = static_cast<uint16_t>(counts >> 16);
  record_.packedMethods = reinterpret_cast<const PackedMethodRecord*>(methods);
  record_.methodCount = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const PackedMethodRecord& method = record_.packedMethods[i];
    bool badNative = (method.accessFlags & kAccNative) != 0 && method.nativeIndex >= pool_.nativeCount;
    if (badNative || !codeBlockFits(method)) return corrupt(positionOf(&method));
  }
  return true;
}

// The code block: code, exception table and declared exceptions.
bool PackedDefiner::codeBlockFits(const PackedMethodRecord& method) const {
  if (method.codeOffset == 0) return true;
  PackedReader block(pool_.pool, positionOf(&method) + method.codeOffset);
  if ((method.accessFlags & kMethodHasCode) != 0) {
    block.take(4);
    block.take(block.bigEndian32());
  }
  block.take(8 * uint64_t{block.bigEndian16()});
  block.take(2 * uint64_t{block.bigEndian16()});
  return !block.failed();
}

// A system class's natives are bound now, into the container native table.
void PackedDefiner::bindNatives() {
  if ((record_.vmFlags & kClassSystem) == 0 || pool_.findNative == nullptr) return;
  for (uint32_t i = 0; i < record_.methodCount; ++i) {
    const PackedMethodRecord& method = record_.packedMethods[i];
    if ((method.accessFlags & kAccNative) == 0) continue;
    *packedNativeSlot(method) =
        pool_.findNative(&record_, record_.utf8At(method.nameIndex), record_.utf8At(method.descriptorIndex));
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

void installHooks() {
  ClassHooks& hooks = classHooks();
  hooks.definePacked = definePacked;
  hooks.packedUtf8 = packedUtf8;
  hooks.findInClassPool = findInClassPool;
  linkerHooks().containerClassAt = containerClassAt;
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
  uint64_t nativeBytes = uint64_t{nativeCount} * sizeof(NativeFunction);
  ClassArea& area = classArea();
  auto* slots = static_cast<uint32_t*>(area.allocate(4 * (highest + 1)));
  auto* natives = nativeBytes > UINT32_MAX
                      ? nullptr
                      : static_cast<NativeFunction*>(area.allocate(static_cast<uint32_t>(nativeBytes)));
  auto* statics = static_cast<uint32_t*>(area.allocate(4 * staticSlotCount));
  if (slots == nullptr || natives == nullptr || statics == nullptr) {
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
  pool.nativeTable = natives;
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
  if ((unloaded & kUndefinedSlot) == 0) return fromMetaRef<ClassRecord>(unloaded);
  ByteView name = poolClassName(classIndex);
  uint32_t offset = (unloaded >> 1) & kSlotOffsetMask;
  // Data without the packed magic would be read as a class file.
  if (uint64_t{offset} + 4 > pool.pool.length || bigEndian32(pool.pool.data + offset) != kPackedMagic) {
    raiseAboutClass(kLinkageError, name, ByteView(" - packed class corrupt at byte 0"));
    return nullptr;
  }
  ClassDefinition definition;
  definition.name = name;
  definition.bytes = pool.pool.data + offset;
  definition.length = static_cast<int32_t>(pool.pool.length - offset);
  definition.utfPool = pool.utfPool;
  ClassRecord* record = defineClass(definition);
  if (record == nullptr) pool.classSlots[classIndex] = unloaded;
  return record;
}

ByteView poolClassName(uint32_t classIndex) {
  const PackedClassPool& pool = packedClassPool();
  if (!pool.ready() || classIndex == 0 || classIndex > pool.highestIndex) return ByteView();
  return utfPoolText(pool.utfPool, littleEndian16(pool.names + 4 * classIndex) & kUtfIndexMask);
}

uint32_t* packedStaticStorage(const PackedFieldRecord& field) { return packedClassPool().staticSlots + field.slot; }

NativeFunction* packedNativeSlot(const PackedMethodRecord& method) {
  return packedClassPool().nativeTable + method.nativeIndex;
}

const uint8_t* packedCodeBlock(const PackedMethodRecord& method) {
  if (method.codeOffset == 0) return nullptr;
  return reinterpret_cast<const uint8_t*>(&method) + method.codeOffset;
}

}  // namespace ixo
