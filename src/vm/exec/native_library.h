// Native libraries the program loads: the list of loaded libraries in
// which library natives are bound, the search for a library by name, and
// the initialisation entries each gets.
//
// A library is found by its key name: the file name without its directory
// and its last extension, 'A' to 'Z' lower-cased (/x/Demo.DLL and demo.dll
// are both "demo"); a library of a key name already loaded is not loaded
// again. A search tries, in this order, stopping at the first that loads:
// the name as given (a bare name in the current directory, "./name": the
// system's library directories are never searched), the name in the
// launcher's program directory, in the host's working directory and in the
// host's program directory (each when there is one); a path from the root
// (starting with a separator) is tried as given only. A name holding a NUL
// names no file: every attempt fails, even when a library of its key name
// is loaded. Every failed attempt
// appends "Not found: " + its path + "\n" + the system's text + "\n" to
// the error text of the search.
//
// After loading, the library's IxoDLLInit gets a fresh interface table
// (self null) by value and its TulInitializeLibrary the address of the
// record {0, 512, 256}; both are optional. A library whose init entries
// leave an exception pending has not started: it is not recorded (its
// natives do not bind, and a later request runs its init entries again)
// and the search ends there with the exception pending. Libraries stay
// loaded until the process ends and their records are never removed; the
// first library loads install the symbol search into the native binding.
//
// Everything here runs under the VmLock: the list and the error text are
// guarded by it, and the init entries run with it held.
#pragma once
#include <cstdint>
#include <string>

#include "platform/buffer.h"
#include "platform/resource.h"
#include "platform/string.h"

namespace ixo {

struct NativeLibraryRecord {
  NativeLibraryRecord* next = nullptr;
  NativeLibrary* library = nullptr;
  std::u16string keyName;
};

struct NativeLibraries {
  // Newest first.
  NativeLibraryRecord* head = nullptr;
  // The failures of the latest search.
  TextBuffer error;
};

NativeLibraries& nativeLibraries();

// The key name of a library name or path.
std::u16string libraryKeyName(WideView name);
// Whether a library of the name's key name is loaded after the call;
// false with an exception pending when one was found that did not start.
bool findNativeLibrary(WideView name);
// Loads the library at directory joined with name (the name alone when the
// directory is empty), initialises and records it; false with the attempt
// appended to the error text, or with an exception pending when its init
// entries left one.
bool loadNativeLibrary(WideView name, WideView directory);
// The address of the symbol in the first library of the list that exports
// it, or null.
void* findLibrarySymbol(const char* symbol);

}  // namespace ixo
