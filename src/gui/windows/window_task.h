// Window tasks: every operation on a native window runs on the GUI thread.
// Code on other threads (the SystemThread running natives, workers) calls
// a window operation through a WindowCall, which takes the window-call
// lock, fills the one shared WindowTask with an opcode and its arguments,
// posts it to the host's task queue and waits until the GUI thread has run
// it. On the GUI thread itself, and before a GUI thread is recorded, the
// operation is called directly and no lock is taken.
//
// The window-call lock serialises the callers of the shared task; the GUI
// thread never takes it, so a caller holding it can always finish its
// wait. The task's own fields follow the Task rules (its monitor); its
// arguments are written by the caller before the post and read by the GUI
// thread after it takes the task from the queue (the queue's monitor
// orders the two).
#pragma once
#include <cstdint>

#include "gui/windows/native_window.h"
#include "platform/task.h"

namespace ixo {

class WindowTask : public Task {
 public:
  // The operations, numbered as the window natives know them.
  enum Opcode : int32_t {
    kApplySettings = 0,
    kShow = 1,
    kDestroy = 2,
    kSetClassIcon = 3,
    kSetCursor = 4,
    kSetShowState = 5,
    kSetBounds = 6,
    kKeyState = 7,
    kSetText = 8,
    kGetText = 9,
    kTextInput = 10,
    kSetTrayIcon = 11,
    kTransfer = 12,
    kStartDrag = 13,
    kAcceptFiles = 14,
    kSetTopmost = 15,
  };

  void run() override;

  // Posts the task and waits until the GUI thread has run it. An
  // interrupted wait withdraws a task that has not started (it will not
  // run) and waits for one that has, then interrupts the caller again;
  // either way the caller's arguments are no longer in use when this
  // returns. False when the task did not run (withdrawn, or cancelled
  // because the GUI loop stopped); the operation's results are then
  // meaningless.
  bool postAndWait(Opcode code);

  WindowPeer* peer = nullptr;
  Opcode opcode = kShow;
  WindowSettings* settings = nullptr;
  WindowRect rect;
  int32_t number = 0;
  uint32_t flagsToSet = 0;
  uint32_t flagsToClear = 0;
  bool flag = false;
  WideView text;
  TextBuffer* textOut = nullptr;
  HCURSOR cursor = nullptr;
  TextInputRequest* request = nullptr;
  TextInputHandle* input = nullptr;
  NativeImage* image = nullptr;
  WindowRect destination;
  IconPair* icons = nullptr;
  uint32_t trayId = 0;
  bool result = false;
  // Set under the task's monitor by a caller that gave up before the task
  // started: run then does nothing.
  uint8_t withdrawn = 0;
};

// One window operation's call: direct on the GUI thread (or before there
// is one), else through the shared task, whose lock the call holds for its
// lifetime.
class WindowCall {
 public:
  explicit WindowCall(WindowPeer* peer);
  ~WindowCall();
  WindowCall(const WindowCall&) = delete;
  WindowCall& operator=(const WindowCall&) = delete;

  bool applySettings(WindowSettings& settings);
  void show(bool visible);
  void destroy();
  int32_t setShowState(int32_t state);
  bool setBounds(const WindowRect& rect, bool client);
  void setText(WideView text);
  void getText(TextBuffer& out);
  void setTopmost(uint32_t flagsToSet, uint32_t flagsToClear);
  void setCursor(HCURSOR cursor);
  int32_t keyState(int32_t code);
  int32_t startDrag(int32_t type);
  void acceptFiles(bool accept);
  // The handle of the opened box, counted for the caller, or null.
  TextInputHandle* textInput(TextInputRequest& request);
  bool transfer(NativeImage* image, const WindowRect& source, const WindowRect& destination, int32_t type);
  void setIcon(IconPair* icons, int32_t kind);
  bool setTrayIcon(TrayAction action, uint32_t id, IconPair* icons, WideView tip, uint32_t flags);

  // Whether the calling thread must post window operations.
  static bool mustPost();

 private:
  WindowPeer* peer_;
  // Null when the operations run directly.
  WindowTask* task_ = nullptr;
};

}  // namespace ixo
