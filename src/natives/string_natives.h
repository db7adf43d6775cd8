// The natives of characters and strings: comparisons, matches and searches
// over char-array regions, String.intern and String region matches, Strings
// that share a char array, the name hash of byte and char ranges, and
// modified-UTF-8 conversion of char arrays.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows stringNatives();

}  // namespace ixo
