// Sets of language objects that native code keeps, and the collector's side
// of them.
//
// A PinnedHandles list holds handles in the order they were added. A strong
// list keeps its members alive (except in a hard collection); a weak list
// only tracks them, and the collector takes out every member that died.
//
// A HandleKeyedTable maps (object handle, flags word) keys to values that
// are object handles. Its keys are weak: the table never keeps a key's
// object alive and loses the entry when the object dies. Its values are
// strong: the collector marks them through the table.
//
// Handles never change across a collection (bodies move, handles do not),
// so nothing here is rehashed or renumbered after one.
//
// Every list and table made joins the process-wide ObjectTableRegistry and
// leaves it when destroyed; the collector reaches them all through the free
// functions at the end. Everything here runs under the VmLock.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/hash_table.h"
#include "platform/ref_object.h"

namespace ixo {

class PinnedHandles : public RefObject {
 public:
  // The array grows by this many entries at a time.
  static constexpr int32_t kGrowth = 100;

  explicit PinnedHandles(bool strong);
  ~PinnedHandles() override;

  // Adds the handle unless it is already a member, and marks its object as
  // weakly tracked. False when the handle is not live or memory ran out.
  bool add(uint32_t handle);
  // Takes the handle out, keeping the order of the others; false when it is
  // no member.
  bool remove(uint32_t handle);
  // The member's position, -1 when the handle is no member.
  int32_t indexOf(uint32_t handle) const;
  // Takes out and answers the first member; 0 when the list is empty.
  uint32_t takeFirst();
  int32_t size() const { return count_; }
  // The member at the position; 0 outside 0 .. size() - 1.
  uint32_t at(int32_t index) const;
  bool strong() const { return strong_; }

  // The collector's side. Marks every member weakly tracked and, for a
  // strong list outside a hard collection, marks the unmarked ones.
  void markMembers(bool hardCollection);
  // Takes out every member that is not marked, in one pass.
  void dropUnmarked();
  // Whether both invariants below hold (a walk of the whole list).
  bool consistent() const;

 private:
  // Invariants:
  //   1. 0 <= count_ <= capacity_; capacity_ is a multiple of kGrowth and
  //      items_ holds capacity_ entries (null when capacity_ is 0).
  //   2. items_[0 .. count_ - 1] are distinct, nonzero handles, each live
  //      when it was added; the collector drops members that die, so
  //      between collections every member is live.
  uint32_t* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool strong_;
};

// A hash table whose entries' values are object handles that the collector
// marks; what a key is, and whether the collector keeps it, is up to the
// subclass. The value word holds the handle (0 for none).
class ObjectHashtable : public HashTable {
 public:
  static constexpr int32_t kBuckets = 17;

  ObjectHashtable() : HashTable(kBuckets) {}

  // Called by mark() after the entry's value has been marked; nothing here.
  virtual void keyMarked(void* key);
  // The target handle when the key refers to it, else 0 (here: always 0).
  virtual uint32_t keyReferences(void* key, uint32_t target);
  // For every entry in bucket order: marks the value unless it is marked
  // already, then calls keyMarked with the entry's key.
  virtual void mark();
  // Removes the entries whose key is the handle and answers whether there
  // were any; false here.
  virtual bool removeKey(uint32_t handle);

  static uint32_t valueOf(const HashEntry* entry) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry->value));
  }
  static void* valueWord(uint32_t handle) { return reinterpret_cast<void*>(uintptr_t{handle}); }
};

class HandleKeyedTable : public RefObject {
 public:
  // The record each entry owns as its key.
  struct Key {
    uint32_t hash;
    uint32_t handle;
    uint32_t flags;
  };

  HandleKeyedTable();
  ~HandleKeyedTable() override;

  // Maps the key to the value (an object handle or 0), replacing the value
  // of an existing entry, and marks the key's object as weakly tracked.
  // False when the key handle is not live or memory ran out.
  bool put(uint32_t handle, uint32_t flags, uint32_t value);
  // The key's value; false, with `value` untouched, when the key is absent.
  bool find(uint32_t handle, uint32_t flags, uint32_t& value);
  // Removes the key's entry; false when it is absent.
  bool erase(uint32_t handle, uint32_t flags);
  int32_t count() const { return entries_.entryCount(); }

  // The collector's side: the table it marks through.
  ObjectHashtable& entries() { return entries_; }
  // Removes every entry whose key handle is not marked, in one pass.
  void dropUnmarked();
  // Whether every invariant below holds (a walk of the whole table).
  bool consistent() const { return entries_.consistent(); }

  static uint32_t keyHash(uint32_t handle, uint32_t flags) { return handle * 31u + flags; }

 private:
  // Invariants:
  //   1. Every entry's key is a Key record it owns (made by put, freed with
  //      the entry) whose hash word is keyHash(handle, flags), and the entry
  //      lies in the bucket of that hash.
  //   2. No two entries have equal keys (handle and flags words): put
  //      replaces the value of an existing one.
  //   3. Every key handle was live when it was put; the collector drops
  //      keys that die, so between collections every key handle is live.
  // The value words belong to the table's owner: nothing here frees them.
  class Entries final : public ObjectHashtable {
   public:
    ~Entries() override { clear(); }

    // `key` is a const Key* probe.
    bool equals(HashEntry* entry, const void* key, uint32_t hash, void* extra) override;
    uint32_t hash(const void* key, void* extra) override;
    // Code 0 frees the key record and the entry.
    void visitEntry(HashEntry* entry, int32_t code, void* context) override;
    // Marks the key's object weakly tracked: the key itself stays unmarked.
    void keyMarked(void* key) override;
    uint32_t keyReferences(void* key, uint32_t target) override;
    bool removeKey(uint32_t handle) override;

    // Unlinks and disposes of every entry whose key `doomed` picks (a
    // predicate on const Key&), walking each chain once; answers how many
    // went. removeWhere walks every bucket, removeFromBucket the one of the
    // hash.
    template <typename Doomed>
    int32_t removeWhere(Doomed doomed);
    template <typename Doomed>
    int32_t removeFromBucket(uint32_t hash, Doomed doomed);
    bool consistent() const;

   private:
    template <typename Doomed>
    int32_t removeFromChain(HashEntry** link, Doomed doomed);
  };

  Entries entries_;
};

// The process-wide lists of every pinned-handle list and handle-keyed table
// in existence: constructors add, destructors remove. Never destroyed, so
// lists released by at-exit code still find it.
struct ObjectTableRegistry {
  std::vector<PinnedHandles*> pinnedLists;
  std::vector<HandleKeyedTable*> keyedTables;
};

ObjectTableRegistry& objectTableRegistry();

// The collector's calls, during a collection. Marks every pinned list's
// members weakly tracked and marks the members of the strong lists, unless
// the collection is a hard one.
void markPinnedHandleLists(bool hardCollection);
// Marks the values of every handle-keyed table (its mark()).
void markHandleKeyedTables();
// Once marking is over: takes every member and key whose handle is not
// marked out of every pinned list and handle-keyed table.
void dropUnmarkedMembers();

}  // namespace ixo
