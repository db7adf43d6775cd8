/*
 * Clears the class tables and sets up a growable class area once per process. A ready flag turns
 * later calls into no-ops and is what vmMemoryReady reports.
 */
#include "vm/vm_memory.h"

#include "vm/class_arena.h"
#include "vm/class_record.h"

namespace ixo {

namespace {

struct VmMemory {
  bool ready = false;
};

VmMemory& vmMemory() {
  static VmMemory* memory = new VmMemory;
  return *memory;
}

}  // namespace

bool initVmMemory(int32_t /*nativeRootStackBytes*/, int32_t classAreaBytes, int32_t /*initialHeapBytes*/) {
  VmMemory& memory = vmMemory();
  if (memory.ready) return true;
  ClassTables& tables = classTables();
  tables.system = ClassTable{};
  tables.user = ClassTable{};
  ClassArea& area = classArea();
  // A class-area size of zero or less uses the default. If setUp fails, ready stays false and the
  // next call tries again.
  if (!area.setUp(static_cast<uint32_t>(classAreaBytes > 0 ? classAreaBytes : ClassArea::kDefaultSize))) return false;
  area.growable = true;
  memory.ready = true;
  return true;
}

bool vmMemoryReady() { return vmMemory().ready; }

}  // namespace ixo
