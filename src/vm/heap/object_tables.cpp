/*
 * Keeps native-held sets of object handles in step with the collector. Each PinnedHandles list and
 * HandleKeyedTable joins the process-wide registry when built and leaves it when destroyed, so the
 * three collector calls at the end reach every one. While marking, lists and tables tag their
 * members and keys as weakly tracked and mark strong members and table values. Once marking is
 * over, dropUnmarkedMembers takes out every member or key whose handle stayed unmarked.
 */
#include "vm/heap/object_tables.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "vm/heap/collector.h"
#include "vm/heap/heap.h"

namespace ixo {

namespace {

// Tells the collector that a weak structure refers to the object.
void markWeaklyTracked(uint32_t handle) { objectBody(handle)[0] |= kBodyWeaklyTracked; }

// Each constructor pushes `this` once and each destructor removes it once, so exactly one
// occurrence is found.
template <typename T>
void unregister(std::vector<T*>& list, T* member) {
  auto found = std::find(list.begin(), list.end(), member);
  assert(found != list.end());
  list.erase(found);
}

// Whether the values are distinct (sorts the copy it is given).
template <typename T>
bool distinct(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) == values.end();
}

}  // namespace

ObjectTableRegistry& objectTableRegistry() {
  static ObjectTableRegistry* registry = new ObjectTableRegistry;
  return *registry;
}

// ---- PinnedHandles ----

PinnedHandles::PinnedHandles(bool strong) : strong_(strong) { objectTableRegistry().pinnedLists.push_back(this); }

PinnedHandles::~PinnedHandles() {
  unregister(objectTableRegistry().pinnedLists, this);
  std::free(items_);
}

bool PinnedHandles::add(uint32_t handle) {
  if (!isLiveHandle(handle)) return false;
  // A duplicate skips the insert but still gets tagged and answers true.
  if (indexOf(handle) < 0) {
    if (count_ == capacity_) {
      // Grows in steps of kGrowth: with 100 slots full, the 101st add reallocates to 200 entries
      // (800 bytes). When realloc fails, the old array, count and capacity stay as they were.
      size_t bytes = static_cast<size_t>(capacity_ + kGrowth) * sizeof(uint32_t);
      auto* grown = static_cast<uint32_t*>(std::realloc(items_, bytes));
      if (grown == nullptr) return false;
      items_ = grown;
      capacity_ += kGrowth;
    }
    items_[count_++] = handle;
  }
  markWeaklyTracked(handle);
  assert(count_ <= capacity_ && capacity_ % kGrowth == 0);
  return true;
}

bool PinnedHandles::remove(uint32_t handle) {
  int32_t index = indexOf(handle);
  if (index < 0) return false;
  // Shifts the tail down one place to keep the order; removing index 1 of 4 members moves count_ -
  // index - 1 = 2 entries.
  std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(uint32_t));
  --count_;
  return true;
}

int32_t PinnedHandles::indexOf(uint32_t handle) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (items_[i] == handle) return i;
  }
  return -1;
}

uint32_t PinnedHandles::takeFirst() {
  // 0 can mean empty because no member is ever 0.
  if (count_ == 0) return 0;
  uint32_t first = items_[0];
  remove(first);
  return first;
}

uint32_t PinnedHandles::at(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }

void PinnedHandles::markMembers(bool hardCollection) {
  // Weak lists, and every list in a hard collection, only tag members, so dead members vanish in
  // dropUnmarked.
  bool keep = strong_ && !hardCollection;
  for (int32_t i = 0; i < count_; ++i) {
    markWeaklyTracked(items_[i]);
    if (keep && !isMarked(items_[i])) markObject(items_[i]);
  }
}

void PinnedHandles::dropUnmarked() {
  int32_t kept = 0;
  // Compacts in place, keeping the order: [a, b, c] with only a and c marked becomes [a, c] with
  // count 2. The capacity is not shrunk.
  for (int32_t i = 0; i < count_; ++i) {
    if (isMarked(items_[i])) items_[kept++] = items_[i];
  }
  count_ = kept;
  assert(consistent());
}

bool PinnedHandles::consistent() const {
  // Invariant 1 is checked first, so the walks below read only count_ entries of a real array.
  if (count_ < 0 || count_ > capacity_ || capacity_ % kGrowth != 0 || (items_ == nullptr) != (capacity_ == 0)) {
    return false;
  }
  // 0 is the empty answer of takeFirst and at, so no member may be 0.
  if (std::find(items_, items_ + count_, 0u) != items_ + count_) return false;
  return distinct(std::vector<uint32_t>(items_, items_ + count_));
}

// ---- ObjectHashtable ----

void ObjectHashtable::keyMarked(void*) {}

uint32_t ObjectHashtable::keyReferences(void*, uint32_t) { return 0; }

void ObjectHashtable::mark() {
  // Only values are marked; keys are merely handed to keyMarked, which keeps values strong and
  // keys weak.
  for (HashTableIterator entries(this); entries.hasMore();) {
    HashEntry* entry = entries.next();
    uint32_t value = valueOf(entry);
    if (!isMarked(value)) markObject(value);
    keyMarked(entry->key);
  }
}

bool ObjectHashtable::removeKey(uint32_t) { return false; }

// ---- HandleKeyedTable::Entries ----

bool HandleKeyedTable::Entries::equals(HashEntry* entry, const void* key, uint32_t, void*) {
  const auto* held = static_cast<const Key*>(entry->key);
  const auto* probe = static_cast<const Key*>(key);
  // The hash words need no comparison: equal handle and flags give an equal keyHash.
  return held->handle == probe->handle && held->flags == probe->flags;
}

uint32_t HandleKeyedTable::Entries::hash(const void* key, void*) { return static_cast<const Key*>(key)->hash; }

void HandleKeyedTable::Entries::visitEntry(HashEntry* entry, int32_t code, void* context) {
  // Code 0 is disposal. The Key record came from put's new, so it is deleted here before the base
  // class disposes of the entry.
  if (code == 0) delete static_cast<Key*>(entry->key);
  ObjectHashtable::visitEntry(entry, code, context);
}

void HandleKeyedTable::Entries::keyMarked(void* key) { markWeaklyTracked(static_cast<Key*>(key)->handle); }

// Key handle 42 answers 42 for target 42 and 0 for target 43.
uint32_t HandleKeyedTable::Entries::keyReferences(void* key, uint32_t target) {
  return static_cast<Key*>(key)->handle == target ? target : 0;
}

template <typename Doomed>
int32_t HandleKeyedTable::Entries::removeFromChain(HashEntry** link, Doomed doomed) {
  int32_t removed = 0;
  // Working through a pointer to the link makes removing the head the same splice as removing a
  // later entry.
  while (*link != nullptr) {
    HashEntry* entry = *link;
    if (doomed(*static_cast<const Key*>(entry->key))) {
      *link = entry->next;
      // The entry is unlinked before it is disposed of, so the chain never points at a freed
      // entry.
      visitEntry(entry, 0, nullptr);
      --entryCount_;
      ++removed;
    } else {
      link = &entry->next;
    }
  }
  return removed;
}

template <typename Doomed>
int32_t HandleKeyedTable::Entries::removeWhere(Doomed doomed) {
  int32_t removed = 0;
  for (int32_t i = 0; i < bucketCount_; ++i) removed += removeFromChain(&buckets_[i], doomed);
  return removed;
}

template <typename Doomed>
int32_t HandleKeyedTable::Entries::removeFromBucket(uint32_t hash, Doomed doomed) {
  // A table with no buckets has nothing to remove.
  return bucketCount_ == 0 ? 0 : removeFromChain(bucketOf(hash), doomed);
}

bool HandleKeyedTable::Entries::removeKey(uint32_t handle) {
  // Every entry with the handle goes, whatever its flags. Because the hash depends on the flags,
  // every bucket is scanned.
  return removeWhere([handle](const Key& key) { return key.handle == handle; }) > 0;
}

bool HandleKeyedTable::Entries::consistent() const {
  std::vector<uint64_t> keys;
  for (int32_t i = 0; i < bucketCount_; ++i) {
    for (const HashEntry* entry = buckets_[i]; entry != nullptr; entry = entry->next) {
      const auto* key = static_cast<const Key*>(entry->key);
      if (key == nullptr || key->hash != keyHash(key->handle, key->flags) || bucketOf(key->hash) != &buckets_[i]) {
        return false;
      }
      // Packs the handle into the high 32 bits and the flags into the low ones, so equal words
      // mean equal keys and distinct checks invariant 2.
      keys.push_back(uint64_t{key->handle} << 32 | key->flags);
    }
  }
  return static_cast<int32_t>(keys.size()) == entryCount_ && distinct(std::move(keys));
}

// ---- HandleKeyedTable ----

HandleKeyedTable::HandleKeyedTable() { objectTableRegistry().keyedTables.push_back(this); }

HandleKeyedTable::~HandleKeyedTable() { unregister(objectTableRegistry().keyedTables, this); }

bool HandleKeyedTable::put(uint32_t handle, uint32_t flags, uint32_t value) {
  if (!isLiveHandle(handle)) return false;
  // keyHash(5, 2) = 5 * 31 + 2 = 157. The probe lives on the stack and is copied to the heap only
  // when the key is new.
  Key probe{keyHash(handle, flags), handle, flags};
  HashEntry* entry = entries_.find(probe.hash, &probe, nullptr);
  if (entry == nullptr) {
    // nothrow makes running out of memory answer false instead of throwing.
    Key* key = new (std::nothrow) Key(probe);
    if (key == nullptr) return false;
    entry = entries_.add(probe.hash, key, nullptr);
    if (entry == nullptr) {
      delete key;
      return false;
    }
  }
  // An existing entry keeps its Key record and only gets the new value.
  entry->value = ObjectHashtable::valueWord(value);
  markWeaklyTracked(handle);
  return true;
}

bool HandleKeyedTable::find(uint32_t handle, uint32_t flags, uint32_t& value) {
  Key probe{keyHash(handle, flags), handle, flags};
  HashEntry* entry = entries_.find(probe.hash, &probe, nullptr);
  if (entry == nullptr) return false;
  value = ObjectHashtable::valueOf(entry);
  return true;
}

bool HandleKeyedTable::erase(uint32_t handle, uint32_t flags) {
  auto same = [handle, flags](const Key& key) { return key.handle == handle && key.flags == flags; };
  // Only the bucket of the hash can hold the key, and invariant 2 allows at most one match there.
  int32_t removed = entries_.removeFromBucket(keyHash(handle, flags), same);
  assert(removed <= 1);
  return removed == 1;
}

void HandleKeyedTable::dropUnmarked() {
  // mark() never marks keys, so a key survives only if something else marked its object.
  entries_.removeWhere([](const Key& key) { return !isMarked(key.handle); });
  assert(consistent());
}

// ---- The collector's calls ----

void markPinnedHandleLists(bool hardCollection) {
  for (PinnedHandles* list : objectTableRegistry().pinnedLists) list->markMembers(hardCollection);
}

void markHandleKeyedTables() {
  for (HandleKeyedTable* table : objectTableRegistry().keyedTables) table->entries().mark();
}

void dropUnmarkedMembers() {
  ObjectTableRegistry& registry = objectTableRegistry();
  // Each pass reads only mark bits, so running lists before tables does not change the result.
  for (PinnedHandles* list : registry.pinnedLists) list->dropUnmarked();
  for (HandleKeyedTable* table : registry.keyedTables) table->dropUnmarked();
}

}  // namespace ixo
