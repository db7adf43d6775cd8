#include "win32/gui/x11_selection.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/gui/x11_clipboard_data.h"
#include "win32/unicode.h"
// Xlib last: its macros (None, Bool, Status...) must not meet the headers
// above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32::gui {

namespace {

using Clock = std::chrono::steady_clock;

// How long one step of a conversion (an answer, an increment) may take,
// and everything one fetch or look at the offer does: a transfer whose
// increments keep coming is cut only there, so that one sending a byte a
// step still ends. The ceiling lets 64 MB come at 1 MB/s.
struct SelectionWaits {
  std::atomic<int64_t> stepMillis{1000};
  std::atomic<int64_t> ceilingMillis{60000};
};

SelectionWaits& selectionWaits() {
  static SelectionWaits waits;
  return waits;
}

Clock::duration stepWait() { return std::chrono::milliseconds(selectionWaits().stepMillis.load()); }
Clock::time_point ceilingFromNow() {
  return Clock::now() + std::chrono::milliseconds(selectionWaits().ceilingMillis.load());
}

// How long the clipboard manager may take to copy the clipboard.
constexpr auto managerWait = std::chrono::seconds(10);
// The most a conversion of text or files brings in.
constexpr size_t maxIncomingBytes = maxClipboardTextBytes;
// The most a picture from another client may take decoded, at 4 bytes a
// pixel: the clipboard's largest picture. A small PNG may announce a large
// picture, and what it announces is refused from its header.
constexpr uint64_t maxIncomingPictureBytes = 4 * maxClipboardPicturePixels;
// The most a conversion of a picture brings in: the largest form of the
// clipboard's largest picture as the machine offers it. That is its PNG at
// one pixel a row, a filter byte and four bytes of RGBA for each pixel,
// which deflate cannot shrink when the pixels are noise and then grows by
// a few bytes each 16 KB block; the chunks and the stream's own bytes come
// on top. Its BMP takes four bytes a pixel and 138 bytes of headers.
constexpr size_t maxIncomingPictureTransfer =
    5 * maxClipboardPicturePixels + 5 * maxClipboardPicturePixels / 1024 + 4096;
// How long an outgoing incremental send waits for its requestor, and how
// many are kept at once.
constexpr auto sendWait = std::chrono::seconds(10);
constexpr size_t maxSends = 16;

// The atoms both ways use; atoms are the server's, the same on every
// connection.
struct SelectionAtoms {
  Atom clipboard;
  Atom targets;
  Atom incr;
  Atom utf8String;
  Atom text;
  Atom plainUtf8;
  Atom bmp;
  Atom png;
  Atom uriList;
  Atom multiple;
  Atom clipboardManager;
  Atom saveTargets;
  Atom transfer;  // the property conversions arrive in
};

SelectionAtoms internAtoms(Display* display) {
  const char* names[] = {"CLIPBOARD",     "TARGETS",       "INCR",         "UTF8_STRING",
                         "TEXT",          "text/plain;charset=utf-8",     "image/bmp",
                         "image/png",     "text/uri-list", "MULTIPLE",     "CLIPBOARD_MANAGER",
                         "SAVE_TARGETS",  "IXO_SELECTION"};
  Atom found[std::size(names)];
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, found);
  return SelectionAtoms{found[0], found[1], found[2],  found[3],  found[4],  found[5], found[6],
                        found[7], found[8], found[9], found[10], found[11], found[12]};
}

// ---- Outgoing ----

// What the clipboard answers for a target: the property's type and bytes
// (shared with the sends still under way when the offer changes).
struct Answer {
  Atom type;
  std::shared_ptr<const std::string> data;
};
using Offer = std::map<Atom, Answer>;

std::shared_ptr<const std::string> shareBytes(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

Offer offerOf(const SelectionAtoms& atoms, const SharedClipboard& contents) {
  Offer offer;
  if (contents.text) {
    std::u16string text = withLineFeeds(*contents.text);
    auto utf8 = shareBytes(toUtf8(text));
    offer[atoms.utf8String] = {atoms.utf8String, utf8};
    offer[atoms.text] = {atoms.utf8String, utf8};
    offer[atoms.plainUtf8] = {atoms.plainUtf8, utf8};
    std::string latin1;
    for (char16_t unit : text) latin1.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    offer[XA_STRING] = {XA_STRING, shareBytes(std::move(latin1))};
  }
  if (contents.dib) {
    if (std::optional<std::string> bmp = bmpFromDib(*contents.dib)) offer[atoms.bmp] = {atoms.bmp, shareBytes(*bmp)};
    if (std::optional<std::string> png = pngFromDib(*contents.dib)) offer[atoms.png] = {atoms.png, shareBytes(*png)};
  }
  if (contents.files) offer[atoms.uriList] = {atoms.uriList, shareBytes(uriListFromNames(*contents.files))};
  return offer;
}

// An incremental send under way: the next bytes go when the requestor
// deleted the property.
struct Send {
  ::Window requestor;
  Atom property;
  Answer answer;
  size_t sent = 0;
  Clock::time_point lastStep;
};

// ---- Incoming ----

// A property as read: its type, format and items (format-32 items are
// longs, as Xlib hands them out).
struct Reply {
  Atom type = 0;
  int format = 0;
  std::string bytes;
};

// How a conversion ended: refused (the holder answered without a property,
// or did not answer within a step), failed once begun (an increment later
// than a step or past the ceiling, a part of another shape, more than the
// cap), or arrived. Only a refusal lets the next form be asked for: a
// transfer that broke says nothing of what the holder's other forms hold.
enum class Ended { kRefused, kFailed, kArrived };

struct Converted {
  Ended ended = Ended::kRefused;
  Reply reply;
  bool incremental = false;
};

size_t itemSize(int format) {
  return format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
}

// A connection of the calling thread's own with a window to receive
// conversions; closed when it ends.
class Conversion {
 public:
  Conversion(const std::string& displayName, const SelectionAtoms& atoms)
      : display_(XOpenDisplay(displayName.c_str())), atoms_(atoms) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
  }
  ~Conversion() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Whether another client holds CLIPBOARD.
  bool heldElsewhere() { return display_ != nullptr && XGetSelectionOwner(display_, atoms_.clipboard) != None; }

  // Asks the clipboard manager, when there is one, to keep a copy of the
  // targets of CLIPBOARD while the window still holds it (the manager
  // converts them from the window's X thread), and waits up to the end for
  // its answer.
  void handToManager(::Window holder, const std::vector<Atom>& targets, Clock::time_point end) {
    if (display_ == nullptr || targets.empty() || XGetSelectionOwner(display_, atoms_.clipboard) != holder ||
        XGetSelectionOwner(display_, atoms_.clipboardManager) == None) {
      return;
    }
    std::vector<long> listed(targets.begin(), targets.end());
    XChangeProperty(display_, window_, atoms_.transfer, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(listed.data()), static_cast<int>(listed.size()));
    XConvertSelection(display_, atoms_.clipboardManager, atoms_.saveTargets, atoms_.transfer, window_, CurrentTime);
    XEvent event;
    waitFor(event, end, [&](const XEvent& e) {
      return e.type == SelectionNotify && e.xselection.requestor == window_ &&
             e.xselection.selection == atoms_.clipboardManager;
    });
  }

  // The targets the holder lists; nothing when its answer does not arrive
  // by the end or is not atoms.
  std::vector<Atom> targets(Clock::time_point end) {
    Converted got = convert(atoms_.targets, maxIncomingBytes, end);
    const Reply& reply = got.reply;
    if (got.ended != Ended::kArrived || reply.format != 32 || (reply.type != XA_ATOM && reply.type != atoms_.targets)) {
      return {};
    }
    std::vector<Atom> atoms(reply.bytes.size() / sizeof(long));
    for (size_t i = 0; i < atoms.size(); i++) {
      unsigned long item;
      std::memcpy(&item, reply.bytes.data() + i * sizeof item, sizeof item);
      atoms[i] = item;
    }
    return atoms;
  }

  // The holder's bytes for a target, which arrive only of format 8 and the
  // target's own type (anything else fails), by the end and within the cap.
  Converted bytesOf(Atom target, size_t cap, Clock::time_point end) {
    Converted got = convert(target, cap, end);
    if (got.ended == Ended::kArrived && (got.reply.format != 8 || got.reply.type != target)) got.ended = Ended::kFailed;
    return got;
  }

 private:
  Converted convert(Atom target, size_t cap, Clock::time_point end) {
    XEvent event;
    if (!ask(target, end, event) || event.xselection.property == None) return {};
    std::optional<Reply> reply = take(cap);
    if (!reply) return {Ended::kFailed, {}, false};
    if (reply->type != atoms_.incr) return {Ended::kArrived, std::move(*reply), false};
    return increments(end, cap);
  }

  // Asks the holder to convert CLIPBOARD to the target into the transfer
  // property and waits, a step at most, for its answer to that target.
  bool ask(Atom target, Clock::time_point end, XEvent& answer) {
    XConvertSelection(display_, atoms_.clipboard, target, atoms_.transfer, window_, CurrentTime);
    return waitFor(answer, std::min(end, Clock::now() + stepWait()), [&](const XEvent& e) {
      return e.type == SelectionNotify && e.xselection.requestor == window_ &&
             e.xselection.selection == atoms_.clipboard && e.xselection.target == target;
    });
  }

  // Waits until the holder is done with the transfer that just ended: it
  // answers requests in order, so once it answered one more it writes
  // nothing further into the window (some send a last notice after the
  // empty increment), and the window may go. Its answer is not read.
  void settle(Clock::time_point end) {
    XEvent answer;
    ask(atoms_.targets, end, answer);
    XDeleteProperty(display_, window_, atoms_.transfer);
  }

  // The increments that follow an INCR reply (whose deletion asked for
  // the first), until the empty one, each within a step and all by the
  // end. The reply's size is at most a lower bound (some holders give
  // none), so it is not read: every increment is taken as it comes, up to
  // the cap. Once the transfer is refused (a part of another shape, or
  // more than the cap in all), the rest is still taken and dropped up to
  // the empty part, and either way the holder is let finish: it writes
  // into the window, and many holders end at the error of writing into a
  // window gone before they finished.
  Converted increments(Clock::time_point end, size_t cap) {
    Reply whole;
    bool refused = false;
    for (;;) {
      XEvent event;
      bool arrived = waitFor(event, std::min(end, Clock::now() + stepWait()), [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == atoms_.transfer &&
               e.xproperty.state == PropertyNewValue;
      });
      if (!arrived) return {Ended::kFailed, {}, true};
      std::optional<Reply> part = take(refused ? 0 : cap - whole.bytes.size());
      // The empty increment ends the transfer.
      if (part && part->bytes.empty()) {
        settle(end);
        if (refused) return {Ended::kFailed, {}, true};
        return {Ended::kArrived, std::move(whole), true};
      }
      refused = refused || !part || part->format != 8 || (whole.format != 0 && part->type != whole.type);
      if (refused) continue;
      whole.type = part->type;
      whole.format = 8;
      whole.bytes += part->bytes;
    }
  }

  // Reads and deletes the transfer property; nothing when it is missing or
  // holds more than limit bytes (it is deleted all the same).
  std::optional<Reply> take(size_t limit) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units; one more than the limit
    // holds tells a property of exactly the limit from a larger one.
    int status = XGetWindowProperty(display_, window_, atoms_.transfer, 0, static_cast<long>(limit / 4 + 1), True,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    std::optional<Reply> reply;
    if (status == Success && type != None && after == 0 && (format == 8 || format == 16 || format == 32) &&
        count * (format / 8) <= limit) {
      reply = Reply{type, format, std::string(reinterpret_cast<char*>(data), count * itemSize(format))};
    }
    if (data != nullptr) XFree(data);
    // Left over when it was too large to take whole.
    if (after != 0) XDeleteProperty(display_, window_, atoms_.transfer);
    return reply;
  }

  // Takes events until one passes the check or the time is up.
  template <typename Check>
  bool waitFor(XEvent& event, Clock::time_point end, Check check) {
    for (;;) {
      while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        if (check(event)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd wait{ConnectionNumber(display_), POLLIN, 0};
      poll(&wait, 1, static_cast<int>(left) + 1);
    }
  }

  Display* const display_;
  const SelectionAtoms& atoms_;
  ::Window window_ = 0;
};

// The text block of Latin-1 text.
HGLOBAL textBlockOfLatin1(std::string_view latin1) {
  std::u16string text(latin1.begin(), latin1.end());
  for (size_t i = 0; i < latin1.size(); i++) text[i] = static_cast<unsigned char>(latin1[i]);
  return globalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

std::optional<std::string> arrivedBytes(Converted got) {
  if (got.ended != Ended::kArrived) return std::nullopt;
  return std::move(got.reply.bytes);
}

// The text block of UTF-8 text, decoded straight into the block (zeroed,
// so it ends in a 0): a large text is not first made whole elsewhere.
HGLOBAL textBlockOfUtf8(std::string_view utf8) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (utf16Length(utf8) + 1) * sizeof(char16_t));
  auto* units = static_cast<char16_t*>(block != nullptr ? GlobalLock(block) : nullptr);
  if (units == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  toUtf16(utf8, units);
  GlobalUnlock(block);
  return block;
}

bool has(const std::vector<Atom>& atoms, Atom atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

class Selection final : public X11Selection {
 public:
  Selection(Display* display, int wake)
      : display_(display),
        wake_(wake),
        displayName_(DisplayString(display)),
        atoms_(internAtoms(display)),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        // The core limit in bytes, less the request's own head.
        sendLimit_(static_cast<size_t>(XMaxRequestSize(display)) * 4 - 64) {}

  void publish(SharedClipboard contents) override {
    Offer offer = offerOf(atoms_, contents);
    std::vector<Atom> targets;
    for (const auto& [target, answer] : offer) targets.push_back(target);
    {
      std::lock_guard<std::mutex> guard(lock_);
      pending_ = std::move(offer);
      published_ = std::move(targets);
      speaks_ = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  }

  bool speaksForShared() override {
    std::lock_guard<std::mutex> guard(lock_);
    return speaks_;
  }

  std::vector<UINT> offered() override {
    Conversion conversion(displayName_, atoms_);
    if (!conversion.heldElsewhere()) return {};
    std::vector<Atom> targets = conversion.targets(ceilingFromNow());
    std::vector<UINT> formats;
    if (has(targets, atoms_.utf8String) || has(targets, atoms_.plainUtf8) || has(targets, XA_STRING)) {
      formats.push_back(CF_UNICODETEXT);
    }
    if (has(targets, atoms_.png) || has(targets, atoms_.bmp)) formats.push_back(CF_DIBV5);
    if (has(targets, atoms_.uriList)) formats.push_back(CF_HDROP);
    return formats;
  }

  HGLOBAL fetch(UINT format) override {
    Conversion conversion(displayName_, atoms_);
    if (!conversion.heldElsewhere()) return nullptr;
    Clock::time_point end = ceilingFromNow();
    std::vector<Atom> targets = conversion.targets(end);
    switch (format) {
      case CF_UNICODETEXT: return fetchText(conversion, targets, end);
      case CF_DIBV5: {
        std::optional<std::vector<uint8_t>> dib = fetchPicture(conversion, targets, end);
        return dib ? globalBlockOf(dib->data(), dib->size()) : nullptr;
      }
      case CF_HDROP: {
        std::optional<std::string> list =
            has(targets, atoms_.uriList) ? arrivedBytes(conversion.bytesOf(atoms_.uriList, maxIncomingBytes, end))
                                         : std::nullopt;
        std::vector<std::u16string> names = list ? namesFromUriList(*list) : std::vector<std::u16string>{};
        if (names.empty()) return nullptr;
        std::vector<uint8_t> drop = dropListOf(names);
        return globalBlockOf(drop.data(), drop.size());
      }
      default: return nullptr;
    }
  }

  void handOver() override {
    Clock::time_point end = Clock::now() + managerWait;
    std::vector<Atom> targets;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // The X thread takes CLIPBOARD for the latest contents a moment
      // after they were published.
      taken_.wait_until(guard, std::min(end, Clock::now() + stepWait()), [this] { return !pending_ && !taking_; });
      if (pending_ || taking_ || !speaks_) return;
      targets = published_;
    }
    Conversion conversion(displayName_, atoms_);
    conversion.handToManager(window_, targets, end);
  }

  void runPending() override {
    std::optional<Offer> taken;
    {
      std::lock_guard<std::mutex> guard(lock_);
      taken.swap(pending_);
      taking_ = taken.has_value();
    }
    if (!taken) return;
    offer_ = std::move(*taken);
    XSetSelectionOwner(display_, atoms_.clipboard, window_, CurrentTime);
    // The round trip also puts the change before the server.
    if (XGetSelectionOwner(display_, atoms_.clipboard) != window_) lost();
    {
      std::lock_guard<std::mutex> guard(lock_);
      taking_ = false;
    }
    taken_.notify_all();
  }

  bool handle(XEvent& event) override {
    switch (event.type) {
      case SelectionRequest:
        if (event.xselectionrequest.owner != window_) return false;
        if (genuine(event.xselectionrequest)) answer(event.xselectionrequest);
        return true;
      case SelectionClear:
        if (event.xselectionclear.window != window_) return false;
        // A loss from before we took it again is no loss.
        if (XGetSelectionOwner(display_, atoms_.clipboard) != window_) lost();
        return true;
      case PropertyNotify: return event.xproperty.state == PropertyDelete && continueSend(event.xproperty);
      default: return false;
    }
  }

 private:
  // The offer no longer is the clipboard, unless a newer one waits.
  void lost() {
    offer_.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (!pending_) speaks_ = false;
  }

  // Text in the best form offered, UTF-8, else Latin-1; the next form is
  // asked for only when the holder refused one, or answered a UTF-8 form
  // with bytes that are not UTF-8 throughout (some hand their Latin-1 bytes
  // for it): then its STRING is read, and only without one is the answer
  // decoded with its bad bytes replaced. UTF8_STRING is asked for also when
  // the holder lists no UTF-8 form, since some answer it all the same; a
  // transfer of it that began in increments and broke ends the fetch, as
  // any listed form's does.
  HGLOBAL fetchText(Conversion& conversion, const std::vector<Atom>& targets, Clock::time_point end) {
    struct Form {
      Atom target;
      bool listed;
    };
    std::vector<Form> forms;
    for (Atom target : {atoms_.utf8String, atoms_.plainUtf8}) {
      if (has(targets, target)) forms.push_back({target, true});
    }
    if (forms.empty()) forms.push_back({atoms_.utf8String, false});
    if (has(targets, XA_STRING)) forms.push_back({XA_STRING, true});
    std::optional<std::string> notUtf8;
    for (const Form& form : forms) {
      Converted got = conversion.bytesOf(form.target, maxIncomingBytes, end);
      if (got.ended == Ended::kArrived) {
        std::string& bytes = got.reply.bytes;
        if (form.target == XA_STRING) return textBlockOfLatin1(bytes);
        if (isUtf8(bytes)) return textBlockOfUtf8(bytes);
        if (form.listed && !notUtf8) notUtf8 = std::move(bytes);
      } else if (got.ended == Ended::kFailed && (form.listed || got.incremental)) {
        return nullptr;
      }
    }
    return notUtf8 ? textBlockOfUtf8(*notUtf8) : nullptr;
  }

  // Whether the request came from the server for a window that exists and
  // is not a root. Any client can send a SelectionRequest of its own
  // making (XSendEvent) naming any window and property, say the root's
  // RESOURCE_MANAGER: answering it would write the clipboard there. A
  // root is refused even when the server made the request, since no
  // program converts into a property of a root window.
  bool genuine(const XSelectionRequestEvent& request) {
    if (request.send_event) return false;
    ::Window root = None;
    int x, y;
    unsigned width, height, border, depth;
    // Fails (the error is dropped by the back-end's handler) for a window
    // that does not exist.
    if (XGetGeometry(display_, request.requestor, &root, &x, &y, &width, &height, &border, &depth) == 0) return false;
    return root != request.requestor;
  }

  // The picture as an ARGB DIBV5: from PNG, which most programs offer,
  // else from BMP.
  std::optional<std::vector<uint8_t>> fetchPicture(Conversion& conversion, const std::vector<Atom>& targets,
                                                   Clock::time_point end) {
    if (has(targets, atoms_.png)) {
      std::optional<std::string> png = arrivedBytes(conversion.bytesOf(atoms_.png, maxIncomingPictureTransfer, end));
      if (std::optional<std::vector<uint8_t>> dib =
              png ? argbDibV5FromPng(*png, maxIncomingPictureBytes) : std::nullopt) {
        return dib;
      }
    }
    std::optional<std::string> bmp =
        has(targets, atoms_.bmp) ? arrivedBytes(conversion.bytesOf(atoms_.bmp, maxIncomingPictureTransfer, end))
                                 : std::nullopt;
    return bmp ? argbDibV5FromBmp(*bmp, maxIncomingPictureBytes) : std::nullopt;
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    notify.property = None;
    // Clients of old leave the property out: the target names it then.
    Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms_.clipboard) {
      bool answered = request.target == atoms_.multiple ? answerMultiple(request.requestor, request.property)
                                                        : answerTarget(request.requestor, request.target, property);
      if (answered) notify.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
  }

  // Puts the answer for the target into the requestor's property; false
  // when the target is not offered.
  bool answerTarget(::Window requestor, Atom target, Atom property) {
    if (target == atoms_.targets) {
      std::vector<long> atoms{static_cast<long>(atoms_.targets), static_cast<long>(atoms_.multiple)};
      for (const auto& [offered, answer] : offer_) atoms.push_back(static_cast<long>(offered));
      XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      return true;
    }
    auto found = offer_.find(target);
    if (found == offer_.end()) return false;
    startSend(requestor, property, found->second);
    return true;
  }

  // MULTIPLE (clipboard managers fetch all targets at once this way): the
  // requestor's property lists pairs of a target and the property to
  // answer it in. Each pair is answered; a refused one (MULTIPLE itself
  // among them) gets None for its property in the list written back. A
  // list that is missing, not of 32-bit items, of an odd count or longer
  // than maxPairs refuses the whole request.
  bool answerMultiple(::Window requestor, Atom property) {
    constexpr long maxPairs = 256;
    if (property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display_, requestor, property, 0, 2 * maxPairs, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data);
    std::vector<long> pairs;
    if (status == Success && data != nullptr && format == 32 && after == 0 && count % 2 == 0) {
      const auto* items = reinterpret_cast<const long*>(data);
      pairs.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    if (pairs.empty()) return false;
    for (size_t i = 0; i < pairs.size(); i += 2) {
      auto target = static_cast<Atom>(pairs[i]);
      auto into = static_cast<Atom>(pairs[i + 1]);
      if (into == None || target == atoms_.multiple || !answerTarget(requestor, target, into)) pairs[i + 1] = None;
    }
    XChangeProperty(display_, requestor, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    return true;
  }

  void startSend(::Window requestor, Atom property, const Answer& answer) {
    const std::string& data = *answer.data;
    if (data.size() <= sendLimit_) {
      XChangeProperty(display_, requestor, property, answer.type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
      return;
    }
    Clock::time_point now = Clock::now();
    std::erase_if(sends_, [now](const Send& send) { return now - send.lastStep > sendWait; });
    if (sends_.size() >= maxSends) sends_.erase(sends_.begin());
    // The requestor's deletions of the property ask for each increment.
    XSelectInput(display_, requestor, PropertyChangeMask);
    long size = static_cast<long>(data.size());
    XChangeProperty(display_, requestor, property, atoms_.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    sends_.push_back(Send{requestor, property, answer, 0, now});
  }

  bool continueSend(const XPropertyEvent& deleted) {
    auto send = std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) {
      return s.requestor == deleted.window && s.property == deleted.atom;
    });
    if (send == sends_.end()) return false;
    const std::string& data = *send->answer.data;
    size_t part = std::min(sendLimit_, data.size() - send->sent);
    XChangeProperty(display_, send->requestor, send->property, send->answer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data() + send->sent), static_cast<int>(part));
    send->sent += part;
    send->lastStep = Clock::now();
    // The empty increment ends it.
    if (part == 0) {
      ::Window requestor = send->requestor;
      sends_.erase(send);
      bool more = std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) { return s.requestor == requestor; });
      if (!more) XSelectInput(display_, requestor, NoEventMask);
    }
    return true;
  }

  Display* const display_;
  const int wake_;
  const std::string displayName_;
  const SelectionAtoms atoms_;
  const ::Window window_;
  const size_t sendLimit_;

  std::mutex lock_;
  std::optional<Offer> pending_;  // guarded by lock_
  std::vector<Atom> published_;   // guarded by lock_: the targets of the latest contents
  bool speaks_ = false;           // guarded by lock_
  bool taking_ = false;           // guarded by lock_: the X thread is taking CLIPBOARD
  std::condition_variable taken_;  // the X thread took CLIPBOARD for the pending offer

  // The X thread's alone.
  Offer offer_;
  std::vector<Send> sends_;
};

}  // namespace

std::unique_ptr<X11Selection> makeX11Selection(Display* display, int wake) {
  return std::make_unique<Selection>(display, wake);
}

void setSelectionWaits(std::chrono::milliseconds step, std::chrono::milliseconds ceiling) {
  selectionWaits().stepMillis = step.count();
  selectionWaits().ceilingMillis = ceiling.count();
}

}  // namespace win32::gui
