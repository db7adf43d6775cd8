#include "natives/compression_natives.h"

namespace ixo {

NativeRows compressionNatives() { return {}; }

}  // namespace ixo
