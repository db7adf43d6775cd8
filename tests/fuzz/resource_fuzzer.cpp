// libFuzzer target of resource directories and appended data. The input is
// read three ways:
//   - as a resource directory: every entry it lists, looked up again by
//     its name, and a few fixed names;
//   - as the executable's module resources: every listed entry searched by
//     type and name through FindResourceW and getResources;
//   - as a file with data appended to it: the walk backwards over its
//     blocks, and each block's directory as above, searched through
//     AppendedPayloads::find.
// The file is a memory file rewritten for every input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "platform/string.h"
#include "win32/module_resources.h"
#include "win32/resource_directory.h"
#include "win32/unicode.h"

namespace {

constexpr const char* kFixedKeys[] = {"", "IXOFILE/IXO.IXO", "ZIP/IXO-CLASSES.ZIP", "\xff"};

volatile uint32_t byteSink;

// Reads every byte, so that an entry reaching outside the input faults
// under the address sanitizer.
void touch(const void* bytes, uint32_t length) {
  auto* at = static_cast<const uint8_t*>(bytes);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = sum * 31 + at[i];
  byteSink = sum;
}

// The entry's name field without its trailing NULs: the key it is found by.
std::string keyOf(const win32::DirectoryEntry& entry) {
  uint32_t length = entry.nameLength;
  while (length > 0 && entry.name[length - 1] == 0) --length;
  return std::string(reinterpret_cast<const char*>(entry.name), length);
}

// Every listed entry, read and found again by its key; answers the keys.
std::vector<std::string> walkDirectory(const uint8_t* image, uint32_t size) {
  std::vector<std::string> keys;
  uint32_t count = win32::directoryCount(image, size);
  for (uint32_t i = 0; i < count; ++i) {
    win32::DirectoryEntry entry;
    if (!win32::directoryEntry(image, size, i, entry)) continue;
    touch(entry.data, entry.size);
    keys.push_back(keyOf(entry));
    win32::findDirectoryEntry(image, size, keys.back(), entry);
  }
  for (const char* key : kFixedKeys) {
    win32::DirectoryEntry entry;
    win32::findDirectoryEntry(image, size, key, entry);
  }
  return keys;
}

// A key "TYPE/NAME" as the name and type a caller asks for; a key without
// '/' is a name without a type.
struct NameAndType {
  explicit NameAndType(const std::string& key) {
    size_t slash = key.find('/');
    name = win32::toUtf16(slash == std::string::npos ? key : key.substr(slash + 1));
    if (slash != std::string::npos) type = win32::toUtf16(key.substr(0, slash));
  }
  const WCHAR* typeOrNull() const { return type.empty() ? nullptr : type.c_str(); }

  std::u16string name;
  std::u16string type;
};

void searchModuleResources(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    NameAndType wanted(key);
    HRSRC resource = FindResourceW(nullptr, wanted.name.c_str(), wanted.typeOrNull());
    if (resource != nullptr) touch(LockResource(LoadResource(nullptr, resource)), SizeofResource(nullptr, resource));
    ixo::RefVector found;
    ixo::getResources(ixo::WideView(wanted.name.c_str()), ixo::WideView(wanted.typeOrNull()), nullptr, found);
    for (int32_t i = 0; i < found.length; ++i) {
      auto* data = static_cast<ixo::ResourceData*>(found.items()[i]);
      touch(data->data(), static_cast<uint32_t>(data->size()));
    }
  }
}

void searchAppendedBlocks(ixo::AppendedPayloads& payloads) {
  payloads.loadAll();
  for (const ixo::AppendedPayloads::Block* block = payloads.first(); block != nullptr; block = block->next) {
    for (const std::string& key : walkDirectory(block->payload, block->length)) {
      NameAndType wanted(key);
      ixo::AppendedResource* resource =
          payloads.find(*block, ixo::WideView(wanted.name.c_str()), ixo::WideView(wanted.typeOrNull()));
      if (resource == nullptr) continue;
      touch(resource->data(), static_cast<uint32_t>(resource->size()));
      resource->dropRef();
    }
  }
}

// The memory file that holds the input, by a path the file layer opens.
class InputFile {
 public:
  InputFile() : descriptor_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (descriptor_ < 0) std::abort();
    path_ = win32::toUtf16("/proc/self/fd/" + std::to_string(descriptor_));
  }

  void write(const uint8_t* data, size_t size) {
    if (ftruncate(descriptor_, 0) != 0 || pwrite(descriptor_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::abort();
    }
  }
  const std::u16string& path() const { return path_; }

 private:
  int descriptor_;
  std::u16string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  auto length = static_cast<uint32_t>(size);
  std::vector<std::string> keys = walkDirectory(data, length);
  win32::setModuleResources(nullptr, data, length);
  searchModuleResources(keys);
  win32::setModuleResources(nullptr, nullptr, 0);
  static InputFile* file = new InputFile;
  file->write(data, size);
  ixo::AppendedPayloads payloads(ixo::WideView(file->path().c_str()));
  searchAppendedBlocks(payloads);
  return 0;
}
