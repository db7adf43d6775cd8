// libFuzzer target of packed container classes: the input is registered as
// a container image, its class pool made ready, and every class index of
// the pool defined and run through the linker (exerciseClass); then every
// pool class is looked up by name, which walks the pool's bucket chains.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "class_world.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"
#include "vm/classes/packed_class.h"
#include "vm/classes/pending_exception.h"

namespace {

// A private copy of the image in the class arena, as mapContainerFile makes
// for an image with a class pool (packed records are used in place and
// named by MetaRefs). The copy ends where the arena's space ends, so a read
// past the image meets memory that is not committed and faults.
const uint8_t* arenaCopy(const uint8_t* data, uint32_t size) {
  uint64_t placed = (uint64_t{size} + 7) & ~uint64_t{7};
  uint64_t taken = 0;
  char* space = ixo::classArena().takeSpace(placed, taken);
  if (space == nullptr) return nullptr;
  char* copy = space + (taken - placed);
  std::memcpy(copy, data, size);
  return reinterpret_cast<const uint8_t*>(copy);
}

void defineEveryClass() {
  uint32_t highest = ixo::packedClassPool().highestIndex;
  for (uint32_t index = 1; index <= highest; ++index) {
    ixo::ClassRecord* record = ixo::containerClassAt(index);
    ixo::clearPendingException();
    if (record != nullptr) ixo::fuzz::exerciseClass(record);
  }
  for (uint32_t index = 1; index <= highest; ++index) {
    ixo::findClass(ixo::poolClassName(index), 0);
    ixo::clearPendingException();
  }
}

// Registers the image with a table of its own and makes its pool the one
// in force.
void definePool(const uint8_t* data, uint32_t size) {
  const uint8_t* image = arenaCopy(data, size);
  ixo::ResourceProviders providers;
  ixo::Containers containers(providers);
  if (image != nullptr && containers.registerImage(image, size, nullptr) != nullptr &&
      ixo::preparePackedClassPool(containers) == nullptr) {
    defineEveryClass();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  ixo::fuzz::ClassWorld& world = ixo::fuzz::ClassWorld::get();
  world.begin();
  definePool(data, static_cast<uint32_t>(size));
  world.end();
  return 0;
}
