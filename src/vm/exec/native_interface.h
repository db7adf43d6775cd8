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
// Once the machine has stopped (and before its memory is set up), every
// function that would touch the machine does nothing: callMethod answers 1
// without calling, holdObject and vmLock(1) change nothing, the others answer
// 0 or null. They read only the VmLock and the stop state then, both of
// which outlive the process's exit handlers, so a thread of a library may
// go on calling in while the process ends.
//
// Holds: a hold is counted per holder, a call environment or the load-time
// table, in a hold node of the holder, and stands once in the scheduler's
// held-object list, whatever its count; when an environment's call is
// recycled, every hold it still has is released, while the load-time
// table's last until released. A release of a handle that the holder does
// not hold does nothing, so it never takes away a hold of someone else.
// Hold nodes and hold lists are guarded by the scheduler lock; free nodes
// are kept on a process-wide list and reused.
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
// Frees the environment's hold nodes and forgets its pending exception
// without touching the held-object list: the machine they belonged to has
// stopped.
void forgetEnvironmentHolds(CallEnvironment& environment);
// Makes the exception (0: none) the environment's pending one, holding it
// and releasing the one it replaces. VmLock held.
void setEnvironmentPending(CallEnvironment& environment, uint32_t exception);
// Takes the environment's pending exception out (0: none). The caller
// becomes responsible for its hold. VmLock held.
uint32_t takeEnvironmentPending(CallEnvironment& environment);

// The VmLock holds the calling thread took through the interface's
// vmLock(1) and has not left yet.
int32_t libraryLockHolds();
// Leaves the calling thread's holds taken through vmLock(1) beyond `kept`;
// answers how many it left.
int32_t leaveLibraryLockHolds(int32_t kept);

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
