// Calls into the machine: language methods called from native code and other threads.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows methodCallerNatives();

}  // namespace ixo
