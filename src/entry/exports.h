// The functions each deliverable's library exports.
#pragma once
#include <cstdint>

#include "win32/types.h"

#define IXO_EXPORT extern "C" __attribute__((visibility("default")))

// Runs the program with a UTF-8 command line and answers its exit code.
IXO_EXPORT int IxoMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand,
                       HMODULE resourceModule, HMODULE mainModule);
// The same with a UTF-16 command line.
IXO_EXPORT int IxoMainW(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand,
                        HMODULE resourceModule, HMODULE mainModule);
// The build's program entry (the windowed entry or the console entry), called
// by the thin executable.
IXO_EXPORT int IxoProgramEntry();
