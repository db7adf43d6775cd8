// Cache natives: resource caches, weak sets and recycled instances.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows cacheNatives();

}  // namespace ixo
