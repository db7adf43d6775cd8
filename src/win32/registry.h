// The registry of the stand-in: one SQLite database per user, shared by
// every process that uses it.
//
// Where it lives: the path in the environment variable IXO_REGISTRY, read
// when the registry is first used; else ixo/registry.db in the user's data
// directory (win32::userDataDirectory: $XDG_DATA_HOME, else
// $HOME/.local/share, a relative value ignored). Its directories are made
// on the first write; until the file exists, reads see an empty registry.
//
// Keys and values: names are compared without regard to case (the stand-in's
// case folding, CharLowerBuffW) and keep the case they were first given.
// Sub-keys and values are enumerated in the order they were created, so an
// index names the same entry until something is added or deleted. Path
// components are separated by '\'; empty components (doubled, leading or
// trailing backslashes) are skipped. Values keep their type and their bytes
// exactly as written. Names and values have no length limit of their own.
//
// Roots: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
// HKEY_CURRENT_CONFIG and HKEY_DYN_DATA are keys of their own;
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes under another
// name (the database makes that key when it is created), so a class key
// written through one is read through the other. HKEY_PERFORMANCE_DATA
// names nothing here (ERROR_INVALID_HANDLE). The predefined handles need no
// opening and closing them does nothing.
//
// Access: an opened key is a handle of the stand-in's handle table that
// carries the access it was opened with; writes through a handle without
// KEY_SET_VALUE (values) or KEY_CREATE_SUB_KEY (creating and deleting
// sub-keys) fail with ERROR_ACCESS_DENIED, as do reads without
// KEY_QUERY_VALUE or KEY_ENUMERATE_SUB_KEYS. Processes run as root here, so
// a key can also be marked read-only (setRegistryKeyReadOnly): opening it
// for writing, creating, changing or deleting anything in it, or deleting
// it, fails with ERROR_ACCESS_DENIED. A key with sub-keys is not deleted
// (ERROR_ACCESS_DENIED). Operations on a handle whose key was deleted
// meanwhile answer ERROR_KEY_DELETED. The WOW64 view bits are accepted and
// have no effect: there is one view. Class names, security and last-write
// times are not kept (answered empty and zero).
//
// Safety: every change runs in one transaction that takes the database's
// write lock at its start, and a process waits up to 5 s for another's
// lock (ERROR_BUSY after that). A file that is not a registry database, or
// whose pages are damaged, answers ERROR_BADDB and is never written;
// failures to open or read it answer ERROR_CANTOPEN or
// ERROR_REGISTRY_IO_FAILED.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "win32/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;

namespace win32 {
// The predefined keys are Win32's 32-bit values, sign-extended as in a
// 64-bit process; their high halves are never a table handle's generation.
inline HKEY predefinedKey(uint32_t value) {
  return reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}
}  // namespace win32

inline HKEY const HKEY_CLASSES_ROOT = win32::predefinedKey(0x80000000u);
inline HKEY const HKEY_CURRENT_USER = win32::predefinedKey(0x80000001u);
inline HKEY const HKEY_LOCAL_MACHINE = win32::predefinedKey(0x80000002u);
inline HKEY const HKEY_USERS = win32::predefinedKey(0x80000003u);
inline HKEY const HKEY_PERFORMANCE_DATA = win32::predefinedKey(0x80000004u);
inline HKEY const HKEY_CURRENT_CONFIG = win32::predefinedKey(0x80000005u);
inline HKEY const HKEY_DYN_DATA = win32::predefinedKey(0x80000006u);

// Access rights (KEY_READ and KEY_WRITE include READ_CONTROL, 0x20000;
// KEY_ALL_ACCESS also DELETE, WRITE_DAC and WRITE_OWNER).
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// RegCreateKeyExW's options (a volatile key is kept like any other) and
// dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens the key at the path under `key`, making each missing key on the
// way. The new handle has the access asked for. `disposition` (optional)
// tells whether the last key was made.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when a key of the path is missing. A null or empty
// path opens `key` itself again.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);
// The name of the sub-key at the index. `nameSize` holds the room in units,
// the NUL included, and receives the length without it; ERROR_MORE_DATA
// when the name does not fit, ERROR_NO_MORE_ITEMS past the last sub-key.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWriteTime);
// The name (as RegEnumKeyExW), type and data of the value at the index; the
// data as RegQueryValueExW answers it.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);
// Type and bytes of a value (a null or empty name is the key's default
// value). Without a data buffer `dataSize` receives the size; with one that
// is too small the answer is ERROR_MORE_DATA and `dataSize` the size.
// ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Writes the bytes as given (a string's NUL only when it is counted).
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes the key at the path under `key` with its values.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Every out argument is optional. Lengths are in units without the NUL,
// value sizes in bytes.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueSize, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);

namespace win32 {

// Sets or clears the read-only mark of the key at the path under `key`
// (which must exist). Needs no access right: this is the stand-in's own
// administration, not a Win32 call.
LONG setRegistryKeyReadOnly(HKEY key, LPCWSTR subKey, bool readOnly);

// Closes the process's connection to the database, so that the next use
// reads IXO_REGISTRY again. Handles opened before then answer
// ERROR_INVALID_HANDLE. For tests that give each case a database of its own.
void closeRegistryDatabase();

// Test switches of the registry. Off unless a test sets them.
struct RegistrySeams {
  // While above 0, each RegQueryValueExW call with a data buffer answers
  // dataReadError without reading (counting down); for ERROR_MORE_DATA the
  // size is answered as well.
  std::atomic<int> failDataReads{0};
  std::atomic<DWORD> dataReadError{ERROR_MORE_DATA};
  // Run (and then cleared) by the next RegQueryValueExW call with a data
  // buffer before it reads, so a test can change the value between a
  // caller's size query and its data read.
  std::mutex hookLock;
  std::function<void()> beforeDataRead;
};

RegistrySeams& registrySeams();

}  // namespace win32
