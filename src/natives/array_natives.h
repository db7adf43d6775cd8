// The array and object natives of the class library's core: copying
// between arrays (System.arraycopy) and copying whole objects
// (Object.clone).
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows arrayNatives();

}  // namespace ixo
