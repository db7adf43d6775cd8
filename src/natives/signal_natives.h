// Signal natives: a program learns of Ctrl-C or Ctrl-Break at the console
// and of SIGTERM through one native of ixo/sys/Vm, nativeWaitForSignal,
// whose argument is the request: 0 answers 1 (signals are supported), 4
// installs the handlers, 3 waits on a worker for the next signal (1
// interrupt, 2 terminate, 0 other), anything else answers 0.
//
// The signals go into one process-wide queue of codes, made by the first
// request 3 or 4 and kept for the life of the process: 2 for the console's
// Ctrl-C and Ctrl-Break, the signal number (15) for SIGTERM. Codes that
// arrive while nobody waits stay queued in order, one per request 3.
//
// The console control routine runs on the console control thread and puts
// its code straight into the queue. A signal handler may do only
// async-signal-safe work, so the SIGTERM handler writes the signal number
// into a pipe, and a forwarding thread puts it into the queue. Only SIGTERM
// gets a handler.
//
// A wait is not interrupted by Thread.interrupt; it ends when the machine
// stops (its workers are cancelled).
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// Requests and answers of nativeWaitForSignal.
enum SignalRequest : int32_t { kSignalsSupported = 0, kSignalWait = 3, kSignalInstall = 4 };
enum SignalAnswer : int32_t { kSignalOther = 0, kSignalInterrupt = 1, kSignalTerminate = 2 };

// Queue codes.
constexpr int32_t kConsoleBreakCode = 2;
constexpr int32_t kTerminateCode = 15;

NativeRows signalNatives();

// (request) -> as above.
uint32_t nativeWaitForSignal(uint32_t* args);

// Puts the code at the end of the queue (made when there is none). Safe on
// any thread but inside a signal handler.
void postSignal(int32_t code);

}  // namespace ixo
