/*
 * Maps HANDLE values to shared objects through one process-wide table of slots, each with a
 * generation count. registerHandle reuses the most recently freed slot, or else appends one, and
 * raises its generation. lookupHandle and unregisterHandle accept a handle only while its slot
 * holds an object under the same generation. One mutex guards the whole table, and a closed object
 * is released only after that mutex is let go.
 */
#include "win32/handle_table.h"

#include <mutex>
#include <vector>

#include "win32/errors.h"

namespace win32 {
namespace {

// A handle is (generation << 32) | (slot + 1); generation starts at 1 and
// stays below 2^31, so a handle is never 0, never INVALID_HANDLE_VALUE and
// never one of the negative pseudo-handles.
constexpr size_t maxSlots = 1u << 20;
constexpr uint32_t maxGeneration = 0x7FFFFFFFu;

struct Slot {
  std::shared_ptr<KernelObject> object;
  uint32_t generation = 0;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

// Never destroyed: handles may be closed by at-exit code after static
// destruction has begun.
Table& table() {
  static Table* instance = new Table;
  return *instance;
}

bool decode(HANDLE handle, size_t& slot, uint32_t& generation) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  uint64_t low = value & 0xFFFFFFFFu;
  generation = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
  // Zero in either half names no issued handle, because slot numbers are stored plus one and
  // generations begin at 1.
  if (low == 0 || generation == 0 || generation > maxGeneration) return false;
  slot = low - 1;
  return true;
}

}  // namespace

HANDLE registerHandle(std::shared_ptr<KernelObject> object) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else if (t.slots.size() < maxSlots) {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Slot& slot = t.slots[index];
  // Example: slot 0 first gets generation 1 and handle 0x100000001. Once closed and reused, it
  // gets generation 2 and handle 0x200000001, so the old handle fails the generation check. Past
  // maxGeneration the count returns to 1, never 0.
  slot.generation = slot.generation >= maxGeneration ? 1 : slot.generation + 1;
  slot.object = std::move(object);
  ++t.live;
  uintptr_t value = (static_cast<uintptr_t>(slot.generation) << 32) | (index + 1u);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
  size_t index;
  uint32_t generation;
  if (decode(handle, index, generation)) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // A closed slot keeps its generation, so the object test is what rejects its old handle until
    // the slot is reused.
    if (index < t.slots.size() && t.slots[index].generation == generation && t.slots[index].object)
      return t.slots[index].object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool unregisterHandle(HANDLE handle) {
  size_t index;
  uint32_t generation;
  std::shared_ptr<KernelObject> doomed;
  if (decode(handle, index, generation)) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (index < t.slots.size() && t.slots[index].generation == generation && t.slots[index].object) {
      doomed = std::move(t.slots[index].object);
      t.freeSlots.push_back(static_cast<uint32_t>(index));
      --t.live;
    }
  }
  if (doomed == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The object's destructor (closing a descriptor, say) runs outside the
  // table lock.
  doomed.reset();
  return true;
}

size_t openHandleCount() {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.live;
}

}  // namespace win32

BOOL CloseHandle(HANDLE handle) { return win32::unregisterHandle(handle) ? TRUE : FALSE; }
