// The functions the stand-in calls in system libraries that most programs
// never need (the registry's SQLite, the locale services' ICU, the drawing
// code's cairo, FreeType and fontconfig, the JPEG decoder's libjpeg). Those libraries are not linked:
// each function is a small stub of its own name that, on its first call,
// opens the library (dlopen) and looks the function up (dlsym), and from
// then on jumps straight to it. A program that never draws, reads the
// registry or asks for locale data thus never maps those libraries and the
// twenty-odd libraries they pull in, which makes start-up much cheaper.
// Xlib and its rendering extension are loaded the same way: a program run
// without a display never maps them.
//
// Callers use the libraries' own headers and call the functions by their
// names; only this module knows they are loaded late. A library or function
// that cannot be found ends the process with status 127 and a message, as
// the dynamic loader does for a library missing at start.
#pragma once

#include <span>

namespace win32 {

// The late-loaded libraries; each is opened once, by its file name.
enum class ImportLibrary : int {
  kSqlite = 0,
  kIcu = 1,
  kCairo = 2,
  kFreeType = 3,
  kFontconfig = 4,
  kJpeg = 5,
  kX11 = 6,
  kXrender = 7
};

struct ImportedFunction {
  ImportLibrary library;
  const char* name;
};

// Every function with a stub, in the order they are declared.
std::span<const ImportedFunction> importedFunctions();

// The file name of a library, and the address of one of its functions
// (opening the library if need be); null when either cannot be found.
const char* importLibraryFile(ImportLibrary library);
void* findImport(ImportLibrary library, const char* name);

}  // namespace win32
