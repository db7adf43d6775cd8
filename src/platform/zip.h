// Zip and jar archives, read only: the central directory is read once into
// a hash table of entries, and entry bytes are served on request, stored
// entries as they are and deflated ones through the one process-wide raw
// inflater. Plain archives only: no ZIP64 records, no data descriptors
// (sizes come from the central directory), no encryption, no multi-disk
// archives, methods 0 (stored) and 8 (deflated). CRC-32 values are kept but
// not checked.
//
// Every size and offset read from an archive is checked against the file
// and against 2^31 - 1 before anything is allocated for it. The inflated
// size of a deflated entry cannot be checked against the file, so its
// output grows with the bytes that actually arrive and a tiny entry cannot
// claim a huge block.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/hash_table.h"
#include "platform/inflater.h"
#include "platform/lock.h"
#include "platform/ref_object.h"
#include "platform/stream.h"
#include "platform/string.h"

namespace ixo {

class ZipArchive;

// One central-directory record; the fields are as stored.
class ZipEntry : public RefObject {
 public:
  ~ZipEntry() override { dropRefOf(name); }

  static constexpr uint16_t kStored = 0;
  static constexpr uint16_t kDeflated = 8;

  String* name = nullptr;  // the stored bytes, each byte one character
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t crc32 = 0;
  uint32_t dosTimeDate = 0;  // time in the low half, date in the high half
  uint16_t method = 0;
  uint32_t localHeaderOffset = 0;
  ZipArchive* archive = nullptr;  // not counted
};

// The entries by name: the key word holds the name's hash, the value a
// counted ZipEntry. Entries are added at the head of their bucket without a
// search, so of two records with one name the later is found first.
class ZipEntryTable : public HashTable {
 public:
  // count + count / 2 buckets, fixed.
  explicit ZipEntryTable(int32_t entryCount) : HashTable(entryCount + entryCount / 2) {}
  ~ZipEntryTable() override { clear(); }

  // `key` is a const ByteView* of modified UTF-8.
  bool equals(HashEntry* entry, const void* key, uint32_t hash, void* extra) override;
  uint32_t hash(const void* key, void* extra) override;
  // Code 0 releases the entry.
  void visitEntry(HashEntry* entry, int32_t code, void* context) override;

  // Takes over the caller's reference; false (the entry released) when
  // memory runs out.
  bool addEntry(ZipEntry* entry);
  ZipEntry* findName(ByteView name);
};

// Walks the entries of an archive in table order.
class ZipEntryIterator {
 public:
  explicit ZipEntryIterator(const ZipEntryTable* table) : iterator_(table) {}
  virtual ~ZipEntryIterator() = default;

  virtual bool hasMore() { return iterator_.hasMore(); }
  // The next entry (not counted), null at the end.
  virtual ZipEntry* next();

 private:
  HashTableIterator iterator_;
};

class ZipArchive {
 public:
  // Takes a reference to the stream; whoever owns the archive closes the
  // stream.
  explicit ZipArchive(SeekableStream* stream);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Reads the central directory; answers the entry count, or -1 with the
  // error set (entries read before a failure stay in the table). Runs once,
  // before the archive is shared.
  int32_t readDirectory();
  // The entry of the name (modified UTF-8, or UTF-16 converted to it), null
  // when there is none or no table; not counted, valid while the archive
  // lives.
  ZipEntry* findEntry(ByteView utf8Name);
  ZipEntry* findEntry(WideView name);
  // A new iterator over the entries (the caller deletes it); null before
  // the directory was read.
  ZipEntryIterator* iterateEntries() const;
  // Offset of the entry's data in the stream, read from its local header
  // under the stream's I/O lock; -1 with the error set.
  int32_t entryDataOffset(ZipEntry* entry);
  // Appends the entry's uncompressed bytes to the target. The caller holds
  // zipLock(), for stored entries too. False with the error set.
  bool readEntry(ZipEntry* entry, ByteBuffer& target);
  // A new stream (count 1, the caller's) of the entry's uncompressed bytes:
  // a slice of the archive's stream for a stored entry, an inflating stream
  // over the slice for a deflated one. It reads with positioned reads under
  // the stream's I/O lock and has an inflater of its own, so it needs no zip
  // lock; opening it takes the zip lock for the moment it checks the entry.
  // Null with the error set.
  Stream* openEntryStream(ZipEntry* entry);
  // Moves the stream's error into the archive's (the text when the stream
  // has none); answers -1.
  int32_t takeStreamError(const WCHAR* text);

  ErrorText error;
  ZipEntryTable* entries = nullptr;
  SeekableStream* stream;

 private:
  // The offset of the last end-of-central-directory record, searched
  // backwards from the end in blocks; -1 with the error set.
  int64_t findEndRecord();
  // Reads count central records from the directory offset; the count of
  // entries read, or -1 with the error set.
  int32_t readRecords(int32_t count, int64_t offset);
  // The entry's data offset after checking its method and that its data
  // lies inside the file; -1 with the error set.
  int32_t checkedDataOffset(ZipEntry* entry);
  // Inflates the compressed bytes of a deflated entry onto the target; the
  // target is left as it was when they do not inflate to the declared size.
  bool inflateEntry(ZipEntry* entry, const ByteBuffer& compressed, ByteBuffer& target);

  // The stream's length when the directory was read; every offset and size
  // of the archive is checked against it.
  int64_t fileLength_ = -1;
};

// The process-wide state that every reader of entry bytes shares: the zip
// lock, held around each readEntry; the raw inflater and the buffer of
// compressed bytes that deflated entries go through. Built before the entry
// by the statics table; the lock is never destroyed.
EventLock& zipLock();
Inflater& zipInflater();
ByteBuffer& zipCompressedBytes();

}  // namespace ixo
