#include "natives/signal_natives.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "platform/task.h"
#include "vm/exec/native_call.h"

namespace ixo {

namespace {

// The process-wide signal state. Made on first use and never destroyed:
// signals may arrive until the process ends.
struct SignalState {
  std::mutex lock;
  // Guarded by `lock` until made; fixed from then on.
  BlockingQueue* queue = nullptr;
  // The SIGTERM handler's way to the forwarding thread: the handler writes
  // to [1], the thread reads [0]. Made once, with the thread.
  int pipe[2] = {-1, -1};
  bool forwarding = false;
};

SignalState& signalState() {
  static SignalState* const state = new SignalState();
  return *state;
}

BlockingQueue& signalQueue() {
  SignalState& state = signalState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.queue == nullptr) state.queue = new BlockingQueue(sizeof(int32_t));
  return *state.queue;
}

// Runs in the signal handler: only write, and errno kept.
void forwardTerminate(int signal) {
  int savedErrno = errno;
  auto code = static_cast<unsigned char>(signal);
  ssize_t ignored = write(signalState().pipe[1], &code, 1);
  static_cast<void>(ignored);
  errno = savedErrno;
}

// The forwarding thread: every byte from the handler becomes a queued code.
void runForwarder(int readEnd) {
  for (;;) {
    unsigned char code;
    ssize_t got = read(readEnd, &code, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    postSignal(code);
  }
}

// Makes the pipe and starts the forwarding thread once; false when that
// failed (SIGTERM then keeps its default action).
bool startForwarder() {
  SignalState& state = signalState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.forwarding) return true;
  if (pipe2(state.pipe, O_CLOEXEC) != 0) return false;
  // A full pipe must not block the handler: a code is then lost.
  fcntl(state.pipe[1], F_SETFL, O_NONBLOCK);
  std::thread(runForwarder, state.pipe[0]).detach();
  state.forwarding = true;
  return true;
}

BOOL consoleControlHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  postSignal(kConsoleBreakCode);
  return TRUE;
}

void installHandlers() {
  signalQueue();
  if (startForwarder()) {
    struct sigaction action = {};
    action.sa_handler = forwardTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
  }
  registeredConsoleHandler.store(consoleControlHandler);
  if (consoleAllocated.load()) SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

// Waits on a worker for the next code. Not interruptible by the language
// thread; a cancel comes only from a stopping machine and ends the wait.
class SignalWaitHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSignalWaitHandlerId;
  SignalWaitHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    BlockingQueue& queue = signalQueue();
    int32_t code = 0;
    bool interrupted = false;
    while (!queue.take(&code, interrupted, -1)) {
      // The interrupt mark of the worker stays set until a wait takes it,
      // so a cancel between the test and the take still ends the wait.
      if (!interrupted || stopping.load()) return;
      interrupted = false;
    }
    answer = code == kConsoleBreakCode ? kSignalInterrupt : code == kTerminateCode ? kSignalTerminate : kSignalOther;
  }

  void cancel() override {
    stopping.store(true);
    NativeCallHandler::cancel();
  }

  void storeResult(uint32_t* words) override {
    words[0] = static_cast<uint32_t>(answer);
    words[1] = 0;
  }

  void recycle() override {
    answer = kSignalOther;
    stopping.store(false);
    NativeCallHandler::recycle();
  }

  int32_t answer = kSignalOther;
  std::atomic<bool> stopping{false};
};

constexpr std::array<NativeMethodEntry, 1> kRows = {{
    {0xf40ad6d4, nativeWaitForSignal, "(I)I", kStaticNative},
}};

}  // namespace

NativeRows signalNatives() { return kRows; }

void postSignal(int32_t code) { signalQueue().add(&code, false); }

uint32_t nativeWaitForSignal(uint32_t* args) {
  switch (static_cast<int32_t>(args[0])) {
    case kSignalsSupported:
      return 1;
    case kSignalInstall:
      installHandlers();
      return 1;
    case kSignalWait:
      // Made here too, so a wait before the first install has a queue.
      signalQueue();
      return takeNativeCallHandler<SignalWaitHandler>()->call();
    default:
      return 0;
  }
}

}  // namespace ixo
