// The window procedure of every ordinary window (the application frame and
// the windows the language side opens). On the GUI thread it runs the
// host's tasks on the wake message and turns the window system's messages
// into events in the window's event queue: paints, resizes, activation,
// close requests, keys and characters (gui/windows/key_codes.h), mouse presses,
// moves, releases and wheel turns, the pointer leaving the window, dropped
// files and tray-icon clicks. It tracks size-moves (a resize is held until
// the move ends, then a release at (-1, -1) follows), switches cursors by
// the window's cursor areas and hands a window's input to a text-input box
// open over it (gui/windows/edit_box.h). A message for a window that has no peer
// in the window table gets default processing and makes no event.
#pragma once
#include <cstdint>

#include "win32/types.h"

namespace ixo {

// Private messages of ordinary windows.
constexpr UINT kPointerLeftMessage = 0x0400 + 2;
constexpr UINT kTrayIconMessage = 0x0400 + 12;
constexpr UINT kSetClassIconsMessage = 0x0400 + 13;
constexpr UINT kPrivateEventMessage = 0x0400 + 14;
constexpr UINT kSetClassCursorMessage = 0x0400 + 15;

// The id of the timer that watches for the pointer leaving a window.
constexpr uintptr_t kLeaveTimerId = 1000;
constexpr UINT kLeaveTimerMillis = 100;

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class IconPair;

// Posts kSetClassIconsMessage to the window (any thread): its procedure
// puts the pair's large and small icons on the window's class. The pair is
// counted until then; false (and nothing counted) when the post fails.
bool postClassIcons(HWND window, IconPair* icons);

// Closes the splash screen at the first paint, close request or window
// of a profile that asks for it (the host touches it only the first
// time); GUI thread.
void closeSplashOnce();

// Whether the left mouse button is held, as the window procedure last saw
// it (any thread).
bool leftButtonHeld();

}  // namespace ixo
