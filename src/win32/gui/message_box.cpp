/*
 * Implements a modal message box as a window of its own class. runMessageBox builds a BoxState
 * from the type and text, lays out the lines and buttons, and creates and places the window. It
 * then attaches the state to the window record and runs a nested message loop until an answer is
 * set. boxProc looks the state up for each message and sets the answer from Enter, Escape, the
 * close button, or a click released on the button where it began. While the loop runs, the
 * thread's other top-level windows are disabled so the input routing drops their input; they are
 * enabled again before the box is destroyed.
 */
#include "win32/gui/message_box.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "win32/dialogs.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/activation.h"
#include "win32/gui/backend.h"
#include "win32/gui/input.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/paint.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"

namespace win32::gui {

namespace {

constexpr int margin = 12;
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 23;
constexpr int buttonGap = 8;
constexpr int minimumClientWidth = 160;

struct ButtonLabel {
  int id;
  const char16_t* label;
};

struct BoxType {
  std::vector<ButtonLabel> buttons;
  int escape;  // the answer to Escape and the close button; 0 for none
};

BoxType boxType(UINT type) {
  // The low four bits choose the buttons; MB_OK and any unknown value give a single OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    // There is no escape answer, so Escape and the close button leave the box waiting until a
    // button is chosen.
    case MB_ABORTRETRYIGNORE: return {{{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}}, 0};
    case MB_YESNOCANCEL: return {{{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    case MB_YESNO: return {{{IDYES, u"Yes"}, {IDNO, u"No"}}, IDNO};
    case MB_RETRYCANCEL: return {{{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    default: return {{{IDOK, u"OK"}}, IDOK};
  }
}

// What a box keeps beside its window; its window record owns it, and only
// the box's procedure and loop, on its owner thread, touch it. Invariant:
// focus indexes a button, pressed one or is -1.
struct BoxState : GuiObject {
  BoxType type;
  std::vector<std::u16string> lines;
  std::vector<RECT> buttonRects;  // client coordinates, as type.buttons
  int textHeight = 0;             // one line's
  // Index into type.buttons of the button that Enter answers; starts on the first.
  size_t focus = 0;
  // Index of the button pressed with the left mouse button, or -1 for none.
  int pressed = -1;
  int answer = 0;  // 0 while the box waits
};

std::shared_ptr<BoxState> stateOf(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  // Null for a window that has no BoxState, as during CreateWindowExW before runMessageBox
  // attaches one.
  return window == nullptr ? nullptr : std::dynamic_pointer_cast<BoxState>(window->control);
}

std::vector<std::u16string> splitLines(const std::u16string& text) {
  // Starts with one empty line, so empty text still gives one line. CR is dropped, so "a\r\nb\n"
  // gives "a", "b" and an empty last line.
  std::vector<std::u16string> lines(1);
  for (char16_t unit : text) {
    if (unit == u'\n') {
      lines.emplace_back();
    } else if (unit != u'\r') {
      lines.back().push_back(unit);
    }
  }
  return lines;
}

// Measures the lines in the dialog font and places the buttons, centred
// under them; answers the client size the box needs.
SIZE layOut(BoxState& state) {
  // A memory DC measures the text in DEFAULT_GUI_FONT, the font paintBox draws with.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  state.textHeight = metrics.tmHeight;
  LONG textWidth = 0;
  for (const std::u16string& line : state.lines) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    textWidth = std::max(textWidth, extent.cx);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  auto count = static_cast<LONG>(state.type.buttons.size());
  // Two buttons take 2 * 75 + 8 = 158 pixels.
  LONG rowWidth = count * buttonWidth + (count - 1) * buttonGap;
  SIZE screen = backend().screenSize();
  // Takes the widest of the text, the button row and minimumClientWidth, adds two margins, and
  // caps the result to the screen: text 100 wide with two buttons gives 160 + 24 = 184.
  LONG clientWidth = std::min(std::max({textWidth, rowWidth, LONG{minimumClientWidth}}) + 2 * margin, screen.cx);
  LONG textBottom = margin + static_cast<LONG>(state.lines.size()) * state.textHeight;
  // Two lines of height 13 put the text's bottom at 12 + 26 = 38, giving 38 + 12 + 23 + 12 = 85 in
  // all.
  LONG clientHeight = std::min(textBottom + margin + buttonHeight + margin, screen.cy);
  // Continuing the example, left is (184 - 158) / 2 = 13 and top is 85 - 12 - 23 = 50, so the
  // buttons start at x 13 and 96.
  LONG left = (clientWidth - rowWidth) / 2;
  LONG top = clientHeight - margin - buttonHeight;
  for (LONG i = 0; i < count; i++) {
    LONG x = left + i * (buttonWidth + buttonGap);
    // Appends to buttonRects, so layOut must run only once per state.
    state.buttonRects.push_back(RECT{x, top, x + buttonWidth, top + buttonHeight});
  }
  return SIZE{clientWidth, clientHeight};
}

void drawButton(HDC dc, const BoxState& state, size_t index) {
  RECT rect = state.buttonRects[index];
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rect, face);
  DeleteObject(face);
  bool pressed = state.pressed == static_cast<int>(index);
  DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (index == state.focus) {
    // The focused button, which Enter answers, has a dark outline.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The outline lies one pixel outside the button and uses a null brush, so the face drawn above
    // is kept.
    Rectangle(dc, rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
  }
  const std::u16string label = state.type.buttons[index].label;
  SIZE extent{};
  GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &extent);
  // The label is centred in the button.
  TextOutW(dc, rect.left + (buttonWidth - extent.cx) / 2, rect.top + (buttonHeight - extent.cy) / 2, label.c_str(),
           static_cast<int>(label.size()));
}

void paintBox(HWND handle, const BoxState& state) {
  assert(state.focus < state.type.buttons.size());
  assert(state.pressed >= -1 && state.pressed < static_cast<int>(state.type.buttons.size()));
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle, &paint);
  RECT client;
  GetClientRect(handle, &client);
  HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // Transparent mode lets the text show on the button-face background.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int y = margin;
  for (const std::u16string& line : state.lines) {
    TextOutW(dc, margin, y, line.c_str(), static_cast<int>(line.size()));
    y += state.textHeight;
  }
  for (size_t i = 0; i < state.buttonRects.size(); i++) drawButton(dc, state, i);
  SelectObject(dc, font);
  EndPaint(handle, &paint);
}

int buttonAt(const BoxState& state, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  for (size_t i = 0; i < state.buttonRects.size(); i++) {
    const RECT& r = state.buttonRects[i];
    // The rectangle is half-open: its right and bottom edges belong to no button.
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void pressKey(HWND handle, BoxState& state, WPARAM key) {
  size_t count = state.type.buttons.size();
  switch (key) {
    case VK_RETURN: state.answer = state.type.buttons[state.focus].id; break;
    case VK_ESCAPE: state.answer = state.type.escape; break;
    case VK_TAB:
      // GetKeyState reads Shift as of this message, and Shift+Tab steps back: with three buttons,
      // focus 0 goes to (0 + 3 - 1) % 3 = 2.
      state.focus = (GetKeyState(VK_SHIFT) & 0x8000) ? (state.focus + count - 1) % count : (state.focus + 1) % count;
      InvalidateRect(handle, nullptr, FALSE);
      break;
    default: break;
  }
}

void release(HWND handle, BoxState& state, LPARAM lParam) {
  int pressed = state.pressed;
  // Capture and the pressed look end on every release, whether or not it answers.
  state.pressed = -1;
  ReleaseCapture();
  InvalidateRect(handle, nullptr, FALSE);
  // Only a release over the button where the press began gives an answer; moving off the button
  // cancels.
  if (pressed >= 0 && buttonAt(state, lParam) == pressed) state.answer = state.type.buttons[pressed].id;
}

LRESULT boxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<BoxState> state = stateOf(handle);
  // Messages that arrive before the state is attached get the default handling.
  if (state == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: paintBox(handle, *state); return 0;
    case WM_KEYDOWN: pressKey(handle, *state, wParam); return 0;
    case WM_LBUTTONDOWN:
      // A press on no button stores -1 and takes no capture.
      state->pressed = buttonAt(*state, lParam);
      if (state->pressed >= 0) {
        SetCapture(handle);
        InvalidateRect(handle, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP: release(handle, *state, lParam); return 0;
    // The close button answers as Escape, and only the loop destroys the box.
    case WM_CLOSE: state->answer = state->type.escape; return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
  }
}

// Disables the calling thread's other visible top-level windows that are
// enabled; answers those it disabled, for enable() to take back.
std::vector<HWND> disableOthers(HWND box) {
  Guard held(guiState().lock);
  std::vector<HWND> disabled;
  ThreadQueue* queue = existingCurrentQueue();
  if (queue == nullptr) return disabled;
  // Only top-level, visible, enabled windows of this thread other than the box are changed and
  // recorded, so windows that were already disabled stay disabled after enable.
  for (HWND handle : queue->windows) {
    Window* window = findWindow(handle);
    if (handle == box || window == nullptr || window->parent != nullptr || (window->style & WS_DISABLED) ||
        !(window->style & WS_VISIBLE)) {
      continue;
    }
    window->style |= WS_DISABLED;
    disabled.push_back(handle);
  }
  return disabled;
}

void enable(const std::vector<HWND>& windows) {
  Guard held(guiState().lock);
  for (HWND handle : windows) {
    // Windows destroyed in the meantime are skipped.
    if (Window* window = findWindow(handle)) window->style &= ~WS_DISABLED;
  }
}

// The outer rectangle of a box of the client size, centred on the owner's
// window or on the work area, and kept on the screen.
RECT placeBox(HWND owner, SIZE client, DWORD style, DWORD exStyle) {
  RECT outer{0, 0, client.cx, client.cy};
  // Turns the client size into the outer size of a captioned popup with a modal frame.
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  LONG w = width(outer);
  LONG h = height(outer);
  RECT around = backend().workArea();
  RECT ownerRect;
  // An owner whose rectangle cannot be read leaves the work area as the centre.
  if (owner != nullptr && GetWindowRect(owner, &ownerRect)) around = ownerRect;
  SIZE screen = backend().screenSize();
  // Clamped to the screen, and max with 0 keeps the range valid when the box is wider than the
  // screen. For example, a 300-wide box on a 1024-wide screen, centred on an owner at 900 of width
  // 200, would start at 850 and is moved to 724.
  LONG x = std::clamp<LONG>(around.left + (width(around) - w) / 2, 0, std::max<LONG>(0, screen.cx - w));
  LONG y = std::clamp<LONG>(around.top + (height(around) - h) / 2, 0, std::max<LONG>(0, screen.cy - h));
  return RECT{x, y, x + w, y + h};
}

// Dispatches the thread's messages until the box has its answer or is
// gone; a WM_QUIT is posted again for the caller's loop.
void runLoop(HWND box, const BoxState& state) {
  MSG message;
  // The loop ends when an answer is set or the box has been destroyed elsewhere.
  while (state.answer == 0 && IsWindow(box)) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageW gives 0 for WM_QUIT, and re-posting its exit code lets the caller's loop end
      // too. On -1 the loop returns without posting.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

std::shared_ptr<WindowClass> messageBoxClass() {
  // Each call returns a new class object, with only the name and procedure set.
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = messageBoxClassName;
  windowClass->procedure = boxProc;
  return windowClass;
}

int runMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
  // Any icon flags in the type make a beep with those flags.
  if (UINT icon = type & 0xF0) MessageBeep(icon);
  auto state = std::make_shared<BoxState>();
  state->type = boxType(type);
  state->lines = splitLines(text);
  SIZE client = layOut(*state);
  constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
  // A stale owner is dropped, so the box is neither owned by it nor centred on it.
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  RECT at = placeBox(owner, client, style, exStyle);
  HWND box = CreateWindowExW(exStyle, messageBoxClassName, caption.c_str(), style, at.left, at.top, width(at),
                             height(at), owner, nullptr, nullptr, nullptr);
  // This is the answer when no button is chosen: the escape answer if there is one, else the first
  // button, e.g. Abort for MB_ABORTRETRYIGNORE.
  int fallback = state->type.escape != 0 ? state->type.escape : state->type.buttons.front().id;
  if (box == nullptr) return fallback;
  {
    Guard held(guiState().lock);
    // Attached under the lock so that stateOf in boxProc finds it from the next message on.
    if (Window* window = findWindow(box)) window->control = state;
  }
  // The other windows are disabled before the box is shown, so no input reaches them while it is
  // up.
  std::vector<HWND> disabled = disableOthers(box);
  ShowWindow(box, SW_SHOW);
  UpdateWindow(box);
  runLoop(box, *state);
  // Falls back when the loop ended on WM_QUIT, on a GetMessageW error or on the box being
  // destroyed.
  int answer = state->answer != 0 ? state->answer : fallback;
  // Re-enabled before the owner is brought forward and the box destroyed, so the owner can take
  // input once it is in the foreground.
  enable(disabled);
  if (owner != nullptr && IsWindow(owner)) SetForegroundWindow(owner);
  DestroyWindow(box);
  return answer;
}

// Gives each button's id and client rectangle, in button order; false for a window that is not a
// box.
bool messageBoxButtons(HWND box, std::vector<MessageBoxButton>& out) {
  std::shared_ptr<BoxState> state = stateOf(box);
  if (state == nullptr) return false;
  out.clear();
  for (size_t i = 0; i < state->buttonRects.size(); i++) {
    out.push_back({state->type.buttons[i].id, state->buttonRects[i]});
  }
  return true;
}

}  // namespace win32::gui
