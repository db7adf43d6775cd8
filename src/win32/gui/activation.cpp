/*
 * Keeps the process's foreground window, each thread queue's active and focus windows, and the
 * mouse capture in the shared GUI state, reading and writing them under its lock. changeActivation
 * does the work for SetForegroundWindow, SetActiveWindow and SetFocus. It changes the state under
 * the lock and notes what to send, then sends WM_ACTIVATE and WM_KILLFOCUS after releasing the
 * lock, so handlers can call back in. The public calls then tell the backend which top-level
 * window became active. SetFocus also moves the queue's focus and sends WM_KILLFOCUS and
 * WM_SETFOCUS. Capture is one process-wide handle that sends no messages.
 */
#include "win32/gui/activation.h"

#include <algorithm>

#include "win32/errors.h"
#include "win32/gui/backend.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/threads.h"

namespace win32::gui {

namespace {

// Builds the WPARAM of WM_ACTIVATE: the low word is the state and the high word is 1 when the
// window is minimized, so WA_ACTIVE on a minimized window gives MAKEWPARAM(WA_ACTIVE, 1). An
// unknown handle counts as not minimized. It is called with the lock held.
WPARAM activationState(WORD state, HWND window) {
  Window* record = findWindow(window);
  bool minimized = record != nullptr && (record->style & WS_MINIMIZE);
  return MAKEWPARAM(state, minimized ? 1 : 0);
}

}  // namespace

// The target must be null or a known window without a parent; a child or unknown handle changes
// nothing and sends nothing. The messages are gathered into locals so they can be sent once the
// lock is gone.
void changeActivation(HWND target) {
  HWND previous;
  HWND lostFocus = nullptr;
  WPARAM deactivated = 0;
  WPARAM activated = 0;
  {
    GuiState& state = guiState();
    Guard held(state.lock);
    if (target != nullptr) {
      Window* window = findWindow(target);
      if (window == nullptr || window->parent != nullptr) return;
    }
    Window* next = target == nullptr ? nullptr : findWindow(target);
    // The window is raised before the equality check, so activating the current foreground window
    // still puts it on top.
    if (next != nullptr) placeInZOrder(target, HWND_TOP);
    previous = state.foreground;
    // Activating the foreground window again sends no message.
    if (previous == target) return;
    state.foreground = target;
    Window* old = previous == nullptr ? nullptr : findWindow(previous);
    if (old != nullptr) {
      deactivated = activationState(WA_INACTIVE, previous);
      old->queue->active = nullptr;
      // The focus moves when the new window takes it on its own thread;
      // a thread that loses activation to another thread loses its focus.
      if (next == nullptr || next->queue != old->queue) {
        lostFocus = old->queue->focus;
        old->queue->focus = nullptr;
      }
    }
    if (next != nullptr) {
      activated = activationState(WA_ACTIVE, target);
      next->queue->active = target;
    }
  }
  // The order is: the old window is deactivated, then its thread's focus window loses focus, then
  // the new window is activated. The lParam of each WM_ACTIVATE is the other window.
  if (previous != nullptr) sendOrNotify(previous, WM_ACTIVATE, deactivated, reinterpret_cast<LPARAM>(target));
  if (lostFocus != nullptr) sendOrNotify(lostFocus, WM_KILLFOCUS, 0, 0);
  if (target != nullptr) sendOrNotify(target, WM_ACTIVATE, activated, reinterpret_cast<LPARAM>(previous));
}

}  // namespace win32::gui

using namespace win32::gui;

// A child handle is replaced by its top-level window, and an unknown handle answers FALSE. The
// lock is released before changeActivation because that call takes the lock itself.
BOOL SetForegroundWindow(HWND window) {
  {
    Guard held(guiState().lock);
    Window* record = findWindow(window);
    if (record == nullptr) return FALSE;
    if (record->parent != nullptr) window = topLevelOf(window);
  }
  changeActivation(window);
  // The backend is told even when the window was already in the foreground.
  backend().windowActivated(window);
  return TRUE;
}

HWND GetForegroundWindow() {
  Guard held(guiState().lock);
  return guiState().foreground;
}

HWND SetActiveWindow(HWND window) {
  HWND previous;
  {
    Guard held(guiState().lock);
    Window* record = findWindow(window);
    if (record == nullptr) return nullptr;
    // The comma expression records the error and then answers null.
    if (record->queue->threadId != GetCurrentThreadId()) return SetLastError(ERROR_WINDOW_OF_OTHER_THREAD), nullptr;
    // Read before activating, so the answer is the thread's active window as it was before the
    // call.
    previous = record->queue->active;
  }
  // Activation goes through SetForegroundWindow, so a child handle activates its top-level window.
  SetForegroundWindow(window);
  return previous;
}

HWND GetActiveWindow() {
  Guard held(guiState().lock);
  // A thread with no existing queue answers null.
  ThreadQueue* queue = existingCurrentQueue();
  return queue == nullptr ? nullptr : queue->active;
}

HWND SetFocus(HWND window) {
  HWND previous;
  HWND topLevel = nullptr;
  {
    GuiState& state = guiState();
    Guard held(state.lock);
    std::shared_ptr<ThreadQueue> queue = currentQueue(held);
    if (window != nullptr) {
      Window* record = findWindow(window);
      if (record == nullptr) return nullptr;
      if (record->queue != queue) return SetLastError(ERROR_WINDOW_OF_OTHER_THREAD), nullptr;
      topLevel = topLevelOf(window);
    }
    previous = queue->focus;
    // Focusing the window that already has the focus sends nothing and answers that window.
    if (previous == window) return previous;
    // Focusing a window of an inactive top-level window activates it first
    // (whose default processing focuses the top-level window itself).
    if (topLevel != nullptr && state.foreground != topLevel) {
      // The lock is dropped because changeActivation takes it and sends messages. Afterwards the
      // window may have been destroyed, or a WM_ACTIVATE handler may already have moved the focus,
      // so both are checked again.
      held.unlock();
      changeActivation(topLevel);
      backend().windowActivated(topLevel);
      held.lock();
      if (findWindow(window) == nullptr) return nullptr;
      previous = queue->focus;
      if (previous == window) return previous;
    }
    queue->focus = window;
  }
  // Sent after the lock is released. WM_KILLFOCUS carries the new focus window and WM_SETFOCUS
  // carries the old one.
  if (previous != nullptr) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window != nullptr) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  Guard held(guiState().lock);
  ThreadQueue* queue = existingCurrentQueue();
  return queue == nullptr ? nullptr : queue->focus;
}

HWND SetCapture(HWND window) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // An unknown handle answers null and leaves the capture unchanged; there is no thread check.
  if (findWindow(window) == nullptr) return nullptr;
  HWND previous = state.capture;
  state.capture = window;
  return previous;
}

BOOL ReleaseCapture() {
  Guard held(guiState().lock);
  // Clears the capture whichever window holds it, and always answers TRUE.
  guiState().capture = nullptr;
  return TRUE;
}

HWND GetCapture() {
  Guard held(guiState().lock);
  return guiState().capture;
}
