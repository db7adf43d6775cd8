/*
 * Runs Win32 threads on detached POSIX threads. CreateThread registers a shared ThreadObject as a
 * handle and hands a second, heap-held reference to threadStart. threadStart moves that reference
 * into the thread_local currentThreadObject, publishes the kernel thread id, runs the routine,
 * stores its exit code and signals the object. Callers asking for an id block until it has been
 * published. The -2 pseudo-handle resolves through currentThreadObject, which is set only on
 * threads started here, so the priority calls answer defaults on any other thread.
 */
#include "win32/threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/sync.h"

namespace {

// The pseudo-handles of Win32: they name the caller and are never closed.
HANDLE const currentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
HANDLE const currentProcessPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

class ThreadObject : public win32::Waitable {
 public:
  ThreadObject() : Waitable(true, false) {}
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  // 0 until threadStart publishes the real id; awaitThreadId waits on this value.
  std::atomic<DWORD> id{0};
  // Stays STILL_ACTIVE while the routine runs, so GetExitCodeThread reports 259 until it returns.
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
};

// The running thread's own reference keeps its object alive even if every handle to it is closed
// before the routine returns.
thread_local std::shared_ptr<ThreadObject> currentThreadObject;

void* threadStart(void* argument) {
  // The start argument carries the creator's reference until the thread
  // holds its own.
  auto* held = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  // On success this heap copy is freed here; on a failed pthread_create, CreateThread frees it
  // instead.
  currentThreadObject = std::move(*held);
  delete held;
  ThreadObject& self = *currentThreadObject;
  self.id = GetCurrentThreadId();
  // Wakes every caller blocked in awaitThreadId.
  self.id.notify_all();
  DWORD code = self.routine(self.parameter);
  // The code is stored before the object is signalled, so a waiter woken by the signal reads the
  // final value.
  self.exitCode = code;
  self.set();
  currentThreadObject.reset();
  return nullptr;
}

// The id is known once the thread runs (its first step, before anything
// can end it); callers that ask for it sleep until then.
DWORD awaitThreadId(ThreadObject& object) {
  object.id.wait(0);
  return object.id;
}

std::shared_ptr<ThreadObject> threadFromHandle(HANDLE thread) {
  // Null on a thread not started by CreateThread.
  if (thread == currentThreadPseudo) return currentThreadObject;
  return win32::lookupHandleAs<ThreadObject>(thread);
}

// The asked size in whole pages, at least the minimum; 0 when rounding up
// would overflow (no such stack can be had).
size_t stackBytes(SIZE_T asked) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = std::max<size_t>(asked, win32::minimumThreadStack);
  // Overflow guard: without it, adding page - 1 would wrap and round a huge request down to a tiny
  // stack.
  if (size > SIZE_MAX - (page - 1)) return 0;
  // With 4096-byte pages, 300000 becomes (300000 + 4095) / 4096 * 4096 = 303104, and 0 becomes the
  // 262144-byte minimum.
  return (size + page - 1) / page * page;
}

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
  win32::TestSeams& seams = win32::testSeams();
  // Recorded before any check, so the seam also sees calls that fail.
  seams.lastThreadStackSize = stackSize;
  if (routine == nullptr || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t stack = stackBytes(stackSize);
  // A forced failure uses up one count and is spent only when the stack size itself is valid.
  bool forcedFailure = stack != 0 && seams.failThreadStarts.load() > 0;
  if (forcedFailure) --seams.failThreadStarts;
  if (stack == 0 || forcedFailure) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  object->routine = routine;
  object->parameter = parameter;
  HANDLE handle = win32::registerHandle(object);
  if (handle == nullptr) return nullptr;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Detached, so nothing joins the thread; its end is observed through the waitable object.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* held = new std::shared_ptr<ThreadObject>(object);
  pthread_t thread;
  int err = pthread_attr_setstacksize(&attributes, stack);
  if (err == 0) err = pthread_create(&thread, &attributes, threadStart, held);
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    delete held;
    CloseHandle(handle);
    // EAGAIN from pthread is reported as ENOMEM.
    win32::setLastErrorFromErrno(err == EAGAIN ? ENOMEM : err);
    return nullptr;
  }
  // Blocks until the new thread has published its id.
  if (threadId != nullptr) *threadId = awaitThreadId(*object);
  return handle;
}

DWORD GetCurrentThreadId() {
  // The thread_local is initialised on the first call in each thread, so the syscall runs once per
  // thread.
  thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

HANDLE GetCurrentThread() { return currentThreadPseudo; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentProcess() { return currentProcessPseudo; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  ++win32::testSeams().setThreadPriorityCalls;
  // Priorities are recorded only: Linux threads of one process share the
  // normal scheduling class and an unprivileged process cannot raise them.
  if (thread == currentThreadPseudo && currentThreadObject == nullptr) return TRUE;
  auto object = threadFromHandle(thread);
  if (object == nullptr) return FALSE;
  object->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == currentThreadPseudo && currentThreadObject == nullptr) return THREAD_PRIORITY_NORMAL;
  auto object = threadFromHandle(thread);
  return object == nullptr ? THREAD_PRIORITY_ERROR_RETURN : object->priority.load();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = threadFromHandle(thread);
  if (object == nullptr || exitCode == nullptr) return FALSE;
  *exitCode = object->exitCode;
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  // The caller already knows its own id, so there is nothing to wait for.
  if (thread == currentThreadPseudo) return GetCurrentThreadId();
  auto object = threadFromHandle(thread);
  if (object == nullptr) return 0;
  return awaitThreadId(*object);
}

void Sleep(DWORD milliseconds) {
  // 1500 ms gives {1 s, 500000000 ns}.
  timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time left into request, so a sleep cut short by a signal resumes for only
  // the remainder.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}
