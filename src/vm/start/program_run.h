// Running and stopping the machine: the body of the program entry. It runs
// the launcher (options, containers, memory, class path, bootstrap) under
// the VmLock, reports a fatal start-up error in the "Program Error" box,
// starts the SystemThread that runs the green threads, turns the calling
// thread into the main (GUI) thread of the host, and when the host's loop
// ends stops the machine and returns the exit code.
#pragma once
#include <cstdint>

namespace ixo {

// The exit code of a start that failed (a fatal start-up code was shown):
// not 0, so that whoever ran the program can tell the failure.
constexpr int32_t kStartupFailureExitCode = 1;

// The program's exit code (the host's; 0 after a delivered command
// hand-off, kStartupFailureExitCode after a fatal start-up error).
int32_t runProgram();
// Shows the "Program Error" box with the text of the fatal start-up code
// and asks the machine and the host to exit with kStartupFailureExitCode.
void showProgramError(uint16_t code);
// The text of a fatal start-up code ("" for an unknown code).
const char* startupErrorText(uint16_t code);

}  // namespace ixo
