// Libraries of the stand-in over dlopen. A library is a shared object under
// the file name it is asked for: ".dll" stays part of the name, and a bare
// name (no directory) is looked for in the current directory only, as
// "./name". Its module handle is the dlopen handle; the stand-in keeps the
// handles it gave out, so a handle that is not a loaded library fails
// instead of reaching dlsym. Loading a library twice answers the same
// handle and needs two FreeLibrary calls, as in Win32.
//
// System libraries are the exception to the bare-name rule: the bare name
// of one (any case) is looked for only beside the running deliverable (the
// file that holds the stand-in), never in the current directory, and only
// while its setting is present. The one system library is the mail library
// "MAPI32.DLL", present while IXO_MAIL_OUTBOX is set; without the setting
// its load fails with ERROR_MOD_NOT_FOUND.
#pragma once
#include <string>

#include "win32/types.h"

using FARPROC = intptr_t (*)();

// Null with ERROR_MOD_NOT_FOUND when the file is missing (or a library it
// needs is), ERROR_PROC_NOT_FOUND when a symbol it needs is defined
// nowhere, ERROR_BAD_EXE_FORMAT when it is no library.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Null with ERROR_PROC_NOT_FOUND when the library exports no such symbol,
// ERROR_INVALID_HANDLE when the module is no loaded library.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

namespace win32 {
// The full path a loaded library was loaded from; "" when the module is
// no loaded library.
std::string libraryPath(HMODULE module);
// The address of a symbol of a loaded library; null when the module is no
// loaded library or has no such symbol.
void* librarySymbol(HMODULE module, const char* name);
// Tests: the directory system libraries are looked for in instead of the
// deliverable's own; "" goes back to the deliverable's.
void setSystemLibraryDirectory(const std::string& directory);
}  // namespace win32
