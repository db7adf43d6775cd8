#include "gui/windows/window_host.h"

#include "gui/windows/event_queue.h"
#include "gui/windows/screenshot.h"
#include "gui/windows/window_procedure.h"
#include "gui/windows/window_task.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/gui.h"

namespace ixo {

std::atomic<WindowHost*> windowHost{nullptr};

namespace {

constexpr WCHAR kWindowClassProperty[] = u"WindowClassName";
constexpr WCHAR kDefaultWindowClass[] = u"GUI_Window";
constexpr WCHAR kFrameTitle[] = u"GUI Application";
// How many task runs one wake message allows.
constexpr int kTaskRunsPerWake = 20;
// The numeric keypad's keys make no characters.
constexpr WPARAM kFirstKeypadKey = 0x60;
constexpr WPARAM kLastKeypadKey = 0x6F;

bool isKeypadKeyDown(const MSG& message) {
  return message.message == WM_KEYDOWN && message.wParam >= kFirstKeypadKey && message.wParam <= kLastKeypadKey;
}

}  // namespace

void windowClassName(TextBuffer& out) { windowClassName(systemHost, out); }

void windowClassName(SystemHost* host, TextBuffer& out) {
  if (host == nullptr) {
    out.appendWide(kDefaultWindowClass, -1);
    return;
  }
  host->properties.getText(WideView(kWindowClassProperty), out, WideView(kDefaultWindowClass));
}

WindowHost::~WindowHost() {
  // The wake timer calls wake() on its own thread: it lets go of this host
  // before any part of it is destroyed (the base destructor's detach comes
  // after this object has already become a plain SystemHost).
  if (WakeTimer* timer = wakeTimer()) timer->detach(this);
  WindowHost* self = this;
  windowHost.compare_exchange_strong(self, nullptr);
  dropRefOf(framePeer);
}

void WindowHost::runTasks() {
  SystemHost::runTasks();
  WindowTable& table = windowTable();
  int64_t earliest = -1;
  for (HWND window : table.handles()) {
    WindowPeer* peer = table.find(window);
    if (peer == nullptr) continue;
    earliest = peer->events->earliestDeadline(earliest);
    peer->dropRef();
  }
  if (earliest >= 0) scheduleWake(earliest);
}

void WindowHost::mainLoop() {
  if (windowHost.load() != this) return SystemHost::mainLoop();
  // The thread's message queue exists before its id is published: a wake
  // posted to a thread without a queue would be lost.
  MSG none;
  PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);
  mainThreadHandle = GetCurrentThread();
  mainThreadId = GetCurrentThreadId();
  messageLoop();
}

void WindowHost::wake() {
  {
    EventLockGuard guard(hostLock);
    wakeRequested = 1;
    if (windowHost.load() != this) {
      hostLock.signal();
      return;
    }
  }
  // To the thread, not to a window: the loop handles the message with or
  // without a frame. Before the GUI thread is recorded the byte stays set
  // and the loop handles it when it starts.
  if (DWORD gui = mainThreadId) PostThreadMessageW(gui, kWakeMessage, 0, 0);
}

bool WindowHost::anyWindowEventDue() {
  PeerList& list = peerList();
  EventLockGuard guard(list.lock);
  for (WindowPeer* peer : list.peers) {
    if (peer->hasPendingEvent()) return true;
  }
  return false;
}

void WindowHost::closeAllWindows() {
  screenshotBeforeClose(nullptr);
  WindowTable& table = windowTable();
  for (HWND window : table.handles()) {
    table.remove(window);
    DestroyWindow(window);
  }
}

void WindowHost::showStartupFrame() {
  showApplicationFrame(nullptr, nullptr);
  win32::gui::publishDesktopWindows();
  mainThreadHandle = GetCurrentThread();
  mainThreadId = GetCurrentThreadId();
}

Monitor& WindowHost::showApplicationFrame(WindowPeer* peer, WindowSettings* settings) {
  frameReady.setFlag(1);
  if (frameStarted.setFlag(1) == 0) return frameReady;
  registerWindowClass();
  windowHost = this;
  if (peer == nullptr) {
    peer = new WindowPeer;
  } else {
    peer->addRef();
  }
  if (settings == nullptr) {
    settings = new WindowSettings;
    settings->title.appendWide(kFrameTitle, -1);
    settings->flagsToClear |= kFlagVisible;
  } else {
    settings->addRef();
  }
  settings->flagsToSet |= kFlagStartupFrame;
  {
    WindowCall call(peer);
    call.applySettings(*settings);
  }
  settings->dropRef();
  framePeer = peer;
  return frameReady;
}

void WindowHost::messageLoop() {
  handleWake();
  while (!stop) {
    // WM_QUIT does not end the loop: only stop does.
    MSG message{};
    GetMessageW(&message, nullptr, 0, 0);
    if (message.hwnd == nullptr) {
      if (message.message == kWakeMessage) handleWake();
      continue;
    }
    if (!isKeypadKeyDown(message)) TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (framePeer != nullptr) {
    framePeer->window->show(false);
    framePeer->state &= ~kFlagVisible;
    framePeer->window->destroy();
    framePeer->events->closeEvents();
  }
  // Tasks still queued are cancelled: their callers stop waiting.
  closeTaskQueue();
}

void WindowHost::handleWake() {
  hostLock.enter();
  tasksRunning = 1;
  for (int run = 0; run < kTaskRunsPerWake && wakeRequested; ++run) {
    wakeRequested = 0;
    hostLock.leave();
    onWake();
    hostLock.enter();
  }
  tasksRunning = 0;
  hostLock.leave();
}

void WindowHost::registerWindowClass(const WindowClassSpec* spec) {
  if (previousInstance != nullptr) return;
  const WindowClassSpec defaults;
  if (spec == nullptr) spec = &defaults;
  const WCHAR* name = spec->name != nullptr ? spec->name : kDefaultWindowClass;
  properties.putText(WideView(kWindowClassProperty), name, -1);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = spec->procedure != nullptr ? spec->procedure : mainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = spec->icon;
  if (windowClass.hIcon == nullptr && resourceModule != nullptr) windowClass.hIcon = getModuleIcon(resourceModule);
  if (windowClass.hIcon == nullptr) windowClass.hIcon = getModuleIcon(mainModule);
  windowClass.hCursor =
      spec->cursor != nullptr ? spec->cursor : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = name;
  // A class that exists already (an earlier host's) serves.
  RegisterClassW(&windowClass);
}

}  // namespace ixo
