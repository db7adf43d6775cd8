#include "tools/class_packer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "vm/classes/class_file.h"
#include "vm/classes/class_record.h"
#include "vm/classes/class_source.h"
#include "vm/classes/linker.h"
#include "vm/classes/packed_class.h"
#include "vm/classes/pending_exception.h"

namespace ixo::tools {
namespace {

constexpr std::string_view kClassSuffix = ".class";
constexpr std::string_view kPoolEntry = "_ClassPool_";
constexpr uint32_t kClassFileMagic = 0xCAFEBABE;

// Limits of the packed form: 14-bit UTF pool and data-area locators,
// 6-bit field numbers, 16-bit code offsets, static slots and native
// indices, and class offsets below bit 28 of the pool.
constexpr uint32_t kMaxLocator = 0x3FFF;
constexpr uint32_t kMaxFieldNumber = 63;
constexpr uint32_t kMax16 = 0xFFFF;
constexpr uint64_t kMaxClassOffset = 1u << 28;
constexpr uint32_t kBuckets = 255;
// Classes start on this boundary of the pool, which itself starts on one
// in the image.
constexpr uint32_t kClassAlignment = 8;

// Top bits of pool words.
constexpr uint32_t kFloatWord = 0x4000;
constexpr uint32_t kIntegerWord = 0x8000;
constexpr uint32_t kArrayClassWord = 0x8000;
constexpr int kFieldNumberShift = 10;

// The compact UTF8 forms of a class file from a container begin with a
// byte whose top bit is set.
constexpr uint8_t kCompactUtf8 = 0x80;

void putBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void setLittleEndian(std::string& out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendBytes(std::string& out, const uint8_t* bytes, uint64_t length) {
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

std::string text(ByteView view) { return std::string(view.text == nullptr ? "" : view.text, view.length); }
ByteView view(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }

// Pads with NULs until the pool position base + out.size() is a multiple
// of the unit.
void alignTo(std::string& out, uint64_t base, uint32_t unit) {
  while ((base + out.size()) % unit != 0) out += '\0';
}

// The machine's class tables, hooks and class-area setting, saved while the
// packer defines classes in tables of its own, and restored afterwards.
// Classes are found only through the packer's lookup (so the class sources
// are never asked) and never initialised; the linker builds their tables.
class MachineState {
 public:
  explicit MachineState(bool (*lookup)(ByteView, ClassRecord*&))
      : tables_(classTables()), hooks_(classHooks()), linker_(linkerHooks()), growable_(classArea().growable) {
    classTables() = ClassTables{};
    classTables().sources = &sources_;
    classTables().definingSuperclass = true;
    classHooks() = ClassHooks{};
    classHooks().buildMethodTable = buildMethodTable;
    classHooks().findInClassPool = lookup;
    linkerHooks() = LinkerHooks{};
    classArea().growable = true;
    clearPendingException();
  }
  ~MachineState() {
    classTables() = tables_;
    classHooks() = hooks_;
    linkerHooks() = linker_;
    classArea().growable = growable_;
    clearPendingException();
  }
  MachineState(const MachineState&) = delete;
  MachineState& operator=(const MachineState&) = delete;

 private:
  ClassTables tables_;
  ClassHooks hooks_;
  LinkerHooks linker_;
  bool growable_;
  // Empty sources, for the one lookup that goes around the packer's: the
  // user-interface container of a missing "ixo/ui/" class.
  ResourceProviders providers_;
  Containers containers_{providers_};
  ClassSources sources_{containers_, providers_};
};

// The shared UTF pool: every text once, in order of first use.
class UtfPool {
 public:
  uint32_t add(ByteView value) {
    std::string key = text(value);
    auto found = indices_.find(key);
    if (found != indices_.end()) return found->second;
    uint32_t index = static_cast<uint32_t>(texts_.size());
    indices_.emplace(key, index);
    texts_.push_back(std::move(key));
    return index;
  }

  // Big-endian offsets from the pool's start, one more than texts, then
  // the bytes.
  std::string bytes() const {
    std::string out;
    uint64_t offset = 4 * (uint64_t{texts_.size()} + 1);
    for (const std::string& text : texts_) {
      putBigEndian(out, offset, 4);
      offset += text.size();
    }
    putBigEndian(out, offset, 4);
    for (const std::string& text : texts_) out += text;
    return out;
  }

 private:
  std::unordered_map<std::string, uint32_t> indices_;
  std::vector<std::string> texts_;
};

struct InputClass {
  std::string bytes;
  ClassRecord* record = nullptr;
  uint32_t index = 0;
};

// A member reference of a class file: the class named by its Class entry
// and the name and descriptor of its NameAndType entry.
struct MemberReference {
  uint32_t classConstant = 0;
  std::string className;
  ByteView name;
  ByteView descriptor;
};

// The class among the owner and its superclasses that declares the field,
// and the field's number in its table.
bool declaringClass(ClassRecord* owner, const FieldRecord* field, ClassRecord*& declaring, uint32_t& number) {
  for (ClassRecord* record = owner; record != nullptr && field != nullptr; record = record->superclass()) {
    for (uint32_t i = 0; i < record->fieldCount; ++i) {
      if (&record->fields[i] != field) continue;
      declaring = record;
      number = i;
      return true;
    }
  }
  return false;
}

// Builds the class pool from the class files.
class PoolBuilder {
 public:
  // Takes the class files out of the entries.
  bool collect(std::vector<ImageEntry>& entries, std::string& error);
  bool empty() const { return classes_.empty(); }
  // Defines and links the classes, then lays out the pool.
  bool pack(std::string& pool, std::string& error);

 private:
  static bool lookup(ByteView name, ClassRecord*& record);
  bool define(std::string& error);
  bool build(std::string& pool, std::string& error);

  bool checkClassFile(const std::string& name, const std::string& bytes, std::string& error) const;
  bool fail(const InputClass& input, const std::string& message) {
    error_ = text(input.record->name()) + ": " + message;
    return false;
  }
  ClassRecord* packedClass(const InputClass& input, const std::string& name);
  bool encodeClass(const InputClass& input, uint64_t base, std::string& out);
  bool constantPool(const InputClass& input, std::string& words, std::string& area);
  bool constantWord(const InputClass& input, uint32_t index, std::string& area, uint32_t& word);
  bool utfWord(ByteView text, uint32_t& word);
  bool dataEntry(std::string& area, uint8_t tag, const std::string& payload, uint32_t& word);
  bool classWord(const InputClass& input, ByteView name, uint32_t& word);
  bool fieldWord(const InputClass& input, const uint8_t* entry, uint32_t& word);
  bool methodWord(const InputClass& input, const uint8_t* entry, std::string& area, uint32_t& word);
  bool memberReference(const InputClass& input, const uint8_t* entry, MemberReference& reference);
  void classHeader(const ClassRecord& record, std::string& out) const;
  bool fieldTable(const InputClass& input, uint64_t base, std::string& out);
  bool methodTable(const InputClass& input, uint64_t base, std::string& out);
  static std::string codeBlock(const MethodRecord& method);
  static void kindTable(const ClassRecord& record, std::string& out);

  static PoolBuilder* active_;

  std::map<std::string, InputClass> classes_;
  UtfPool utf_;
  uint32_t staticSlots_ = 0;
  uint32_t natives_ = 0;
  std::string error_;
};

PoolBuilder* PoolBuilder::active_ = nullptr;

bool PoolBuilder::collect(std::vector<ImageEntry>& entries, std::string& error) {
  std::vector<ImageEntry> rest;
  for (ImageEntry& entry : entries) {
    if (entry.name == kPoolEntry) {
      error = "the entries already hold a class pool";
      return false;
    }
    std::string_view name = entry.name;
    if (name.size() <= kClassSuffix.size() || !name.ends_with(kClassSuffix)) {
      rest.push_back(std::move(entry));
      continue;
    }
    std::string className(name.substr(0, name.size() - kClassSuffix.size()));
    if (!checkClassFile(entry.name, entry.data, error)) return false;
    if (classes_.count(className) != 0) {
      error = "the entry name " + entry.name + " is given twice";
      return false;
    }
    classes_[className].bytes = std::move(entry.data);
  }
  if (classes_.size() > PackedClassPool::kMaxClassIndex) {
    error = std::to_string(classes_.size()) + " classes: a class pool holds at most 1023";
    return false;
  }
  entries = std::move(rest);
  return true;
}

// The class-file magic and a constant pool the packed form can hold.
bool PoolBuilder::checkClassFile(const std::string& name, const std::string& bytes, std::string& error) const {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 10 || bigEndian32(data) != kClassFileMagic) {
    error = name + " is not a class file";
    return false;
  }
  uint16_t count = static_cast<uint16_t>(bigEndian16(data + 8));
  std::vector<uint32_t> offsets(count);
  PoolWalk walk = walkConstantPool(data, static_cast<uint32_t>(bytes.size()), count, offsets.data());
  if (walk.ok) return true;
  if (walk.unsupportedTag != 0) {
    error = name + ": constant-pool tag " + std::to_string(walk.unsupportedTag) +
            " (method handles and types, dynamic constants, modules) cannot be packed";
  } else {
    error = name + " is corrupt at byte " + std::to_string(walk.faultOffset);
  }
  return false;
}

// The lookup of every class while the packer defines: a class among the
// inputs is defined from its file; nothing else exists.
bool PoolBuilder::lookup(ByteView name, ClassRecord*& record) {
  record = nullptr;
  auto found = active_->classes_.find(text(name));
  if (found == active_->classes_.end()) return true;
  InputClass& input = found->second;
  ClassDefinition definition;
  definition.name = view(found->first);
  definition.bytes = reinterpret_cast<const uint8_t*>(input.bytes.data());
  definition.length = static_cast<int32_t>(input.bytes.size());
  input.record = defineClass(definition);
  record = input.record;
  return true;
}

bool PoolBuilder::pack(std::string& pool, std::string& error) {
  active_ = this;
  bool packed;
  {
    MachineState state(lookup);
    packed = define(error) && build(pool, error);
  }
  active_ = nullptr;
  return packed;
}

bool PoolBuilder::define(std::string& error) {
  uint32_t index = 0;
  for (auto& [name, input] : classes_) {
    input.index = ++index;
    // Class names are looked up through the class names table first, so
    // they take the low UTF pool indices.
    utf_.add(view(name));
  }
  for (auto& [name, input] : classes_) {
    ClassRecord* record = findClassOnce(view(name), 0);
    if (record == nullptr) {
      const PendingFailure& failure = pendingFailure();
      error = "cannot define " + name + ": " + failure.className + " " + failure.message;
      return false;
    }
    if (text(record->name()) != name) {
      error = name + ".class holds the class " + text(record->name());
      return false;
    }
  }
  return true;
}

// The record of a class the input refers to, which must be packed too.
ClassRecord* PoolBuilder::packedClass(const InputClass& input, const std::string& name) {
  auto found = classes_.find(name);
  if (found != classes_.end() && found->second.record != nullptr) return found->second.record;
  fail(input, "refers to the class " + name + ", which is not among the packed classes");
  return nullptr;
}

bool PoolBuilder::utfWord(ByteView text, uint32_t& word) {
  word = utf_.add(text);
  if (word <= kMaxLocator) return true;
  error_ = "more than 16384 texts: a packed constant-pool word reaches only those";
  return false;
}

// Data-area entry k starts at 2k - 1: a tag byte, then the payload.
bool PoolBuilder::dataEntry(std::string& area, uint8_t tag, const std::string& payload, uint32_t& word) {
  uint32_t locator = static_cast<uint32_t>((area.size() + 2) / 2);
  if (locator > kMaxLocator) {
    error_ = "a class's constants exceed the 32 KB that packed constant-pool words reach";
    return false;
  }
  area.resize(2 * locator - 1, '\0');
  area += static_cast<char>(tag);
  area += payload;
  word = locator;
  return true;
}

bool PoolBuilder::classWord(const InputClass& input, ByteView name, uint32_t& word) {
  if (name.length > 0 && name.text[0] == '[') {
    if (!utfWord(name, word)) return false;
    word |= kArrayClassWord;
    return true;
  }
  ClassRecord* record = packedClass(input, text(name));
  if (record == nullptr) return false;
  word = classes_.at(text(name)).index;
  return true;
}

bool PoolBuilder::memberReference(const InputClass& input, const uint8_t* entry, MemberReference& reference) {
  const ClassRecord& record = *input.record;
  reference.classConstant = bigEndian16(entry + 1);
  const uint8_t* classEntry = record.constantEntry(reference.classConstant);
  const uint8_t* nameAndType = record.constantEntry(bigEndian16(entry + 3));
  if (classEntry == nullptr || classEntry[0] != kTagClass || nameAndType == nullptr ||
      nameAndType[0] != kTagNameAndType) {
    return fail(input, "a member reference does not name a class and a name and type");
  }
  reference.className = text(record.utf8At(bigEndian16(classEntry + 1)));
  reference.name = record.utf8At(bigEndian16(nameAndType + 1));
  reference.descriptor = record.utf8At(bigEndian16(nameAndType + 3));
  return true;
}

// (field number << 10) | class index of the class that declares the
// field, found as resolution finds it: the class, then its superclasses.
bool PoolBuilder::fieldWord(const InputClass& input, const uint8_t* entry, uint32_t& word) {
  MemberReference reference;
  if (!memberReference(input, entry, reference)) return false;
  ClassRecord* owner = packedClass(input, reference.className);
  if (owner == nullptr) return false;
  const FieldRecord* field = findFieldInClass(owner, reference.name, reference.descriptor);
  ClassRecord* declaring = nullptr;
  uint32_t number = 0;
  std::string what = reference.className + "." + text(reference.name);
  if (!declaringClass(owner, field, declaring, number)) return fail(input, "the field " + what + " does not exist");
  if (number > kMaxFieldNumber) {
    return fail(input, "the field " + what + " is field " + std::to_string(number) +
                           " of its class; packed field references reach only 64");
  }
  word = (number << kFieldNumberShift) | classes_.at(text(declaring->name())).index;
  return true;
}

// A data entry of one of two forms, told apart by its tag. Tag 10: the
// class reference and the method's index in the named class's method index
// space (java/lang/Object's for an array type), for every method found
// there. Tag 11: the class reference and the NameAndType, for a method that
// the class only inherits from an interface without declaring it, and for
// an interface method that is not found (resolved by name when first used,
// as a class file's reference is). A class method found nowhere is
// refused.
bool PoolBuilder::methodWord(const InputClass& input, const uint8_t* entry, std::string& area, uint32_t& word) {
  MemberReference reference;
  if (!memberReference(input, entry, reference)) return false;
  bool isArray = !reference.className.empty() && reference.className[0] == '[';
  ClassRecord* owner = packedClass(input, isArray ? text(classlib::kObject) : reference.className);
  if (owner == nullptr) return false;
  int32_t index = findMethodIndex(owner, reference.name, reference.descriptor, MethodSearch::kAll);
  std::string payload;
  putBigEndian(payload, reference.classConstant, 2);
  if (index >= 0) {
    putBigEndian(payload, static_cast<uint32_t>(index), 2);
    return dataEntry(area, kTagMethodref, payload, word);
  }
  ClassRecord* declaring = nullptr;
  bool inherited = findMethod(owner, reference.name, reference.descriptor, &declaring) != nullptr;
  if (!inherited && entry[0] == kTagMethodref) {
    std::string what = reference.className + "." + text(reference.name) + text(reference.descriptor);
    return fail(input, "the method " + what + " is neither in its class's method table nor in its interfaces");
  }
  putBigEndian(payload, bigEndian16(entry + 3), 2);
  return dataEntry(area, kTagInterfaceMethodref, payload, word);
}

bool PoolBuilder::constantWord(const InputClass& input, uint32_t index, std::string& area, uint32_t& word) {
  const ClassRecord& record = *input.record;
  word = 0;
  const uint8_t* entry = record.constantEntry(index);
  // The index after a Long or Double has no entry.
  if (entry == nullptr) return true;
  uint8_t tag = entry[0];
  if (tag == kTagUtf8 || (tag & kCompactUtf8) != 0) return utfWord(record.utf8At(index), word);
  auto payload = [&](uint32_t size) { return std::string(reinterpret_cast<const char*>(entry + 1), size); };
  switch (tag) {
    case kTagInteger:
    case kTagFloat:
      if (!dataEntry(area, tag, payload(4), word)) return false;
      word |= tag == kTagInteger ? kIntegerWord : kFloatWord;
      return true;
    case kTagLong:
    case kTagDouble: return dataEntry(area, tag, payload(8), word);
    case kTagClass: return classWord(input, record.utf8At(bigEndian16(entry + 1)), word);
    case kTagString: return utfWord(record.utf8At(bigEndian16(entry + 1)), word);
    case kTagFieldref: return fieldWord(input, entry, word);
    case kTagMethodref:
    case kTagInterfaceMethodref: return methodWord(input, entry, area, word);
    case kTagNameAndType: return dataEntry(area, tag, payload(4), word);
    default: return true;
  }
}

bool PoolBuilder::constantPool(const InputClass& input, std::string& words, std::string& area) {
  putLittleEndian(words, 0, 2);
  for (uint32_t i = 1; i < input.record->constantPoolCount; ++i) {
    uint32_t word = 0;
    if (!constantWord(input, i, area, word)) return false;
    putLittleEndian(words, word, 2);
  }
  return true;
}

// Access flags, this class, super class and the interfaces, then the
// class attributes, as the class file has them.
void PoolBuilder::classHeader(const ClassRecord& record, std::string& out) const {
  appendBytes(out, record.afterPool, 8 + 2 * uint64_t{bigEndian16(record.afterPool + 6)});
  const uint8_t* at = record.attributes;
  uint32_t count = bigEndian16(at);
  const uint8_t* end = at + 2;
  for (uint32_t i = 0; i < count; ++i) end += 6 + uint64_t{bigEndian32(end + 2)};
  appendBytes(out, at, static_cast<uint64_t>(end - at));
}

// The reference map, the field records (static fields get their words in
// the static-slot table) and the ConstantValue indices.
bool PoolBuilder::fieldTable(const InputClass& input, uint64_t base, std::string& out) {
  const ClassRecord& record = *input.record;
  alignTo(out, base, 2);
  uint32_t mapLength = (record.instanceSlotCount + 7u) / 8;
  putBigEndian(out, mapLength, 2);
  if (mapLength > 0) appendBytes(out, record.referenceMap, mapLength);
  alignTo(out, base, 2);
  putBigEndian(out, record.fieldCount, 2);
  std::string constants;
  for (uint32_t i = 0; i < record.fieldCount; ++i) {
    const FieldRecord& field = record.fields[i];
    uint32_t slot = field.slot;
    if ((field.accessFlags & kAccStatic) != 0) {
      uint32_t width = (field.accessFlags & kFieldTwoSlots) != 0 ? 2 : 1;
      if (staticSlots_ > kMax16) return fail(input, "the static fields exceed 65536 static-slot words");
      slot = staticSlots_;
      staticSlots_ += width;
      if ((field.accessFlags & kFieldReferenceOrConstant) != 0) putLittleEndian(constants, field.constantValueIndex, 2);
    }
    for (uint32_t value : {uint32_t{field.accessFlags} | kAccPacked, uint32_t{field.nameIndex},
                           uint32_t{field.descriptorIndex}, slot}) {
      putLittleEndian(out, value, 2);
    }
  }
  out += constants;
  return true;
}

// The code block of a method: its code with the exception table, then its
// declared exceptions. Empty when there is neither code nor a list.
std::string PoolBuilder::codeBlock(const MethodRecord& method) {
  const uint8_t* declared = method.declaredExceptions;
  bool hasCode = method.hasCode();
  std::string block;
  if (!hasCode && declared == nullptr) return block;
  uint32_t handlers = 0;
  if (hasCode) {
    putBigEndian(block, method.maxStack, 2);
    putBigEndian(block, method.maxLocals, 2);
    putBigEndian(block, method.codeLength, 4);
    appendBytes(block, method.code, method.codeLength);
    handlers = method.exceptionCount;
  }
  putBigEndian(block, handlers, 2);
  for (uint32_t i = 0; i < handlers; ++i) {
    const ExceptionEntry& handler = method.exceptionTable[i];
    for (uint16_t value : {handler.startPc, handler.endPc, handler.handlerPc, handler.catchType}) {
      putLittleEndian(block, value, 2);
    }
  }
  if (declared == nullptr) {
    putBigEndian(block, 0, 2);
  } else {
    appendBytes(block, declared, 2 + 2 * uint64_t{bigEndian16(declared)});
  }
  return block;
}

// The virtual table, the method records in the linked order and, after
// them, the code blocks the records point to.
bool PoolBuilder::methodTable(const InputClass& input, uint64_t base, std::string& out) {
  const ClassRecord& record = *input.record;
  alignTo(out, base, 4);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, record.inheritedVirtualCount | (uint32_t{record.ownVirtualCount} << 16), 4);
  for (uint32_t i = 0; i < record.inheritedVirtualCount; ++i) putLittleEndian(out, record.virtualTable[i], 2);
  putBigEndian(out, record.methodCount, 2);
  size_t records = out.size();
  out.resize(records + 16 * size_t{record.methodCount}, '\0');
  for (uint32_t i = 0; i < record.methodCount; ++i) {
    const MethodRecord& method = record.methods[i];
    size_t at = records + 16 * size_t{i};
    std::string block = codeBlock(method);
    uint64_t codeOffset = block.empty() ? 0 : out.size() - at;
    std::string what = text(record.utf8At(method.nameIndex)) + text(record.utf8At(method.descriptorIndex));
    if (codeOffset > kMax16) {
      return fail(input, "the code of " + what + " lies more than 65535 bytes after its method record");
    }
    uint32_t nativeIndex = 0;
    if ((method.accessFlags & kAccNative) != 0) {
      if (natives_ > kMax16) return fail(input, "more than 65536 native methods");
      nativeIndex = natives_++;
    }
    out += block;
    uint32_t values[] = {method.nameIndex, method.descriptorIndex, uint32_t{method.accessFlags} | kAccPacked,
                         method.vmFlags,   method.parameterMask,   nativeIndex,
                         static_cast<uint32_t>(codeOffset), input.index};
    for (size_t v = 0; v < 8; ++v) setLittleEndian(out, at + 2 * v, values[v], 2);
  }
  return true;
}

// One class in packed form, starting at pool position `base`.
bool PoolBuilder::encodeClass(const InputClass& input, uint64_t base, std::string& out) {
  const ClassRecord& record = *input.record;
  std::string words;
  std::string area;
  if (!constantPool(input, words, area)) return false;
  putBigEndian(out, kPackedMagic, 4);
  size_t kindTableAt = out.size();
  putBigEndian(out, 0, 4);
  putBigEndian(out, input.index, 2);
  putBigEndian(out, record.nameIndex, 2);
  putBigEndian(out, record.constantPoolCount, 2);
  out += words;
  putBigEndian(out, area.size(), 4);
  out += area;
  classHeader(record, out);
  if (!fieldTable(input, base, out) || !methodTable(input, base, out)) return false;
  std::string offset;
  putBigEndian(offset, out.size(), 4);
  out.replace(kindTableAt, 4, offset);
  kindTable(record, out);
  return true;
}

// The class-file tag of every constant-pool index, then the NameAndType
// index of every member reference.
void PoolBuilder::kindTable(const ClassRecord& record, std::string& out) {
  std::string types;
  for (uint32_t i = 0; i < record.constantPoolCount; ++i) {
    const uint8_t* entry = record.constantEntry(i);
    uint8_t tag = entry == nullptr ? 0 : (entry[0] & kCompactUtf8) != 0 ? kTagUtf8 : entry[0];
    bool member = tag == kTagFieldref || tag == kTagMethodref || tag == kTagInterfaceMethodref;
    out += static_cast<char>(tag);
    putLittleEndian(types, member ? bigEndian16(entry + 3) : 0, 2);
  }
  out += types;
}

// Header, class slots, class names with their bucket chains, bucket heads,
// the classes, and the UTF pool at the end.
bool PoolBuilder::build(std::string& pool, std::string& error) {
  uint32_t highest = static_cast<uint32_t>(classes_.size());
  pool.assign(16 + 8 * (size_t{highest} + 1) + 2 * kBuckets, '\0');
  size_t slots = 16;
  size_t names = slots + 4 * (size_t{highest} + 1);
  size_t buckets = names + 4 * (size_t{highest} + 1);
  std::vector<uint32_t> heads(kBuckets);
  for (auto& [name, input] : classes_) {
    uint32_t& head = heads[ClassTable::bucketOf(view(name))];
    setLittleEndian(pool, names + 4 * input.index, utf_.add(view(name)), 2);
    setLittleEndian(pool, names + 4 * input.index + 2, head, 2);
    head = input.index;
  }
  for (uint32_t bucket = 0; bucket < kBuckets; ++bucket) setLittleEndian(pool, buckets + 2 * bucket, heads[bucket], 2);
  for (auto& [name, input] : classes_) {
    alignTo(pool, 0, kClassAlignment);
    uint64_t base = pool.size();
    if (base >= kMaxClassOffset) {
      error = "the class pool reaches 256 MB, beyond the offsets its class slots hold";
      return false;
    }
    setLittleEndian(pool, slots + 4 * input.index, base * 2 + 1, 4);
    std::string encoded;
    if (!encodeClass(input, base, encoded)) {
      error = error_;
      return false;
    }
    pool += encoded;
  }
  alignTo(pool, 0, 4);
  setLittleEndian(pool, 0, highest, 4);
  setLittleEndian(pool, 4, 4 * uint64_t{natives_}, 4);
  setLittleEndian(pool, 8, 4 * uint64_t{staticSlots_}, 4);
  setLittleEndian(pool, 12, pool.size() - 4, 4);
  pool += utf_.bytes();
  return true;
}

// Pads the name field of the entry with NULs so that its data starts on
// the boundary, moving every later entry.
void alignEntryData(std::string& image, std::string_view name, uint32_t boundary) {
  auto bigEndianAt = [&](size_t at) { return bigEndian32(reinterpret_cast<const uint8_t*>(image.data() + at)); };
  uint32_t count = bigEndianAt(4);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start = bigEndianAt(8 + 4 * size_t{i});
    uint32_t length = bigEndian16(reinterpret_cast<const uint8_t*>(image.data() + start));
    if (std::string_view(image).substr(start + 2, length) != name) continue;
    uint32_t padding = (boundary - (start + 2 + length) % boundary) % boundary;
    image.insert(start + 2 + length, padding, '\0');
    image[start] = static_cast<char>((length + padding) >> 8);
    image[start + 1] = static_cast<char>(length + padding);
    for (uint32_t j = i + 1; j <= count; ++j) {
      std::string moved;
      putBigEndian(moved, bigEndianAt(8 + 4 * size_t{j}) + padding, 4);
      image.replace(8 + 4 * size_t{j}, 4, moved);
    }
    return;
  }
}

}  // namespace

bool packClasses(std::vector<ImageEntry>& entries, std::string& error) {
  PoolBuilder builder;
  if (!builder.collect(entries, error)) return false;
  if (builder.empty()) return true;
  std::string pool;
  if (!builder.pack(pool, error)) return false;
  entries.push_back({std::string(kPoolEntry), std::move(pool)});
  return true;
}

bool writePackedContainerImage(std::vector<ImageEntry> entries, std::string& image, std::string& error) {
  if (!writeContainerImage(std::move(entries), image, error)) return false;
  alignEntryData(image, kPoolEntry, kClassAlignment);
  return true;
}

}  // namespace ixo::tools
