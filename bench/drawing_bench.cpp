// Small drawing operations on a window's device context kept open, as a
// window Graphics keeps its GetDC: each costs a span loop and a test of
// the store's changed rectangle; only the first after the display took the
// pixels tells the back-end. With DISPLAY set the X11 back-end shows the
// window, so the numbers include what showing costs the drawing thread.
// Then large solid fills and masked pictures on memory bitmaps, which
// should run at the speed of memory, and a dashed outline that passes a
// small bitmap, which should cost what can show.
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

// A memory context with a top-down DIB section of the bits given selected
// (1 bit: black and white), its pixels set to a pattern.
class BenchBitmap {
 public:
  BenchBitmap(int width, int height, WORD bits) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    info.header.biCompression = BI_RGB;
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    dc_ = CreateCompatibleDC(nullptr);
    uint8_t* memory = nullptr;
    bitmap_ = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                               reinterpret_cast<void**>(&memory), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    size_t bytes = static_cast<size_t>((width * bits + 31) / 32 * 4) * static_cast<size_t>(height);
    for (size_t i = 0; i < bytes; i++) memory[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  }
  ~BenchBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A solid fill of a whole 8192 x 8192 32-bit bitmap, as a paint whitens a
// window of that size.
void FullFill8192(benchmark::State& state) {
  BenchBitmap target(8192, 8192, 32);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 8192, 8192};
  for (auto _ : state) FillRect(target.dc(), &all, brush);
  DeleteObject(brush);
}
BENCHMARK(FullFill8192)->Unit(benchmark::kMillisecond);

// A picture with a transparent colour as a picture is drawn: its 1-bit mask
// ANDed, then its pixels XORed. Whole onto a 3000 x 3000 bitmap, and drawn
// at (-1000, -1000) onto 100 x 100, which shows 100 x 100 of it.
void MaskedPicture(benchmark::State& state) {
  BenchBitmap picture(3000, 3000, 32);
  BenchBitmap mask(3000, 3000, 1);
  int side = static_cast<int>(state.range(0));
  int at = side == 3000 ? 0 : -1000;
  BenchBitmap target(side, side, 32);
  for (auto _ : state) {
    BitBlt(target.dc(), at, at, 3000, 3000, mask.dc(), 0, 0, SRCAND);
    BitBlt(target.dc(), at, at, 3000, 3000, picture.dc(), 0, 0, SRCINVERT);
  }
}
BENCHMARK(MaskedPicture)->Arg(3000)->Arg(100)->Unit(benchmark::kMillisecond);

// A rectangle of a wide pen with a mitre limit of 1e30 under a transform
// that packs its dashes thousands to a pixel, its sides passing a 64 x 48
// bitmap without showing: solid (0), dashed (1) and dotted (2). Dashing
// should cost about what the solid stroke does.
void PackedDashes(benchmark::State& state) {
  static constexpr DWORD kinds[] = {PS_SOLID, PS_DASH, PS_DOT};
  BenchBitmap target(64, 48, 32);
  HDC dc = target.dc();
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM packed{-2.0f / 65536, 0, 1023, -1, 32770.0f / 65536, 41};
  SetWorldTransform(dc, &packed);
  SetMiterLimit(dc, 1e30f, nullptr);
  LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | kinds[state.range(0)] | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2, &red, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (auto _ : state) Rectangle(dc, 8388608, 32, 25165825, -4194271);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
BENCHMARK(PackedDashes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  win32::gui::registerDisplayBackend(win32::gui::makeX11Backend);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
