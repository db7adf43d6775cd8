/*
 * Implements the class tables and the operations on class records: the name hash, reads of
 * constant-pool text, lookup, initialisation, unloading of the classes of dead user loaders, and
 * checked decodes of MetaRefs. A search runs findClass → findClassOnce, which looks in both tables
 * and on a miss goes through loadUnknownClass (class pool, class sources with defineClass, then
 * the user loader). A found class is then initialised unless a superclass is being resolved.
 * Unloading must remove dead records from the user table, purge every cache through DyingClasses
 * and the purge hooks, and only then free the records. All of this shares the process-wide
 * classTables() and classHooks().
 */
#include "vm/classes/class_record.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "vm/classes/class_file.h"
#include "vm/classes/class_source.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"

namespace ixo {

namespace {

// The record of that lookup name in the system table, else in the user
// table, whole or still being defined.
ClassRecord* findInTables(ByteView name) {
  ClassTables& tables = classTables();
  ClassRecord* record = tables.system.find(name);
  return record != nullptr ? record : tables.user.find(name);
}

ClassSources& sources() {
  ClassSources* chosen = classTables().sources;
  return chosen != nullptr ? *chosen : classSources();
}

template <typename Visit>
void forEachRecord(ClassTables& tables, Visit visit) {
  for (ClassTable* table : {&tables.system, &tables.user}) {
    for (ClassRecord* head : table->heads) {
      for (ClassRecord* record = head; record != nullptr; record = record->bucketLink) visit(record);
    }
  }
  // Withdrawn records sit in no bucket but can still be reached, so they are visited after both
  // tables.
  for (ClassRecord* record : tables.withdrawn) visit(record);
}

// Steps 2 to 4 of a search: the container class pool, the class sources
// and the user loader.
ClassRecord* loadUnknownClass(ByteView name, uint32_t loader) {
  ClassRecord* record = nullptr;
  ClassHooks& hooks = classHooks();
  // A true answer ends the search even when the record is null (its definition failed), so neither
  // the sources nor the loader are asked.
  if (hooks.findInClassPool != nullptr && hooks.findInClassPool(name, record)) return record;
  ClassTables& tables = classTables();
  std::string key(name.text == nullptr ? "" : name.text, static_cast<size_t>(std::max(name.length, 0)));
  // A name whose bytes already failed to define stops here, before the sources are read again.
  if (tables.failedNames.count(key) != 0) return nullptr;
  ImageBytes utfPool;
  // For a container class, findClassBytes also fills utfPool, which the definition needs for
  // compact UTF8 entries.
  ClassBytes bytes = sources().findClassBytes(name, &utfPool);
  if (bytes.data != nullptr) {
    ClassDefinition definition;
    definition.name = name;
    definition.bytes = bytes.data;
    definition.length = bytes.length;
    definition.utfPool = utfPool;
    definition.ownsBytes = bytes.owned;
    record = defineClass(definition);
    // Bytes that failed are not defined again.
    if (record == nullptr) tables.failedNames.insert(std::move(key));
    return record;
  }
  // The system loader (0) has no loadClass to fall back on.
  if (loader == 0) return nullptr;
  record = loadClassThroughLoader(name, loader);
  // The loader's failure is not the caller's: requireClass reports the
  // class as not found.
  if (record == nullptr) clearPendingException();
  return record;
}

// The classes of dead loaders, in table order.
std::vector<ClassRecord*> deadLoaderClasses(ClassTables& tables, bool (*alive)(uint32_t)) {
  std::vector<ClassRecord*> dead;
  // Only the user table is scanned, so withdrawn records are never unloaded.
  for (ClassRecord* head : tables.user.heads) {
    for (ClassRecord* record = head; record != nullptr; record = record->bucketLink) {
      if (record->loader != 0 && !alive(record->loader)) dead.push_back(record);
    }
  }
  return dead;
}

// Leaves out the dead classes that a surviving class extends. A superclass
// list holds every ancestor, so one pass over the survivors finds them all.
void keepExtendedClasses(ClassTables& tables, std::vector<ClassRecord*>& dead) {
  std::unordered_set<const ClassRecord*> candidates(dead.begin(), dead.end());
  std::unordered_set<const ClassRecord*> extended;
  forEachRecord(tables, [&](ClassRecord* record) {
    // A dead class does not keep its dead superclasses: if dead A extends dead B, both go; if a
    // surviving C extends dead B, B stays.
    if (candidates.count(record) != 0) return;
    for (uint16_t k = 0; k < record->depth; ++k) {
      if (candidates.count(record->superclasses[k]) != 0) extended.insert(record->superclasses[k]);
    }
  });
  // erase_if keeps the survivors of the list in table order.
  std::erase_if(dead, [&](ClassRecord* record) { return extended.count(record) != 0; });
}

// Resolved entries that name a dying class, field or method are forgotten,
// so the next use resolves them afresh.
void forgetResolvedEntries(ClassRecord* record, const DyingClasses& dying) {
  if (record->resolved == nullptr) return;
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) {
    uint32_t& entry = record->resolved[i];
    // With bit 31 clear the word is a String handle, which names no class and is kept.
    if ((entry & kResolvedRecordBit) == 0) continue;
    // Clearing the three kind bits leaves the MetaRef; DyingClasses covers records and their field
    // and method tables, so class, field and method entries are all caught.
    if (dying.contains(classArena().fromMetaRef(entry & ~kResolvedKindMask))) entry = 0;
  }
}

void purgeRecordCaches(ClassRecord* record, const DyingClasses& dying) {
  if (dying.contains(record->lastAssignable)) record->lastAssignable = nullptr;
  if (record->methodCache != nullptr) {
    for (MethodLookupCache::Entry& entry : record->methodCache->entries) {
      // An emptied entry has null pointers, so it matches no later lookup until the linker fills
      // it again.
      if (dying.contains(entry.referringClass) || dying.contains(entry.method)) entry = MethodLookupCache::Entry{};
    }
  }
  forgetResolvedEntries(record, dying);
  // The null check covers a record whose method table was never allocated.
  for (uint16_t i = 0; record->methods != nullptr && i < record->methodCount; ++i) {
    const MethodRecord& method = record->methods[i];
    for (uint32_t k = 0; k < method.interfaceCacheCount; ++k) {
      InterfaceCache& cache = method.interfaceCaches[k];
      if (dying.contains(cache.receiver) || dying.contains(cache.method)) cache = InterfaceCache{};
    }
    for (uint32_t k = 0; k < method.fieldCacheCount; ++k) {
      FieldCache& cache = method.fieldCaches[k];
      if (cache.classWord != kNoCachedClass && dying.contains(decodeMetaRef<ClassRecord>(cache.classWord))) {
        // The constant index is kept because the quickened code's operand bytes hold the site
        // number, and the site resolves afresh from that index.
        cache = FieldCache{nullptr, kNoCachedClass, 0, cache.constantIndex};
      }
    }
  }
}

// Whether `size` bytes at the address lie in the space the class arena has
// handed out, so they can be read whatever word led to them.
bool inArena(const void* address, size_t size) {
  const ClassArena& arena = classArena();
  // Both the first and the last byte must lie in handed-out space; a size of 0 gives false.
  return size > 0 && arena.contains(address) && arena.contains(static_cast<const char*>(address) + size - 1);
}

bool inBucket(const ClassTable& table, uint32_t bucket, const ClassRecord* record) {
  for (const ClassRecord* entry = table.heads[bucket]; entry != nullptr; entry = entry->bucketLink) {
    if (entry == record) return true;
  }
  return false;
}

}  // namespace

uint32_t hashName(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint32_t sum = 0;
  int32_t i = 0;
  // Eight bytes at a time: their unsigned sum (pairs added into 16-bit
  // lanes, the lanes by one multiply), less 256 for each byte that is
  // negative as a signed value.
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    // Adds each pair of neighbouring bytes into four 16-bit lanes, each at most 510.
    uint64_t pairs = (word & kLowBytes) + ((word >> 8) & kLowBytes);
    // The multiply sums the four lanes into the top 16 bits; eight bytes give at most 2040, which
    // fits.
    auto unsignedSum = static_cast<uint32_t>((pairs * 0x0001000100010001u) >> 48);
    // Takes the top bit of each byte and sums those bits into the top byte with one multiply,
    // giving 0 to 8.
    auto negatives = static_cast<uint32_t>((((word >> 7) & kOnes) * kOnes) >> 56);
    // A byte of 128 or more counts as itself minus 256: 0xC3 adds 195 - 256 = -61.
    sum += unsignedSum - 256 * negatives;
  }
  // The remaining 0 to 7 bytes are added one by one as signed values.
  for (; i < length; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
  // Example: "A" (65) gives 1 + 65 * 64 = 4161.
  return static_cast<uint32_t>(length) + (sum << 6);
}

const uint8_t* ClassRecord::constantEntry(uint32_t index) const {
  // Packed classes have no offset table; index 0 and indices from the pool count on name no entry.
  if (isPacked() || constantOffsets == nullptr || index == 0 || index >= constantPoolCount) return nullptr;
  uint32_t offset = constantOffsets[index - 1];
  // Offset 0 marks the index after a Long or Double; no real entry starts there since the pool
  // begins at byte 10.
  return offset == 0 ? nullptr : classData + offset;
}

ByteView ClassRecord::utf8At(uint32_t index) const {
  if (isPacked()) {
    ByteView (*packedUtf8)(const ClassRecord*, uint32_t) = classHooks().packedUtf8;
    return packedUtf8 != nullptr ? packedUtf8(this, index) : ByteView();
  }
  const uint8_t* entry = constantEntry(index);
  if (entry == nullptr) return ByteView();
  uint8_t tag = entry[0];
  // The constant-pool walk checked that each entry fits the class.
  if (tag == kTagUtf8) return ByteView(reinterpret_cast<const char*>(entry + 3), bigEndian16(entry + 1), false);
  // Two-byte form: the low 6 bits of the tag and the next byte; C1 05 reads string 0x105 = 261.
  if ((tag & 0xC0) == 0xC0) return utfPoolText(ownUtfPool, ((tag & 0x3Fu) << 8) | entry[1]);
  // Four-byte form: the whole big-endian word less its top two bits; 80 00 01 00 reads string 256.
  if ((tag & 0xC0) == 0x80) return utfPoolText(ownUtfPool, bigEndian32(entry) & 0x3FFFFFFF);
  return ByteView();
}

void ClassRecord::free() {
  // Bytes used in place are not this record's to free.
  if (ownsClassData) freeBlock(const_cast<uint8_t*>(classData));
  freeBlock(const_cast<char*>(lookupName.text));
  freeBlock(constantOffsets);
  freeBlock(resolved);
  freeBlock(superclasses);
  if (fields != nullptr) {
    // Per-field storage and per-method blocks go before the tables that point at them, and the
    // record itself goes last, since every pointer is read from it.
    for (uint16_t i = 0; i < fieldCount; ++i) freeBlock(fields[i].staticStorage);
  }
  freeBlock(fields);
  if (methods != nullptr) {
    for (uint16_t i = 0; i < methodCount; ++i) {
      freeBlock(const_cast<ExceptionEntry*>(methods[i].exceptionTable));
      freeBlock(methods[i].quickCode);
    }
  }
  freeBlock(methods);
  freeBlock(virtualTable);
  freeBlock(dispatch);
  freeBlock(constantSlots);
  freeBlock(this);
}

ByteView utfPoolText(ImageBytes pool, uint32_t index) {
  // 64-bit arithmetic keeps a huge index from wrapping; string 3 needs offsets 3 and 4, so the
  // pool must hold at least 20 bytes.
  if (pool.data == nullptr || (uint64_t{index} + 2) * 4 > pool.length) return ByteView();
  uint32_t start = bigEndian32(pool.data + 4 * uint64_t{index});
  uint32_t end = bigEndian32(pool.data + 4 * uint64_t{index} + 4);
  // Offsets out of order or past the pool give the empty text rather than a read outside it.
  if (start > end || end > pool.length) return ByteView();
  return ByteView(reinterpret_cast<const char*>(pool.data + start), static_cast<int32_t>(end - start), false);
}

ClassRecord* ClassTable::find(ByteView name) const {
  // Matches the lookup name, so a class file that declares another name inside is still found by
  // the name it was requested by.
  for (ClassRecord* record = heads[bucketOf(name)]; record != nullptr; record = record->bucketLink) {
    if (sameText(record->lookupName, name)) return record;
  }
  return nullptr;
}

void ClassTable::add(ClassRecord* record, uint32_t bucket) {
  // Adds no duplicate check; callers look the name up first.
  record->bucketLink = heads[bucket];
  heads[bucket] = record;
}

bool ClassTable::remove(ClassRecord* record, uint32_t bucket) {
  // Walking the link pointers lets the head be unlinked like any other entry; the removed record's
  // link is cleared.
  for (ClassRecord** link = &heads[bucket]; *link != nullptr; link = &(*link)->bucketLink) {
    if (*link == record) {
      *link = record->bucketLink;
      record->bucketLink = nullptr;
      return true;
    }
  }
  return false;
}

ClassTables& classTables() {
  // Made on first use and never deleted, so it stays usable during static destruction.
  static ClassTables* tables = new ClassTables;
  return *tables;
}

DyingClasses::DyingClasses(const std::vector<ClassRecord*>& records) : records_(records) {
  auto addRange = [this](const void* start, size_t size) {
    // A record without a field or method table adds no empty range.
    if (start == nullptr || size == 0) return;
    auto at = reinterpret_cast<uintptr_t>(start);
    ranges_.emplace_back(at, at + size);
  };
  for (ClassRecord* record : records_) {
    addRange(record, sizeof(ClassRecord));
    addRange(record->fields, sizeof(FieldRecord) * size_t{record->fieldCount});
    addRange(record->methods, sizeof(MethodRecord) * size_t{record->methodCount});
  }
  // Sorted by start, so contains can binary-search.
  std::sort(ranges_.begin(), ranges_.end());
}

bool DyingClasses::contains(const void* address) const {
  auto at = reinterpret_cast<uintptr_t>(address);
  // upper_bound with (at, UINTPTR_MAX) finds the first range starting after the address; with
  // [100,200) and [300,340), 150 falls in the one before it, while 250 lies past that range's end
  // and gives false.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(at, UINTPTR_MAX));
  return after != ranges_.begin() && at < std::prev(after)->second;
}

ClassHooks& classHooks() {
  static ClassHooks* hooks = new ClassHooks{};
  return *hooks;
}

void* allocateClassMemory(uint32_t loader, uint32_t n) {
  // User classes get heap blocks so they can be freed at unloading; system classes live in the
  // permanent ClassArea.
  return loader != 0 ? allocateZeroed(n) : classArea().allocate(n);
}

ClassRecord* findLoadedClass(ByteView name) {
  ClassRecord* record = findInTables(name);
  // A record still being defined is reported as absent.
  return record == nullptr || record->beingDefined ? nullptr : record;
}

ClassRecord* findClassOnce(ByteView name, uint32_t loader) {
  ClassRecord* record = findInTables(name);
  // Meeting a record that is still being defined means the search has come back to a class whose
  // definition is under way.
  if (record != nullptr && record->beingDefined) {
    raisePending(kClassCircularityError, name);
    return nullptr;
  }
  if (record == nullptr) record = loadUnknownClass(name, loader);
  // While a superclass is resolved, the found class waits to be initialised along with the class
  // being defined.
  if (record != nullptr && !classTables().definingSuperclass && !initialiseClass(record)) {
    return nullptr;
  }
  return record;
}

ClassRecord* findClass(ByteView name, uint32_t loader) {
  ClassRecord* record = findClassOnce(name, loader);
  // The search is repeated only when the user-interface container was loaded by this call.
  if (record == nullptr && sources().loadUiContainer(name)) record = findClassOnce(name, loader);
  return record;
}

ClassRecord* requireClass(ByteView name, uint32_t loader) {
  ClassRecord* record = findClass(name, loader);
  // An exception left by a failed definition, initialiser or loader is kept rather than replaced.
  if (record == nullptr && !exceptionPending() && !sameText(name, classlib::kObject)) {
    raisePending(kNoClassDefFoundError, name);
  }
  return record;
}

ClassRecord* loadClassThroughLoader(ByteView name, uint32_t loader) {
  auto callLoadClass = classHooks().callLoadClass;
  return callLoadClass != nullptr ? callLoadClass(name, loader) : nullptr;
}

bool initialiseClass(ClassRecord* record) {
  if ((record->vmFlags & kClassInitialised) != 0) return true;
  // The flag is set before any initialiser runs, so a re-entry for this class returns true at
  // once.
  record->vmFlags |= kClassInitialised;
  auto runInitializer = classHooks().runInitializer;
  // k runs to depth inclusive: the superclasses root first, then the class itself; depth 2 visits
  // the root, the direct superclass, then the class.
  for (uint16_t k = 0; k <= record->depth; ++k) {
    ClassRecord* next = k < record->depth ? record->superclasses[k] : record;
    // The class itself is skipped by this check, since its flag was set above.
    if (next != record && (next->vmFlags & kClassInitialised) != 0) continue;
    next->vmFlags |= kClassInitialised;
    auto* clinit = const_cast<MethodRecord*>(findMethod(next, classlib::kClassInitializer, classlib::kNoArgumentsVoid, nullptr));
    // An initialiser that raises ends the walk: later classes, the record included, run nothing,
    // and the flags already set stay.
    if (clinit != nullptr && runInitializer != nullptr && !runInitializer(clinit)) return false;
  }
  return true;
}

void unloadDeadLoaderClasses() {
  bool (*alive)(uint32_t) = classHooks().loaderAlive;
  if (alive == nullptr) return;
  ClassTables& tables = classTables();
  std::vector<ClassRecord*> dead = deadLoaderClasses(tables, alive);
  keepExtendedClasses(tables, dead);
  if (dead.empty()) return;
  // Records leave the table before purging, so no lookup made meanwhile can hand them out.
  for (ClassRecord* record : dead) tables.user.remove(record, ClassTable::bucketOf(record->lookupName));
  DyingClasses dying(dead);
  forEachRecord(tables, [&](ClassRecord* record) { purgeRecordCaches(record, dying); });
  ClassHooks& hooks = classHooks();
  for (auto purge : {hooks.purgeCheckcastCache, hooks.purgeClassObjects}) {
    if (purge != nullptr) purge(dying);
  }
  // Freed only after every cache and hook has dropped what named them.
  for (ClassRecord* record : dead) record->free();
}

ClassRecord* checkedClassRecord(MetaRef ref) {
  auto* record = fromMetaRef<ClassRecord>(ref);
  // The word may be forged, so the record's own span is checked before any of its fields is read.
  if (record == nullptr || !inArena(record, sizeof(ClassRecord))) return nullptr;
  // A class is in a table under its lookup name, whose copy ends with a NUL.
  ByteView name = record->lookupName;
  // The lookup name's copy must lie in the arena including its NUL before it is hashed.
  if (name.length < 0 || !inArena(name.text, static_cast<size_t>(name.length) + 1)) return nullptr;
  uint32_t bucket = ClassTable::bucketOf(name);
  const ClassTables& tables = classTables();
  // A record counts only when it sits in the bucket its own lookup name picks, or among the
  // withdrawn records.
  bool listed = inBucket(tables.system, bucket, record) || inBucket(tables.user, bucket, record) ||
                std::find(tables.withdrawn.begin(), tables.withdrawn.end(), record) != tables.withdrawn.end();
  return listed && !record->beingDefined ? record : nullptr;
}

MethodRecord* checkedMethodRecord(MetaRef ref) {
  auto* method = fromMetaRef<MethodRecord>(ref);
  if (method == nullptr || !inArena(method, sizeof(MethodRecord))) return nullptr;
  // The owner word is read from the method and checked the same way as a class word.
  const ClassRecord* owner = checkedClassRecord(toMetaRef(method->owner));
  if (owner == nullptr) return nullptr;
  // Addresses only: the record must be one of the owner's table entries.
  auto at = reinterpret_cast<uintptr_t>(method);
  auto first = reinterpret_cast<uintptr_t>(owner->methods);
  // The address must be an exact element of the owner's table: a whole number of records from its
  // start and below methodCount.
  bool inTable = at >= first && (at - first) % sizeof(MethodRecord) == 0 &&
                 (at - first) / sizeof(MethodRecord) < owner->methodCount;
  return inTable ? method : nullptr;
}

FieldRecord* checkedFieldRecord(MetaRef ref) {
  auto* field = fromMetaRef<FieldRecord>(ref);
  if (field == nullptr || !inArena(field, sizeof(FieldRecord))) return nullptr;
  const ClassRecord* owner = checkedClassRecord(toMetaRef(field->owner));
  if (owner == nullptr) return nullptr;
  auto at = reinterpret_cast<uintptr_t>(field);
  // Same element test as for methods, against the owner's field table and fieldCount.
  auto first = reinterpret_cast<uintptr_t>(owner->fields);
  bool inTable = at >= first && (at - first) % sizeof(FieldRecord) == 0 &&
                 (at - first) / sizeof(FieldRecord) < owner->fieldCount;
  return inTable ? field : nullptr;
}

}  // namespace ixo
