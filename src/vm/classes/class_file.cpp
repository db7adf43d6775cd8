/*
 * Defines classes from their bytes. defineClass runs a Definer that allocates a ClassRecord and
 * either borrows or copies the bytes. A packed image goes to a hook; anything else is parsed as a
 * class file, in this order: constant-pool offsets, header and superclass, fields and the
 * reference map, static constants, methods, then class attributes. The record joins its loader's
 * table bucket flagged as being defined, and finish clears the flag before running the
 * initialiser. On failure, fail() takes the record out of the bucket and then frees it, keeps it,
 * or moves it to the withdrawn list.
 */
#include "vm/classes/class_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

// Offset of the first constant-pool entry: after the 4-byte magic, the two 2-byte version numbers
// and the 2-byte count at byte 8.
constexpr uint32_t kPoolStart = 10;

// Attribute names are compared by text against the pool's utf8 entries; these four are the only
// attributes given meaning here.
constexpr ByteView kConstantValue = classlib::name("ConstantValue");
constexpr ByteView kCode = classlib::name("Code");
constexpr ByteView kExceptions = classlib::name("Exceptions");
constexpr ByteView kLineNumberTable = classlib::name("LineNumberTable");

// The file's bits that the machine uses for its own meanings: a class's
// bit 15 marks the packed form; a field's 0x4000 (the file's enum bit) and
// 0x2000 and a method's 0x4000 carry internal meanings.
constexpr uint16_t kClassOwnBits = kAccPacked;
// Each set is masked out of the flags the file supplies, so these bits are only ever set by the
// parser itself, for example kFieldTwoSlots for a 'D' or 'J' descriptor.
constexpr uint16_t kFieldOwnBits = kAccPacked | kFieldTwoSlots | kFieldReferenceOrConstant;
constexpr uint16_t kMethodOwnBits = kAccPacked | kMethodHasCode;

// ByteView text need not end in a terminator, so the length test comes first and bounds the
// memcmp.
bool startsWith(ByteView text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return static_cast<size_t>(text.length) >= length && std::memcmp(text.text, prefix, length) == 0;
}

// Requiring more than four bytes means a name that is only "ixo/" is not counted. The result both
// refuses such names from user loaders and marks records of the system packages.
bool isSystemName(ByteView name) { return name.length > 4 && (startsWith(name, "ixo/") || startsWith(name, "java/")); }

// Reads big-endian values from the class's bytes up to an end. A read past
// the end fails the reader, gives 0 and touches no memory; the first
// failing position is kept for the message.
class ClassReader {
 public:
  // The start position may already lie past the end; the first take then fails.
  ClassReader(const uint8_t* bytes, uint64_t end, uint64_t position) : bytes_(bytes), end_(end), position_(position) {}

  // Once position_ <= end_ is known, comparing n with end_ - position_ avoids overflowing
  // position_ + n. Example: end 100, position 98, take(4) fails with fault 98; every later call
  // also fails and the fault stays 98.
  const uint8_t* take(uint64_t n) {
    if (failed_ || position_ > end_ || n > end_ - position_) {
      if (!failed_) fault_ = position_;
      failed_ = true;
      return nullptr;
    }
    const uint8_t* at = bytes_ + position_;
    position_ += n;
    return at;
  }
  // Returning 0 on failure lets callers read several values in a row and test failed() once
  // afterwards.
  uint16_t u16() {
    const uint8_t* at = take(2);
    return at == nullptr ? 0 : static_cast<uint16_t>(bigEndian16(at));
  }
  uint32_t u32() {
    const uint8_t* at = take(4);
    return at == nullptr ? 0 : bigEndian32(at);
  }

  bool failed() const { return failed_; }
  uint32_t fault() const { return static_cast<uint32_t>(fault_); }
  uint64_t position() const { return position_; }

 private:
  const uint8_t* bytes_;
  uint64_t end_;
  uint64_t position_;
  uint64_t fault_ = 0;
  bool failed_ = false;
};

// A class-loading message in a 256-byte buffer: appends are cut at 255
// bytes.
class Message {
 public:
  // Example: with an empty message, appendCut of a 300-byte name with room 127 copies min(300, 255
  // - 127 - 0) = 128 bytes.
  static constexpr int32_t kCapacity = 255;

  Message& append(ByteView text) { return appendCut(text, 0); }
  // Appends text, cut so that `room` more bytes still fit.
  Message& appendCut(ByteView text, int32_t room) {
    // The max with 0 covers a negative text length and a buffer already filled past the requested
    // room.
    int32_t n = std::max(0, std::min(text.length, kCapacity - room - length_));
    if (n > 0) std::memcpy(text_ + length_, text.text, n);
    length_ += n;
    return *this;
  }
  ByteView view() const { return ByteView(text_, length_, false); }

 private:
  char text_[kCapacity + 1];
  int32_t length_ = 0;
};

// The size of the constant-pool entry that begins at `entry`, `available`
// bytes (at least 1) being left in the class.
uint64_t entrySize(const uint8_t* entry, uint64_t available) {
  // A Utf8 entry (tag 1) is 3 bytes plus its 2-byte length; with fewer than 3 bytes left it
  // reports 3, so the caller's bound check fails before the length is read. Example: tag 1 with
  // length 5 gives 8. Unknown tags count as 1 byte.
  uint8_t tag = entry[0];
  if (tag >= 0xC0) return 2;
  if (tag >= 0x80) return 4;
  switch (tag) {
    case 1: return available < 3 ? 3 : 3 + uint64_t{bigEndian16(entry + 1)};
    case 3: case 4: case 9: case 10: case 11: case 12: return 5;
    case 5: case 6: return 9;
    case 7: case 8: return 3;
    case 15: return 4;
    case 16: return 3;
    case 17: case 18: return 5;
    case 19: case 20: return 3;
    default: return 1;
  }
}

// These tags still get a size from entrySize, but walkConstantPool rejects them and reports the
// tag itself.
bool isUnsupportedTag(uint8_t tag) { return tag >= 15 && tag <= 20; }

enum class MethodResult { kOk, kFailed };

// One definition. The record sits in its bucket marked as being defined
// until the definition has succeeded, so a class that turns out to be its
// own ancestor, or a lookup made meanwhile, meets the mark instead of a
// record that is not whole.
class Definer {
 public:
  // The bucket comes from the requested name once, so joinBucket and fail add and remove in the
  // same bucket.
  explicit Definer(const ClassDefinition& definition)
      : definition_(definition), tables_(classTables()), bucket_(ClassTable::bucketOf(definition.name)) {}

  ClassRecord* run();
  // Whether a record that anything may reach uses the bytes in place: a
  // whole class, or one whose initialiser failed.
  bool recordKeepsBytes() const {
    // defineClass uses this to decide whether caller-owned bytes may be freed. beingDefined is
    // cleared only in finish, so this holds only when finish was reached, either on success or
    // after a failed initialiser left the record on the withdrawn list.
    return record_ != nullptr && !definition_.copy && inBucket_ && !record_->beingDefined;
  }

 private:
  void* allocate(uint64_t n) { return allocateClassMemory(definition_.loader, static_cast<uint32_t>(n)); }
  // Loader 0 is the system loader; every other loader shares the user table.
  ClassTable& table() { return definition_.loader != 0 ? tables_.user : tables_.system; }
  // Returns false so callers can write `return raise(...)`.
  bool raise(ByteView exception, const char* suffix) {
    raiseAboutClass(exception, definition_.name, ByteView(suffix));
    return false;
  }
  bool corrupt(uint64_t offset);

  bool makeRecord();
  bool copyLookupName();
  void joinBucket();
  bool readClassFile();
  bool readConstantPool(uint32_t& end);
  bool readHeader(ClassReader& reader);
  void setUpStatics();
  bool checkName();
  bool classNameIndex(uint32_t index, uint16_t& nameIndex) const;
  bool resolveSuperclass(uint16_t index, uint64_t offset);
  bool readFields(ClassReader& reader);
  bool parseField(ClassReader& reader, FieldRecord& field);
  bool readFieldAttributes(ClassReader& reader, FieldRecord& field, uint16_t count);
  bool buildReferenceMap();
  bool readMethods(ClassReader& reader);
  MethodResult parseMethod(ClassReader& reader, MethodRecord& method);
  bool readMethodAttributes(ClassReader& reader, MethodRecord& method);
  bool readCode(MethodRecord& method, uint64_t offset, uint32_t length);
  bool readCodeAttributes(ClassReader& code, const uint8_t*& lineNumbers);
  bool readAttributes(ClassReader& reader);
  bool finish();
  ClassRecord* fail();

  const ClassDefinition& definition_;
  ClassTables& tables_;
  uint32_t bucket_;
  ClassRecord* record_ = nullptr;
  bool inBucket_ = false;
};

// Null bytes or a negative length return null without raising. A packed image joins its bucket
// before the hook runs, because it never passes through readHeader, which is where a parsed class
// joins. Both paths end in finish, and every failure goes through fail.
ClassRecord* Definer::run() {
  if (definition_.bytes == nullptr || definition_.length < 0) return nullptr;
  if (definition_.loader != 0 && isSystemName(definition_.name)) {
    raise(kSecurityException, " - prohibited package name");
    return nullptr;
  }
  if (!makeRecord()) return fail();
  if (record_->classLength >= 4 && bigEndian32(record_->classData) == kPackedMagic) {
    bool (*definePacked)(ClassRecord*, const ClassDefinition&) = classHooks().definePacked;
    if (definePacked == nullptr) return fail();
    joinBucket();
    if (!definePacked(record_, definition_)) return fail();
  } else if (!readClassFile()) {
    return fail();
  }
  return finish() ? record_ : fail();
}

// The offset goes into a LinkageError message; the 48-byte buffer is cut by snprintf if needed.
bool Definer::corrupt(uint64_t offset) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, " - class file corrupt at byte %llu", static_cast<unsigned long long>(offset));
  return raise(kLinkageError, suffix);
}

// Without copy, classData points at the caller's bytes, which must then live as long as the
// record; recordKeepsBytes tells defineClass so. A copy is marked as owned only for user loaders.
// System-loader records also take the definition's utfPool.
bool Definer::makeRecord() {
  record_ = static_cast<ClassRecord*>(allocate(sizeof(ClassRecord)));
  if (record_ == nullptr) return false;
  ClassRecord& record = *record_;
  record.loader = definition_.loader;
  if (!copyLookupName()) return false;
  if (definition_.loader == 0) record.ownUtfPool = definition_.utfPool;
  if (isSystemName(definition_.name)) record.vmFlags |= kClassSystem;
  if (sameText(definition_.name, classlib::kThrowable)) record.vmFlags |= kClassThrowable;
  if (sameText(definition_.name, classlib::kReference)) record.referenceFlags |= kReferenceClass;
  record.classLength = static_cast<uint32_t>(definition_.length);
  if (!definition_.copy) {
    record.classData = definition_.bytes;
    return true;
  }
  auto* copy = static_cast<uint8_t*>(allocate(record.classLength));
  if (copy == nullptr) return false;
  std::memcpy(copy, definition_.bytes, record.classLength);
  record.classData = copy;
  record.ownsClassData = definition_.loader != 0;
  return true;
}

// The bucket's key outlives the definition's arguments.
bool Definer::copyLookupName() {
  // A negative name length is treated as empty; at least one byte is still allocated.
  int32_t length = std::max(definition_.name.length, 0);
  auto* copy = static_cast<char*>(allocate(static_cast<uint64_t>(length) + 1));
  if (copy == nullptr) return false;
  if (length > 0) std::memcpy(copy, definition_.name.text, static_cast<size_t>(length));
  record_->lookupName = ByteView(copy, length, true);
  return true;
}

// The flag is set before add, so no lookup can find this record unmarked while it is still
// incomplete.
void Definer::joinBucket() {
  record_->beingDefined = true;
  table().add(record_, bucket_);
  inBucket_ = true;
}

// The order matters. Fields follow the header because instance slots continue from the superclass
// count that attachSuperclass sets. The reference map needs both the fields' slots and the
// superclass map. Statics need the fields, and the method-table hook runs on the finished methods.
// Attributes come last so their position is known.
bool Definer::readClassFile() {
  uint32_t end = 0;
  if (!readConstantPool(end)) return false;
  ClassReader reader(record_->classData, record_->classLength, end);
  if (!readHeader(reader) || !readFields(reader) || !buildReferenceMap()) return false;
  setUpStatics();
  if (!readMethods(reader)) return false;
  bool (*buildMethodTable)(ClassRecord*) = classHooks().buildMethodTable;
  if (buildMethodTable != nullptr && !buildMethodTable(record_)) return false;
  return readAttributes(reader);
}

// The constant-pool count at byte 8, then the offset of every entry.
bool Definer::readConstantPool(uint32_t& end) {
  ClassRecord& record = *record_;
  ClassReader header(record.classData, record.classLength, 8);
  uint16_t count = header.u16();
  if (header.failed()) return corrupt(header.fault());
  // offsets[i - 1] holds the offset of pool entry i, because entry 0 is never stored.
  record.constantOffsets = static_cast<uint32_t*>(allocate(4 * uint64_t{count}));
  record.resolved = static_cast<uint32_t*>(allocate(4 * uint64_t{count}));
  if (record.constantOffsets == nullptr || record.resolved == nullptr) return false;
  record.constantPoolCount = count;
  PoolWalk walk = walkConstantPool(record.classData, record.classLength, count, record.constantOffsets);
  // A nonzero unsupportedTag gives a tag-specific message; any other failed walk is reported as
  // corruption at walk.faultOffset.
  if (!walk.ok && walk.unsupportedTag != 0) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, " - unsupported constant-pool tag %u", walk.unsupportedTag);
    return raise(kLinkageError, suffix);
  }
  if (!walk.ok) return corrupt(walk.faultOffset);
  end = walk.end;
  return true;
}

// Access flags, this class, super class and the interfaces: the class
// joins its bucket once its name is known and gets its superclass.
bool Definer::readHeader(ClassReader& reader) {
  // afterPool points at the access flags. The name is checked before joinBucket, so a wrongly
  // named class never enters the bucket of the name it was asked for. The superclass is resolved
  // after joining, so a class naming itself as an ancestor meets its own flagged record. start + 2
  // and start + 4 are the offsets of this_class and super_class.
  ClassRecord& record = *record_;
  uint64_t start = reader.position();
  record.afterPool = record.classData + start;
  record.accessFlags = reader.u16() & ~kClassOwnBits;
  uint16_t thisClass = reader.u16();
  uint16_t superClass = reader.u16();
  if (reader.failed()) return corrupt(reader.fault());
  if (!classNameIndex(thisClass, record.nameIndex)) return corrupt(start + 2);
  if (!checkName()) return false;
  joinBucket();
  if (!resolveSuperclass(superClass, start + 4)) return false;
  // The interfaces stay in the bytes and are read where needed.
  reader.take(2 * uint64_t{reader.u16()});
  return reader.failed() ? corrupt(reader.fault()) : true;
}

// Stores the ConstantValue of each static field that has one; a field
// counts as set up once its storage is ready.
void Definer::setUpStatics() {
  // Only a static field that got kFieldReferenceOrConstant in readFieldAttributes has a
  // ConstantValue, because parseField sets that bit only on instance fields. fieldsSetUp advances
  // for every field, whether or not it has a constant.
  ClassRecord& record = *record_;
  constexpr uint16_t kStaticConstant = kFieldReferenceOrConstant | kAccStatic;
  for (uint16_t i = 0; i < record.fieldCount; ++i) {
    FieldRecord& field = record.fields[i];
    if ((field.accessFlags & kStaticConstant) == kStaticConstant) {
      setStaticConstant(record_, &field, field.constantValueIndex);
    }
    record.fieldsSetUp = static_cast<uint16_t>(i + 1);
  }
}

// A user loader must get the class it asked for; the system loader trusts
// its sources.
bool Definer::checkName() {
  // The requested name is cut to leave half the buffer, and the file's name leaves one byte for
  // the closing parenthesis.
  if (definition_.loader == 0) return true;
  ByteView own = record_->name();
  if (sameText(own, definition_.name)) return true;
  Message message;
  message.appendCut(definition_.name, Message::kCapacity / 2).append(" (Wrong name:").appendCut(own, 1).append(")");
  raisePending(kClassNotFoundException, message.view());
  return false;
}

bool Definer::classNameIndex(uint32_t index, uint16_t& nameIndex) const {
  // A missing entry or a tag other than Class fails; a Class entry's payload is the 2-byte index
  // of its utf8 name.
  const uint8_t* entry = record_->constantEntry(index);
  if (entry == nullptr || entry[0] != kTagClass) return false;
  nameIndex = static_cast<uint16_t>(bigEndian16(entry + 1));
  return true;
}

bool Definer::resolveSuperclass(uint16_t index, uint64_t offset) {
  // Only java/lang/Object has none.
  if (index == 0) return true;
  // The superclass is looked up with the same loader, inside resolveSuperclassOnChain, which
  // limits nesting and detects circularity. A lookup that failed without raising becomes
  // NoClassDefFoundError with the name.
  uint16_t nameIndex = 0;
  if (!classNameIndex(index, nameIndex)) return corrupt(offset);
  ByteView name = record_->utf8At(nameIndex);
  ClassRecord* superclass = resolveSuperclassOnChain(record_, [&] { return findClass(name, definition_.loader); });
  if (superclass == nullptr) {
    if (!exceptionPending()) raisePending(kNoClassDefFoundError, name);
    return false;
  }
  return attachSuperclass(record_, superclass);
}

bool Definer::readFields(ClassReader& reader) {
  ClassRecord& record = *record_;
  uint16_t count = reader.u16();
  if (reader.failed()) return corrupt(reader.fault());
  // The array is sized from the file's count before any field is read; a truncated field list then
  // fails in parseField.
  record.fields = static_cast<FieldRecord*>(allocate(sizeof(FieldRecord) * uint64_t{count}));
  if (record.fields == nullptr) return false;
  record.fieldCount = count;
  for (uint16_t i = 0; i < count; ++i) {
    if (!parseField(reader, record.fields[i])) return false;
  }
  return true;
}

bool Definer::parseField(ClassReader& reader, FieldRecord& field) {
  ClassRecord& record = *record_;
  field.owner = record_;
  field.accessFlags = reader.u16() & ~kFieldOwnBits;
  field.nameIndex = reader.u16();
  field.descriptorIndex = reader.u16();
  uint16_t attributeCount = reader.u16();
  if (reader.failed()) return corrupt(reader.fault());
  // An empty or missing descriptor gives kind '\0', so the field is one plain slot.
  ByteView descriptor = record.utf8At(field.descriptorIndex);
  char kind = descriptor.length > 0 ? descriptor.text[0] : '\0';
  bool isStatic = (field.accessFlags & kAccStatic) != 0;
  if (kind == 'D' || kind == 'J') {
    field.accessFlags |= kFieldTwoSlots;
  } else if (!isStatic && (kind == '[' || kind == 'L')) {
    field.accessFlags |= kFieldReferenceOrConstant;
  }
  uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
  if (isStatic) {
    field.staticStorage = static_cast<uint8_t*>(allocate(4 * width));
    if (field.staticStorage == nullptr) return false;
  } else {
    // Slot numbers are 16-bit.
    if (record.instanceSlotCount + width > UINT16_MAX) return raise(kLinkageError, " - class too large for this VM");
    field.slot = record.instanceSlotCount;
    record.instanceSlotCount = static_cast<uint16_t>(record.instanceSlotCount + width);
  }
  return readFieldAttributes(reader, field, attributeCount);
}

// Of a field's attributes only a static field's "ConstantValue" is kept.
bool Definer::readFieldAttributes(ClassReader& reader, FieldRecord& field, uint16_t count) {
  // Every attribute body is taken so the reader moves past it. The length == 2 test guarantees the
  // two bytes read from body exist.
  bool isStatic = (field.accessFlags & kAccStatic) != 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t nameIndex = reader.u16();
    uint32_t length = reader.u32();
    const uint8_t* body = reader.take(length);
    if (reader.failed()) return corrupt(reader.fault());
    if (isStatic && length == 2 && sameText(record_->utf8At(nameIndex), kConstantValue)) {
      field.accessFlags |= kFieldReferenceOrConstant;
      field.constantValueIndex = static_cast<uint16_t>(bigEndian16(body));
    }
  }
  return true;
}

// One bit per instance slot from the ClassArea (for every loader: objects
// may outlive their class's other tables): the superclass's bits, then a
// bit for each own reference field.
bool Definer::buildReferenceMap() {
  // Bits run most significant first within each byte. Example: slot 10 sets bit 0x80 >> 2 = 0x20
  // in byte 1. The mask test keeps only non-static fields with the reference bit. The superclass
  // map covers the leading slots, because own fields start after the superclass's slots.
  ClassRecord& record = *record_;
  if (record.instanceSlotCount == 0) return true;
  record.referenceMap = static_cast<uint8_t*>(classArea().allocate((record.instanceSlotCount + 7u) / 8));
  if (record.referenceMap == nullptr) return false;
  ClassRecord* superclass = record.superclass();
  if (superclass != nullptr && superclass->referenceMap != nullptr) {
    std::memcpy(record.referenceMap, superclass->referenceMap, (superclass->instanceSlotCount + 7u) / 8);
  }
  for (uint16_t i = 0; i < record.fieldCount; ++i) {
    const FieldRecord& field = record.fields[i];
    if ((field.accessFlags & (kAccStatic | kFieldReferenceOrConstant)) != kFieldReferenceOrConstant) continue;
    record.referenceMap[field.slot / 8] |= static_cast<uint8_t>(0x80 >> (field.slot % 8));
  }
  return true;
}

bool Definer::readMethods(ClassReader& reader) {
  ClassRecord& record = *record_;
  uint16_t count = reader.u16();
  if (reader.failed()) return corrupt(reader.fault());
  record.methods = static_cast<MethodRecord*>(allocate(sizeof(MethodRecord) * uint64_t{count}));
  if (record.methods == nullptr) return false;
  record.methodCount = count;
  for (uint16_t i = 0; i < count; ++i) {
    if (parseMethod(reader, record.methods[i]) != MethodResult::kOk) return false;
  }
  return true;
}

// The VM flags of a method: argument words, return words from the return
// type (the first character after the parameters: an array of longs or
// doubles is one word), and whether it is a constructor or class
// initialiser ("<i..." or "<c...").
uint16_t methodVmFlags(ByteView name, ByteView descriptor, int32_t words) {
  // Example: "(JI)[J" gives return type '[' and 1 return word, while "(I)D" gives 2. A descriptor
  // without ')' counts as void. "<init>" and "<clinit>" match the initialiser test.
  int32_t close = descriptor.lastIndexOf(')');
  char type = close >= 0 && close + 1 < descriptor.length ? descriptor.text[close + 1] : 'V';
  uint32_t returnWords = type == 'V' ? 0 : (type == 'D' || type == 'J') ? 2 : 1;
  bool initializer = name.length >= 3 && name.text[0] == '<' && (name.text[1] == 'i' || name.text[1] == 'c');
  return static_cast<uint16_t>((static_cast<uint32_t>(words) << kMethodArgumentWordsShift) |
                               (returnWords << kMethodReturnWordsShift) | (initializer ? kMethodInitializer : 0u));
}

// Attributes are read before setMethodWords, and natives are bound only for system classes and
// only when the hook exists.
MethodResult Definer::parseMethod(ClassReader& reader, MethodRecord& method) {
  ClassRecord& record = *record_;
  method.accessFlags = reader.u16() & ~kMethodOwnBits;
  method.nameIndex = reader.u16();
  method.descriptorIndex = reader.u16();
  method.owner = record_;
  if (!readMethodAttributes(reader, method)) return MethodResult::kFailed;
  if (!setMethodWords(record_, method)) return MethodResult::kFailed;
  void (*bindNative)(ClassRecord*, MethodRecord*) = classHooks().bindNative;
  if ((method.accessFlags & kAccNative) != 0 && (record.vmFlags & kClassSystem) != 0 && bindNative != nullptr) {
    bindNative(record_, &method);
  }
  return MethodResult::kOk;
}

// "Exceptions" and "Code" are kept; other attributes are skipped.
bool Definer::readMethodAttributes(ClassReader& reader, MethodRecord& method) {
  const ClassRecord& record = *record_;
  uint16_t count = reader.u16();
  // The loop stops at the first read failure, and the final check turns that failure into a
  // corruption error.
  for (uint16_t i = 0; i < count && !reader.failed(); ++i) {
    uint16_t nameIndex = reader.u16();
    uint32_t length = reader.u32();
    uint64_t offset = reader.position();
    const uint8_t* body = reader.take(length);
    if (body == nullptr) break;
    ByteView name = record.utf8At(nameIndex);
    if (sameText(name, kExceptions)) {
      // The sub-reader ends where the attribute ends, so an exception count whose 2-byte entries
      // overrun the attribute fails. The raw body is kept for reading later.
      ClassReader exceptions(record.classData, offset + length, offset);
      exceptions.take(2 * uint64_t{exceptions.u16()});
      if (exceptions.failed()) return corrupt(exceptions.fault());
      method.declaredExceptions = body;
    } else if (sameText(name, kCode) && !readCode(method, offset, length)) {
      return false;
    }
  }
  return reader.failed() ? corrupt(reader.fault()) : true;
}

// The Code attribute whose body of `length` bytes begins at `offset`:
// max_stack, max_locals, the code, the exception table (copied in host
// order) and the attributes.
bool Definer::readCode(MethodRecord& method, uint64_t offset, uint32_t length) {
  // The sub-reader is bounded by the attribute's length, so a code or table length running past
  // the attribute fails. Earlier failures are reported by readCodeAttributes, which returns
  // corrupt when the reader has already failed. The method's fields, including kMethodHasCode, are
  // set only after every check has passed.
  ClassReader code(record_->classData, offset + length, offset);
  uint16_t maxStack = code.u16();
  uint16_t maxLocals = code.u16();
  uint32_t codeLength = code.u32();
  const uint8_t* bytes = code.take(codeLength);
  uint16_t exceptionCount = code.u16();
  const uint8_t* table = code.take(8 * uint64_t{exceptionCount});
  const uint8_t* lineNumbers = nullptr;
  if (!readCodeAttributes(code, lineNumbers)) return false;
  method.accessFlags |= kMethodHasCode;
  method.maxStack = maxStack;
  method.maxLocals = maxLocals;
  method.codeLength = codeLength;
  method.code = bytes;
  method.lineNumbers = lineNumbers;
  if (exceptionCount == 0) return true;
  auto* entries = static_cast<ExceptionEntry*>(allocate(sizeof(ExceptionEntry) * uint64_t{exceptionCount}));
  if (entries == nullptr) return false;
  // Each exception-table entry is 8 bytes in the file; readExceptionEntry converts it into host
  // order using bigEndian16.
  for (uint16_t i = 0; i < exceptionCount; ++i) entries[i] = readExceptionEntry(table + 8 * i, bigEndian16);
  method.exceptionTable = entries;
  method.exceptionCount = exceptionCount;
  return true;
}

// Of the Code attribute's own attributes only "LineNumberTable" is kept.
bool Definer::readCodeAttributes(ClassReader& code, const uint8_t*& lineNumbers) {
  // The loop condition and the final check also catch failures from the reads readCode made before
  // this call.
  uint16_t count = code.u16();
  for (uint16_t i = 0; i < count && !code.failed(); ++i) {
    uint16_t nameIndex = code.u16();
    uint32_t length = code.u32();
    uint64_t offset = code.position();
    const uint8_t* body = code.take(length);
    if (body == nullptr || !sameText(record_->utf8At(nameIndex), kLineNumberTable)) continue;
    ClassReader lines(record_->classData, offset + length, offset);
    // A LineNumberTable is a 2-byte count and 4 bytes per entry; these must fit inside the
    // attribute.
    lines.take(4 * uint64_t{lines.u16()});
    if (lines.failed()) return corrupt(lines.fault());
    lineNumbers = body;
  }
  return code.failed() ? corrupt(code.fault()) : true;
}

bool Definer::readAttributes(ClassReader& reader) {
  // attributes points at the count, which is the layout findAttribute reads. Each attribute here
  // is only skipped, to check that it is within bounds.
  record_->attributes = record_->classData + reader.position();
  uint16_t count = reader.u16();
  for (uint16_t i = 0; i < count && !reader.failed(); ++i) {
    reader.u16();
    reader.take(reader.u32());
  }
  return reader.failed() ? corrupt(reader.fault()) : true;
}

// True when the class declares finalize()V itself.
bool declaresFinalize(const ClassRecord& record) {
  // Only methods the class declares itself are searched; an inherited flag comes from
  // attachSuperclass.
  for (uint16_t i = 0; i < record.methodCount; ++i) {
    const MethodRecord& method = record.methods[i];
    if (sameText(record.utf8At(method.nameIndex), classlib::kFinalize) &&
        sameText(record.utf8At(method.descriptorIndex), classlib::kNoArgumentsVoid)) {
      return true;
    }
  }
  return false;
}

// The free hook, the finalize flag and initialisation.
bool Definer::finish() {
  ClassRecord& record = *record_;
  FreeHook (*freeHookFor)(ByteView) = classHooks().freeHookFor;
  // The hook is asked only for names of at least six bytes; without a hook of its own, the class
  // inherits its superclass's hook.
  if (definition_.name.length >= 6 && freeHookFor != nullptr) record.freeHook = freeHookFor(definition_.name);
  ClassRecord* superclass = record.superclass();
  if (record.freeHook == nullptr && superclass != nullptr) record.freeHook = superclass->freeHook;
  // java/lang/Object declares finalize()V but its instances need no
  // finalisation: only classes defined after it get the flag.
  ClassRecord* object = findLoadedClass(classlib::kObject);
  if (object != nullptr && object != record_ && (record.vmFlags & kClassFinalizes) == 0 && declaresFinalize(record)) {
    record.vmFlags |= kClassFinalizes;
  }
  // The class is whole: from here on lookups find it, its own initialiser
  // among them.
  record.beingDefined = false;
  // A definition made while a superclass is being resolved for another class returns without
  // running the initialiser.
  return tables_.definingSuperclass || initialiseClass(record_);
}

// A record that never became visible is freed at once (a user loader's);
// one whose initialiser failed leaves the table for the withdrawn list,
// since its instances and the classes defined while it ran may name it.
ClassRecord* Definer::fail() {
  // A null record_ means allocation failed, so nothing is undone. Only user-loader records are
  // freed here; a system-loader record that never became whole is removed from its bucket but
  // stays allocated.
  if (record_ == nullptr) return nullptr;
  if (inBucket_) table().remove(record_, bucket_);
  if (inBucket_ && !record_->beingDefined) {
    tables_.withdrawn.push_back(record_);
  } else if (definition_.loader != 0) {
    record_->free();
    record_ = nullptr;
  }
  return nullptr;
}

}  // namespace

PoolWalk walkConstantPool(const uint8_t* bytes, uint32_t length, uint16_t count, uint32_t* offsets) {
  // Example: count 3, a Utf8 "ab" at 10 (5 bytes) and an Integer at 15 (5 bytes) give offsets 10
  // and 15 and end 20, the start of the access flags. The position < length test guarantees
  // entrySize at least one byte.
  uint64_t position = kPoolStart;
  for (uint32_t i = 1; i < count; ++i) {
    if (position >= length) return PoolWalk{false, 0, static_cast<uint32_t>(position), 0};
    const uint8_t* entry = bytes + position;
    uint64_t size = entrySize(entry, length - position);
    if (size > length - position) return PoolWalk{false, 0, static_cast<uint32_t>(position), 0};
    if (isUnsupportedTag(entry[0])) return PoolWalk{false, 0, static_cast<uint32_t>(position), entry[0]};
    offsets[i - 1] = static_cast<uint32_t>(position);
    position += size;
    // Long and Double take two pool indices, so the next index is skipped and its offset slot is
    // never written.
    if (entry[0] == kTagLong || entry[0] == kTagDouble) ++i;
  }
  return PoolWalk{true, static_cast<uint32_t>(position), 0, 0};
}

ClassRecord* defineClass(const ClassDefinition& definition) {
  Definer definer(definition);
  ClassRecord* record = definer.run();
  // Caller-owned bytes are freed unless a reachable record borrowed them; a copied definition
  // never keeps them.
  if (definition.ownsBytes && !definer.recordKeepsBytes()) std::free(const_cast<uint8_t*>(definition.bytes));
  return record;
}

// Returns the argument words and sets *mask only when the list closes with ')'; on any malformed
// parameter it returns -1.
int32_t countArgumentWords(ByteView descriptor, uint16_t* mask) {
  const char* text = descriptor.text;
  int32_t length = descriptor.length;
  if (length == 0 || text[0] != '(') return -1;
  int32_t words = 0;
  uint32_t bits = 0;
  uint32_t bit = 1;
  auto skipClassName = [&](int32_t& i) {
    while (i < length && text[i] != ';') ++i;
    return i < length;
  };
  // bit advances once per parameter, because class names and array prefixes are consumed inside
  // one iteration. Example: "(IJLx;D)V" gives 6 words and mask 0b1010. An array of longs counts as
  // one word and sets no bit.
  for (int32_t i = 1; i < length; ++i, bit <<= 1) {
    switch (text[i]) {
      case 'B': case 'C': case 'F': case 'I': case 'S': case 'Z':
        words += 1;
        break;
      case 'D': case 'J':
        words += 2;
        bits |= bit;
        break;
      case 'L':
        words += 1;
        if (!skipClassName(i)) return -1;
        break;
      case '[':
        words += 1;
        while (i + 1 < length && text[i + 1] == '[') ++i;
        // The element type: a class name or one letter.
        if (++i >= length) return -1;
        if (text[i] == 'L' ? !skipClassName(i) : std::strchr("BCDFIJSZ", text[i]) == nullptr) return -1;
        break;
      case ')':
        *mask = static_cast<uint16_t>(bits);
        return words;
      default:
        return -1;
    }
  }
  return -1;
}

void setStaticConstant(ClassRecord* record, FieldRecord* field, uint16_t index) {
  auto* storage = reinterpret_cast<uint32_t*>(field->staticStorage);
  // Null storage, such as that of an instance field, is ignored.
  if (storage == nullptr) return;
  if ((field->accessFlags & kFieldTwoSlots) == 0) {
    storage[0] = constantValue(record, index);
    return;
  }
  // A two-slot field is filled only from a Long or Double constant, low word first; any other tag
  // leaves its storage unchanged.
  uint8_t tag = constantTag(record, index);
  const uint8_t* payload = tag == kTagLong || tag == kTagDouble ? constantPayload(record, index, 8) : nullptr;
  if (payload == nullptr) return;
  WordPair pair = readConstantPair(payload);
  storage[0] = pair.low;
  storage[1] = pair.high;
}

const uint8_t* findAttribute(const ClassRecord* record, const uint8_t* table, ByteView name) {
  // The table pointer must lie within the class bytes. A malformed list returns null, and the
  // first matching name wins.
  if (table == nullptr || table < record->classData || table > record->classData + record->classLength) return nullptr;
  ClassReader reader(record->classData, record->classLength, static_cast<uint64_t>(table - record->classData));
  uint16_t count = reader.u16();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t nameIndex = reader.u16();
    const uint8_t* body = reader.take(reader.u32());
    if (reader.failed()) return nullptr;
    if (sameText(record->utf8At(nameIndex), name)) return body;
  }
  return nullptr;
}

ClassRecord* resolveSuperclassOnChain(ClassRecord* record, const std::function<ClassRecord*()>& resolve) {
  ClassTables& tables = classTables();
  // Each class on the chain extends the next, so with kMaxDepth of them the
  // outermost gets too many superclasses whatever follows.
  if (tables.definitionChain >= kMaxDepth) {
    raiseAboutClass(kLinkageError, record->lookupName, ByteView(" - class too large for this VM"));
    return nullptr;
  }
  // The flag is saved and restored so that only definitions nested inside this resolution skip
  // initialisation in finish. definitionChain counts how deeply these resolutions nest.
  bool defining = tables.definingSuperclass;
  tables.definingSuperclass = true;
  ++tables.definitionChain;
  ClassRecord* superclass = resolve();
  --tables.definitionChain;
  tables.definingSuperclass = defining;
  // A superclass still being defined can only be a class further out on this chain, so the chain
  // loops back.
  if (superclass != nullptr && (superclass->beingDefined || superclass == record)) {
    raiseAboutClass(kClassCircularityError, record->lookupName, ByteView(" - class circularity"));
    return nullptr;
  }
  return superclass;
}

bool setMethodWords(ClassRecord* record, MethodRecord& method) {
  uint16_t mask = 0;
  ByteView descriptor = record->utf8At(method.descriptorIndex);
  int32_t words = countArgumentWords(descriptor, &mask);
  // Example: "(JJJJJJJJ)V" needs 16 words and is refused; 15 words is the most allowed.
  const char* fault = words < 0     ? " - class parameter specs invalid."
                      : words >= 16 ? " - parameter list too large for this VM."
                                    : nullptr;
  if (fault != nullptr) {
    raiseAboutClass(kLinkageError, record->lookupName, ByteView(fault));
    return false;
  }
  ByteView name = record->utf8At(method.nameIndex);
  method.parameterMask = mask;
  method.vmFlags = methodVmFlags(name, descriptor, words);
  method.memberHash = memberHash(name, descriptor);
  return true;
}

bool attachSuperclass(ClassRecord* record, ClassRecord* superclass) {
  // Throwable, finalizer and Reference marks pass down the hierarchy before the depth check.
  record->vmFlags |= superclass->vmFlags & (kClassThrowable | kClassFinalizes);
  record->referenceFlags |= superclass->referenceFlags & kReferenceClass;
  if (superclass->depth >= kMaxDepth) {
    raiseAboutClass(kLinkageError, record->name(), ByteView(" - class too large for this VM"));
    return false;
  }
  // superclasses lists ancestors from the root down to the direct superclass. Example: Object has
  // depth 0, so its child gets [Object] at depth 1, and the grandchild gets [Object, child] at
  // depth 2.
  uint16_t depth = static_cast<uint16_t>(superclass->depth + 1);
  auto** list = static_cast<ClassRecord**>(allocateClassMemory(record->loader, sizeof(ClassRecord*) * depth));
  if (list == nullptr) return false;
  if (superclass->depth > 0) std::memcpy(list, superclass->superclasses, sizeof(ClassRecord*) * superclass->depth);
  list[superclass->depth] = superclass;
  record->superclasses = list;
  record->depth = depth;
  // Own instance fields are numbered after all of the superclass's slots.
  record->instanceSlotCount = superclass->instanceSlotCount;
  return true;
}

}  // namespace ixo
