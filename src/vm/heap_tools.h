// Heap debugging tools: object censuses and reference reports.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows heapToolNatives();

}  // namespace ixo
