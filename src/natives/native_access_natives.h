// Natives that read and write a field of any object by name and make instances.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows nativeAccessNatives();

}  // namespace ixo
