// The array, object and string natives of the class library's core:
// copying between arrays (System.arraycopy), copying whole objects
// (Object.clone), identity hash codes and String.intern.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows arrayNatives();

}  // namespace ixo
