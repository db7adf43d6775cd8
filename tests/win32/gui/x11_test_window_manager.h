// A window manager of a few lines for the X11 tests, on a connection and a
// thread of its own: it takes the root's SubstructureRedirect, maps what
// asks to be mapped and gives it the keyboard focus (as many window
// managers focus a new window), configures as asked, focuses a window on
// _NET_ACTIVE_WINDOW, and on _NET_WM_MOVERESIZE (a move) drags the window
// with the pointer: it grabs the pointer, moves the window by the pointer's
// moves, telling it its place with a synthetic ConfigureNotify, and lets go
// at the button's release. _NET_SUPPORTED on the root lists the two
// requests while it runs.
#pragma once
#include <poll.h>

#include <atomic>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32::gui {

class TestWindowManager {
 public:
  TestWindowManager() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    activeWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    moveResize_ = XInternAtom(display_, "_NET_WM_MOVERESIZE", False);
    supported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
    XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    long requests[] = {static_cast<long>(activeWindow_), static_cast<long>(moveResize_)};
    XChangeProperty(display_, root_, supported_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(requests), 2);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~TestWindowManager() {
    if (display_ == nullptr) return;
    stop_ = true;
    thread_.join();
    XDeleteProperty(display_, root_, supported_);
    XCloseDisplay(display_);
  }
  bool running() const { return display_ != nullptr; }

 private:
  void run() {
    pollfd wait{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
      }
      poll(&wait, 1, 10);
    }
    if (dragged_ != 0) XUngrabPointer(display_, CurrentTime);
  }

  void handle(const XEvent& event) {
    switch (event.type) {
      case MapRequest:
        XMapWindow(display_, event.xmaprequest.window);
        XSetInputFocus(display_, event.xmaprequest.window, RevertToPointerRoot, CurrentTime);
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& asked = event.xconfigurerequest;
        XWindowChanges changes{asked.x, asked.y, asked.width, asked.height, asked.border_width, asked.above,
                               asked.detail};
        XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
        break;
      }
      case ClientMessage:
        if (event.xclient.message_type == activeWindow_) {
          XSetInputFocus(display_, event.xclient.window, RevertToPointerRoot, CurrentTime);
        } else if (event.xclient.message_type == moveResize_ && event.xclient.data.l[2] == 8) {
          beginDrag(event.xclient);
        }
        break;
      case MotionNotify:
        if (dragged_ != 0) dragTo(event.xmotion.x_root, event.xmotion.y_root);
        break;
      case ButtonRelease:
        if (dragged_ != 0) {
          XUngrabPointer(display_, CurrentTime);
          dragged_ = 0;
        }
        break;
      default: break;
    }
  }

  void beginDrag(const XClientMessageEvent& asked) {
    ::Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display_, asked.window, &root, &x, &y, &width, &height, &border, &depth)) return;
    if (XGrabPointer(display_, root_, False, PointerMotionMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, 0,
                     0, CurrentTime) != GrabSuccess) {
      return;
    }
    dragged_ = asked.window;
    startX_ = x - static_cast<int>(asked.data.l[0]);
    startY_ = y - static_cast<int>(asked.data.l[1]);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
  }

  void dragTo(int pointerX, int pointerY) {
    int x = startX_ + pointerX;
    int y = startY_ + pointerY;
    XMoveWindow(display_, dragged_, x, y);
    XEvent told{};
    told.xconfigure.type = ConfigureNotify;
    told.xconfigure.event = dragged_;
    told.xconfigure.window = dragged_;
    told.xconfigure.x = x;
    told.xconfigure.y = y;
    told.xconfigure.width = width_;
    told.xconfigure.height = height_;
    XSendEvent(display_, dragged_, False, StructureNotifyMask, &told);
    XFlush(display_);
  }

  Display* display_;
  ::Window root_ = 0;
  Atom activeWindow_ = 0;
  Atom moveResize_ = 0;
  Atom supported_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // The window being dragged, and its place less the pointer's.
  ::Window dragged_ = 0;
  int startX_ = 0;
  int startY_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace win32::gui
