/*
 * Implements the EDIT window procedure. editProc builds an EditState when the window gets
 * WM_NCCREATE and stores it in the window record's control slot. On each later message it fetches
 * that state under the window system's lock and hands it to a small handler. The text itself stays
 * the window's text: handlers read a copy with textOf, change it and write it back with storeText.
 * Positions are UTF-16 indices where a line ends with CR LF, and the step and line helpers treat
 * that pair as one character. Every edit goes through replaceSelection, which leaves the caret
 * after what it inserted.
 */
#include "win32/gui/edit_control.h"

#include <algorithm>
#include <string>

#include "win32/gdi/gdi.h"
#include "win32/gui/activation.h"
#include "win32/gui/input.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/paint.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"

namespace win32::gui {

namespace {

// What a control keeps beside its window's text. Touched only by the
// control's procedure, on its owner thread; the window record owns it.
// Invariant: anchor and caret lie within the text.
struct EditState : GuiObject {
  // The anchor is where a selection began and the caret where it ends; they are equal when nothing
  // is selected, and either may be the larger.
  size_t anchor = 0;
  size_t caret = 0;
  // 0 paints the text as it is; any other value is painted in place of every character.
  char16_t password = 0;
  // Null paints in the stock SYSTEM_FONT; the control keeps the handle and never deletes it.
  HFONT font = nullptr;
  // Set only in create, so folding, multi-line and Enter follow the style the window was made
  // with.
  DWORD style = 0;
};

constexpr int textMargin = 2;

// The shared pointer is copied under the lock, so the state stays alive while a handler runs after
// the lock is released; null when the handle names no window.
std::shared_ptr<EditState> stateOf(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window == nullptr ? nullptr : std::static_pointer_cast<EditState>(window->control);
}

std::u16string textOf(HWND handle) {
  Guard held(guiState().lock);
  std::u16string text;
  windowText(handle, text);
  return text;
}

// Goes straight to DefWindowProcW instead of sending WM_SETTEXT, so editProc's own WM_SETTEXT case
// does not reset the caret and anchor the caller has just placed.
void storeText(HWND handle, const std::u16string& text) {
  DefWindowProcW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Index just past the LF before at, or 0 on the first line: in "ab\r\ncd", at 5 finds the LF at 3
// and gives 4, and at 2 gives 0.
size_t lineStart(const std::u16string& text, size_t at) {
  size_t newline = at == 0 ? std::u16string::npos : text.rfind(u'\n', at - 1);
  return newline == std::u16string::npos ? 0 : newline + 1;
}

// Index of the CR that ends the line, or the text's size on the last line: in "ab\r\ncd", at 0
// gives 2 and at 4 gives 6.
size_t lineEnd(const std::u16string& text, size_t at) {
  size_t end = text.find(u"\r\n", at);
  return end == std::u16string::npos ? text.size() : end;
}

// One character back or on, a CR LF pair counting as one.
size_t stepBack(const std::u16string& text, size_t at) {
  if (at == 0) return 0;
  // In "ab\r\ncd", stepping back from 4 skips the pair to 2 and stepping on from 2 reaches 4; at
  // either end the position stays.
  return at >= 2 && text.compare(at - 2, 2, u"\r\n") == 0 ? at - 2 : at - 1;
}

size_t stepOn(const std::u16string& text, size_t at) {
  if (at >= text.size()) return text.size();
  return text.compare(at, 2, u"\r\n") == 0 ? at + 2 : at + 1;
}

// The same column of the line above (up) or below, or the caret itself.
size_t verticalStep(const std::u16string& text, size_t caret, bool up) {
  size_t start = lineStart(text, caret);
  size_t column = caret - start;
  size_t target;
  if (up) {
    if (start == 0) return caret;
    // The line before ends with the CR LF just before start.
    target = lineStart(text, start >= 2 ? start - 2 : 0);
  } else {
    size_t end = lineEnd(text, caret);
    if (end == text.size()) return caret;
    target = end + 2;
  }
  // Clamps to a shorter target line: in "abc\r\nd", Down from caret 3 gives target 5 and min(8, 6)
  // = 6, the end of "d".
  return std::min(target + column, lineEnd(text, target));
}

void replaceSelection(HWND handle, EditState& state, std::u16string_view inserted) {
  std::u16string text = textOf(handle);
  // Clamped to the text's size so a stale anchor or caret stays within replace's range. "hello"
  // with anchor 3, caret 1 and "X" inserted becomes "hXlo", caret 2.
  size_t from = std::min({state.anchor, state.caret, text.size()});
  size_t to = std::min(std::max(state.anchor, state.caret), text.size());
  text.replace(from, to - from, inserted);
  storeText(handle, text);
  state.anchor = state.caret = from + inserted.size();
  InvalidateRect(handle, nullptr, TRUE);
}

// Removes the selection, or else the character that step reaches from the
// caret.
void removeCharacter(HWND handle, EditState& state, bool before) {
  // With nothing selected, the anchor moves one step so the replace removes that character or a
  // whole CR LF pair. At the start (back) or the end (on), nothing is removed.
  if (state.anchor == state.caret) {
    std::u16string text = textOf(handle);
    state.anchor = before ? stepBack(text, state.caret) : stepOn(text, state.caret);
  }
  replaceSelection(handle, state, u"");
}

char16_t foldCase(char16_t character, DWORD style) {
  if ((style & ES_UPPERCASE) && character >= u'a' && character <= u'z') return character - (u'a' - u'A');
  if ((style & ES_LOWERCASE) && character >= u'A' && character <= u'Z') return character + (u'a' - u'A');
  return character;
}

void typeCharacter(HWND handle, EditState& state, char16_t character) {
  // Character 8 is Backspace.
  if (character == 8) return removeCharacter(handle, state, true);
  if (character == u'\r') {
    if ((state.style & ES_MULTILINE) && (state.style & ES_WANTRETURN)) replaceSelection(handle, state, u"\r\n");
    return;
  }
  // Drops the remaining control characters, LF and Tab among them, and DEL.
  if (character < 0x20 || character == 0x7F) return;
  char16_t folded = foldCase(character, state.style);
  replaceSelection(handle, state, std::u16string_view(&folded, 1));
}

void pressKey(HWND handle, EditState& state, int key) {
  std::u16string text = textOf(handle);
  size_t caret = std::min(state.caret, text.size());
  bool multiLine = (state.style & ES_MULTILINE) != 0;
  switch (key) {
    case VK_LEFT: caret = stepBack(text, caret); break;
    case VK_RIGHT: caret = stepOn(text, caret); break;
    case VK_HOME: caret = multiLine ? lineStart(text, caret) : 0; break;
    case VK_END: caret = multiLine ? lineEnd(text, caret) : text.size(); break;
    case VK_UP:
    case VK_DOWN:
      // A single-line control leaves the caret in place, but Shift still decides the anchor below.
      if (multiLine) caret = verticalStep(text, caret, key == VK_UP);
      break;
    case VK_DELETE: return removeCharacter(handle, state, false);
    default: return;
  }
  state.caret = caret;
  // The high bit means Shift is down: the anchor stays and the selection grows; otherwise it
  // collapses onto the caret.
  if (!(GetKeyState(VK_SHIFT) & 0x8000)) state.anchor = caret;
  InvalidateRect(handle, nullptr, FALSE);
}

void paintControl(HWND handle, const EditState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(handle, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ previous = SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
  std::u16string text = textOf(handle);
  // Every character, CR and LF included, becomes the password character, so masked text has no
  // line breaks and paints as one line.
  if (state.password != 0) std::replace_if(text.begin(), text.end(), [](char16_t) { return true; }, state.password);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int y = textMargin;
  // The <= paints an empty last line for an empty text or one ending in CR LF. "a\r\n" paints "a",
  // then an empty line from 3, and start reaches 5 and stops.
  for (size_t start = 0; start <= text.size(); y += metrics.tmHeight) {
    size_t end = lineEnd(text, start);
    TextOutW(dc, textMargin, y, text.c_str() + start, static_cast<int>(end - start));
    start = end + 2;
  }
  SelectObject(dc, previous);
  EndPaint(handle, &paint);
}

LRESULT selection(const EditState& state, WPARAM startOut, LPARAM endOut) {
  size_t start = std::min(state.anchor, state.caret);
  size_t end = std::max(state.anchor, state.caret);
  if (auto* out = reinterpret_cast<DWORD*>(startOut)) *out = static_cast<DWORD>(start);
  if (auto* out = reinterpret_cast<DWORD*>(endOut)) *out = static_cast<DWORD>(end);
  // The pointers get both ends in full. The result packs each end capped at 0xFFFF into the low
  // and high word, so start 3 and end 70000 give 0xFFFF0003.
  return static_cast<LRESULT>(std::min<size_t>(start, 0xFFFF) | std::min<size_t>(end, 0xFFFF) << 16);
}

void select(HWND handle, EditState& state, WPARAM start, LPARAM end) {
  size_t length = textOf(handle).size();
  auto place = [length](intptr_t at) { return at < 0 ? length : std::min(static_cast<size_t>(at), length); };
  // Passed through int so a WPARAM of -1 stays negative and means the end. With length 5, (2, -1)
  // selects 2 to 5, and (4, 1) leaves the caret before the anchor.
  state.anchor = place(static_cast<intptr_t>(static_cast<int>(start)));
  state.caret = place(static_cast<intptr_t>(static_cast<int>(end)));
  InvalidateRect(handle, nullptr, FALSE);
}

// Makes the control's state at its creation.
LRESULT create(HWND handle, LPARAM lParam) {
  auto state = std::make_shared<EditState>();
  auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  state->style = create != nullptr ? static_cast<DWORD>(create->style) : 0;
  if (state->style & ES_PASSWORD) state->password = u'*';
  {
    Guard held(guiState().lock);
    Window* window = findWindow(handle);
    // Returning FALSE from WM_NCCREATE fails the creation, because there is no record to hold the
    // state.
    if (window == nullptr) return FALSE;
    window->control = state;
  }
  return DefWindowProcW(handle, WM_NCCREATE, 0, lParam);
}

LRESULT editProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) return create(handle, lParam);
  std::shared_ptr<EditState> state = stateOf(handle);
  // Without state, as when create found no record, only default handling runs.
  if (state == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT: {
      // After the default stores the text, the caret and anchor go to 0, since old positions may
      // lie past the new text.
      LRESULT result = DefWindowProcW(handle, message, wParam, lParam);
      state->anchor = state->caret = 0;
      InvalidateRect(handle, nullptr, TRUE);
      return result;
    }
    case WM_CHAR: typeCharacter(handle, *state, static_cast<char16_t>(wParam)); return 0;
    case WM_KEYDOWN: pressKey(handle, *state, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN: SetFocus(handle); return 0;
    case WM_PAINT: paintControl(handle, *state); return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (lParam != 0) InvalidateRect(handle, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case EM_SETPASSWORDCHAR:
      state->password = static_cast<char16_t>(wParam);
      InvalidateRect(handle, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: return state->password;
    case EM_SETSEL: select(handle, *state, wParam, lParam); return 0;
    case EM_GETSEL: return selection(*state, wParam, lParam);
    default: return DefWindowProcW(handle, message, wParam, lParam);
  }
}

}  // namespace

// Each call makes a new record with only the name and procedure set.
std::shared_ptr<WindowClass> editControlClass() {
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = u"EDIT";
  windowClass->procedure = editProc;
  return windowClass;
}

}  // namespace win32::gui
