#include "platform/host.h"

#include <string>

#include "platform/resource.h"
#include "platform/native_file.h"
#include "platform/system_services.h"
#include "win32/gui/module_icons.h"
#include "win32/win32.h"

namespace ixo {

SystemHost* systemHost = nullptr;
HANDLE mainThreadHandle = nullptr;
std::atomic<DWORD> mainThreadId{0};

namespace {

// Waits that end only by a wake-up are re-armed this often.
constexpr int64_t longestWait = 4294967295LL;
// What a negative delay of scheduleWake stands for.
constexpr int64_t defaultWakeDelay = 10000;
// The buffer the current directory is first read into.
constexpr DWORD directoryBufferUnits = 261;

// The empty task that requestExit runs on the main thread.
class ExitTask : public Task {
 public:
  explicit ExitTask(int32_t code) : code(code) {}
  void run() override {}

  int32_t code;
};

WakeTimer* theWakeTimer = nullptr;

EventLock& wakeTimerCreationLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

// Made and started on first use; stays null while its thread cannot start,
// so that a later wake-up tries again.
WakeTimer* startedWakeTimer() {
  EventLock& creation = wakeTimerCreationLock();
  EventLockGuard guard(creation);
  if (theWakeTimer == nullptr) {
    auto* timer = new WakeTimer;
    timer->baseTick = tickMillis();
    if (timer->start(false)) {
      theWakeTimer = timer;
    } else {
      timer->dropRef();
    }
  }
  return theWakeTimer;
}

// The current directory through the Win32 buffer rule: an answer that does
// not fit is the size needed, so the text is read again with that size.
template <typename Char>
bool readCurrentDirectory(DWORD (*call)(DWORD, Char*), std::basic_string<Char>& out) {
  Char small[directoryBufferUnits];
  DWORD length = call(directoryBufferUnits, small);
  if (length == 0) return false;
  if (length < directoryBufferUnits) {
    out.assign(small, length);
    return true;
  }
  out.resize(length);
  DWORD again = call(length, out.data());
  if (again == 0 || again >= length) return false;  // it grew meanwhile
  out.resize(again);
  return true;
}

// The working directory, or null when it cannot be read. The narrow call
// (UTF-8) serves only when the wide one is not implemented.
String* currentDirectory() {
  std::u16string wide;
  if (readCurrentDirectory<WCHAR>(GetCurrentDirectoryW, wide)) {
    return new String(wide.data(), static_cast<int32_t>(wide.size()));
  }
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return nullptr;
  std::string narrow;
  if (!readCurrentDirectory<char>(GetCurrentDirectoryA, narrow)) return nullptr;
  return new String(narrow.data(), static_cast<int32_t>(narrow.size()), true);
}

// The directory of a module's file as a new String, or null.
String* moduleDirectory(HMODULE module) {
  TextBuffer directory;
  if (!getModulePathOrDirectory(module, directory, true)) return nullptr;
  return directory.toString();
}

void replaceString(String*& slot, String* value) {
  dropRefOf(slot);
  slot = value;
}

}  // namespace

SystemHost::SystemHost() : taskQueue(new TaskQueue) {
  mainThreadHandle = nullptr;
  mainThreadId = 0;
}

SystemHost::~SystemHost() {
  if (WakeTimer* timer = wakeTimer()) timer->detach(this);
  taskQueue->dropRef();
  dropRefOf(commandLine);
  dropRefOf(programDirectory);
  dropRefOf(workingDirectory);
}

void SystemHost::runTasks() {
  // Stop is looked at before every task: once the host stops, what is still
  // queued is completed by closeTaskQueue without being run.
  while (!stop) {
    Task* task = nullptr;
    bool interrupted;
    if (!taskQueue->take(&task, interrupted, 0)) {
      if (interrupted) continue;
      return;
    }
    task->runWrapper();
    task->dropRef();
  }
}

void SystemHost::onWake() { runTasks(); }

bool SystemHost::initDefault(WideView commandLineText) {
  return init(nullptr, nullptr, commandLineText, 0, nullptr, nullptr, 0);
}

bool SystemHost::init(HINSTANCE instanceHandle, HINSTANCE previous, WideView commandLineText, int,
                      HMODULE resources, HMODULE mainModuleHandle, uint8_t flag) {
  startupFlag = flag;
  mainModule = mainModuleHandle != nullptr ? mainModuleHandle : GetModuleHandleW(nullptr);
  replaceString(commandLine, new String(commandLineText.text, commandLineText.length));
  previousInstance = previous;
  resourceModule = resources;
  instance = instanceHandle;
  replaceString(workingDirectory, resourceModule != nullptr ? moduleDirectory(resourceModule) : currentDirectory());
  replaceString(programDirectory, moduleDirectory(mainModule));
  installIconResourceReader();
  return true;
}

int SystemHost::start(ThreadRoutine entry, ThreadAttributes* attributes, bool noLoop) {
  initThreadLibrary(entry, this, attributes);
  if (!noLoop) mainLoop();
  return 1;
}

void SystemHost::mainLoop() {
  mainThreadHandle = GetCurrentThread();
  mainThreadId = GetCurrentThreadId();
  hostLock.enter();
  while (!stop) {
    if (wakeRequested) {
      wakeRequested = 0;
      hostLock.leave();
      onWake();
      hostLock.enter();
    } else {
      hostLock.wait(longestWait);
    }
  }
  hostLock.leave();
  closeTaskQueue();
}

Task* SystemHost::postTask(Task* task) {
  if (task == nullptr) return nullptr;
  task->addRef();
  bool interrupted;
  if (!taskQueue->put(&task, interrupted, false)) {
    task->dropRef();
    return nullptr;
  }
  scheduleWake(0);
  return task;
}

bool SystemHost::runResident(bool, bool*) { return false; }

bool SystemHost::closeSplash() { return false; }

bool SystemHost::quitResident(bool) { return false; }

void SystemHost::scheduleWake(int64_t delayMillis) {
  if (delayMillis < 0) delayMillis = defaultWakeDelay;
  if (delayMillis == 0) {
    wake();
    return;
  }
  if (WakeTimer* timer = startedWakeTimer()) timer->arm(this, delayMillis);
}

void SystemHost::wake() {
  EventLockGuard guard(hostLock);
  wakeRequested = 1;
  hostLock.signal();
}

bool SystemHost::wakePending() {
  EventLockGuard guard(hostLock);
  return wakeRequested != 0;
}

Clipboard* SystemHost::openClipboard(bool& unsupported) {
  unsupported = true;
  return nullptr;
}

bool SystemHost::anyWindowEventDue() { return false; }

void SystemHost::closeAllWindows() {}

void SystemHost::showStartupFrame() {}

int32_t SystemHost::requestExit(int32_t code) {
  {
    EventLockGuard guard(hostLock);
    stop = true;
    exitCode = code;
  }
  auto* task = new ExitTask(code);
  DWORD main = mainThreadId;
  if (main == 0 || main == GetCurrentThreadId()) {
    task->runWrapper();
  } else if (postTask(task) != nullptr) {
    // The loop wakes, sees stop and ends; closing its queue completes the
    // task. A host that takes no more tasks has ended already.
    task->waitUntilDone();
  }
  task->dropRef();
  return code;
}

void SystemHost::closeTaskQueue() { taskQueue->close(); }

bool SystemHost::applicationPath(TextBuffer& out, bool directory) {
  HMODULE module = resourceModule != nullptr ? resourceModule : mainModule;
  if (module == nullptr) return false;
  return getModulePathOrDirectory(module, out, directory);
}

NativeFile* SystemHost::findProgramFile(WideView name) {
  for (HMODULE module : {mainModule, resourceModule}) {
    TextBuffer directory;
    if (module == nullptr || !getModulePathOrDirectory(module, directory, true)) continue;
    NativeFile parent(nullptr, directory.view());
    if ((parent.status(name) & NativeFile::kExists) != 0) return parent.child(&parent, name);
  }
  return nullptr;
}

bool Task::runOnMainThread() {
  DWORD main = mainThreadId;
  if (main == 0 || main == GetCurrentThreadId()) {
    runWrapper();
    return true;
  }
  if (systemHost == nullptr || systemHost->postTask(this) == nullptr) return false;
  if (!waitUntilDone()) return false;
  // A host that stopped before running the task completed it without
  // starting it.
  MonitorLock lock(*this);
  return started != 0;
}

void WakeTimer::run() {
  lock.enter();
  for (;;) {
    if (delay < 0) {
      lock.wait(longestWait);
      continue;
    }
    int64_t elapsed = static_cast<int64_t>(tickMillis() - baseTick);
    if (elapsed < delay) {
      lock.wait(delay - elapsed);
      continue;
    }
    delay = -1;
    baseTick = tickMillis();
    SystemHost* target = host;
    if (target == nullptr) continue;
    {
      EventLockGuard guard(wakingLock);
      waking = target;
    }
    lock.leave();
    target->wake();
    {
      EventLockGuard guard(wakingLock);
      waking = nullptr;
      wakingLock.signal();
    }
    lock.enter();
  }
}

void WakeTimer::arm(SystemHost* target, int64_t delayMillis) {
  EventLockGuard guard(lock);
  // One host per process; a host made later (tests) takes the timer over.
  host = target;
  if (delay >= 0) {
    int64_t remaining = delay - static_cast<int64_t>(tickMillis() - baseTick);
    if (remaining <= delayMillis) return;
  }
  delay = delayMillis;
  baseTick = tickMillis();
  lock.signal();
}

void WakeTimer::detach(SystemHost* leaving) {
  {
    EventLockGuard guard(lock);
    if (host != leaving) return;
    host = nullptr;
    delay = -1;
  }
  EventLockGuard guard(wakingLock);
  while (waking == leaving) wakingLock.wait(-1);
}

WakeTimer* wakeTimer() {
  EventLockGuard guard(wakeTimerCreationLock());
  return theWakeTimer;
}

bool showMessageBox(WideView text, WideView caption, UINT type, int* result) {
  int button = ownerlessMessageBox(text, caption, type | MB_SETFOREGROUND);
  if (result != nullptr) *result = button;
  return true;
}

bool getModulePathOrDirectory(HMODULE module, TextBuffer& out, bool directory) {
  TextBuffer path;
  if (!getModulePath(module, path)) return false;
  if (directory) {
    appendDirectoryOf(path.view(), out);
  } else {
    out.appendWide(path.text(), path.length - 1);
  }
  return true;
}

void appendDirectoryOf(WideView path, TextBuffer& out) {
  int32_t cut = path.lastIndexOf(u'\\');
  if (cut < 0) cut = path.lastIndexOf(u'/');
  if (cut <= 0) {
    out.appendWide(u"/", 1);
  } else {
    out.appendWide(path.text, cut);
  }
}

HICON getModuleIcon(HMODULE module) {
  TextBuffer path;
  if (module == nullptr || !getModulePathOrDirectory(module, path, false)) return nullptr;
  HICON small = nullptr;
  ExtractIconExW(path.text(), 0, nullptr, &small, 1);
  return small;
}

}  // namespace ixo
