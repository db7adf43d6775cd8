// A window on the X server given huge sizes and then a small one, as a
// program's setBounds gives them: how long the server takes to show the
// last bounds, and how far the process's resident memory comes back to
// what it was with the small window. Every size is painted in full, as a
// program's paint would.
//   window_sizes_bench          (needs DISPLAY; prints one line per case)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/gdi/gdi.h"
#include "win32/gui/backend.h"
#include "win32/gui/gui.h"
#include "win32/gui/x11_backend.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>

namespace {

// Paints the whole client area white, as a program's window does.
LRESULT paintWhite(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EndPaint(window, &paint);
  return 0;
}

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in kB.
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line[length] == ':') return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Pumps the window's messages for the time given.
void pumpFor(std::chrono::milliseconds time) {
  Clock::time_point end = Clock::now() + time;
  while (Clock::now() < end) {
    pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The X window of the title, seen through a connection of our own.
::Window findWindow(Display* peer, const char* title) {
  ::Window root;
  ::Window parent;
  ::Window* children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (!XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; i++) {
    char* name = nullptr;
    if (XFetchName(peer, children[i], &name) && name != nullptr && std::strcmp(name, title) == 0) found = children[i];
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool serverShows(Display* peer, ::Window id, HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  XWindowAttributes attributes;
  int x = 0;
  int y = 0;
  ::Window child;
  return XGetWindowAttributes(peer, id, &attributes) &&
         XTranslateCoordinates(peer, id, DefaultRootWindow(peer), 0, 0, &x, &y, &child) && x == origin.x &&
         y == origin.y && attributes.width == client.right && attributes.height == client.bottom;
}

struct Case {
  const char* name;
  std::vector<SIZE> sizes;  // the last is the small one measured
};

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "window_sizes_bench: needs DISPLAY\n");
    return 1;
  }
  win32::gui::registerDisplayBackend(win32::gui::makeX11Backend);
  Display* peer = XOpenDisplay(nullptr);
  if (peer == nullptr || win32::gui::backend().kind() != win32::gui::BackendKind::display) return 1;
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = paintWhite;
  windowClass.lpszClassName = u"SizesBench";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, u"SizesBench", u"Sizes bench", WS_OVERLAPPEDWINDOW, 300, 300, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  ::Window id = 0;
  for (int tries = 0; tries < 500 && (id = findWindow(peer, "Sizes bench")) == 0; tries++) {
    pumpFor(std::chrono::milliseconds(10));
  }
  if (id == 0) return 1;
  pumpFor(std::chrono::milliseconds(500));
  long baseKb = statusKb("VmRSS");
  std::printf("small window: %ld kB resident\n", baseKb);
  const Case cases[] = {
      {"6000x6000 then 200x100", {{6000, 6000}, {200, 100}}},
      {"30000x30000 (8192x8192) then 200x100", {{30000, 30000}, {200, 100}}},
      {"8192x8192 then 200x100", {{8192, 8192}, {200, 100}}},
      {"20 sizes growing to 8000x8000, then 200x100",
       {{400, 400}, {800, 800}, {1200, 1200}, {1600, 1600}, {2000, 2000}, {2400, 2400}, {2800, 2800},
        {3200, 3200}, {3600, 3600}, {4000, 4000}, {4400, 4400}, {4800, 4800}, {5200, 5200}, {5600, 5600},
        {6000, 6000}, {6400, 6400}, {6800, 6800}, {7200, 7200}, {7600, 7600}, {8000, 8000}, {200, 100}}},
  };
  for (const Case& run : cases) {
    Clock::time_point last;
    for (size_t i = 0; i < run.sizes.size(); i++) {
      // Each size but the last is painted and shown for a while, as a
      // program's would be.
      if (i > 0) pumpFor(std::chrono::milliseconds(300));
      last = Clock::now();
      SetWindowPos(window, nullptr, 100, 100, run.sizes[i].cx, run.sizes[i].cy, SWP_NOZORDER | SWP_NOACTIVATE);
      UpdateWindow(window);
    }
    double shownMs = -1;
    while (Clock::now() - last < std::chrono::seconds(60)) {
      pumpMessages();
      if (serverShows(peer, id, window)) {
        shownMs = std::chrono::duration<double, std::milli>(Clock::now() - last).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pumpFor(std::chrono::milliseconds(1000));
    long peakKb = statusKb("VmHWM");
    long nowKb = statusKb("VmRSS");
    std::printf("%s: last bounds shown after %.1f ms; resident %+ld kB over the small window's (peak %ld kB)\n",
                run.name, shownMs, nowKb - baseKb, peakKb);
  }
  DestroyWindow(window);
  XCloseDisplay(peer);
  win32::gui::stopBackend(5000);
  return 0;
}
