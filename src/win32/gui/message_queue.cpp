/*
 * Implements the per-thread message queues: posting, sending, reading, dispatching and timers.
 * Every entry point takes the shared window-system lock and finds the caller's queue. GetMessageW
 * and PeekMessageW first run messages other threads sent, then pick one message through
 * takeMessage. Procedures are always called with the lock released, so they can call back into
 * these functions. Senders and receivers share each SentMessage record, and a sender sleeps on its
 * own queue's wake until the receiver marks the record done.
 */
#include "win32/gui/message_queue.h"

#include <algorithm>
#include <chrono>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/window_system.h"
#include "win32/threads.h"

namespace win32::gui {

namespace {

// A queue holds at most this many posted messages, as on Win32; more fail
// with ERROR_NOT_ENOUGH_QUOTA instead of growing without bound.
constexpr size_t maxPostedMessages = 10000;
// Every SetTimer elapse is raised to at least this, so a timer of 0 or 5 fires every 10 ms.
constexpr UINT minimumTimerElapse = 10;

// Due times use this monotonic count, so a change of the wall clock does not shift a timer.
uint64_t steadyMillis() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Each message is stamped with the tick count and the pointer position at the moment it is queued,
// not when it is read.
MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, GetTickCount(), guiState().pointer};
}

// With first = WM_KEYFIRST and last = WM_KEYLAST, only 0x100 to 0x109 pass, yet WM_QUIT still
// passes; 0 and 0 pass every message.
bool passesRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || message == WM_QUIT || (message >= first && message <= last);
}

// The filter window, or one of its ancestors, is the message's window.
bool passesWindowFilter(HWND messageWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == HWND_MESSAGE_FILTER_THREAD) return messageWindow == nullptr;
  // With a filter on a parent window P, a message for P's child C passes: the walk goes from C to
  // P and matches.
  for (HWND current = messageWindow; current != nullptr;) {
    if (current == filter) return true;
    Window* window = static_cast<Window*>(findObject(current, HandleKind::window));
    current = window == nullptr ? nullptr : window->parent;
  }
  return false;
}

struct Filter {
  HWND window;
  UINT first;
  UINT last;
  bool passes(HWND messageWindow, UINT message) const {
    return passesRange(message, first, last) && passesWindowFilter(messageWindow, window);
  }
};

// Takes the first message that passes, not the head, so the messages before it keep their order;
// without remove it is only copied.
bool takeFrom(std::deque<MSG>& messages, const Filter& filter, bool remove, MSG& out) {
  auto found = std::find_if(messages.begin(), messages.end(),
                            [&](const MSG& message) { return filter.passes(message.hwnd, message.message); });
  if (found == messages.end()) return false;
  out = *found;
  if (remove) messages.erase(found);
  return true;
}

// The remove flag is not taken, so a window keeps answering WM_PAINT until its update area is
// validated; windows are tried in the queue's order.
bool takePaint(ThreadQueue& queue, const Filter& filter, MSG& out) {
  if (!passesRange(WM_PAINT, filter.first, filter.last)) return false;
  for (HWND handle : queue.windows) {
    Window* window = findWindow(handle);
    if (window == nullptr || isEmpty(window->update) || !isVisibleOnScreen(*window)) continue;
    if (!passesWindowFilter(handle, filter.window)) continue;
    out = makeMessage(handle, WM_PAINT, 0, 0);
    return true;
  }
  return false;
}

// Only the first due timer answers; the others wait for later calls.
bool takeTimer(ThreadQueue& queue, const Filter& filter, bool remove, MSG& out) {
  if (!passesRange(WM_TIMER, filter.first, filter.last)) return false;
  uint64_t now = steadyMillis();
  for (Timer& timer : queue.timers) {
    if (timer.due > now || !passesWindowFilter(timer.window, filter.window)) continue;
    out = makeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure));
    // Rescheduling from now rather than from the old due time means a late timer makes one
    // WM_TIMER, not a backlog: elapse 100, due 1000, taken at 1350, next due 1450.
    if (remove) timer.due = now + timer.elapse;
    return true;
  }
  return false;
}

// The next message in GetMessage's order (the lock held).
bool takeMessage(ThreadQueue& queue, const Filter& filter, bool remove, MSG& out) {
  if (takeFrom(queue.posted, filter, remove, out)) return true;
  if (takeFrom(queue.input, filter, remove, out)) {
    // Key state changes only when the input is removed, so a peek does not alter what
    // TranslateMessage later reads.
    if (remove) noteInput(queue.keys, out.message, out.wParam);
    return true;
  }
  // The quit flag ignores the window filter and comes only after all posted and input messages.
  if (queue.quit) {
    out = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
    // A peek without PM_REMOVE leaves the flag set, so the next GetMessageW still sees WM_QUIT.
    if (remove) queue.quit = false;
    return true;
  }
  return takePaint(queue, filter, out) || takeTimer(queue, filter, remove, out);
}

// Runs the messages other threads sent to this thread (the lock held,
// released while each runs).
void runSentMessages(Guard& held, ThreadQueue& queue) {
  // The loop rechecks after each run, because new sends can arrive while the lock is released.
  while (!queue.sent.empty()) {
    std::shared_ptr<SentMessage> message = queue.sent.front();
    queue.sent.pop_front();
    Window* window = findWindow(message->window);
    // A window that was destroyed, or that moved to another queue, gets no call and answers 0.
    WNDPROC procedure = window != nullptr && window->queue.get() == &queue ? window->procedure : nullptr;
    LRESULT result = 0;
    if (procedure != nullptr) {
      // The counter lets InSendMessage answer TRUE while the procedure runs, and nested sends
      // count up and down in turn.
      queue.sendsRunning++;
      held.unlock();
      result = procedure(message->window, message->message, message->wParam, message->lParam);
      held.lock();
      queue.sendsRunning--;
    }
    message->result = result;
    message->done = true;
    // A notify has no sender, so nobody is woken.
    if (message->sender != nullptr) wakeQueue(*message->sender);
  }
}

// Sleeps until the queue is woken or its next timer is due.
void waitForMessages(Guard& held, ThreadQueue& queue) {
  uint64_t due = UINT64_MAX;
  for (const Timer& timer : queue.timers) due = std::min(due, timer.due);
  // With no timers the wait has no limit and ends only when something wakes the queue.
  if (due == UINT64_MAX) {
    queue.wake.wait(held);
    return;
  }
  uint64_t now = steadyMillis();
  // A timer already due returns at once, and the caller's next takeMessage produces its WM_TIMER;
  // spurious wakeups are harmless for the same reason.
  if (due > now) queue.wake.wait_for(held, std::chrono::milliseconds(due - now));
}

// The filter window must be a live window; FALSE (and the error) otherwise.
bool validFilter(HWND filter) {
  return filter == nullptr || filter == HWND_MESSAGE_FILTER_THREAD || findWindow(filter) != nullptr;
}

// Queues a message for another thread's window; the sender, when given,
// waits for it.
std::shared_ptr<SentMessage> queueSent(ThreadQueue& target, HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam, std::shared_ptr<ThreadQueue> sender) {
  // The shared record keeps the result alive for the sender even if the target drops its queue
  // entry first.
  auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam, 0, false, std::move(sender)});
  target.sent.push_back(sent);
  wakeQueue(target);
  return sent;
}

}  // namespace

void sendOrNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SendNotifyMessageW(window, message, wParam, lParam);
}

// done is checked with the lock held, and at the deadline it decides the answer one last time;
// sends that arrive meanwhile are run first.
bool waitRunningSentMessages(const std::function<bool()>& done, int millis) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> self = currentQueue(held);
  for (;;) {
    if (!self->sent.empty()) {
      runSentMessages(held, *self);
      continue;
    }
    if (done()) return true;
    if (self->wake.wait_until(held, end) == std::cv_status::timeout) return done();
  }
}

void wakeWaitingThreads() {
  Guard held(guiState().lock);
  for (auto& [id, queue] : guiState().queues) wakeQueue(*queue);
}

}  // namespace win32::gui

using namespace win32::gui;

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> queue = currentQueue(held);
  Filter filter{window, first, last};
  for (;;) {
    // The filter is checked on every pass, because its window can be destroyed while the thread
    // waits.
    if (!validFilter(window)) return -1;
    runSentMessages(held, *queue);
    if (takeMessage(*queue, filter, true, *message)) return message->message == WM_QUIT ? 0 : 1;
    waitForMessages(held, *queue);
  }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> queue = currentQueue(held);
  if (!validFilter(window)) return FALSE;
  runSentMessages(held, *queue);
  // Only the PM_REMOVE bit of the flags counts.
  return takeMessage(*queue, Filter{window, first, last}, (remove & PM_REMOVE) != 0, *message);
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  char16_t character;
  {
    Guard held(guiState().lock);
    ThreadQueue* queue = existingCurrentQueue();
    // The low byte of wParam is the virtual key; a thread with no queue uses the global key state.
    character = characterForKey(static_cast<int>(message->wParam & 0xFF), queue != nullptr ? queue->keys : guiState().keys);
  }
  if (character == 0) return FALSE;
  UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Posting puts the character ahead of all pending input.
  return PostMessageW(message->hwnd, charMessage, character, message->lParam);
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  Guard held(guiState().lock);
  ThreadQueue* queue = existingCurrentQueue();
  WNDPROC procedure = nullptr;
  if (message->hwnd != nullptr) {
    Window* window = findWindow(message->hwnd);
    if (window == nullptr) return 0;
    // A window of another thread answers 0 without calling anything.
    if (window->queue.get() != queue) return SetLastError(ERROR_MESSAGE_SYNC_ONLY), 0;
    procedure = window->procedure;
  }
  // A timer message that carries a procedure never reaches the window procedure.
  if (message->message == WM_TIMER && message->lParam != 0) {
    auto timerProcedure = reinterpret_cast<TIMERPROC>(message->lParam);
    bool known = queue != nullptr && std::any_of(queue->timers.begin(), queue->timers.end(), [&](const Timer& timer) {
                   return timer.window == message->hwnd && timer.id == message->wParam &&
                          timer.procedure == timerProcedure;
                 });
    held.unlock();
    // The procedure gets the current tick count as its last argument, not the message's time.
    if (known) timerProcedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  held.unlock();
  if (procedure == nullptr) return 0;
  return procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> queue;
  if (window == nullptr) {
    queue = currentQueue(held);
  } else {
    Window* record = findWindow(window);
    // A handle known only as a remote window is forwarded outside the lock.
    if (record == nullptr && findObject(window, HandleKind::remoteWindow) != nullptr) {
      held.unlock();
      return postToRemoteWindow(window, message, wParam, lParam);
    }
    if (record == nullptr) return FALSE;
    queue = record->queue;
  }
  if (queue->posted.size() >= maxPostedMessages) return SetLastError(ERROR_NOT_ENOUGH_QUOTA), FALSE;
  queue->posted.push_back(makeMessage(window, message, wParam, lParam));
  wakeQueue(*queue);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  GuiState& state = guiState();
  Guard held(state.lock);
  auto found = state.queues.find(threadId);
  if (found == state.queues.end()) return SetLastError(ERROR_INVALID_THREAD_ID), FALSE;
  ThreadQueue& queue = *found->second;
  if (queue.posted.size() >= maxPostedMessages) return SetLastError(ERROR_NOT_ENOUGH_QUOTA), FALSE;
  queue.posted.push_back(makeMessage(nullptr, message, wParam, lParam));
  wakeQueue(queue);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> queue = currentQueue(held);
  // Quitting is a flag, not a posted message, so the quota does not apply, and a second call only
  // replaces the exit code.
  queue->quit = true;
  queue->quitCode = exitCode;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard held(guiState().lock);
  Window* record = findWindow(window);
  if (record == nullptr) return 0;
  // A send to the calling thread's own window runs at once, skipping the queue and any pending
  // sends.
  if (record->queue->threadId == GetCurrentThreadId()) {
    WNDPROC procedure = record->procedure;
    held.unlock();
    return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
  }
  std::shared_ptr<ThreadQueue> target = record->queue;
  // A thread whose queue has ended answers 0 without queuing.
  if (!target->alive) return 0;
  std::shared_ptr<ThreadQueue> self = currentQueue(held);
  std::shared_ptr<SentMessage> sent = queueSent(*target, window, message, wParam, lParam, self);
  while (!sent->done) {
    if (!self->sent.empty()) {
      runSentMessages(held, *self);
      continue;
    }
    // The target's runSentMessages wakes this queue when it marks the record done, and a new send
    // to this thread wakes it too.
    self->wake.wait(held);
  }
  return sent->result;
}

BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard held(guiState().lock);
  Window* record = findWindow(window);
  if (record == nullptr) return FALSE;
  if (record->queue->threadId == GetCurrentThreadId()) {
    WNDPROC procedure = record->procedure;
    held.unlock();
    if (procedure != nullptr) procedure(window, message, wParam, lParam);
    return TRUE;
  }
  // To an ended thread the message is dropped, but the answer is still TRUE.
  if (record->queue->alive) queueSent(*record->queue, window, message, wParam, lParam, nullptr);
  return TRUE;
}

BOOL InSendMessage() {
  Guard held(guiState().lock);
  ThreadQueue* queue = existingCurrentQueue();
  return queue != nullptr && queue->sendsRunning > 0;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  Guard held(guiState().lock);
  std::shared_ptr<ThreadQueue> queue = currentQueue(held);
  if (window != nullptr) {
    Window* record = findWindow(window);
    if (record == nullptr) return 0;
    // A window of another thread cannot get a timer from this one.
    if (record->queue != queue) return SetLastError(ERROR_ACCESS_DENIED), 0;
  }
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (window == nullptr && existing == queue->timers.end()) {
    // A new thread timer: an id no thread timer of this queue has.
    do {
      // With nextThreadTimer at 4 and thread timer 5 already live, the loop skips 5 and answers 6.
      id = ++queue->nextThreadTimer;
    } while (std::any_of(queue->timers.begin(), queue->timers.end(),
                         [&](const Timer& timer) { return timer.window == nullptr && timer.id == id; }));
  }
  elapse = std::clamp<UINT>(elapse, minimumTimerElapse, 0x7FFFFFFF);
  // The first WM_TIMER comes one elapse after the call, never at once.
  Timer timer{window, id, elapse, procedure, steadyMillis() + elapse};
  // Setting an existing timer again replaces its procedure and restarts its schedule.
  if (existing != queue->timers.end()) {
    *existing = timer;
  } else {
    queue->timers.push_back(timer);
  }
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  Guard held(guiState().lock);
  ThreadQueue* queue = existingCurrentQueue();
  if (queue == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // A timer is named by window and id together, so the same id on another window is kept.
  size_t removed = std::erase_if(queue->timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (removed == 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return TRUE;
}
