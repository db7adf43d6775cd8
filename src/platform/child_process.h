// Child processes: a program started with its standard input, output and
// error on three anonymous pipes, watched by a thread of its own until it
// ends, with its exit code and a way to end it. The shell's document opener
// uses the same object without pipes.
//
// The command line: the program (in double quotes when it holds a blank),
// then the arguments, each quoted by the Win32 command-line rules and joined
// with one blank. The stand-in splits that line into the child's argv by
// the same rules, so each argument arrives as given, and starts the program
// itself: no shell ever sees the text. A NUL in the program, an argument or
// an environment entry, and an environment entry without '=', are refused
// before anything starts.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/string.h"
#include "platform/thread.h"

namespace ixo {

// A started process as the process natives see it.
class AbstractProcess : public RefObject {
 public:
  // 0 the write end of the child's standard input, 1 the read end of its
  // standard output, 2 that of its standard error; null when there is no
  // such pipe, -1 (INVALID_HANDLE_VALUE) for any other index. The ends are
  // handed out, not owned: whoever wraps them in streams closes them.
  virtual HANDLE pipeHandle(int32_t index) = 0;
  // The exit code goes to code; true when the process has ended. Never
  // waits.
  virtual bool exitStatus(int32_t& code) = 0;
  // Waits until the process has ended (negative: no limit; 0 only tests);
  // true with the exit code once it has. interrupted is set when the wait
  // was interrupted.
  virtual bool waitFor(int64_t timeoutMillis, int32_t& code, bool& interrupted) = 0;
  // Ends the process with exit code 0xFFFFFFFF, reported as -1.
  virtual void kill() = 0;
};

class ChildProcess;

// The thread that waits for one child to end and reports its exit code.
// It holds a reference to itself while it runs, so it outlives a child that
// is destroyed first.
class ProcessWatcher : public NativeThread {
 public:
  ProcessWatcher(ChildProcess* child, HANDLE process);
  ~ProcessWatcher() override;

  void run() override;
  // Makes the watcher report nothing more and waits until it has let go of
  // its child. Called by the child's destruction.
  void cancel();

  // Its critical section guards child and the cancelled flag; its event is
  // the done event, signalled once child is cleared.
  EventLock lock;
  // Cleared when the watcher is done.
  ChildProcess* child;
  // The flag byte: cancelled.
  Monitor cancelled;
  // A copy of the child's handle, not owned.
  HANDLE process;
  // Manual-reset; wakes the wait for the process when cancelled.
  HANDLE cancelEvent;
};

class ChildProcess : public AbstractProcess {
 public:
  ChildProcess(HANDLE process, HANDLE standardInput, HANDLE standardOutput, HANDLE standardError);
  // Cancels the watcher without waiting for or ending the process, then
  // closes the process handle. The pipe ends stay open.
  ~ChildProcess() override;

  HANDLE pipeHandle(int32_t index) override;
  bool exitStatus(int32_t& code) override;
  bool waitFor(int64_t timeoutMillis, int32_t& code, bool& interrupted) override;
  void kill() override;

  ErrorText error;
  // Null when the watcher thread could not start (or had no cancel event);
  // the process is then never seen to end.
  ProcessWatcher* watcher = nullptr;
  // The flag byte is set once the process has ended; exitCode is written
  // under it before, and valid only once it is set.
  Monitor ended;
  int32_t exitCode = 0;
  // INVALID_HANDLE_VALUE when none.
  HANDLE process;
  HANDLE standardInput;
  HANDLE standardOutput;
  HANDLE standardError;
};

// Eight numbers the process natives hand over with each start; they have
// no effect on this platform.
struct ProcessPlatformRecord {
  int32_t values[8];
};

struct ExecRequest {
  // Strings; element 0 is the program. Null elements count as empty.
  const RefVector* arguments = nullptr;
  // Strings "name=value" that make up the child's whole environment; null
  // inherits the parent's.
  const RefVector* environment = nullptr;
  const ProcessPlatformRecord* platformRecord = nullptr;
  // Null: the parent's working directory.
  String* directory = nullptr;
};

// A new record (the caller's reference) of a failure of the system: the
// code and the system's text for it, else the default text.
IoError* systemFailure(DWORD code, const WCHAR* defaultText);

// Starts the program with its three standard handles on new pipes. Null
// with the reason in error (the caller's reference): "No command given!"
// for an empty argument list, a text of its own for a NUL or a bad
// environment entry, else the system's text ("Could not create
// pipes!", "Exec failed" when it has none). error is null on success.
ChildProcess* execProcess(const ExecRequest& request, IoError*& error);

// A new ChildProcess over the handle (the object owns it) and the parent's
// pipe ends (any may be null), with its watcher thread started at once.
ChildProcess* createChildProcess(HANDLE process, HANDLE standardInput, HANDLE standardOutput, HANDLE standardError);

}  // namespace ixo
