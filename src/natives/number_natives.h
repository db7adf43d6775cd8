// The number conversion natives of the class library's wrapper classes
// (ixo/sys/Wrapper). Here so far: float and double bit patterns.
//
// NaN has one canonical pattern on the language side: double
// 0x7FF8000000000000, float 0x7FC00000. Taking the bits of a NaN gives it
// unless the caller asks for the raw bits; making a value from bits turns
// every NaN pattern into it. The natives work on the argument words as
// bits, so a NaN's payload and sign survive when the raw bits are asked
// for.
#pragma once

#include "vm/native_binding.h"

namespace ixo {

NativeRows numberNatives();

}  // namespace ixo
