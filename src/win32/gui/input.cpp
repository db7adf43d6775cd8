/*
 * Keeps key state and routes back-end input into thread queues. Each key state is a 256-byte table
 * indexed by the low byte of the virtual key, where 0x80 means down and 0x01 toggles on each fresh
 * press; noteKey and noteInput maintain it. deliverKey and deliverMouse work under the GUI lock:
 * they first update the desktop's table, then pick a target window and drop input for disabled
 * ones. What remains goes to queueInput, which appends it to the window's thread queue and wakes
 * that queue. characterForKey turns a key and a table into the character it types, and GetKeyState
 * and GetAsyncKeyState read the tables.
 */
#include "win32/gui/input.h"

#include <utility>

#include "win32/clock.h"
#include "win32/gui/backend.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"

namespace win32::gui {

namespace {

// Input waiting beyond this many messages is dropped, so a reader that
// stops reading cannot make a queue grow without bound.
constexpr size_t maxInputMessages = 10000;

bool isDown(const KeyState& keys, int virtualKey) { return (keys[virtualKey & 0xFF] & 0x80) != 0; }
bool isDown(int virtualKey) { return isDown(guiState().keys, virtualKey); }

void noteKey(KeyState& keys, int virtualKey, bool down) {
  uint8_t& key = keys[virtualKey & 0xFF];
  // The toggle flips only on an up-to-down change, so auto-repeated downs leave it alone: from
  // 0x00 a press gives 0x81, the release 0x01, and the next press 0x80.
  if (down && !(key & 0x80)) key ^= 0x01;
  key = down ? (key | 0x80) : (key & ~0x80);
  // The left and right keys also move the key they are a side of.
  if (virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT) noteKey(keys, VK_SHIFT, down);
  if (virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL) noteKey(keys, VK_CONTROL, down);
  if (virtualKey == VK_LMENU || virtualKey == VK_RMENU) noteKey(keys, VK_MENU, down);
}

// A disabled window, or one inside a disabled window, takes no input (a
// message box disables the other windows of its thread).
bool isDisabled(HWND handle) {
  // Walks up the parent chain; a parent handle that no longer resolves ends the walk as enabled.
  for (Window* window = findWindow(handle); window != nullptr;
       window = window->parent == nullptr ? nullptr : findWindow(window->parent)) {
    if (window->style & WS_DISABLED) return true;
  }
  return false;
}

}  // namespace

void noteInput(KeyState& keys, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: noteKey(keys, static_cast<int>(wParam & 0xFF), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: noteKey(keys, static_cast<int>(wParam & 0xFF), false); break;
    case WM_LBUTTONDOWN: noteKey(keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: noteKey(keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: noteKey(keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: noteKey(keys, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: noteKey(keys, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: noteKey(keys, VK_MBUTTON, false); break;
    default: break;
  }
}

namespace {

// Builds the MK_ flags of a mouse message from the desktop's table, so the caller must hold the
// lock.
WPARAM mouseKeys() {
  WPARAM keys = 0;
  if (isDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (isDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (isDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (isDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (isDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

char16_t punctuation(int virtualKey, bool shift) {
  struct Pair {
    int key;
    char16_t plain;
    char16_t shifted;
  };
  static constexpr Pair pairs[] = {{0xBA, u';', u':'}, {0xBB, u'=', u'+'}, {0xBC, u',', u'<'}, {0xBD, u'-', u'_'},
                                   {0xBE, u'.', u'>'}, {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'}, {0xDB, u'[', u'{'},
                                   {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'}};
  for (const Pair& pair : pairs) {
    if (pair.key == virtualKey) return shift ? pair.shifted : pair.plain;
  }
  return 0;
}

// The AltGr layer: the few keys that make a character with Ctrl+Alt.
char16_t altGraph(int virtualKey) {
  switch (virtualKey) {
    case 'Q': return u'@';
    case 'E': return 0x20AC;
    default: return 0;
  }
}

}  // namespace

char16_t characterForKey(int virtualKey, const KeyState& keys) {
  bool shift = isDown(keys, VK_SHIFT);
  bool control = isDown(keys, VK_CONTROL);
  bool capsLock = keys[VK_CAPITAL] & 0x01;
  // Ctrl+Alt is read as AltGr before anything else, so under it only the AltGr keys give a
  // character.
  if (control && isDown(keys, VK_MENU)) return altGraph(virtualKey);
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    // Ctrl with a letter gives its control code, e.g. Ctrl+C gives 3.
    if (control) return static_cast<char16_t>(virtualKey - 'A' + 1);
    // Shift and Caps Lock cancel out: either one alone gives the capital, and both together give
    // the small letter.
    return static_cast<char16_t>(shift != capsLock ? virtualKey : virtualKey + ('a' - 'A'));
  }
  switch (virtualKey) {
    case VK_RETURN: return control ? u'\n' : u'\r';
    case VK_BACK: return control ? 0x7F : 0x08;
    case VK_TAB: return control ? 0 : u'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return u' ';
    default: break;
  }
  // Apart from the keys handled above, Ctrl makes no character.
  if (control) return 0;
  // Shift gives the character above the digit, e.g. '1' gives '!' and '0' gives ')'.
  if (virtualKey >= '0' && virtualKey <= '9') return shift ? u")!@#$%^&*("[virtualKey - '0'] : virtualKey;
  return punctuation(virtualKey, shift);
}

// Stamps the message with the tick count and the desktop pointer position. A move that follows a
// move to the same window replaces it, so only the latest position waits. Other input beyond
// maxInputMessages is dropped, yet the queue is woken and true returned either way.
bool queueInput(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = findWindow(handle);
  if (window == nullptr) return false;
  ThreadQueue& queue = *window->queue;
  MSG entry{handle, message, wParam, lParam, GetTickCount(), guiState().pointer};
  if (message == WM_MOUSEMOVE && !queue.input.empty() && queue.input.back().message == WM_MOUSEMOVE &&
      queue.input.back().hwnd == handle) {
    queue.input.back() = entry;
  } else if (queue.input.size() < maxInputMessages) {
    queue.input.push_back(entry);
  }
  wakeQueue(queue);
  return true;
}

bool deliverKey(int virtualKey, bool down) {
  GuiState& state = guiState();
  Guard held(state.lock);
  // The desktop's table is updated before the target is looked for, so a key that reaches no
  // window still counts as held.
  noteKey(state.keys, virtualKey, down);
  Window* foreground = state.foreground == nullptr ? nullptr : findWindow(state.foreground);
  if (foreground == nullptr) return false;
  // The focus is that of the foreground window's thread queue; when that queue has none, the
  // foreground window itself takes the key.
  HWND target = foreground->queue->focus != nullptr ? foreground->queue->focus : state.foreground;
  if (isDisabled(target)) return false;
  // On Alt's own release the table already shows it up, so checking the key itself keeps that
  // release a system key.
  bool alt = isDown(VK_MENU) || virtualKey == VK_MENU;
  // Ctrl+Alt, which characterForKey reads as AltGr, stays on plain WM_KEYDOWN and WM_KEYUP.
  bool system = alt && !isDown(VK_CONTROL);
  UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // Puts a repeat count of 1 in the low word and sets bit 29 for Alt. A release also sets bits 30
  // and 31 (previously down, going up).
  LPARAM lParam = 1 | (alt ? 1 << 29 : 0) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
  return queueInput(target, message, static_cast<WPARAM>(virtualKey), lParam);
}

bool deliverMouse(UINT message, POINT screen, int wheelDelta) {
  HWND under = WindowFromPoint(screen);
  GuiState& state = guiState();
  Guard held(state.lock);
  state.pointer = screen;
  // Button messages update the desktop's table; noteInput leaves it alone for moves and the wheel.
  noteInput(state.keys, message, 0);
  // While the pointer is over another program, only a capturing window may take the event.
  if (state.pointerElsewhere) under = nullptr;
  HWND target = state.capture != nullptr ? state.capture : under;
  Window* window = target == nullptr ? nullptr : findWindow(target);
  if (window == nullptr) return false;
  POINT origin = clientOriginOnScreen(*window);
  POINT client{screen.x - origin.x, screen.y - origin.y};
  RECT area = clientRectInParent(*window);
  // Converts to client coordinates: screen (130, 250) over a client origin at (100, 200) gives
  // (30, 50). A capturing window also receives points outside its client area, which may be
  // negative.
  bool inside = client.x >= 0 && client.y >= 0 && client.x < width(area) && client.y < height(area);
  if ((state.capture == nullptr && !inside) || isDisabled(target)) return false;
  if (message == WM_MOUSEWHEEL) {
    // For the wheel, wParam carries the key flags in its low word and the delta in its high word,
    // and lParam carries the screen point.
    return queueInput(target, message, MAKEWPARAM(static_cast<int>(mouseKeys()), wheelDelta),
                      MAKELPARAM(screen.x, screen.y));
  }
  return queueInput(target, message, mouseKeys(), MAKELPARAM(client.x, client.y));
}

bool deliverCrossing(POINT screen, bool elsewhere) {
  {
    // The flag is set in its own scope so the lock is released before deliverMouse takes it again.
    Guard held(guiState().lock);
    guiState().pointerElsewhere = elsewhere;
  }
  return deliverMouse(WM_MOUSEMOVE, screen);
}

void notePointer(POINT screen) {
  Guard held(guiState().lock);
  guiState().pointer = screen;
}

void followHeldButtons(HWND window, WPARAM held) {
  GuiState& state = guiState();
  Guard guard(state.lock);
  Window* record = findWindow(window);
  const std::pair<int, WPARAM> buttons[] = {{VK_LBUTTON, MK_LBUTTON}, {VK_MBUTTON, MK_MBUTTON}, {VK_RBUTTON, MK_RBUTTON}};
  // Only the buttons missing from held are noted up, in both tables; buttons still held keep their
  // state.
  for (auto [key, bit] : buttons) {
    if (held & bit) continue;
    noteKey(state.keys, key, false);
    if (record != nullptr) noteKey(record->queue->keys, key, false);
  }
}

}  // namespace win32::gui

using namespace win32::gui;

SHORT GetKeyState(int virtualKey) {
  Guard held(guiState().lock);
  ThreadQueue* queue = existingCurrentQueue();
  // A thread with a queue sees the state as of its last input message; any other thread sees the
  // desktop's.
  uint8_t key = (queue != nullptr ? queue->keys : guiState().keys)[virtualKey & 0xFF];
  // Only the down bit and the toggle bit are reported, e.g. a stored 0x81 gives 0x8001.
  return static_cast<SHORT>((key & 0x80 ? 0x8000 : 0) | (key & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
  int down = backend().keyDown(virtualKey);
  // A negative answer means the back-end cannot tell, and the desktop's table decides instead. The
  // toggle bit is never reported here.
  if (down >= 0) return static_cast<SHORT>(down != 0 ? 0x8000 : 0);
  Guard held(guiState().lock);
  return static_cast<SHORT>(isDown(virtualKey) ? 0x8000 : 0);
}
