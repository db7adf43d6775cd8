/*
 * Carries out ShellExecuteExW, a small per-thread COM with one shell-link class, special-folder
 * lookup and a change notification that does nothing. ShellExecuteExW checks the verb, then
 * planStart either runs an executable directly or hands the file or URL to the opener program.
 * CreateProcessW starts the result, and failShellExecute turns failures into hInstApp codes. The
 * opener name sits in a mutex-guarded object: setShellOpener replaces it and openerProgram copies
 * it out. CoCreateInstance needs an earlier CoInitialize on the same thread and returns a
 * ShellLinkObject, whose setters fill a ShellLinkData that Save writes.
 */
#include "win32/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/paths.h"
#include "win32/process_env.h"
#include "win32/processes.h"
#include "win32/shell_link.h"
#include "win32/unicode.h"

namespace {

// ---- Opening files ----

struct ShellOpener {
  std::mutex lock;
  std::string program = "xdg-open";
};

ShellOpener& shellOpener() {
  // Never destroyed, so calls made during static destruction still find it.
  static ShellOpener* opener = new ShellOpener;
  return *opener;
}

std::string openerProgram() {
  ShellOpener& opener = shellOpener();
  std::lock_guard<std::mutex> guard(opener.lock);
  // Returns a copy, so a concurrent setShellOpener cannot change the name while the caller uses
  // it.
  return opener.program;
}

bool isOpenVerb(LPCWSTR verb) {
  // A null or empty verb means the default verb, open.
  if (verb == nullptr || *verb == 0) return true;
  std::u16string text(verb);
  // The length is checked first; only ASCII letters are lowered, so "OPEN" matches but any
  // non-ASCII spelling does not.
  if (text.size() != 4) return false;
  for (char16_t& unit : text) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return text == u"open";
}

// "scheme:rest" with a scheme of two or more characters (one letter would
// be a drive), as URLs are written.
bool isUrl(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2 || colon + 1 == text.size()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    // After a leading letter, the scheme may hold letters, digits, '+', '-' and '.'. So
    // "git+ssh:x" passes and "1http:x" fails.
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool isExecutableFile(const std::string& path) {
  struct stat status;
  // stat follows symlinks, so a link to an executable regular file counts; access tests execute
  // permission for this process.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A bare program name found on PATH, or "".
std::string searchPath(const std::string& name) {
  std::string path = win32::environmentValue("PATH");
  size_t start = 0;
  // Uses <= so that an empty last element is still tried, and an empty element means the current
  // directory. PATH "/bin:" tries "/bin/name" and then "./name"; an empty PATH tries only
  // "./name".
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = (end > start ? path.substr(start, end - start) : ".") + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// What ShellExecuteExW starts: the program with its command line.
struct ShellStart {
  std::string program;  // empty: looked up on PATH from the command line
  std::string commandLine;
};

// Works out what to start for the file; false with the last error set.
bool planStart(const SHELLEXECUTEINFOW& info, ShellStart& start) {
  std::string file = win32::linuxPath(info.lpFile);
  struct stat status;
  bool exists = !file.empty() && stat(file.c_str(), &status) == 0;
  if (!exists && !isUrl(file)) {
    // Only a bare name is searched on PATH; a missing path that contains '/' fails at once.
    std::string found = file.find('/') == std::string::npos ? searchPath(file) : "";
    if (found.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), false;
    file = found;
    exists = true;
  }
  // Executables run themselves: the program is given as a full path, so no search happens.
  // Argument zero is the quoted path, and the parameters are appended unchanged.
  if (exists && isExecutableFile(file)) {
    start.program = win32::fullPath(file);
    start.commandLine = win32::quoteArgument(start.program);
    std::string parameters = win32::toUtf8(info.lpParameters);
    if (!parameters.empty()) start.commandLine += " " + parameters;
    return true;
  }
  // A full path never starts with '-', so the opener cannot take a file
  // for one of its options.
  std::string target = exists ? win32::fullPath(file) : file;
  // program stays empty, so CreateProcessW finds the opener from the first word of the command
  // line.
  start.commandLine = win32::quoteArgument(openerProgram()) + " " + win32::quoteArgument(target);
  return true;
}

BOOL failShellExecute(SHELLEXECUTEINFOW& info, DWORD code) {
  // Only ERROR_FILE_NOT_FOUND becomes SE_ERR_FNF; every other code becomes SE_ERR_NOASSOC.
  info.hInstApp = reinterpret_cast<HINSTANCE>(code == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_NOASSOC);
  SetLastError(code);
  return FALSE;
}

// ---- COM ----

thread_local int comInitializations = 0;

class ShellLinkObject final : public IShellLinkW, public IPersistFile {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown answers with the IShellLinkW base, so every IUnknown query of one object yields the
    // same pointer.
    if (iid == IID_IUnknown || iid == IID_IShellLinkW) {
      *object = static_cast<IShellLinkW*>(this);
    } else if (iid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Each successful query adds one reference, which the caller owns.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Atomic count; the object deletes itself when the last reference goes.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetDescription(LPCWSTR text) override { return assign(text, link_.description, false); }
  HRESULT SetWorkingDirectory(LPCWSTR text) override { return assign(text, link_.workingDirectory, true); }
  // Description and arguments are stored verbatim; only the working directory and the path go
  // through path handling.
  HRESULT SetArguments(LPCWSTR text) override { return assign(text, link_.arguments, false); }
  HRESULT SetHotkey(WORD hotkey) override {
    link_.hotkey = hotkey;
    return S_OK;
  }
  HRESULT SetPath(LPCWSTR file) override {
    HRESULT result = assign(file, link_.target, true);
    // An empty path stays empty and clears the target; any other path is made absolute.
    if (SUCCEEDED(result) && !link_.target.empty()) {
      link_.target = win32::toUtf16(win32::fullPath(win32::toUtf8(link_.target)));
    }
    return result;
  }

  HRESULT Save(LPCOLESTR fileName, BOOL) override {
    if (fileName == nullptr) return E_POINTER;
    // The link file name is converted and made absolute; writeShellLink's error code becomes an
    // HRESULT, with 0 giving S_OK.
    return HRESULT_FROM_WIN32(win32::writeShellLink(link_, win32::fullPath(win32::linuxPath(fileName))));
  }

 private:
  // Paths lose one pair of enclosing double quotes and use '/'.
  static HRESULT assign(LPCWSTR text, std::u16string& field, bool path) {
    if (text == nullptr) return E_POINTER;
    std::u16string value(text);
    // The length is checked before the quotes are stripped, so a quoted text that would fit
    // without its quotes is still refused when the whole text is too long.
    if (value.size() > win32::kShellLinkMaxUnits) return E_INVALIDARG;
    if (path && value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
      // Only one pair is removed; a text of just two quotes becomes empty and clears the item.
      value = value.substr(1, value.size() - 2);
    }
    if (path) value = win32::toUtf16(win32::linuxPath(value.c_str()));
    field = value;
    return S_OK;
  }

  // Starts at 1 for the creator's reference, which CoCreateInstance drops after its query.
  std::atomic<ULONG> references_{1};
  win32::ShellLinkData link_;
};

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof *info || info->lpFile == nullptr) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  // Cleared first, so every failure leaves hProcess null.
  info->hProcess = nullptr;
  if (!isOpenVerb(info->lpVerb)) return failShellExecute(*info, ERROR_NO_ASSOCIATION);
  ShellStart start;
  if (!planStart(*info, start)) return failShellExecute(*info, GetLastError());
  std::u16string program = win32::toUtf16(start.program);
  std::u16string line = win32::toUtf16(start.commandLine);
  bool hasDirectory = info->lpDirectory != nullptr && *info->lpDirectory != 0;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // A null program lets CreateProcessW take the program from the command line. The directory is
  // passed only when it is not empty.
  if (!CreateProcessW(start.program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, hasDirectory ? info->lpDirectory : nullptr, &startup, &process)) {
    DWORD code = GetLastError();
    // The opener itself is missing: nothing here can open such a file.
    bool noOpener = start.program.empty() && code == ERROR_FILE_NOT_FOUND;
    return failShellExecute(*info, noOpener ? ERROR_NO_ASSOCIATION : code);
  }
  // Only the process handle is ever handed back, so the thread handle is closed at once.
  CloseHandle(process.hThread);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
    info->hProcess = process.hProcess;
  } else {
    CloseHandle(process.hProcess);
  }
  // Any value above 32 means success; 33 is the smallest such value.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33));
  return TRUE;
}

// Post-increment: the first call on a thread answers S_OK and every later call answers S_FALSE.
HRESULT CoInitialize(LPVOID) { return comInitializations++ == 0 ? S_OK : S_FALSE; }

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (comInitializations == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // The class must be the shell link and the context must include in-process.
  if (!(classId == CLSID_ShellLink) || (context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  auto* link = new ShellLinkObject;
  HRESULT result = link->QueryInterface(iid, object);
  // On success the caller now holds the only reference; on a failed query this Release deletes the
  // object.
  link->Release();
  return result;
}

namespace win32 {

void setShellOpener(const std::string& program) {
  ShellOpener& opener = shellOpener();
  std::lock_guard<std::mutex> guard(opener.lock);
  // An empty name restores the default opener.
  opener.program = program.empty() ? "xdg-open" : program;
}

}  // namespace win32

namespace {

// ---- Special folders ----

// The path below $HOME; empty without a home.
std::string belowHome(const char* path) {
  std::string home = win32::environmentValue("HOME");
  // A HOME that is not absolute counts as unset and gives an empty path.
  return home.empty() || home[0] != '/' ? std::string() : home + path;
}

// The first directory of $XDG_DATA_DIRS when it is absolute, else the
// specification's default.
std::string machineDataDirectory() {
  std::string dirs = win32::environmentValue("XDG_DATA_DIRS");
  // With no colon, substr takes the whole value; an empty or relative first entry falls back to
  // the default.
  std::string first = dirs.substr(0, dirs.find(':'));
  return !first.empty() && first[0] == '/' ? first : "/usr/local/share";
}

// The folder's path; `known` is cleared for a folder without a place.
std::string specialFolder(int folder, bool& known) {
  // Set first; only the default case clears it, and CSIDL_COMMON_DESKTOPDIRECTORY lands there.
  known = true;
  switch (folder) {
    case CSIDL_APPDATA:
      return win32::userDataDirectory();
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: {
      std::string data = win32::userDataDirectory();
      // An empty user directory stays empty, so the caller reports ERROR_PATH_NOT_FOUND rather
      // than returning a bare "/applications".
      return data.empty() ? data : data + "/applications";
    }
    case CSIDL_DESKTOPDIRECTORY:
      return belowHome("/Desktop");
    case CSIDL_COMMON_APPDATA:
      return machineDataDirectory();
    case CSIDL_COMMON_PROGRAMS:
    case CSIDL_COMMON_STARTMENU:
      // machineDataDirectory is never empty, so the machine-wide folders always have a place.
      return machineDataDirectory() + "/applications";
    default:
      known = false;
      return std::string();
  }
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL) {
  if (path == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  bool known = false;
  std::string place = specialFolder(folder, known);
  if (!known) return SetLastError(ERROR_FILE_NOT_FOUND), FALSE;
  if (place.empty()) return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  std::u16string wide = win32::toUtf16(place);
  // Room is needed for the NUL, so at most MAX_PATH - 1 units fit.
  if (wide.size() >= MAX_PATH) return SetLastError(ERROR_FILENAME_EXCED_RANGE), FALSE;
  // The buffer is written only after every check passes, so a failure leaves it unchanged.
  std::copy(wide.begin(), wide.end(), path);
  path[wide.size()] = 0;
  return TRUE;
}

// Every call does nothing, whatever its arguments.
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) {}
