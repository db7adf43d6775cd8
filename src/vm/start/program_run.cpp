#include "vm/start/program_run.h"

#include <atomic>
#include <string>

#include "platform/host.h"
#include "platform/sockets.h"
#include "platform/thread.h"
#include "platform/wave_device.h"
#include "vm/exec/interpreter.h"
#include "vm/exec/method_caller.h"
#include "vm/exec/native_call.h"
#include "vm/start/bootstrap.h"
#include "vm/start/launcher.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_lock.h"
#include "win32/dialogs.h"
#include "win32/process_env.h"

namespace ixo {

namespace {

constexpr const char* kStartupErrorTexts[] = {
    "",
    "sanity",
    "incompatible device",
    "can't access mivo classes",
    "can't access app classes",
    "can't allocate memory",
    "out of class memory",
    "out of object memory",
    "native stack overflow",
    "native stack underflow",
    "stack overflow",
    "bad class",
    "bad opcode",
    "can't find class",
    "can't find method",
    "can't find field",
    "null object access",
    "null array access",
    "index out of range",
    "divide by zero",
    "bad class cast",
    "class too large",
    "application error",
    "User Error 1",
    "Location Error",
    "invalid Coroutine call",
    "Not a valid application class",
    "Can't create application class",
    "string index out of range",
    "Can't find class library",
    "Out of system resources",
};

// How long shutdown waits for the SystemThread and the workers to end.
constexpr int64_t kShutdownWaitMillis = 5000;

// The OS thread that runs the scheduler's passes, on a stack that holds
// the deepest nesting of direct calls the interpreter allows.
class SystemThread : public NativeThread {
 public:
  SystemThread() { attributes.stackSize = static_cast<int32_t>(kInterpreterThreadStackBytes / 1024); }
  void run() override { systemThreadLoop(); }
};

// Waits at most `millis` for the thread to finish.
bool waitForThread(NativeThread* thread, int64_t millis) {
  uint64_t deadline = tickMillis() + static_cast<uint64_t>(millis);
  thread->joinMonitor.enter();
  while (thread->finished == 0) {
    uint64_t now = tickMillis();
    if (now >= deadline) break;
    thread->joinMonitor.wait(static_cast<int64_t>(deadline - now));
  }
  bool finished = thread->finished != 0;
  thread->joinMonitor.exit();
  return finished;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Launches under the VmLock; answers the fatal start-up code (cleared).
uint16_t launchMachine(uint8_t& done) {
  VmLockGuard hold;
  String* commandLine = systemHost->commandLine;
  std::u16string line;
  if (commandLine != nullptr) {
    WideView view = commandLine->wideView();
    line.assign(view.text, static_cast<size_t>(view.length));
  }
  launch(line.c_str(), &done, 0);
  uint16_t code = interpreterState().startupErrorCode;
  interpreterState().startupErrorCode = 0;
  return code;
}

// Ends the machine's threads cooperatively: the SystemThread at its next
// pass, the workers once their calls return (a blocking read is
// cancelled). Answers whether every thread ended; only then is the
// machine's memory freed. A SystemThread still running is still in a
// green thread's slice and holds the VmLock for good (a thread that goes
// on computing after the exit request): nothing that takes the lock may
// run, so the workers are left to the process's end.
bool stopMachine(SystemThread* systemThread) {
  schedulerState().exitRequested.store(true, std::memory_order_release);
  wakeScheduler();
  if (systemThread != nullptr && !waitForThread(systemThread, kShutdownWaitMillis)) return false;
  // No green thread will finish a call into the machine now: its waiters
  // (workers among them) must fail rather than wait for ever.
  stopMethodCalls();
  if (!stopNativeCallWorkers(kShutdownWaitMillis)) return false;
  {
    VmLockGuard hold;
    releaseThreadContexts();
    releaseVmMemory();
  }
  if (systemThread != nullptr) systemThread->dropRef();
  return true;
}

}  // namespace

const char* startupErrorText(uint16_t code) {
  return code < std::size(kStartupErrorTexts) ? kStartupErrorTexts[code] : "";
}

void showProgramError(uint16_t code) {
  std::string text = "An error was found in the program being\nrun by the Ixo VM.\n\nError: ";
  text += startupErrorText(code);
  text += ' ';
  std::u16string wide = widen(text);
  showMessageBox(WideView(wide.data(), static_cast<int32_t>(wide.size()), false), WideView(u"Program Error"),
                 MB_ICONEXCLAMATION, nullptr);
  schedulerState().exitRequested.store(true, std::memory_order_release);
  systemHost->requestExit(kStartupFailureExitCode);
}

int32_t runProgram() {
  startSockets();
  uint8_t done = 0;
  uint16_t code = launchMachine(done);
  if (startSettings().launchedResident != 0) return 0;
  if (code != 0) {
    if (done != 0) return 0;
    showProgramError(code);
  }
  if (done != 0) return 0;
  // The frame exists and the GUI thread is known before the SystemThread
  // can ask for windows: a window task made earlier would run on a thread
  // that never pumps messages.
  systemHost->showStartupFrame();
  auto* systemThread = new SystemThread;
  if (!systemThread->start(false)) {
    systemThread->dropRef();
    systemThread = nullptr;
    showProgramError(kStartupOutOfResources);
  }
  systemHost->mainLoop();
  // Windows belong to the thread that ran the loop: they go here, whatever
  // the machine's threads are still doing.
  systemHost->closeAllWindows();
  int32_t exitCode = systemHost->exitCode;
  if (!stopMachine(systemThread)) {
    // Threads that did not stop still use the machine's memory and the
    // process's statics: the process ends here, with the code, rather than
    // return into destructors that would run under them.
    ExitProcess(static_cast<UINT>(exitCode));
  }
  stopSockets();
  closeOpenPlayers();
  return exitCode;
}

}  // namespace ixo
