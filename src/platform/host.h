// The system host: the one object of the process that owns its main thread.
// It records the module handles, command line and directories given at
// start-up, runs a main loop that sleeps until it is woken, runs the Tasks
// that other threads post to it, keeps one timer thread for delayed
// wake-ups, and offers the few services that differ between the console
// build and the windowed build. SystemHost is the console host; the
// windowed host derives from it and replaces some of its operations.
//
// Lock order: the host lock is a leaf; so is the wake timer's lock. postTask
// takes the task queue's monitor, then (leaving it) the timer's lock.
//
// Operations that need the window system, which arrives later, are seams
// here: runResident and quitResident (the resident window; the console host
// finds none and makes none), closeSplash, the cursor and splash handling of
// showMessageBox and the resident window's procedure.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/buffer.h"
#include "platform/hash_table.h"
#include "platform/lock.h"
#include "platform/string.h"
#include "platform/task.h"
#include "platform/thread.h"
#include "win32/gui/gui_types.h"
#include "win32/types.h"

namespace ixo {

class Clipboard;
class NativeFile;
class SystemHost;

// The host of the process, made by the program entry and never freed.
extern SystemHost* systemHost;
// The thread that runs the host's main loop, recorded by the loop; 0 until
// then. A thread is the main thread when its id equals mainThreadId.
extern HANDLE mainThreadHandle;
extern std::atomic<DWORD> mainThreadId;

class SystemHost {
 public:
  SystemHost();
  // Completes every task still queued without running it, detaches the
  // host from the wake timer and frees what the host holds.
  virtual ~SystemHost();
  SystemHost(const SystemHost&) = delete;
  SystemHost& operator=(const SystemHost&) = delete;

  // Runs, on the calling (main) thread, every task posted so far, unless
  // the host is stopping; a task posted once stop is set never runs.
  virtual void runTasks();
  // Called by the main loop each time it is woken.
  virtual void onWake();
  // init with no module handles.
  virtual bool initDefault(WideView commandLine);
  // Records the process's identity: the module handles (the main module
  // defaults to the executable), the command line and the working and
  // program directories. The show command is not used by the console host.
  virtual bool init(HINSTANCE instance, HINSTANCE previousInstance, WideView commandLine, int showCommand,
                    HMODULE resourceModule, HMODULE mainModule, uint8_t startupFlag);
  // Starts the thread layer, and the entry routine (which receives the host)
  // on a thread of its own when one is given; then, unless noLoop is set,
  // runs the main loop on the calling thread. Answers 1.
  virtual int start(ThreadRoutine entry, ThreadAttributes* attributes, bool noLoop);
  // Records the calling thread as the main thread and sleeps until woken,
  // calling onWake for each wake-up, until stop is set; then closes the task
  // queue (see closeTaskQueue).
  virtual void mainLoop();
  // Queues the task (with a reference of the queue's) to run on the main
  // thread, in posting order, and wakes the main loop. Answers the task, or
  // null for a null task or when the host takes no more tasks (the added
  // reference is then dropped again).
  virtual Task* postTask(Task* task);
  // The resident window (seam, see above): without the window system there
  // is none to find and none is made, so the answer is false.
  virtual bool runResident(bool create, bool* existed);
  // Closes the splash window; the console host has none. Answers whether a
  // close was posted.
  virtual bool closeSplash();
  // Asks the resident window to quit (seam, see above): none is found, so
  // the answer is false.
  virtual bool quitResident(bool post);
  // Wakes the main loop after delayMillis: at once for 0, after 10000 ms
  // for a negative delay. An earlier pending wake-up is kept.
  virtual void scheduleWake(int64_t delayMillis);
  // Wakes the main loop now.
  virtual void wake();
  // Whether a wake-up waits for the main loop (a task posted, a delay run
  // out): long work on the main thread may stop early so the loop gets to
  // it.
  bool wakePending();
  // The clipboard is a windowed-host service: the console host sets
  // unsupported and answers null.
  virtual Clipboard* openClipboard(bool& unsupported);
  virtual bool anyWindowEventDue();
  virtual void closeAllWindows();
  // Start-up, before the machine's threads start: the windowed host makes
  // its application frame and takes the calling thread as its GUI thread;
  // the console host has nothing to do.
  virtual void showStartupFrame();

  // Sets stop and the exit code and makes the main loop end: on the main
  // thread (or before there is one) at once; from another thread by posting
  // an exit task and waiting until it is done, which happens when the loop
  // has ended (or at once when the host takes no more tasks, or when the
  // wait is interrupted). Answers the code.
  int32_t requestExit(int32_t code);
  // Closes the task queue, so that later posts fail, and completes every
  // task still queued without running it (marked done, waiters woken,
  // reference dropped). Run when the main loop ends on stop.
  void closeTaskQueue();
  // Appends the path (or, with directory, the directory) of the resource
  // module's file, else of the main module's; false when there is neither.
  bool applicationPath(TextBuffer& out, bool directory);
  // The file of that name in the directory of the main module's file when
  // it exists there, else in that of the resource module's file when it
  // exists there; null otherwise. The caller owns the result.
  NativeFile* findProgramFile(WideView name);

  // The resident window's class name and title.
  TextBuffer hostText;
  // The last argument of init (stored only).
  uint8_t startupFlag = 0;
  // Set by wake, cleared by the main loop; guarded by the host lock.
  uint8_t wakeRequested = 0;
  // Set under the host lock, never cleared; read without it by the loops.
  std::atomic<bool> stop{false};
  // Its event wakes the main loop.
  EventLock hostLock;
  TaskQueue* taskQueue;
  int32_t exitCode = 0;
  StringTable properties;
  HMODULE mainModule = nullptr;
  // Null when the program runs from the main module.
  HMODULE resourceModule = nullptr;
  HINSTANCE instance = nullptr;
  HINSTANCE previousInstance = nullptr;
  String* commandLine = nullptr;
  // Directory of the main module's file, or null.
  String* programDirectory = nullptr;
  String* workingDirectory = nullptr;
};

// The one timer thread of the process: wakes a host once the earliest
// pending delay has run out. Made on first use and never destroyed.
class WakeTimer : public NativeThread {
 public:
  void run() override;
  // Arms a wake-up of the host after delayMillis (> 0), unless the pending
  // one is due no later.
  void arm(SystemHost* target, int64_t delayMillis);
  // Forgets the host (with its pending wake-up) and waits until a wake-up
  // already on its way to it has been delivered, so the host may go.
  void detach(SystemHost* leaving);

  // Guarded by lock, whose event makes the timer re-compute its wait.
  SystemHost* host = nullptr;
  // -1: nothing pending.
  int64_t delay = -1;
  // tickMillis when the delay was set.
  uint64_t baseTick = 0;
  EventLock lock;
  // The host being woken right now, guarded by wakingLock.
  SystemHost* waking = nullptr;
  EventLock wakingLock;
};

// The process's wake timer, null until the first delayed wake-up.
WakeTimer* wakeTimer();

// Shows an ownerless message box, brought to the foreground, and stores the
// button in *result when given. Answers true. (Restoring the arrow cursor
// and closing the splash first arrive with the windowed host.)
bool showMessageBox(WideView text, WideView caption, UINT type, int* result);
// Appends the module's file path, or with directory its directory (see
// appendDirectoryOf); false when the module's path cannot be had.
bool getModulePathOrDirectory(HMODULE module, TextBuffer& out, bool directory);
// Appends the directory of a path: the text before the last backslash,
// else before the last '/'; "/" when there is neither or it is the first
// character.
void appendDirectoryOf(WideView path, TextBuffer& out);
// The first small icon of the module's file; null when it has none.
HICON getModuleIcon(HMODULE module);

}  // namespace ixo
