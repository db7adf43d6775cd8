// Inflater and deflater natives over zlib.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows compressionNatives();

}  // namespace ixo
