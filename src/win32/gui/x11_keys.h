// The keyboard of an X server as virtual keys. A key event names several
// keysyms; the key's first (unshifted) one picks the virtual key, so that a
// shifted letter or digit is still its key with VK_SHIFT held and
// TranslateMessage makes the character from the key state. Keypad keys are
// the exception: the keysym the modifiers chose tells a digit (NumLock on)
// from a cursor key. AltGr is Ctrl and Alt held together, as on Win32.
#pragma once

namespace win32::gui {

// An X keysym (Xlib's KeySym), named here so that this header brings in no
// Xlib macros.
using KeySymbol = unsigned long;

// One key event's virtual keys, pressed in order (released in reverse).
struct VirtualKeys {
  int keys[2]{};
  int count = 0;
};

// unshifted is the key's first keysym, chosen the one its modifiers select
// (XLookupString's); no keys for keysyms without a virtual key.
VirtualKeys virtualKeysFor(KeySymbol unshifted, KeySymbol chosen);

}  // namespace win32::gui
