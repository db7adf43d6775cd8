// The state of the window system, shared by its modules (not part of the
// stand-in's interface). One lock guards every record below: the handle
// table, classes, windows, thread queues and the desktop's state. No window
// procedure or back-end is ever called while it is held, and the only lock
// taken under it is a window's pixel lock (the backing store's), which
// drawing takes alone, holding the window record by a counted reference; the
// only lock taken under a pixel lock is the font engine's (text).
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/gui/backing_store.h"
#include "win32/gui/gui_types.h"

namespace win32::gui {

// A handle is kind << 28 | generation << 16 | slot: bit 31 is clear, so a
// handle is a positive 32-bit value, and a kind of 0 (any small integer, the
// desktop's test windows) is never one of ours. A remoteWindow names another
// process's window (desktop_folder.h).
enum class HandleKind : uint32_t {
  window = 1,
  cursor = 2,
  icon = 3,
  deviceContext = 4,
  drawingObject = 5,
  remoteWindow = 6
};

class GuiObject {
 public:
  virtual ~GuiObject() = default;
};

struct ThreadQueue;

// One byte a virtual key: bit 0x80 down, bit 0x01 toggled.
using KeyState = std::array<uint8_t, 256>;

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::vector<uint8_t> extra;
  int windows = 0;  // live windows of the class; a class with windows stays registered
};

struct Window : GuiObject {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};        // in the parent's client coordinates (screen for top-level windows)
  RECT normalRect{};  // the rectangle to restore from minimized or maximized
  std::u16string text;
  HWND parent = nullptr;
  HWND owner = nullptr;  // of a top-level window made with a parent; may go stale
  std::vector<HWND> children;  // bottom to top
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  RECT update{};  // client coordinates; empty when there is nothing to paint
  bool erase = false;
  bool destroying = false;
  bool alive = true;
  // The own state of a system control (an EDIT's), owned with the record.
  std::shared_ptr<GuiObject> control;
  BackingStore pixels;
};

// A message another thread sent; the sender waits until done unless it only
// notified (no sender).
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC procedure;
  uint64_t due;  // steady milliseconds
};

struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::condition_variable wake;  // waits under the window system's lock
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7FF0;
  std::vector<HWND> windows;  // windows the thread owns, in creation order
  HWND active = nullptr;
  HWND focus = nullptr;
  int sendsRunning = 0;  // messages from other threads being run (InSendMessage)
  // The key state as of the input message the thread took last (what
  // GetKeyState answers); the desktop's own state runs ahead of it.
  KeyState keys{};
};

// A system cursor or icon: its identifier.
struct SystemObject : GuiObject {
  uintptr_t id = 0;
};

// An icon made from bitmaps (CreateIconIndirect): its pixels as
// 0xAARRGGBB words with straight alpha, rows top to bottom. Never changes
// once made.
struct IconRecord : GuiObject {
  int width = 0;
  int height = 0;
  POINT hotSpot{0, 0};
  bool isIcon = true;
  std::vector<uint32_t> pixels;
};

struct GuiState {
  std::mutex lock;
  struct Slot {
    uint32_t generation = 0;
    HandleKind kind = HandleKind::window;
    std::shared_ptr<GuiObject> object;  // null while the slot is free
  };
  std::vector<Slot> slots{1};  // slot 0 is never issued
  std::deque<uint32_t> freeSlots;  // reused oldest first, so a stale handle stays stale long
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::vector<HWND> topLevel;  // z-order, bottom to top; topmost windows above the others
  HWND foreground = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
  POINT pointer{0, 0};
  // Set by a display back-end while the pointer is over another program's
  // window (or the bare desktop), which may cover ours at its place.
  bool pointerElsewhere = false;
  KeyState keys{};  // the desktop's (GetAsyncKeyState)
  std::map<uintptr_t, HANDLE> systemObjects;  // (kind << 32 | id) -> handle
};

GuiState& guiState();
using Guard = std::unique_lock<std::mutex>;

// ---- Handles (the caller holds the lock) ----
// Null when the table is full (ERROR_NOT_ENOUGH_MEMORY).
HANDLE issueHandle(HandleKind kind, std::shared_ptr<GuiObject> object);
void freeHandle(HANDLE handle);
GuiObject* findObject(HANDLE handle, HandleKind kind);
// A counted reference to the object of a live handle of the kind, or null.
std::shared_ptr<GuiObject> sharedObject(HANDLE handle, HandleKind kind);
// The live window, or null with ERROR_INVALID_WINDOW_HANDLE.
Window* findWindow(HWND handle);
// A counted reference to a live window's record, for work done without the
// lock (drawing, reading pixels); null for no such window.
std::shared_ptr<Window> windowRecord(HWND handle);
// Whether the value has the shape of one of our handles (any kind).
bool isGuiHandleValue(const void* handle);

// ---- Queues ----
// The calling thread's queue, made at its first use (the lock held).
std::shared_ptr<ThreadQueue> currentQueue(Guard& held);
// The calling thread's queue when it has one.
ThreadQueue* existingCurrentQueue();
// Wakes a queue's reader and any sender waiting on it.
void wakeQueue(ThreadQueue& queue);
// Ends a queue whose thread ended (the lock held): its windows are released
// and senders still waiting on it are answered 0.
void endQueue(ThreadQueue& queue);

// Takes a window (and its children) out of every record and frees its
// handle, sending nothing (the lock held).
void releaseWindow(Window& window);

// ---- Classes (the lock held) ----
// Class names compare without regard to the case of ASCII letters.
bool sameClassName(std::u16string_view a, std::u16string_view b);
// A class by name or by atom (a name that is an integer resource). The
// system's classes ("EDIT", the dialog class of message boxes) join the
// list when first asked for by name.
std::shared_ptr<WindowClass> findClass(LPCWSTR name);

// ---- Procedures and messages ----
// Sends to a window of the calling thread; queues for another thread's
// window without waiting (SendNotifyMessageW). Never blocks on another
// thread.
void sendOrNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Waits at most `millis` until `done` holds, running meanwhile the messages
// other threads send to the calling thread (as SendMessageW waits), so a
// thread that sends to it while it waits goes on. `done` is read under the
// lock (not held by the caller); whoever makes it hold then calls
// wakeWaitingThreads. Answers `done`.
bool waitRunningSentMessages(const std::function<bool()>& done, int millis);
// Wakes every thread waiting for messages (the lock not held).
void wakeWaitingThreads();

// ---- Input (input.cpp; the lock held) ----
// The character a key-down makes with the key state given, or 0. The
// layout is the US one with an AltGr layer: Ctrl and Alt held together are
// AltGr (Q makes '@', E makes the euro sign); Ctrl with a letter makes its
// control character; numeric keypad keys make none.
char16_t characterForKey(int virtualKey, const KeyState& keys);
// Keeps a key state in step with an input message.
void noteInput(KeyState& keys, UINT message, WPARAM wParam);
// Adds an input message to a window's owner queue, coalescing a mouse move
// with one for the same window at the tail; false for no such window.
bool queueInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Activation (activation.cpp; called without the lock) ----
// Makes target (a top-level window, or null for none) the foreground
// window, sending the activation and focus messages.
void changeActivation(HWND target);

// ---- Windows (windows.cpp) ----
// The text of a window (the lock held); false for no such window.
bool windowText(HWND window, std::u16string& out);
// The first top-level window of the class and title (each compared without
// case; null matches any), or null (the lock held).
HWND findTopLevelWindow(LPCWSTR className, LPCWSTR title);

// ---- Geometry (the lock held) ----
// The frame a style puts around the client area.
RECT frameInsets(DWORD style, DWORD exStyle);
// The client rectangle in the window's parent's coordinates.
RECT clientRectInParent(const Window& window);
// The screen position of the origin of a window's client area.
POINT clientOriginOnScreen(const Window& window);
bool isVisibleOnScreen(const Window& window);
HWND topLevelOf(HWND window);
// Places a top-level window in the z-order: HWND_TOP (or HWND_TOPMOST,
// HWND_NOTOPMOST) on top of its band (topmost windows above the others),
// HWND_BOTTOM at the bottom of it, or just below another window.
void placeInZOrder(HWND window, HWND after);
LONG width(const RECT& rect);
LONG height(const RECT& rect);
bool isEmpty(const RECT& rect);
RECT unite(const RECT& a, const RECT& b);
RECT intersect(const RECT& a, const RECT& b);

// Window sizes are kept within this many pixels, so no request can make a
// backing store larger than the machine can hold; positions are kept within
// the 16-bit range that mouse messages carry, so no arithmetic on them
// overflows.
constexpr LONG maxWindowExtent = 8192;
constexpr LONG maxCoordinate = 32767;
LONG clampExtent(int64_t extent);
LONG clampCoordinate(int64_t coordinate);
// A 64-bit result brought back into LONG's range.
LONG saturate(int64_t value);

}  // namespace win32::gui
