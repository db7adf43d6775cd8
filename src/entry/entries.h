// The program entries of the two deliverables, inside their libraries.
#pragma once
#include "win32/gui/gui_types.h"
#include "win32/types.h"

// The windowed entry: merges the command line and runs IxoMainW; ends the
// process with ExitProcess, so at-exit destructors never run.
[[noreturn]] int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// The console entry: merges the command line and runs IxoMain; returns the
// exit code, so at-exit processing runs when the executable returns it.
int consoleMain();

