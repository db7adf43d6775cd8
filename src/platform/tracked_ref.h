// Tracked references and the cycle collector. Reference counting cannot free
// two objects that hold counted references to each other (a serial port and
// its stream). Such a pair holds each other through TrackedRefs made
// partners; a daemon thread looks at every tracked reference once a second
// and destroys the objects that only unreachable tracked references hold.
//
// A round, with every count frozen under refCountLock: the tracked
// references are grouped by target; a target counted more often than it is
// tracked is held from outside, and its group is a root; from each root the
// partner links lead to the groups of the objects that hold it, which are
// reachable too. Every target no root reaches has its count set to 0 and its
// tracked references emptied, and is destroyed after the lock is left, on
// the collecting thread. So a target that only tracked references hold and
// that no partner link from a root reaches goes, whatever holds those
// references: tracked references are meant for mutual pairs.
#pragma once
#include "platform/ref_object.h"

namespace ixo {

// The collector's record of one target during a round.
struct CycleGroup;

// A counted reference embedded in the object that holds it. Every field is
// guarded by refCountLock; the counts of tracked targets change only under
// that lock as well, so a round sees them frozen.
class TrackedRef {
 public:
  // Links the reference into the process-wide list. The first one made also
  // starts the collector's daemon.
  TrackedRef();
  // An unpartnered reference drops its target; a partnered one does not (its
  // target is its own holder's partner, which only the collector frees).
  // Then the reference leaves the list.
  ~TrackedRef();
  TrackedRef(const TrackedRef&) = delete;
  TrackedRef& operator=(const TrackedRef&) = delete;

  // A new counted reference to the target, or null when there is none.
  RefObject* get();
  // Holds the object (a new counted reference; null empties the reference)
  // without a partner. The old target is dropped.
  void hold(RefObject* object);
  // Makes two empty references partners: `first`, embedded in firstHolder,
  // holds secondHolder, and `second`, embedded in secondHolder, holds
  // firstHolder, each by a new counted reference.
  static void pair(TrackedRef& first, RefObject* firstHolder, TrackedRef& second, RefObject* secondHolder);

  // The next reference in the list (or, during a round, in its group).
  TrackedRef* next = nullptr;
  // The reference that points the other way: held by this one's target and
  // pointing at this one's holder. Partners clear each other's link when
  // the first of them goes, so it never dangles.
  TrackedRef* partner = nullptr;
  // The target's group; set only during a round.
  CycleGroup* group = nullptr;
  RefObject* target = nullptr;
};

// One round of the collector on the calling thread; rounds of several
// threads may overlap safely. The daemon runs one a second.
void collectCyclesOnce();
// The daemon's body: a round, then a wait of one second, forever.
[[noreturn]] void cycleCollectorLoop();

}  // namespace ixo
