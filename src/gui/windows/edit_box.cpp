/*
 * Runs the single text-input box. open creates an EDIT child over the parent window, subclasses it
 * with editBoxProc and keeps everything in the one EditBoxState that box() returns. The procedure
 * catches the keys that end the box (Enter, Escape, Up and Down on single lines, and the function
 * keys) and passes them to finish. finish reads the text, destroys the control, gives focus back
 * to the parent and posts a text event with the text and the end code to the peer. The state holds
 * a peer reference from open until forget, which finish and the control's WM_NCDESTROY both reach.
 */
#include "gui/windows/edit_box.h"

#include <atomic>

#include "gui/windows/event_queue.h"
#include "platform/string.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// Hot keys that end a box and then reach its window.
constexpr WPARAM kSoftLeftHotKey = 0xFFFFFFFF;
constexpr WPARAM kSoftRightHotKey = 0xFFFFFFFE;
constexpr DWORD kBaseStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_WANTRETURN | ES_AUTOHSCROLL;

// The open box (GUI thread only, but for the control's handle, which a
// redraw request reads from the SystemThread). Invariant: edit is non-null
// exactly while a box is open, and then peer holds a reference.
struct EditBoxState {
  std::atomic<HWND> edit = nullptr;
  HWND parent = nullptr;
  WindowPeer* peer = nullptr;
  // The control's own procedure, saved when open subclasses it; every message that editBoxProc
  // does not swallow is passed on to it.
  WNDPROC previous = nullptr;
  int32_t flags = 0;
  // Starts as the request's initial text, which is written into the control when the posted
  // WM_SETFONT arrives; with kInputTrackText it then follows the control's text after each
  // message.
  std::u16string saved;
};

EditBoxState& box() {
  static EditBoxState state;
  return state;
}

// Upper case wins when both case flags are set, and kInputTrackText counts only together with
// kInputMultiLine. For example, flags 0x40 | 0x20 give the base style plus ES_MULTILINE and
// ES_AUTOVSCROLL, without ES_AUTOHSCROLL.
DWORD styleFor(int32_t flags) {
  DWORD style = kBaseStyle;
  if (flags & kInputPassword) style |= ES_PASSWORD;
  if (flags & kInputMultiLine) {
    style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (flags & kInputTrackText) style &= ~ES_AUTOHSCROLL;
  }
  if (flags & kInputUpperCase) {
    style |= ES_UPPERCASE;
  } else if (flags & kInputLowerCase) {
    style |= ES_LOWERCASE;
  }
  return style;
}

std::u16string controlText(HWND edit) {
  int length = GetWindowTextLengthW(edit);
  // Room for length characters plus the terminator, then cut to the count GetWindowTextW reports;
  // an empty control gives an empty string.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  return text;
}

// Forgets the box; the peer's reference goes back.
void forget() {
  EditBoxState& state = box();
  state.edit = nullptr;
  state.parent = nullptr;
  state.previous = nullptr;
  state.saved.clear();
  // A second call finds peer already null and drops nothing, which finish relies on after
  // DestroyWindow has run it once.
  if (state.peer != nullptr) state.peer->dropRef();
  state.peer = nullptr;
}

bool isFunctionKey(WPARAM key) {
  // VK_F1 + 1 is the Win32 key code of F2.
  return key == VK_F1 || key == VK_F1 + 1 || key == kSoftLeftHotKey || key == kSoftRightHotKey;
}

LRESULT callPrevious(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(box().previous, edit, message, wParam, lParam);
}

// The keys a box answers itself; false for those that go on.
bool endingKey(WPARAM key) {
  // Up and Down end only single-line boxes; in a multi-line box they reach the control and move
  // the caret.
  bool singleLine = !(box().flags & kInputMultiLine);
  if (key == VK_UP && singleLine) return editBox::finish(2), true;
  if (key == VK_DOWN && singleLine) return editBox::finish(3), true;
  if (key == VK_ESCAPE) return editBox::finish(0), true;
  return false;
}

LRESULT editBoxProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  EditBoxState& state = box();
  // Messages for any control other than the open box, including those that arrive after forget has
  // cleared the state, bypass the saved procedure.
  if (edit != state.edit) return DefWindowProcW(edit, message, wParam, lParam);
  if (message == WM_KEYDOWN && endingKey(wParam)) return 0;
  bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_UNICHAR ||
                    message == WM_IME_CHAR || message == WM_HOTKEY;
  if (keyMessage && isFunctionKey(wParam)) {
    // Read before finish clears the state; the hot key is then posted to the parent, which sees it
    // after the box is gone.
    HWND parent = state.parent;
    editBox::finish(4);
    PostMessageW(parent, WM_HOTKEY, wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_PAINT: {
      LRESULT result = callPrevious(edit, message, wParam, lParam);
      // Focus is taken back after every paint, so the box keeps the keyboard while it is open.
      SetFocus(edit);
      return result;
    }
    case WM_SETFONT: {
      LRESULT result = callPrevious(edit, message, wParam, lParam);
      // The saved text and the select-all go straight to the saved procedure only after the font
      // is set, and this case returns before the text tracking below runs.
      callPrevious(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.saved.c_str()));
      if (state.flags & kInputSelectAll) callPrevious(edit, EM_SETSEL, 0, -1);
      return result;
    }
    case WM_CHAR:
      // 13 is the carriage return. It ends the box with reason 1 unless the box is both multi-line
      // and kInputEnterIsNewLine, in which case the control gets it as a new line.
      if (wParam == 13 && !((state.flags & kInputMultiLine) && (state.flags & kInputEnterIsNewLine))) {
        editBox::finish(1);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The control went with its window: no end to report.
      callPrevious(edit, message, wParam, lParam);
      // Clears the state and gives back the peer reference without posting any event.
      forget();
      return 0;
    default:
      break;
  }
  LRESULT result = callPrevious(edit, message, wParam, lParam);
  // state.edit is checked again because the message the control just handled may have ended the
  // box.
  if ((state.flags & kInputTrackText) && state.edit == edit) {
    std::u16string now = controlText(edit);
    if (now != state.saved) state.saved = now;
  }
  return result;
}

int32_t endCode(int32_t reason) {
  // Reason 1 gives 0x1 | 0x8 = 9, 2 gives 3, 3 gives 5 and 4 gives 17; 0 and any value out of
  // range give 0.
  static constexpr int32_t kReasonBits[] = {0, 0x8, 0x2, 0x4, 0x10};
  if (reason <= 0 || reason > 4) return 0;
  return 0x1 | kReasonBits[reason];
}

}  // namespace

TextInputRequest::~TextInputRequest() {
  if (peer != nullptr) peer->dropRef();
}

void TextInputRequest::setPeer(WindowPeer* owner) {
  // The new reference is added before the old one is dropped, so setting the same peer again never
  // lets its count reach zero in between.
  owner->addRef();
  if (peer != nullptr) peer->dropRef();
  peer = owner;
}

void TextInputHandle::redraw() {
  // The background is not erased; with no open box the handle is null and nothing happens.
  if (HWND edit = editBox::control()) InvalidateRect(edit, nullptr, FALSE);
}

namespace editBox {

bool open(TextInputRequest& request, HWND parent) {
  // The open box ends with code 0 before the new control is made, even when making it then fails.
  if (box().edit != nullptr) finish(0);
  const WindowRect& rect = request.controlRect;
  HWND edit = CreateWindowExW(0, u"EDIT", nullptr, styleFor(request.flags), rect.x, rect.y, rect.width,
                              rect.height, parent, nullptr, nullptr, nullptr);
  if (edit == nullptr) return false;
  EditBoxState& state = box();
  // The state's own reference, dropped again by forget.
  request.peer->addRef();
  state.peer = request.peer;
  state.parent = parent;
  state.flags = request.flags;
  state.saved = request.initialText;
  // An empty family, or a cache that yields no font, falls back to the stock system font.
  HFONT font = request.font.family.empty() ? nullptr : cachedFont(request.font);
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  state.previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editBoxProc)));
  state.edit = edit;
  // Posted rather than sent, so the font, the initial text and any select-all are applied when the
  // message loop delivers it to editBoxProc.
  PostMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (request.flags & kInputPassword) {
    // Only the low 16 bits of the password character reach the control.
    PostMessageW(edit, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<uint16_t>(request.passwordCharacter)), 0);
  }
  SetFocus(edit);
  return true;
}

bool isOpenOver(HWND window) { return box().edit != nullptr && box().parent == window; }

LRESULT forward(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(box().edit, message, wParam, lParam);
}

HWND control() { return box().edit; }

void finish(int32_t reason) {
  EditBoxState& state = box();
  HWND edit = state.edit;
  if (edit == nullptr) return;
  // Read while the control still exists.
  std::u16string text = controlText(edit);
  HWND parent = state.parent;
  WindowPeer* peer = state.peer;
  // Keeps the peer alive until the event is posted, since forget drops the state's reference.
  peer->addRef();
  // Destroying the control runs its WM_NCDESTROY, which forgets the box.
  DestroyWindow(edit);
  forget();
  SetFocus(parent);
  EventRecord record;
  record.type = kTextEvent;
  record.value = kTextInputEnded;
  record.modifiers = endCode(reason);
  record.payload = new String(text.c_str(), static_cast<int32_t>(text.size()));
  peer->postEvent(record);
  // Gives back the reference taken above.
  peer->dropRef();
}

}  // namespace editBox

}  // namespace ixo
