#include "entry/native_table.h"

#include "natives/machine_natives.h"

void installNativeTable() { ixo::installNativeBinding(ixo::machineNativeTable(IXO_CONSOLE != 0)); }
