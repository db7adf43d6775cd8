// The native root stack: handles that native code keeps alive while it
// builds objects. Native code holds handles in C++ locals, where the
// collector cannot see them; pushing a handle here makes it a root until it
// is popped, so an allocation in between (which may collect) keeps it.
// Pushes and pops pair up like a stack.
//
// The process's stack lives in the heap state (vm/heap/heap.h); the launcher's
// memory set-up gives it its first block, of the native-stack option's
// size.
//
// Runs under the VmLock.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/base/class_library.h"
#include "vm/base/exception_names.h"

namespace ixo {

// A plain record (no destructor), so the heap state that holds it can be
// saved and put back whole; release() frees its block.
struct NativeRootStack {
  // The least capacity a full stack of capacity 0 grows to.
  static constexpr int32_t kFirstCapacity = 100;

  // Entries 0 .. top - 1 are roots; capacity entries are allocated.
  uint32_t* items = nullptr;
  int32_t top = 0;
  int32_t capacity = 0;

  // Takes a zeroed block of `bytes` (capacity bytes / 4 entries) in place
  // of the current one and empties the stack. False when the block cannot
  // be had; the stack is then left without a block.
  bool setUp(int32_t bytes);
  // Frees the block; the stack is empty with capacity 0.
  void release();
  // Pushes the handle. A full stack doubles its capacity (kFirstCapacity
  // from 0) into a new block; when that cannot be had, false with
  // java/lang/VirtualMachineError "out of native stack space" pending.
  bool push(uint32_t handle);
  // Drops the top entry; on an empty stack, false with
  // java/lang/VirtualMachineError "native stack space underflow" pending.
  bool pop();
};

}  // namespace ixo
