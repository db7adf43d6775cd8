#include "win32/process_env.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/unicode.h"

namespace {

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
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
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
    if (i > 0) text += ' ';
    text += win32::quoteArgument(arguments[i]);
  }
  line.narrow = text;
  line.wide = win32::toUtf16(text);
}

// The executable's module handle: a fixed non-null value that no other
// handle takes.
HMODULE const executableModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

}  // namespace

namespace win32 {

std::string quoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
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
  if (moduleName == nullptr) return executableModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return executableModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

void ExitProcess(UINT exitCode) { _exit(static_cast<int>(exitCode)); }
