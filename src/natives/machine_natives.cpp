/*
 * Builds the machine's one native-method table from the rows of every group of natives, each
 * group's header included above. The console flag reaches only the VM and stream groups, so the
 * console and windowed builds differ only in those rows and in the build's own rows, passed in
 * last. The call-test direct form and the object builtins go to the table apart from the row list.
 */
#include "natives/machine_natives.h"

#include "natives/array_natives.h"
#include "natives/big_integer_natives.h"
#include "natives/cache_natives.h"
#include "natives/call_test_natives.h"
#include "natives/compression_natives.h"
#include "natives/file_natives.h"
#include "natives/locale_natives.h"
#include "natives/math_natives.h"
#include "natives/native_access_natives.h"
#include "natives/net_natives.h"
#include "natives/number_natives.h"
#include "natives/object_builtins.h"
#include "natives/process_natives.h"
#include "natives/rapi_natives.h"
#include "natives/reflection_natives.h"
#include "natives/registry_natives.h"
#include "natives/serial_natives.h"
#include "natives/shell_natives.h"
#include "natives/signal_natives.h"
#include "natives/sound_natives.h"
#include "natives/stream_natives.h"
#include "natives/string_natives.h"
#include "natives/thread_natives.h"
#include "natives/vm_natives.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/method_caller.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap_tools.h"
#include "vm/heap/references.h"
#include "vm/start/system_properties.h"

namespace ixo {

// A new group's rows reach the table built here only when its function is added to this list. An
// empty buildRows, the default, adds no rows, and the list's order stays the same with or without
// it.
NativeMethodTable machineNativeTable(bool console, NativeRows buildRows) {
  // Each group of natives adds its rows here.
  return NativeMethodTable({bindingNatives(), vmNatives(console), threadNatives(), reflectionNatives(),
                            arrayNatives(), classObjectNatives(), exceptionNatives(), mathNatives(),
                            numberNatives(), collectorNatives(), referenceNatives(), stringNatives(),
                            bigIntegerNatives(), systemPropertyNatives(), nativeAccessNatives(), heapToolNatives(),
                            methodCallerNatives(), cacheNatives(), fileNatives(), streamNatives(console),
                            compressionNatives(), netNatives(), processNatives(), registryNatives(), shellNatives(),
                            signalNatives(), serialNatives(), soundNatives(), callTestNatives(), rapiNatives(),
                            localeNatives(), buildRows},
                           callTestDirectForm(), objectBuiltins());
}

}  // namespace ixo
