// The machine's fixed memory areas, set up once per process by the
// launcher before the class path is built and the machine boots.
//
// Today this sets up what class loading needs: the class tables, cleared,
// and the ClassArea's first region of the class-area size, growable, so the
// machine can define classes. The word stack, the native root stack and the
// object heap join it with the heap and the interpreter; their sizes are
// taken already.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

namespace ixo {

// Sets up the areas; a call after a successful one changes nothing. False
// when the class area cannot be reserved: the machine's memory stays unset
// and the next call tries again.
bool initVmMemory(int32_t nativeRootStackBytes, int32_t classAreaBytes, int32_t initialHeapBytes);
// Whether a call of initVmMemory has succeeded.
bool vmMemoryReady();

}  // namespace ixo
