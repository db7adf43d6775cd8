// The built-in java/lang/Object methods: the machine's own toString,
// getClass, finalize, equals, hashCode, clone, wait and notify, which serve
// method calls on arrays (an array has no class record, so nothing else can
// answer them). The bootstrap binds them by signature
// (vm/start/bootstrap.h findObjectMethod).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

// The list in the order the machine makes it.
ObjectBuiltins objectBuiltins();

}  // namespace ixo
