#include "vm/start/vm_memory.h"

#include <algorithm>

#include "vm/classes/class_arena.h"
#include "vm/classes/class_record.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/method_caller.h"
#include "vm/exec/recycle_cache.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/references.h"
#include "vm/heap/string_intern.h"
#include "vm/start/launcher.h"
#include "vm/start/system_properties.h"
#include "vm/threads/object_monitor.h"

namespace ixo {

namespace {

struct VmMemory {
  bool classAreaReady = false;
};

VmMemory& vmMemory() {
  static VmMemory* memory = new VmMemory;
  return *memory;
}

bool setUpClassArea(int32_t classAreaBytes) {
  VmMemory& memory = vmMemory();
  if (memory.classAreaReady) return true;
  ClassArea& area = classArea();
  if (!area.setUp(static_cast<uint32_t>(classAreaBytes > 0 ? classAreaBytes : ClassArea::kDefaultSize))) return false;
  area.growable = true;
  memory.classAreaReady = true;
  return true;
}

}  // namespace

bool initVmMemory(int32_t nativeRootStackBytes, int32_t classAreaBytes, int32_t initialHeapBytes) {
  if (memoryState().ready) return true;
  ClassTables& tables = classTables();
  tables.system = ClassTable{};
  tables.user = ClassTable{};
  NativeRootStack& roots = heap().nativeRoots;
  if (!roots.setUp(nativeRootStackBytes)) return false;
  uint32_t initialCommit = heapInitialCommit(initialHeapBytes);
  startSettings().maxHeapBytes = std::max(startSettings().maxHeapBytes, initialCommit);
  if (!setUpClassArea(classAreaBytes) || !initHeap(initialCommit, startSettings().maxHeapBytes)) {
    roots.release();
    return false;
  }
  // A user loader is alive while its object's handle has a body.
  classHooks().loaderAlive = isLiveHandle;
  memoryState().ready = true;
  return true;
}

void releaseVmMemory() {
  // The call cache and the recycle caches keep handles in pinned lists and
  // keyed tables: they go before the heap.
  releaseMethodCallState();
  releaseRecycleCaches();
  releaseInternedStrings();
  releaseClassObjects();
  releaseReferences();
  releaseSystemProperties();
  // Monitor records are named by handle: they go with the heap.
  releaseMonitors();
  releaseHeap();
  releaseWordStack();
  heap().nativeRoots.release();
  memoryState().ready = false;
  ++memoryState().releases;
}

}  // namespace ixo
