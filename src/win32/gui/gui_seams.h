// Test seams of the window system: what the headless desktop cannot be asked
// for by a user. Tests inject input as a back-end would, read a window's
// pixels, and put the window system back in its first state between cases.
// Production code never calls these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/gui/gui_types.h"

namespace win32::gui {

// Adds an input message (keyboard or mouse) to the input of the window's
// owner thread as a back-end would, updating the key state; mouse moves
// coalesce there. lParam of mouse messages is the client point. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for no such window.
BOOL injectInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Drops files on a window that accepts them (DragAcceptFiles): posts
// WM_DROPFILES with a drop of the files at the client point. FALSE when the
// window is gone or does not accept files.
BOOL dropFiles(HWND window, POINT client, const std::vector<std::u16string>& files);
// Runs a size-move of the window as a user's drag would, from any thread:
// WM_ENTERSIZEMOVE, the window's client area sized to each of the sizes in
// turn (each sends WM_SIZE), WM_EXITSIZEMOVE.
void runSizeMove(HWND window, const std::vector<SIZE>& clientSizes);

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // rows top to bottom, 0x00RRGGBB
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// A copy of the window's client area (or of its whole rectangle); false for
// no such window.
bool readPixels(HWND window, Pixels& out, bool wholeWindow = false);
// Writes pixels into the window's client area at (x, y), clipped, as drawing
// will; false for no such window.
bool writePixels(HWND window, int x, int y, const Pixels& pixels);

// Live windows of the process, for leak checks.
size_t windowCount();
// Destroys the calling thread's windows, unregisters every class without
// windows, clears the calling thread's timers and waiting messages, the key
// state, the capture, the foreground window, the cursor and the pointer
// position.
void resetWindowSystem();

}  // namespace win32::gui
