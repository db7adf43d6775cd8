// The image decoding natives of the class library's decoders: a decode on
// a native-call worker while the language thread waits, a decode on the
// calling thread, and the picture update that sizes a picture for a
// decode and finishes it afterwards. Format codes: 1 JPEG, 2 BMP, 3 PNG.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows decodeNatives();

}  // namespace ixo
