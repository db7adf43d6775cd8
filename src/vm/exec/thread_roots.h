// The roots that the interpreter's stacks and the green threads hold, which
// the collector and the heap diagnostics mark through the heap's hooks:
// the running word stack; each thread's objects, its stack (the running
// one aside) and the handles its saved registers hold; and the shared
// stack when code on it is suspended below a slice.
//
// Runs under the VmLock.
#pragma once

namespace ixo {

void markRunningStack();
void markThreadRoots();
// Installs both into the heap's hooks.
void installThreadRoots();

}  // namespace ixo
