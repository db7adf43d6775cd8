// libFuzzer target of class-file definition and linking: the input is
// defined as a class file for the system loader (its bytes used in place,
// as the class sources hand them over) and for a user loader (copied, as a
// language class loader hands them over), each time against the core
// classes of the class world; every class that defines is then resolved
// and looked up through (exerciseClass). The launcher's reader of a class
// file's name runs over the input first and names the class.
#include <cstddef>
#include <cstdint>

#include "class_world.h"
#include "vm/classes/class_file.h"
#include "vm/classes/pending_exception.h"
#include "vm/start/launcher.h"

namespace {

void defineAndExercise(const uint8_t* data, int32_t size, ixo::ByteView name, uint32_t loader) {
  ixo::fuzz::ClassWorld& world = ixo::fuzz::ClassWorld::get();
  world.begin();
  ixo::ClassDefinition definition;
  definition.name = name;
  definition.bytes = data;
  definition.length = size;
  definition.copy = loader != 0;
  definition.loader = loader;
  ixo::ClassRecord* record = ixo::defineClass(definition);
  ixo::clearPendingException();
  if (record != nullptr) ixo::fuzz::exerciseClass(record);
  world.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  auto length = static_cast<int32_t>(size);
  // A user loader must ask for the class by the name inside it.
  ixo::String* declared = ixo::classNameFromClassFile(data, length);
  ixo::ByteView name = declared != nullptr ? ixo::ByteView(declared->utf8Bytes(), declared->byteCount(), false)
                                           : ixo::ByteView("Fuzzed");
  for (uint32_t loader : {0u, ixo::fuzz::kUserLoader}) defineAndExercise(data, length, name, loader);
  ixo::dropRefOf(declared);
  return 0;
}
