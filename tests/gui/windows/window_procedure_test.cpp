#include "gui/windows/window_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop/gui_host.h"
#include "gui/desktop/tray_icon.h"
#include "gui/windows/cursor_areas.h"
#include "gui/windows/edit_box.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/handle_values.h"
#include "gui/windows/icons.h"
#include "gui/windows/key_codes.h"
#include "gui/windows/native_window.h"
#include "gui/windows/win32_window.h"
#include "natives/vm_natives.h"
#include "platform/string.h"
#include "vm/start/launcher.h"
#include "win32/gui/gui.h"
#include "win32/gui/gui_seams.h"

namespace ixo {
namespace {

// One event as the tests compare them: "type value code/x,y modifiers"
// with the text of a text event after it.
std::string describe(const EventRecord& record) {
  std::string out = std::to_string(record.type) + " " + std::to_string(record.value) + " ";
  if (record.type == kKeyEvent || record.type == kTrayEvent) {
    out += std::to_string(record.keyCode);
  } else if (record.type == kMouseEvent) {
    out += std::to_string(record.x) + "," + std::to_string(record.y);
  } else {
    out += std::to_string(record.width) + "x" + std::to_string(record.height);
  }
  out += " m" + std::to_string(record.modifiers);
  if (auto* text = dynamic_cast<String*>(record.payload)) {
    out += " '";
    for (const WCHAR* unit = text->wideChars(); *unit != 0; ++unit) out += static_cast<char>(*unit);
    out += "'";
  }
  return out;
}

// Holding intervals of 0 make held events due at once, so each step's
// events can be read as soon as its messages ran.
class WindowProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::gui::resetWindowSystem();
    TextBuffer name;
    windowClassName(name);
    className = name.text();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass);
    holdingIntervals().mouseMove = 0;
    holdingIntervals().resize = 0;
    holdingIntervals().paint = 0;
    startSettings().rotationMode = 0;
  }
  void TearDown() override {
    editBox::finish(0);
    for (WindowPeer* peer : peers) peer->dropRef();
    startSettings().rotationMode = 0;
    holdingIntervals().mouseMove = 2;
    holdingIntervals().resize = 10;
    holdingIntervals().paint = 20;
    win32::gui::resetWindowSystem();
  }

  // A visible window without a frame whose client area is at (x, y) on the
  // screen; its first events are read and dropped.
  WindowPeer* open(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto* peer = new WindowPeer;
    peers.push_back(peer);
    auto* settings = new WindowSettings;
    settings->bounds = WindowRect{x, y, width, height};
    settings->flagsToClear = kFlagCaption | kFlagResizable;
    settings->flagsToSet = kFlagVisible;
    peer->window->applySettings(*settings);
    settings->dropRef();
    events(*peer);
    return peer;
  }
  static HWND hwndOf(WindowPeer& peer) { return peer.window->getHwnd(); }

  // Runs the thread's messages as the GUI loop does, then answers the
  // peer's events but paints and activations (the window system repaints
  // and activates when it likes).
  static std::vector<std::string> events(WindowPeer& peer) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::vector<std::string> out;
    EventRecord record;
    while (peer.events->takeNext(record)) {
      bool activation = record.type == kWindowEvent &&
                        (record.value == kWindowActivated || record.value == kWindowDeactivated);
      if (record.type != kPaintEvent && !activation) out.push_back(describe(record));
      if (record.payload != nullptr) record.payload->dropRef();
    }
    return out;
  }

  static void keys(std::initializer_list<int> steps) {
    for (int step : steps) win32::gui::deliverKey(step < 0 ? -step : step, step > 0);
  }

  std::u16string className;
  std::vector<WindowPeer*> peers;
};

using Strings = std::vector<std::string>;

TEST_F(WindowProcedureTest, KeysAndCharactersBecomeKeyEvents) {
  WindowPeer* peer = open(10, 10, 100, 100);
  struct Case {
    const char* name;
    std::initializer_list<int> keys;  // positive: press, negative: release
    Strings expected;
  } cases[] = {
      {"A", {'A', -'A'}, {"3 100 97 m0", "3 101 65 m0"}},
      {"Shift+A", {VK_SHIFT, 'A', -'A', -VK_SHIFT}, {"3 100 65 m4", "3 101 65 m4", "3 101 16 m0"}},
      {"F1", {VK_F1, -VK_F1}, {"3 100 75192 m8", "3 101 112 m0"}},
      {"Ctrl+F5", {VK_CONTROL, VK_F1 + 4, -(VK_F1 + 4), -VK_CONTROL},
       {"3 100 75019 m10", "3 101 116 m2", "3 101 17 m0"}},
      {"AltGr+Q", {VK_CONTROL, VK_MENU, 'Q', -'Q', -VK_MENU, -VK_CONTROL},
       {"3 100 64 m0", "3 101 81 m3", "3 101 18 m2", "3 101 17 m0"}},
      {"Ctrl+H", {VK_CONTROL, 'H', -'H', -VK_CONTROL}, {"3 100 75011 m10", "3 101 72 m2", "3 101 17 m0"}},
      // Keys below VK_PRIOR come up as their virtual keys.
      {"Enter", {VK_RETURN, -VK_RETURN}, {"3 100 75009 m8", "3 101 13 m0"}},
      {"Escape", {VK_ESCAPE, -VK_ESCAPE}, {"3 100 75012 m8", "3 101 27 m0"}},
      {"Tab", {VK_TAB, -VK_TAB}, {"3 100 75010 m8", "3 101 9 m0"}},
      {"Backspace", {VK_BACK, -VK_BACK}, {"3 100 75011 m8", "3 101 8 m0"}},
      {"Page Up", {VK_PRIOR, -VK_PRIOR}, {"3 100 75000 m8", "3 101 75000 m8"}},
      {"keypad 5", {0x65, -0x65}, {"3 100 75305 m8", "3 101 75305 m8"}},
      {"Up", {VK_UP, -VK_UP}, {"3 100 75004 m8", "3 101 75004 m8"}},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(events(*peer), c.expected) << c.name;
  }
}

TEST_F(WindowProcedureTest, ArrowsAndSoftKeysTurnWithTheDisplay) {
  WindowPeer* peer = open(10, 10, 100, 100);
  startSettings().rotationMode = 1;
  keys({VK_UP, -VK_UP});
  EXPECT_EQ(events(*peer), (Strings{"3 100 75006 m8", "3 101 75006 m8"}));
  startSettings().rotationMode = 2;
  SendMessageW(hwndOf(*peer), WM_HOTKEY, 0xFFFFFFFF, 0);
  EXPECT_EQ(events(*peer), (Strings{"3 100 75023 m8"}));
}

TEST_F(WindowProcedureTest, MouseMovesClicksAndTheWheel) {
  WindowPeer* peer = open(100, 100, 240, 320);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{110, 120});
  events(*peer);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{110, 120});  // the same point again
  EXPECT_EQ(events(*peer), Strings{});
  win32::gui::deliverKey(VK_CONTROL, true);
  win32::gui::deliverMouse(WM_RBUTTONDOWN, POINT{111, 121});
  win32::gui::deliverMouse(WM_RBUTTONUP, POINT{111, 121});
  win32::gui::deliverKey(VK_CONTROL, false);
  win32::gui::deliverMouse(WM_MOUSEWHEEL, POINT{112, 122}, -120);
  EXPECT_EQ(events(*peer), (Strings{"4 200 11,21 m10", "4 202 11,21 m10", "3 101 17 m0", "4 207 12,22 m0"}));
  EXPECT_EQ(GetCapture(), nullptr);

  // Upside down, a click at (10, 20) of a 240 by 320 client area is at
  // (230, 300) for the application, and the wheel turns the other way.
  startSettings().rotationMode = 2;
  win32::gui::deliverMouse(WM_LBUTTONDOWN, POINT{110, 120});
  win32::gui::deliverMouse(WM_LBUTTONUP, POINT{110, 120});
  win32::gui::deliverMouse(WM_MOUSEWHEEL, POINT{110, 120}, 120);
  EXPECT_EQ(events(*peer), (Strings{"4 200 230,300 m0", "4 202 230,300 m0", "4 207 230,300 m0"}));
}

TEST_F(WindowProcedureTest, ThePointerLeavesOneWindowForAnotherAndForTheDesktop) {
  WindowPeer* a = open(0, 0, 100, 100);
  WindowPeer* b = open(200, 0, 100, 100);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{10, 10});
  EXPECT_EQ(events(*a), (Strings{"4 201 10,10 m0"}));
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{210, 20});
  EXPECT_EQ(events(*b), (Strings{"4 201 10,20 m0"}));
  EXPECT_EQ(events(*a), (Strings{"4 205 0,0 m0"}));
  // Off every window: the leave timer finds the pointer gone.
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{500, 500});
  Strings left;
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (left.empty() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = events(*b);
  }
  EXPECT_EQ(left, (Strings{"4 205 0,0 m0"}));
}

// A press held while the pointer goes onto the desktop: the capturing
// window hears the moves there, and its leave once, not again after each
// move or after the release.
TEST_F(WindowProcedureTest, ADragOntoTheDesktopLeavesTheWindowOnce) {
  WindowPeer* peer = open(0, 0, 100, 100);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{10, 10});
  win32::gui::deliverMouse(WM_LBUTTONDOWN, POINT{10, 10});
  EXPECT_EQ(events(*peer), (Strings{"4 201 10,10 m0", "4 200 10,10 m0"}));
  Strings heard;
  auto collect = [&](int millis, bool untilLeave) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < limit &&
           !(untilLeave && std::find(heard.begin(), heard.end(), "4 205 0,0 m0") != heard.end())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Strings more = events(*peer);
      heard.insert(heard.end(), more.begin(), more.end());
    }
  };
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{500, 500});
  collect(5000, true);
  for (LONG x : {510, 520, 530}) {
    win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{x, 500});
    collect(150, false);
  }
  // A move right after the release still finds the capture, which the
  // window lets go of as it takes the release.
  win32::gui::deliverMouse(WM_LBUTTONUP, POINT{530, 500});
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{531, 500});
  collect(300, false);
  EXPECT_EQ(heard, (Strings{"4 201 500,500 m0", "4 205 0,0 m0", "4 201 510,500 m0", "4 201 520,500 m0",
                            "4 201 530,500 m0", "4 202 530,500 m0", "4 201 531,500 m0"}));
}

// A paint fills the area it exposes white before the program draws, so a
// new window starts white and the rest keeps its pixels.
TEST_F(WindowProcedureTest, APaintFillsWhatItExposesWhite) {
  WindowPeer* peer = open(10, 10, 40, 30);
  win32::gui::Pixels client;
  ASSERT_TRUE(win32::gui::readPixels(hwndOf(*peer), client));
  ASSERT_EQ(client.width, 40);
  EXPECT_EQ(std::count(client.pixels.begin(), client.pixels.end(), 0xFFFFFFu), 40 * 30);
  win32::gui::Pixels black{40, 30, std::vector<uint32_t>(40 * 30, 0)};
  win32::gui::writePixels(hwndOf(*peer), 0, 0, black);
  RECT dirty{5, 6, 15, 10};
  InvalidateRect(hwndOf(*peer), &dirty, FALSE);
  events(*peer);
  ASSERT_TRUE(win32::gui::readPixels(hwndOf(*peer), client));
  EXPECT_EQ(client.at(5, 6), 0xFFFFFFu);
  EXPECT_EQ(client.at(14, 9), 0xFFFFFFu);
  EXPECT_EQ(client.at(15, 9), 0u);
  EXPECT_EQ(client.at(4, 6), 0u);
  EXPECT_EQ(std::count(client.pixels.begin(), client.pixels.end(), 0xFFFFFFu), 10 * 4);
}

// The first paint of a huge window touches every page of its store: while
// a wake-up waits for the GUI thread (a window call such as a resize), the
// paint stops after a band of rows, leaves the rest to a later paint and
// tells the language side only of the rows it filled.
TEST_F(WindowProcedureTest, APaintStopsAfterABandWhileTheHostIsWoken) {
  WindowPeer* peer = open(0, 0, 800, 700);
  HWND window = hwndOf(*peer);
  win32::gui::Pixels client;
  ASSERT_TRUE(win32::gui::readPixels(window, client));
  // 256K pixels a band.
  const int band = 256 * 1024 / client.width;
  ASSERT_GT(client.height, band);
  win32::gui::Pixels black{client.width, client.height, std::vector<uint32_t>(client.pixels.size(), 0)};
  win32::gui::writePixels(window, 0, 0, black);
  SystemHost host;
  SystemHost* saved = systemHost;
  systemHost = &host;
  host.wake();
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  systemHost = saved;
  ASSERT_TRUE(win32::gui::readPixels(window, client));
  EXPECT_EQ(client.at(client.width - 1, band - 1), 0xFFFFFFu);
  EXPECT_EQ(client.at(0, band), 0u);
  RECT rest{};
  ASSERT_TRUE(GetUpdateRect(window, &rest, FALSE));
  EXPECT_EQ(rest.top, band);
  EXPECT_EQ(rest.bottom, client.height);
  std::vector<std::string> paints;
  EventRecord record;
  while (peer->events->takeNext(record)) {
    if (record.type == kPaintEvent) paints.push_back(describe(record));
  }
  EXPECT_EQ(paints, (Strings{"1 0 " + std::to_string(client.width) + "x" + std::to_string(band) + " m0"}));
  // Without a wake-up waiting, the next paint does the rest.
  events(*peer);
  ASSERT_TRUE(win32::gui::readPixels(window, client));
  EXPECT_EQ(std::count(client.pixels.begin(), client.pixels.end(), 0xFFFFFFu),
            static_cast<long>(client.pixels.size()));
}

TEST_F(WindowProcedureTest, ASizeMoveGivesOneResizeAndThenARelease) {
  WindowPeer* peer = open(10, 10, 100, 100);
  win32::gui::runSizeMove(hwndOf(*peer), {SIZE{120, 110}, SIZE{130, 115}, SIZE{140, 120}});
  EXPECT_EQ(events(*peer), (Strings{"2 0 140x120 m0", "4 202 -1,-1 m0"}));
  // A drag that sizes nothing still ends with the release.
  win32::gui::runSizeMove(hwndOf(*peer), {});
  EXPECT_EQ(events(*peer), (Strings{"4 202 -1,-1 m0"}));
}

TEST_F(WindowProcedureTest, CloseRequestsAndDroppedFilesAreEvents) {
  WindowPeer* peer = open(10, 10, 100, 100);
  SendMessageW(hwndOf(*peer), WM_CLOSE, 0, 0);
  EXPECT_EQ(events(*peer), (Strings{"5 50 0x0 m0"}));
  EXPECT_TRUE(IsWindow(hwndOf(*peer)));  // the language side decides
  DragAcceptFiles(hwndOf(*peer), TRUE);
  ASSERT_TRUE(win32::gui::dropFiles(hwndOf(*peer), POINT{3, 4}, {u"/a.txt", u"/b"}));
  EXPECT_EQ(events(*peer), (Strings{"5 56 0x0 m0 '/a.txt|/b'"}));
}

TEST_F(WindowProcedureTest, ATrayIconShowsItsSmallIconAndTipAndReportsClicks) {
  WindowPeer* peer = open(10, 10, 100, 100);
  auto* icons = new IconPair;
  icons->small = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION));
  auto* tray = new TrayIconHandle(peer);
  tray->id = 77;
  std::u16string longTip(100, u'a');
  // Without an icon shown yet, an icon adds it.
  ASSERT_TRUE(tray->update(icons, WideView(longTip.c_str()), kTrayImage | kTrayTip));
  auto shown = win32::gui::trayIcons();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].window, hwndOf(*peer));
  EXPECT_EQ(shown[0].id, 77u);
  EXPECT_EQ(shown[0].tip, std::u16string(63, u'a'));

  ASSERT_TRUE(tray->update(nullptr, WideView(u"tip"), kTrayTip));
  EXPECT_EQ(win32::gui::trayIcons()[0].tip, u"tip");
  // A negative length: the tip runs to its NUL, cut like any other.
  ASSERT_TRUE(tray->update(nullptr, WideView(u"to the NUL", -1, true), kTrayTip));
  EXPECT_EQ(win32::gui::trayIcons()[0].tip, u"to the NUL");
  ASSERT_TRUE(tray->update(nullptr, WideView(longTip.c_str(), -1, true), kTrayTip));
  EXPECT_EQ(win32::gui::trayIcons()[0].tip, std::u16string(63, u'a'));
  ASSERT_TRUE(tray->update(nullptr, WideView(u"tip"), kTrayTip));
  ASSERT_TRUE(win32::gui::clickTrayIcon(hwndOf(*peer), 77, WM_LBUTTONUP));
  ASSERT_TRUE(win32::gui::clickTrayIcon(hwndOf(*peer), 77, WM_LBUTTONDOWN));
  EXPECT_EQ(events(*peer), (Strings{"10 1 77 m0"}));

  // No icon where one was shown removes it.
  ASSERT_TRUE(tray->update(nullptr, WideView(u""), kTrayImage | kTrayTip));
  EXPECT_TRUE(win32::gui::trayIcons().empty());
  tray->dropRef();
  icons->dropRef();

  // A peer whose window was never made has nowhere to show it.
  auto* unmade = new WindowPeer;
  auto* orphan = new TrayIconHandle(unmade);
  EXPECT_FALSE(orphan->update(nullptr, WideView(u""), kTrayTip));
  orphan->dropRef();
  unmade->dropRef();
}

// Opens a text-input box over the peer's window with the flags; the
// initial text is selected so typing replaces it.
TextInputHandle* openBox(WindowPeer& peer, int32_t flags, const std::u16string& initial) {
  auto* request = new TextInputRequest;
  request->flags = flags | kInputSelectAll;
  request->initialText = initial;
  request->controlRect = WindowRect{5, 5, 80, 20};
  TextInputHandle* handle = peer.window->textInput(*request);
  request->dropRef();
  return handle;
}

TEST_F(WindowProcedureTest, TheTextInputBoxEndsWithItsCodeAndText) {
  WindowPeer* peer = open(10, 10, 100, 100);
  struct Case {
    int32_t flags;
    std::initializer_list<int> keys;
    Strings expected;
  } cases[] = {
      {0, {'H', -'H', 'I', -'I', VK_ESCAPE}, {"8 150 0x0 m0 'hi'"}},
      {0, {'O', -'O', 'K', -'K', VK_RETURN}, {"8 150 0x0 m9 'ok'"}},
      {kInputUpperCase, {'X', VK_UP}, {"8 150 0x0 m3 'X'"}},
      {kInputMultiLine, {'X', VK_UP, VK_F1}, {"8 150 0x0 m17 'x'", "3 100 75192 m8"}},
  };
  for (const Case& c : cases) {
    TextInputHandle* handle = openBox(*peer, c.flags, u"old");
    ASSERT_NE(handle, nullptr);
    events(*peer);
    keys(c.keys);
    EXPECT_EQ(events(*peer), c.expected) << c.flags;
    EXPECT_EQ(editBox::control(), nullptr);
    handle->dropRef();
    for (int key : std::initializer_list<int>{VK_ESCAPE, VK_RETURN, VK_UP, VK_F1, 'X'}) win32::gui::deliverKey(key, false);
    events(*peer);
  }
}

TEST_F(WindowProcedureTest, ASecondTextInputEndsTheFirstWithCodeZero) {
  WindowPeer* peer = open(10, 10, 100, 100);
  TextInputHandle* first = openBox(*peer, 0, u"first");
  events(*peer);
  TextInputHandle* second = openBox(*peer, 0, u"second");
  EXPECT_EQ(events(*peer), (Strings{"8 150 0x0 m0 'first'"}));
  keys({VK_RETURN});
  EXPECT_EQ(events(*peer), (Strings{"8 150 0x0 m9 'second'"}));
  first->dropRef();
  second->dropRef();
}

TEST_F(WindowProcedureTest, OnlyTheBoxsOwnWindowHandsItsInputOn) {
  WindowPeer* owner = open(0, 0, 100, 100);
  TextInputHandle* handle = openBox(*owner, 0, u"");
  events(*owner);
  // Other windows are made and get their input while the box is open.
  WindowPeer* other = open(200, 0, 100, 100);
  ASSERT_NE(hwndOf(*other), nullptr);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{210, 10});
  EXPECT_EQ(events(*other), (Strings{"4 201 10,10 m0"}));
  // The owner's own input goes to the box and makes no event.
  SendMessageW(hwndOf(*owner), WM_CHAR, 'z', 0);
  SendMessageW(hwndOf(*owner), WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(events(*owner), Strings{});
  EXPECT_NE(editBox::control(), nullptr);
  editBox::finish(0);
  EXPECT_EQ(events(*owner), (Strings{"8 150 0x0 m0 'z'"}));
  handle->dropRef();
}

TEST_F(WindowProcedureTest, TheBoxHoldsItsPeerUntilItEnds) {
  WindowPeer* peer = open(10, 10, 100, 100);
  TextInputHandle* handle = openBox(*peer, 0, u"kept");
  events(*peer);
  EventQueue* queue = peer->events;
  queue->addRef();
  // The language side lets its window go while the box is open: the box's
  // own count keeps the peer, so the end still reaches its queue.
  peers.clear();
  peer->dropRef();
  editBox::finish(0);
  EventRecord record;
  ASSERT_TRUE(queue->takeNext(record));
  EXPECT_EQ(describe(record), "8 150 0x0 m0 'kept'");
  record.payload->dropRef();
  queue->dropRef();
  handle->dropRef();
}

TEST_F(WindowProcedureTest, TheKeyStateQueryTakesOnlyKeysOfTheWindowSystem) {
  WindowPeer* peer = open(10, 10, 100, 100);
  // The state is the keyboard's now, not as of the last message read.
  keys({'A', VK_RETURN});
  EXPECT_EQ(peer->window->keyState('A') & 0x8000, 0x8000);
  EXPECT_EQ(peer->window->keyState(kKeySelect) & 0x8000, 0x8000);
  keys({-VK_RETURN});
  EXPECT_EQ(peer->window->keyState(kKeyEnter), 0);
  events(*peer);
  EXPECT_EQ(peer->window->keyState(0x100 + 'A'), 0);  // not key A of another range
  EXPECT_EQ(peer->window->keyState(-1), 0);
  keys({VK_LEFT});
  events(*peer);
  EXPECT_EQ(peer->window->keyState(kKeyLeft) & 0x8000, 0x8000);
  keys({-'A', -VK_LEFT});
  events(*peer);
}

// Move and size drags are the system commands of dragging by the pointer,
// posted; a release only lets the capture go.
TEST_F(WindowProcedureTest, DragsPostTheirSystemCommands) {
  WindowPeer* peer = open(10, 10, 100, 100);
  const struct {
    int32_t type;
    int32_t result;
    WPARAM posted;  // 0: nothing
  } cases[] = {{1, 1, 0xF012}, {2, 1, 0xF008}, {3, 1, 0}, {0, 0, 0}, {4, 0, 0}};
  for (const auto& c : cases) {
    SetCapture(hwndOf(*peer));
    EXPECT_EQ(peer->window->startDrag(c.type), c.result) << c.type;
    EXPECT_EQ(GetCapture() == nullptr, c.result == 1) << c.type;
    MSG message{};
    bool posted = PeekMessageW(&message, hwndOf(*peer), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE) != 0;
    EXPECT_EQ(posted ? message.wParam : 0, c.posted) << c.type;
    ReleaseCapture();
  }
  EXPECT_EQ(WindowPeer().window->startDrag(1), 0);  // no window yet
}

// Bounds at the end of the int range are computed without overflow: the
// right edge saturates, the window stays where it was put.
TEST_F(WindowProcedureTest, BoundsAtTheEndOfTheIntRangeSaturate) {
  WindowPeer* peer = open(10, 10, 100, 100);
  for (bool client : {false, true}) {
    EXPECT_TRUE(peer->window->setBounds(WindowRect{100, 0, INT32_MAX, 50}, client));
    WindowRect bounds;
    ASSERT_TRUE(peer->window->windowBounds(bounds));
    EXPECT_LE(bounds.x, 100) << client;  // the frame, if any, lies before the client area
    EXPECT_GT(bounds.x, 80) << client;
    EXPECT_GT(bounds.width, 100) << client;
  }
}

TEST_F(WindowProcedureTest, TheScreenDpiIsTheWindowContexts) {
  WindowPeer* peer = open(10, 10, 100, 100);
  double x = 0;
  double y = 0;
  EXPECT_TRUE(peer->window->getDpi(x, y));
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 96);
  EXPECT_FALSE(WindowPeer().window->getDpi(x, y));
}

// The class icons come with a message: only a pair handed over by
// postClassIcons is taken, any other value is ignored.
TEST_F(WindowProcedureTest, TheClassIconsMessageTakesOnlyPostedPairs) {
  WindowPeer* peer = open(10, 10, 100, 100);
  auto* icons = new IconPair;
  icons->large = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION));
  icons->small = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION));
  PostMessageW(hwndOf(*peer), kSetClassIconsMessage, 0, reinterpret_cast<LPARAM>(icons));
  events(*peer);
  EXPECT_EQ(GetClassLongPtrW(hwndOf(*peer), GCLP_HICON), 0u);
  ASSERT_TRUE(postClassIcons(hwndOf(*peer), icons));
  events(*peer);
  EXPECT_EQ(GetClassLongPtrW(hwndOf(*peer), GCLP_HICON), reinterpret_cast<ULONG_PTR>(icons->large));
  EXPECT_EQ(GetClassLongPtrW(hwndOf(*peer), GCLP_HICONSM), reinterpret_cast<ULONG_PTR>(icons->small));
  EXPECT_FALSE(postClassIcons(nullptr, icons));
  EXPECT_FALSE(postClassIcons(reinterpret_cast<HWND>(uintptr_t{0xDEAD}), icons));
  icons->dropRef();
}

TEST_F(WindowProcedureTest, CursorAreasSetTheCursorWhileNoButtonIsHeld) {
  WindowPeer* peer = open(0, 0, 100, 100);
  uint32_t wait = handleValue(HandleValueKind::kCursor, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
  uint32_t hand = handleValue(HandleValueKind::kCursor, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
  EXPECT_EQ(peer->cursorAreas->set(0, 0, 0, 50, 50, wait), 1);
  EXPECT_EQ(peer->cursorAreas->set(0, 40, 40, 20, 20, hand), 2);
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{45, 45});  // both hold it: the last wins
  events(*peer);
  EXPECT_EQ(GetCursor(), cursorOfValue(hand));
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{10, 10});
  events(*peer);
  EXPECT_EQ(GetCursor(), cursorOfValue(wait));
  win32::gui::deliverMouse(WM_LBUTTONDOWN, POINT{10, 10});
  win32::gui::deliverMouse(WM_MOUSEMOVE, POINT{45, 45});  // a button is held
  events(*peer);
  EXPECT_EQ(GetCursor(), cursorOfValue(wait));
  win32::gui::deliverMouse(WM_LBUTTONUP, POINT{45, 45});
  events(*peer);
  EXPECT_EQ(GetCursor(), cursorOfValue(hand));
}

TEST(CursorAreaList, IdsGoOnAfterClearingAndAnExistingIdKeepsItsCursor) {
  auto* areas = new CursorAreaList;
  EXPECT_EQ(areas->set(0, 0, 0, 10, 10, 7), 1);
  EXPECT_EQ(areas->set(0, 5, 5, 10, 10, 8), 2);
  EXPECT_EQ(areas->set(1, 20, 20, 5, 5, 9), 1);  // moved; its cursor stays 7
  uint32_t cursor = 0;
  EXPECT_TRUE(areas->cursorAt(22, 22, cursor));
  EXPECT_EQ(cursor, 7u);
  EXPECT_FALSE(areas->cursorAt(25, 25, cursor));  // right and bottom edges are outside
  EXPECT_EQ(areas->set(2, 0, 0, 0, 0, CursorAreaList::kRemoveArea), 1);
  EXPECT_FALSE(areas->cursorAt(6, 6, cursor));
  EXPECT_EQ(areas->set(0, 0, 0, 0, 0, CursorAreaList::kRemoveAll), 1);
  EXPECT_FALSE(areas->cursorAt(22, 22, cursor));
  EXPECT_EQ(areas->set(0, 0, 0, 1, 1, 7), 3);
  areas->dropRef();
}

// The natives edit the list on the SystemThread while the window
// procedure searches it on the GUI thread.
TEST(CursorAreaList, EditsAndSearchesFromTwoThreads) {
  auto* areas = new CursorAreaList;
  std::thread editor([areas] {
    for (int32_t i = 0; i < 2000; ++i) {
      areas->set(0, i % 50, 0, 10, 10, 7);
      if (i % 100 == 99) areas->set(0, 0, 0, 0, 0, CursorAreaList::kRemoveAll);
    }
  });
  uint32_t cursor = 0;
  for (int32_t i = 0; i < 2000; ++i) areas->cursorAt(i % 60, 5, cursor);
  editor.join();
  areas->dropRef();
}

TEST(HandleValues, OnlyHandedOutHandlesOfTheKindComeBack) {
  HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  uint32_t value = handleValue(HandleValueKind::kCursor, arrow);
  ASSERT_NE(value, 0u);
  EXPECT_EQ(cursorOfValue(value), arrow);
  EXPECT_EQ(handleOfValue(HandleValueKind::kIcon, value), nullptr);
  EXPECT_EQ(cursorOfValue(value + 1), nullptr);
  EXPECT_EQ(cursorOfValue(0), nullptr);
  HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  EXPECT_EQ(cursorOfValue(handleValue(HandleValueKind::kIcon, icon)), nullptr);
}

}  // namespace
}  // namespace ixo
