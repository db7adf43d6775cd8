/*
 * Maps the Win32 path calls onto Linux. Incoming paths become UTF-8 with '/' separators
 * (linuxPath); fullPath puts a relative path after the getcwd result and folds "." and ".." by
 * text alone. Answers are built in UTF-8 and copied out through copyTextAnswer in the caller's
 * character width. When a Linux call fails with ENOENT, setLastErrorForPath checks the parent
 * directory to choose between the two Win32 not-found errors.
 */
#include "win32/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "win32/errors.h"
#include "win32/process_env.h"
#include "win32/text_answers.h"
#include "win32/unicode.h"

namespace {

std::string slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The unused second parameter only picks the overload by character type, so the template can call
// text(full, Char()).
std::string text(std::string_view utf8, char) { return std::string(utf8); }
std::u16string text(std::string_view utf8, char16_t) { return win32::toUtf16(utf8); }

// The shared body of both GetFullPathName forms: the answer is made in
// UTF-8 and handed out in the caller's width.
template <typename Char>
DWORD fullPathAnswer(const std::string& path, Char* buffer, DWORD size, Char** filePart) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full = win32::fullPath(path);
  if (full.empty()) {
    win32::setLastErrorFromErrno();
    return 0;
  }
  auto answer = text(full, Char());
  DWORD result = win32::copyTextAnswer(answer, buffer, size);
  // filePart is only set when the result equals the answer's length: for "/home/a/b.txt" the last
  // slash is at 7, so filePart points at buffer + 8 ("b.txt"); for "/home/a/" it is null.
  if (filePart != nullptr && result == answer.size()) {
    size_t slash = answer.rfind('/');
    *filePart = slash + 1 == answer.size() ? nullptr : buffer + slash + 1;
  }
  return result;
}

}  // namespace

namespace win32 {

std::string linuxPath(LPCWSTR path) { return slashes(toUtf8(path)); }

std::string linuxPath(LPCSTR path) { return slashes(path == nullptr ? std::string() : std::string(path)); }

std::string currentDirectory() {
  std::vector<char> buffer(256);
  // The buffer doubles (256, 512, 1024, ...) while getcwd reports ERANGE; any other error returns
  // "" with errno left as getcwd set it.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::string fullPath(std::string_view path) {
  std::string joined(path);
  // An empty or relative path is put after the current directory; if that cannot be read the
  // answer is "", which callers treat as failure.
  if (joined.empty() || joined[0] != '/') {
    std::string base = currentDirectory();
    if (base.empty()) return base;
    joined = base + "/" + joined;
  }
  std::vector<std::string_view> names;
  std::string_view rest(joined);
  while (!rest.empty()) {
    size_t end = std::min(rest.find('/'), rest.size());
    std::string_view name = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // Empty names from repeated slashes and "." are dropped, and ".." at the root stays there:
    // "/a/./b/../../../c" becomes "/c".
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string full;
  for (std::string_view name : names) full.append("/").append(name);
  // A final separator (not the root itself) is kept, as a directory name
  // ending in one was given.
  if (full.empty() || (!path.empty() && path.back() == '/')) full += '/';
  return full;
}

DWORD setLastErrorForPath(int err, const std::string& path) {
  if (err == ENOENT) {
    size_t slash = path.find_last_of('/');
    // The parent is "." with no slash, "/" for "/x" and "/a" for "/a/b"; a missing or
    // non-directory parent gives ERROR_PATH_NOT_FOUND, otherwise errno is mapped as usual.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat status;
    if (stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return ERROR_PATH_NOT_FOUND;
    }
  }
  return setLastErrorFromErrno(err);
}

}  // namespace win32

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (win32::refuseWideCall()) return 0;
  return fullPathAnswer(win32::linuxPath(fileName), buffer, size, filePart);
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
  return fullPathAnswer(win32::linuxPath(fileName), buffer, size, filePart);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  if (win32::refuseWideCall()) return 0;
  std::string directory = win32::currentDirectory();
  // The comma expression sets the last error from errno, then answers 0.
  if (directory.empty()) return win32::setLastErrorFromErrno(), 0;
  return win32::copyTextAnswer(win32::toUtf16(directory), buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string directory = win32::currentDirectory();
  if (directory.empty()) return win32::setLastErrorFromErrno(), 0;
  return win32::copyTextAnswer(directory, buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  std::string target = win32::linuxPath(path);
  if (chdir(target.c_str()) == 0) return TRUE;
  // ENOTDIR means a part of the path is not a directory, reported as ERROR_DIRECTORY.
  if (errno == ENOTDIR) {
    SetLastError(ERROR_DIRECTORY);
  } else {
    win32::setLastErrorForPath(errno, target);
  }
  return FALSE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::string directory = win32::environmentValue("TMPDIR");
  // An unset or empty TMPDIR falls back to "/tmp"; a trailing '/' is added, so "/var/tmp" answers
  // "/var/tmp/".
  if (directory.empty()) directory = "/tmp";
  if (directory.back() != '/') directory += '/';
  return win32::copyTextAnswer(win32::toUtf16(directory), buffer, size);
}
