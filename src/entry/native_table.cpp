#include "entry/native_table.h"

#include "gui/window_natives.h"
#include "natives/machine_natives.h"

void installNativeTable() {
  // Only the windowed build opens windows.
  ixo::NativeRows buildRows = IXO_CONSOLE ? ixo::NativeRows() : ixo::windowNatives();
  ixo::installNativeBinding(ixo::machineNativeTable(IXO_CONSOLE != 0, buildRows));
}
