/*
 * Plays a text script of user steps on a detached thread against the foreground window, using the
 * same deliverKey, deliverMouse and size-move entry points a back-end uses. runScript reads the
 * lines, skips blank and comment lines, and hands each to play; the first step play cannot read
 * stops the script. After most steps, settle polls the target's thread for up to five seconds
 * until its queues are empty and its visible windows painted. Paints is fed by notePaintForScript
 * from painting threads. It counts the distinct windows that have painted, so the paint step can
 * wait for a new one.
 */
#include "win32/gui/input_script.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/gui/activation.h"
#include "win32/gui/gui_seams.h"
#include "win32/gui/input.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/tray.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"
#include "win32/unicode.h"

namespace win32::gui {

namespace {

// settle gives up silently after settleLimit, polling every settlePoll meanwhile.
constexpr auto settleLimit = std::chrono::seconds(5);
constexpr auto settlePoll = std::chrono::milliseconds(5);

// The windows that have painted, and how many.
struct Paints {
  std::mutex lock;
  std::condition_variable painted;
  std::set<HWND> windows;
  // Always equals the size of windows, so repeated paints of one window never raise it.
  uint64_t count = 0;
};

Paints& paints() {
  // Created once and never deleted, so the detached script thread and the painting threads can
  // reach it at any time.
  static Paints* state = new Paints;
  return *state;
}

struct NamedKey {
  const char* name;
  int key;
};

constexpr NamedKey namedKeys[] = {{"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},
                                  {"back", VK_BACK},    {"delete", VK_DELETE}, {"space", VK_SPACE},
                                  {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},
                                  {"down", VK_DOWN},    {"home", VK_HOME},     {"end", VK_END},
                                  {"shift", VK_SHIFT},  {"ctrl", VK_CONTROL},  {"alt", VK_MENU}};

// The virtual key a step names, or 0.
int keyNamed(const std::string& name) {
  // A single letter or digit is its own virtual key, so "5" means the key of the character '5' and
  // not key code 5.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return std::toupper(static_cast<unsigned char>(name[0]));
  }
  for (const NamedKey& named : namedKeys) {
    if (name == named.name) return named.key;
  }
  if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int number = std::atoi(name.c_str() + 1);
    // For example, f5 gives VK_F1 + 4, while f0 and f25 give 0.
    return number >= 1 && number <= 24 ? VK_F1 + number - 1 : 0;
  }
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hexadecimal or leading-zero octal. The whole name must be consumed
  // and the code must lie within 1 to 255.
  long code = std::strtol(name.c_str(), &end, 0);
  return end != name.c_str() && *end == 0 && code > 0 && code < 256 ? static_cast<int>(code) : 0;
}

// Whether the thread has taken its posted and input messages and painted
// its visible windows (the lock held).
bool isSettled(const ThreadQueue& queue) {
  if (!queue.input.empty() || !queue.posted.empty()) return false;
  for (HWND handle : queue.windows) {
    Window* window = findWindow(handle);
    // A window still waiting for WM_PAINT counts only while it can be seen on screen.
    if (window != nullptr && !isEmpty(window->update) && isVisibleOnScreen(*window)) return false;
  }
  return true;
}

// Waits until the window's thread has settled.
void settle(HWND window) {
  auto limit = std::chrono::steady_clock::now() + settleLimit;
  while (std::chrono::steady_clock::now() < limit) {
    {
      Guard held(guiState().lock);
      Window* record = findWindow(window);
      // A destroyed window counts as settled. The lock is released before sleeping so the watched
      // thread can run.
      if (record == nullptr || isSettled(*record->queue)) return;
    }
    std::this_thread::sleep_for(settlePoll);
  }
}


POINT screenPoint(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

void typeText(const std::string& text) {
  for (char character : text) {
    auto unit = static_cast<unsigned char>(character);
    bool capital = std::isupper(unit) != 0;
    // Other characters are skipped, and lowercase letters are uppercased to their virtual keys.
    // For example, "Hi 2" sends Shift down, H, Shift up, I, space and 2, each pressed and
    // released.
    int key = character == ' ' ? VK_SPACE : std::isalnum(unit) ? std::toupper(unit) : 0;
    if (key == 0) continue;
    if (capital) deliverKey(VK_SHIFT, true);
    deliverKey(key, true);
    deliverKey(key, false);
    if (capital) deliverKey(VK_SHIFT, false);
  }
}

// The first icon of the tray, waiting up to 5 s for one to appear.
bool firstTrayIcon(TrayIconView& out) {
  // 500 tries of 10 ms each make up the five seconds.
  for (int tries = 0; tries < 500; ++tries) {
    std::vector<TrayIconView> icons = trayIcons();
    if (!icons.empty()) {
      out = std::move(icons.front());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Plays one step; false (after saying why) when it cannot be read.
bool play(const std::string& line, uint64_t& paintsSeen) {
  std::istringstream words(line);
  std::string step;
  words >> step;
  // The foreground window is taken afresh at every step, so a step that follows a new window's
  // appearance aims at that window.
  HWND target = GetForegroundWindow();
  if (step == "paint") {
    Paints& state = paints();
    std::unique_lock<std::mutex> held(state.lock);
    // Waits without limit until one more distinct window has painted than at the previous paint
    // step.
    state.painted.wait(held, [&] { return state.count > paintsSeen; });
    paintsSeen = state.count;
    return true;
  }
  if (step == "sleep") {
    int millis = 0;
    words >> millis;
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
    return true;
  }
  if (step == "key" || step == "down" || step == "up") {
    std::string name;
    words >> name;
    int key = keyNamed(name);
    if (key == 0) return false;
    // key sends both halves, down only the press, and up only the release.
    if (step != "up") deliverKey(key, true);
    if (step != "down") deliverKey(key, false);
  } else if (step == "type") {
    std::string text;
    // Takes the rest of the line after leading whitespace, spaces included.
    std::getline(words >> std::ws, text);
    typeText(text);
  } else if (step == "move" || step == "click") {
    int x = 0;
    int y = 0;
    if (!(words >> x >> y)) return false;
    POINT point = screenPoint(target, x, y);
    // The move comes first so the pointer is over the point when the click arrives.
    deliverMouse(WM_MOUSEMOVE, point);
    if (step == "click") {
      deliverMouse(WM_LBUTTONDOWN, point);
      deliverMouse(WM_LBUTTONUP, point);
    }
  } else if (step == "size") {
    SIZE size{};
    if (!(words >> size.cx >> size.cy)) return false;
    runSizeMove(target, {size});
  } else if (step == "drop") {
    POINT point{};
    if (!(words >> point.x >> point.y)) return false;
    std::vector<std::u16string> files;
    for (std::string file; words >> file;) files.push_back(toUtf16(file));
    dropFiles(target, point, files);
  } else if (step == "close") {
    PostMessageW(target, WM_CLOSE, 0, 0);
  } else if (step == "tray") {
    TrayIconView icon;
    if (!firstTrayIcon(icon)) return false;
    clickTrayIcon(icon.window, icon.id, WM_LBUTTONDOWN);
    clickTrayIcon(icon.window, icon.id, WM_LBUTTONUP);
    // The tray icon's window, not the foreground window, is the one whose thread must settle.
    target = icon.window;
  } else {
    return false;
  }
  settle(target);
  return true;
}

void runScript(std::string file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "ixo: cannot read the input script %s\n", file.c_str());
    return;
  }
  uint64_t paintsSeen = 0;
  for (std::string line; std::getline(in, line);) {
    // Leading spaces, tabs and carriage returns are skipped before checking for a comment or a
    // blank line.
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // paintsSeen carries over between steps, so each paint step waits relative to the one before.
    if (!play(line.substr(first), paintsSeen)) {
      std::fprintf(stderr, "ixo: input script step not understood: %s\n", line.c_str());
      return;
    }
  }
}

}  // namespace

void startInputScript() {
  static std::once_flag started;
  std::call_once(started, [] {
    const char* file = std::getenv("IXO_INPUT_SCRIPT");
    // An unset or empty variable starts nothing, and call_once keeps later calls from starting a
    // second thread.
    if (file == nullptr || *file == 0) return;
    std::thread(runScript, std::string(file)).detach();
  });
}

void notePaintForScript(HWND window) {
  Paints& state = paints();
  {
    std::lock_guard<std::mutex> held(state.lock);
    // A window already counted returns without notifying anyone.
    if (!state.windows.insert(window).second) return;
    state.count = state.windows.size();
  }
  // Notifies only after the lock is released.
  state.painted.notify_all();
}

}  // namespace win32::gui
