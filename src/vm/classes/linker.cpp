#include "vm/classes/linker.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vm/classes/method_selection.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

// Packed pool words: the data locator, the no-class bit of a class
// reference, the class index and field number of a field reference.
constexpr uint32_t kPackedDataMask = 0x3FFF;
constexpr uint32_t kPackedNoClass = 0x8000;
constexpr uint32_t kPackedFieldClassMask = 0x03FF;
constexpr int kPackedFieldNumberShift = 10;

constexpr uint32_t kOverrideBuckets = 127;
constexpr ByteView kClassTooLarge = classlib::name("- class too large for this VM");
constexpr ByteView kCloneable = classlib::name("java/lang/Cloneable");
constexpr ByteView kSerializable = classlib::name("java/io/Serializable");

// A reference that does not read as the kind its use needs.
std::nullptr_t badReference(const ClassRecord* record, uint32_t index) {
  char suffix[48];
  int length = std::snprintf(suffix, sizeof suffix, " - bad constant-pool reference %u", index);
  raiseAboutClass(kLinkageError, record->name(), ByteView(suffix, length, true), kVirtualTableMessageCapacity);
  return nullptr;
}

// ---- Constant-pool access of both forms ----

bool indexValid(const ClassRecord* record, uint32_t index) {
  return index > 0 && index < record->constantPoolCount;
}

uint32_t littleEndian16(const uint8_t* at) { return at[0] | (uint32_t{at[1]} << 8); }

uint32_t packedWord(const ClassRecord* record, uint32_t index) {
  return littleEndian16(record->packedPoolWords + 2 * index);
}

// The data area entry that the word of `index` locates: its tag byte, then
// `size` bytes of payload inside the area; null otherwise.
const uint8_t* packedDataEntry(const ClassRecord* record, uint32_t index, uint32_t size) {
  if (!indexValid(record, index) || record->packedConstants == nullptr) return nullptr;
  uint32_t locator = packedWord(record, index) & kPackedDataMask;
  uint32_t areaLength = bigEndian32(record->packedConstants - 4);
  if (locator == 0 || 2 * uint64_t{locator} + size > areaLength) return nullptr;
  return record->packedConstants + 2 * locator - 1;
}

const uint8_t* packedPayload(const ClassRecord* record, uint32_t index, uint32_t size) {
  const uint8_t* entry = packedDataEntry(record, index, size);
  return entry == nullptr ? nullptr : entry + 1;
}

const uint8_t* classFilePayload(const ClassRecord* record, uint32_t index, uint32_t size) {
  const uint8_t* entry = record->constantEntry(index);
  if (entry == nullptr) return nullptr;
  uint64_t offset = static_cast<uint64_t>(entry - record->classData) + 1;
  return offset + size <= record->classLength ? entry + 1 : nullptr;
}

// The payload of a constant of the tag (either form).
const uint8_t* taggedPayload(const ClassRecord* record, uint32_t index, uint32_t size, uint8_t tag) {
  if (constantTag(record, index) != tag) return nullptr;
  return record->isPacked() ? packedPayload(record, index, size) : classFilePayload(record, index, size);
}

bool isMethodTag(uint8_t tag) { return tag == kTagMethodref || tag == kTagInterfaceMethodref; }

// The name and descriptor of a NameAndType constant.
bool readNameAndType(const ClassRecord* record, uint32_t index, ByteView& name, ByteView& descriptor) {
  const uint8_t* payload = taggedPayload(record, index, 4, kTagNameAndType);
  if (payload == nullptr) return false;
  name = record->utf8At(bigEndian16(payload));
  descriptor = record->utf8At(bigEndian16(payload + 2));
  return true;
}

// The NameAndType index of a member reference: a class file's payload, or
// the packed kind table.
uint32_t memberTypeIndex(const ClassRecord* record, uint32_t index) {
  if (record->isPacked()) return littleEndian16(record->packedMemberTypes + 2 * index);
  const uint8_t* payload = classFilePayload(record, index, 4);
  return payload == nullptr ? 0 : bigEndian16(payload + 2);
}

enum class ConstantKind { kOther, kNumber, kString };

ConstantKind constantKind(const ClassRecord* record, uint32_t index) {
  switch (constantTag(record, index)) {
    case kTagInteger:
    case kTagFloat: return ConstantKind::kNumber;
    case kTagString: return ConstantKind::kString;
    default: return ConstantKind::kOther;
  }
}

// ---- Resolved entries ----

// The record a resolved entry of the kind names, or null when the entry is
// not resolved to that kind.
template <typename T>
T* resolvedRecord(const ClassRecord* record, uint32_t index, ResolvedKind kind) {
  uint32_t entry = record->resolved == nullptr ? 0 : record->resolved[index];
  if ((entry & kResolvedRecordBit) == 0 || (entry & kResolvedKindMask) != static_cast<uint32_t>(kind)) return nullptr;
  return decodeMetaRef<T>(entry & ~kResolvedKindMask);
}

// Remembers a resolution; a record without a MetaRef (none is expected) is
// simply resolved again next time.
void keepResolved(ClassRecord* record, uint32_t index, const void* found, ResolvedKind kind) {
  MetaRef ref = toMetaRef(found);
  if (ref != 0 && record->resolved != nullptr) record->resolved[index] = resolvedWord(ref, kind);
}

// The interned String of a String constant, kept in the side table.
uint32_t stringConstantValue(ClassRecord* record, uint32_t index) {
  uint32_t entry = record->resolved == nullptr ? 0 : record->resolved[index];
  if (entry != 0 && (entry & kResolvedRecordBit) == 0) return entry;
  uint32_t (*intern)(ClassRecord*, uint32_t) = classHooks().stringConstant;
  uint32_t handle = intern != nullptr ? intern(record, index) : 0;
  assert((handle & kResolvedRecordBit) == 0);
  if (handle != 0 && record->resolved != nullptr) record->resolved[index] = handle;
  return handle;
}

// ---- Fields and methods ----

// The field of that name (and descriptor, when given) declared by the class.
const FieldRecord* declaredField(const ClassRecord* record, ByteView name, const ByteView* descriptor) {
  if (record->fields == nullptr) return nullptr;
  for (uint32_t i = 0; i < record->fieldCount; ++i) {
    const FieldRecord& field = record->fields[i];
    if (sameText(record->utf8At(field.nameIndex), name) &&
        (descriptor == nullptr || sameText(record->utf8At(field.descriptorIndex), *descriptor))) {
      return &field;
    }
  }
  return nullptr;
}

// Method `index` of the method table of `owner`.
struct MethodSlot {
  ClassRecord* owner;
  uint32_t index;

  MethodRecord* method() const { return owner->methods + index; }
};

// Decodes an index of the class's method index space; false outside it.
bool slotAt(ClassRecord* record, int32_t index, MethodSlot& slot) {
  if (index < 0) return false;
  uint32_t inherited = record->inheritedVirtualCount;
  if (static_cast<uint32_t>(index) < inherited) {
    if (record->virtualTable == nullptr) return false;
    uint16_t entry = record->virtualTable[index];
    uint32_t depth = entry & kEntryDepthMask;
    slot.owner = depth >= record->depth ? record : record->superclasses[depth];
    slot.index = entry >> kEntryDepthBits;
  } else {
    slot.owner = record;
    slot.index = static_cast<uint32_t>(index) - inherited;
  }
  return slot.owner != nullptr && slot.index < slot.owner->methodCount && slot.owner->methods != nullptr;
}

// The name and descriptor rule of every method lookup: a wanted
// descriptor ending with ')' matches the candidate's up to its last ')'.
bool methodMatches(const MethodSlot& slot, ByteView name, ByteView descriptor) {
  const MethodRecord& method = *slot.method();
  assert(method.memberHash == memberHash(slot.owner->utf8At(method.nameIndex), slot.owner->utf8At(method.descriptorIndex)));
  if (!sameText(slot.owner->utf8At(method.nameIndex), name)) return false;
  ByteView candidate = slot.owner->utf8At(method.descriptorIndex);
  if (descriptor.length > 0 && descriptor.text[descriptor.length - 1] == ')') {
    int32_t close = candidate.lastIndexOf(')');
    return close >= 0 && sameText(candidate.subView(0, close + 1), descriptor);
  }
  return sameText(candidate, descriptor);
}

MethodLookupCache* methodCacheOf(ClassRecord* record) {
  if (record->methodCache == nullptr) {
    record->methodCache = static_cast<MethodLookupCache*>(classArea().allocate(sizeof(MethodLookupCache)));
  }
  return record->methodCache;
}

// ---- Class header ----

// An array type (no record) answers null without raising.
ClassRecord* packedClassRef(ClassRecord* record, uint32_t index) {
  if (constantTag(record, index) != kTagClass) return badReference(record, index);
  uint32_t word = packedWord(record, index);
  ClassRecord* (*classAt)(uint32_t) = linkerHooks().containerClassAt;
  return (word & kPackedNoClass) != 0 || classAt == nullptr ? nullptr : classAt(word);
}

const FieldRecord* packedFieldRef(ClassRecord* record, uint32_t index) {
  if (constantTag(record, index) != kTagFieldref) return badReference(record, index);
  uint32_t word = packedWord(record, index);
  ClassRecord* (*classAt)(uint32_t) = linkerHooks().containerClassAt;
  ClassRecord* owner = classAt == nullptr ? nullptr : classAt(word & kPackedFieldClassMask);
  if (owner == nullptr) return nullptr;
  uint32_t number = word >> kPackedFieldNumberShift;
  if (owner->fields == nullptr || number >= owner->fieldCount) return badReference(record, index);
  return owner->fields + number;
}

ClassRecord* classFileClassRef(ClassRecord* record, uint32_t index) {
  const uint8_t* payload = taggedPayload(record, index, 2, kTagClass);
  if (payload == nullptr) return badReference(record, index);
  ByteView name = record->utf8At(bigEndian16(payload));
  // Array types have no class record.
  if (name.length >= 2 && name.text[0] == '[') return nullptr;
  ClassRecord* found = findClass(name, record->loader);
  if (found == nullptr && !exceptionPending()) raisePending(kNoClassDefFoundError, name);
  return found;
}

const FieldRecord* classFileFieldRef(ClassRecord* record, uint32_t index) {
  const uint8_t* payload = taggedPayload(record, index, 4, kTagFieldref);
  ByteView name;
  ByteView descriptor;
  if (payload == nullptr || !readNameAndType(record, bigEndian16(payload + 2), name, descriptor)) {
    return badReference(record, index);
  }
  // A class that cannot be resolved leaves its failure pending, which
  // findFieldOrThrow keeps.
  ClassRecord* owner = resolveClassRef(record, bigEndian16(payload));
  return findFieldOrThrow(name, descriptor, owner);
}

// The class a method reference names: its record, or null for an array
// type (whose methods are java/lang/Object's built-in ones) with
// `isArray` set, or null with a failure pending.
ClassRecord* methodRefClass(ClassRecord* record, uint32_t classIndex, bool& isArray) {
  ClassRecord* named = resolveClassRef(record, classIndex);
  isArray = named == nullptr && !exceptionPending();
  return named;
}

// The payload of a method or interface-method reference (class index,
// then the form's second word), or null when the entry is not one.
const uint8_t* methodRefPayload(const ClassRecord* record, uint32_t index) {
  uint8_t tag = constantTag(record, index);
  return isMethodTag(tag) ? taggedPayload(record, index, 4, tag) : nullptr;
}

// A method reference resolved in the class it names.
const MethodRecord* methodEntry(ClassRecord* record, uint32_t index) {
  const uint8_t* payload = methodRefPayload(record, index);
  ByteView name;
  ByteView descriptor;
  if (payload == nullptr || !memberNameAndType(record, index, name, descriptor)) return badReference(record, index);
  bool isArray = false;
  ClassRecord* named = methodRefClass(record, bigEndian16(payload), isArray);
  if (named == nullptr && !isArray) return nullptr;
  // A method reference names a class, an interface-method reference an
  // interface; code compiled before one became the other meets the error.
  bool namesInterface = constantTag(record, index) == kTagInterfaceMethodref;
  if (named != nullptr && ((named->accessFlags & kAccInterface) != 0) != namesInterface) {
    raisePending(kIncompatibleClassChangeError, ByteView());
    return nullptr;
  }
  // A packed reference names its method by index (the method-index form)
  // or by its NameAndType (the interface form); the data entry's tag says
  // which.
  uint8_t form = record->isPacked() ? payload[-1] : kTagInterfaceMethodref;
  if (form == kTagMethodref && named != nullptr) {
    const MethodRecord* method = methodAt(named, static_cast<int32_t>(bigEndian16(payload + 2)), nullptr);
    // The index must name the method the reference's NameAndType names.
    bool same = method != nullptr && sameText(method->owner->utf8At(method->nameIndex), name) &&
                sameText(method->owner->utf8At(method->descriptorIndex), descriptor);
    return same ? method : badReference(record, index);
  }
  if (form != kTagMethodref && form != kTagInterfaceMethodref) return badReference(record, index);
  ClassRecord* declaring = nullptr;
  return findMethod(named, name, descriptor, &declaring);
}

// ---- Method-table building ----

// Moves private methods, constructors and initialisers behind the others;
// what stays in front are the class's virtual methods (statics included).
void partitionMethods(ClassRecord* record) {
  uint32_t end = record->methodCount;
  for (uint32_t i = 0; i < end;) {
    const MethodRecord& method = record->methods[i];
    if ((method.accessFlags & kAccPrivate) != 0 || (method.vmFlags & kMethodInitializer) != 0) {
      std::swap(record->methods[i], record->methods[--end]);
    } else {
      ++i;
    }
  }
  record->ownVirtualCount = static_cast<uint16_t>(end);
}

// The superclass's table followed by entries for its own new virtual
// methods.
bool inheritVirtualTable(ClassRecord* record, const ClassRecord* superclass, uint32_t inherited) {
  if (inherited == 0) return true;
  auto* table = static_cast<uint16_t*>(allocateClassMemory(record->loader, 2 * inherited));
  if (table == nullptr) return false;
  uint32_t copied = superclass->inheritedVirtualCount;
  if (copied > 0) std::memcpy(table, superclass->virtualTable, 2 * size_t{copied});
  uint32_t superDepth = record->depth - 1u;
  for (uint32_t m = 0; m < superclass->ownVirtualCount; ++m) {
    table[copied + m] = static_cast<uint16_t>((m << kEntryDepthBits) | superDepth);
  }
  record->virtualTable = table;
  record->inheritedVirtualCount = static_cast<uint16_t>(inherited);
  return true;
}

// The runtime package of a class: its loader and its name up to the last
// '/'.
bool samePackage(const ClassRecord* a, const ClassRecord* b) {
  if (a->loader != b->loader) return false;
  ByteView first = a->name();
  ByteView second = b->name();
  int32_t end = first.lastIndexOf('/');
  return end == second.lastIndexOf('/') && (end < 0 || sameText(first.subView(0, end), second.subView(0, end)));
}

// Whether a method of the class with that name and descriptor overrides
// the inherited one: a package-private method only from its own runtime
// package.
bool overrides(const ClassRecord* record, const MethodSlot& inherited, ByteView name, ByteView descriptor) {
  constexpr uint16_t kAccessFlags = kAccPublic | kAccProtected | kAccPrivate;
  bool packagePrivate = (inherited.method()->accessFlags & kAccessFlags) == 0;
  return methodMatches(inherited, name, descriptor) && (!packagePrivate || samePackage(record, inherited.owner));
}

uint32_t overrideBucket(const MethodRecord& method) { return method.memberHash % kOverrideBuckets; }

// Finds the inherited entries by hash: each bucket keeps entry + 1 of the
// last entry hashed to it, and `earlier` links each entry to the one hashed
// to its bucket before it (entry + 1, 0 at the end).
struct OverrideIndex {
  uint16_t buckets[kOverrideBuckets] = {};
  std::vector<uint16_t> earlier;

  explicit OverrideIndex(ClassRecord* record) : earlier(record->inheritedVirtualCount) {
    for (uint32_t e = 0; e < record->inheritedVirtualCount; ++e) {
      MethodSlot slot;
      if (!slotAt(record, static_cast<int32_t>(e), slot)) continue;
      uint16_t& bucket = buckets[overrideBucket(*slot.method())];
      earlier[e] = bucket;
      bucket = static_cast<uint16_t>(e + 1);
    }
  }

  // The inherited entries that the class's own method overrides, in
  // ascending order: every entry of its hash whose current method it
  // overrides. An entry holds the latest overrider of its method, so
  // replacing every such entry makes overriding transitive: a method of a
  // third package still overrides a package-private method that a public
  // one of its own package overrode.
  void overridden(ClassRecord* record, const MethodRecord& method, std::vector<uint16_t>& entries) const {
    entries.clear();
    ByteView name = record->utf8At(method.nameIndex);
    ByteView descriptor = record->utf8At(method.descriptorIndex);
    for (uint16_t e = buckets[overrideBucket(method)]; e != 0; e = earlier[e - 1]) {
      MethodSlot slot;
      if (slotAt(record, e - 1, slot) && slot.method()->memberHash == method.memberHash &&
          overrides(record, slot, name, descriptor)) {
        entries.push_back(static_cast<uint16_t>(e - 1));
      }
    }
    std::reverse(entries.begin(), entries.end());
  }
};

std::string textOf(ByteView view) { return std::string(view.text, static_cast<size_t>(view.length)); }

// A class name as the Java platform shows it, with dots.
std::string dottedName(ByteView name) {
  std::string text = textOf(name);
  std::replace(text.begin(), text.end(), '/', '.');
  return text;
}

// A final method that the class would override: the class fails to load,
// as it would on the Java platform, rather than replace the method.
bool refuseFinalOverride(const ClassRecord* record, const MethodSlot& inherited) {
  const MethodRecord& method = *inherited.method();
  std::string text = "class " + dottedName(record->name()) + " overrides final method " +
                     dottedName(inherited.owner->name()) + "." + textOf(inherited.owner->utf8At(method.nameIndex)) +
                     textOf(inherited.owner->utf8At(method.descriptorIndex));
  raisePending(kIncompatibleClassChangeError, ByteView(text.data(), static_cast<int32_t>(text.size()), false));
  return false;
}

// Each own virtual method that overrides inherited ones takes over every
// entry it overrides and moves behind the new virtual methods. False, with
// java/lang/IncompatibleClassChangeError pending, when one would override
// a final instance method.
bool placeOverridingMethods(ClassRecord* record) {
  OverrideIndex index(record);
  std::vector<uint16_t> entries;
  uint32_t end = record->ownVirtualCount;
  for (uint32_t i = 0; i < end;) {
    index.overridden(record, record->methods[i], entries);
    if (entries.empty()) {
      ++i;
      continue;
    }
    for (uint16_t entry : entries) {
      MethodSlot inherited;
      if (slotAt(record, entry, inherited) &&
          (inherited.method()->accessFlags & (kAccFinal | kAccStatic)) == kAccFinal) {
        return refuseFinalOverride(record, inherited);
      }
    }
    std::swap(record->methods[i], record->methods[--end]);
    for (uint16_t entry : entries) {
      record->virtualTable[entry] = static_cast<uint16_t>((end << kEntryDepthBits) | record->depth);
    }
  }
  record->ownVirtualCount = static_cast<uint16_t>(end);
  return true;
}

// ---- Assignability ----

// True when the class, a superclass, or an interface reached from them
// is the interface `target`. `visited` keeps each interface to one visit,
// so even interfaces that list each other end.
bool reachesInterface(ClassRecord* record, ClassRecord* target, std::vector<ClassRecord*>& visited) {
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    DirectInterfaces interfaces = directInterfacesOf(current);
    for (uint32_t i = 0; i < interfaces.count; ++i) {
      ClassRecord* implemented = resolveClassRef(current, interfaces.at(i));
      if (implemented == nullptr) continue;
      if (implemented == target) return true;
      if (std::find(visited.begin(), visited.end(), implemented) != visited.end()) continue;
      visited.push_back(implemented);
      if (reachesInterface(implemented, target, visited)) return true;
    }
  }
  return false;
}

// findMethod over the whole index space, then the interfaces of the class
// and of its superclasses: a method that an abstract class inherits from
// an interface without declaring it is found through a subclass too.
const MethodRecord* findInClassOrInterfaces(ClassRecord* record, ByteView name, ByteView descriptor,
                                            ClassRecord** declaring, std::vector<ClassRecord*>& visited) {
  int32_t index = findMethodIndex(record, name, descriptor, MethodSearch::kAll);
  if (index >= 0) return methodAt(record, index, declaring);
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    DirectInterfaces interfaces = directInterfacesOf(current);
    for (uint32_t i = 0; i < interfaces.count; ++i) {
      ClassRecord* implemented = resolveClassRef(current, interfaces.at(i));
      if (implemented == nullptr || std::find(visited.begin(), visited.end(), implemented) != visited.end()) continue;
      visited.push_back(implemented);
      const MethodRecord* method = findInClassOrInterfaces(implemented, name, descriptor, declaring, visited);
      if (method != nullptr) return method;
    }
  }
  return nullptr;
}

// The class of a class reference, found or defined without running its
// initialiser, as a superclass under definition is.
ClassRecord* resolveUninitialised(ClassRecord* record, uint32_t index) {
  ClassTables& tables = classTables();
  bool deferring = tables.definingSuperclass;
  tables.definingSuperclass = true;
  ClassRecord* found = resolveClassRef(record, index);
  tables.definingSuperclass = deferring;
  return found;
}

// The static field of that name and descriptor that an interface of the
// class declares, depth first: each direct interface in declaration order,
// then that interface's own superinterfaces. Only the interface that
// declares the field is initialised, as on the Java platform. `visited`
// keeps each interface to one visit. Null when there is none, or with the
// failure pending when an interface cannot be resolved or initialised.
const FieldRecord* findInterfaceField(ClassRecord* record, ByteView name, ByteView descriptor,
                                      std::vector<ClassRecord*>& visited) {
  DirectInterfaces interfaces = directInterfacesOf(record);
  for (uint32_t i = 0; i < interfaces.count; ++i) {
    ClassRecord* implemented = resolveUninitialised(record, interfaces.at(i));
    if (implemented == nullptr && exceptionPending()) return nullptr;
    if (implemented == nullptr || (implemented->accessFlags & kAccInterface) == 0 ||
        std::find(visited.begin(), visited.end(), implemented) != visited.end()) {
      continue;
    }
    visited.push_back(implemented);
    const FieldRecord* field = declaredField(implemented, name, &descriptor);
    if (field != nullptr && (field->accessFlags & kAccStatic) != 0) {
      bool ready = classTables().definingSuperclass || initialiseClass(implemented);
      return ready ? field : nullptr;
    }
    field = findInterfaceField(implemented, name, descriptor, visited);
    if (field != nullptr || exceptionPending()) return field;
  }
  return nullptr;
}

// An interface constant reached through a class that implements or
// inherits the interface (javac names the class for a constant used by
// its simple name): the interfaces of the class, then those of each
// superclass.
const FieldRecord* findInheritedConstant(ClassRecord* record, ByteView name, ByteView descriptor) {
  std::vector<ClassRecord*> visited;
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    const FieldRecord* field = findInterfaceField(current, name, descriptor, visited);
    if (field != nullptr || exceptionPending()) return field;
  }
  return nullptr;
}

// ---- Array checks ----

// The descriptor letter of an array element type code, 0 for none.
char typeLetter(uint32_t code) {
  static constexpr char kLetters[] = {0, 'L', '[', 0, 'Z', 'C', 'F', 'D', 'B', 'S', 'I', 'J'};
  return code < sizeof kLetters ? kLetters[code] : 0;
}

uint32_t typeCode(char letter) {
  for (uint32_t code = 1; code < 12; ++code) {
    if (letter != 0 && typeLetter(code) == letter) return code;
  }
  return 0;
}

// The class name of an 'L' type descriptor, without the 'L' and the final
// ';'.
ByteView classNameOf(ByteView descriptor) {
  if (descriptor.length < 1) return ByteView();
  int32_t end = descriptor.text[descriptor.length - 1] == ';' ? descriptor.length - 1 : descriptor.length;
  return descriptor.subView(1, std::max(end, 1));
}

ClassRecord* systemClass(ByteView name) { return requireClass(name, 0); }

// An object array's element class; one without names java/lang/Object.
ClassRecord* elementClassOf(const ObjectType& array) {
  return array.elementClass != nullptr ? array.elementClass : systemClass(classlib::kObject);
}

// Whether the object is an instance of the class: an array only of the
// classes every array is an instance of.
bool isInstanceOfClass(const ObjectType& object, ClassRecord* target) {
  if (object.isArray()) return target != nullptr && arraysAreInstancesOf(target->name());
  return isAssignableFrom(object.instanceClass, target);
}

// A packed class's counts or entries that name no method.
bool badVirtualTable(ClassRecord* record) {
  raiseAboutClass(kLinkageError, record->name(), ByteView(" - bad virtual table"));
  return false;
}

// A virtual index is the same in every subclass: the class's inherited
// entries are its superclass's dispatch places, each naming a method of
// the same name and descriptor (the inherited method or an override). A
// class-file class's table is built that way; a packed one is checked.
bool inheritsSuperclassLayout(ClassRecord* record) {
  ClassRecord* superclass = record->superclass();
  uint32_t inherited = record->inheritedVirtualCount;
  if (superclass == nullptr || superclass->dispatch == nullptr) return inherited == 0;
  if (inherited != superclass->dispatchCount()) return false;
  if (!record->isPacked()) return true;
  for (uint32_t i = 0; i < inherited; ++i) {
    MethodSlot slot;
    if (!slotAt(record, static_cast<int32_t>(i), slot)) return false;
    const MethodRecord* expected = decodeMetaRef<const MethodRecord>(superclass->dispatch[i]);
    ClassRecord* owner = expected->owner;
    if (!methodMatches(slot, owner->utf8At(expected->nameIndex), owner->utf8At(expected->descriptorIndex))) {
      return false;
    }
  }
  return true;
}

// ---- Process-wide state ----

std::unordered_set<std::string_view>& internedNames() {
  static auto* names = new std::unordered_set<std::string_view>;
  return *names;
}

}  // namespace

DirectInterfaces directInterfacesOf(const ClassRecord* record) {
  if (record == nullptr || record->afterPool == nullptr || record->afterPool < record->classData) return {};
  uint64_t offset = static_cast<uint64_t>(record->afterPool - record->classData);
  if (offset + 8 > record->classLength) return {};
  uint32_t count = bigEndian16(record->afterPool + 6);
  if (offset + 8 + 2 * uint64_t{count} > record->classLength) return {};
  return DirectInterfaces{record->afterPool + 8, count};
}

LinkerHooks& linkerHooks() {
  static LinkerHooks* hooks = new LinkerHooks{};
  return *hooks;
}

void installLinkerHooks() { classHooks().buildMethodTable = buildMethodTable; }

uint8_t constantTag(const ClassRecord* record, uint32_t index) {
  if (record == nullptr || !indexValid(record, index)) return 0;
  uint8_t tag;
  if (record->isPacked()) {
    tag = record->packedTags[index];
  } else {
    const uint8_t* entry = record->constantEntry(index);
    if (entry == nullptr) return 0;
    tag = (entry[0] & 0x80) != 0 ? kTagUtf8 : entry[0];
  }
  return tag <= kTagNameAndType && tag != 2 ? tag : 0;
}

bool memberNameAndType(const ClassRecord* record, uint32_t index, ByteView& name, ByteView& descriptor) {
  uint8_t tag = constantTag(record, index);
  if (tag != kTagFieldref && !isMethodTag(tag)) return false;
  return readNameAndType(record, memberTypeIndex(record, index), name, descriptor);
}

const uint8_t* constantPayload(const ClassRecord* record, uint32_t index, uint32_t size) {
  if (record == nullptr) return nullptr;
  return record->isPacked() ? packedPayload(record, index, size) : classFilePayload(record, index, size);
}

ByteView stringConstantText(const ClassRecord* record, uint32_t index) {
  if (constantTag(record, index) != kTagString) return ByteView();
  if (!record->isPacked()) {
    const uint8_t* payload = classFilePayload(record, index, 2);
    return payload == nullptr ? ByteView() : record->utf8At(bigEndian16(payload));
  }
  uint32_t word = packedWord(record, index);
  switch (word >> 14) {
    case 0: return utfPoolText(record->ownUtfPool, word & kPackedDataMask);
    case 3: {
      const uint8_t* payload = packedPayload(record, index, 2);
      return payload == nullptr ? ByteView() : utfPoolText(record->ownUtfPool, bigEndian16(payload));
    }
    default: return ByteView();
  }
}

ByteView classConstantName(const ClassRecord* record, uint32_t index) {
  constexpr ByteView kNone = classlib::name("");
  if (constantTag(record, index) != kTagClass) return kNone;
  if (record->isPacked()) {
    uint32_t word = packedWord(record, index);
    return (word & kPackedNoClass) != 0 ? utfPoolText(record->ownUtfPool, word & kPackedDataMask) : kNone;
  }
  const uint8_t* payload = classFilePayload(record, index, 2);
  return payload == nullptr ? kNone : record->utf8At(bigEndian16(payload));
}

uint32_t constantValue(ClassRecord* record, uint32_t index) {
  if (record == nullptr) return 0;
  switch (constantKind(record, index)) {
    case ConstantKind::kString: return stringConstantValue(record, index);
    case ConstantKind::kNumber: {
      const uint8_t* payload = constantPayload(record, index, 4);
      return payload == nullptr ? 0 : bigEndian32(payload);
    }
    default: return 0;
  }
}

ByteView classRefName(const ClassRecord* record, uint32_t index) {
  if (constantTag(record, index) != kTagClass) return ByteView();
  if (!record->isPacked()) {
    const uint8_t* payload = classFilePayload(record, index, 2);
    return payload == nullptr ? ByteView() : record->utf8At(bigEndian16(payload));
  }
  uint32_t word = packedWord(record, index);
  if ((word & kPackedNoClass) != 0) return utfPoolText(record->ownUtfPool, word & kPackedDataMask);
  ByteView (*nameAt)(uint32_t) = linkerHooks().containerClassName;
  return nameAt == nullptr ? ByteView() : nameAt(word);
}

ByteView memberClassName(const ClassRecord* record, uint32_t index) {
  uint8_t tag = constantTag(record, index);
  if (tag != kTagFieldref && !isMethodTag(tag)) return ByteView();
  // A packed field reference holds its class index; every other reference
  // begins with the constant-pool index of its class reference.
  if (record->isPacked() && tag == kTagFieldref) {
    ByteView (*nameAt)(uint32_t) = linkerHooks().containerClassName;
    return nameAt == nullptr ? ByteView() : nameAt(packedWord(record, index) & kPackedFieldClassMask);
  }
  const uint8_t* payload = taggedPayload(record, index, 4, tag);
  return payload == nullptr ? ByteView() : classRefName(record, bigEndian16(payload));
}

WordPair readConstantPair(const uint8_t* bytes) { return WordPair{bigEndian32(bytes + 4), bigEndian32(bytes)}; }

ClassRecord* resolveClassRef(ClassRecord* record, uint32_t index) {
  if (record == nullptr) return nullptr;
  if (!indexValid(record, index)) return badReference(record, index);
  ClassRecord* found = resolvedRecord<ClassRecord>(record, index, ResolvedKind::kClass);
  if (found != nullptr) return found;
  found = record->isPacked() ? packedClassRef(record, index) : classFileClassRef(record, index);
  if (found != nullptr) keepResolved(record, index, found, ResolvedKind::kClass);
  return found;
}

const FieldRecord* resolveFieldRef(ClassRecord* record, uint32_t index) {
  if (record == nullptr) return nullptr;
  if (!indexValid(record, index)) return badReference(record, index);
  const FieldRecord* found = resolvedRecord<const FieldRecord>(record, index, ResolvedKind::kField);
  if (found != nullptr) return found;
  found = record->isPacked() ? packedFieldRef(record, index) : classFileFieldRef(record, index);
  if (found != nullptr) keepResolved(record, index, found, ResolvedKind::kField);
  return found;
}

const MethodRecord* resolveMethodEntry(ClassRecord* record, uint32_t index) {
  if (record == nullptr) return nullptr;
  if (!indexValid(record, index)) return badReference(record, index);
  const MethodRecord* found = resolvedRecord<const MethodRecord>(record, index, ResolvedKind::kMethod);
  if (found != nullptr) return found;
  found = methodEntry(record, index);
  if (found != nullptr) keepResolved(record, index, found, ResolvedKind::kMethod);
  return found;
}

const MethodRecord* resolveMethodRef(ClassRecord* referring, uint32_t index, ClassRecord* lookup,
                                     ClassRecord** declaring) {
  if (declaring != nullptr) *declaring = nullptr;
  if (referring == nullptr || lookup == nullptr) return nullptr;
  MethodLookupCache* cache = methodCacheOf(lookup);
  MethodLookupCache::Entry* slot = nullptr;
  if (cache != nullptr) {
    slot = &cache->entries[(index + reinterpret_cast<uintptr_t>(referring)) % MethodLookupCache::kEntries];
  }
  const MethodRecord* method;
  if (slot != nullptr && slot->referringClass == referring && slot->constantIndex == index) {
    method = slot->method;
  } else {
    const uint8_t* payload = methodRefPayload(referring, index);
    ByteView name;
    ByteView descriptor;
    if (payload == nullptr || !memberNameAndType(referring, index, name, descriptor)) {
      return badReference(referring, index);
    }
    // The receiver's class selects the method: it must be of the class
    // the reference names, or it would run another class's method of that
    // name. An array type named by the reference has no record (nothing is
    // pending) and holds no receiver that has one.
    ClassRecord* named = resolveClassRef(referring, bigEndian16(payload));
    if (named == nullptr && exceptionPending()) return nullptr;
    if (!isAssignableFrom(lookup, named)) {
      raisePending(kIncompatibleClassChangeError, lookup->name());
      return nullptr;
    }
    // The method the reference resolves to in the class it names, then
    // the one a call of it runs on an instance of the lookup class.
    method = resolveMethodEntry(referring, index);
    if (method != nullptr) method = selectMethod(lookup, method);
    if (method == nullptr && exceptionPending()) return nullptr;
    // A failed lookup is kept too, so it is not searched again.
    if (slot != nullptr) *slot = MethodLookupCache::Entry{referring, method, static_cast<uint16_t>(index)};
  }
  if (method != nullptr && declaring != nullptr) *declaring = method->owner;
  return method;
}

const FieldRecord* findFieldInClass(ClassRecord* record, ByteView name, ByteView descriptor) {
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    const FieldRecord* field = declaredField(current, name, &descriptor);
    if (field != nullptr) return field;
  }
  return nullptr;
}

const FieldRecord* findFieldOrThrow(ByteView name, ByteView descriptor, ClassRecord* record) {
  const FieldRecord* field = findFieldInClass(record, name, descriptor);
  if (field == nullptr && !exceptionPending()) field = findInheritedConstant(record, name, descriptor);
  if (field == nullptr && !exceptionPending()) raisePending(kNoSuchFieldError, name);
  return field;
}

const FieldRecord* findFieldByName(ClassRecord* record, ByteView name, ClassRecord** declaring) {
  if (declaring == nullptr) return record == nullptr ? nullptr : declaredField(record, name, nullptr);
  *declaring = nullptr;
  for (ClassRecord* current = record; current != nullptr; current = current->superclass()) {
    const FieldRecord* field = declaredField(current, name, nullptr);
    if (field != nullptr) {
      *declaring = current;
      return field;
    }
  }
  return nullptr;
}

int32_t findMethodIndex(ClassRecord* record, ByteView name, ByteView descriptor, MethodSearch search) {
  if (record == nullptr) return -1;
  int32_t inherited = record->inheritedVirtualCount;
  int32_t from = search == MethodSearch::kOwn ? inherited : 0;
  int32_t to = search == MethodSearch::kInherited ? inherited : inherited + record->methodCount;
  // The declaration nearest the class wins, whatever its access, as a
  // search of the class and then of each superclass in turn would find
  // it: an own method (or an entry the class overrode) at once, else the
  // entry whose declaring class is deepest, the lowest index on a tie.
  int32_t nearest = -1;
  uint32_t nearestDepth = 0;
  // A whole descriptor has a hash to compare first; one cut after its ')'
  // matches by text alone.
  bool whole = descriptor.length == 0 || descriptor.text[descriptor.length - 1] != ')';
  uint32_t hash = whole ? memberHash(name, descriptor) : 0;
  for (int32_t index = from; index < to; ++index) {
    MethodSlot slot;
    if (!slotAt(record, index, slot) || (whole && slot.method()->memberHash != hash) ||
        !methodMatches(slot, name, descriptor)) {
      continue;
    }
    if (slot.owner == record) return index;
    if (nearest < 0 || slot.owner->depth > nearestDepth) {
      nearest = index;
      nearestDepth = slot.owner->depth;
    }
  }
  return nearest;
}

const MethodRecord* methodAt(ClassRecord* record, int32_t index, ClassRecord** declaring) {
  MethodSlot slot;
  bool found = record != nullptr && slotAt(record, index, slot);
  if (declaring != nullptr) *declaring = found ? slot.owner : nullptr;
  return found ? slot.method() : nullptr;
}

const MethodRecord* findMethod(ClassRecord* record, ByteView name, ByteView descriptor, ClassRecord** declaring) {
  if (declaring != nullptr) *declaring = nullptr;
  if (record == nullptr) {
    const MethodRecord* (*objectMethod)(ByteView, ByteView) = linkerHooks().findObjectMethod;
    return objectMethod == nullptr ? nullptr : objectMethod(name, descriptor);
  }
  if (declaring == nullptr) {
    return methodAt(record, findMethodIndex(record, name, descriptor, MethodSearch::kOwn), nullptr);
  }
  std::vector<ClassRecord*> visited;
  return findInClassOrInterfaces(record, name, descriptor, declaring, visited);
}

bool buildMethodTable(ClassRecord* record) {
  if (record->isPacked()) return buildDispatch(record);
  partitionMethods(record);
  // java/lang/Object has no table.
  ClassRecord* superclass = record->superclass();
  if (superclass != nullptr) {
    uint32_t inherited = uint32_t{superclass->inheritedVirtualCount} + superclass->ownVirtualCount;
    if (inherited + record->methodCount > kMaxMethodIndexSpace) {
      raiseAboutClass(kLinkageError, record->name(), kClassTooLarge, kVirtualTableMessageCapacity);
      return false;
    }
    if (!inheritVirtualTable(record, superclass, inherited) || !placeOverridingMethods(record)) return false;
  }
  return buildDispatch(record);
}

bool buildDispatch(ClassRecord* record) {
  uint32_t count = record->dispatchCount();
  if (record->ownVirtualCount > record->methodCount || !inheritsSuperclassLayout(record)) {
    return badVirtualTable(record);
  }
  for (uint32_t i = 0; i < record->methodCount; ++i) record->methods[i].virtualIndex = MethodRecord::kNotVirtual;
  if (count == 0) return true;
  auto* dispatch = static_cast<MetaRef*>(allocateClassMemory(record->loader, 4 * count));
  if (dispatch == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    MethodSlot slot;
    MetaRef ref = slotAt(record, static_cast<int32_t>(i), slot) ? toMetaRef(slot.method()) : 0;
    if (ref == 0) {
      if (record->loader != 0) freeBlock(dispatch);
      return badVirtualTable(record);
    }
    dispatch[i] = ref;
    // A method that overrides several entries keeps the first: the others
    // hold it too, in every subclass alike (an override replaces all
    // entries of the method it overrides).
    if (slot.owner == record && slot.method()->virtualIndex == MethodRecord::kNotVirtual) {
      slot.method()->virtualIndex = static_cast<uint16_t>(i);
    }
  }
  record->dispatch = dispatch;
  return true;
}

bool isAssignableFrom(ClassRecord* record, ClassRecord* target) {
  if (record == nullptr || target == nullptr) return false;
  if (record == target) return true;
  if ((target->accessFlags & kAccInterface) != 0) {
    std::vector<ClassRecord*> visited;
    return reachesInterface(record, target, visited);
  }
  // The superclass list holds every superclass at its depth.
  return target->depth < record->depth && record->superclasses[target->depth] == target;
}

ClassRecord* superclassOf(ClassRecord* record) {
  if (record == nullptr || record->afterPool == nullptr || record->afterPool < record->classData) return nullptr;
  if (static_cast<uint64_t>(record->afterPool - record->classData) + 6 > record->classLength) return nullptr;
  uint32_t index = bigEndian16(record->afterPool + 4);
  return index == 0 ? nullptr : resolveClassRef(record, index);
}

bool canStoreInArray(const ObjectType& object, const ObjectType* array) {
  if (array == nullptr) return false;
  if (array->arrayTypeCode == kTypeObject) return isInstanceOfClass(object, elementClassOf(*array));
  // Everything else may hold anything, as java/lang/Object arrays can.
  ByteView element = array->elementDescriptor;
  if (array->arrayTypeCode != kTypeArray || element.length < 2 || element.text[0] != '[') return true;
  return isArrayInstanceOf(object, element);
}

bool isArrayInstanceOf(const ObjectType& object, ByteView descriptor) {
  if (!object.isArray() || descriptor.length < 2 || descriptor.text[0] != '[') return false;
  ByteView element = descriptor.subView(1, descriptor.length);
  char x = element.text[0];
  if (object.arrayTypeCode != typeCode(x)) {
    // An array of arrays is an array of each class that every array is an
    // instance of.
    if (object.arrayTypeCode != kTypeArray || x != 'L') return false;
    ClassRecord* named = requireClass(classNameOf(element), 0);
    return named != nullptr && arraysAreInstancesOf(named->name());
  }
  switch (object.arrayTypeCode) {
    case kTypeObject:
      if (object.elementClass == nullptr) return sameText(classNameOf(element), classlib::kObject);
      return isAssignableFrom(object.elementClass, findClass(classNameOf(element), 0));
    case kTypeArray: return descriptorAssignable(object.elementDescriptor, element);
    default: return true;
  }
}

bool descriptorAssignable(ByteView source, ByteView target) {
  int32_t i = 0;
  while (i < source.length && i < target.length && source.text[i] == '[' && target.text[i] == '[') ++i;
  if (i >= source.length || i >= target.length) return false;
  char from = source.text[i];
  char to = target.text[i];
  if (from == '[' || to == '[') {
    return from == '[' && to == 'L' && arraysAreInstancesOf(classNameOf(target.subView(i, target.length)));
  }
  if (from == 'L' && to == 'L') {
    ClassRecord* sourceClass = systemClass(classNameOf(source.subView(i, source.length)));
    if (sourceClass == nullptr) return false;
    return isAssignableFrom(sourceClass, systemClass(classNameOf(target.subView(i, target.length))));
  }
  return from == to;
}

bool arraysAreInstancesOf(ByteView className) {
  return sameText(className, classlib::kObject) || sameText(className, kCloneable) ||
         sameText(className, kSerializable);
}

bool isInstanceOfType(const ObjectType& object, ByteView descriptor) {
  if (descriptor.length < 2) return false;
  if (descriptor.text[0] == '[') return isArrayInstanceOf(object, descriptor);
  if (descriptor.text[0] != 'L' || descriptor.text[descriptor.length - 1] != ';') return false;
  ByteView name = descriptor.subView(1, descriptor.length - 1);
  if (object.isArray()) return arraysAreInstancesOf(name);
  return isAssignableFrom(object.instanceClass, findLoadedClass(name));
}

ByteView internClassName(ByteView name) {
  std::string mapped;
  if (name.text != nullptr && name.length > 0) mapped.assign(name.text, static_cast<size_t>(name.length));
  std::replace(mapped.begin(), mapped.end(), '.', '/');
  std::unordered_set<std::string_view>& kept = internedNames();
  auto found = kept.find(mapped);
  if (found != kept.end()) return ByteView(found->data(), static_cast<int32_t>(found->size()), true);
  auto* copy = static_cast<char*>(classArea().allocate(static_cast<uint32_t>(mapped.size() + 1)));
  if (copy == nullptr) return ByteView();
  std::memcpy(copy, mapped.data(), mapped.size());
  copy[mapped.size()] = '\0';
  kept.insert(std::string_view(copy, mapped.size()));
  return ByteView(copy, static_cast<int32_t>(mapped.size()), true);
}

}  // namespace ixo
