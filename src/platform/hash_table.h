// The chained hash table behind every keyed lookup of the platform and the
// machine. The base class owns the buckets and the entries; key equality,
// hashing and the disposal of entries are virtual, so each subclass keeps
// its own kind of key and value in the same four-word entry. Tables are
// never rehashed: each owner picks the bucket count at creation. A lookup
// moves the entry it finds to the front of its bucket, so hot keys stay
// first in their chains.
//
// Tables do no locking; their owners do.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/ref_object.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

// One entry of a bucket chain. What key and value hold is up to the table.
struct HashEntry {
  uintptr_t reserved = 0;
  HashEntry* next = nullptr;
  void* key = nullptr;
  void* value = nullptr;
};

class HashTableIterator;

class HashTable {
 public:
  // A table with a fixed number of buckets (at least 1). When the bucket
  // array cannot be had, the table has no buckets: add fails and find
  // finds nothing.
  explicit HashTable(int32_t bucketCount);
  // Frees the entries (with this class's visitEntry, because a destructor
  // only reaches its own level's operations) and the buckets. A subclass
  // whose entries own more than their memory calls clear() in its own
  // destructor.
  virtual ~HashTable();
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // True when the entry holds the probe key. `hash` is the probe's hash.
  virtual bool equals(HashEntry* entry, const void* key, uint32_t hash, void* extra) = 0;
  virtual uint32_t hash(const void* key, void* extra) = 0;
  // Relinks the entry at the head of its bucket when the move-to-front flag
  // is set; answers the entry.
  virtual HashEntry* moveToFront(HashEntry* entry, uint32_t hash);
  // Code 0 disposes of the entry (here: frees it); other codes are the
  // subclasses' own bulk operations and do nothing here.
  virtual void visitEntry(HashEntry* entry, int32_t code, void* context);
  // Disposes of every entry and empties the table; the buckets stay, so the
  // table can be filled again.
  virtual void clear();

  // Adds an entry at the head of bucket hash mod bucket count without
  // looking for the key, so of equal keys the newest is found first.
  // Answers the entry, or null when memory runs out.
  HashEntry* add(uint32_t hash, void* key, void* value);
  // The first entry of the bucket that equals the probe, passed through
  // moveToFront; null when there is none.
  HashEntry* find(uint32_t hash, const void* key, void* extra);
  // Calls visitEntry for every entry, bucket 0 first, each bucket from its
  // head. The next link is read before each call, so the visitor may free
  // the entry; after code 0 the chains must be emptied (clear does that).
  void visitAll(int32_t code, void* context);
  // An iterator positioned at the first entry. The table must not change
  // while it is in use.
  HashTableIterator iterate();

  int32_t bucketCount() const { return bucketCount_; }
  int32_t entryCount() const { return entryCount_; }

  // Lookups move the entry found to the front of its bucket; on in every
  // table built here.
  bool moveToFrontOnFind = true;

 protected:
  // The head link of the bucket of a hash; the table must have buckets.
  HashEntry** bucketOf(uint32_t hash) const { return &buckets_[hash % static_cast<uint32_t>(bucketCount_)]; }

  friend class HashTableIterator;

  HashEntry** buckets_ = nullptr;
  int32_t bucketCount_ = 0;
  int32_t entryCount_ = 0;
};

// Walks a table bucket by bucket, each bucket from its head.
class HashTableIterator {
 public:
  explicit HashTableIterator(const HashTable* table);

  bool hasMore() const { return pending_ != nullptr; }
  // The pending entry (null when there is none); moves on to the next.
  HashEntry* next();

 private:
  // Makes the head of the first non-empty bucket from `bucket` on pending.
  void seekFrom(int32_t bucket);

  int32_t bucket_ = 0;
  HashEntry* pending_ = nullptr;
  const HashTable* table_;
};

// A table keyed by text: the key is a String (owned), the value a counted
// RefObject (owned; a String for text values). Probes are WideViews; a view
// with a negative length means NUL-terminated text.
class StringTable : public HashTable {
 public:
  static constexpr int32_t kBuckets = 17;

  StringTable() : HashTable(kBuckets) {}
  ~StringTable() override { clear(); }

  // `key` is a const WideView*.
  bool equals(HashEntry* entry, const void* key, uint32_t hash, void* extra) override;
  uint32_t hash(const void* key, void* extra) override;
  // Code 0 releases the value and the key and frees the entry.
  void visitEntry(HashEntry* entry, int32_t code, void* context) override;

  // The entry of the key, null when it is absent or the key text is null.
  HashEntry* findKey(WideView key);
  // Stores the value under the key, replacing (and releasing) an old value.
  // The table takes over the caller's reference to the value in every case:
  // when nothing can be stored (null key text, no memory) the value is
  // released and the answer is false.
  bool put(WideView key, RefObject* value);
  // put with a new String of the units (a negative count: NUL-terminated).
  // Nothing when the key text is null.
  bool putText(WideView key, const WCHAR* units, int32_t count);
  // Appends the key's text value to `out` and answers true; when the key is
  // absent or its value is no String, appends the default text instead
  // (negative length: NUL-terminated; null or length 0: nothing) and
  // answers false.
  bool getText(WideView key, TextBuffer& out, WideView defaultText);
};

// Fills the table from text of the form key=value|key=value. "%" and two
// hexadecimal digits stand for one character (a character that is no hex
// digit counts as 0); a "%" with fewer than two characters after it ends
// the text. A "|" in a key ends it with an empty value; "=" in a value is
// an ordinary character. Pairs with an empty key are skipped; a later
// duplicate key replaces the earlier value. Answers the number of pairs
// read, skipped ones included. Null text or a length of 0 or less reads
// nothing.
int32_t parseOptionString(const WCHAR* text, int32_t length, StringTable& table);

}  // namespace ixo
