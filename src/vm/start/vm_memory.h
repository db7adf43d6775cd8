// The machine's fixed memory areas, set up once per process by the
// launcher before the class path is built and the machine boots: the class
// tables, cleared; the ClassArea's first region of the class-area size,
// growable, so the machine can define classes; the native root stack of the
// native-stack size; and the object heap, reserving the maximum heap size
// and committing the initial size (vm/heap/heap.h), which also answers class
// unloading whether a loader is alive. The interpreter's word stack is made
// on the interpreter's first call and grows as it needs.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "vm/base/memory_state.h"

namespace ixo {

// Sets up the areas; a call after a successful one changes nothing. The
// initial heap commit is the initial size rounded down to 16, plus 16; it
// becomes the heap's minimum size, and maxHeapBytes is raised to it when
// smaller. False when an area cannot be had: the machine's memory stays
// unset and the next call tries again (a class area once set up is kept).
bool initVmMemory(int32_t nativeRootStackBytes, int32_t classAreaBytes, int32_t initialHeapBytes);
// Gives the heap, the native root stack and the interpreter's word stack back and clears the ready flag
// (the machine's tear-down). The class area stays: class data lives until
// the process ends.
void releaseVmMemory();

}  // namespace ixo
