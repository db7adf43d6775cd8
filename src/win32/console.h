// Console services of the stand-in. A Linux process always has its
// descriptors, so there is no console to create: AllocConsole succeeds and
// does nothing, console output goes to the standard output handle
// (descriptor 1) and console input comes from the standard input handle
// (descriptor 0).
//
// Console control events: the terminal's interrupt key (SIGINT) is
// CTRL_C_EVENT and its quit key (SIGQUIT) is CTRL_BREAK_EVENT. Once a
// routine has been installed, both signals are caught and handed to the
// console control thread, which runs the installed routines, the last
// installed first, until one answers TRUE. When none does, the signal's
// default action ends the process, as the default routine does on Win32.
#pragma once
#include "win32/types.h"

constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;

using PHANDLER_ROUTINE = BOOL (*)(DWORD controlType);

// Always succeeds: the process's descriptors are its console.
BOOL AllocConsole();
// The console's title is recorded only: it is never written to the
// terminal, whose output is the program's standard output.
BOOL SetConsoleTitleW(LPCWSTR title);
// Copies at most size - 1 units of the title and a NUL; answers the title's
// length in units (0 for the empty title).
DWORD GetConsoleTitleW(LPWSTR title, DWORD size);
// Installs (add TRUE) or removes (add FALSE, the last installation of that
// routine) a console control routine. A null routine, or removing one that
// is not installed, fails with ERROR_INVALID_PARAMETER.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add);
// One read of the input handle: what there is, up to count bytes, with the
// line end of a terminal line. At the end of the input it succeeds with 0.
BOOL ReadConsoleA(HANDLE input, LPVOID buffer, DWORD count, DWORD* read, LPVOID inputControl);

// The C runtime's console output: writes the NUL-terminated bytes to the
// standard output handle (descriptor 1), without any buffering. 0 on
// success, -1 on failure.
int _cputs(const char* text);
