// Monitors: re-entrant locks with wait and notify whose ownership passes
// first-in first-out from thread to thread.
#pragma once
#include "platform/lock.h"

namespace ixo {

class Monitor {
 public:
  EventLock eventLock;
};

}  // namespace ixo
