/*
 * Binds no system-property natives: the table returned is empty.
 */
#include "vm/system_properties.h"

namespace ixo {

NativeRows systemPropertyNatives() { return {}; }

}  // namespace ixo
