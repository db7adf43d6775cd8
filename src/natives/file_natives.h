// File natives: paths, queries, listings, attributes and times of files and directories.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows fileNatives();

}  // namespace ixo
