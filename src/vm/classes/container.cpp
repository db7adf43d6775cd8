#include "vm/classes/container.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host.h"
#include "platform/mapped_file.h"
#include "vm/base/start_settings.h"
#include "vm/classes/class_arena.h"
#include "win32/dialogs.h"
#include "win32/process_env.h"
#include "win32/resource_directory.h"

namespace ixo {

namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr int64_t kLargestImage = 0x7FFFFFFF;
// Class pool header: the class count N, two table sizes and the UTF pool's
// offset; then N + 1 class slots, N + 1 name words and 255 bucket heads.
constexpr uint64_t kClassPoolHeader = 16;
constexpr uint64_t kClassPoolBuckets = 2 * 255;

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t bigEndian16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// The class pool is written in the machine's own (little-endian) order.
uint32_t littleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint32_t entryOffset(const uint8_t* image, uint32_t index) { return bigEndian32(image + kHeaderSize + 4 * index); }

// The reason the layout cannot be used, or null when every entry lies
// inside the image with its name inside the entry.
const WCHAR* layoutFault(const uint8_t* image, int64_t size) {
  if (size > kLargestImage) return u"Container is larger than 2 GB.";
  if (size < kHeaderSize + 4) return u"Container is too short.";
  uint32_t count = bigEndian32(image + 4);
  uint64_t tableEnd = kHeaderSize + 4 * (uint64_t{count} + 1);
  if (tableEnd > static_cast<uint64_t>(size)) return u"Container entry table does not fit.";
  uint64_t previous = tableEnd;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start = entryOffset(image, i);
    uint32_t end = entryOffset(image, i + 1);
    if (start < previous || end < start) return u"Container entry offsets are out of order.";
    if (end > static_cast<uint64_t>(size)) return u"Container entry lies outside the image.";
    if (end - start < 2 || bigEndian16(image + start) > end - start - 2) {
      return u"Container entry name does not fit its entry.";
    }
    previous = end;
  }
  return nullptr;
}

// True when the class pool's fixed tables and its UTF pool's offset fit the
// entry.
bool classPoolFits(ImageBytes pool) {
  if (pool.length < kClassPoolHeader) return false;
  uint64_t classes = uint64_t{littleEndian32(pool.data)} + 1;
  uint64_t utfPoolOffset = 4 + uint64_t{littleEndian32(pool.data + 12)};
  return kClassPoolHeader + 8 * classes + kClassPoolBuckets <= pool.length && utfPoolOffset <= pool.length;
}

HMODULE hostModule(bool resourceModule) {
  if (systemHost == nullptr) return nullptr;
  return resourceModule ? systemHost->resourceModule : systemHost->mainModule;
}

// Gives an image with a class pool a private, writable copy in the class
// arena and releases the owner of the original (see mapContainerFile); any
// other image stays where it is. A damaged image is left in place too, so
// that its refusal does not strand a copy in the arena, whose space is
// never given back. False when the arena has no room.
bool placeImage(const uint8_t*& image, int64_t size, RefObject*& owner) {
  win32::DirectoryEntry pool;
  if (layoutFault(image, size) != nullptr ||
      !win32::findDirectoryEntry(image, static_cast<uint32_t>(size), "_ClassPool_", pool) ||
      !classPoolFits(ImageBytes{pool.data, pool.size})) {
    return true;
  }
  uint64_t taken = 0;
  char* copy = classArena().takeSpace(static_cast<uint64_t>(size), taken);
  if (copy == nullptr) return false;
  std::memcpy(copy, image, static_cast<size_t>(size));
  image = reinterpret_cast<const uint8_t*>(copy);
  dropRefOf(owner);
  owner = nullptr;
  return true;
}

// The directory of the module's file; a null module is the executable.
bool appendModuleDirectory(HMODULE module, TextBuffer& out) {
  return getModulePathOrDirectory(module == nullptr ? GetModuleHandleW(nullptr) : module, out, true);
}

}  // namespace

// ContainerImage

// The image has the layout of a resource directory, whose reader serves the
// binary search.
ImageBytes ContainerImage::find(ByteView name, ImageBytes* utfPoolOut) const {
  win32::DirectoryEntry entry;
  std::string_view key(name.text, static_cast<size_t>(name.length));
  if (!win32::findDirectoryEntry(image, size, key, entry)) return ImageBytes{};
  if (utfPoolOut != nullptr) *utfPoolOut = utfPool;
  return ImageBytes{entry.data, entry.size};
}

// Containers

Containers::~Containers() {
  for (int32_t i = count() - 1; i >= 0; --i) dropRefOf(images_[i].owner);
}

ContainerImage* Containers::registerImage(const uint8_t* image, int64_t size, RefObject* owner) {
  int32_t index = count_.load(std::memory_order_relaxed);
  if (index == kCapacity) return error.setAndReturn(u"Too many containers are open.", nullptr);
  if (const WCHAR* fault = layoutFault(image, size)) return error.setAndReturn(fault, nullptr);
  ContainerImage record;
  record.image = image;
  record.size = static_cast<uint32_t>(size);
  record.entryCount = bigEndian32(image + 4);
  record.version = std::memcmp(image, "IXO2", 4) == 0 ? 2 : 1;
  ImageBytes pool = record.find(ByteView("_ClassPool_", 11, true), nullptr);
  if (pool.data != nullptr) {
    // The pool is read with 32-bit loads.
    if (reinterpret_cast<uintptr_t>(image) % 4 != 0) {
      std::fputs("Not 32-bit aligned!\n\r", stdout);
      std::fflush(stdout);
    }
    if (!adoptClassPool(pool)) return error.setAndReturn(u"Container class pool is damaged.", nullptr);
  } else {
    record.utfPool = record.find(ByteView("_UtfPool_", 9, true), nullptr);
  }
  containerVersion = record.version;
  record.owner = owner;
  images_[index] = record;
  // One registrant at a time: nobody else moved the count meanwhile.
  assert(count_.load(std::memory_order_relaxed) == index);
  count_.store(index + 1, std::memory_order_release);
  return &images_[index];
}

bool Containers::adoptClassPool(ImageBytes pool) {
  if (!classPoolFits(pool)) return false;
  if (classPoolBase != nullptr) {
    std::fputs("Class pool ignored: another container's class pool is in force.\n", stdout);
    std::fflush(stdout);
    return true;
  }
  classPool = pool;
  classPoolBase = pool.data;
  uint64_t classes = uint64_t{littleEndian32(pool.data)} + 1;
  packedClassTable = pool.data + kClassPoolHeader;
  packedClassChains = packedClassTable + 4 * classes;
  packedClassBuckets = packedClassChains + 4 * classes;
  globalUtfPool = pool.data + 4 + littleEndian32(pool.data + 12);
  return true;
}

ImageBytes Containers::find(ByteView name, ImageBytes* utfPool) const {
  int32_t registered = count();
  for (int32_t i = 0; i < registered; ++i) {
    ImageBytes found = images_[i].find(name, utfPool);
    if (found.data != nullptr) return found;
  }
  return ImageBytes{};
}

ContainerImage* Containers::loadContainerResource(WideView fileName, HMODULE module) {
  ResourceData* resource = findFirstResource(fileName, u"IxoFile", module);
  if (resource == nullptr) return nullptr;
  const uint8_t* image = resource->data();
  int64_t size = resource->size();
  RefObject* owner = resource;
  if (!placeImage(image, size, owner)) {
    owner->dropRef();
    return error.setAndReturn(u"No room for the container in the class arena.", nullptr);
  }
  ContainerImage* registered = registerImage(image, size, owner);
  if (registered == nullptr) dropRefOf(owner);
  return registered;
}

ContainerImage* Containers::openContainerFile(WideView path, TextBuffer* pathOut) {
  const uint8_t* image = nullptr;
  int64_t size = 0;
  RefObject* owner = nullptr;
  IoError* mapError = nullptr;
  // A file that cannot be mapped only lets the search go on.
  bool mapped = mapContainerFile(path, image, size, owner, mapError);
  dropRefOf(mapError);
  if (!mapped) return nullptr;
  ContainerImage* registered = registerImage(image, size, owner);
  if (registered == nullptr) {
    dropRefOf(owner);
    return nullptr;
  }
  if (pathOut != nullptr) pathOut->appendWide(path.text, path.length);
  return registered;
}

ContainerImage* Containers::openContainerInDirectory(WideView fileName, WideView directory, TextBuffer* pathOut) {
  TextBuffer path;
  path.appendWide(directory.text, directory.length);
  WCHAR last = directory.length > 0 ? directory.text[directory.length - 1] : 0;
  if (last != u'/' && last != u'\\') path.appendWide(u"/", 1);
  path.appendWide(fileName.text, fileName.length);
  return openContainerFile(path.view(), pathOut);
}

ContainerImage* Containers::openContainer(WideView name, bool report, TextBuffer* pathOut) {
  if (source_ == nullptr) {
    source_ = new ContainerSource(*this);
    providers_.add(source_, false);
  }
  dropRefOf(error.record);
  error.record = nullptr;
  ContainerImage* found = openContainerFile(name, pathOut);
  WideView fileName = name.subView(name.lastIndexOf(u'\\') + 1, name.length);
  if (found == nullptr) found = loadContainerResource(fileName, hostModule(true));
  if (found == nullptr) found = loadContainerResource(fileName, hostModule(false));
  for (int32_t step = 0; found == nullptr && step < 2; ++step) {
    TextBuffer directory;
    if (appendModuleDirectory(hostModule(step == 1), directory)) {
      found = openContainerInDirectory(fileName, directory.view(), step == 0 ? pathOut : nullptr);
    }
  }
  if (found == nullptr && startSettings().programDirectory != nullptr) {
    found = openContainerInDirectory(fileName, startSettings().programDirectory->wideView(), pathOut);
  }
  if (found == nullptr && report) {
    TextBuffer text;
    text.appendWide(name.text, name.length);
    if (error.record != nullptr && error.record->message != nullptr) {
      text.appendWide(u"\n", 1);
      text.appendString(error.record->message);
    }
    showMessageBox(text.view(), u"File Not Found", MB_ICONWARNING, nullptr);
  }
  return found;
}

Containers& containers() {
  static Containers* table = new Containers(resourceProviders());
  return *table;
}

bool mapContainerFile(WideView path, const uint8_t*& image, int64_t& size, RefObject*& owner, IoError*& error) {
  MappedFile* file = openMappedFile(path, error);
  if (file == nullptr) return false;
  image = static_cast<const uint8_t*>(file->data());
  size = file->length();
  owner = file;
  if (placeImage(image, size, owner)) return true;
  owner->dropRef();
  owner = nullptr;
  error = new IoError(u"No room for the container in the class arena.", -1);
  return false;
}

// ContainerSource

ResourceEntry* ContainerSource::find(WideView name, WideView) {
  Utf8Text utf8(name.text, name.length);
  return open(ByteView(utf8.bytes(), utf8.length(), true));
}

ResourceEntry* ContainerSource::open(ByteView name) {
  ImageBytes found = table_.find(name, nullptr);
  return found.data == nullptr ? nullptr : new ContainerEntry(found);
}

// ContainerEntry

const uint8_t* ContainerEntry::bytes(int32_t& length, bool& owned) {
  length = static_cast<int32_t>(bytes_.length);
  owned = false;
  return bytes_.data;
}

Stream* ContainerEntry::openStream() { return new MemoryStream(bytes_.data, static_cast<int32_t>(bytes_.length)); }

}  // namespace ixo
