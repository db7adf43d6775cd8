// Child processes of the stand-in over posix_spawn, and anonymous pipes.
//
// The command line is split into argv by the argument rules of the Win32 C
// runtime, the program included (see splitCommandLine). The program is
// lpApplicationName when given (a relative path is taken from the current
// directory), else the first argument, looked up on PATH when it has no
// '/'. No shell ever runs.
//
// Handles: every descriptor of the stand-in is close-on-exec, and the child
// starts with descriptors 0, 1 and 2 only. With STARTF_USESTDHANDLES they
// are the three standard handles of the STARTUPINFO, each passed when
// inheritHandles is TRUE and the handle is inheritable (CreatePipe with an
// inheritable SECURITY_ATTRIBUTES, or SetHandleInformation); a null or
// non-inheritable one gives the child /dev/null instead. Without the flag
// the child shares the parent's own 0, 1 and 2.
//
// Signals the parent ignores or catches are back to their defaults in the
// child. A waiter thread per child reaps it (no SIGCHLD handler is
// installed) and then signals the process handle and the thread handle. The
// exit code is the child's exit status; a child killed by a signal ends with
// 128 + the signal's number, except that TerminateProcess sets the code it
// was given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Both ends are close-on-exec; they are inheritable (as standard handles of
// a child) when the attributes say so. The size is advisory and ignored.
BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, SECURITY_ATTRIBUTES* attributes, DWORD size);

// The environment is a block of "name=value" texts, each ending in NUL, with
// one more NUL at the end: UTF-16 with CREATE_UNICODE_ENVIRONMENT, else
// UTF-8; null inherits the parent's. The process handle and the thread
// handle are waitable and signalled when the child has ended; the thread id
// is the process id (a Linux process's first thread). Fails with
// ERROR_FILE_NOT_FOUND for a missing program, ERROR_BAD_EXE_FORMAT for a
// file that cannot be run, ERROR_DIRECTORY for a bad working directory.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);
// The same with UTF-8 texts.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);
// STILL_ACTIVE (259) while the child runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// The Linux process id of a child started here; 0 with ERROR_INVALID_HANDLE
// for anything else. Once the process handle is signalled the child has
// been reaped, so the id names no zombie.
DWORD GetProcessId(HANDLE process);
// Kills the child (SIGKILL); it then reports exitCode. Fails with
// ERROR_ACCESS_DENIED when the child has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace win32 {

// Splits a command line by the Win32 C runtime's rules for arguments, which
// here hold for the program name (the first word) too: a Linux file name
// may hold a quote, which the runtime's program rule (quotes only group)
// could not carry. 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part; 2n + 1 backslashes before a quote
// give n backslashes and a literal quote; two quotes inside a quoted part
// give one literal quote; other backslashes are literal. Blanks are spaces
// and tabs; a blank at the start leaves the program name empty.
// quoteArgument makes the word that gives any text without NUL back.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace win32
