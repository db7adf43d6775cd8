#include "win32/gui/x11_backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win32/gui/activation.h"
#include "win32/gui/cursors.h"
#include "win32/gui/input.h"
#include "win32/gui/input_script.h"
#include "win32/gui/message_queue.h"
#include "win32/gui/window_system.h"
#include "win32/gui/windows.h"
#include "win32/gui/x11_cursors.h"
#include "win32/gui/x11_icons.h"
#include "win32/gui/x11_keys.h"
#include "win32/gui/x11_selection.h"
#include "win32/gui/x11_tray.h"
#include "win32/unicode.h"
// Xlib last: its macros (None, Bool, Status...) must not meet the headers
// above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace win32::gui {

namespace {

// Titles longer than this are cut, so one property stays a small request.
constexpr size_t maxTitleUnits = 4096;

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The client rectangle as the server can hold it: X keeps positions in 16
// bits, so one beyond them is clamped, where passing it on would wrap it
// to the other side of the screen. The size stays.
RECT onServer(const RECT& client) {
  constexpr LONG low = -32768;
  constexpr LONG high = 32767;
  LONG x = std::clamp(client.left, low, high);
  LONG y = std::clamp(client.top, low, high);
  return RECT{x, y, x + width(client), y + height(client)};
}

struct Atoms {
  Atom protocols;
  Atom deleteWindow;
  Atom netWmName;
  Atom utf8String;
  Atom motifHints;
  Atom netWmState;
  Atom stateAbove;
  Atom stateMaximizedVert;
  Atom stateMaximizedHorz;
  Atom stateHidden;
  Atom netWmIcon;
  Atom windowType;
  Atom windowTypeDialog;
  Atom wmState;
  Atom netSupported;
  Atom netActiveWindow;
  Atom netWorkArea;
  Atom netCurrentDesktop;
  Atom netMoveResize;
};

// The names of the atoms above, in their order.
constexpr const char* atomNames[] = {"WM_PROTOCOLS",
                                     "WM_DELETE_WINDOW",
                                     "_NET_WM_NAME",
                                     "UTF8_STRING",
                                     "_MOTIF_WM_HINTS",
                                     "_NET_WM_STATE",
                                     "_NET_WM_STATE_ABOVE",
                                     "_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ",
                                     "_NET_WM_STATE_HIDDEN",
                                     "_NET_WM_ICON",
                                     "_NET_WM_WINDOW_TYPE",
                                     "_NET_WM_WINDOW_TYPE_DIALOG",
                                     "WM_STATE",
                                     "_NET_SUPPORTED",
                                     "_NET_ACTIVE_WINDOW",
                                     "_NET_WORKAREA",
                                     "_NET_CURRENT_DESKTOP",
                                     "_NET_WM_MOVERESIZE"};
static_assert(std::size(atomNames) * sizeof(Atom) == sizeof(Atoms));

// Longest lists read from the server's properties (states, supported
// atoms, work areas); what lies beyond is not read.
constexpr long maxListItems = 4096;
// Desktops beyond this number are taken as the first.
constexpr long maxDesktops = 1024;
// How often the pointer's buttons are looked at while the window manager
// drags a window.
constexpr int dragWatchMillis = 20;
// How long an activation of the program's own waits for the server's
// focus to follow it (a window manager may refuse it).
constexpr std::chrono::milliseconds focusAnswerTime{2000};

// A forced area that covers any picture: the whole of it is sent.
constexpr RECT wholePicture{0, 0, maxWindowExtent, maxWindowExtent};

// _NET_WM_STATE flags the back-end keeps.
constexpr unsigned stateTopmost = 1;
constexpr unsigned stateMaximized = 2;

// A window's state as the X thread copies it under the window system's lock.
struct WindowState {
  bool visible = false;
  bool minimized = false;
  bool decorated = true;
  unsigned stateFlags = 0;
  RECT client{};  // on the screen
  std::u16string title;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  // Set when the X window is made: the top-level window of the owner, and
  // whether the window is a dialog (WS_EX_DLGMODALFRAME).
  HWND owner = nullptr;
  bool dialog = false;
};

// What the X thread last told the server of a window it shows.
struct Shown {
  ::Window id = 0;
  bool mapped = false;
  bool iconic = false;
  bool decorated = true;
  unsigned stateFlags = 0;
  RECT client{};  // on the screen, as last asked for (onServer) or as the server reported
  std::u16string title;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  // The part of the picture on the screen when it was last pushed, and the
  // area left unsent since, as it lay off the screen (picture coordinates;
  // the bounding rectangle, which may take in parts sent already).
  RECT screenPart{};
  RECT unsent{};
  // A ConfigureNotify older than this request answers an earlier request of
  // ours, whose geometry is stale: it is dropped.
  unsigned long configureSerial = 0;
  // An UnmapNotify older than our last map request is stale: dropped.
  unsigned long mapSerial = 0;
  // Whether the server last reported the window mapped.
  bool onScreen = false;
  // Whether the window left the screen (unmapped or hidden) while iconic:
  // only then is its coming back a restore.
  bool leftScreen = false;
  // The area exposed since the last exposure was repainted (picture
  // coordinates).
  RECT exposed{};
};

// One window's pixels in the picture of a top-level window: its store's
// source rectangle drawn at `at` in the picture, within `clip`.
struct Layer {
  std::shared_ptr<Window> window;
  RECT source{};
  POINT at{};
  RECT clip{};
};

// sync shows a window's state, drawn the pixels the backing stores noted as
// changed, drawnSoon the same a frame's time later; drag hands the window
// to the window manager to move or size with the pointer (`how` is the
// _NET_WM_MOVERESIZE direction); tray brings the tray's icons in line.
enum class RequestKind { sync, drawn, drawnSoon, destroy, activate, bell, cursor, drag, tray };

using Clock = std::chrono::steady_clock;
// How long drawing through an open device context waits to be shown: the
// drawing of one frame goes out as one request, however many operations
// made it.
constexpr Clock::duration drawDelay = std::chrono::milliseconds(10);
struct Request {
  RequestKind kind;
  HWND window;
  long how = 0;
  bool operator==(const Request&) const = default;
};

// The _NET_WM_MOVERESIZE direction of a WM_SYSCOMMAND SC_MOVE or SC_SIZE:
// SC_MOVE + 2 drags the window, SC_SIZE + a WMSZ_ edge (1 left to 8 bottom
// right) drags that edge, and the plain commands move or size from the
// keyboard.
long moveResizeDirection(WPARAM command) {
  // Indexed by the WMSZ_ edge: left, right, top, top left, top right,
  // bottom, bottom left, bottom right.
  constexpr long edges[] = {9, 7, 3, 1, 0, 2, 5, 6, 4};
  WPARAM low = command & 0xF;
  if ((command & 0xFFF0) == SC_MOVE) return low == 2 ? 8 : 10;
  return low < std::size(edges) ? edges[low] : 9;
}

// Xft.dpi of the server's resources, else 96 (as a whole number; values
// out of any sensible range are ignored).
int resourceDpi(Display* display) {
  constexpr int fallback = 96;
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return fallback;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return fallback;
  char* type = nullptr;
  XrmValue value{};
  int dpi = fallback;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    double parsed = std::strtod(value.addr, nullptr);
    if (parsed >= 1 && parsed <= 10000) dpi = static_cast<int>(parsed + 0.5);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

// How an 8-bit channel goes into a pixel of the visual.
struct Channel {
  int shift = 0;
  int bits = 8;
  explicit Channel(unsigned long mask)
      : shift(std::countr_zero(mask)), bits(std::popcount(mask)) {}
  unsigned long place(uint32_t value) const {
    unsigned long scaled = bits <= 8 ? value >> (8 - bits) : static_cast<unsigned long>(value) << (bits - 8);
    return scaled << shift;
  }
};

int ignoreErrors(Display*, XErrorEvent*) {
  // Requests on windows another client destroyed, and the like, fail
  // harmlessly; Xlib's own handler would end the process.
  return 0;
}

class X11Backend : public Backend {
 public:
  X11Backend(Display* display, int wake);

  BackendKind kind() const override { return BackendKind::display; }
  SIZE screenSize() const override { return screen_; }
  int dpi() const override { return dpi_; }
  RECT workArea() const override {
    std::lock_guard<std::mutex> guard(workAreaLock_);
    return workArea_;
  }
  void windowChanged(HWND window) override { queue({RequestKind::sync, window}); }
  void windowDrawn(HWND window) override { queue({RequestKind::drawn, window}); }
  void windowDrawnSoon(HWND window) override { queue({RequestKind::drawnSoon, window}); }
  void windowPainted(HWND window) override { notePaintForScript(window); }
  void windowDestroyed(HWND window) override { queue({RequestKind::destroy, window}); }
  void windowActivated(HWND window) override {
    noteActivation(window);
    queue({RequestKind::activate, window});
  }
  void bell() override { queue({RequestKind::bell, nullptr}); }
  void cursorChanged() override { queue({RequestKind::cursor, nullptr}); }
  // The window's own thread: the drag begins here, as on Win32, and the X
  // thread ends it.
  void windowDragged(HWND window, WPARAM command) override {
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    queue({RequestKind::drag, window, moveResizeDirection(command)});
  }
  void trayChanged() override { queue({RequestKind::tray, nullptr}); }
  int keyDown(int virtualKey) override;
  bool stop(int waitMillis) override;

 private:
  void queue(Request request);
  void noteActivation(HWND window);
  void forgetActivation(HWND window);
  // ---- The X thread ----
  void run();
  // False once the thread is to stop.
  bool runRequests();
  void answerKeyQueries();
  bool keyDownOnServer(int virtualKey);
  int showDueDrawings();
  void sync(HWND window, bool stateChanged);
  void destroy(HWND window);
  void activate(HWND window);
  void drag(HWND window, long direction);
  void beginOwnDrag(HWND window, const Shown& shown, long direction, POINT from);
  bool followOwnDrag(const XEvent& event);
  void dragTo(POINT pointer);
  void placeDragged(const RECT& outer);
  void stopOwnDrag();
  int watchDrag(int timeout);
  bool inputOfDrag(const XEvent& event);
  void handleEvents(int mode);
  unsigned notePointerOfDrag();
  void endDrag(unsigned buttons);
  bool windowManagerSupports(Atom request);
  void apply(Shown& shown, const WindowState& state);
  Shown create(HWND window, const WindowState& state);
  void setTitle(const Shown& shown, const std::u16string& title);
  void setDecorations(const Shown& shown, bool decorated);
  void setState(const Shown& shown, unsigned flags);
  void setIcons(const Shown& shown, HICON icon, HICON smallIcon);
  void showCursor();
  void setMapped(Shown& shown, const WindowState& state);
  void push(HWND window, Shown& shown, RECT forced);
  void putPicture(const Shown& shown, const std::vector<uint32_t>& picture, const RECT& area);
  std::vector<long> listProperty(::Window id, Atom property, Atom type, long maxItems);
  RECT readWorkArea();
  bool hiddenByServer(const Shown& shown);
  void handle(XEvent& event);
  void rootPropertyChanged(Atom property);
  void mapChanged(HWND window, Shown& shown, bool mapped, unsigned long serial);
  void statePropertyChanged(HWND window, Shown& shown);
  void configured(HWND window, Shown& shown, const XConfigureEvent& event);
  POINT pointerPoint(HWND window, const Shown& shown, int x, int y);
  void crossed(HWND window, const Shown& shown, const XCrossingEvent& event);
  void key(XKeyEvent& event, bool down);
  void button(HWND window, const Shown& shown, const XButtonEvent& event, bool down);
  void focus(HWND window, const XFocusChangeEvent& event, bool in);
  bool focusAsked(HWND window, bool in);

  Display* const display_;
  const int wake_;
  const int screenNumber_;
  const ::Window root_;
  Visual* const visual_;
  const int depth_;
  const SIZE screen_;
  const int dpi_;
  Atoms atoms_{};
  GC gc_;
  const Channel red_;
  const Channel green_;
  const Channel blue_;
  X11Cursors cursors_;
  const std::unique_ptr<X11Selection> selection_;
  const std::unique_ptr<X11Tray> tray_;

  std::mutex requestLock_;
  std::vector<Request> requests_;  // guarded by requestLock_
  // GetAsyncKeyState's questions waiting for the X thread's answer (1 down,
  // 0 up, -1 not yet).
  struct KeyQuery {
    int virtualKey;
    int answer = -1;
  };
  std::vector<std::shared_ptr<KeyQuery>> keyQueries_;  // guarded by requestLock_, answers too
  // The program's own activations whose focus changes have not all come
  // back from the server, oldest first, each with the time it is given up
  // (a window manager may refuse it). Noted as the program activates, since
  // the window manager may focus a window it maps before the X thread
  // asked it to.
  struct AskedFocus {
    HWND window;
    Clock::time_point until;
  };
  std::deque<AskedFocus> askedFocus_;  // guarded by requestLock_
  // Set by stop: the X thread leaves its loop at its next turn and says
  // so in ended_.
  bool stopping_ = false;  // guarded by requestLock_
  bool ended_ = false;     // guarded by requestLock_
  std::condition_variable endedChanged_;
  std::thread thread_;
  mutable std::mutex workAreaLock_;
  RECT workArea_{};  // guarded by workAreaLock_; within the screen, not empty

  // The X thread's alone.
  std::map<HWND, Shown> shown_;
  std::map<::Window, HWND> windows_;
  // Windows whose drawing is shown at the time given (drawnSoon).
  std::map<HWND, Clock::time_point> dueDrawings_;
  XCursorId cursor_ = 0;  // the X cursor every shown window has
  // The window the window manager drags, which hears WM_EXITSIZEMOVE when
  // the drag ends.
  HWND dragged_ = nullptr;
  // A drag of dragged_ that the X thread runs itself, as no window manager
  // takes it: the pointer's place and the window's rectangle as it began,
  // the smallest outer size, and the _NET_WM_MOVERESIZE direction.
  struct OwnDrag {
    bool on = false;
    POINT from{};
    RECT start{};
    SIZE smallest{};
    long direction = 0;
  };
  OwnDrag ownDrag_;
};

X11Backend::X11Backend(Display* display, int wake)
    : display_(display),
      wake_(wake),
      screenNumber_(DefaultScreen(display)),
      root_(RootWindow(display, screenNumber_)),
      visual_(DefaultVisual(display, screenNumber_)),
      depth_(DefaultDepth(display, screenNumber_)),
      screen_{DisplayWidth(display, screenNumber_), DisplayHeight(display, screenNumber_)},
      dpi_(resourceDpi(display)),
      gc_(XCreateGC(display, root_, 0, nullptr)),
      red_(visual_->red_mask),
      green_(visual_->green_mask),
      blue_(visual_->blue_mask),
      cursors_(display),
      selection_(makeX11Selection(display, wake)),
      tray_(makeX11Tray(display)) {
  Atom found[std::size(atomNames)];
  XInternAtoms(display_, const_cast<char**>(atomNames), static_cast<int>(std::size(atomNames)), False, found);
  std::memcpy(&atoms_, found, sizeof atoms_);
  // The window manager's work area, followed as it changes, and a tray's
  // arrival (its MANAGER message).
  XSelectInput(display_, root_, PropertyChangeMask | StructureNotifyMask);
  workArea_ = readWorkArea();
  win32::setClipboardShare(selection_.get());
  // The connection passes to the thread here; this thread calls Xlib no more.
  thread_ = std::thread([this] {
    run();
    std::lock_guard<std::mutex> guard(requestLock_);
    ended_ = true;
    endedChanged_.notify_all();
  });
}

bool X11Backend::stop(int waitMillis) {
  if (std::this_thread::get_id() == thread_.get_id()) return false;
  std::unique_lock<std::mutex> guard(requestLock_);
  if (!thread_.joinable()) return true;
  stopping_ = true;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  // A thread stuck in a round trip with a server that stopped answering is
  // left: the caller must not tear down what it uses.
  if (!endedChanged_.wait_for(guard, std::chrono::milliseconds(waitMillis), [this] { return ended_; })) return false;
  // The thread no longer needs the lock: it only returns.
  thread_.join();
  return true;
}

void X11Backend::noteActivation(HWND window) {
  std::lock_guard<std::mutex> guard(requestLock_);
  if (askedFocus_.empty() || askedFocus_.back().window != window) {
    askedFocus_.push_back(AskedFocus{window, Clock::now() + focusAnswerTime});
  }
}

// An activation the X thread does not ask the server for brings no focus
// change.
void X11Backend::forgetActivation(HWND window) {
  std::lock_guard<std::mutex> guard(requestLock_);
  auto asked = [window](const AskedFocus& entry) { return entry.window == window; };
  auto last = std::find_if(askedFocus_.rbegin(), askedFocus_.rend(), asked);
  if (last != askedFocus_.rend()) askedFocus_.erase(std::next(last).base());
}

void X11Backend::queue(Request request) {
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    if (std::find(requests_.begin(), requests_.end(), request) != requests_.end()) return;
    requests_.push_back(request);
  }
  uint64_t one = 1;
  // The counter only wakes the poll; when it is full the thread is awake.
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
}

// The X thread answers from the server; another thread waits for it, and
// meanwhile runs what other threads send it, as the X thread may be
// sending to it. A thread that does not answer in time (a stalled
// server) leaves the question to the desktop's own key state.
int X11Backend::keyDown(int virtualKey) {
  constexpr int answerMillis = 500;
  if (std::this_thread::get_id() == thread_.get_id()) return keyDownOnServer(virtualKey) ? 1 : 0;
  auto query = std::make_shared<KeyQuery>(KeyQuery{virtualKey});
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    if (stopping_) return -1;
    keyQueries_.push_back(query);
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  auto answered = [&] {
    std::lock_guard<std::mutex> guard(requestLock_);
    return query->answer >= 0;
  };
  if (!waitRunningSentMessages(answered, answerMillis)) return -1;
  std::lock_guard<std::mutex> guard(requestLock_);
  return query->answer;
}

void X11Backend::answerKeyQueries() {
  std::vector<std::shared_ptr<KeyQuery>> queries;
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    queries.swap(keyQueries_);
  }
  if (queries.empty()) return;
  std::vector<int> answers;
  for (const auto& query : queries) answers.push_back(keyDownOnServer(query->virtualKey) ? 1 : 0);
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    for (size_t i = 0; i < queries.size(); i++) queries[i]->answer = answers[i];
  }
  wakeWaitingThreads();
}

void X11Backend::run() {
  pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
  while (runRequests()) {
    // Before the events are read: a round trip may queue more of them.
    int timeout = watchDrag(showDueDrawings());
    selection_->runPending();
    // Flushes what the requests and events wrote.
    handleEvents(QueuedAfterFlush);
    if (poll(waits, 2, timeout) < 0 && errno != EINTR) return;
    if (waits[1].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t taken = read(wake_, &count, sizeof count);
    }
  }
}

// Handles the events Xlib holds (QueuedAlready), or those and what the
// server sent since (QueuedAfterFlush).
void X11Backend::handleEvents(int mode) {
  while (XEventsQueued(display_, mode) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handle(event);
  }
}

bool X11Backend::runRequests() {
  std::vector<Request> batch;
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    if (stopping_) return false;
    batch.swap(requests_);
  }
  answerKeyQueries();
  for (const Request& request : batch) {
    switch (request.kind) {
      case RequestKind::sync: sync(request.window, true); break;
      case RequestKind::drawn: sync(request.window, false); break;
      case RequestKind::drawnSoon: dueDrawings_.try_emplace(request.window, Clock::now() + drawDelay); break;
      case RequestKind::destroy:
        destroy(request.window);
        tray_->windowDestroyed(request.window);
        break;
      case RequestKind::activate: activate(request.window); break;
      case RequestKind::bell: XBell(display_, 0); break;
      case RequestKind::cursor: showCursor(); break;
      case RequestKind::drag: drag(request.window, request.how); break;
      case RequestKind::tray: tray_->sync(); break;
    }
  }
  return true;
}

// Shows the drawings whose time came; answers the milliseconds until the
// next one (-1 for none), the poll's time-out.
int X11Backend::showDueDrawings() {
  Clock::time_point now = Clock::now();
  Clock::time_point next = Clock::time_point::max();
  for (auto it = dueDrawings_.begin(); it != dueDrawings_.end();) {
    if (it->second > now) {
      next = std::min(next, it->second);
      ++it;
      continue;
    }
    HWND window = it->first;
    it = dueDrawings_.erase(it);
    sync(window, false);
  }
  if (next == Clock::time_point::max()) return -1;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return static_cast<int>(std::max<decltype(wait)>(wait, 1));
}

// Copies the state of the top-level window of `handle` (the lock held);
// false when the window is gone.
bool copyState(HWND handle, HWND& top, WindowState& out) {
  Guard held(guiState().lock);
  if (findWindow(handle) == nullptr) return false;
  top = topLevelOf(handle);
  Window* window = findWindow(top);
  if (window == nullptr) return false;
  out.visible = (window->style & WS_VISIBLE) != 0;
  out.minimized = (window->style & WS_MINIMIZE) != 0;
  out.decorated = !(window->style & WS_POPUP) || (window->style & WS_CAPTION) == WS_CAPTION;
  out.stateFlags = ((window->exStyle & WS_EX_TOPMOST) ? stateTopmost : 0) |
                   ((window->style & WS_MAXIMIZE) ? stateMaximized : 0);
  out.client = clientRectInParent(*window);
  out.title = window->text.substr(0, maxTitleUnits);
  out.icon = window->windowClass->icon;
  out.smallIcon = window->windowClass->smallIcon;
  out.owner = window->owner != nullptr && findWindow(window->owner) != nullptr ? topLevelOf(window->owner) : nullptr;
  out.dialog = (window->exStyle & WS_EX_DLGMODALFRAME) != 0;
  return true;
}

void X11Backend::sync(HWND handle, bool stateChanged) {
  HWND top = nullptr;
  WindowState state;
  if (!copyState(handle, top, state)) return;
  auto found = shown_.find(top);
  if (found == shown_.end()) {
    // X windows are made at the first showing.
    if (!state.visible) return;
    found = shown_.emplace(top, create(top, state)).first;
  }
  apply(found->second, state);
  // A child shown, hidden, moved or sized changes the picture without
  // drawing: all of it is sent. A top-level window's own picture reaches
  // the server through exposures (mapping, sizing) and drawing.
  bool childChanged = stateChanged && top != handle;
  if (found->second.mapped) push(top, found->second, childChanged ? wholePicture : RECT{});
}

// The program activated a window: it asks for the keyboard focus, through
// the window manager when one runs that takes such requests. The focus
// changes it causes come back later, as news of the past: the activation
// was noted (noteActivation) until they did (focusAsked).
void X11Backend::activate(HWND handle) {
  auto found = shown_.find(handle);
  if (found == shown_.end() || !found->second.mapped || found->second.iconic) {
    forgetActivation(handle);
    return;
  }
  ::Window id = found->second.id;
  if (!windowManagerSupports(atoms_.netActiveWindow)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, id, &attributes) || attributes.map_state != IsViewable) {
      forgetActivation(handle);
      return;
    }
    XSetInputFocus(display_, id, RevertToParent, CurrentTime);
    return;
  }
  // A window just mapped is not yet the window manager's: it takes the
  // request once it mapped the window, as it gets both in order.
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = id;
  message.xclient.message_type = atoms_.netActiveWindow;
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1;  // from an application
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

// The pointer's place in the window (on the screen, for the root) and its
// buttons (Button1Mask...).
unsigned pointerState(Display* display, ::Window window, int& x, int& y) {
  ::Window pointerRoot;
  ::Window child;
  int rootX;
  int rootY;
  unsigned buttons = 0;
  XQueryPointer(display, window, &pointerRoot, &child, &rootX, &rootY, &x, &y, &buttons);
  return buttons;
}

// The pointer's place on the screen, asked of the server.
void notePointerOnScreen(Display* display, ::Window root) {
  int x = 0;
  int y = 0;
  pointerState(display, root, x, y);
  notePointer(POINT{clampCoordinate(x), clampCoordinate(y)});
}

constexpr unsigned anyButton = Button1Mask | Button2Mask | Button3Mask;

// The mask of the pointer's state that tells whether the virtual key is
// down, for the buttons and the modifiers; 0 for other keys.
unsigned pointerMaskOf(int virtualKey) {
  switch (virtualKey) {
    case VK_LBUTTON: return Button1Mask;
    case VK_MBUTTON: return Button2Mask;
    case VK_RBUTTON: return Button3Mask;
    case VK_SHIFT: return ShiftMask;
    case VK_CONTROL: return ControlMask;
    case VK_MENU: return Mod1Mask;
    default: return 0;
  }
}

// Whether the key or button is down on the display, in one round trip:
// buttons and modifiers by the pointer's state, any other key by the
// keyboard's map, each key down read as its virtual key.
bool X11Backend::keyDownOnServer(int virtualKey) {
  if (unsigned mask = pointerMaskOf(virtualKey)) {
    int x = 0;
    int y = 0;
    return (pointerState(display_, root_, x, y) & mask) != 0;
  }
  char keys[32];
  XQueryKeymap(display_, keys);
  int lowest = 0;
  int highest = 0;
  XDisplayKeycodes(display_, &lowest, &highest);
  XKeyEvent probe{};
  probe.display = display_;
  for (int code = std::max(lowest, 0); code <= std::min(highest, 255); code++) {
    if (!(keys[code / 8] & (1 << (code % 8)))) continue;
    probe.keycode = static_cast<unsigned>(code);
    KeySym symbol = XLookupKeysym(&probe, 0);
    VirtualKeys found = virtualKeysFor(symbol, symbol);
    if (std::find(found.keys, found.keys + found.count, virtualKey) != found.keys + found.count) return true;
  }
  return false;
}

// The window manager moves or sizes the window with the pointer; the
// program's own grab of the pointer (the press that asked for the drag)
// is given up first, as the window manager takes it over. Every drag, one
// that cannot begin too, ends in watchDrag.
void X11Backend::drag(HWND handle, long direction) {
  int x = 0;
  int y = 0;
  unsigned buttons = pointerState(display_, root_, x, y);
  if (dragged_ != nullptr) endDrag(buttons);
  dragged_ = handle;
  auto found = shown_.find(handle);
  // Directions 0 to 8 follow the pointer while a button is held: with
  // none held the drag is already over (9 and 10 are by the keyboard).
  bool byPointer = direction <= 8;
  if (found == shown_.end() || !found->second.mapped || (byPointer && !(buttons & anyButton))) return;
  if (!windowManagerSupports(atoms_.netMoveResize)) {
    if (byPointer) beginOwnDrag(handle, found->second, direction, POINT{clampCoordinate(x), clampCoordinate(y)});
    return;
  }
  XUngrabPointer(display_, CurrentTime);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = found->second.id;
  message.xclient.message_type = atoms_.netMoveResize;
  message.xclient.format = 32;
  message.xclient.data.l[0] = x;
  message.xclient.data.l[1] = y;
  message.xclient.data.l[2] = direction;
  message.xclient.data.l[3] = Button1;
  message.xclient.data.l[4] = 1;  // from an application
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

// The window manager holds the pointer while it drags a window, so the
// button's release never reaches the window: the drag is over once the
// pointer holds no button. The input that came before the look is in
// Xlib's queue by then (the look is a round trip) and is handled first, as
// it may be the drag's own or follow its end (inputOfDrag). Answers the
// poll's time-out, shortened to the next look while a drag is on.
int X11Backend::watchDrag(int timeout) {
  if (dragged_ == nullptr || ownDrag_.on) return timeout;
  unsigned buttons = notePointerOfDrag();
  if (!(buttons & anyButton)) {
    handleEvents(QueuedAlready);
    if (dragged_ != nullptr) endDrag(buttons);
    return timeout;
  }
  return timeout < 0 ? dragWatchMillis : std::min(timeout, dragWatchMillis);
}

// The pointer's input that reaches our windows while the window manager
// drags one. With a button held before it, it is the drag's, as Win32's
// move loop takes the pointer: a window manager that lists the drag but
// does not run it (a tiling one, for a tiled window) leaves the pointer to
// us, and its moves, crossings and other buttons are taken, and the
// release that leaves no button held ends the drag. With none held, the
// window manager let the pointer go before watchDrag saw it, and the
// drag's end comes first: no later press, move or key goes before it.
// True when the drag took the event.
bool X11Backend::inputOfDrag(const XEvent& event) {
  if (dragged_ == nullptr || ownDrag_.on) return false;
  unsigned held = 0;
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: held = event.xbutton.state; break;
    case MotionNotify: held = event.xmotion.state; break;
    case EnterNotify:
    case LeaveNotify: held = event.xcrossing.state; break;
    case KeyPress:
    case KeyRelease: held = event.xkey.state; break;
    default: return false;
  }
  held &= anyButton;
  if (held == 0) {
    endDrag(0);
    return false;
  }
  if (event.type == KeyPress || event.type == KeyRelease) return false;
  if (event.type == ButtonRelease) {
    unsigned button = event.xbutton.button;
    bool last = button >= Button1 && button <= Button3 && (held & ~(Button1Mask << (button - Button1))) == 0;
    if (last) endDrag(0);
  }
  return true;
}

// While the window manager drags a window it holds the pointer, whose
// moves reach us no more: its place is asked. A window manager may tell of
// the window's moves only as the drag ends (openbox), so the place is
// measured from the window (pointerPoint), which the pointer drags along
// with it. Answers the buttons held.
unsigned X11Backend::notePointerOfDrag() {
  auto found = shown_.find(dragged_);
  ::Window from = found != shown_.end() ? found->second.id : root_;
  int x = 0;
  int y = 0;
  unsigned buttons = pointerState(display_, from, x, y);
  notePointer(from == root_ ? POINT{clampCoordinate(x), clampCoordinate(y)}
                            : pointerPoint(dragged_, found->second, x, y));
  return buttons;
}

// The buttons' key state follows the pointer's, as the drag's releases
// went to the window manager, and the window hears the drag ended.
void X11Backend::endDrag(unsigned buttons) {
  stopOwnDrag();
  HWND window = std::exchange(dragged_, nullptr);
  WPARAM held = ((buttons & Button1Mask) ? MK_LBUTTON : 0) | ((buttons & Button2Mask) ? MK_MBUTTON : 0) |
                ((buttons & Button3Mask) ? MK_RBUTTON : 0);
  followHeldButtons(window, held);
  SendNotifyMessageW(window, WM_EXITSIZEMOVE, 0, 0);
}

// Without a window manager to take it, the drag is the X thread's, as
// Win32's own move and size loop: it grabs the pointer and the keyboard,
// the window follows the pointer until the button's release, which the
// drag takes, and Escape puts the window back where it began.
void X11Backend::beginOwnDrag(HWND handle, const Shown& shown, long direction, POINT from) {
  OwnDrag drag{true, from, RECT{}, SIZE{}, direction};
  {
    Guard held(guiState().lock);
    Window* record = findWindow(handle);
    if (record == nullptr) return;
    drag.start = record->rect;
    RECT insets = frameInsets(record->style, record->exStyle);
    drag.smallest = SIZE{insets.left + insets.right + 1, insets.top + insets.bottom + 1};
  }
  unsigned events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(display_, shown.id, False, events, GrabModeAsync, GrabModeAsync, 0, cursor_, CurrentTime) !=
      GrabSuccess) {
    return;
  }
  XGrabKeyboard(display_, shown.id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  ownDrag_ = drag;
}

// The grabbed input of a drag of our own: true when the drag took the
// event.
bool X11Backend::followOwnDrag(const XEvent& event) {
  if (!ownDrag_.on) return false;
  switch (event.type) {
    case MotionNotify:
      dragTo(POINT{clampCoordinate(event.xmotion.x_root), clampCoordinate(event.xmotion.y_root)});
      return true;
    case ButtonRelease: {
      unsigned button = event.xbutton.button;
      if (button < Button1 || button > Button3) return true;
      dragTo(POINT{clampCoordinate(event.xbutton.x_root), clampCoordinate(event.xbutton.y_root)});
      endDrag(event.xbutton.state & anyButton & ~(Button1Mask << (button - Button1)));
      return true;
    }
    case KeyPress: {
      XKeyEvent key = event.xkey;
      if (XLookupKeysym(&key, 0) != XK_Escape) return true;
      placeDragged(ownDrag_.start);
      endDrag(key.state & anyButton);
      return true;
    }
    case ButtonPress:
    case KeyRelease: return true;
    default: return false;
  }
}

// The window of a drag of our own follows the pointer: moved by its moves,
// or the edges of the direction (0 top left, clockwise to 7 left) moved,
// down to the smallest size.
void X11Backend::dragTo(POINT pointer) {
  notePointer(pointer);
  const OwnDrag& drag = ownDrag_;
  int64_t dx = int64_t{pointer.x} - drag.from.x;
  int64_t dy = int64_t{pointer.y} - drag.from.y;
  RECT to = drag.start;
  long edge = drag.direction;
  if (edge == 8) {
    to = RECT{clampCoordinate(to.left + dx), clampCoordinate(to.top + dy), 0, 0};
    to.right = clampCoordinate(int64_t{to.left} + width(drag.start));
    to.bottom = clampCoordinate(int64_t{to.top} + height(drag.start));
  } else {
    LONG left = clampCoordinate(to.left + dx);
    LONG right = clampCoordinate(to.right + dx);
    LONG top = clampCoordinate(to.top + dy);
    LONG bottom = clampCoordinate(to.bottom + dy);
    if (edge == 0 || edge == 6 || edge == 7) to.left = std::min(left, to.right - drag.smallest.cx);
    if (edge >= 2 && edge <= 4) to.right = std::max(right, to.left + drag.smallest.cx);
    if (edge <= 2) to.top = std::min(top, to.bottom - drag.smallest.cy);
    if (edge >= 4 && edge <= 6) to.bottom = std::max(bottom, to.top + drag.smallest.cy);
  }
  placeDragged(to);
}

void X11Backend::stopOwnDrag() {
  if (!std::exchange(ownDrag_.on, false)) return;
  XUngrabPointer(display_, CurrentTime);
  XUngrabKeyboard(display_, CurrentTime);
}

void X11Backend::placeDragged(const RECT& outer) {
  SetWindowPos(dragged_, nullptr, outer.left, outer.top, width(outer), height(outer), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Whether a window manager runs that takes the request (a client message
// of this type), as it says in _NET_SUPPORTED.
bool X11Backend::windowManagerSupports(Atom request) {
  std::vector<long> supported = listProperty(root_, atoms_.netSupported, XA_ATOM, maxListItems);
  return std::find(supported.begin(), supported.end(), static_cast<long>(request)) != supported.end();
}

// A property of 32-bit items of the type, at most maxItems of them; empty
// when it is missing or of another type or format.
std::vector<long> X11Backend::listProperty(::Window id, Atom property, Atom type, long maxItems) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(display_, id, property, 0, maxItems, False, type, &actualType, &actualFormat, &count,
                         &after, &data) != Success) {
    return out;
  }
  // Xlib hands 32-bit items over as longs.
  if (data != nullptr && actualType == type && actualFormat == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    out.assign(items, items + std::min<unsigned long>(count, static_cast<unsigned long>(maxItems)));
  }
  if (data != nullptr) XFree(data);
  return out;
}

// The current desktop's _NET_WORKAREA within the screen, or the screen when
// it is missing, malformed or lies off the screen.
RECT X11Backend::readWorkArea() {
  RECT screen{0, 0, screen_.cx, screen_.cy};
  std::vector<long> current = listProperty(root_, atoms_.netCurrentDesktop, XA_CARDINAL, 1);
  long desktop = current.size() == 1 && current[0] >= 0 && current[0] < maxDesktops ? current[0] : 0;
  std::vector<long> areas = listProperty(root_, atoms_.netWorkArea, XA_CARDINAL, 4 * (desktop + 1));
  if (areas.size() < static_cast<size_t>(4 * (desktop + 1))) return screen;
  // x, y, width, height: 32-bit values, so their sums fit.
  const long* area = areas.data() + 4 * desktop;
  if (area[2] <= 0 || area[3] <= 0) return screen;
  RECT work = intersect(RECT{clampCoordinate(area[0]), clampCoordinate(area[1]), clampCoordinate(area[0] + area[2]),
                             clampCoordinate(area[1] + area[3])},
                        screen);
  return isEmpty(work) ? screen : work;
}

void X11Backend::destroy(HWND handle) {
  auto found = shown_.find(handle);
  if (found == shown_.end()) return;
  XDestroyWindow(display_, found->second.id);
  dueDrawings_.erase(handle);
  if (dragged_ == handle) {
    stopOwnDrag();
    dragged_ = nullptr;
  }
  windows_.erase(found->second.id);
  shown_.erase(found);
}

Shown X11Backend::create(HWND handle, const WindowState& state) {
  XSetWindowAttributes attributes{};
  // What the server shows before the first picture: white, as a paint
  // starts.
  attributes.background_pixel = WhitePixel(display_, screenNumber_);
  attributes.cursor = cursor_;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                          FocusChangeMask | PropertyChangeMask;
  Shown shown;
  shown.client = onServer(state.client);
  shown.id = XCreateWindow(display_, root_, shown.client.left, shown.client.top,
                           static_cast<unsigned>(std::max<LONG>(1, width(shown.client))),
                           static_cast<unsigned>(std::max<LONG>(1, height(shown.client))), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWCursor, &attributes);
  XSetWMProtocols(display_, shown.id, &atoms_.deleteWindow, 1);
  if (state.dialog) {
    XChangeProperty(display_, shown.id, atoms_.windowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms_.windowTypeDialog), 1);
  }
  auto owner = shown_.find(state.owner);
  if (owner != shown_.end()) XSetTransientForHint(display_, shown.id, owner->second.id);
  // The program placed the window: the window manager keeps its place.
  // The place is the client area's own (static gravity), as every place
  // the program asks for later is: under the default north-west gravity a
  // window manager that frames the window puts its frame there instead,
  // and the client area lands lower by the title bar.
  XSizeHints size{};
  size.flags = USPosition | USSize | PWinGravity;
  size.x = shown.client.left;
  size.y = shown.client.top;
  size.width = width(state.client);
  size.height = height(state.client);
  size.win_gravity = StaticGravity;
  XSetWMNormalHints(display_, shown.id, &size);
  windows_[shown.id] = handle;
  return shown;
}

void X11Backend::apply(Shown& shown, const WindowState& state) {
  if (state.title != shown.title) setTitle(shown, state.title);
  if (state.decorated != shown.decorated) setDecorations(shown, state.decorated);
  if (state.stateFlags != shown.stateFlags) setState(shown, state.stateFlags);
  if (state.icon != shown.icon || state.smallIcon != shown.smallIcon) setIcons(shown, state.icon, state.smallIcon);
  shown.title = state.title;
  shown.decorated = state.decorated;
  shown.stateFlags = state.stateFlags;
  shown.icon = state.icon;
  shown.smallIcon = state.smallIcon;
  RECT client = onServer(state.client);
  if (!sameRect(client, shown.client) && !state.minimized) {
    shown.configureSerial = NextRequest(display_);
    XMoveResizeWindow(display_, shown.id, client.left, client.top,
                      static_cast<unsigned>(std::max<LONG>(1, width(client))),
                      static_cast<unsigned>(std::max<LONG>(1, height(client))));
    shown.client = client;
  }
  setMapped(shown, state);
}

void X11Backend::setTitle(const Shown& shown, const std::u16string& title) {
  std::string utf8 = win32::toUtf8(title);
  XChangeProperty(display_, shown.id, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  std::string latin1;
  for (char16_t unit : title) latin1.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
  XChangeProperty(display_, shown.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

void X11Backend::setDecorations(const Shown& shown, bool decorated) {
  // flags (decorations given), functions, decorations, input mode, status.
  long hints[5] = {2, 0, decorated ? 1 : 0, 0, 0};
  XChangeProperty(display_, shown.id, atoms_.motifHints, atoms_.motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

void X11Backend::setIcons(const Shown& shown, HICON icon, HICON smallIcon) {
  std::vector<long> items = netWmIcon(icon, smallIcon);
  if (items.empty()) {
    XDeleteProperty(display_, shown.id, atoms_.netWmIcon);
    return;
  }
  XChangeProperty(display_, shown.id, atoms_.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

// Every shown window gets the current cursor: the pointer shows it over
// whichever of them it is in, as the machine has one cursor for all.
void X11Backend::showCursor() {
  XCursorId cursor = cursors_.cursorFor(GetCursor());
  if (cursor == cursor_) return;
  cursor_ = cursor;
  for (const auto& [handle, shown] : shown_) XDefineCursor(display_, shown.id, cursor);
}

void X11Backend::setState(const Shown& shown, unsigned flags) {
  struct Flag {
    unsigned bit;
    Atom first;
    Atom second;
  };
  const Flag table[] = {{stateTopmost, atoms_.stateAbove, 0},
                        {stateMaximized, atoms_.stateMaximizedVert, atoms_.stateMaximizedHorz}};
  if (!shown.mapped) {
    // Before mapping the window manager reads the property itself.
    std::vector<long> atoms;
    for (const Flag& flag : table) {
      if (!(flags & flag.bit)) continue;
      atoms.push_back(static_cast<long>(flag.first));
      if (flag.second != 0) atoms.push_back(static_cast<long>(flag.second));
    }
    XChangeProperty(display_, shown.id, atoms_.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    return;
  }
  // A mapped window's state is the window manager's: ask it by message.
  for (const Flag& flag : table) {
    if ((flags & flag.bit) == (shown.stateFlags & flag.bit)) continue;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = shown.id;
    message.xclient.message_type = atoms_.netWmState;
    message.xclient.format = 32;
    message.xclient.data.l[0] = (flags & flag.bit) ? 1 : 0;  // add or remove
    message.xclient.data.l[1] = static_cast<long>(flag.first);
    message.xclient.data.l[2] = static_cast<long>(flag.second);
    message.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  }
}

void X11Backend::setMapped(Shown& shown, const WindowState& state) {
  if (!state.visible) {
    if (shown.mapped) XWithdrawWindow(display_, shown.id, screenNumber_);
    shown.mapped = false;
    return;
  }
  if (!shown.mapped) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = state.minimized ? IconicState : NormalState;
    XSetWMHints(display_, shown.id, &hints);
    shown.mapSerial = NextRequest(display_);
    XMapWindow(display_, shown.id);
    shown.leftScreen = false;
  } else if (state.minimized && !shown.iconic) {
    XIconifyWindow(display_, shown.id, screenNumber_);
    shown.leftScreen = false;
  } else if (!state.minimized && shown.iconic) {
    shown.mapSerial = NextRequest(display_);
    XMapWindow(display_, shown.id);
  }
  shown.mapped = true;
  shown.iconic = state.minimized;
}

// The layers of a window's visible children and theirs, bottom to top,
// within clip (the lock held).
void collectLayers(const Window& window, POINT clientAt, RECT clip, std::vector<Layer>& out) {
  for (HWND handle : window.children) {
    Window* child = findWindow(handle);
    if (child == nullptr || !(child->style & WS_VISIBLE)) continue;
    auto record = std::static_pointer_cast<Window>(sharedObject(handle, HandleKind::window));
    POINT at{clientAt.x + child->rect.left, clientAt.y + child->rect.top};
    RECT area{at.x, at.y, at.x + width(child->rect), at.y + height(child->rect)};
    RECT childClip = intersect(clip, area);
    if (isEmpty(childClip)) continue;
    out.push_back(Layer{record, RECT{0, 0, width(child->rect), height(child->rect)}, at, childClip});
    RECT client = clientRectInParent(*child);
    POINT childClient{clientAt.x + client.left, clientAt.y + client.top};
    RECT clientArea{childClient.x, childClient.y, childClient.x + width(client), childClient.y + height(client)};
    collectLayers(*child, childClient, intersect(childClip, clientArea), out);
  }
}

// The layers that make the client area of a top-level window, bottom to top;
// the picture's size in `size`.
bool topLayers(HWND handle, std::vector<Layer>& out, SIZE& size) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  if (window == nullptr) return false;
  RECT client = clientRectInParent(*window);
  size = SIZE{width(client), height(client)};
  LONG dx = client.left - window->rect.left;
  LONG dy = client.top - window->rect.top;
  RECT all{0, 0, size.cx, size.cy};
  auto record = std::static_pointer_cast<Window>(sharedObject(handle, HandleKind::window));
  out.push_back(Layer{record, RECT{dx, dy, dx + size.cx, dy + size.cy}, POINT{0, 0}, all});
  collectLayers(*window, POINT{0, 0}, all, out);
  return true;
}

// Takes what a layer's store noted as changed, as an area of the picture,
// taking the window's pixel lock alone.
RECT takeChanged(const Layer& layer) {
  RECT changed;
  {
    std::lock_guard<std::mutex> pixels(layer.window->pixels.lock());
    changed = layer.window->pixels.takeChanged();
  }
  LONG dx = layer.at.x - layer.source.left;
  LONG dy = layer.at.y - layer.source.top;
  return intersect(layer.clip, RECT{changed.left + dx, changed.top + dy, changed.right + dx, changed.bottom + dy});
}

// Draws the part of a layer within `area` into the picture of that area,
// taking the window's pixel lock alone. Only what was ever drawn into the
// store is taken: the rest was never painted.
void drawLayer(const Layer& layer, std::vector<uint32_t>& picture, const RECT& area) {
  BackingStore& store = layer.window->pixels;
  std::lock_guard<std::mutex> pixels(store.lock());
  RECT source = intersect(layer.source, store.drawn());
  LONG dx = layer.at.x - layer.source.left;
  LONG dy = layer.at.y - layer.source.top;
  RECT target = intersect(intersect(layer.clip, area),
                          RECT{source.left + dx, source.top + dy, source.right + dx, source.bottom + dy});
  size_t pictureWidth = static_cast<size_t>(width(area));
  for (LONG y = target.top; y < target.bottom; y++) {
    const uint32_t* row = store.row(y - dy);
    std::copy(row + (target.left - dx), row + (target.right - dx),
              picture.begin() + static_cast<size_t>(y - area.top) * pictureWidth + (target.left - area.left));
  }
}

// Sends the server the part of the picture that changed since the last
// push (what the stores noted) together with `forced`, so a small drawing
// costs a small request. Only what lies on the screen is sent, in bands
// of at most bandPixels: a window far larger than the screen costs no more
// time or memory than the screen. What lies off the screen is sent once a
// move or a size brings it on (a server that keeps whole windows, as under
// a compositor, exposes nothing then).
void X11Backend::push(HWND handle, Shown& shown, RECT forced) {
  constexpr LONG bandPixels = 1 << 18;
  std::vector<Layer> layers;
  SIZE size{};
  if (!topLayers(handle, layers, size) || size.cx <= 0 || size.cy <= 0) return;
  RECT whole{0, 0, size.cx, size.cy};
  RECT area = forced;
  for (const Layer& layer : layers) area = unite(area, takeChanged(layer));
  area = intersect(area, whole);
  RECT onScreen = intersect(whole, RECT{-shown.client.left, -shown.client.top, screen_.cx - shown.client.left,
                                        screen_.cy - shown.client.top});
  if (!sameRect(onScreen, shown.screenPart)) {
    area = unite(area, intersect(shown.unsent, onScreen));
    shown.screenPart = onScreen;
  }
  RECT sent = intersect(area, onScreen);
  if (!sameRect(sent, area)) shown.unsent = intersect(unite(shown.unsent, area), whole);
  if (sameRect(intersect(shown.unsent, onScreen), shown.unsent)) shown.unsent = RECT{};
  if (isEmpty(sent)) return;
  LONG rows = std::max<LONG>(1, bandPixels / width(sent));
  std::vector<uint32_t> picture;
  for (LONG top = sent.top; top < sent.bottom; top += rows) {
    RECT band{sent.left, top, sent.right, std::min(sent.bottom, top + rows)};
    // White where no layer was ever drawn, as a paint starts.
    picture.assign(static_cast<size_t>(width(band)) * static_cast<size_t>(height(band)), 0xFFFFFF);
    for (const Layer& layer : layers) drawLayer(layer, picture, band);
    putPicture(shown, picture, band);
  }
}

// Xlib splits an image larger than the server's largest request into as
// many requests as it needs.
void X11Backend::putPicture(const Shown& shown, const std::vector<uint32_t>& picture, const RECT& area) {
  int pictureWidth = width(area);
  int pictureHeight = height(area);
  XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(pictureWidth), static_cast<unsigned>(pictureHeight), 32, 0);
  if (image == nullptr) return;
  // XDestroyImage frees the data with free().
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), pictureHeight));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return;
  }
  bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && visual_->red_mask == 0xFF0000 &&
                visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
  for (int y = 0; y < pictureHeight; y++) {
    const uint32_t* row = picture.data() + static_cast<size_t>(y) * pictureWidth;
    if (direct) {
      std::copy(row, row + pictureWidth,
                reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line));
      continue;
    }
    for (int x = 0; x < pictureWidth; x++) {
      uint32_t rgb = row[x];
      XPutPixel(image, x, y, red_.place((rgb >> 16) & 0xFF) | green_.place((rgb >> 8) & 0xFF) | blue_.place(rgb & 0xFF));
    }
  }
  XPutImage(display_, shown.id, gc_, image, 0, 0, area.left, area.top, static_cast<unsigned>(pictureWidth),
            static_cast<unsigned>(pictureHeight));
  XDestroyImage(image);
}

// A disabled window (one a message box waits over) ignores its close
// button.
bool isDisabled(HWND handle) {
  Guard held(guiState().lock);
  Window* window = findWindow(handle);
  return window != nullptr && (window->style & WS_DISABLED);
}

// A click on a window that is not the active one activates it, as on
// Win32, when the window manager did not already (its focus arrives as
// FocusIn first); the activation asks the server for the keyboard focus
// too. Wheel turns activate nothing.
void activateOnClick(HWND window, unsigned button) {
  if (button < Button1 || button > Button3 || GetForegroundWindow() == window || isDisabled(window)) return;
  SetForegroundWindow(window);
}

void X11Backend::handle(XEvent& event) {
  if (selection_->handle(event) || tray_->handle(event) || followOwnDrag(event)) return;
  if (event.xany.window == root_) {
    if (event.type == PropertyNotify) rootPropertyChanged(event.xproperty.atom);
    return;
  }
  auto found = windows_.find(event.xany.window);
  if (found == windows_.end()) return;
  if (inputOfDrag(event)) return;
  HWND window = found->second;
  Shown& shown = shown_[window];
  switch (event.type) {
    case Expose: {
      const XExposeEvent& expose = event.xexpose;
      RECT area{clampCoordinate(expose.x), clampCoordinate(expose.y),
                clampCoordinate(int64_t{expose.x} + expose.width), clampCoordinate(int64_t{expose.y} + expose.height)};
      shown.exposed = unite(shown.exposed, area);
      if (expose.count > 0) break;
      push(window, shown, shown.exposed);
      shown.exposed = RECT{};
      break;
    }
    case MapNotify: mapChanged(window, shown, true, event.xmap.serial); break;
    case UnmapNotify: mapChanged(window, shown, false, event.xunmap.serial); break;
    case PropertyNotify:
      if (event.xproperty.atom == atoms_.wmState || event.xproperty.atom == atoms_.netWmState) {
        statePropertyChanged(window, shown);
      }
      break;
    case ConfigureNotify: configured(window, shown, event.xconfigure); break;
    case ClientMessage:
      if (event.xclient.message_type == atoms_.protocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms_.deleteWindow && !isDisabled(window)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      break;
    case FocusIn: focus(window, event.xfocus, true); break;
    case FocusOut: focus(window, event.xfocus, false); break;
    case KeyPress: key(event.xkey, true); break;
    case KeyRelease: key(event.xkey, false); break;
    case ButtonPress:
      activateOnClick(window, event.xbutton.button);
      button(window, shown, event.xbutton, true);
      break;
    case ButtonRelease: button(window, shown, event.xbutton, false); break;
    case MotionNotify: {
      POINT point = pointerPoint(window, shown, event.xmotion.x, event.xmotion.y);
      deliverMouse(WM_MOUSEMOVE, point);
      takeClassCursorAt(point);
      break;
    }
    case EnterNotify:
    case LeaveNotify: crossed(window, shown, event.xcrossing); break;
    default: break;
  }
}

// The pointer crossing the window's edge moves it; leaving for a window
// that is not ours (another program's, which may cover ours there, or the
// desktop) says so, so the pointer is known to be outside. A grab taking
// the pointer (a window manager's drag) moves it nowhere: only its end,
// which finds the pointer where it is, is a crossing.
void X11Backend::crossed(HWND window, const Shown& shown, const XCrossingEvent& event) {
  if (event.mode == NotifyGrab) return;
  bool elsewhere = event.type == LeaveNotify && event.detail != NotifyInferior;
  deliverCrossing(pointerPoint(window, shown, event.x, event.y), elsewhere);
}

// The screen point, as the machine has its windows, of the pointer at
// (x, y) in the X window of a shown window. Where the machine has the
// window may lag the server (a window manager tells of a move after it
// ended, and input at the new place may come first), so the point is
// measured from the machine's place of the window: the client point the
// window hears is the event's own. A capturing window of another
// top-level window gets the point translated to that window's X window,
// which it is then measured from.
POINT X11Backend::pointerPoint(HWND window, const Shown& shown, int x, int y) {
  HWND capture = nullptr;
  {
    Guard held(guiState().lock);
    if (guiState().capture != nullptr) capture = topLevelOf(guiState().capture);
  }
  HWND measured = window;
  auto other = capture != nullptr && capture != window ? shown_.find(capture) : shown_.end();
  ::Window child;
  if (other != shown_.end() && XTranslateCoordinates(display_, shown.id, other->second.id, x, y, &x, &y, &child)) {
    measured = capture;
  }
  Guard held(guiState().lock);
  Window* record = findWindow(measured);
  POINT origin = record != nullptr ? clientOriginOnScreen(*record) : POINT{shown.client.left, shown.client.top};
  return POINT{clampCoordinate(int64_t{origin.x} + x), clampCoordinate(int64_t{origin.y} + y)};
}

void X11Backend::rootPropertyChanged(Atom property) {
  if (property != atoms_.netWorkArea && property != atoms_.netCurrentDesktop) return;
  RECT area = readWorkArea();
  std::lock_guard<std::mutex> guard(workAreaLock_);
  workArea_ = area;
}

// Whether the window manager says the window is iconified (WM_STATE) or
// hidden (_NET_WM_STATE).
bool X11Backend::hiddenByServer(const Shown& shown) {
  std::vector<long> wmState = listProperty(shown.id, atoms_.wmState, atoms_.wmState, 2);
  if (!wmState.empty() && wmState[0] == IconicState) return true;
  std::vector<long> states = listProperty(shown.id, atoms_.netWmState, XA_ATOM, maxListItems);
  return std::find(states.begin(), states.end(), static_cast<long>(atoms_.stateHidden)) != states.end();
}

// The window leaves the screen or comes back by the server's doing: the
// window manager iconified or restored it.
void X11Backend::mapChanged(HWND window, Shown& shown, bool mapped, unsigned long serial) {
  shown.onScreen = mapped;
  if (!shown.mapped) return;
  if (!mapped && serial >= shown.mapSerial) {
    if (!shown.iconic) {
      shown.iconic = true;
      ShowWindow(window, SW_MINIMIZE);
    }
    shown.leftScreen = true;
  } else if (mapped && shown.iconic && shown.leftScreen && !hiddenByServer(shown)) {
    shown.iconic = false;
    shown.leftScreen = false;
    ShowWindow(window, SW_RESTORE);
  }
}

// A window manager that keeps iconified windows mapped says so only in
// their state properties.
void X11Backend::statePropertyChanged(HWND window, Shown& shown) {
  if (!shown.mapped) return;
  bool hidden = hiddenByServer(shown);
  if (hidden && !shown.iconic) {
    shown.iconic = true;
    shown.leftScreen = true;
    ShowWindow(window, SW_MINIMIZE);
  } else if (hidden) {
    shown.leftScreen = true;
  } else if (shown.iconic && shown.leftScreen && shown.onScreen) {
    shown.iconic = false;
    shown.leftScreen = false;
    ShowWindow(window, SW_RESTORE);
  }
}

// The window's place and size are the server's. A real event gives the
// place in the parent, which a window manager's frame may be, so the place
// on the root is asked. A synthetic event (XSendEvent) may come from any
// client: it only says the window may have moved, and place and size are
// asked of the server, so a forged one changes nothing.
void X11Backend::configured(HWND window, Shown& shown, const XConfigureEvent& event) {
  if (event.serial < shown.configureSerial) return;
  int x = 0;
  int y = 0;
  unsigned sizeX = static_cast<unsigned>(std::max(event.width, 0));
  unsigned sizeY = static_cast<unsigned>(std::max(event.height, 0));
  ::Window child;
  if (!XTranslateCoordinates(display_, shown.id, root_, 0, 0, &x, &y, &child)) return;
  if (event.send_event) {
    ::Window root;
    int parentX;
    int parentY;
    unsigned border;
    unsigned depth;
    if (!XGetGeometry(display_, shown.id, &root, &parentX, &parentY, &sizeX, &sizeY, &border, &depth)) return;
  }
  if (sizeX == 0 || sizeY == 0) return;
  RECT client{clampCoordinate(x), clampCoordinate(y), clampCoordinate(x) + clampExtent(sizeX),
              clampCoordinate(y) + clampExtent(sizeY)};
  if (sameRect(client, shown.client)) return;
  shown.client = client;
  RECT outer;
  {
    Guard held(guiState().lock);
    Window* record = findWindow(window);
    if (record == nullptr || (record->style & WS_MINIMIZE)) return;
    RECT insets = frameInsets(record->style, record->exStyle);
    outer = RECT{client.left - insets.left, client.top - insets.top, client.right + insets.right,
                 client.bottom + insets.bottom};
  }
  SetWindowPos(window, nullptr, outer.left, outer.top, width(outer), height(outer), SWP_NOZORDER | SWP_NOACTIVATE);
  // The pointer's place, measured from where the machine had the window
  // while it moved (pointerPoint), is the server's again.
  notePointerOnScreen(display_, root_);
}

void X11Backend::focus(HWND window, const XFocusChangeEvent& event, bool in) {
  // Focus moving within the window, or following the pointer, is no
  // activation.
  if (event.detail == NotifyInferior || event.detail == NotifyPointer || event.mode == NotifyGrab ||
      event.mode == NotifyUngrab) {
    return;
  }
  if (focusAsked(window, in)) return;
  HWND foreground = GetForegroundWindow();
  if (in && foreground != window) changeActivation(window);
  if (!in && foreground == window) changeActivation(nullptr);
}

// Whether the focus change is one of those the program's own activations
// cause, which arrive after the program moved on: gaining the focus that an
// activation asked for (which, with those before it, is then done), or
// losing it while another window's activation is still to come.
bool X11Backend::focusAsked(HWND window, bool in) {
  std::lock_guard<std::mutex> guard(requestLock_);
  Clock::time_point now = Clock::now();
  while (!askedFocus_.empty() && askedFocus_.front().until <= now) askedFocus_.pop_front();
  auto asked = [window](const AskedFocus& entry) { return entry.window == window; };
  if (!in) return std::find_if_not(askedFocus_.begin(), askedFocus_.end(), asked) != askedFocus_.end();
  auto found = std::find_if(askedFocus_.begin(), askedFocus_.end(), asked);
  if (found == askedFocus_.end()) return false;
  askedFocus_.erase(askedFocus_.begin(), found + 1);
  return true;
}

void X11Backend::key(XKeyEvent& event, bool down) {
  // A held key repeats as a release and a press at the same time: only the
  // press is kept, as Win32 repeats key-downs.
  if (!down && XEventsQueued(display_, QueuedAfterReading) > 0) {
    XEvent next;
    XPeekEvent(display_, &next);
    if (next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time) return;
  }
  KeySym chosen = NoSymbol;
  char text[16];
  XLookupString(&event, text, sizeof text, &chosen, nullptr);
  VirtualKeys keys = virtualKeysFor(XLookupKeysym(&event, 0), chosen);
  for (int i = 0; i < keys.count; i++) deliverKey(keys.keys[down ? i : keys.count - 1 - i], down);
}

void X11Backend::button(HWND window, const Shown& shown, const XButtonEvent& event, bool down) {
  POINT point = pointerPoint(window, shown, event.x, event.y);
  switch (event.button) {
    case Button1: deliverMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, point); break;
    case Button2: deliverMouse(down ? WM_MBUTTONDOWN : WM_MBUTTONUP, point); break;
    case Button3: deliverMouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, point); break;
    // Wheel buttons press and release at once: the press is the turn.
    case Button4:
      if (down) deliverMouse(WM_MOUSEWHEEL, point, WHEEL_DELTA);
      break;
    case Button5:
      if (down) deliverMouse(WM_MOUSEWHEEL, point, -WHEEL_DELTA);
      break;
    default: break;
  }
}

// Says on standard error why the windows go to no display; the program
// goes on without one.
void sayOffScreen(const char* why) {
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr, "ixo: the display %s %s; the windows stay off screen\n", name != nullptr ? name : "", why);
}

}  // namespace

Backend* makeX11Backend() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    sayOffScreen("could not be opened");
    return nullptr;
  }
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  int wake = -1;
  if (visual->c_class != TrueColor || (wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0) {
    sayOffScreen(visual->c_class != TrueColor ? "is not true colour" : "could not be opened");
    XCloseDisplay(display);
    return nullptr;
  }
  XSetErrorHandler(ignoreErrors);
  return new X11Backend(display, wake);
}

}  // namespace win32::gui
