/*
 * Holds the placement rules that every platform window shares, the peer that ties a language
 * window to its platform window and event queue, and the process-wide lists of peers and of window
 * handles. applySettings checks the requested bounds against the screen and has styleFlags reduce
 * the flag words to consistent flags and a WS_ style. It then passes both to placeWindow, which
 * centres whatever is still unset, records the flags as the peer's state and calls the platform's
 * create. The peer list and the window table are separate heap objects, each guarded by its own
 * lock. Lookups through the table take the reference-count lock inside the table lock, so a peer
 * that is being destroyed is not handed out again.
 */
#include "gui/windows/native_window.h"

#include <algorithm>

#include "gui/drawing/fonts.h"
#include "gui/windows/cursor_areas.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/icons.h"
#include "gui/windows/rotation.h"
#include "gui/windows/window_task.h"
#include "vm/start/launcher.h"
#include "win32/gui/gui_types.h"

namespace ixo {

namespace {

// Profile bits that shape windows: handheld profiles lose the boxes.
constexpr uint32_t kProfileNoBoxes = 0x60;

// The screen size the launcher configured, else the window system's.
int32_t configuredOr(int32_t configured, int32_t screen) { return configured != 0 ? configured : screen; }

}  // namespace

NativeWindow::~NativeWindow() {
  // Releases only the reference that setIcon took; the IconPair's destructor is what destroys the
  // icons.
  if (icons_ != nullptr) icons_->dropRef();
}

bool NativeWindow::getDpi(double&, double&) { return false; }
void NativeWindow::show(bool) {}
void NativeWindow::destroy() {}
void NativeWindow::getText(TextBuffer&) {}
void NativeWindow::setText(WideView) {}
int32_t NativeWindow::setShowState(int32_t) { return 0; }
void NativeWindow::setTopmost(uint32_t, uint32_t) {}
void NativeWindow::setCursor(HCURSOR) {}
int32_t NativeWindow::keyState(int32_t) { return -1; }
int32_t NativeWindow::startDrag(int32_t) { return 0; }
void NativeWindow::acceptFiles(bool) {}
bool NativeWindow::transfer(NativeImage*, const WindowRect&, const WindowRect&, int32_t) { return false; }
TextInputHandle* NativeWindow::textInput(TextInputRequest&) { return nullptr; }
bool NativeWindow::setClassIcon(IconPair*) { return false; }
bool NativeWindow::setTrayIcon(TrayAction, uint32_t, IconPair*, WideView, uint32_t) { return false; }

void NativeWindow::setIcon(IconPair* icons, int32_t kind) {
  if (kind != 1) return;
  // Counting the new pair before releasing the old one keeps a pair that is passed in again from
  // being freed between the two calls.
  if (icons != nullptr) icons->addRef();
  if (icons_ != nullptr) icons_->dropRef();
  icons_ = icons;
  // The result of setClassIcon is ignored, so the pair is kept even where the platform window
  // lacks class icons.
  setClassIcon(icons);
}

uint32_t NativeWindow::styleFlags(uint32_t base, uint32_t set, uint32_t clear, uint32_t& style) {
  // Maximized and minimized exclude each other.
  uint32_t mask = clear;
  // Mask bits win over both the base and set: a bit that is in both set and clear ends up cleared.
  if (set & kFlagRestore) mask |= kFlagMaximized | kFlagMinimized;
  if (set & kFlagMaximized) mask |= kFlagMinimized;
  if (set & kFlagMinimized) mask |= kFlagMaximized;
  // Only the base loses the boxes on these profiles, so a program can still set them explicitly
  // through set.
  if (startSettings().profileFlags & kProfileNoBoxes) base &= ~(kFlagMaximizeBox | kFlagMinimizeBox);
  // Example: with base 0x27B, set kFlagMaximized and clear 0 on a profile without these bits, mask
  // is 0x2000 and flags 0x127B. That yields WS_MAXIMIZE, WS_CAPTION, both box styles,
  // WS_THICKFRAME, WS_SYSMENU and WS_VISIBLE.
  uint32_t flags = (base | set) & ~mask;
  // Full screen is turned into maximized before the WS_ bits are derived, so it also produces
  // WS_MAXIMIZE.
  if (flags & kFlagFullScreen) flags |= kFlagMaximized;
  if (!(flags & kFlagCaption)) flags &= ~(kFlagSystemMenu | kFlagMaximizeBox | kFlagMinimizeBox);
  style = 0;
  if (flags & kFlagMaximized) style |= WS_MAXIMIZE;
  if (flags & kFlagMinimized) style |= WS_MINIMIZE;
  // The no-start-up-frame bit overrides the start-up frame even when both are set.
  if (flags & kFlagNoStartupFrame) flags &= ~kFlagStartupFrame;
  if (flags & kFlagStartupFrame) {
    flags |= kFlagDefaultPlaced;
    // Visibility is forced here, before WS_VISIBLE is derived at the end.
    if (startSettings().profileFlags & kProfileSingleWindow) flags |= kFlagVisible;
  }
  if (flags & kFlagCaption) {
    style |= WS_CAPTION;
    if (flags & kFlagMaximizeBox) style |= WS_MAXIMIZEBOX;
    if (flags & kFlagMinimizeBox) style |= WS_MINIMIZEBOX;
    if (flags & kFlagResizable) style |= WS_THICKFRAME;
    if (flags & kFlagSystemMenu) style |= WS_SYSMENU;
  } else {
    style |= WS_POPUP;
    // A popup keeps WS_THICKFRAME in its style, even though the returned flags lose the resizable
    // bit below.
    if (flags & kFlagResizable) style |= WS_THICKFRAME;
  }
  if (flags & kFlagVisible) style |= WS_VISIBLE;
  if (!(flags & kFlagCaption)) flags &= ~(kFlagSystemMenu | kFlagMaximizeBox | kFlagMinimizeBox | kFlagResizable);
  return flags;
}

bool NativeWindow::applySettings(WindowSettings& settings) {
  WindowRect screenRect = getScreenRect(settings.screen);
  // A configured size replaces the real one only when it is non-zero; the centring later still
  // uses the real screen rectangle.
  int32_t screenW = configuredOr(startSettings().screenWidth, screenRect.width);
  int32_t screenH = configuredOr(startSettings().screenHeight, screenRect.height);
  WindowRect rect = settings.bounds;
  // A size out of range drops both sizes, and with them the position.
  if (rect.width < 0 || rect.height < 0 || rect.width > screenW || rect.height > screenH) {
    rect.width = kUnset;
    rect.height = kUnset;
  }
  // -1 is the not-given marker of WindowSettings. An unset size also drops the position, so that
  // the window gets centred.
  if (rect.x == -1 || rect.width == kUnset) rect.x = kUnset;
  if (rect.y == -1 || rect.height == kUnset) rect.y = kUnset;
  // Unset sizes take the (configured) screen size, or 240 by 320 when that is 0. Example: default
  // bounds on an 800 by 600 screen configured to 240 by 320 give a 240 by 320 window at 280, 140.
  if (rect.width <= 0) rect.width = screenW != 0 ? screenW : 240;
  if (rect.height <= 0) rect.height = screenH != 0 ? screenH : 320;
  uint32_t flags = styleFlags(kDefaultWindowFlags, settings.flagsToSet, settings.flagsToClear, settings.style);
  settings.extendedStyle = 0;
  placeWindow(rect, WindowRect{0, 0, screenRect.width, screenRect.height}, flags, settings);
  return true;
}

void NativeWindow::placeWindow(WindowRect rect, const WindowRect& screenRect, uint32_t flags,
                               WindowSettings& settings) {
  if (rect.width == kUnset) rect.width = screenRect.width;
  if (rect.height == kUnset) rect.height = screenRect.height;
  // With a screen 800 wide and a window 240 wide, x = (800 - 240) / 2 = 280.
  if (rect.x == kUnset) rect.x = screenRect.x + (screenRect.width - rect.width) / 2;
  if (rect.y == kUnset) rect.y = screenRect.y + (screenRect.height - rect.height) / 2;
  // The flags are recorded before create, so the state holds them even when create makes no
  // window.
  peer->state = flags;
  screen = settings.screen;
  create(rect, screenRect, flags, settings);
}

WindowPeer::WindowPeer(NativeWindow* platformWindow) : events(new EventQueue), cursorAreas(new CursorAreaList) {
  // A window that is passed in is adopted; in either case its back pointer is set to this peer.
  window = platformWindow != nullptr ? platformWindow : newPlatformWindow(this);
  window->peer = this;
  PeerList& list = peerList();
  EventLockGuard guard(list.lock);
  list.peers.push_back(this);
}

WindowPeer::~WindowPeer() {
  {
    PeerList& list = peerList();
    EventLockGuard guard(list.lock);
    list.peers.erase(std::find(list.peers.begin(), list.peers.end(), this));
  }
  delete window;
  events->dropRef();
  cursorAreas->dropRef();
}

void WindowPeer::postEvent(EventRecord record) {
  WindowRect client;
  // Rotation needs the client size; when the client area cannot be read, the record is queued
  // unrotated.
  if (startSettings().rotationMode != 0 && window->clientArea(client)) {
    rotateEventRecord(record, startSettings().rotationMode, client.width, client.height);
  }
  // A record the queue refuses still holds its payload reference, which is dropped here so that it
  // is not leaked.
  if (!events->put(false, record, false) && record.payload != nullptr) record.payload->dropRef();
}

void WindowPeer::setVisible(bool visible) {
  if (visible) {
    // The state bit is updated on the calling thread before the show is dispatched.
    state |= kFlagVisible;
  } else {
    state &= ~kFlagVisible;
  }
  WindowCall call(this);
  call.show(visible);
}

bool WindowPeer::hasPendingEvent() { return events->hasPendingEvent(); }

PeerList& peerList() {
  // Allocated once and never deleted.
  static PeerList* list = new PeerList;
  return *list;
}

void WindowTable::add(HWND hwnd, WindowPeer* peer) {
  EventLockGuard guard(lock);
  // Only the first handle ever added becomes firstWindow; remove leaves it in place, so it is
  // never reset.
  if (firstWindow == nullptr) firstWindow = hwnd;
  entries.emplace_back(hwnd, peer);
}

bool WindowTable::isFirstWindow(HWND hwnd) {
  EventLockGuard guard(lock);
  return hwnd == firstWindow;
}

bool WindowTable::hasFirstWindow() {
  EventLockGuard guard(lock);
  return firstWindow != nullptr;
}

bool WindowTable::remove(HWND hwnd) {
  EventLockGuard guard(lock);
  auto found = std::find_if(entries.begin(), entries.end(), [hwnd](const auto& entry) { return entry.first == hwnd; });
  if (found == entries.end()) return false;
  entries.erase(found);
  return true;
}

WindowPeer* WindowTable::find(HWND hwnd) {
  EventLockGuard guard(lock);
  for (const auto& [handle, peer] : entries) {
    if (handle != hwnd) continue;
    // A peer whose count reached 0 is being destroyed and waits for this
    // lock to remove its entry: it must not come back to life.
    EventLockGuard counts(refCountLock());
    // Checking the count and adding the reference under the same lock keeps the count from
    // reaching 0 in between.
    if (peer->count() <= 0) return nullptr;
    peer->addRef();
    return peer;
  }
  return nullptr;
}

std::vector<HWND> WindowTable::handles() {
  EventLockGuard guard(lock);
  std::vector<HWND> out;
  // Returns a copy, so callers can walk the handles without holding the table lock.
  for (const auto& entry : entries) out.push_back(entry.first);
  return out;
}

WindowTable& windowTable() {
  // The static's one-time initialiser installs the measuring hook, at the first call of
  // windowTable.
  static WindowTable* table = [] {
    auto* made = new WindowTable;
    // Text measured for window targets goes to the first window from now on.
    measuringHooks().firstWindow.store(
        [] {
          WindowTable& windows = windowTable();
          // The hook reads firstWindow under the table lock, the same lock that add writes it
          // under.
          EventLockGuard guard(windows.lock);
          return windows.firstWindow;
        },
        std::memory_order_release);
    return made;
  }();
  return *table;
}

}  // namespace ixo
