// Native windows. A language window object owns a WindowPeer: the native
// side of one top-level window, with its event queue and state word. The
// peer owns a NativeWindow, the platform window whose operations wrap the
// window system's calls (Win32Window, gui/windows/win32_window.h); the placement
// rules every platform window shares live in the NativeWindow base.
// Windows are created lazily by applySettings, which turns WindowSettings
// (title, bounds, flags to set and to clear) into a position, a size and a
// style, centres a window without a position, and creates it.
//
// Every operation of a NativeWindow runs on the GUI thread (other threads
// go through the window task, gui/windows/window_task.h), except the reads that
// the window system answers on any thread (bounds, client area, screen).
//
// Locks: the peer-list lock guards the list of live peers; the window-table
// lock guards the table from window handle to peer. Both are leaves apart
// from the reference-count lock, which lookups take inside them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/drawing/window_target.h"
#include "platform/buffer.h"
#include "platform/lock.h"
#include "platform/ref_object.h"
#include "win32/types.h"

namespace ixo {

class CursorAreaList;
class EventQueue;
class IconPair;
class NativeImage;
class TextInputRequest;
class TextInputHandle;
class WindowPeer;
struct EventRecord;

// The window flag bits of the language side; also a peer's state word.
enum WindowFlag : uint32_t {
  kFlagSystemMenu = 0x1,
  kFlagVisible = 0x2,
  kFlagCaption = 0x8,
  kFlagMaximizeBox = 0x10,
  kFlagMinimizeBox = 0x20,
  kFlagResizable = 0x40,
  kFlagMaximized = 0x1000,
  kFlagMinimized = 0x2000,
  kFlagFullScreen = 0x4000,
  // Only in flags-to-set: clears maximized and minimized.
  kFlagRestore = 0x8000,
  kFlagTopmost = 0x10000,
  // The start-up frame: shown when the profile asks for a single window.
  kFlagStartupFrame = 0x40000,
  kFlagNoStartupFrame = 0x80000,
  // In results: the start-up frame, or a window that did not fit the
  // screen and took the system's default place.
  kFlagDefaultPlaced = 0x80000000,
};
// System menu, visible, caption, both boxes, resizable frame and 0x200.
constexpr uint32_t kDefaultWindowFlags = 0x27B;
// What setTrayIcon does with the window's tray icon.
enum TrayAction : int32_t { kTrayDelete = 1, kTrayAdd = 2, kTrayModify = 3 };

// A coordinate or size that is not set.
constexpr int32_t kUnset = INT32_MIN;

struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Window arithmetic is done in 64 bits and saturated back: no position or
// size a program gives can overflow it.
inline int32_t clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// What applySettings makes a window from.
class WindowSettings : public RefObject {
 public:
  // Handed to getScreenRect, which ignores it.
  int32_t screen = 0;
  TextBuffer title;
  // -1: not given.
  WindowRect bounds{-1, -1, -1, -1};
  uint32_t flagsToSet = 0;
  uint32_t flagsToClear = 0;
  // Outputs of styleFlags, used by create.
  uint32_t style = 0;
  uint32_t extendedStyle = 0;
};

// The platform window of a peer. The defaults are those of a window that
// lacks the operation.
class NativeWindow {
 public:
  explicit NativeWindow(WindowPeer* owner) : peer(owner) {}
  // Lets the icons kept by setIcon go.
  virtual ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  virtual bool getDpi(double& x, double& y);
  // The screen: {0, 0, width, height}.
  virtual WindowRect getScreenRect(int32_t screen) = 0;
  virtual void show(bool visible);
  // Destroys the window (never the process's first window).
  virtual void destroy();
  // Moves and sizes the window; with client the rectangle is the client
  // area's. False without a window.
  virtual bool setBounds(const WindowRect& rect, bool client) = 0;
  // Appends the window's text.
  virtual void getText(TextBuffer& out);
  virtual void setText(WideView text);
  virtual HWND getHwnd() = 0;
  // 3 minimises, 5 restores; answers 0.
  virtual int32_t setShowState(int32_t state);
  // Applies or holds the topmost bit of the two flag words.
  virtual void setTopmost(uint32_t flagsToSet, uint32_t flagsToClear);
  // Sets the cursor of the window's class and the pointer's cursor now.
  virtual void setCursor(HCURSOR cursor);
  // The state of the key with the machine's key code as of the message
  // being handled (0x8000 down, 0x1 toggled); -1 without the operation.
  virtual int32_t keyState(int32_t code);
  // 1 moves, 2 sizes the window as a drag of the user would; 3 only ends
  // the capture of the pointer. Answers 1, or 0 without a window.
  virtual int32_t startDrag(int32_t type);
  // Switches the acceptance of dropped files.
  virtual void acceptFiles(bool accept);
  // Moves pixels between the window and the image (gui/windows/window_transfer.h);
  // false without the operation.
  virtual bool transfer(NativeImage* image, const WindowRect& source, const WindowRect& destination, int32_t type);
  // Opens the text-input box the request describes over the window and
  // answers its handle (counted for the caller); null without the
  // operation.
  virtual TextInputHandle* textInput(TextInputRequest& request);
  // Sets the window class's large and small icons from the pair; false
  // without the operation.
  virtual bool setClassIcon(IconPair* icons);
  // Adds, changes or removes the window's tray icon of the id: the small
  // icon of the pair, the tip cut to 63 characters; flags bit 0x1 sets the
  // icon, 0x2 the tip. False without the operation, without a window, or
  // for another action.
  virtual bool setTrayIcon(TrayAction action, uint32_t id, IconPair* icons, WideView tip, uint32_t flags);
  // Creates the window at the place worked out by placeWindow; 1 when a
  // window exists afterwards.
  virtual uint8_t create(WindowRect rect, const WindowRect& screen, uint32_t flags, WindowSettings& settings) = 0;
  // The outer bounds in screen coordinates; false without a window.
  virtual bool windowBounds(WindowRect& out) = 0;
  // The client area: its offset inside the window and its size.
  virtual bool clientArea(WindowRect& out) = 0;

  // Icons of kind 1 (the window's own): keeps the pair, counted, in place
  // of the previous one, and sets them as the class icons. Other kinds
  // change nothing.
  void setIcon(IconPair* icons, int32_t kind);
  // Works out the requested size and position (unset sizes take the
  // screen's) and the style, then places and creates the window. True.
  bool applySettings(WindowSettings& settings);
  // Centres an unset position, records the flags and creates the window.
  void placeWindow(WindowRect rect, const WindowRect& screen, uint32_t flags, WindowSettings& settings);
  // The flags that result from the base flags with set added and clear
  // removed, with the matching style (WS_ bits) in style.
  static uint32_t styleFlags(uint32_t base, uint32_t set, uint32_t clear, uint32_t& style);

  // The owning peer (not counted: the peer owns this window).
  WindowPeer* peer;
  // From the settings.
  int32_t screen = 0;

 private:
  // The icons set last by setIcon, counted; the class's icons are theirs.
  IconPair* icons_ = nullptr;
};

// The native side of a language window. Counted: the peer table holds the
// language object's reference; window tasks and event waits hold their
// own while they use it.
class WindowPeer : public WindowTarget {
 public:
  // Joins the peer list; makes the platform window unless one is given
  // (tests give their own).
  explicit WindowPeer(NativeWindow* platformWindow = nullptr);
  // Leaves the peer list; the platform window goes (and with it its
  // window, see Win32Window), the event queue is released.
  ~WindowPeer() override;

  // Records the shown bit of the state word and shows or hides the window
  // (through the window task off the GUI thread).
  void setVisible(bool visible);
  // Whether a record is queued or a held event is due.
  bool hasPendingEvent();
  // Turns the record to the application's orientation (gui/windows/rotation.h)
  // and queues it; a closed queue drops it with its payload.
  void postEvent(EventRecord record);
  HWND targetWindow() override { return window != nullptr ? window->getHwnd() : nullptr; }

  NativeWindow* window;
  EventQueue* events;
  // The screen word of the settings applied last; -1 before.
  int32_t screenWord = -1;
  // The flag bits as last applied (bit 0x2 tracks shown). Written on the
  // GUI thread while a window is made, read by natives afterwards.
  uint32_t state = 0;
  // Set at the first activation, when the window's size is reported.
  uint8_t activated = 0;
  // Counted; edited by the natives, searched by the window procedure.
  CursorAreaList* cursorAreas;
  // GUI thread only from here on. A size-move (a user's drag of the
  // frame) holds back resizes: the last one waits in held width and height
  // until the move ends, and paints fill only what lies beyond the client
  // size at the start of the move.
  uint8_t inSizeMove = 0;
  uint8_t sizeUnchanged = 0;
  int32_t heldWidth = 0;
  int32_t heldHeight = 0;
  int32_t moveStartWidth = 0;
  int32_t moveStartHeight = 0;
  // Where the pointer was last reported; a move to the same point is not.
  int32_t lastMouseX = INT32_MIN;
  int32_t lastMouseY = INT32_MIN;
};

// The live peers, in order of creation.
struct PeerList {
  EventLock lock;
  std::vector<WindowPeer*> peers;
};
PeerList& peerList();

// Window handle to peer, for the window procedure and the GUI thread's
// walks. Entries are added by create and removed by destroy and by the
// peer's end.
struct WindowTable {
  EventLock lock;
  std::vector<std::pair<HWND, WindowPeer*>> entries;
  // The process's first window (the application frame), never destroyed
  // by destroy: the first one added.
  HWND firstWindow = nullptr;

  void add(HWND hwnd, WindowPeer* peer);
  bool isFirstWindow(HWND hwnd);
  bool hasFirstWindow();
  // False when the handle has no entry.
  bool remove(HWND hwnd);
  // The peer of the handle with a reference of the caller's, or null (also
  // for a peer that is being destroyed).
  WindowPeer* find(HWND hwnd);
  // Every handle in the table.
  std::vector<HWND> handles();
};
WindowTable& windowTable();

// Makes the platform window of a new peer (gui/windows/win32_window.cpp).
NativeWindow* newPlatformWindow(WindowPeer* peer);

}  // namespace ixo
