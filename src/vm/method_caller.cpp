/*
 * Answers an empty native row list for method calls into the machine.
 */
#include "vm/method_caller.h"

namespace ixo {

NativeRows methodCallerNatives() { return {}; }

}  // namespace ixo
