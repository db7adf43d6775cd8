// Running a green thread's slices for the scheduler: the first slice calls
// the Thread object's run(), later ones resume the interpreter where the
// thread yielded; a callback thread runs its target's callBack as a direct
// call; a thread parked on a blocking native call starts it. When the
// thread finishes, its joiners become ready and an uncaught exception goes
// to Thread.uncaughtException.
//
// Runs under the VmLock, on the SystemThread.
#pragma once

#include "vm/threads/vm_thread.h"

namespace ixo {

// Runs one slice of the thread; true when it finished.
bool runSlice(VmThread* thread);
// Installs the running of slices (and the ending of finished threads)
// into the scheduler.
void installThreadSlices();

}  // namespace ixo
