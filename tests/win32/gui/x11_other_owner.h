// Another client holding CLIPBOARD on a connection and thread of its own,
// as the X11 tests script it. It lists its listed targets for TARGETS and
// answers each offered target with its property, in increments of `step`
// bytes when larger, announced with their size or, sizeless, with none (an
// INCR property of no items); a silent one answers nothing, and a refused
// target is answered without a property. Its pacing may be slowed: each
// increment goes `gap` after the requestor asked for it; an endless one
// sends a byte an increment and never the empty one; a retyped one gives
// every increment after the first another type. It counts the incremental
// answers it finished.
#pragma once
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32::gui {

struct Offered {
  const char* target;
  const char* type;
  int format;
  std::string bytes;
  bool listed = true;   // named in the TARGETS answer
  bool refused = false;  // answered without a property
};

struct Pacing {
  size_t step = 1 << 20;
  bool sizeless = false;
  std::chrono::milliseconds gap{0};
  bool endless = false;
  const char* retyped = nullptr;
};

class OtherOwner {
 public:
  explicit OtherOwner(std::vector<Offered> offered, bool silent = false, size_t step = 1 << 20,
                      bool sizeless = false)
      : OtherOwner(std::move(offered), Pacing{step, sizeless}, silent) {}
  OtherOwner(std::vector<Offered> offered, Pacing pacing, bool silent = false)
      : offered_(std::move(offered)), silent_(silent), pacing_(pacing), display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~OtherOwner() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }
  OtherOwner(const OtherOwner&) = delete;
  OtherOwner& operator=(const OtherOwner&) = delete;

  int finished() const { return finished_.load(); }

 private:
  using Clock = std::chrono::steady_clock;

  void run() {
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest && !silent_) answer(event.xselectionrequest);
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) asked(event.xproperty);
      }
      if (partAsked_ && Clock::now() >= partDue_) sendMore();
      pollfd wait{ConnectionNumber(display_), POLLIN, 0};
      poll(&wait, 1, 5);
    }
  }

  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  void put(::Window window, Atom property, const char* type, int format, const char* bytes, size_t size) {
    XChangeProperty(display_, window, property, atom(type), format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(size / (format / 8)));
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = request.property;
    if (request.target == atom("TARGETS")) {
      std::vector<long> atoms;
      for (const Offered& o : offered_) {
        if (o.listed) atoms.push_back(static_cast<long>(atom(o.target)));
      }
      XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    } else {
      notify.property = None;
      for (const Offered& o : offered_) {
        if (atom(o.target) != request.target || o.refused) continue;
        notify.property = request.property;
        if (o.bytes.size() <= pacing_.step && !pacing_.endless) {
          put(request.requestor, request.property, o.type, o.format, o.bytes.data(), o.bytes.size());
        } else {
          XSelectInput(display_, request.requestor, PropertyChangeMask);
          long size = static_cast<long>(o.bytes.size());
          XChangeProperty(display_, request.requestor, request.property, atom("INCR"), 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), pacing_.sizeless ? 0 : 1);
          sending_ = &o;
          sent_ = 0;
          requestor_ = request.requestor;
          property_ = request.property;
        }
      }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    XFlush(display_);
  }

  // The requestor deleted the property: the next increment goes after the gap.
  void asked(const XPropertyEvent& deleted) {
    if (sending_ == nullptr || deleted.window != requestor_ || deleted.atom != property_) return;
    partAsked_ = true;
    partDue_ = Clock::now() + pacing_.gap;
  }

  void sendMore() {
    partAsked_ = false;
    size_t part = pacing_.endless ? 1 : std::min(pacing_.step, sending_->bytes.size() - sent_);
    const char* type = sent_ > 0 && pacing_.retyped != nullptr ? pacing_.retyped : sending_->type;
    put(requestor_, property_, type, sending_->format, sending_->bytes.data() + (pacing_.endless ? 0 : sent_),
        part);
    sent_ += part;
    if (part == 0) {
      sending_ = nullptr;
      finished_++;
    }
    XFlush(display_);
  }

  const std::vector<Offered> offered_;
  const bool silent_;
  const Pacing pacing_;
  Display* const display_;
  ::Window window_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> finished_{0};
  // The one incremental answer under way, and when its next part is due.
  const Offered* sending_ = nullptr;
  size_t sent_ = 0;
  ::Window requestor_ = 0;
  Atom property_ = 0;
  bool partAsked_ = false;
  Clock::time_point partDue_;
};

}  // namespace win32::gui
