// The text-input box: an EDIT control that the language side opens over a
// window to take a line (or lines) of text in place. At most one box is
// open in the process; everything here runs on the GUI thread.
//
// When the box ends it posts a text event (value 150) to the window's
// peer with the text as payload and the end code in the modifiers: 9 by
// Enter, 3 by Up and 5 by Down (single-line boxes), 17 by a function key
// (F1, F2 and the two soft keys, which then reach the window as a hot key)
// and 0 by Escape or because a second box opened.
//
// While a box is open the window it stands on hands its keyboard and mouse
// messages to it and makes no input events of its own; other windows go
// on as before.
#pragma once
#include <cstdint>
#include <string>

#include "gui/drawing/fonts.h"
#include "gui/windows/native_window.h"
#include "platform/ref_object.h"

namespace ixo {

// Request flags.
enum TextInputFlag : int32_t {
  kInputPassword = 0x2,
  kInputUpperCase = 0x4,
  // With kInputMultiLine: the saved text follows every edit, and the box
  // scrolls no further sideways than it is wide.
  kInputTrackText = 0x20,
  kInputMultiLine = 0x40,
  // Multi-line: Enter makes a new line instead of ending the box.
  kInputEnterIsNewLine = 0x80,
  kInputSelectAll = 0x100,
  kInputLowerCase = 0x200,
};

// What nativeTextInput asks for. Counted; owns a reference to the peer
// once one is given.
class TextInputRequest : public RefObject {
 public:
  ~TextInputRequest() override;
  void setPeer(WindowPeer* owner);

  FontChoice font = defaultFontChoice();
  int32_t flags = 0;
  int32_t passwordCharacter = 0;
  std::u16string initialText;
  // Not shown by the box.
  std::u16string prompt;
  // In the window's client coordinates.
  WindowRect controlRect;
  WindowPeer* peer = nullptr;
};

// What the language side holds of an opened box (peer kind kTextInput).
class TextInputHandle : public RefObject {
 public:
  // Repaints the open box, if any (GUI thread).
  void redraw();
};

namespace editBox {

// Opens the box for the request over the peer's window, ending one that
// is open with code 0 first. False when the control could not be made
// (no box is open then).
bool open(TextInputRequest& request, HWND parent);
// Whether a box is open over the window (its input goes to the box).
bool isOpenOver(HWND window);
// Hands a message of the window the box stands on to the box.
LRESULT forward(UINT message, WPARAM wParam, LPARAM lParam);
// The open box's control, or null.
HWND control();
// Ends the open box with the reason's end code: 0 Escape (or replaced), 1
// Enter, 2 Up, 3 Down, 4 a function key.
void finish(int32_t reason);

}  // namespace editBox

}  // namespace ixo
