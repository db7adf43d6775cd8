#include "natives/cache_natives.h"

namespace ixo {

NativeRows cacheNatives() { return {}; }

}  // namespace ixo
