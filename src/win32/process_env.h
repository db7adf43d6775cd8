// The process's own command line, module handle, environment variables and
// exit.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

// The command line rebuilt from the process's arguments, each quoted by the
// Win32 rules where it needs it, so that splitting it again gives the same
// arguments. Null with ERROR_CALL_NOT_IMPLEMENTED when the test seam says
// wide functions are missing.
LPWSTR GetCommandLineW();
// The same command line in UTF-8.
LPSTR GetCommandLineA();
// The executable's own module (any name), or null for a name not loaded.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The path of a module's file; the executable's (from /proc/self/exe) for
// null or the executable's handle, a loaded library's full path for its
// handle, ERROR_MOD_NOT_FOUND for anything else.
// A path that does not fit is cut to size - 1 units: the answer is then size
// with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The process's environment variables, which children started without an
// environment block inherit. Names are case-sensitive, as Linux keeps them.
// An empty value answers 0 with ERROR_SUCCESS; a missing one 0 with
// ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// A copy of the environment: "name=value" texts, each ending in NUL, and one
// more NUL at the end; freed with FreeEnvironmentStringsW.
LPWSTR GetEnvironmentStringsW();
BOOL FreeEnvironmentStringsW(LPWSTR block);

// Ends the process at once: no at-exit destructors, no flushing of C output.
// The shared clipboard is handed over first (win32::handOverClipboard), so
// what the program copied outlives it.
[[noreturn]] void ExitProcess(UINT exitCode);

namespace win32 {
// Replaces the arguments the command line is built from (tests; an empty
// list returns to the process's real arguments).
void setProcessArguments(const std::vector<std::string>& arguments);
// One argument quoted by the Win32 command-line rules when it needs it.
std::string quoteArgument(const std::string& argument);
// Held by every reader and writer of the environment in the stand-in (the
// C library's setenv is not safe against concurrent readers).
std::mutex& environmentLock();
// A variable's value read under that lock; "" when it is not set.
std::string environmentValue(const char* name);
// The user's data directory: $XDG_DATA_HOME when it is an absolute path,
// else $HOME/.local/share when $HOME is one; "" when neither is. Relative
// values are ignored, as the desktop specifications say, so the registry,
// the file association and the application-data folder never land below
// whatever directory the program happens to run in. The one rule for
// every reader of that setting.
std::string userDataDirectory();
}  // namespace win32
