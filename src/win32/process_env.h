// The process's own command line, module handle and exit.
#pragma once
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
// Ends the process at once: no at-exit destructors, no flushing of C output.
[[noreturn]] void ExitProcess(UINT exitCode);

namespace win32 {
// Replaces the arguments the command line is built from (tests; an empty
// list returns to the process's real arguments).
void setProcessArguments(const std::vector<std::string>& arguments);
// One argument quoted by the Win32 command-line rules when it needs it.
std::string quoteArgument(const std::string& argument);
}  // namespace win32
