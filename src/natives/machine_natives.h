// The machine's native-method table: the rows of every group of natives,
// in one place for the deliverables and for the programs (fuzz targets)
// that run the machine in-process.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

// Every group's rows and the build's own (the window natives of the
// windowed build); the console build's VM natives differ from the windowed
// build's.
NativeMethodTable machineNativeTable(bool console, NativeRows buildRows = {});

}  // namespace ixo
