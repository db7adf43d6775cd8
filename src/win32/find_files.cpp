/*
 * Lists directory entries that match a Win32 wildcard pattern, behind handles in the handle table.
 * FindFirstFileW splits the path into a directory and a last-name pattern. A pattern without
 * wildcards is answered by one status lookup; any other opens the directory and wraps the stream
 * in a FindObject. FindNextFileW pulls further entries from that object through next, which
 * filters names with matchesWildcard, and FindClose releases the handle, whose object's destructor
 * closes the stream.
 */
#include "win32/find_files.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/handle_table.h"
#include "win32/paths.h"
#include "win32/text_compare.h"
#include "win32/unicode.h"

namespace {

// Lower case as CharLowerBuffW gives it.
char16_t fold(char16_t c) {
  CharLowerBuffW(&c, 1);
  return c;
}

// '*' and '?' matching, going back to the last star on a mismatch.
bool glob(std::u16string_view name, std::u16string_view pattern) {
  // starP and starN record the last star seen and the name position it was tried from, so a
  // mismatch can retry with that star taking one more character; npos means no star yet.
  size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      // For example, name "ab.c" against "*.c": the star first takes nothing and 'a' fails against
      // '.', so the star takes "a", then "ab", after which '.' and 'c' match and the pattern is
      // used up.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

class FindObject : public win32::KernelObject {
 public:
  FindObject(std::string directory, std::u16string pattern, DIR* stream)
      : directory_(std::move(directory)), pattern_(std::move(pattern)), stream_(stream) {}
  ~FindObject() override {
    if (stream_ != nullptr) closedir(stream_);
  }
  FindObject(const FindObject&) = delete;
  FindObject& operator=(const FindObject&) = delete;

  // The next matching entry whose status can be read (an entry removed
  // meanwhile, or a dangling link, is passed over).
  bool next(WIN32_FIND_DATAW& data);

 private:
  std::mutex lock_;
  std::string directory_;
  std::u16string pattern_;
  DIR* stream_;
};

void fill(WIN32_FIND_DATAW& data, const win32::FileStatus& status, std::u16string_view name) {
  data = WIN32_FIND_DATAW{};
  win32::copyStatus(status, data);
  // At most MAX_PATH - 1 units go into the zeroed record, so a longer name is cut short and
  // cFileName keeps a terminating zero.
  size_t units = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy(name.begin(), name.begin() + units, data.cFileName);
}

bool FindObject::next(WIN32_FIND_DATAW& data) {
  std::lock_guard<std::mutex> guard(lock_);
  while (stream_ != nullptr) {
    dirent* entry = readdir(stream_);
    if (entry == nullptr) break;
    std::u16string name = win32::toUtf16(entry->d_name);
    win32::FileStatus status;
    // Each entry is matched by its UTF-16 name, then looked up by its Linux name under the search
    // directory; an entry whose status fails is skipped and reading goes on.
    if (win32::matchesWildcard(name, pattern_) && win32::statusOfPath(directory_ + "/" + entry->d_name, status)) {
      fill(data, status, name);
      return true;
    }
  }
  return false;
}

bool hasWildcards(std::u16string_view pattern) { return pattern.find_first_of(u"*?") != std::u16string_view::npos; }

HANDLE findOneFile(const std::string& path, std::u16string_view name, WIN32_FIND_DATAW* data) {
  win32::FileStatus status;
  if (!win32::statusOfPath(path, status)) {
    win32::setLastErrorForPath(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  // A search for one named file gets a FindObject with no stream, so the first FindNextFileW on it
  // finds nothing and fails with ERROR_NO_MORE_FILES.
  HANDLE handle = win32::registerHandle(std::make_shared<FindObject>(std::string(), std::u16string(), nullptr));
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  fill(*data, status, name);
  return handle;
}

}  // namespace

namespace win32 {

bool matchesWildcard(std::u16string_view name, std::u16string_view pattern) {
  // A trailing ".*" is also tried as absent: "readme" fails "*.*" for want of a dot, then matches
  // "*".
  if (glob(name, pattern)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
         glob(name, pattern.substr(0, pattern.size() - 2));
}

}  // namespace win32

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  std::string path = win32::linuxPath(pattern);
  if (data == nullptr || path.empty()) {
    SetLastError(data == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::u16string namePattern = win32::toUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!hasWildcards(namePattern)) return findOneFile(path, namePattern, data);
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32::errorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>(directory, namePattern, stream);
  // The first match is found before any handle is registered, so a search with no match takes no
  // handle; the FindObject is freed here and its stream closed.
  if (!find->next(*data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = win32::registerHandle(find);
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  auto object = win32::lookupHandleAs<FindObject>(find);
  if (object == nullptr) return FALSE;
  if (data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!object->next(*data)) return SetLastError(ERROR_NO_MORE_FILES), FALSE;
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Only search handles are closed here; a handle of another kind fails the lookup and is left
  // open.
  if (win32::lookupHandleAs<FindObject>(find) == nullptr) return FALSE;
  return CloseHandle(find);
}
