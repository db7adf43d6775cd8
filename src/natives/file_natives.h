// File natives: opening file streams, and the paths, queries, listings,
// attributes and times of files and directories.
//
// Every native but the path normaliser may block on the file system, so
// each fills a pooled NativeCallHandler (vm/exec/native_call.h) of its own kind:
// the native copies its arguments out of the language objects under the
// VmLock, a worker runs the file-system part with a NativeFile that the
// handler keeps for all its calls, and the store-result step turns the
// handler's answer into the native's result under the VmLock again.
// Failures that the class library sees as exceptions (opening, file times)
// are recorded on the worker and raised in the calling green thread; the
// other operations report failure through their results.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows fileNatives();

}  // namespace ixo
