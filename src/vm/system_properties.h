// System properties: the table start-up fills, the fixed list and environment variables.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows systemPropertyNatives();

}  // namespace ixo
