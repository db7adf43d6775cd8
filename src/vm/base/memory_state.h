// Whether the machine's memory is set up, and how many times it has been
// released: the launcher's memory set-up (vm/start/vm_memory.h) writes it, every
// layer that keeps machine records or handles between calls reads it.
#pragma once
#include <cstdint>

namespace ixo {

struct MemoryState {
  bool ready = false;
  uint32_t releases = 0;
};

inline MemoryState& memoryState() {
  static constinit MemoryState instance{};
  return instance;
}

// Whether a set-up of the machine's memory has succeeded (and not been
// released since).
inline bool vmMemoryReady() { return memoryState().ready; }
// How many times the machine's memory has been released. A cache that the
// layers above the machine keep (records or handles the natives looked up)
// notes the count it was filled at and starts again once the count has
// moved: a machine restarted in the same process must not see the records
// of the one before.
inline uint32_t vmMemoryReleases() { return memoryState().releases; }

}  // namespace ixo
