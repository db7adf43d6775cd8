#include "natives/native_access_natives.h"

namespace ixo {

NativeRows nativeAccessNatives() { return {}; }

}  // namespace ixo
