// libFuzzer target of container images: the input is checked and
// registered as an image; when it is accepted, every entry it lists and a
// few fixed names are looked up through the table and through the
// container source that serves entries as resources (reading each found
// entry whole and as a stream), and the strings of its UTF pool are read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/resource.h"
#include "platform/stream.h"
#include "vm/classes/class_record.h"
#include "vm/classes/container.h"
#include "win32/resource_directory.h"

namespace {

constexpr const char* kFixedNames[] = {"", "_ClassPool_", "_UtfPool_", "java/lang/Object.class", "StartIxo.run"};

volatile uint32_t byteSink;

// Reads every byte, so that an entry reaching outside the input faults
// under the address sanitizer.
void touch(const uint8_t* bytes, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = sum * 31 + bytes[i];
  byteSink = sum;
}

void readEntry(ixo::ResourceEntry* entry) {
  int32_t length = 0;
  bool owned = false;
  const uint8_t* bytes = entry->bytes(length, owned);
  if (bytes != nullptr) touch(bytes, static_cast<uint32_t>(length));
  if (owned) std::free(const_cast<uint8_t*>(bytes));
  ixo::Stream* stream = entry->openStream();
  if (stream == nullptr) return;
  uint8_t buffer[4096];
  while (stream->read(buffer, sizeof buffer) > 0) {
  }
  stream->dropRef();
}

void lookUp(const ixo::Containers& table, ixo::ContainerSource& source, ixo::ByteView name) {
  ixo::ImageBytes utfPool;
  ixo::ImageBytes found = table.find(name, &utfPool);
  if (found.data != nullptr) touch(found.data, found.length);
  if (ixo::ResourceEntry* entry = source.open(name)) {
    readEntry(entry);
    entry->dropRef();
  }
}

// The name field of a directory entry without its trailing NULs.
ixo::ByteView entryName(const win32::DirectoryEntry& entry) {
  uint32_t length = entry.nameLength;
  while (length > 0 && entry.name[length - 1] == 0) --length;
  return ixo::ByteView(reinterpret_cast<const char*>(entry.name), static_cast<int32_t>(length), false);
}

void readUtfPool(ixo::ImageBytes pool) {
  for (uint32_t i = 0; uint64_t{i} * 4 < pool.length; ++i) ixo::utfPoolText(pool, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  ixo::ResourceProviders providers;
  ixo::Containers table(providers);
  const ixo::ContainerImage* image = table.registerImage(data, static_cast<int64_t>(size), nullptr);
  if (image == nullptr) return 0;
  auto* source = new ixo::ContainerSource(table);
  for (uint32_t i = 0; i < image->entryCount; ++i) {
    win32::DirectoryEntry entry;
    if (win32::directoryEntry(image->image, image->size, i, entry)) lookUp(table, *source, entryName(entry));
  }
  for (const char* name : kFixedNames) lookUp(table, *source, ixo::ByteView(name));
  readUtfPool(image->utfPool);
  source->dropRef();
  return 0;
}
