#include "entry/native_table.h"

#include "natives/array_natives.h"
#include "natives/math_natives.h"
#include "natives/number_natives.h"
#include "natives/reflection_natives.h"
#include "natives/thread_natives.h"
#include "natives/vm_natives.h"
#include "vm/class_objects.h"
#include "vm/collector.h"
#include "vm/exceptions.h"
#include "vm/native_binding.h"
#include "vm/references.h"

void installNativeTable() {
  // Each group of natives adds its rows here.
  ixo::installNativeBinding(ixo::NativeMethodTable({ixo::bindingNatives(), ixo::vmNatives(IXO_CONSOLE != 0),
                                                    ixo::threadNatives(), ixo::reflectionNatives(),
                                                    ixo::arrayNatives(), ixo::classObjectNatives(),
                                                    ixo::exceptionNatives(), ixo::mathNatives(),
                                                    ixo::numberNatives(), ixo::collectorNatives(),
                                                    ixo::referenceNatives()}));
}
