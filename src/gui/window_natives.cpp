/*
 * Native methods behind the language side's window class, plus a static message box and beep,
 * exposed through the table that windowNatives returns. Most instance natives find the receiver's
 * WindowPeer from args[0] and return 0 when it has none. They reach the platform window through a
 * WindowCall on the peer, or read from peer->window directly. Rectangles arrive as four int
 * arguments. They leave by writing the first four int fields of a caller's object, whose class is
 * checked first. Settings objects are read by field name, with defaults for any field that is
 * missing.
 */
#include "gui/window_natives.h"

#include <utility>

#include "gui/event_queue.h"
#include "gui/event_wait.h"
#include "gui/gui_host.h"
#include "gui/native_window.h"
#include "gui/window_task.h"
#include "natives/array_natives.h"
#include "platform/host.h"
#include "vm/heap.h"
#include "vm/launcher.h"
#include "vm/linker.h"
#include "vm/native_access.h"
#include "vm/peer_table.h"
#include "vm/pending_exception.h"
#include "win32/dialogs.h"

namespace ixo {

namespace {

constexpr ByteView kIntDescriptor = classlib::name("I");
constexpr ByteView kStringDescriptor = classlib::name("Ljava/lang/String;");
constexpr ByteView kNotARectangleMessage = classlib::name("Not a rectangle");
constexpr WCHAR kUntitled[] = u"(untitled)";
constexpr WCHAR kNoMessage[] = u"(no message)";
// MessageBeep's "simple beep", for a type of 0.
constexpr UINT kSimpleBeep = 0xFFFFFFFF;

// The flag word of nativeUpdateGlobalFlags; nothing reads it. VmLock.
uint32_t globalFlags = 0;

// Null when the object carries no window-kind peer; every caller treats that as no window.
WindowPeer* peerOf(uint32_t window) { return ObjectRef(window).peerAs<WindowPeer>(PeerKind::kWindow); }

// An int field of the object by name, or the fallback when it has none.
int32_t intField(uint32_t object, ByteView name, int32_t fallback) {
  ObjectRef holder(object);
  ClassRecord* record = holder.classOf();
  // The field must be declared with descriptor I, so a field of that name with another type yields
  // the fallback.
  const FieldRecord* field = record != nullptr ? findFieldInClass(record, name, kIntDescriptor) : nullptr;
  uint32_t* word = field != nullptr ? holder.fieldAddress(field) : nullptr;
  return word != nullptr ? static_cast<int32_t>(*word) : fallback;
}

// A reference field of the object by name with the descriptor (any
// reference type when empty), or 0.
uint32_t referenceField(uint32_t object, ByteView name, ByteView descriptor) {
  ObjectRef holder(object);
  ClassRecord* record = holder.classOf();
  if (record == nullptr) return 0;
  ClassRecord* declaring = nullptr;
  const FieldRecord* field = findFieldByName(record, name, &declaring);
  if (field == nullptr) return 0;
  // The descriptor is read through the record that declares the field, which findFieldByName
  // reports and which may differ from the object's own class.
  ByteView declared = declaring->utf8At(field->descriptorIndex);
  // An empty descriptor accepts any reference type, so a bounds field of any class is taken and
  // then read by name; a non-reference field of that name is refused.
  bool fits = descriptor.length > 0 ? sameText(declared, descriptor) : isReferenceDescriptor(declared);
  uint32_t* word = fits ? holder.fieldAddress(field) : nullptr;
  return word != nullptr ? *word : 0;
}

// The settings object's values; defaults for what it lacks.
WindowSettings* readSettings(uint32_t object) {
  // The caller owns the result and releases it with dropRef; a null settings object yields every
  // default.
  auto* settings = new WindowSettings;
  if (object == 0) return settings;
  settings->flagsToClear = static_cast<uint32_t>(intField(object, classlib::name("flagsToClear"), 0));
  settings->flagsToSet = static_cast<uint32_t>(intField(object, classlib::name("flagsToSet"), 0));
  appendJavaString(settings->title, referenceField(object, classlib::name("title"), kStringDescriptor));
  uint32_t bounds = referenceField(object, classlib::name("bounds"), ByteView());
  if (bounds != 0) {
    // Each side the bounds object lacks reads as -1; without a bounds object the settings keep
    // their default bounds.
    settings->bounds = WindowRect{intField(bounds, classlib::name("x"), -1), intField(bounds, classlib::name("y"), -1),
                                  intField(bounds, classlib::name("width"), -1),
                                  intField(bounds, classlib::name("height"), -1)};
  }
  return settings;
}

// Writes the rectangle into fields 1 to 4 of a rectangle object. False
// after raising for no object or an object of another layout.
bool writeRect(uint32_t object, const WindowRect& rect) {
  uint32_t* body = checkedObjectBody(object);
  if (body == nullptr || isArrayBody(body)) {
    raisePending(kNullPointerException, ByteView());
    return false;
  }
  ClassRecord* record = bodyClass(body);
  // Instance slots 0 to 3 are written as body words 1 to 4; each must be declared int, so no
  // reference field is ever overwritten with a number.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (!sameText(instanceSlotDescriptor(record, slot), kIntDescriptor)) {
      raisePending(kIllegalArgumentException, kNotARectangleMessage);
      return false;
    }
  }
  body[1] = static_cast<uint32_t>(rect.x);
  body[2] = static_cast<uint32_t>(rect.y);
  body[3] = static_cast<uint32_t>(rect.width);
  body[4] = static_cast<uint32_t>(rect.height);
  return true;
}

// Order is x, y, width, height; callers pass args + 1 to skip the receiver.
WindowRect rectArguments(const uint32_t* args) {
  return WindowRect{static_cast<int32_t>(args[0]), static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                    static_cast<int32_t>(args[3])};
}

uint32_t nativeCreateWindowPeer(uint32_t* args) {
  auto* peer = new WindowPeer;
  // When attachPeer refuses the new peer, its reference is dropped; the call returns 1 either way.
  if (!ObjectRef(args[0]).attachPeer(peer, PeerKind::kWindow)) peer->dropRef();
  return 1;
}

uint32_t nativeApplyWindowSettings(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowSettings* settings = readSettings(args[1]);
  // The screen word is stored before the host shows the frame; the wait ends before framePeer is
  // read below.
  peer->screenWord = settings->screen;
  GuiSystemHost* host = windowHost.load();
  if (host != nullptr) host->showApplicationFrame(peer, settings).waitForFlag(-1);
  // The frame's settings are those it was made with.
  if (host == nullptr || host->framePeer != peer) {
    WindowCall call(peer);
    call.applySettings(*settings);
  }
  // Releases the reference that readSettings created.
  settings->dropRef();
  return 1;
}

uint32_t nativeShowWindow(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  peer->setVisible(args[1] != 0);
  return 1;
}

uint32_t nativeSetWindowFlags(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  uint32_t set = args[1];
  uint32_t clear = args[2];
  // Clear is applied after set, so a bit in both ends cleared: state 0x1 with set 0x6 and clear
  // 0x2 gives 0x5. Visibility, though, follows set first. The new state is returned.
  peer->state = (peer->state | set) & ~clear;
  if (set & kFlagVisible) {
    peer->setVisible(true);
  } else if (clear & kFlagVisible) {
    peer->setVisible(false);
  }
  WindowCall call(peer);
  call.setTopmost(set, clear);
  return peer->state;
}

// Bounds of the whole window, or of its client area.
uint32_t setBounds(uint32_t* args, bool client) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowCall call(peer);
  call.setBounds(rectArguments(args + 1), client);
  return 1;
}

uint32_t nativeSetWindowBounds(uint32_t* args) { return setBounds(args, false); }
uint32_t nativeSetClientBounds(uint32_t* args) { return setBounds(args, true); }

uint32_t nativeGetWindowBounds(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  WindowRect rect;
  // Returns 0 without touching the object when the platform cannot report bounds, and also 0 when
  // writeRect has raised.
  if (peer == nullptr || !peer->window->windowBounds(rect)) return 0;
  return writeRect(args[1], rect) ? 1 : 0;
}

uint32_t nativeGetClientArea(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  WindowRect rect;
  if (peer == nullptr || !peer->window->clientArea(rect)) return 0;
  return writeRect(args[1], rect) ? 1 : 0;
}

uint32_t nativeGetScreenBounds(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  // args[1] selects the screen; a null args[2] skips writing and still returns 1.
  WindowRect screen = peer->window->getScreenRect(static_cast<int32_t>(args[1]));
  // A quarter turn of the display turns the screen too.
  if (rotationMode == 1 || rotationMode == 3) std::swap(screen.width, screen.height);
  if (args[2] != 0 && !writeRect(args[2], screen)) return 0;
  return 1;
}

uint32_t nativeCloseWindow(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  {
    // The scope ends the WindowCall before the queue closes, so the window is destroyed first and
    // later posts are dropped.
    WindowCall call(peer);
    call.destroy();
  }
  peer->events->closeEvents();
  return 1;
}

uint32_t nativeHasPendingEvent(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  return peer != nullptr && peer->hasPendingEvent() ? 1 : 0;
}

uint32_t nativeRequestRepaint(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  // The paint record goes straight into the event queue, as if the window system had asked for it;
  // the method always returns 0.
  WindowRect area = rectArguments(args + 1);
  EventRecord record;
  record.type = kPaintEvent;
  record.x = area.x;
  record.y = area.y;
  record.width = area.width;
  record.height = area.height;
  peer->events->put(true, record, false);
  return 0;
}

uint32_t nativeWindowText(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowCall call(peer);
  // A true args[2] reads the text into a new string; otherwise args[1] becomes the window text and
  // null is returned.
  if (args[2] != 0) {
    TextBuffer text;
    call.getText(text);
    WideView view = text.view();
    return newString(view.length, nullptr, view.text);
  }
  JavaStringText text;
  text.set(args[1]);
  call.setText(text.view());
  return 0;
}

uint32_t nativeUpdateGlobalFlags(uint32_t* args) {
  // Same set-then-clear order as the window flags; the receiver in args[0] is not used.
  globalFlags = (globalFlags | args[1]) & ~args[2];
  return globalFlags;
}

uint32_t nativeWindowUnsatisfiedLink(uint32_t*) {
  raisePending(classlib::name("java/lang/UnsatisfiedLinkError"), ByteView());
  return 0;
}

uint32_t nativeWindowStubZero(uint32_t*) { return 0; }

uint32_t nativeMessageBox(uint32_t* args) {
  JavaStringText title;
  title.set(args[0]);
  // Absent strings become placeholder text, and the splash is closed first so it cannot cover the
  // box.
  if (!title.given) title.appendWide(kUntitled, -1);
  JavaStringText message;
  message.set(args[1]);
  if (!message.given) message.appendWide(kNoMessage, -1);
  if (systemHost != nullptr) systemHost->closeSplash();
  int button = 0;
  // Returns the button the box reports, 0 if it reports none.
  showMessageBox(message.view(), title.view(), args[2], &button);
  return static_cast<uint32_t>(button);
}

// A type of 0 becomes the simple beep; any other value goes to MessageBeep unchanged.
uint32_t nativeBeep(uint32_t* args) { return MessageBeep(args[0] != 0 ? args[0] : kSimpleBeep) ? 1 : 0; }

// Instance natives get the receiver in args[0] before the declared arguments; static ones start
// with the first declared argument, as nativeMessageBox and nativeBeep read them.
constexpr NativeMethodEntry kWindowNatives[] = {
    {0xe61e0056, nativeRequestRepaint, "(IIII)I", kInstanceNative},
    {0xe61e16ad, nativeWindowUnsatisfiedLink, "()I", kInstanceNative},
    {0xe61e194d, nativeSetWindowFlags, "(II)I", kInstanceNative},
    {0xe61e308d, nativeCreateWindowPeer, "()I", kInstanceNative},
    {0xe61e39d9, nativeGetWindowBounds, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61e4124, nativeGetEvent, "(Ljava/lang/Object;J)I", kInstanceNative},
    {0xe61e46ce, nativeShowWindow, "(Z)I", kInstanceNative},
    {0xe61e4f24, nativePostEvent, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61e6190, nativeSetWindowBounds, "(IIII)I", kInstanceNative},
    {0xe61e6290, nativeUpdateGlobalFlags, "(II)I", kInstanceNative},
    {0xe61e9672, nativeWindowText, "(Ljava/lang/String;Z)Ljava/lang/String;", kInstanceNative},
    {0xe61e9a5d, nativeGetClientArea, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61ec214, nativeSetClientBounds, "(IIII)I", kInstanceNative},
    {0xe61ec35f, nativeGetScreenBounds, "(ILjava/lang/Object;Z)I", kInstanceNative},
    {0xe61ec853, nativeHasPendingEvent, "()Z", kInstanceNative},
    {0xe61edb2a, nativeApplyWindowSettings, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61edc0a, nativeCloseWindow, "()I", kInstanceNative},
    {0xe61eeb56, nativeWindowStubZero, "()I", kInstanceNative},
    {0x534e2638, nativeMessageBox, "(Ljava/lang/String;Ljava/lang/String;I)I", kStaticNative},
    {0x534eee15, nativeBeep, "(I)Z", kStaticNative},
};

}  // namespace

NativeRows windowNatives() { return kWindowNatives; }

}  // namespace ixo
