// The machine's side of the interface for native libraries
// (include/ixo/native_interface.h): the table of 26 functions a library
// reaches the machine through, and the call environment a library native
// receives.
//
// The functions may be called from any OS thread: a worker running a
// library native, a thread of the library's own, or the machine's own
// thread. Each one that reads or changes the machine's state takes the
// VmLock itself (it is re-entrant), and answers 0 or null without touching
// anything while the machine has no memory (a library named with -dll is
// initialised before memory is set up). A failure of an allocation leaves
// nothing pending: the library sees the 0.
//
// Holds: a hold taken through a call environment is counted in a hold node
// of the environment and stands once in the scheduler's held-object list,
// whatever its count; when the environment's call is recycled, every hold
// it still has is released. A release of a handle that the environment
// does not hold does nothing, so it never takes away a hold of someone
// else. Hold nodes and environment hold lists are guarded by the scheduler
// lock; free nodes are kept on a process-wide list and reused.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ixo/native_interface.h"
#include "platform/string.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

struct HoldNode {
  HoldNode* next = nullptr;
  int32_t count = 0;
  uint32_t handle = 0;
};

// A call environment. Invariant: table.self points at the environment
// itself, which is how the interface tells an environment from the
// load-time table (self null).
struct CallEnvironment {
  IxoNativeInterface table;
  // The calling green thread; null for the system thread. VmLock.
  VmThread* thread = nullptr;
  // Guarded by the scheduler lock.
  HoldNode* holds = nullptr;
  // The exception the native set (0: none), held while set. VmLock.
  uint32_t pending = 0;
};
static_assert(offsetof(CallEnvironment, table) == 0, "an environment is reached through its table");

// A function pointer as another function type. The machine keeps library
// functions under one type and calls each through the type of its kind;
// the detour through void (*)() says the change of type is meant.
template <typename To, typename From>
To functionAs(From function) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

// The table with the machine's functions and a null self word.
void fillNativeInterface(IxoNativeInterface& table);
// Makes the environment a call environment with no thread, holds or
// pending exception.
void initCallEnvironment(CallEnvironment& environment);
// The call environment a table pointer stands for; null for the load-time
// table (or null).
CallEnvironment* callEnvironmentOf(IxoNativeInterface* table);

// Releases every hold of the environment.
void releaseEnvironmentHolds(CallEnvironment& environment);
// Makes the exception (0: none) the environment's pending one, holding it
// and releasing the one it replaces. VmLock held.
void setEnvironmentPending(CallEnvironment& environment, uint32_t exception);
// Takes the environment's pending exception out (0: none). The caller
// becomes responsible for its hold. VmLock held.
uint32_t takeEnvironmentPending(CallEnvironment& environment);

// Free hold nodes on the process-wide list, for tests.
int32_t freeHoldNodeCount();

// The number of parameters of a method descriptor and the letter after
// ')'; count -1 when the descriptor is malformed.
struct DescriptorShape {
  int32_t parameters = -1;
  char returnLetter = 'V';
};
DescriptorShape descriptorShape(ByteView descriptor);

}  // namespace ixo
