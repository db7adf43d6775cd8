#include "win32/libraries.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/load_failures.h"
#include "win32/paths.h"
#include "win32/process_env.h"

namespace {

struct LoadedLibrary {
  std::string path;
  // LoadLibraryW calls not yet undone by FreeLibrary; dlopen counts alike.
  int loads = 0;
};

struct LibraryTable {
  std::mutex lock;
  std::map<void*, LoadedLibrary> byHandle;
  // Replaces the deliverable's directory for system libraries (tests).
  std::string systemDirectory;
};

LibraryTable& libraryTable() {
  static LibraryTable* table = new LibraryTable;
  return *table;
}

// The Win32 code for a failed dlopen of an existing file: a library it
// needs is missing, a function it needs is defined nowhere, or the file is
// no library at all. The loader's text is kept for the caller
// (win32/load_failures.h).
DWORD loadError() {
  const char* reason = dlerror();
  win32::recordLibraryLoadFailure(reason);
  if (reason == nullptr) return ERROR_BAD_EXE_FORMAT;
  if (std::strstr(reason, "cannot open shared object file") != nullptr) return ERROR_MOD_NOT_FOUND;
  if (std::strstr(reason, "undefined symbol") != nullptr) return ERROR_PROC_NOT_FOUND;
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

// A system library and the setting that must be present for it to load.
struct SystemLibrary {
  const char* name;
  const char* setting;
};
constexpr SystemLibrary systemLibraries[] = {{"MAPI32.DLL", "IXO_MAIL_OUTBOX"}, {"winspool.drv", "IXO_PRINTERS"}};

const SystemLibrary* findSystemLibrary(const std::string& name) {
  for (const SystemLibrary& library : systemLibraries) {
    if (strcasecmp(name.c_str(), library.name) == 0) return &library;
  }
  return nullptr;
}

// The directory of the file that holds this code: the deliverable's shared
// library, or the program itself when the stand-in is linked into it.
std::string deliverableDirectory() {
  LibraryTable& table = libraryTable();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.systemDirectory.empty()) return table.systemDirectory;
  }
  Dl_info info{};
  std::string file;
  if (dladdr(reinterpret_cast<void*>(&deliverableDirectory), &info) != 0 && info.dli_fname != nullptr) {
    file = info.dli_fname;
  }
  if (file.find('/') == std::string::npos) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    file = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
  }
  return file.substr(0, file.rfind('/'));
}

// The file a LoadLibraryW name stands for; "" when it must not load.
std::string libraryFileFor(std::string path) {
  if (path.find('/') != std::string::npos) return win32::fullPath(path);
  if (const SystemLibrary* system = findSystemLibrary(path)) {
    if (win32::environmentValue(system->setting).empty()) return "";
    return win32::fullPath(deliverableDirectory() + "/" + system->name);
  }
  // dlopen would search the system's library directories for a bare name.
  return win32::fullPath("./" + path);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  std::string full = libraryFileFor(fileName == nullptr ? std::string() : win32::linuxPath(fileName));
  win32::recordLibraryLoadFailure(nullptr);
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

void setSystemLibraryDirectory(const std::string& directory) {
  LibraryTable& table = libraryTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.systemDirectory = directory;
}

}  // namespace win32
