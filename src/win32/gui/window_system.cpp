/*
 * Turns each window-system object into a 32-bit handle that packs kind, generation and slot, and
 * checks every lookup against the table. A freed slot that is reused then no longer answers
 * handles issued before it. Each thread gets a message queue on first use. A thread_local owner
 * ends that queue when the thread exits: it releases the thread's windows and answers any senders
 * still waiting. Releasing a window handles its children first, then takes the window out of its
 * parent or z-order list, its queue, its timers and the focus, capture and foreground state.
 * Geometry helpers walk parent chains to find frames, client rectangles and screen origins. Most
 * of these expect the caller to hold the window system's lock; windowRecord takes it itself.
 */
#include "win32/gui/window_system.h"

#include <algorithm>
#include <cassert>

#include "win32/errors.h"
#include "win32/threads.h"

namespace win32::gui {

namespace {

// Handle layout: the slot sits in the low 16 bits, the generation in the next 12, and the kind
// from bit 28. Slot 0 is reserved, so at most 65535 handles are live at once.
constexpr uint32_t slotBits = 16;
constexpr uint32_t generationBits = 12;
constexpr uint32_t kindShift = 28;
constexpr uint32_t maxSlots = 1u << slotBits;

// A value above 0x7FFFFFFF maps to 0, and no lookup accepts slot 0. A pointer-sized value that is
// not ours is therefore refused rather than cut down into a slot that happens to match.
uint32_t valueOf(const void* handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return value > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

// Ends the calling thread's queue when the thread ends: its windows go
// without messages (nothing of the thread may run any more) and senders
// still waiting on it are answered 0.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueOwner() {
    // A thread that never used the window system has no queue and nothing to end.
    if (queue == nullptr) return;
    GuiState& state = guiState();
    Guard held(state.lock);
    endQueue(*queue);
  }
};

// One per thread; its destructor runs at thread exit, and that is what ends the thread's queue.
thread_local QueueOwner queueOwner;

}  // namespace

GuiState& guiState() {
  // Allocated once and never freed, so it is still there for the QueueOwner destructors that run
  // at any thread's exit.
  static GuiState* state = new GuiState;
  return *state;
}

bool isGuiHandleValue(const void* handle) {
  uint32_t value = valueOf(handle);
  // Checks shape only, not liveness. Example: 0x10010003 has kind 1 and slot 3 and passes; the
  // integer 5 has kind 0 and fails.
  return value >> kindShift != 0 && (value & (maxSlots - 1)) != 0;
}

HANDLE issueHandle(HandleKind kind, std::shared_ptr<GuiObject> object) {
  GuiState& state = guiState();
  uint32_t slot;
  // Reuses the oldest freed slot before growing the table. The slot keeps its generation, which
  // was bumped when it was freed, so the new handle differs from the slot's earlier ones until the
  // 12-bit generation wraps.
  if (!state.freeSlots.empty()) {
    slot = state.freeSlots.front();
    state.freeSlots.pop_front();
  } else if (state.slots.size() < maxSlots) {
    slot = static_cast<uint32_t>(state.slots.size());
    state.slots.emplace_back();
  } else {
    // The table already holds 65536 entries, counting the reserved slot 0.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GuiState::Slot& entry = state.slots[slot];
  entry.kind = kind;
  entry.object = std::move(object);
  // Example: kind window (1), generation 2 and slot 5 give 0x10020005.
  uint32_t value = static_cast<uint32_t>(kind) << kindShift | entry.generation << slotBits | slot;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

void freeHandle(HANDLE handle) {
  GuiState& state = guiState();
  uint32_t value = valueOf(handle);
  uint32_t slot = value & (maxSlots - 1);
  // The caller must pass a live handle; only an assert checks this.
  assert(slot != 0 && slot < state.slots.size() && state.slots[slot].object != nullptr);
  GuiState::Slot& entry = state.slots[slot];
  // Dropping the slot's reference can end the object if nothing else holds a counted reference to
  // it.
  entry.object.reset();
  // Wraps modulo 4096: generation 4095 becomes 0.
  entry.generation = (entry.generation + 1) & ((1u << generationBits) - 1);
  state.freeSlots.push_back(slot);
}

GuiObject* findObject(HANDLE handle, HandleKind kind) {
  GuiState& state = guiState();
  uint32_t value = valueOf(handle);
  uint32_t slot = value & (maxSlots - 1);
  if (slot == 0 || slot >= state.slots.size()) return nullptr;
  const GuiState::Slot& entry = state.slots[slot];
  // Both the slot's kind and the handle's kind bits must match, and the generation must equal the
  // slot's. A handle kept after its slot was freed fails on the generation.
  if (entry.object == nullptr || entry.kind != kind || value >> kindShift != static_cast<uint32_t>(kind) ||
      (value >> slotBits & ((1u << generationBits) - 1)) != entry.generation) {
    return nullptr;
  }
  return entry.object.get();
}

std::shared_ptr<GuiObject> sharedObject(HANDLE handle, HandleKind kind) {
  if (findObject(handle, kind) == nullptr) return nullptr;
  // Copies the slot's shared_ptr, so the object outlives the lock once the caller releases it.
  return guiState().slots[valueOf(handle) & (maxSlots - 1)].object;
}

std::shared_ptr<Window> windowRecord(HWND handle) {
  // Takes the lock itself. Through findWindow, an unknown or dead handle also sets
  // ERROR_INVALID_WINDOW_HANDLE.
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return nullptr;
  uint32_t slot = valueOf(handle) & (maxSlots - 1);
  return std::static_pointer_cast<Window>(guiState().slots[slot].object);
}

Window* findWindow(HWND handle) {
  auto* window = static_cast<Window*>(findObject(handle, HandleKind::window));
  // A window that releaseWindow has marked dead is refused even while its slot is still occupied.
  if (window == nullptr || !window->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return window;
}

// The Guard is only proof that the lock is held. The first call on a thread makes the queue, maps
// it by thread id and gives the thread_local owner the reference that lasts until the thread
// exits.
std::shared_ptr<ThreadQueue> currentQueue(Guard&) {
  if (queueOwner.queue == nullptr) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = GetCurrentThreadId();
    guiState().queues[queue->threadId] = queue;
    queueOwner.queue = queue;
  }
  return queueOwner.queue;
}

// Reads only the thread-local owner, so it needs no lock.
ThreadQueue* existingCurrentQueue() { return queueOwner.queue.get(); }

void releaseWindow(Window& window) {
  GuiState& state = guiState();
  // Marked dead first, so findWindow refuses the window while its children are being released.
  window.alive = false;
  // Iterates over a copy, because each child's release erases the child from this list.
  for (HWND child : std::vector<HWND>(window.children)) {
    if (Window* record = findWindow(child)) releaseWindow(*record);
  }
  auto drop = [&](std::vector<HWND>& list) { std::erase(list, window.handle); };
  // Uses findObject rather than findWindow so that a parent already marked dead, one being
  // released itself, still has its children list updated.
  Window* parent = window.parent == nullptr ? nullptr : static_cast<Window*>(findObject(window.parent, HandleKind::window));
  drop(parent != nullptr ? parent->children : state.topLevel);
  ThreadQueue& queue = *window.queue;
  drop(queue.windows);
  std::erase_if(queue.timers, [&](const Timer& timer) { return timer.window == window.handle; });
  if (queue.active == window.handle) queue.active = nullptr;
  if (queue.focus == window.handle) queue.focus = nullptr;
  if (state.foreground == window.handle) state.foreground = nullptr;
  if (state.capture == window.handle) state.capture = nullptr;
  // Once the count reaches zero the class is no longer held registered by its windows.
  window.windowClass->windows--;
  // Last step, because dropping the slot's reference may destroy the record that `window` refers
  // to.
  freeHandle(window.handle);
}

void endQueue(ThreadQueue& queue) {
  GuiState& state = guiState();
  queue.alive = false;
  auto mapped = state.queues.find(queue.threadId);
  // Erases the mapping only if it still names this queue; another queue may have been mapped under
  // the same thread id since.
  if (mapped != state.queues.end() && mapped->second.get() == &queue) state.queues.erase(mapped);
  // Iterates over a copy, because each release erases the window from queue.windows.
  for (HWND handle : std::vector<HWND>(queue.windows)) {
    if (Window* window = findWindow(handle)) releaseWindow(*window);
  }
  for (auto& message : queue.sent) {
    // The message's result stays 0, and that is what the waiting sender receives. A notification
    // has no sender to wake.
    message->done = true;
    if (message->sender != nullptr) wakeQueue(*message->sender);
  }
  queue.sent.clear();
  queue.posted.clear();
  queue.input.clear();
  queue.timers.clear();
}

void wakeQueue(ThreadQueue& queue) { queue.wake.notify_all(); }

RECT frameInsets(DWORD style, DWORD exStyle) {
  (void)exStyle;
  // A thick frame takes precedence over a dialog frame, and a dialog frame over a plain border.
  // exStyle plays no part.
  LONG frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 4;
  } else if (style & WS_DLGFRAME) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  // The caption needs both WS_CAPTION bits. Example: thick frame plus caption gives insets {4, 23,
  // 4, 4}.
  LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
  return RECT{frame, frame + caption, frame, frame};
}

RECT clientRectInParent(const Window& window) {
  RECT insets = frameInsets(window.style, window.exStyle);
  RECT client{window.rect.left + insets.left, window.rect.top + insets.top, window.rect.right - insets.right,
              window.rect.bottom - insets.bottom};
  // A window smaller than its frame gets an empty client, not a negative one. Example: a 6-wide
  // window with 4-pixel sides gives left 4, right 2, raised to 4.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

POINT clientOriginOnScreen(const Window& window) {
  RECT client = clientRectInParent(window);
  // A window's rect lies in its parent's client coordinates, so each ancestor's client offset is
  // added in 64 bits and saturated at the end.
  int64_t x = client.left;
  int64_t y = client.top;
  Window* parent = window.parent == nullptr ? nullptr : findWindow(window.parent);
  while (parent != nullptr) {
    RECT parentClient = clientRectInParent(*parent);
    x += parentClient.left;
    y += parentClient.top;
    parent = parent->parent == nullptr ? nullptr : findWindow(parent->parent);
  }
  return POINT{saturate(x), saturate(y)};
}

bool isVisibleOnScreen(const Window& window) {
  const Window* current = &window;
  while (current != nullptr) {
    if (!(current->style & WS_VISIBLE)) return false;
    // A parent that can no longer be found ends the walk as if the window had reached the top.
    current = current->parent == nullptr ? nullptr : findWindow(current->parent);
  }
  return true;
}

HWND topLevelOf(HWND handle) {
  Window* window = findWindow(handle);
  while (window != nullptr && window->parent != nullptr) {
    handle = window->parent;
    window = findWindow(handle);
  }
  // Null if the window or any of its ancestors is gone.
  return window == nullptr ? nullptr : handle;
}

// Places a top-level window in the z-order: on top of its band (topmost or
// not), at the bottom, or just above another window.
void placeInZOrder(HWND handle, HWND after) {
  GuiState& state = guiState();
  Window* window = findWindow(handle);
  if (window == nullptr || window->parent != nullptr) return;
  // Removed first, so the search and the insert below see the list without it.
  std::erase(state.topLevel, handle);
  bool topmost = window->exStyle & WS_EX_TOPMOST;
  // Topmost windows sit at the end of the list. The first one found marks where the band of
  // ordinary windows ends.
  auto firstTopmost = std::find_if(state.topLevel.begin(), state.topLevel.end(), [](HWND other) {
    Window* record = findWindow(other);
    return record != nullptr && (record->exStyle & WS_EX_TOPMOST);
  });
  // The default, used for HWND_TOP and the topmost flags: a topmost window goes to the very top,
  // an ordinary one just below the first topmost window.
  auto position = topmost ? state.topLevel.end() : firstTopmost;
  if (after == HWND_BOTTOM) {
    // The bottom of the window's own band.
    position = topmost ? firstTopmost : state.topLevel.begin();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto found = std::find(state.topLevel.begin(), state.topLevel.end(), after);
    // The list runs bottom to top: inserting before `after` puts the window
    // just below it.
    if (found != state.topLevel.end()) position = found;
  }
  state.topLevel.insert(position, handle);
}

// Example: 3000000000 becomes 2147483647.
LONG saturate(int64_t value) { return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
LONG clampExtent(int64_t extent) { return static_cast<LONG>(std::clamp<int64_t>(extent, 0, maxWindowExtent)); }
LONG clampCoordinate(int64_t coordinate) {
  // Keeps coordinates within -32768..32767.
  return static_cast<LONG>(std::clamp<int64_t>(coordinate, -maxCoordinate - 1, maxCoordinate));
}

// The difference is taken in 64 bits, so a rect spanning the whole LONG range saturates instead of
// overflowing.
LONG width(const RECT& rect) { return saturate(int64_t{rect.right} - rect.left); }
LONG height(const RECT& rect) { return saturate(int64_t{rect.bottom} - rect.top); }
bool isEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT unite(const RECT& a, const RECT& b) {
  // An empty rect adds nothing; when both are empty, b is the answer.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT intersect(const RECT& a, const RECT& b) {
  RECT result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  // Rects that do not overlap give an all-zero RECT.
  return isEmpty(result) ? RECT{} : result;
}

}  // namespace win32::gui
