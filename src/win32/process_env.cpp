/*
 * Gives the process its Win32 view of itself: a command line rebuilt from the Linux arguments,
 * module handles and file names, environment variables and exit. The command line lives in one
 * CommandLine object under its own lock. It is built on the first GetCommandLineW or
 * GetCommandLineA call, or at once by setProcessArguments. Every read or change of the C
 * environment here, and in process creation, holds environmentLock.
 */
#include "win32/process_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/clipboard.h"
#include "win32/errors.h"
#include "win32/libraries.h"
#include "win32/seams.h"
#include "win32/text_answers.h"
#include "win32/unicode.h"

extern char** environ;

namespace {

// Both texts are kept so that each of GetCommandLineW and GetCommandLineA can return a pointer
// into its own buffer. A non-empty overridden list replaces the real arguments.
struct CommandLine {
  std::mutex lock;
  std::vector<std::string> overridden;
  std::string narrow;
  std::u16string wide;
};

CommandLine& commandLine() {
  static CommandLine* instance = new CommandLine;
  return *instance;
}

std::vector<std::string> processArguments() {
  // Read with a close-on-exec descriptor, like every descriptor the process
  // opens, so that no child started meanwhile inherits it.
  std::string raw;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  // A failed open leaves raw empty, and with it the argument list.
  if (fd >= 0) {
    char block[4096];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) raw.append(block, static_cast<size_t>(got));
    close(fd);
  }
  std::vector<std::string> arguments;
  size_t start = 0;
  // Arguments are separated by NULs, and the trailing NUL of the last one ends the loop without
  // adding an empty argument: "a\0b\0" gives a and b.
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// Builds both forms under the lock; the pointers handed out stay valid until
// the arguments are replaced.
void rebuild(CommandLine& line) {
  std::vector<std::string> arguments = line.overridden.empty() ? processArguments() : line.overridden;
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Arguments are joined by single spaces after quoting: a and b c give a "b c", which
    // splitCommandLine splits back into the same two.
    if (i > 0) text += ' ';
    text += win32::quoteArgument(arguments[i]);
  }
  line.narrow = text;
  line.wide = win32::toUtf16(text);
}

// The executable's module handle: a fixed non-null value that no other
// handle takes.
HMODULE const executableModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

// The path of the executable or of a loaded library, or "" with the last
// error set.
std::string executablePath(HMODULE module) {
  // Any handle other than null and the executable's is taken as a library. libraryPath gives ""
  // for one it does not know, and that becomes ERROR_MOD_NOT_FOUND.
  if (module != nullptr && module != executableModule) {
    std::string path = win32::libraryPath(module);
    if (path.empty()) SetLastError(ERROR_MOD_NOT_FOUND);
    return path;
  }
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) {
    win32::setLastErrorFromErrno();
    return std::string();
  }
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace

namespace win32 {

std::mutex& environmentLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string environmentValue(const char* name) {
  std::lock_guard<std::mutex> guard(environmentLock());
  // The value is copied while the lock is held, because a setenv from another thread may replace
  // the text that getenv pointed at.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string userDataDirectory() {
  std::string data = environmentValue("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return data;
  std::string home = environmentValue("HOME");
  return !home.empty() && home[0] == '/' ? home + "/.local/share" : std::string();
}

std::string quoteArgument(const std::string& argument) {
  // An argument without blanks or quotes comes back unchanged. An empty one is quoted, as two
  // quote characters, so that it still counts as an argument.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    // Backslashes are held back and counted until the next character shows whether they precede a
    // quote: a"b becomes "a\"b" and x\"y becomes "x\\\"y".
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless they precede a quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

void setProcessArguments(const std::vector<std::string>& arguments) {
  CommandLine& line = commandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  // Both texts are rebuilt at once, which replaces the strings that earlier GetCommandLine
  // pointers point into.
  line.overridden = arguments;
  rebuild(line);
}

}  // namespace win32

LPWSTR GetCommandLineW() {
  if (win32::testSeams().wideNotImplemented) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  CommandLine& line = commandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  if (line.wide.empty()) rebuild(line);
  return line.wide.data();
}

LPSTR GetCommandLineA() {
  CommandLine& line = commandLine();
  std::lock_guard<std::mutex> guard(line.lock);
  if (line.narrow.empty()) rebuild(line);
  return line.narrow.data();
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  // Only a null name is answered. Any name, even the executable's own, gives null with
  // ERROR_MOD_NOT_FOUND.
  if (moduleName == nullptr) return executableModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return executableModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

void ExitProcess(UINT exitCode) {
  win32::handOverClipboard();
  _exit(static_cast<int>(exitCode));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (win32::refuseWideCall()) return 0;
  std::string path = executablePath(module);
  return path.empty() ? 0 : win32::copyTruncatedAnswer(win32::toUtf16(path), buffer, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path = executablePath(module);
  return path.empty() ? 0 : win32::copyTruncatedAnswer(path, buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::string key = win32::toUtf8(name);
  std::lock_guard<std::mutex> guard(win32::environmentLock());
  const char* value = key.empty() ? nullptr : std::getenv(key.c_str());
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return win32::copyTextAnswer(win32::toUtf16(value), buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  std::string key = win32::toUtf8(name);
  // The empty name and a name holding "=" are refused here, since a name=value entry could not
  // keep them apart.
  if (key.empty() || key.find('=') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(win32::environmentLock());
  int result = value == nullptr ? unsetenv(key.c_str()) : setenv(key.c_str(), win32::toUtf8(value).c_str(), 1);
  if (result != 0) return win32::setLastErrorFromErrno(), FALSE;
  return TRUE;
}

LPWSTR GetEnvironmentStringsW() {
  std::u16string block;
  {
    std::lock_guard<std::mutex> guard(win32::environmentLock());
    for (char** entry = environ; *entry != nullptr; ++entry) {
      block += win32::toUtf16(*entry);
      block += u'\0';
    }
  }
  // An empty environment is still ended by two NULs.
  block.append(block.empty() ? 2 : 1, u'\0');
  // The block is copied into malloc memory because FreeEnvironmentStringsW releases it with free.
  // One entry A=1 takes 4 units with its NUL, plus the final NUL, 5 in all.
  auto* copy = static_cast<LPWSTR>(std::malloc(block.size() * sizeof(WCHAR)));
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(copy, block.data(), block.size() * sizeof(WCHAR));
  return copy;
}

BOOL FreeEnvironmentStringsW(LPWSTR block) {
  std::free(block);
  return TRUE;
}
