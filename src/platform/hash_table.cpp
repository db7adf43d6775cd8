/*
 * Stores keyed entries in fixed bucket chains, with the base HashTable owning the bucket array and
 * the entries. Subclasses supply equality, hashing and disposal through the virtual equals, hash
 * and visitEntry. find relinks each match at the head of its bucket. StringTable keys entries by
 * String copies of WideView probes and owns one reference to each value. parseOptionString splits
 * escaped key=value|... text with an OptionReader and stores each pair through StringTable::put.
 */
#include "platform/hash_table.h"

#include <cstdlib>
#include <new>

namespace ixo {

// ---- HashTable ----

HashTable::HashTable(int32_t bucketCount) {
  if (bucketCount < 1) bucketCount = 1;
  buckets_ = static_cast<HashEntry**>(std::calloc(static_cast<size_t>(bucketCount), sizeof(HashEntry*)));
  // When calloc fails, bucketCount_ stays 0, and add, find, clear and moveToFront all test for
  // that before touching buckets_.
  if (buckets_ != nullptr) bucketCount_ = bucketCount;
}

HashTable::~HashTable() {
  if (buckets_ == nullptr) return;
  visitAll(0, nullptr);
  std::free(buckets_);
}

HashEntry* HashTable::moveToFront(HashEntry* entry, uint32_t hash) {
  if (!moveToFrontOnFind || bucketCount_ == 0) return entry;
  HashEntry** head = bucketOf(hash);
  if (*head == entry) return entry;
  // The walk looks for the entry's predecessor so that it can unlink the entry; an entry not in
  // this bucket leaves the chain unchanged.
  for (HashEntry* previous = *head; previous != nullptr; previous = previous->next) {
    if (previous->next == entry) {
      previous->next = entry->next;
      entry->next = *head;
      *head = entry;
      break;
    }
  }
  return entry;
}

void HashTable::visitEntry(HashEntry* entry, int32_t code, void*) {
  if (code == 0) delete entry;
}

void HashTable::clear() {
  if (bucketCount_ == 0) return;
  visitAll(0, nullptr);
  // The entries are freed by now, so each head is reset to avoid dangling links.
  for (int32_t i = 0; i < bucketCount_; ++i) buckets_[i] = nullptr;
  entryCount_ = 0;
}

HashEntry* HashTable::add(uint32_t hash, void* key, void* value) {
  if (bucketCount_ == 0) return nullptr;
  // nothrow turns an allocation failure into null, which put relies on to release its key and
  // value.
  HashEntry* entry = new (std::nothrow) HashEntry{};
  if (entry == nullptr) return nullptr;
  HashEntry** head = bucketOf(hash);
  entry->key = key;
  entry->value = value;
  entry->next = *head;
  *head = entry;
  ++entryCount_;
  return entry;
}

HashEntry* HashTable::find(uint32_t hash, const void* key, void* extra) {
  if (bucketCount_ == 0) return nullptr;
  for (HashEntry* entry = *bucketOf(hash); entry != nullptr; entry = entry->next) {
    if (equals(entry, key, hash, extra)) return moveToFront(entry, hash);
  }
  return nullptr;
}

void HashTable::visitAll(int32_t code, void* context) {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    HashEntry* entry = buckets_[i];
    while (entry != nullptr) {
      // The next link is read first because visitEntry may delete the entry.
      HashEntry* next = entry->next;
      visitEntry(entry, code, context);
      entry = next;
    }
  }
}

HashTableIterator HashTable::iterate() { return HashTableIterator(this); }

// ---- HashTableIterator ----

HashTableIterator::HashTableIterator(const HashTable* table) : table_(table) { seekFrom(0); }

void HashTableIterator::seekFrom(int32_t bucket) {
  pending_ = nullptr;
  // Past the last bucket pending_ stays null, so hasMore answers false.
  for (bucket_ = bucket; bucket_ < table_->bucketCount_; ++bucket_) {
    pending_ = table_->buckets_[bucket_];
    if (pending_ != nullptr) return;
  }
}

HashEntry* HashTableIterator::next() {
  HashEntry* entry = pending_;
  if (entry == nullptr) return nullptr;
  pending_ = entry->next;
  // The iterator moves to the next non-empty bucket as soon as a chain ends, so hasMore is exact
  // after every next.
  if (pending_ == nullptr) seekFrom(bucket_ + 1);
  return entry;
}

// ---- StringTable ----

namespace {

// Probes with a negative length mean NUL-terminated text, as everywhere else
// in the platform, so the same key always has the same length.
WideView counted(WideView view) {
  // A negative length is replaced by the counted length, so hashing and comparing see the same
  // length as the stored String. Null text passes through for the callers to reject.
  if (view.length < 0 && view.text != nullptr) return WideView(view.text);
  return view;
}

}  // namespace

bool StringTable::equals(HashEntry* entry, const void* key, uint32_t, void*) {
  const WideView& probe = *static_cast<const WideView*>(key);
  auto* name = static_cast<String*>(entry->key);
  // Lengths are compared first, so compareWide only runs over equal counts.
  return name->charCount() == probe.length && compareWide(name->wideChars(), probe.text, probe.length) == 0;
}

uint32_t StringTable::hash(const void* key, void*) {
  const WideView& probe = *static_cast<const WideView*>(key);
  return hashChars(probe.text, probe.length);
}

void StringTable::visitEntry(HashEntry* entry, int32_t code, void* context) {
  if (code == 0) {
    dropRefOf(static_cast<RefObject*>(entry->value));
    dropRefOf(static_cast<String*>(entry->key));
  }
  // After the value and key are released, the base frees the entry itself.
  HashTable::visitEntry(entry, code, context);
}

HashEntry* StringTable::findKey(WideView key) {
  key = counted(key);
  if (key.text == nullptr) return nullptr;
  return find(hash(&key, nullptr), &key, nullptr);
}

bool StringTable::put(WideView key, RefObject* value) {
  key = counted(key);
  if (key.text != nullptr) {
    uint32_t keyHash = hash(&key, nullptr);
    HashEntry* entry = find(keyHash, &key, nullptr);
    if (entry != nullptr) {
      // Only the value changes; the stored key String is kept.
      dropRefOf(static_cast<RefObject*>(entry->value));
      entry->value = value;
      return true;
    }
    auto* name = new String(key.text, key.length);
    if (add(keyHash, name, value) != nullptr) return true;
    // When add fails, the fresh key copy is released, and the value is released below.
    name->dropRef();
  }
  dropRefOf(value);
  return false;
}

bool StringTable::putText(WideView key, const WCHAR* units, int32_t count) {
  if (key.text == nullptr) return false;
  // The key is checked first so that no String is built for a null key.
  return put(key, new String(units, count));
}

bool StringTable::getText(WideView key, TextBuffer& out, WideView defaultText) {
  HashEntry* entry = findKey(key);
  // dynamic_cast answers null for values that are not Strings, which then get the default.
  auto* text = entry != nullptr ? dynamic_cast<String*>(static_cast<RefObject*>(entry->value)) : nullptr;
  if (text != nullptr) {
    WideView value = text->wideView();
    out.appendWide(value.text, value.length);
    return true;
  }
  out.appendWide(defaultText.text, defaultText.length);
  return false;
}

// ---- parseOptionString ----

namespace {

int32_t hexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  // For example, "%4G" gives 4 * 16 + 0 = 64.
  return 0;
}

// Reads option text one character at a time, resolving "%" escapes.
class OptionReader {
 public:
  OptionReader(const WCHAR* text, int32_t length) : text_(text), end_(length) {}

  bool atEnd() const { return position_ >= end_; }
  // The raw unit at the position; the caller checks atEnd first.
  WCHAR peek() const { return text_[position_]; }
  void skip() { ++position_; }

  // Appends one character to `out`: an escape stands for the character of
  // its two hex digits; a "%" cut short by the end ends the text instead.
  void take(TextBuffer& out) {
    WCHAR c = text_[position_];
    if (c == u'%') {
      // A "%" needs two more units; a "%4" at the end fails this test and ends the text.
      if (end_ - position_ < 3) {
        position_ = end_;
        return;
      }
      // "%3D" gives 3 * 16 + 13 = 61. The decoded unit is appended directly, so an escaped "=" or
      // "|" never ends a key or value.
      c = static_cast<WCHAR>(hexDigit(text_[position_ + 1]) * 16 + hexDigit(text_[position_ + 2]));
      // Together with the increment below, this moves past all three units of the escape.
      position_ += 2;
    }
    ++position_;
    out.appendWide(&c, 1);
  }

 private:
  const WCHAR* text_;
  int32_t end_;
  int32_t position_ = 0;
};

// The key runs to "=" (consumed) or "|" (left for the value, which it ends).
void readKey(OptionReader& reader, TextBuffer& key) {
  while (!reader.atEnd()) {
    WCHAR c = reader.peek();
    // The "|" is left for readValue, which consumes it and so ends the pair with an empty value.
    if (c == u'|') return;
    if (c == u'=') {
      reader.skip();
      return;
    }
    reader.take(key);
  }
}

// The value runs to "|" (consumed) or the end.
void readValue(OptionReader& reader, TextBuffer& value) {
  while (!reader.atEnd()) {
    if (reader.peek() == u'|') {
      reader.skip();
      return;
    }
    reader.take(value);
  }
}

}  // namespace

int32_t parseOptionString(const WCHAR* text, int32_t length, StringTable& table) {
  if (text == nullptr || length <= 0) return 0;
  OptionReader reader(text, length);
  TextBuffer key;
  TextBuffer value;
  int32_t rounds = 0;
  while (!reader.atEnd()) {
    // Both buffers are reused for each pair, so they are emptied first.
    key.reset(0);
    value.reset(0);
    readKey(reader, key);
    readValue(reader, value);
    ++rounds;
    // A pair with an empty key is still counted in rounds; the table takes the new String of the
    // value.
    if (key.view().length > 0) table.put(key.view(), value.toString());
  }
  return rounds;
}

}  // namespace ixo
