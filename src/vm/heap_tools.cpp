#include "vm/heap_tools.h"

namespace ixo {

NativeRows heapToolNatives() { return {}; }

}  // namespace ixo
