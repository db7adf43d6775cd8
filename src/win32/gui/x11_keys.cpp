/*
 * Maps an X key event's keysyms to virtual keys. Letters, digits, function keys and keypad digits
 * are computed from keysym ranges, and all other keys are looked up in namedKeys. AltGr and
 * Mode_switch become Ctrl followed by Alt.
 */
#include "win32/gui/x11_keys.h"

#include "win32/gui/gui_types.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/X.h>
#include <X11/keysym.h>

namespace win32::gui {

namespace {

struct KeyPair {
  KeySymbol keysym;
  int virtualKey;
};

// Keys whose keysym is not a letter, digit, function or keypad digit key.
constexpr KeyPair namedKeys[] = {
    {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},      {XK_Escape, VK_ESCAPE},     {XK_space, VK_SPACE},
    {XK_Pause, VK_PAUSE},        {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
    {XK_Prior, VK_PRIOR},        {XK_Next, VK_NEXT},         {XK_End, VK_END},
    {XK_Home, VK_HOME},          {XK_Left, VK_LEFT},         {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},        {XK_Down, VK_DOWN},         {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},      {XK_Menu, VK_APPS},         {XK_Super_L, VK_LWIN},
    {XK_Shift_L, VK_SHIFT},      {XK_Shift_R, VK_SHIFT},     {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},  {XK_Alt_L, VK_MENU},        {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},        {XK_semicolon, 0xBA},       {XK_equal, 0xBB},
    {XK_comma, 0xBC},            {XK_minus, 0xBD},           {XK_period, 0xBE},
    {XK_slash, 0xBF},            {XK_grave, 0xC0},           {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},        {XK_bracketright, 0xDD},    {XK_apostrophe, 0xDE},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},      {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Enter, VK_RETURN},    {XK_KP_Home, VK_HOME},      {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},           {XK_KP_Right, VK_RIGHT},    {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},     {XK_KP_Next, VK_NEXT},      {XK_KP_End, VK_END},
    {XK_KP_Begin, 0x0C},         {XK_KP_Insert, VK_INSERT},  {XK_KP_Delete, VK_DELETE},
};

// XK_c and XK_C both give 'A' + 2 = 'C', and XK_F5 gives VK_F1 + 4. A keysym matched by no range
// and absent from namedKeys gives 0.
int virtualKeyFor(KeySymbol keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>('A' + (keysym - XK_A));
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>('0' + (keysym - XK_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<int>(VK_F1 + (keysym - XK_F1));
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (keysym - XK_KP_0));
  for (const KeyPair& pair : namedKeys) {
    if (pair.keysym == keysym) return pair.virtualKey;
  }
  return 0;
}

// Keypad keysyms lie between XK_KP_Space and XK_KP_Equal. For keypad 7, the chosen keysym is
// XK_KP_7 (giving VK_NUMPAD7) with NumLock on, and XK_KP_Home (giving VK_HOME) with it off.
bool isKeypad(KeySymbol keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

}  // namespace

VirtualKeys virtualKeysFor(KeySymbol unshifted, KeySymbol chosen) {
  VirtualKeys out;
  // Two keys are returned, pressed in the order Ctrl then Alt.
  if (unshifted == XK_ISO_Level3_Shift || unshifted == XK_Mode_switch) {
    out.keys[0] = VK_CONTROL;
    out.keys[1] = VK_MENU;
    out.count = 2;
    return out;
  }
  int key = virtualKeyFor(isKeypad(chosen) ? chosen : unshifted);
  // count stays 0 when there is no mapping, so the event yields no virtual key.
  if (key != 0) {
    out.keys[0] = key;
    out.count = 1;
  }
  return out;
}

}  // namespace win32::gui
