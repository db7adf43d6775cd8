/*
 * Routes window operations to the GUI thread. A WindowCall made off that thread takes the
 * window-call lock and borrows the shared WindowTask. Each operation method stores its arguments
 * in the task, and postAndWait hands the task to the host's queue and blocks on the task's
 * monitor. On the GUI thread, run dispatches the opcode to the peer's NativeWindow and leaves any
 * result in the task's fields. The destructor clears the pointer arguments and releases the lock,
 * so posted calls run strictly one at a time; calls that need no post skip both lock and task.
 */
#include "gui/windows/window_task.h"

#include "platform/host.h"
#include "platform/monitor.h"

namespace ixo {

namespace {

// The window-call lock and the shared task it serialises. The task is made
// by the first call that must post and replaced only when a caller
// withdrew it (the queue may still hold the withdrawn one).
struct WindowTasks {
  // Held by a posting WindowCall from construction to destruction, so only one caller fills the
  // shared task at a time.
  EventLock callLock;
  WindowTask* shared = nullptr;
};

// Allocated once and never deleted, so it stays usable however late a window call runs.
WindowTasks& windowTasks() {
  static WindowTasks* tasks = new WindowTasks;
  return *tasks;
}

}  // namespace

// Reads withdrawn under the task's monitor, so a task its caller gave up on before it started does
// nothing.
void WindowTask::run() {
  {
    MonitorLock lock(*this);
    if (withdrawn) return;
  }
  // Results go back through the task's fields: result for the bool operations, number for those
  // returning an integer, input for a text-input box.
  NativeWindow* window = peer->window;
  switch (opcode) {
    case kApplySettings:
      result = window->applySettings(*settings);
      break;
    case kShow:
      window->show(flag);
      break;
    case kDestroy:
      window->destroy();
      break;
    case kSetShowState:
      number = window->setShowState(number);
      break;
    case kSetBounds:
      result = window->setBounds(rect, flag);
      break;
    case kSetText:
      window->setText(text);
      break;
    case kGetText:
      window->getText(*textOut);
      break;
    case kSetTopmost:
      window->setTopmost(flagsToSet, flagsToClear);
      break;
    case kSetCursor:
      window->setCursor(cursor);
      break;
    case kKeyState:
      number = window->keyState(number);
      break;
    case kStartDrag:
      number = window->startDrag(number);
      break;
    case kAcceptFiles:
      window->acceptFiles(flag);
      break;
    case kTextInput:
      input = window->textInput(*request);
      break;
    case kTransfer:
      result = window->transfer(image, rect, destination, number);
      break;
    case kSetClassIcon:
      window->setIcon(icons, number);
      break;
    case kSetTrayIcon:
      // The tray action travels in number and the tip in text, as setTrayIcon stored them.
      result = window->setTrayIcon(static_cast<TrayAction>(number), trayId, icons, text, flagsToSet);
      break;
  }
}

// Resets the status fields under the monitor before posting, so flags left by an earlier use of
// the shared task cannot end this wait early.
bool WindowTask::postAndWait(Opcode code) {
  {
    MonitorLock lock(*this);
    opcode = code;
    started = 0;
    done = 0;
    interrupted = 0;
    result = false;
  }
  // Without a host, or when the post is refused, the task never runs; false makes each caller
  // return its default result.
  if (systemHost == nullptr || systemHost->postTask(this) == nullptr) return false;
  bool wasInterrupted = false;
  bool ran;
  {
    MonitorLock lock(*this);
    while (!done) {
      // A true return from the wait loops back to recheck done; any other return is handled as an
      // interruption.
      if (lock.monitor().wait(-1)) continue;
      wasInterrupted = true;
      // Not started: it never will. Started: the GUI thread is using the
      // caller's arguments, so the caller waits on.
      if (!started) {
        withdrawn = 1;
        break;
      }
    }
    // True only when the task started and was not withdrawn; a task that ended without starting
    // counts as not run.
    ran = started && !withdrawn;
  }
  if (wasInterrupted) {
    // The wait consumed the interruption, so it is raised again on the calling thread once the
    // wait is over.
    if (NativeThread* current = NativeThread::current()) current->interrupt();
  }
  return ran;
}

bool WindowCall::mustPost() {
  // A zero id means no GUI thread is recorded yet, so calls run directly, as do calls made on the
  // GUI thread itself.
  DWORD gui = mainThreadId;
  return gui != 0 && gui != GetCurrentThreadId();
}

WindowCall::WindowCall(WindowPeer* peer) : peer_(peer) {
  if (!mustPost()) return;
  WindowTasks& tasks = windowTasks();
  // Entered here and left in the destructor, so the lock spans every operation made through this
  // call.
  tasks.callLock.enter();
  // Created by the first posting caller and reused until a withdrawal makes the destructor drop
  // it.
  if (tasks.shared == nullptr) tasks.shared = new WindowTask;
  task_ = tasks.shared;
  task_->peer = peer;
}

WindowCall::~WindowCall() {
  if (task_ == nullptr) return;
  // Clears every pointer argument so the shared task keeps no reference to the caller's objects
  // after the call ends.
  task_->peer = nullptr;
  task_->settings = nullptr;
  task_->text = WideView();
  task_->textOut = nullptr;
  task_->request = nullptr;
  task_->input = nullptr;
  task_->image = nullptr;
  task_->icons = nullptr;
  WindowTasks& tasks = windowTasks();
  bool withdrawn;
  {
    MonitorLock lock(*task_);
    withdrawn = task_->withdrawn != 0;
  }
  // The lock is still held here, so no other caller can pick up the withdrawn task before it is
  // detached.
  if (withdrawn) {
    // The queue may still hold it; the next caller gets a task of its own.
    tasks.shared = nullptr;
    task_->dropRef();
  }
  tasks.callLock.leave();
}

bool WindowCall::applySettings(WindowSettings& settings) {
  if (task_ == nullptr) return peer_->window->applySettings(settings);
  task_->settings = &settings;
  return task_->postAndWait(WindowTask::kApplySettings) && task_->result;
}

void WindowCall::show(bool visible) {
  if (task_ == nullptr) return peer_->window->show(visible);
  task_->flag = visible;
  task_->postAndWait(WindowTask::kShow);
}

void WindowCall::destroy() {
  if (task_ == nullptr) return peer_->window->destroy();
  task_->postAndWait(WindowTask::kDestroy);
}

int32_t WindowCall::setShowState(int32_t state) {
  if (task_ == nullptr) return peer_->window->setShowState(state);
  task_->number = state;
  // 0 when the task did not run; otherwise number holds the value the window returned.
  return task_->postAndWait(WindowTask::kSetShowState) ? task_->number : 0;
}

bool WindowCall::setBounds(const WindowRect& rect, bool client) {
  if (task_ == nullptr) return peer_->window->setBounds(rect, client);
  task_->rect = rect;
  task_->flag = client;
  return task_->postAndWait(WindowTask::kSetBounds) && task_->result;
}

void WindowCall::setText(WideView text) {
  if (task_ == nullptr) return peer_->window->setText(text);
  task_->text = text;
  task_->postAndWait(WindowTask::kSetText);
}

void WindowCall::getText(TextBuffer& out) {
  if (task_ == nullptr) return peer_->window->getText(out);
  task_->textOut = &out;
  task_->postAndWait(WindowTask::kGetText);
}

void WindowCall::setTopmost(uint32_t flagsToSet, uint32_t flagsToClear) {
  if (task_ == nullptr) return peer_->window->setTopmost(flagsToSet, flagsToClear);
  task_->flagsToSet = flagsToSet;
  task_->flagsToClear = flagsToClear;
  task_->postAndWait(WindowTask::kSetTopmost);
}

void WindowCall::setCursor(HCURSOR cursor) {
  if (task_ == nullptr) return peer_->window->setCursor(cursor);
  task_->cursor = cursor;
  task_->postAndWait(WindowTask::kSetCursor);
}

int32_t WindowCall::keyState(int32_t code) {
  if (task_ == nullptr) return peer_->window->keyState(code);
  task_->number = code;
  // -1 rather than 0 when the task did not run.
  return task_->postAndWait(WindowTask::kKeyState) ? task_->number : -1;
}

int32_t WindowCall::startDrag(int32_t type) {
  if (task_ == nullptr) return peer_->window->startDrag(type);
  task_->number = type;
  return task_->postAndWait(WindowTask::kStartDrag) ? task_->number : 0;
}

void WindowCall::acceptFiles(bool accept) {
  if (task_ == nullptr) return peer_->window->acceptFiles(accept);
  task_->flag = accept;
  task_->postAndWait(WindowTask::kAcceptFiles);
}

TextInputHandle* WindowCall::textInput(TextInputRequest& request) {
  if (task_ == nullptr) return peer_->window->textInput(request);
  task_->request = &request;
  // Cleared first so a handle left from an earlier use of the shared task is never returned.
  task_->input = nullptr;
  // A task that did not run opened nothing.
  return task_->postAndWait(WindowTask::kTextInput) ? task_->input : nullptr;
}

bool WindowCall::transfer(NativeImage* image, const WindowRect& source, const WindowRect& destination,
                          int32_t type) {
  if (task_ == nullptr) return peer_->window->transfer(image, source, destination, type);
  task_->image = image;
  task_->rect = source;
  task_->destination = destination;
  task_->number = type;
  // result is trusted only when postAndWait reports that the task ran.
  return task_->postAndWait(WindowTask::kTransfer) && task_->result;
}

void WindowCall::setIcon(IconPair* icons, int32_t kind) {
  if (task_ == nullptr) return peer_->window->setIcon(icons, kind);
  task_->icons = icons;
  task_->number = kind;
  task_->postAndWait(WindowTask::kSetClassIcon);
}

bool WindowCall::setTrayIcon(TrayAction action, uint32_t id, IconPair* icons, WideView tip, uint32_t flags) {
  if (task_ == nullptr) return peer_->window->setTrayIcon(action, id, icons, tip, flags);
  task_->number = action;
  task_->trayId = id;
  task_->icons = icons;
  task_->text = tip;
  task_->flagsToSet = flags;
  return task_->postAndWait(WindowTask::kSetTrayIcon) && task_->result;
}

}  // namespace ixo
