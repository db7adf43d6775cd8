#include "natives/file_natives.h"

namespace ixo {

NativeRows fileNatives() { return {}; }

}  // namespace ixo
