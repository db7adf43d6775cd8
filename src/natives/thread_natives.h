// The natives through which the class library starts green threads and
// callback threads, sleeps, yields, joins, interrupts, waits and notifies,
// and reads the clock in milliseconds. They act on the scheduler and the
// monitors (vm/threads/scheduler.h, vm/threads/object_monitor.h) and return at once; a
// native that must give up the processor sets yieldRequest(), and the
// interpreter yields after it returns. Only the running green thread can
// sleep, join or wait: the system context (direct calls outside any slice)
// gets ixo/sys/InvalidThreadException instead, so it never waits.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"
#include "vm/threads/vm_thread.h"

namespace ixo {

// Interrupts a green thread: a blocking call that an interrupt cancels is
// cancelled and nothing else happens; otherwise the interrupt flag is set,
// the thread made ready unless it waits for a monitor or a worker, and a
// sleeping, joining or waiting thread gets InterruptedException when it
// runs.
void interruptThread(VmThread* thread);

NativeRows threadNatives();

}  // namespace ixo
