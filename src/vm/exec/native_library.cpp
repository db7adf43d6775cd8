#include "vm/exec/native_library.h"

#include "ixo/native_interface.h"
#include "platform/host.h"
#include "platform/native_file.h"
#include "vm/base/start_settings.h"
#include "vm/classes/native_binding.h"
#include "vm/exec/native_interface.h"
#include "vm/heap/heap.h"
#include "win32/libraries.h"

namespace ixo {

namespace {

constexpr IxoLibraryInitRecord kLibraryInitRecord = {{0, 512, 256}};

bool isSeparator(WCHAR unit) { return unit == u'/' || unit == u'\\'; }

bool hasDirectory(WideView name) {
  for (int32_t i = 0; i < name.length; ++i) {
    if (isSeparator(name.text[i])) return true;
  }
  return false;
}

WideView viewOf(String* text) { return text == nullptr ? WideView() : text->wideView(); }

// The path of an attempt. A bare name is made relative to the current
// directory explicitly, so no loader ever searches its own directories.
void attemptPath(WideView name, WideView directory, TextBuffer& path) {
  if (directory.length > 0) {
    NativeFile::appendChildPath(path, name, directory);
  } else {
    if (!hasDirectory(name)) path.appendWide(u"./", 2);
    path.appendWide(name.text, name.length);
  }
}

void appendFailure(WideView path, IoError* failure) {
  TextBuffer& error = nativeLibraries().error;
  error.appendWide(u"Not found: ", -1);
  error.appendWide(path.text, path.length);
  error.appendWide(u"\n", 1);
  String* message = failure != nullptr ? failure->message : nullptr;
  if (message != nullptr) error.appendString(message);
  error.appendWide(u"\n", 1);
}

// Runs the library's init entries; false when they left an exception
// pending, which means the library did not start.
bool runInitEntries(HMODULE module) {
  if (FARPROC entry = GetProcAddress(module, "IxoDLLInit")) {
    IxoNativeInterface table;
    fillNativeInterface(table);
    functionAs<IxoDLLInitEntry>(entry)(table);
  }
  if (FARPROC entry = GetProcAddress(module, "TulInitializeLibrary")) {
    IxoLibraryInitRecord record = kLibraryInitRecord;
    functionAs<IxoInitializeLibraryEntry>(entry)(&record);
  }
  return heap().pendingException == 0;
}

bool isLoaded(const std::u16string& keyName) {
  for (NativeLibraryRecord* record = nativeLibraries().head; record != nullptr; record = record->next) {
    if (record->keyName == keyName) return true;
  }
  return false;
}

}  // namespace

NativeLibraries& nativeLibraries() {
  static NativeLibraries* libraries = new NativeLibraries;
  return *libraries;
}

std::u16string libraryKeyName(WideView name) {
  int32_t start = name.length;
  while (start > 0 && !isSeparator(name.text[start - 1])) --start;
  std::u16string key(name.text + start, name.text + name.length);
  size_t dot = key.rfind(u'.');
  if (dot != std::u16string::npos) key.resize(dot);
  for (char16_t& unit : key) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return key;
}

bool findNativeLibrary(WideView name) {
  // A name holding a NUL names no file, whatever its key name: each attempt
  // fails.
  if (!name.holdsNul() && isLoaded(libraryKeyName(name))) return true;
  nativeLibraries().error.reset(0);
  WideView directories[] = {WideView(), viewOf(startSettings().programDirectory),
                            viewOf(systemHost != nullptr ? systemHost->workingDirectory : nullptr),
                            viewOf(systemHost != nullptr ? systemHost->programDirectory : nullptr)};
  // A path from the root names one file: it is looked for there alone.
  size_t attempts = name.length > 0 && isSeparator(name.text[0]) ? 1 : std::size(directories);
  for (size_t i = 0; i < attempts; ++i) {
    // Only the first attempt goes without a directory.
    if (i > 0 && directories[i].length == 0) continue;
    if (loadNativeLibrary(name, directories[i])) return true;
    // A library that loaded but did not start ends the search with its
    // exception.
    if (heap().pendingException != 0) return false;
  }
  return false;
}

bool loadNativeLibrary(WideView name, WideView directory) {
  TextBuffer path;
  attemptPath(name, directory, path);
  IoError* failure = nullptr;
  NativeLibrary* library = loadLibraryFile(path.view(), failure);
  if (library == nullptr) {
    appendFailure(path.view(), failure);
    dropRefOf(failure);
    return false;
  }
  // One that did not start is not recorded, so none of its natives bind
  // and the next request runs its init entries again; its module stays
  // loaded, as every library's does.
  if (!runInitEntries(library->module)) {
    library->dropRef();
    return false;
  }
  NativeLibraries& libraries = nativeLibraries();
  libraries.head = new NativeLibraryRecord{libraries.head, library, libraryKeyName(path.view())};
  nativeBinding().findLibrarySymbol = findLibrarySymbol;
  return true;
}

void* findLibrarySymbol(const char* symbol) {
  for (NativeLibraryRecord* record = nativeLibraries().head; record != nullptr; record = record->next) {
    if (void* address = win32::librarySymbol(record->library->module, symbol)) return address;
  }
  return nullptr;
}

}  // namespace ixo
