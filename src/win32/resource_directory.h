// The resource directory: named entries in the container layout. A module's
// resources are linked into it as one directory, and each block of data
// appended to the executable carries one. All numbers are big-endian:
//
//   0          4            magic ("IXO2"; not looked at here)
//   4          4            N, the entry count
//   8          4 * (N + 1)  entry offsets from the directory's start; entry i
//                           runs to offset i + 1
//   entry      2            L, the length of the name field
//   entry + 2  L            the name (modified UTF-8); trailing NULs are
//                           padding, not part of it
//   entry + 2 + L           the data, up to the next entry
//
// Entries are sorted by name as unsigned bytes, so lookups search binarily.
// The directory comes from outside the program, so every count, offset and
// length is checked before use: a directory whose offset table does not fit
// has no entries, and an entry whose offsets or name length point outside
// it is left out (the search steps over it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

struct DirectoryEntry {
  uint32_t index = 0;
  // The name field as stored, trailing NULs included.
  const uint8_t* name = nullptr;
  uint32_t nameLength = 0;
  // Points into the directory; size bytes follow.
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// The number of entries of a directory of `size` bytes: N when its offset
// table fits inside it, else 0.
uint32_t directoryCount(const uint8_t* image, uint32_t size);
// Entry `index` of the directory; false when there is no such entry or it
// lies partly outside the directory.
bool directoryEntry(const uint8_t* image, uint32_t size, uint32_t index, DirectoryEntry& out);
// The entry whose name (trailing NULs left off) is exactly the key's bytes.
bool findDirectoryEntry(const uint8_t* image, uint32_t size, std::string_view key, DirectoryEntry& out);

// The name under which a resource is kept: the type, "/" and the name, or
// the name alone when no type is given, with 'a'-'z' turned into upper case
// (no other letter changes), in modified UTF-8.
std::string resourceKey(LPCWSTR name, LPCWSTR type);

}  // namespace win32
