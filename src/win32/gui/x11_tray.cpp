#include "win32/gui/x11_tray.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/gui/message_queue.h"
#include "win32/gui/tray.h"
#include "win32/unicode.h"
// Xlib last: its macros (None, Bool, Status...) must not meet the headers
// above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win32::gui {

namespace {

// The system-tray protocol's opcode that asks the tray to embed a window,
// and XEmbed's flag that asks the embedder to map it.
constexpr long requestDock = 0;
constexpr long xembedMapped = 1;
// The size an icon window starts with, before the tray sizes it, and the
// largest side it is drawn at (beyond it the rest stays the tray's).
constexpr int startSide = 24;
constexpr int maxDrawnSide = 256;

struct TrayAtoms {
  Atom selection;  // _NET_SYSTEM_TRAY_S<screen>
  Atom opcode;
  Atom manager;
  Atom xembedInfo;
  Atom netWmName;
  Atom utf8String;
};

// One of the tray's icons shown as an X window of ours.
struct Docked {
  HWND window = nullptr;
  UINT id = 0;
  ::Window x = 0;
  IconView icon;
  std::u16string tip;
  int width = startSide;
  int height = startSide;
};

// An 8-bit channel placed into a pixel of a true-colour visual.
unsigned long placeChannel(uint32_t value, unsigned long mask) {
  int bits = std::popcount(mask);
  unsigned long scaled = bits <= 8 ? value >> (8 - bits) : static_cast<unsigned long>(value) << (bits - 8);
  return (scaled << std::countr_zero(mask)) & mask;
}

// The button mouse messages a tray's click gives, by X button; 0 for the
// wheel and the rest.
UINT buttonMessage(unsigned button, bool down) {
  switch (button) {
    case Button1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Button2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case Button3: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return 0;
  }
}

class Tray : public X11Tray {
 public:
  explicit Tray(Display* display);
  ~Tray() override {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
  }
  void sync() override;
  void windowDestroyed(HWND window) override;
  bool handle(XEvent& event) override;

 private:
  void findManager();
  void dock(Docked& icon);
  void undockAll();
  void draw(const Docked& icon);
  void setTip(const Docked& icon);
  Docked* docked(::Window id);

  Display* const display_;
  const ::Window root_;
  Visual* const visual_;
  const int depth_;
  TrayAtoms atoms_{};
  GC gc_ = nullptr;
  ::Window manager_ = 0;  // the selection's owner, or 0 without a tray
  std::vector<Docked> docked_;
};

Tray::Tray(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))) {
  std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
  const char* names[] = {selection.c_str(), "_NET_SYSTEM_TRAY_OPCODE", "MANAGER", "_XEMBED_INFO", "_NET_WM_NAME",
                         "UTF8_STRING"};
  Atom found[std::size(names)];
  XInternAtoms(display_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, found);
  atoms_ = TrayAtoms{found[0], found[1], found[2], found[3], found[4], found[5]};
  gc_ = XCreateGC(display_, root_, 0, nullptr);
}

// The tray's manager window, followed so that its end is seen; the server
// is grabbed so that it cannot go between the two requests.
void Tray::findManager() {
  XGrabServer(display_);
  manager_ = XGetSelectionOwner(display_, atoms_.selection);
  if (manager_ != 0) XSelectInput(display_, manager_, StructureNotifyMask);
  XUngrabServer(display_);
}

void Tray::sync() {
  std::vector<TrayIconView> icons = trayIcons();
  if (manager_ == 0) findManager();
  if (manager_ == 0) return undockAll();
  std::erase_if(docked_, [&](const Docked& shown) {
    bool kept = std::any_of(icons.begin(), icons.end(), [&](const TrayIconView& icon) {
      return icon.window == shown.window && icon.id == shown.id;
    });
    if (!kept) XDestroyWindow(display_, shown.x);
    return !kept;
  });
  for (TrayIconView& icon : icons) {
    auto found = std::find_if(docked_.begin(), docked_.end(),
                              [&](const Docked& shown) { return shown.window == icon.window && shown.id == icon.id; });
    if (found == docked_.end()) {
      docked_.push_back(Docked{icon.window, icon.id, 0, std::move(icon.icon), std::move(icon.tip)});
      dock(docked_.back());
      continue;
    }
    if (found->tip != icon.tip) {
      found->tip = std::move(icon.tip);
      setTip(*found);
    }
    if (found->icon.width != icon.icon.width || found->icon.height != icon.icon.height ||
        found->icon.pixels != icon.icon.pixels) {
      found->icon = std::move(icon.icon);
      draw(*found);
    }
  }
}

void Tray::windowDestroyed(HWND window) {
  if (std::any_of(docked_.begin(), docked_.end(), [&](const Docked& shown) { return shown.window == window; })) {
    sync();
  }
}

// Makes the icon's window and asks the tray to embed it.
void Tray::dock(Docked& icon) {
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = ParentRelative;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  icon.x = XCreateWindow(display_, root_, 0, 0, startSide, startSide, 0, depth_, InputOutput, visual_,
                         CWBackPixmap | CWEventMask, &attributes);
  long info[2] = {0, xembedMapped};  // XEmbed version 0
  XChangeProperty(display_, icon.x, atoms_.xembedInfo, atoms_.xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(info), 2);
  setTip(icon);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = manager_;
  message.xclient.message_type = atoms_.opcode;
  message.xclient.format = 32;
  message.xclient.data.l[0] = CurrentTime;
  message.xclient.data.l[1] = requestDock;
  message.xclient.data.l[2] = static_cast<long>(icon.x);
  XSendEvent(display_, manager_, False, NoEventMask, &message);
}

void Tray::undockAll() {
  for (const Docked& shown : docked_) XDestroyWindow(display_, shown.x);
  docked_.clear();
}

void Tray::setTip(const Docked& icon) {
  std::string tip = toUtf8(icon.tip);
  XChangeProperty(display_, icon.x, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
}

// Draws the icon scaled to its window; pixels less than half opaque are
// left to the tray's background (the window's is its parent's).
void Tray::draw(const Docked& icon) {
  XClearWindow(display_, icon.x);
  int width = std::min(icon.width, maxDrawnSide);
  int height = std::min(icon.height, maxDrawnSide);
  if (icon.icon.width <= 0 || icon.icon.height <= 0) return;
  XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return;
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return;
  }
  // The mask in X's bitmap layout: rows of whole bytes, the first pixel in
  // the least significant bit.
  int maskStride = (width + 7) / 8;
  std::vector<char> mask(static_cast<size_t>(maskStride) * height, 0);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t argb = icon.icon.at(x * icon.icon.width / width, y * icon.icon.height / height);
      if (argb >> 24 < 0x80) continue;
      XPutPixel(image, x, y,
                placeChannel(argb >> 16 & 0xFF, visual_->red_mask) |
                    placeChannel(argb >> 8 & 0xFF, visual_->green_mask) | placeChannel(argb & 0xFF, visual_->blue_mask));
      mask[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<char>(1 << (x % 8));
    }
  }
  Pixmap clip = XCreateBitmapFromData(display_, icon.x, mask.data(), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height));
  XSetClipMask(display_, gc_, clip);
  XPutImage(display_, icon.x, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSetClipMask(display_, gc_, 0);
  XFreePixmap(display_, clip);
  XDestroyImage(image);
}

Docked* Tray::docked(::Window id) {
  auto found = std::find_if(docked_.begin(), docked_.end(), [&](const Docked& shown) { return shown.x == id; });
  return found == docked_.end() ? nullptr : &*found;
}

bool Tray::handle(XEvent& event) {
  if (event.type == ClientMessage && event.xclient.window == root_) {
    // A tray that starts announces itself on the root window; the icons go
    // to it.
    if (event.xclient.message_type != atoms_.manager || event.xclient.format != 32 ||
        static_cast<Atom>(event.xclient.data.l[1]) != atoms_.selection) {
      return false;
    }
    // The icons may have gone to it already, found as the selection's owner.
    if (static_cast<::Window>(event.xclient.data.l[2]) == manager_) return true;
    undockAll();
    manager_ = 0;
    sync();
    return true;
  }
  if (event.type == DestroyNotify && manager_ != 0 && event.xdestroywindow.window == manager_) {
    manager_ = 0;
    undockAll();
    return true;
  }
  Docked* icon = docked(event.xany.window);
  if (icon == nullptr) return false;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) draw(*icon);
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != icon->width || event.xconfigure.height != icon->height) {
        icon->width = std::max(1, event.xconfigure.width);
        icon->height = std::max(1, event.xconfigure.height);
        draw(*icon);
      }
      break;
    case DestroyNotify:
      // Taken away by another client: forgotten.
      std::erase_if(docked_, [&](const Docked& shown) { return shown.x == event.xdestroywindow.window; });
      break;
    case ButtonPress:
    case ButtonRelease:
      if (UINT message = buttonMessage(event.xbutton.button, event.type == ButtonPress)) {
        clickTrayIcon(icon->window, icon->id, message);
      }
      break;
    default: break;
  }
  return true;
}

}  // namespace

std::unique_ptr<X11Tray> makeX11Tray(Display* display) { return std::make_unique<Tray>(display); }

}  // namespace win32::gui
