// libFuzzer target of the zip reader: reads the directory of the input,
// then every entry, whole and as a stream, and looks every entry up by its
// name in both forms a lookup takes (modified UTF-8 and UTF-16).
#include <cstddef>
#include <cstdint>

#include "platform/zip.h"

namespace {

// Entries that declare more than this are only streamed: a declared size is
// allowed up to 2^31 - 1 bytes, and reserving that much for every input
// would exhaust the fuzzer's memory limit rather than test the parser.
constexpr uint32_t kWholeReadLimit = 1 << 24;

void readEveryEntry(ixo::ZipArchive& archive) {
  ixo::ZipEntryIterator* iterator = archive.iterateEntries();
  if (iterator == nullptr) return;
  while (iterator->hasMore()) {
    ixo::ZipEntry* entry = iterator->next();
    archive.findEntry(ixo::ByteView(entry->name->utf8Bytes(), entry->name->byteCount(), false));
    archive.findEntry(entry->name->wideView());
    if (entry->uncompressedSize <= kWholeReadLimit) {
      ixo::ByteBuffer target;
      ixo::EventLockGuard hold(ixo::zipLock());
      archive.readEntry(entry, target);
    }
    ixo::Stream* stream = archive.openEntryStream(entry);
    if (stream == nullptr) continue;
    uint8_t buffer[4096];
    // Bounded, so that a small bomb of repeated data ends quickly.
    for (int reads = 0; reads < 1024 && stream->read(buffer, sizeof buffer) > 0; ++reads) {
    }
    stream->dropRef();
  }
  delete iterator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  auto* stream = new ixo::MemoryStream(data, static_cast<int32_t>(size));
  ixo::ZipArchive archive(stream);
  stream->dropRef();
  archive.readDirectory();
  readEveryEntry(archive);
  return 0;
}
