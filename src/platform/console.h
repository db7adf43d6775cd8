// Console text I/O: diagnostics written to the console, and the windowed
// build's standard input. The windowed build has no console until it needs
// one: the first consoleWrite or the first read of the console input stream
// allocates it, and installs the console control routine that the signal
// natives registered. The console build's console exists from the start, so
// there the allocation does nothing.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/stream.h"
#include "platform/string.h"
#include "win32/console.h"
#include "win32/types.h"

namespace ixo {

// Set once the console exists. Tested and set without a lock: two threads
// that allocate at the same moment both call AllocConsole and both install
// the routine, which is harmless.
extern std::atomic<bool> consoleAllocated;
// The console control routine of the signal natives, null until they
// register it; the console allocation installs it. When they register it
// after the console exists, they install it themselves.
extern std::atomic<PHANDLER_ROUTINE> registeredConsoleHandler;

// Makes sure the console exists: the first call allocates it (a failure, for
// example because one exists already, is ignored) and installs the
// registered control routine.
void allocateConsole();
// Writes the text to the console as modified UTF-8. Failures are ignored.
void consoleWrite(WideView text);
// Writes the text (UTF-8) and a line end to the console.
void printLine(ByteView text);
void printLineUtf8(const char* text);

// The windowed build's standard input: one per process, made on first
// request and never released. It reads the console, which its first read
// allocates. Writing is refused and nothing is closed.
class ConsoleInputStream : public Stream {
 public:
  bool close() override { return true; }
  // Reads what the console has, up to n bytes (a terminal line with its line
  // end); -1 at the end of the input.
  int32_t readRaw(void* buffer, int32_t n) override;
  bool writeRaw(const void* buffer, int32_t n) override;
  bool flush() override { return false; }
  bool canRead() override { return true; }
  bool canWrite() override { return false; }

 private:
  bool opened_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

}  // namespace ixo
