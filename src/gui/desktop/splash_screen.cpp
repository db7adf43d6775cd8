/*
 * Shows a bitmap splash screen, chosen from the module's resources, on a thread of its own.
 * splashScreenStart parses the CONFIG text, picks a size entry and turns that entry's BMP into a
 * DIB section. It then fills the shared SplashState under its lock, starts splashThread and waits
 * for the first WM_PAINT to set the painted event. The thread registers the window class, makes
 * the window under the lock and pumps messages until the WM_QUIT that closeSplashScreen posts.
 * closeRequested lets a close that comes before the window keep it from being made.
 */
#include "gui/desktop/splash_screen.h"

#include <climits>
#include <cstring>

#include "platform/resource.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/gui.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace ixo {

namespace {

constexpr WCHAR kSplashClass[] = u"IXO_SPLASH";
constexpr char kDefaultTitle[] = "My Splash Screen";
// Bounds how long splashScreenStart blocks for the first paint; after that it answers whatever
// window stands.
constexpr DWORD kFirstPaintWaitMillis = 3000;

// BMP file layout (little-endian).
constexpr int32_t kBmpHeaderEnd = 54;
// Only the 40-byte info header form is read; any other header size is refused.
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kMaxExtent = 65535;
constexpr int32_t kPixelsPerMetre = 1000000;

// The process's splash screen. The lock guards window and closeRequested
// against the splash thread, which makes the window under it; the rest is
// set before that thread starts.
struct SplashState {
  // The lock is set up when the state is first made, before the splash thread can reach it.
  SplashState() { InitializeCriticalSection(&lock); }

  CRITICAL_SECTION lock;
  HINSTANCE instance = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // An auto-reset event, made on the first start and reused by later ones; the window procedure
  // sets it after each paint.
  HANDLE painted = nullptr;
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  std::u16string title;
  // Set by a close that came before the window: the thread makes none.
  bool closeRequested = false;
};

SplashState& splashState() {
  // Allocated on first use and never deleted, so it is never destroyed under the splash thread.
  static auto* state = new SplashState;
  return *state;
}

// Byte 0 is the lowest, so the bytes 36 00 00 00 (hex) read as 54.
uint32_t readLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

uint16_t readLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Decimal digits from `at`, held at INT32_MAX.
int32_t readNumber(const std::string& text, size_t& at) {
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Clamping at each step keeps the value inside int64: "99999999999" stops at 2147483647.
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

// Passes every repeat, so "640xx480" and "640x480;;NAME" still split.
void skipAll(const std::string& text, size_t& at, char unit) {
  while (at < text.size() && text[at] == unit) ++at;
}

// Each byte becomes the unit of the same value (0x80-0xFF too: Latin-1).
std::u16string widenBytes(const std::string& text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (char byte : text) wide += static_cast<char16_t>(static_cast<unsigned char>(byte));
  return wide;
}

struct BmpLayout {
  int32_t width;
  int32_t height;
  uint16_t bits;
  uint32_t pixelOffset;
  uint32_t stride;
};

bool readBmpLayout(const uint8_t* bytes, int32_t length, BmpLayout& out) {
  // The 54 bytes are the 14-byte file header plus the 40-byte info header.
  if (bytes == nullptr || length < kBmpHeaderEnd || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // Standard BMP fields: pixel offset at 10, info header size at 14, width at 18, height at 22,
  // bit count at 28, compression at 30.
  out.pixelOffset = readLe32(bytes + 10);
  auto width = static_cast<int32_t>(readLe32(bytes + 18));
  auto height = static_cast<int32_t>(readLe32(bytes + 22));
  out.bits = readLe16(bytes + 28);
  // A negative height (a top-down BMP) fails the check, as does any compression other than 0.
  if (readLe32(bytes + 14) != kInfoHeaderSize || width < 1 || width > kMaxExtent || height < 1 ||
      height > kMaxExtent || readLe32(bytes + 30) != 0) {
    return false;
  }
  if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 24) return false;
  // An offset at or after the header keeps the table size from going below zero, and one at or
  // before length keeps length minus offset from wrapping in bitmapFromBmpResource.
  if (out.pixelOffset < kBmpHeaderEnd || out.pixelOffset > static_cast<uint32_t>(length)) return false;
  out.width = width;
  out.height = height;
  // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 7) / 8 = 30, plus 3 is 33, masked
  // to 32.
  out.stride = static_cast<uint32_t>((static_cast<uint64_t>(width) * out.bits + 7) / 8 + 3) & ~3u;
  return true;
}

HBITMAP makeSection(const BmpLayout& layout, const uint8_t* table, uint32_t tableEntries, void** bits) {
  // An 8-bit image has 256 table slots and a 24-bit one has none.
  uint32_t colours = layout.bits == 24 ? 0 : 1u << layout.bits;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER header{kInfoHeaderSize, layout.width, layout.height, 1, layout.bits, 0, 0, kPixelsPerMetre,
                          kPixelsPerMetre, 0, 0};
  std::memcpy(info.data(), &header, sizeof header);
  // Slots beyond the file's table stay zero, and file entries beyond the slots are left out.
  std::memcpy(info.data() + sizeof header, table, std::min(tableEntries, colours) * sizeof(RGBQUAD));
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateDIBSection(display, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, bits,
                                    nullptr, 0);
  DeleteDC(display);
  return bitmap;
}

LRESULT splashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copies the whole bitmap, then sets painted, which ends splashScreenStart's wait.
  if (message == WM_PAINT) {
    SplashState& state = splashState();
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(source, state.bitmap);
    BitBlt(target, 0, 0, state.width, state.height, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    EndPaint(window, &paint);
    SetEvent(state.painted);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Makes the window unless a close came first.
HWND makeSplashWindow(SplashState& state) {
  // closeSplashScreen sets its flag under the same lock, so either it sees the window and posts
  // WM_QUIT to it, or this sees the flag and makes none.
  EnterCriticalSection(&state.lock);
  if (!state.closeRequested) {
    // Centred on the screen: an 800-wide image on a 1920-wide screen starts at x = 560.
    int x = (GetSystemMetrics(SM_CXSCREEN) - state.width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - state.height) / 2;
    state.window = CreateWindowExW(WS_EX_LEFT, kSplashClass, state.title.c_str(), WS_POPUP | WS_VISIBLE, x, y,
                                   state.width, state.height, nullptr, nullptr, state.instance, nullptr);
  }
  HWND window = state.window;
  LeaveCriticalSection(&state.lock);
  return window;
}

DWORD splashThread(LPVOID) {
  SplashState& state = splashState();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = splashWindowProc;
  windowClass.hInstance = state.instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kSplashClass;
  RegisterClassW(&windowClass);
  HWND window = makeSplashWindow(state);
  // Null when a close came first or the window could not be made; the thread then ends without a
  // loop.
  if (window == nullptr) return 0;
  SetForegroundWindow(window);
  MSG message{};
  // The posted WM_QUIT makes GetMessageW answer 0 and ends the loop; an error (-1) ends it too.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Cleared under the lock before the window is destroyed, so splashScreenShown and
  // closeSplashScreen stop seeing it.
  EnterCriticalSection(&state.lock);
  state.window = nullptr;
  LeaveCriticalSection(&state.lock);
  DestroyWindow(window);
  return 0;
}

// The bytes of the module's resource, or null.
ResourceData* findResource(HMODULE module, const std::u16string& name, const WCHAR* type) {
  return findFirstResource(WideView(name.data(), static_cast<int32_t>(name.size()), false), WideView(type), module);
}

}  // namespace

SplashConfig parseSplashConfig(const uint8_t* bytes, int32_t length) {
  SplashConfig config;
  if (bytes == nullptr || length <= 0) return config;
  // strnlen stops the text at the first NUL within length.
  std::string text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
  size_t start = 0;
  // The <= lets the piece after the last '|' make an entry: "a=1|b" gives (a, 1) and (b, ""), and
  // an empty text gives one entry ("", "").
  while (start <= text.size()) {
    // No further '|': find answers npos and the piece runs to the end.
    size_t end = std::min(text.find('|', start), text.size());
    std::string entry = text.substr(start, end - start);
    size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      config.emplace_back(entry, "");
    } else {
      config.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    start = end + 1;
  }
  return config;
}

SplashChoice parseSplashEntry(const std::string& value) {
  SplashChoice choice;
  size_t at = 0;
  // "640x480;LOGO" gives width 640, height 480 and resource "LOGO".
  choice.width = readNumber(value, at);
  skipAll(value, at, 'x');
  choice.height = readNumber(value, at);
  skipAll(value, at, ';');
  choice.resource = value.substr(at);
  return choice;
}

std::string splashTitle(const SplashConfig& config) {
  for (const auto& [key, value] : config) {
    if (key == "SplashScreenTitle") return value;
  }
  return kDefaultTitle;
}

bool chooseSplashEntry(const SplashConfig& config, int32_t screenWidth, int32_t screenHeight, SplashChoice& out) {
  bool chosen = false;
  for (const auto& [key, value] : config) {
    if (key != "SplashScreen") continue;
    SplashChoice entry = parseSplashEntry(value);
    bool fits = entry.width <= screenWidth && entry.height <= screenHeight;
    // On a 1024x768 screen with 800x600, 1280x1024 and 1024x768 in that order: 800x600 is taken
    // first, 1280x1024 does not fit, and 1024x768 fits and is larger.
    if (!chosen || (fits && (entry.width > out.width || entry.height > out.height))) out = entry;
    chosen = true;
  }
  return chosen;
}

HBITMAP bitmapFromBmpResource(const uint8_t* bytes, int32_t length, int32_t* width, int32_t* height) {
  BmpLayout layout;
  if (!readBmpLayout(bytes, length, layout)) return nullptr;
  // The table is what lies between the header and the pixels.
  uint32_t tableEntries = (layout.pixelOffset - kBmpHeaderEnd) / sizeof(RGBQUAD);
  void* bits = nullptr;
  HBITMAP bitmap = makeSection(layout, bytes + kBmpHeaderEnd, tableEntries, &bits);
  if (bitmap == nullptr) return nullptr;
  // Only whole rows that the data holds.
  uint64_t rows = std::min<uint64_t>(layout.height, (static_cast<uint32_t>(length) - layout.pixelOffset) / layout.stride);
  std::memcpy(bits, bytes + layout.pixelOffset, rows * layout.stride);
  *width = layout.width;
  *height = layout.height;
  return bitmap;
}

HWND splashScreenStart(HMODULE module, HINSTANCE instance) {
  SplashState& state = splashState();
  ResourceData* configData = findResource(module, u"CONFIG", u"Text");
  if (configData == nullptr) return nullptr;
  SplashConfig config = parseSplashConfig(configData->data(), configData->size());
  // The config holds its own strings, so the resource can be let go once it is parsed.
  configData->dropRef();
  SplashChoice choice;
  if (!chooseSplashEntry(config, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), choice)) return nullptr;
  ResourceData* image = findResource(module, widenBytes(choice.resource), u"SplashScreen");
  if (image == nullptr) return nullptr;
  int32_t width = 0, height = 0;
  HBITMAP bitmap = bitmapFromBmpResource(image->data(), image->size(), &width, &height);
  image->dropRef();
  if (bitmap == nullptr) return nullptr;
  EnterCriticalSection(&state.lock);
  state.instance = instance;
  state.width = width;
  state.height = height;
  state.bitmap = bitmap;
  state.title = widenBytes(splashTitle(config));
  state.window = nullptr;
  state.closeRequested = false;
  // Made once, then kept for later starts.
  if (state.painted == nullptr) state.painted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Reset so that a paint from an earlier start cannot end this wait.
  ResetEvent(state.painted);
  LeaveCriticalSection(&state.lock);
  // Other processes find the splash (and later the program's windows).
  win32::gui::publishDesktopWindows();
  HANDLE thread = CreateThread(nullptr, 0, splashThread, nullptr, 0, nullptr);
  if (thread == nullptr) return nullptr;
  // Only the handle is closed; the thread runs on.
  CloseHandle(thread);
  WaitForSingleObject(state.painted, kFirstPaintWaitMillis);
  EnterCriticalSection(&state.lock);
  HWND window = state.window;
  LeaveCriticalSection(&state.lock);
  return window;
}

bool splashScreenShown() {
  SplashState& state = splashState();
  EnterCriticalSection(&state.lock);
  bool shown = state.window != nullptr;
  LeaveCriticalSection(&state.lock);
  return shown;
}

bool closeSplashScreen() {
  SplashState& state = splashState();
  EnterCriticalSection(&state.lock);
  state.closeRequested = true;
  // True only when a window stood and the post succeeded; the flag set above still stops a window
  // that is not yet made.
  bool posted = state.window != nullptr && PostMessageW(state.window, WM_QUIT, 0, 0);
  LeaveCriticalSection(&state.lock);
  return posted;
}

CRITICAL_SECTION& splashLock() { return splashState().lock; }

}  // namespace ixo
