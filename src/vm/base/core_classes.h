// The core classes the bootstrap resolves and keeps for the rest of the
// run, with the system and finaliser Thread objects: the table every room
// of the machine reads them from.
#pragma once
#include <cstdint>

namespace ixo {

struct ClassRecord;
struct MethodRecord;

struct CoreClasses {
  ClassRecord* object = nullptr;
  MethodRecord* objectFinalize = nullptr;
  ClassRecord* thread = nullptr;
  ClassRecord* string = nullptr;
  ClassRecord* classClass = nullptr;
  ClassRecord* cache = nullptr;
  ClassRecord* outOfMemoryError = nullptr;
  // The body size of an OutOfMemoryError (the allocator's reserve).
  uint32_t outOfMemoryBodyBytes = 0;
  // The system Thread object and the finaliser thread's.
  uint32_t systemThread = 0;
  uint32_t finalizerThread = 0;
};

inline CoreClasses& coreClasses() {
  static constinit CoreClasses instance{};
  return instance;
}

}  // namespace ixo
