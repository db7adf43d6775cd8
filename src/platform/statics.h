// Static objects: the process-wide locks, scratch buffers, pools, caches
// and tables of the system.
//
// Each is reached through an accessor that builds it on first use, so no
// code ever tests whether one exists and no order of construction across
// files matters for correctness. What this module adds is the program's
// initialiser table: one row per group of statics, run in a fixed order
// before main, so that every process-wide object exists before the entry
// and objects are built, and destroyed, in a known order.
//
// Destruction: a static that needs it (a buffer, a table, a counted object)
// is a function-local static; the C++ runtime adds its destructor to the
// process's at-exit list when its construction completes, and the list runs
// last-registered first. So the statics made during the run go first, then
// the table's rows from the last to the first. Locks are never destroyed:
// their accessors build them on the heap and keep them for the life of the
// process, so a destructor that runs at exit (dropping a reference, taking a
// lock) always finds them. Nothing may rely on destructors for correctness:
// the windowed build ends with ExitProcess and runs none of them.
#pragma once
#include <span>

namespace ixo {

// One row of the initialiser table: its place in the order of construction
// (rows of other layers are numbered in the same sequence), what it builds,
// and the routine that builds it (by calling the objects' accessors).
struct StaticRow {
  int order;
  const char* objects;
  void (*build)();
};

// The table in order of construction.
std::span<const StaticRow> staticRows();

// Runs every row in order. It runs once before main; running it again
// changes nothing, since every accessor builds its objects only once.
void buildStatics();

}  // namespace ixo
