/*
 * Turns SIGINT and SIGQUIT into console control events and keeps the console title in memory. The
 * signal handler only writes the event as one byte into a pipe. A detached thread, started when
 * the first routine is installed, reads that byte and runs the routines newest first, falling back
 * to the signal's default action when none answers TRUE. Console input is read straight from the
 * handle's descriptor, and _cputs writes to the standard output handle.
 */
#include "win32/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/cancel_io.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handle_table.h"

namespace {

// The installed routines, in the order of installation.
struct ControlRoutines {
  std::mutex lock;
  std::vector<PHANDLER_ROUTINE> routines;
};

ControlRoutines& controlRoutines() {
  // Allocated and never freed, so the list stays valid after static destruction, while the
  // detached control thread may still be running.
  static ControlRoutines* const routines = new ControlRoutines();
  return *routines;
}

// The signal handler's way to the console control thread; written from the
// handler, which may do nothing that is not async-signal-safe.
int eventPipe[2] = {-1, -1};

void forwardSignal(int signal) {
  // errno is saved and restored because the write in the handler may change it under the code the
  // signal interrupted.
  int savedErrno = errno;
  unsigned char event = signal == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  ssize_t ignored = write(eventPipe[1], &event, 1);
  static_cast<void>(ignored);
  errno = savedErrno;
}

// Runs the routines for one event, the last installed first; an event that
// no routine handles gets the signal's default action.
void deliverEvent(DWORD event) {
  std::vector<PHANDLER_ROUTINE> routines;
  {
    std::lock_guard<std::mutex> guard(controlRoutines().lock);
    // The list is copied and the lock released before any routine runs, so a routine may itself
    // call SetConsoleCtrlHandler.
    routines = controlRoutines().routines;
  }
  for (auto routine = routines.rbegin(); routine != routines.rend(); ++routine) {
    if ((*routine)(event)) return;
  }
  int signal = event == CTRL_C_EVENT ? SIGINT : SIGQUIT;
  ::signal(signal, SIG_DFL);
  kill(getpid(), signal);
}

// The console control thread: waits for events from the signal handler.
void runControlThread() {
  for (;;) {
    unsigned char event;
    ssize_t got = read(eventPipe[0], &event, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 (the write end gone) or a failing read ends the thread.
    if (got != 1) return;
    deliverEvent(event);
  }
}

// Catches the two signals and starts the control thread, once per process.
bool startControlThread() {
  // A static initialised once, so concurrent first calls start only one thread; a failed pipe2
  // leaves it false for good.
  static const bool started = [] {
    if (pipe2(eventPipe, O_CLOEXEC) != 0) return false;
    std::thread(runControlThread).detach();
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    return true;
  }();
  return started;
}

}  // namespace

BOOL AllocConsole() { return TRUE; }

namespace {

struct ConsoleTitle {
  std::mutex lock;
  std::u16string text;
};

ConsoleTitle& consoleTitle() {
  static ConsoleTitle title;
  return title;
}

}  // namespace

BOOL SetConsoleTitleW(LPCWSTR title) {
  ConsoleTitle& kept = consoleTitle();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.text = title != nullptr ? title : u"";
  return TRUE;
}

DWORD GetConsoleTitleW(LPWSTR title, DWORD size) {
  ConsoleTitle& kept = consoleTitle();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (title != nullptr && size > 0) {
    // Copies at most size - 1 units and terminates them, yet answers the full length: a title of 6
    // units into size 4 gives three units and a 0, and answers 6.
    size_t n = std::min<size_t>(kept.text.size(), size - 1);
    std::copy_n(kept.text.data(), n, title);
    title[n] = 0;
  }
  return static_cast<DWORD>(kept.text.size());
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
  if (routine == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (add && !startControlThread()) return win32::setLastErrorFromErrno(), FALSE;
  ControlRoutines& all = controlRoutines();
  std::lock_guard<std::mutex> guard(all.lock);
  if (add) {
    all.routines.push_back(routine);
    return TRUE;
  }
  // Removal takes the most recently installed copy of a routine that was installed more than once:
  // removing A from A, B, A leaves A, B.
  auto last = std::find(all.routines.rbegin(), all.routines.rend(), routine);
  if (last == all.routines.rend()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  all.routines.erase(std::next(last).base());
  return TRUE;
}

BOOL ReadConsoleA(HANDLE input, LPVOID buffer, DWORD count, DWORD* read, LPVOID) {
  if (read != nullptr) *read = 0;
  if (buffer == nullptr && count > 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto file = win32::lookupHandleAs<win32::FileObject>(input);
  if (file == nullptr) return FALSE;
  if (!file->canRead()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  for (;;) {
    if (!win32::waitToRead(file->fd())) return FALSE;
    ssize_t got = ::read(file->fd(), buffer, count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return win32::setLastErrorFromErrno(), FALSE;
    if (read != nullptr) *read = static_cast<DWORD>(got);
    return TRUE;
  }
}

int _cputs(const char* text) {
  DWORD written = 0;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return WriteFile(output, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr) ? 0 : -1;
}
