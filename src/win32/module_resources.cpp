/*
 * Answers the Win32 resource calls from one resource directory per module, chosen in this order: a
 * directory registered by setModuleResources in a mutex-guarded map, then the executable's own
 * weak symbols, then the symbols a loaded library exports. FindResourceW looks an entry up by its
 * key and hands out the address of that entry's 4-byte slot in the offset table, which starts 8
 * bytes into the image. LoadResource and SizeofResource turn that address back into an index and
 * read the entry again. Data is never copied, so every handle points into the image, and
 * FreeResource has nothing to release.
 */
#include "win32/module_resources.h"

#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/libraries.h"
#include "win32/process_env.h"
#include "win32/resource_directory.h"

// The executable's resource directory, when the build linked one in (the
// symbols stay null otherwise).
extern "C" {
// Both symbols are weak, so a build without a linked directory still links and they read as null,
// which linkedDirectory turns into an empty Directory.
extern const uint8_t ixoResourceDirectory[] __attribute__((weak));
extern const uint32_t ixoResourceDirectorySize __attribute__((weak));
}

namespace {

struct Directory {
  const uint8_t* image = nullptr;
  uint32_t size = 0;
};

struct Overrides {
  std::mutex lock;
  std::map<HMODULE, Directory> byModule;
};

Overrides& overrides() {
  // Allocated once and never deleted, so the table is not destroyed at exit while other code may
  // still ask for resources.
  static Overrides* instance = new Overrides;
  return *instance;
}

Directory linkedDirectory(const uint8_t* image, const uint32_t* size) {
  if (image == nullptr || size == nullptr) return Directory{};
  return Directory{image, *size};
}

// Null and GetModuleHandleW(nullptr) map to one key, so an override registered for either serves
// both.
HMODULE moduleKey(HMODULE module) { return module == nullptr ? GetModuleHandleW(nullptr) : module; }

// The resource directory of a module; empty when it has none.
Directory moduleDirectory(HMODULE module) {
  module = moduleKey(module);
  {
    Overrides& table = overrides();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.byModule.find(module);
    // A registered override takes precedence over any linked directory.
    if (found != table.byModule.end()) return found->second;
  }
  if (module == GetModuleHandleW(nullptr)) return linkedDirectory(ixoResourceDirectory, &ixoResourceDirectorySize);
  return linkedDirectory(static_cast<const uint8_t*>(win32::librarySymbol(module, "ixoResourceDirectory")),
                         static_cast<const uint32_t*>(win32::librarySymbol(module, "ixoResourceDirectorySize")));
}

// The entry that a resource handle names: the handle must point at an
// entry's slot in the offset table of the module's directory.
bool entryOfHandle(HMODULE module, HRSRC resource, win32::DirectoryEntry& out) {
  Directory directory = moduleDirectory(module);
  // Slots are 4 bytes wide and start 8 bytes in: with the image at 0x1000, handle 0x1010 gives
  // (0x1010 - 0x1008) / 4 = index 2; a handle before the table or between slots is refused.
  uintptr_t table = reinterpret_cast<uintptr_t>(directory.image) + 8;
  uintptr_t slot = reinterpret_cast<uintptr_t>(resource);
  if (directory.image == nullptr || slot < table || (slot - table) % 4 != 0) return false;
  uintptr_t index = (slot - table) / 4;
  // The bound keeps the cast to uint32_t from cutting the index; directoryEntry decides whether
  // the index names an entry.
  return index < UINT32_MAX &&
         win32::directoryEntry(directory.image, directory.size, static_cast<uint32_t>(index), out);
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  Directory directory = moduleDirectory(module);
  if (win32::directoryCount(directory.image, directory.size) == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  win32::DirectoryEntry entry;
  if (name == nullptr || type == nullptr ||
      !win32::findDirectoryEntry(directory.image, directory.size, win32::resourceKey(name, type), entry)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The multiplication is done in 64 bits; this address is exactly what entryOfHandle maps back to
  // entry.index.
  return const_cast<uint8_t*>(directory.image + 8 + 4 * uint64_t{entry.index});
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  win32::DirectoryEntry entry;
  if (!entryOfHandle(module, resource, entry)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<uint8_t*>(entry.data);
}

// LoadResource already answers the data's address, so there is nothing to lock.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  win32::DirectoryEntry entry;
  if (!entryOfHandle(module, resource, entry)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return entry.size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace win32 {

// Keys are normalised as in moduleDirectory, so null and the executable's handle name the same
// override.
void setModuleResources(HMODULE module, const uint8_t* image, uint32_t size) {
  Overrides& table = overrides();
  std::lock_guard<std::mutex> guard(table.lock);
  if (image == nullptr) {
    table.byModule.erase(moduleKey(module));
  } else {
    table.byModule[moduleKey(module)] = Directory{image, size};
  }
}

}  // namespace win32
