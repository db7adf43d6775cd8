#include "platform/zip.h"

#include <algorithm>

namespace ixo {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr int32_t kEndRecordSize = 22;
constexpr int32_t kCentralRecordSize = 46;
constexpr int32_t kLocalHeaderSize = 30;
// The tail of the file is searched for the end record in blocks of this
// size; neighbouring blocks overlap by three bytes, so a signature that
// straddles two blocks is still seen.
constexpr int32_t kScanBlock = 4096;
constexpr int64_t kMaxSize = INT32_MAX;
// The first output room of a deflated entry: this much plus this ratio
// times its compressed size, which covers ordinary class files in one step.
constexpr int64_t kFirstInflateRoom = 64 * 1024;
constexpr int64_t kTypicalRatio = 4;

uint32_t le16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }
uint32_t le32(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Reserves `size` more bytes at the end of the buffer; false when its length
// would pass 2^31 - 1 or memory runs out.
bool reserveMore(ByteBuffer& buffer, uint32_t size) {
  if (size == 0) return true;
  if (buffer.length + static_cast<int64_t>(size) > kMaxSize) return false;
  return buffer.reserve(static_cast<uint32_t>(buffer.length) + size) != nullptr;
}

}  // namespace

// ---- ZipEntryTable ----

bool ZipEntryTable::equals(HashEntry* entry, const void* key, uint32_t hash, void*) {
  const auto& probe = *static_cast<const ByteView*>(key);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry->key)) == hash &&
         static_cast<ZipEntry*>(entry->value)->name->equalsUtf8(probe.text, probe.length);
}

uint32_t ZipEntryTable::hash(const void* key, void*) {
  const auto& probe = *static_cast<const ByteView*>(key);
  return hashBytes(probe.text, probe.length);
}

void ZipEntryTable::visitEntry(HashEntry* entry, int32_t code, void* context) {
  if (code == 0) dropRefOf(static_cast<ZipEntry*>(entry->value));
  HashTable::visitEntry(entry, code, context);
}

bool ZipEntryTable::addEntry(ZipEntry* entry) {
  uint32_t nameHash = hashBytes(entry->name->utf8Bytes(), entry->name->byteCount());
  if (add(nameHash, reinterpret_cast<void*>(static_cast<uintptr_t>(nameHash)), entry) != nullptr) return true;
  entry->dropRef();
  return false;
}

ZipEntry* ZipEntryTable::findName(ByteView name) {
  HashEntry* found = find(hash(&name, nullptr), &name, nullptr);
  return found != nullptr ? static_cast<ZipEntry*>(found->value) : nullptr;
}

// ---- ZipEntryIterator ----

ZipEntry* ZipEntryIterator::next() {
  HashEntry* entry = iterator_.next();
  return entry != nullptr ? static_cast<ZipEntry*>(entry->value) : nullptr;
}

// ---- ZipArchive ----

ZipArchive::ZipArchive(SeekableStream* stream) : stream(stream) { stream->addRef(); }

ZipArchive::~ZipArchive() {
  delete entries;
  stream->dropRef();
}

int32_t ZipArchive::takeStreamError(const WCHAR* text) {
  error.setRecord(stream->error.take(text));
  return -1;
}

int64_t ZipArchive::findEndRecord() {
  uint8_t block[kScanBlock];
  // The last record in the file wins: candidates are tried from the highest
  // offset that leaves room for a whole record down to 0, over the whole
  // file: nothing bounds what may follow the record.
  for (int64_t high = fileLength_ - kEndRecordSize; high >= 0;) {
    int64_t low = std::max<int64_t>(0, high - (kScanBlock - 4));
    auto count = static_cast<int32_t>(high - low + 4);
    if (!stream->seek(low)) return takeStreamError(u"");
    if (stream->readFully(block, count) != count) return error.setAndReturn(u"", -1);
    for (int64_t p = high; p >= low; --p) {
      if (le32(block + (p - low)) == kEndSignature) return p;
    }
    high = low - 1;
  }
  return error.setAndReturn(u"", -1);
}

int32_t ZipArchive::readDirectory() {
  fileLength_ = stream->length();
  int64_t endOffset = findEndRecord();
  if (endOffset < 0) return -1;
  uint8_t record[kEndRecordSize];
  if (!stream->seek(endOffset)) return takeStreamError(u"");
  if (stream->readFully(record, kEndRecordSize) != kEndRecordSize) return error.setAndReturn(u"", -1);
  auto count = static_cast<int32_t>(le16(record + 10));
  int64_t directorySize = le32(record + 12);
  int64_t directoryOffset = le32(record + 16);
  // Checked before the table is made for the count: the directory, with
  // room for every record's fixed part, must lie inside the file.
  int64_t room = fileLength_ - directoryOffset;
  if (directoryOffset > kMaxSize || directorySize > kMaxSize || room < directorySize ||
      room < static_cast<int64_t>(count) * kCentralRecordSize) {
    return error.setAndReturn(u"Central directory lies outside the archive.", -1);
  }
  delete entries;
  entries = new ZipEntryTable(count);
  if (!stream->seek(directoryOffset)) return takeStreamError(u"");
  return readRecords(count, directoryOffset);
}

int32_t ZipArchive::readRecords(int32_t count, int64_t offset) {
  uint8_t header[kCentralRecordSize];
  ByteBuffer name;
  for (int32_t i = 0; i < count; ++i) {
    if (stream->readFully(header, kCentralRecordSize) != kCentralRecordSize) return error.setAndReturn(u"", -1);
    if (le32(header) != kCentralSignature) return error.setAndReturn(u"Wrong Central Directory signature", -1);
    auto nameLength = static_cast<int32_t>(le16(header + 28));
    int64_t next = offset + kCentralRecordSize + nameLength + le16(header + 30) + le16(header + 32);
    if (next > fileLength_) {
      return error.setAndReturn(u"Central directory record runs past the end of the archive.", -1);
    }
    if (!reserveMore(name, static_cast<uint32_t>(nameLength)) ||
        stream->readFully(name.bytes(), nameLength) != nameLength) {
      return error.setAndReturn(u"", -1);
    }
    auto* entry = new ZipEntry;
    entry->name = new String(reinterpret_cast<const char*>(name.bytes()), nameLength);
    entry->method = static_cast<uint16_t>(le16(header + 10));
    entry->dosTimeDate = le32(header + 12);
    entry->crc32 = le32(header + 16);
    entry->compressedSize = le32(header + 20);
    entry->uncompressedSize = le32(header + 24);
    entry->localHeaderOffset = le32(header + 42);
    entry->archive = this;
    entries->addEntry(entry);
    // Steps over the extra field and the comment.
    offset = next;
    if (!stream->seek(offset)) return takeStreamError(u"");
  }
  return count;
}

ZipEntry* ZipArchive::findEntry(ByteView utf8Name) {
  if (entries == nullptr) return nullptr;
  return entries->findName(utf8Name);
}

ZipEntry* ZipArchive::findEntry(WideView name) {
  if (name.text == nullptr) return nullptr;
  Utf8Text utf8(name.text, name.length);
  return findEntry(ByteView(utf8.bytes(), utf8.length(), true));
}

ZipEntryIterator* ZipArchive::iterateEntries() const {
  return entries != nullptr ? new ZipEntryIterator(entries) : nullptr;
}

int32_t ZipArchive::entryDataOffset(ZipEntry* entry) {
  uint8_t header[kLocalHeaderSize];
  int64_t headerOffset = entry->localHeaderOffset;
  if (headerOffset > fileLength_ - kLocalHeaderSize) {
    return error.setAndReturn(u"Local header lies outside the archive.", -1);
  }
  if (stream->readAt(headerOffset, header, kLocalHeaderSize) != kLocalHeaderSize ||
      le32(header) != kLocalSignature) {
    return error.setAndReturn(u"Wrong Local header signature.", -1);
  }
  if (le16(header + 8) != entry->method) return error.setAndReturn(u"Compression mismatch.", -1);
  // The local extra field may differ in length from the central one.
  int64_t dataOffset = headerOffset + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
  if (dataOffset > kMaxSize) return error.setAndReturn(u"Local header lies outside the archive.", -1);
  return static_cast<int32_t>(dataOffset);
}

int32_t ZipArchive::checkedDataOffset(ZipEntry* entry) {
  if (entry->method != ZipEntry::kStored && entry->method != ZipEntry::kDeflated) {
    return error.setAndReturn(u"Unknown Compression Method", -1);
  }
  int32_t offset = entryDataOffset(entry);
  if (offset < 0) return error.setAndReturn(u"Could not get start of entry.", -1);
  if (entry->compressedSize > fileLength_ - offset) {
    return error.setAndReturn(u"Entry data runs past the end of the archive.", -1);
  }
  return offset;
}

Stream* ZipArchive::openEntryStream(ZipEntry* entry) {
  int32_t offset;
  {
    // The check may record a failure in the archive's error slot, which
    // readEntry writes under the zip lock as well.
    EventLockGuard guard(zipLock());
    offset = checkedDataOffset(entry);
  }
  if (offset < 0) return nullptr;
  SliceStream* slice = stream->openSlice(offset, entry->compressedSize);
  if (entry->method == ZipEntry::kStored) return slice;
  auto* inflating = new InflaterInputStream(slice, true);
  slice->dropRef();
  return inflating;
}

bool ZipArchive::readEntry(ZipEntry* entry, ByteBuffer& target) {
  // Sizes are checked before anything is reserved for them.
  int32_t offset = checkedDataOffset(entry);
  if (offset < 0) return false;
  bool stored = entry->method == ZipEntry::kStored;
  if (!stored && entry->uncompressedSize > kMaxSize) return error.setAndReturn(u"Entry too large.", false);
  ByteBuffer& source = stored ? target : zipCompressedBytes();
  if (!stored) source.length = 0;
  uint32_t size = entry->compressedSize;
  if (!reserveMore(source, size)) return error.setAndReturn(u"Entry too large.", false);
  auto count = static_cast<int32_t>(size);
  if (stream->readAt(offset, source.bytes() + source.length, count) != count) {
    return error.setAndReturn(u"Could not read the entire entry.", false);
  }
  source.length += count;
  return stored || inflateEntry(entry, source, target);
}

bool ZipArchive::inflateEntry(ZipEntry* entry, const ByteBuffer& compressed, ByteBuffer& target) {
  Inflater& inflater = zipInflater();
  inflater.reset(true);
  inflater.stream.next_in = compressed.bytes();
  inflater.stream.avail_in = static_cast<uInt>(compressed.length);
  // The declared size is only the archive's claim, so room is added as the
  // bytes arrive: the first step gets what the compressed bytes plausibly
  // hold, each later one doubles what has arrived, none passes the claim.
  int32_t start = target.length;
  int64_t expected = entry->uncompressedSize;
  int64_t produced = 0;
  int64_t firstRoom = kFirstInflateRoom + kTypicalRatio * int64_t{compressed.length};
  while (produced < expected) {
    auto room = static_cast<int32_t>(std::min(expected - produced, std::max(produced, firstRoom)));
    if (!reserveMore(target, static_cast<uint32_t>(room))) {
      target.length = start;
      return error.setAndReturn(u"Entry too large.", false);
    }
    int32_t got = inflater.inflate(target.bytes() + target.length, room);
    target.length += got;
    produced += got;
    // All the input is given at once, so room left over means the data
    // ended, failed or wants a dictionary: no later call adds bytes.
    if (got < room) break;
  }
  if (produced != expected) {
    target.length = start;
    return error.setAndReturn(u"Did not inflate to the correct length.", false);
  }
  return true;
}

// ---- process-wide state ----

EventLock& zipLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

Inflater& zipInflater() {
  static Inflater inflater(true);
  return inflater;
}

ByteBuffer& zipCompressedBytes() {
  static ByteBuffer buffer;
  return buffer;
}

}  // namespace ixo
