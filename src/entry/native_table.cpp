#include "entry/native_table.h"

#include "vm/native_binding.h"

void installNativeTable() {
  // Each group of natives adds its rows here.
  ixo::installNativeBinding(ixo::NativeMethodTable({ixo::bindingNatives()}));
}
