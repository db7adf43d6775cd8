// Small drawing operations on a window's device context kept open, as a
// window Graphics keeps its GetDC: each costs a span loop and a test of
// the store's changed rectangle; only the first after the display took the
// pixels tells the back-end. With DISPLAY set the X11 back-end shows the
// window, so the numbers include what showing costs the drawing thread.
//   drawing_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "win32/gdi/gdi.h"
#include "win32/gui/backend.h"
#include "win32/gui/gui.h"
#include "win32/gui/x11_backend.h"

namespace {

LRESULT plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND benchWindow() {
  static HWND window = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainProcedure;
    windowClass.lpszClassName = u"DrawingBench";
    RegisterClassW(&windowClass);
    HWND made = CreateWindowExW(0, u"DrawingBench", u"Drawing bench", WS_POPUP | WS_VISIBLE, 0, 0, 256, 256,
                                nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(made);
    return made;
  }();
  return window;
}

// One 1 x 1 rectangle per operation, walking over the window.
void SmallFillsOnAKeptContext(benchmark::State& state) {
  HWND window = benchWindow();
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(RGB(200, 30, 10));
  int i = 0;
  for (auto _ : state) {
    RECT pixel{i % 256, (i / 256) % 256, i % 256 + 1, (i / 256) % 256 + 1};
    FillRect(dc, &pixel, brush);
    i++;
  }
  DeleteObject(brush);
  ReleaseDC(window, dc);
}
BENCHMARK(SmallFillsOnAKeptContext);

// The same drawing, each operation on a context of its own (GetDC,
// FillRect, ReleaseDC): what a program that releases after every call pays.
void SmallFillsEachReleased(benchmark::State& state) {
  HWND window = benchWindow();
  HBRUSH brush = CreateSolidBrush(RGB(10, 30, 200));
  int i = 0;
  for (auto _ : state) {
    HDC dc = GetDC(window);
    RECT pixel{i % 256, (i / 256) % 256, i % 256 + 1, (i / 256) % 256 + 1};
    FillRect(dc, &pixel, brush);
    ReleaseDC(window, dc);
    i++;
  }
  DeleteObject(brush);
}
BENCHMARK(SmallFillsEachReleased);

}  // namespace

int main(int argc, char** argv) {
  win32::gui::registerDisplayBackend(win32::gui::makeX11Backend);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
