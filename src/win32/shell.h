// Shell services of the stand-in: opening a document or program
// (ShellExecuteExW) and the one COM class the system uses, the shell link,
// which writes .lnk files (shell_link.h).
//
// ShellExecuteExW: the verb must be null, empty or "open" (any case); other
// verbs fail with ERROR_NO_ASSOCIATION. An executable file (a regular file
// with execute permission) is started itself, through CreateProcessW: the
// parameters are split into its argv by the Win32 command-line rules. Any
// other file, a directory or a URL ("scheme:...") goes to the desktop's
// opener program, xdg-open, found on PATH, as its one argument; the
// parameters are not used. No shell ever runs. A missing file fails with
// ERROR_FILE_NOT_FOUND, a missing opener with ERROR_NO_ASSOCIATION. With
// SEE_MASK_NOCLOSEPROCESS the handle of the started process comes back in
// hProcess; the child shares the parent's standard handles. nShow and
// SEE_MASK_FLAG_NO_UI have nothing to act on here.
//
// COM: CoInitialize counts per thread; CoCreateInstance knows
// CLSID_ShellLink only, in process, without an outer object, and needs a
// CoInitialize on the calling thread first (CO_E_NOTINITIALIZED).
#pragma once
#include <string>

#include "win32/gui/gui_types.h"
#include "win32/types.h"

using HRESULT = int32_t;
using LPCOLESTR = const WCHAR*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }
// The HRESULT of a Win32 error code (0 stays S_OK).
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Hot-key modifiers: the high byte of a shell link's hot key.
constexpr WORD HOTKEYF_SHIFT = 0x01;
constexpr WORD HOTKEYF_CONTROL = 0x02;
constexpr WORD HOTKEYF_ALT = 0x04;
constexpr WORD HOTKEYF_EXT = 0x08;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The shell link: texts longer than a link file can hold (65535 units)
// fail with E_INVALIDARG, null texts with E_POINTER. SetPath keeps the
// full form of the path (one pair of enclosing double quotes dropped);
// SetWorkingDirectory drops such quotes too. An empty text clears the item.
class IShellLinkW : public IUnknown {
 public:
  virtual HRESULT SetDescription(LPCWSTR description) = 0;
  virtual HRESULT SetWorkingDirectory(LPCWSTR directory) = 0;
  virtual HRESULT SetArguments(LPCWSTR arguments) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT SetPath(LPCWSTR file) = 0;

 protected:
  ~IShellLinkW() = default;
};

class IPersistFile : public IUnknown {
 public:
  // Writes the link file (shell_link.h); the HRESULT of the Win32 error on
  // failure. `remember` has no effect.
  virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;

 protected:
  ~IPersistFile() = default;
};

HRESULT CoInitialize(LPVOID reserved);
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
// hInstApp after ShellExecuteExW: above 32 on success, else one of these.
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HANDLE hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// cbSize must be sizeof(SHELLEXECUTEINFOW) (ERROR_INVALID_PARAMETER else),
// as must a null lpFile.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// Special folders. The stand-in maps them onto the places the XDG base
// directory and desktop entry specifications document: a user's
// application data is $XDG_DATA_HOME (else $HOME/.local/share), the
// machine's the first directory of $XDG_DATA_DIRS (else /usr/local/share);
// the programs menu and the start menu are the "applications" directory
// below either, where menu entries live; the user's desktop is
// $HOME/Desktop. The all-users desktop has no place on Linux and is not
// found. A setting that is not an absolute path counts as unset, as the
// specification asks.
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_COMMON_STARTMENU = 22;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_COMMON_APPDATA = 35;

// Writes the folder's path (at most MAX_PATH units with the NUL) into
// `path`. FALSE for a folder without a place here or an unknown one
// (ERROR_FILE_NOT_FOUND), without a home directory (ERROR_PATH_NOT_FOUND)
// or a path that does not fit (ERROR_FILENAME_EXCED_RANGE); `path` is then
// left as it was. The folder is never made: `create` has no effect.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

// Change notifications for the desktop's views. The stand-in has no
// views to tell, so a call does nothing.
constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
constexpr UINT SHCNF_IDLIST = 0x0000;
constexpr UINT SHCNF_PATHW = 0x0005;
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

namespace win32 {
// The opener program for files that are not executables; "xdg-open" unless
// a test replaced it (an empty name restores it).
void setShellOpener(const std::string& program);
}  // namespace win32
