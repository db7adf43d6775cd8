#include "natives/stream_natives.h"

namespace ixo {

NativeRows streamNatives() { return {}; }

}  // namespace ixo
