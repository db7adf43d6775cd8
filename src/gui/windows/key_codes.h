// The machine's key codes and how the window procedure makes them from the
// window system's keys and characters. A key event carries a code and a
// modifiers word: Alt 0x1, Ctrl 0x2, Shift 0x4, and 0x8 when the code is
// one of the machine's own (from 75000) rather than a character or a
// Windows virtual key. Ctrl and Alt held together are AltGr, which types
// characters: both bits are removed for key-downs and characters.
#pragma once
#include <cstdint>

namespace ixo {

enum KeyCode : int32_t {
  kKeyPageUp = 75000,
  kKeyPageDown = 75001,
  kKeyHome = 75002,
  kKeyEnd = 75003,
  kKeyUp = 75004,
  kKeyDown = 75005,
  kKeyLeft = 75006,
  kKeyRight = 75007,
  kKeyInsert = 75008,
  kKeyEnter = 75009,
  kKeyTab = 75010,
  kKeyBackspace = 75011,
  kKeyEscape = 75012,
  kKeyDelete = 75013,
  kKeyMenu = 75014,
  kKeyCtrlF12 = 75017,
  kKeyCtrlF6 = 75018,
  kKeyCtrlF5 = 75019,
  kKeyCtrlF8 = 75020,
  kKeyCtrlF7 = 75021,
  kKeySoftLeft = 75022,
  kKeySoftRight = 75023,
  // F1 to F24: the virtual key + 75080.
  kKeyF1 = 75192,
  // The numeric keypad's 0 to 9, then . + - * /.
  kKeyPad0 = 75300,
  // Key-state queries for the select key (Enter) and the left mouse
  // button.
  kKeySelect = 76000,
  kKeyLeftButton = 76001,
};

// Key event values.
constexpr int32_t kKeyPressed = 100;
constexpr int32_t kKeyReleased = 101;

// Modifier bits of key and mouse events.
enum ModifierBit : int32_t { kAltBit = 0x1, kCtrlBit = 0x2, kShiftBit = 0x4, kMachineCodeBit = 0x8 };

// The keys held while the message was made.
struct HeldModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  // The Alt, Ctrl and Shift bits; with altGraph both Alt and Ctrl go when
  // both are held.
  int32_t bits(bool altGraph) const;
};

// One key event: its code and modifiers word.
struct KeyEvent {
  int32_t code;
  int32_t modifiers;
};

// What a key-down (or hot key, whose identifier takes the virtual key's
// place) reports; false for a key that makes no event.
bool keyDownEvent(uint32_t key, const HeldModifiers& held, KeyEvent& out);
// What a key-up reports; false only for a release that is dropped (a key
// from 0xC1 to 0xD0 whose asynchronous state has bit 0x1000). Only the
// keys from VK_PRIOR to VK_DIVIDE (0x21 to 0x6F) and the soft keys keep
// their machine code on the way up: Backspace, Tab, Enter and Escape lie
// below that range and come up as their virtual keys (8, 9, 13, 27).
bool keyUpEvent(uint32_t key, const HeldModifiers& held, int16_t asyncState, KeyEvent& out);
// What a character reports; false for none (the control characters that
// the key-down reported already, and DEL).
bool characterEvent(uint32_t character, const HeldModifiers& held, KeyEvent& out);

// The Windows virtual key of a machine key code, for key-state queries:
// the left button for kKeyLeftButton, Enter for kKeySelect, the inverse of the key-down table
// for codes it has (not the Ctrl variants), else the code itself as a
// virtual key when it is 0 to 255 (the window system's key range); -1
// otherwise.
int32_t virtualKeyOf(int32_t code);

}  // namespace ixo
