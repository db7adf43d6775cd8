#include "win32/desktop.h"

#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/global_memory.h"
#include "win32/gui/backend.h"
#include "win32/gui/desktop_folder.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/text_answers.h"
#include "win32/unicode.h"

namespace {

// Fake handles start high enough never to look like a small integer.
constexpr uintptr_t firstHandle = 0x10000;

char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return foldAscii(x) == foldAscii(y); });
}

uintptr_t keyOf(void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The fake window behind a handle, or null with ERROR_INVALID_WINDOW_HANDLE;
// the caller holds the seams' lock.
win32::TestWindow* findWindow(HWND window) {
  auto& windows = win32::desktopSeams().windows;
  auto found = windows.find(keyOf(window));
  if (found != windows.end()) return &found->second;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Copies at most size - 1 units and a NUL; answers the units copied.
template <typename Char>
UINT copyCut(std::basic_string_view<Char> text, Char* buffer, UINT size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t units = std::min<size_t>(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + units, buffer);
  buffer[units] = 0;
  return static_cast<UINT>(units);
}

// The names of a DROPFILES list, which starts at `at` and must end before
// `end`: each name up to its 0 (a last one without a 0 up to the end), an
// empty name ending the list.
template <typename Unit>
void readDropNames(const uint8_t* at, const uint8_t* end, std::vector<std::u16string>& files) {
  size_t units = static_cast<size_t>(end - at) / sizeof(Unit);
  std::vector<Unit> copy(units);
  if (units != 0) std::memcpy(copy.data(), at, units * sizeof(Unit));
  size_t start = 0;
  while (start < units && copy[start] != 0) {
    size_t stop = start;
    while (stop < units && copy[stop] != 0) ++stop;
    std::basic_string_view<Unit> name(copy.data() + start, stop - start);
    if constexpr (sizeof(Unit) == 1) {
      files.push_back(win32::toUtf16(std::string_view(name.data(), name.size())));
    } else {
      files.emplace_back(name);
    }
    start = stop + 1;
  }
}

// A drop handed over in a global memory block: its point and names, read
// only within the block. False with ERROR_INVALID_HANDLE when the handle
// names no block, or no DROPFILES list fits in it.
bool readDropBlock(HDROP drop, win32::TestDrop& out) {
  SIZE_T size = GlobalSize(drop);
  auto* bytes = static_cast<const uint8_t*>(size < sizeof(DROPFILES) ? nullptr : GlobalLock(drop));
  if (bytes == nullptr) return SetLastError(ERROR_INVALID_HANDLE), false;
  DROPFILES head;
  std::memcpy(&head, bytes, sizeof head);
  bool fits = head.pFiles >= sizeof(DROPFILES) && head.pFiles <= size;
  if (fits) {
    out.point = head.pt;
    if (head.fWide != 0) {
      readDropNames<char16_t>(bytes + head.pFiles, bytes + size, out.files);
    } else {
      readDropNames<char>(bytes + head.pFiles, bytes + size, out.files);
    }
  }
  GlobalUnlock(drop);
  if (!fits) SetLastError(ERROR_INVALID_HANDLE);
  return fits;
}

// The drop behind a handle: a fake of the seams, else the DROPFILES list
// of a global memory block. False with ERROR_INVALID_HANDLE for neither.
bool findDrop(HDROP drop, win32::TestDrop& out) {
  {
    std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
    auto& drops = win32::desktopSeams().drops;
    auto found = drops.find(keyOf(drop));
    if (found != drops.end()) {
      out = found->second;
      return true;
    }
  }
  return readDropBlock(drop, out);
}

// The body of DragQueryFileW and DragQueryFileA over the file's name in the
// caller's width.
template <typename Char, typename Convert>
UINT queryDroppedFile(HDROP drop, UINT index, Char* buffer, UINT size, Convert convert) {
  win32::TestDrop found;
  if (!findDrop(drop, found)) return 0;
  const std::vector<std::u16string>& files = found.files;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  std::basic_string<Char> name = convert(files[index]);
  if (buffer == nullptr) return static_cast<UINT>(name.size());
  return copyCut<Char>(name, buffer, size);
}

}  // namespace

// The text of a window of the window system; false when the handle is not
// one of its windows.
bool guiWindowText(HWND window, std::u16string& text) {
  if (!win32::gui::isGuiHandleValue(window)) return false;
  win32::gui::Guard held(win32::gui::guiState().lock);
  if (!win32::gui::windowText(window, text)) text.clear();
  return true;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  {
    win32::gui::Guard held(win32::gui::guiState().lock);
    if (HWND found = win32::gui::findTopLevelWindow(className, windowName)) return found;
  }
  std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
  for (auto& [handle, window] : win32::desktopSeams().windows) {
    if (className != nullptr && !sameIgnoringCase(window.className, className)) continue;
    if (windowName != nullptr && !sameIgnoringCase(window.title, windowName)) continue;
    return reinterpret_cast<HWND>(handle);
  }
  return win32::gui::findRemoteWindow(className, windowName);
}

int GetWindowTextLengthW(HWND window) {
  std::u16string text;
  if (guiWindowText(window, text)) return static_cast<int>(text.size());
  std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
  win32::TestWindow* found = findWindow(window);
  if (found == nullptr) return 0;
  return found->reportedLength >= 0 ? found->reportedLength : static_cast<int>(found->title.size());
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  std::u16string text;
  if (guiWindowText(window, text)) {
    if (size <= 0) return 0;
    return static_cast<int>(copyCut<char16_t>(text, buffer, static_cast<UINT>(size)));
  }
  std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
  win32::TestWindow* found = findWindow(window);
  if (found == nullptr) return 0;
  if (size <= 0) return 0;
  return static_cast<int>(copyCut<char16_t>(found->title, buffer, static_cast<UINT>(size)));
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (win32::gui::isGuiHandleValue(window)) {
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
  }
  std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
  win32::TestWindow* found = findWindow(window);
  if (found == nullptr) return FALSE;
  found->title = text == nullptr ? u"" : text;
  found->reportedLength = -1;
  return TRUE;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  win32::TestDrop found;
  if (!findDrop(drop, found)) return FALSE;
  if (point == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *point = found.point;
  return TRUE;
}

void DragFinish(HDROP drop) {
  {
    std::lock_guard<std::mutex> guard(win32::desktopSeams().lock);
    if (win32::desktopSeams().drops.erase(keyOf(drop)) != 0) return;
  }
  GlobalFree(drop);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
  if (win32::refuseWideCall()) return 0;
  return queryDroppedFile(drop, index, buffer, size, [](const std::u16string& name) { return name; });
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  return queryDroppedFile(drop, index, buffer, size, [](const std::u16string& name) { return win32::toUtf8(name); });
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID data, UINT) {
  if (action != SPI_GETWORKAREA || data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *static_cast<RECT*>(data) = win32::gui::backend().workArea();
  return TRUE;
}

namespace win32 {

DesktopSeams& desktopSeams() {
  static DesktopSeams* seams = new DesktopSeams;
  return *seams;
}

HWND addTestWindow(const TestWindow& window) {
  DesktopSeams& seams = desktopSeams();
  std::lock_guard<std::mutex> guard(seams.lock);
  uintptr_t handle = firstHandle + ++seams.lastHandle;
  seams.windows[handle] = window;
  return reinterpret_cast<HWND>(handle);
}

HDROP addTestDrop(const TestDrop& drop) {
  DesktopSeams& seams = desktopSeams();
  std::lock_guard<std::mutex> guard(seams.lock);
  uintptr_t handle = firstHandle + ++seams.lastHandle;
  seams.drops[handle] = drop;
  return reinterpret_cast<HDROP>(handle);
}

void clearTestDesktop() {
  DesktopSeams& seams = desktopSeams();
  std::lock_guard<std::mutex> guard(seams.lock);
  seams.windows.clear();
  seams.drops.clear();
}

}  // namespace win32
