/*
 * Keeps the handles of the native root stack in a calloc'd block. setUp swaps in a zeroed block of
 * a given size, push appends and doubles the block when it is full, pop drops the top entry, and
 * release frees the block. A failing push or pop raises java/lang/VirtualMachineError through
 * raisePending and answers false.
 */
#include "vm/heap/native_root_stack.h"

#include <cstdlib>
#include <cstring>

#include "vm/classes/pending_exception.h"

namespace ixo {

bool NativeRootStack::setUp(int32_t bytes) {
  release();
  // For example, 1000 bytes give 250 entries. Zero or a negative size leaves no block, so the
  // first push grows the stack to kFirstCapacity.
  int32_t entries = bytes > 0 ? bytes / 4 : 0;
  if (entries == 0) return true;
  items = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(entries), sizeof(uint32_t)));
  if (items == nullptr) return false;
  capacity = entries;
  return true;
}

void NativeRootStack::release() {
  std::free(items);
  items = nullptr;
  top = 0;
  capacity = 0;
}

bool NativeRootStack::push(uint32_t handle) {
  if (top == capacity) {
    // Doubling past the int32 range would wrap the count: such a block
    // cannot be had either.
    int64_t grown = capacity == 0 ? kFirstCapacity : int64_t{capacity} * 2;
    auto* block = grown > INT32_MAX ? nullptr : static_cast<uint32_t*>(std::calloc(static_cast<size_t>(grown), 4));
    if (block == nullptr) {
      raisePending(kVirtualMachineError, "out of native stack space");
      return false;
    }
    // Only the live entries are copied; the rest of the new block stays zeroed from calloc.
    if (top > 0) std::memcpy(block, items, static_cast<size_t>(top) * sizeof(uint32_t));
    std::free(items);
    items = block;
    capacity = static_cast<int32_t>(grown);
  }
  items[top++] = handle;
  return true;
}

bool NativeRootStack::pop() {
  if (top == 0) {
    raisePending(kVirtualMachineError, "native stack space underflow");
    return false;
  }
  --top;
  return true;
}

}  // namespace ixo
