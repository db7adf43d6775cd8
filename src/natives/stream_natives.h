// Native stream natives: the platform streams behind the class library's stream classes.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows streamNatives();

}  // namespace ixo
