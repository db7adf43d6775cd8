// Process natives: child processes started with their standard streams on
// pipes (platform/child_process.h), waited for, asked for their exit value
// and ended, plus a native whose only behaviour is to fail linking.
//
// The language process object (ixo/sys/NativeProcess_ZZZZZYa) keeps the
// peer id of its ChildProcess (kind kProcess) in field 1; its three streams
// are stream peers (kStream) that the class library reads and writes
// through the stream natives. Starting and waiting block, so they run on
// native-call workers; the wait holds a counted reference to the process
// for the whole call and is interruptible. The exit value and destroy run
// inline and never wait.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// The result of a start: the peer ids in this order (0 for a stream that
// is missing).
enum ProcessExecSlot : int32_t {
  kExecOutputStream = 0,
  kExecInputStream = 1,
  kExecErrorStream = 2,
  kExecProcess = 3,
  kExecSlots = 4,
};

struct ProcessPlatformRecord;

NativeRows processNatives();

// The record's eight ints from the int[] in field 1 of the object: as many
// as the array holds, the rest 0 (all 0 without an object, without an int
// array there, or for a shorter one past its end).
void readProcessPlatformRecord(uint32_t object, ProcessPlatformRecord& record);

// (ignored, command String[], environment String[] or null, an object whose
// field 1 is an int[] of up to eight ints, directory String or null) ->
// int[4] of peer ids.
uint32_t nativeProcessExec(uint32_t* args);
// (ignored, process peer id) -> exit code.
uint32_t nativeProcessWaitFor(uint32_t* args);
// (process object) -> exit code; java/lang/IllegalThreadStateException
// while the process runs.
uint32_t nativeProcessExitValue(uint32_t* args);
// (process object) -> 0; ends the process.
uint32_t nativeProcessDestroy(uint32_t* args);
// Raises java/lang/UnsatisfiedLinkError.
uint32_t nativeAlwaysUnsatisfiedLink(uint32_t* args);

}  // namespace ixo
