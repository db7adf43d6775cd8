// Registry natives: the instance natives of the class library's registry
// key (ixo/sys/RegistryKey_gggggggh) over the platform's RegistryKey
// (platform/registry_key.h). They run inline on the machine's thread; each
// operation opens and closes the key afresh.
//
// The key object's fields: 1 the peer id (kRegistryKey, 0 when not open),
// 2 detached (a detached key never opens), 3 the root number (1 to 6), 4 the
// path String, 5 write, 6 create, 7 the view flags. The value object
// (ixo/sys/RegistryValue) receives 1 the name String, 2 the data (a String
// for kind 1, a byte[] for kind 3), 3 the number of kind 2 and 4 the String
// of kind 4; a value object whose fields are not declared so is refused.
//
// A path or name holding a NUL is refused (the key does not open, the value
// is neither read nor written): the platform takes names as NUL-terminated
// text, so "A\B<NUL>X" would reach it as "A\B".
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// Listing flags of nativeRegistryListSubKeys.
enum RegistryListFlags : int32_t {
  kListUnsorted = 1,
  kListCaseSensitive = 2,
  kListDescending = 4,
  kListIntIndices = 8,
  kListLongIndices = 16,
};

NativeRows registryNatives();

}  // namespace ixo
