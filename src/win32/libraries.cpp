#include "win32/libraries.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/paths.h"

namespace {

struct LoadedLibrary {
  std::string path;
  // LoadLibraryW calls not yet undone by FreeLibrary; dlopen counts alike.
  int loads = 0;
};

struct LibraryTable {
  std::mutex lock;
  std::map<void*, LoadedLibrary> byHandle;
};

LibraryTable& libraryTable() {
  static LibraryTable* table = new LibraryTable;
  return *table;
}

// The Win32 code for a failed dlopen of an existing file: a library it
// needs is missing, or the file is no library at all.
DWORD loadError() {
  const char* reason = dlerror();
  if (reason != nullptr && std::strstr(reason, "cannot open shared object file") != nullptr) {
    return ERROR_MOD_NOT_FOUND;
  }
  return ERROR_BAD_EXE_FORMAT;
}

// The address of a symbol of a loaded library, or null; `loaded` tells
// whether the module is a loaded library at all.
void* findSymbol(HMODULE module, const char* name, bool& loaded) {
  LibraryTable& table = libraryTable();
  std::lock_guard<std::mutex> guard(table.lock);
  loaded = table.byHandle.count(module) != 0;
  return loaded && name != nullptr ? dlsym(module, name) : nullptr;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  std::string path = fileName == nullptr ? std::string() : win32::linuxPath(fileName);
  // dlopen would search the system's library directories for a bare name.
  if (path.find('/') == std::string::npos) path = "./" + path;
  std::string full = win32::fullPath(path);
  struct stat status;
  if (full.empty() || stat(full.c_str(), &status) != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(loadError());
    return nullptr;
  }
  LibraryTable& table = libraryTable();
  std::lock_guard<std::mutex> guard(table.lock);
  LoadedLibrary& library = table.byHandle[handle];
  if (library.loads++ == 0) library.path = full;
  return handle;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  bool loaded;
  void* symbol = findSymbol(module, name, loaded);
  if (symbol == nullptr) SetLastError(loaded ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  LibraryTable& table = libraryTable();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.byHandle.find(module);
    if (found == table.byHandle.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--found->second.loads == 0) table.byHandle.erase(found);
  }
  // Outside the lock: the library's own finalisers may call back in.
  dlclose(module);
  return TRUE;
}

namespace win32 {

std::string libraryPath(HMODULE module) {
  LibraryTable& table = libraryTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byHandle.find(module);
  return found == table.byHandle.end() ? std::string() : found->second.path;
}

void* librarySymbol(HMODULE module, const char* name) {
  bool loaded;
  return findSymbol(module, name, loaded);
}

}  // namespace win32
