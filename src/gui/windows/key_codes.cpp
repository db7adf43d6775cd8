/*
 * Translates window-system key-downs, key-ups and characters into the machine's key events, and
 * maps machine codes back to virtual keys for key-state queries. A key-down tries the shared
 * table, then the OEM range, then the Ctrl function keys, then the plain function keys, each only
 * while no code has been found. A key-up consults the table only from VK_PRIOR up, and otherwise
 * reports the raw virtual key without the machine-code bit. Characters pass through, except the
 * control characters, which become machine codes only while Ctrl is held.
 */
#include "gui/windows/key_codes.h"

#include "win32/gui/gui.h"

namespace ixo {

namespace {

// Hot-key identifiers of the two soft keys, as the device's shell sends
// them, in both of their forms.
constexpr uint32_t kSoftLeftKey = 0x8C2;
constexpr uint32_t kSoftRightKey = 0x8C3;
constexpr uint32_t kSoftLeftHotKey = 0xFFFFFFFF;
constexpr uint32_t kSoftRightHotKey = 0xFFFFFFFE;

struct KeyRow {
  uint32_t key;
  int32_t code;
};

// The keys with a machine code of their own; those from VK_PRIOR up keep
// it on the way up too.
constexpr KeyRow kKeyTable[] = {
    {VK_PRIOR, kKeyPageUp},    {VK_NEXT, kKeyPageDown},     {VK_HOME, kKeyHome},
    {VK_END, kKeyEnd},         {VK_UP, kKeyUp},             {VK_DOWN, kKeyDown},
    {VK_LEFT, kKeyLeft},       {VK_RIGHT, kKeyRight},       {VK_INSERT, kKeyInsert},
    {VK_RETURN, kKeyEnter},    {VK_TAB, kKeyTab},           {VK_BACK, kKeyBackspace},
    {VK_ESCAPE, kKeyEscape},   {VK_DELETE, kKeyDelete},     {VK_APPS, kKeyMenu},
    {VK_DECIMAL, kKeyPad0 + 10}, {VK_ADD, kKeyPad0 + 11},   {VK_SUBTRACT, kKeyPad0 + 12},
    {VK_MULTIPLY, kKeyPad0 + 13}, {VK_DIVIDE, kKeyPad0 + 14}, {kSoftLeftKey, kKeySoftLeft},
    {kSoftLeftHotKey, kKeySoftLeft}, {kSoftRightKey, kKeySoftRight}, {kSoftRightHotKey, kKeySoftRight},
};

// Function keys that report a code of their own while Ctrl is held.
constexpr KeyRow kCtrlFunctionKeys[] = {{VK_F1 + 4, kKeyCtrlF5},  {VK_F1 + 5, kKeyCtrlF6},
                                        {VK_F1 + 6, kKeyCtrlF7},  {VK_F1 + 7, kKeyCtrlF8},
                                        {VK_F1 + 10, kKeyMenu},   {VK_F1 + 11, kKeyCtrlF12}};

// The upper bound depends on the caller: key-downs stop at 0xCF, while key-ups also accept 0xD0.
bool isOemKey(uint32_t key, uint32_t last) { return key >= 0xC1 && key <= last; }

// The code of the keys that report the same code both ways, or 0.
int32_t tableCode(uint32_t key) {
  // Keypad digits are computed rather than listed in the table: VK_NUMPAD3 gives kKeyPad0 + 3,
  // which is 75303.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return kKeyPad0 + static_cast<int32_t>(key - VK_NUMPAD0);
  for (const KeyRow& row : kKeyTable) {
    if (row.key == key) return row.code;
  }
  return 0;
}

}  // namespace

int32_t HeldModifiers::bits(bool altGraph) const {
  // When AltGr is allowed, Ctrl and Alt held together vanish and only Shift survives:
  // Ctrl+Alt+Shift gives 0x4 here, but 0x7 without altGraph.
  if (altGraph && alt && ctrl) return shift ? kShiftBit : 0;
  return (alt ? kAltBit : 0) | (ctrl ? kCtrlBit : 0) | (shift ? kShiftBit : 0);
}

bool keyDownEvent(uint32_t key, const HeldModifiers& held, KeyEvent& out) {
  out.modifiers = kMachineCodeBit | held.bits(true);
  out.code = tableCode(key);
  // OEM keys keep their virtual key, offset by 75000 into the machine's code range.
  if (out.code == 0 && isOemKey(key, 0xCF)) out.code = static_cast<int32_t>(key) + 75000;
  // The Ctrl variants are searched only after the table and the OEM range found nothing, and a
  // match wins over the plain function-key code below.
  if (out.code == 0 && held.ctrl) {
    for (const KeyRow& row : kCtrlFunctionKeys) {
      if (row.key == key) out.code = row.code;
    }
  }
  // The remaining function keys map to their virtual key + 75080: F3 (0x72) gives 75194.
  if (out.code == 0 && key >= VK_F1 && key <= VK_F24) out.code = static_cast<int32_t>(key) + 75080;
  return out.code != 0;
}

bool keyUpEvent(uint32_t key, const HeldModifiers& held, int16_t asyncState, KeyEvent& out) {
  out.modifiers = kMachineCodeBit | held.bits(false);
  // The soft-key identifiers lie above VK_PRIOR too, so they still reach the table on the way up.
  out.code = key >= VK_PRIOR ? tableCode(key) : 0;
  if (out.code != 0) return true;
  if (isOemKey(key, 0xD0)) {
    out.code = static_cast<int32_t>(key) + 75000;
    // The OEM code is still written to out, but false tells the caller to drop the release when
    // bit 0x1000 of the asynchronous state is set.
    return (asyncState & 0x1000) == 0;
  }
  // Everything else, including the function keys and the keys below VK_PRIOR, comes up as its raw
  // virtual key, with no machine-code bit and no AltGr folding.
  out.code = static_cast<int32_t>(key);
  out.modifiers = held.bits(false);
  return true;
}

bool characterEvent(uint32_t character, const HeldModifiers& held, KeyEvent& out) {
  int32_t machineCode = 0;
  switch (character) {
    case 8: machineCode = kKeyBackspace; break;
    case 9: machineCode = kKeyTab; break;
    case 13: machineCode = kKeyEnter; break;
    case 27: machineCode = kKeyEscape; break;
    case 0x7F: return false;
    default:
      out.code = static_cast<int32_t>(character);
      out.modifiers = held.bits(true);
      return true;
  }
  // Without Ctrl the key-down already reported this key. With Ctrl alone, character 13 becomes
  // kKeyEnter with modifiers 0x8 | 0x2 = 0xA.
  if (!held.ctrl) return false;
  out.code = machineCode;
  out.modifiers = kMachineCodeBit | held.bits(true);
  return true;
}

int32_t virtualKeyOf(int32_t code) {
  if (code == kKeyLeftButton) return VK_LBUTTON;
  if (code == kKeySelect) return VK_RETURN;
  // The ranges are checked before the table because the keypad digits and the function keys are
  // not in it and are inverted arithmetically.
  if (code >= kKeyPad0 && code < kKeyPad0 + 10) return VK_NUMPAD0 + (code - kKeyPad0);
  if (code >= kKeyF1 && code < kKeyF1 + 24) return VK_F1 + (code - kKeyF1);
  for (const KeyRow& row : kKeyTable) {
    // Rows above 0xFF are soft-key identifiers rather than virtual keys, so the soft keys find no
    // virtual key here and end at -1.
    if (row.code == code && row.key <= 0xFF) return static_cast<int32_t>(row.key);
  }
  // Undoes the 75000 offset that key-downs and key-ups give OEM keys.
  if (code >= 75000 + 0xC1 && code <= 75000 + 0xD0) return code - 75000;
  return code >= 0 && code <= 0xFF ? code : -1;
}

}  // namespace ixo
