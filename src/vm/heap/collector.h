// The garbage collector: a stop-the-world mark-and-compact collector over
// the handle heap (vm/heap/heap.h), run when an allocation does not fit or when
// the class library asks for one.
//
// Marking starts from the roots (the exception slots, the word stacks, the
// native root stack, the statics of every class, the green threads' saved
// registers, the machine's object tables, the handle queues, the pinned
// lists, the scheduler's posted and held objects and the finaliser thread)
// and uses no memory of its own: the mark bit is bit 31 of an entry's
// order word, and the mark stack is the dead-flag column (entry k's dead
// word holds the k-th stacked handle). Word stacks and statics are scanned
// conservatively: any word that is a live handle keeps its object; instance
// fields follow the class's reference map.
//
// The sweep settles references and finalisation (vm/heap/references.h), runs the
// free hooks of dead instances, slides the surviving bodies down in address
// order (handle numbers never change; a monitor stays with its handle),
// hands the freed handles back lowest index first, zeroes the freed space
// and shrinks the heap when much of it became free. Afterwards classes of
// dead language class loaders are unloaded.
//
// Runs on the VmLock holder with every language thread stopped.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

struct CollectorState {
  // Collections run so far.
  uint32_t collections = 0;
  // A collection is under way: an allocation made meanwhile (a free hook
  // must not make one) never starts another.
  bool running = false;
  // Handles on the mark stack (the dead-flag column).
  uint32_t markDepth = 0;
  // The chain the chaining native links objects into; not a root.
  uint32_t chainHead = 0;
};

CollectorState& collectorState();

// Whether the handle's mark bit is set (valid only while a collection
// runs); false for anything that is not a handle in range.
bool isMarked(uint32_t handle);
// Marks the handle and everything reachable from it. A number that is not
// a live handle, or a handle already marked, does nothing.
void markObject(uint32_t handle);
// One full collection; clears the heap's hard-collection flag at its end.
void collectGarbage();
// The second and third phases of a collection, for the collection itself
// and the heap diagnostics.
void gcMarkRoots();
void gcSweepCompact();
// Marks every word that is a live handle (conservatively: the words of a
// stack).
void markWords(const uint32_t* words, uint32_t count);
// Runs one of the heap's root-marking hooks when it is installed.
void markRootsOf(void (*hook)());
// Installs the collector into the heap. With the environment variable
// IXO_GC_EVERY_ALLOCATION set to 1 (a debug switch) every allocation
// collects first.
void installCollector();
// The collector's native: ClassLoader's object chain.
NativeRows collectorNatives();

}  // namespace ixo
