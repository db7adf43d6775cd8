/*
 * Implements the window natives of the windowed build. Nearly every native takes the language
 * window object from args[0], looks up its window peer, and answers 0 when there is none. It reads
 * settings, rectangles and text-input requests from language objects by field name, with defaults
 * for missing fields, and writes rectangles back by slot position. Window work goes through a
 * scoped WindowCall on the peer. Incoming bounds are rotated by the start settings' rotation mode
 * before they are applied, and outgoing bounds are rotated forward for the application. The table
 * at the end binds each native to an id, a signature and an instance or static kind.
 */
#include "gui/windows/window_natives.h"

#include <utility>

#include "gui/drawing/font_natives.h"
#include "gui/images/image_peer.h"
#include "gui/windows/cursor_areas.h"
#include "gui/windows/edit_box.h"
#include "gui/windows/event_queue.h"
#include "gui/windows/event_wait.h"
#include "gui/windows/handle_values.h"
#include "gui/windows/key_codes.h"
#include "gui/windows/native_window.h"
#include "gui/windows/rotation.h"
#include "gui/windows/screenshot.h"
#include "gui/windows/window_host.h"
#include "gui/windows/window_procedure.h"
#include "gui/windows/window_task.h"
#include "gui/windows/window_transfer.h"
#include "natives/array_natives.h"
#include "platform/host.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/launcher.h"
#include "win32/dialogs.h"
#include "win32/gui/gui.h"

namespace ixo {

namespace {

// Used to match int fields by name and to check that the first four slots of a rectangle object
// are ints.
constexpr ByteView kIntDescriptor = classlib::name("I");
constexpr ByteView kStringDescriptor = classlib::name("Ljava/lang/String;");
constexpr ByteView kNotARectangleMessage = classlib::name("Not a rectangle");
constexpr WCHAR kUntitled[] = u"(untitled)";
constexpr WCHAR kNoMessage[] = u"(no message)";
// MessageBeep's "simple beep", for a type of 0.
constexpr UINT kSimpleBeep = 0xFFFFFFFF;
// Bits of the show-state word that switch the acceptance of dropped files.
constexpr uint32_t kAcceptFilesOn = 0x10000;
constexpr uint32_t kAcceptFilesOff = 0x20000;

// The flag word of nativeUpdateGlobalFlags; nothing reads it. VmLock.
uint32_t globalFlags = 0;

// Natives treat a null answer as "no window" and mostly answer 0.
WindowPeer* peerOf(uint32_t window) { return ObjectRef(window).peerAs<WindowPeer>(PeerKind::kWindow); }

// An int field of the object by name, or the fallback when it has none.
int32_t intField(uint32_t object, ByteView name, int32_t fallback) {
  // Any missing step gives the fallback: no class, no int field of that name, or no field address.
  // For example, readRect on an object without "height" gets -1 for the height.
  ObjectRef holder(object);
  ClassRecord* record = holder.classOf();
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
  // The descriptor index belongs to the class that declares the field, which may be a superclass
  // of the object's class, so the text is read from that class.
  ByteView declared = declaring->utf8At(field->descriptorIndex);
  // An empty descriptor accepts any reference type. A same-named field of a primitive type then
  // answers 0, never its raw value.
  bool fits = descriptor.length > 0 ? sameText(declared, descriptor) : isReferenceDescriptor(declared);
  uint32_t* word = fits ? holder.fieldAddress(field) : nullptr;
  return word != nullptr ? *word : 0;
}

// The x, y, width and height int fields of a rectangle object by name; -1
// for what it lacks.
WindowRect readRect(uint32_t object) {
  return WindowRect{intField(object, classlib::name("x"), -1), intField(object, classlib::name("y"), -1),
                    intField(object, classlib::name("width"), -1), intField(object, classlib::name("height"), -1)};
}

// The screen of the peer's window, as the window system has it.
WindowRect screenOf(WindowPeer& peer) { return peer.window->getScreenRect(peer.screenWord); }

// The settings object's values; defaults for what it lacks.
WindowSettings* readSettings(uint32_t object) {
  // A settings record is made even for a null object, so the caller always owns one reference and
  // drops it.
  auto* settings = new WindowSettings;
  if (object == 0) return settings;
  settings->flagsToClear = static_cast<uint32_t>(intField(object, classlib::name("flagsToClear"), 0));
  settings->flagsToSet = static_cast<uint32_t>(intField(object, classlib::name("flagsToSet"), 0));
  appendJavaString(settings->title, referenceField(object, classlib::name("title"), kStringDescriptor));
  uint32_t bounds = referenceField(object, classlib::name("bounds"), ByteView());
  // Without a bounds object the record keeps its default bounds.
  if (bounds != 0) settings->bounds = readRect(bounds);
  return settings;
}

// Writes the rectangle into fields 1 to 4 of a rectangle object. False
// after raising for no object or an object of another layout.
bool writeRect(uint32_t object, const WindowRect& rect) {
  // Arrays are refused like null, since they have no instance fields.
  uint32_t* body = checkedObjectBody(object);
  if (body == nullptr || isArrayBody(body)) {
    raisePending(kNullPointerException, ByteView());
    return false;
  }
  ClassRecord* record = bodyClass(body);
  // All four slots are checked before any write, so an object of the wrong layout is left
  // unchanged.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (!sameText(instanceSlotDescriptor(record, slot), kIntDescriptor)) {
      raisePending(kIllegalArgumentException, kNotARectangleMessage);
      return false;
    }
  }
  // Checked slots 0 to 3 land at body words 1 to 4, so x goes to body[1] and height to body[4].
  body[1] = static_cast<uint32_t>(rect.x);
  body[2] = static_cast<uint32_t>(rect.y);
  body[3] = static_cast<uint32_t>(rect.width);
  body[4] = static_cast<uint32_t>(rect.height);
  return true;
}

// Four consecutive argument words are read as signed ints. For example, args + 1 for "(IIII)I"
// reads args[1] to args[4] as x, y, width and height.
WindowRect rectArguments(const uint32_t* args) {
  return WindowRect{static_cast<int32_t>(args[0]), static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                    static_cast<int32_t>(args[3])};
}

uint32_t nativeCreateWindowPeer(uint32_t* args) {
  auto* peer = new WindowPeer;
  // When the object cannot take the peer, the reference the new peer was made with is dropped. The
  // native answers 1 either way.
  if (!ObjectRef(args[0]).attachPeer(peer, PeerKind::kWindow)) peer->dropRef();
  return 1;
}

uint32_t nativeApplyWindowSettings(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowSettings* settings = readSettings(args[1]);
  peer->screenWord = settings->screen;
  WindowHost* host = windowHost.load();
  // With a host, this makes or finds the application frame and waits on the frame-ready monitor
  // before going on.
  if (host != nullptr) host->showApplicationFrame(peer, settings).waitForFlag(-1);
  // The frame's settings are those it was made with.
  if (host == nullptr || host->framePeer != peer) {
    rotateBounds(settings->bounds, startSettings().rotationMode, screenOf(*peer));
    WindowCall call(peer);
    call.applySettings(*settings);
  }
  // Releases the record made by readSettings.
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
  // Set bits are added before clear bits are removed, so a bit in both words ends cleared. For
  // example, state 0x1 with set 0x2 and clear 0x2 stays 0x1.
  peer->state = (peer->state | set) & ~clear;
  // Visibility follows the set word first; a visible bit only in the clear word hides the window.
  if (set & kFlagVisible) {
    peer->setVisible(true);
  } else if (clear & kFlagVisible) {
    peer->setVisible(false);
  }
  WindowCall call(peer);
  call.setTopmost(set, clear);
  // Answers the new state word after the topmost change has gone through the window call.
  return peer->state;
}

// Bounds of the whole window, or of its client area.
uint32_t setBounds(uint32_t* args, bool client) {
  // The bounds arrive in the application's orientation and are turned to the screen's before the
  // window call.
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowRect bounds = rectArguments(args + 1);
  rotateBounds(bounds, startSettings().rotationMode, screenOf(*peer));
  WindowCall call(peer);
  call.setBounds(bounds, client);
  return 1;
}

uint32_t nativeSetWindowBounds(uint32_t* args) { return setBounds(args, false); }
uint32_t nativeSetClientBounds(uint32_t* args) { return setBounds(args, true); }

uint32_t nativeGetWindowBounds(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  WindowRect rect;
  // When the window cannot report its bounds, nothing is written and the native answers 0.
  if (peer == nullptr || !peer->window->windowBounds(rect)) return 0;
  WindowRect screen = screenOf(*peer);
  // The window-system rectangle is turned into the application's orientation, relative to the
  // peer's screen size.
  rect = rotateForward(rect, startSettings().rotationMode, screen.width, screen.height);
  return writeRect(args[1], rect) ? 1 : 0;
}

uint32_t nativeGetClientArea(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  WindowRect rect;
  if (peer == nullptr || !rotatedClientArea(*peer->window, startSettings().rotationMode, rect)) return 0;
  return writeRect(args[1], rect) ? 1 : 0;
}

uint32_t nativeGetScreenBounds(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  // args[1] selects the screen word passed to the window system.
  WindowRect screen = peer->window->getScreenRect(static_cast<int32_t>(args[1]));
  // A quarter turn of the display turns the screen too.
  if (startSettings().rotationMode == 1 || startSettings().rotationMode == 3) std::swap(screen.width, screen.height);
  // A null rectangle object skips the write and still answers 1.
  if (args[2] != 0 && !writeRect(args[2], screen)) return 0;
  return 1;
}

uint32_t nativeCloseWindow(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  // Called while the window still exists.
  screenshotBeforeClose(peer);
  {
    WindowCall call(peer);
    call.destroy();
  }
  // The peer's event queue closes only after the destroy call's scope has ended.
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
  WindowRect area = rectArguments(args + 1);
  // The queue turns paints forward again; the rectangle is the
  // application's, so it goes backward first.
  WindowRect client;
  // Client-area size is needed to rotate; if it cannot be read, the rectangle is used unrotated.
  if (startSettings().rotationMode != 0 && peer->window->clientArea(client)) {
    area = rotateBackward(area, startSettings().rotationMode, client.width, client.height);
  }
  EventRecord record;
  record.type = kPaintEvent;
  record.x = area.x;
  record.y = area.y;
  record.width = area.width;
  record.height = area.height;
  if (startSettings().rotationMode != 0 && peer->window->clientArea(client)) {
    rotateEventRecord(record, startSettings().rotationMode, client.width, client.height);
  }
  // The native answers 0 even after the paint record is queued.
  peer->events->put(true, record, false);
  return 0;
}

uint32_t nativeGetScreenDpi(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  // The array must hold at least two doubles; this is checked before the peer, and a bad array
  // answers 0.
  if (!ArrayRange(args[1], 0, 2).check(kTypeDouble)) return 0;
  double x = 0;
  double y = 0;
  if (peer == nullptr || !peer->window->getDpi(x, y)) return 0;
  // The array is written only after getDpi succeeded, so a failure leaves it untouched.
  auto* values = ArrayRange(args[1]).data<double>();
  values[0] = x;
  values[1] = y;
  return 1;
}

uint32_t nativeSetWindowShowState(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  uint32_t word = args[1];
  WindowCall call(peer);
  // When both bits are set, acceptance is switched on. The whole word, these bits included, then
  // goes to setShowState.
  if (word & kAcceptFilesOn) {
    call.acceptFiles(true);
  } else if (word & kAcceptFilesOff) {
    call.acceptFiles(false);
  }
  return static_cast<uint32_t>(call.setShowState(static_cast<int32_t>(word)));
}

uint32_t nativeStartWindowDrag(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowCall call(peer);
  return static_cast<uint32_t>(call.startDrag(static_cast<int32_t>(args[1])));
}

uint32_t nativeSetCursor(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  // Only a cursor the machine handed out reaches the window system.
  HCURSOR cursor = cursorOfValue(args[1]);
  WindowCall call(peer);
  call.setCursor(cursor);
  return 1;
}

uint32_t nativeGetKeyState(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  auto code = static_cast<int32_t>(args[1]);
  int32_t state = -1;
  if (peer != nullptr) {
    WindowCall call(peer);
    state = call.keyState(code);
  }
  // A window call answering -1 has no state for the key. The left button then falls back to the
  // procedure's button word, which gives 0x8000 while it is held; every other key gives 0.
  if (state != -1) return static_cast<uint32_t>(state);
  return code == kKeyLeftButton && leftButtonHeld() ? 0x8000 : 0;
}

uint32_t nativeSetCursorArea(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  return static_cast<uint32_t>(peer->cursorAreas->set(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                                      static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]),
                                                      static_cast<int32_t>(args[5]), args[6]));
}

uint32_t nativeLoadCursor(uint32_t* args) {
  struct CursorCode {
    uint32_t code;
    uintptr_t id;
  };
  // Machine cursor codes are mapped to system cursor ids; a code not in the table, such as 7,
  // answers 0.
  static constexpr CursorCode kCursors[] = {{0, IDC_ARROW},    {1, IDC_WAIT},   {2, IDC_IBEAM},
                                            {3, IDC_HAND},     {4, IDC_CROSS},  {5, IDC_SIZEWE},
                                            {6, IDC_SIZENS},   {13, IDC_SIZEALL}, {14, IDC_SIZENWSE}};
  for (const CursorCode& entry : kCursors) {
    if (entry.code == args[1]) {
      // System cursors load with a null module. handleValue turns the handle into a value the
      // machine hands out, which cursorOfValue later accepts.
      HCURSOR cursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(entry.id));
      return handleValue(HandleValueKind::kCursor, cursor);
    }
  }
  return 0;
}

// The text-input object's request; the font is the default one when the
// object names none.
TextInputRequest* readTextInput(uint32_t object) {
  // The caller owns the new request and drops it after use.
  auto* request = new TextInputRequest;
  request->flags = intField(object, classlib::name("flags"), 0);
  request->passwordCharacter = intField(object, classlib::name("passwordCharacter"), 0);
  JavaStringText text;
  text.set(referenceField(object, classlib::name("initialText"), kStringDescriptor));
  // The initial text is copied out before the same text holder is set to the prompt.
  request->initialText.assign(text.view().text, static_cast<size_t>(text.view().length));
  text.set(referenceField(object, classlib::name("prompt"), kStringDescriptor));
  request->prompt.assign(text.view().text, static_cast<size_t>(text.view().length));
  uint32_t rect = referenceField(object, classlib::name("controlRect"), ByteView());
  if (rect != 0) request->controlRect = readRect(rect);
  uint32_t font = referenceField(object, classlib::name("controlFont"), ByteView());
  if (font != 0) request->font = readFontChoice(font);
  return request;
}

uint32_t nativeTextInput(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) {
    raisePending(kRuntimeException, classlib::name("No window"));
    return 0;
  }
  TextInputRequest* request = readTextInput(args[1]);
  TextInputHandle* handle;
  {
    WindowCall call(peer);
    handle = call.textInput(*request);
  }
  // The request is released as soon as the window call has answered.
  request->dropRef();
  // A text-input handle is registered in the peer table, and its id is the answer. Id 0 means
  // failure: an unregistered handle is dropped and a RuntimeException is raised.
  uint32_t id = handle != nullptr ? peerTable().add(handle, PeerKind::kTextInput) : 0;
  if (id == 0) {
    if (handle != nullptr) handle->dropRef();
    raisePending(kRuntimeException, classlib::name("Can't do native input."));
  }
  return id;
}

uint32_t nativeRunPeerAction(uint32_t* args) {
  // Only a text-input handle has an action; any other peer is left alone.
  if (auto* input = ObjectRef(args[0]).peerAs<TextInputHandle>(PeerKind::kTextInput)) input->redraw();
  return 1;
}

// Window object, image, source x, y, width, height, destination x, y,
// width, height, type.
uint32_t nativeWindowTransfer(uint32_t* args) {
  auto type = static_cast<int32_t>(args[10]);
  // Types outside the range answer 0. A type inside the range but not one of the three handled
  // ones answers 1 and does nothing.
  if (type < kImageToWindow || type > kWithinWindow) return 0;
  if (type != kImageToWindow && type != kWindowToImage && type != kWithinWindow) return 1;
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  auto* image = ObjectRef(args[1]).peerAs<ImagePeer>(PeerKind::kImage);
  // Only a copy within the window may go without an image.
  if (image == nullptr && type != kWithinWindow) return 0;
  // The image stays while the GUI thread copies: the caller holds the
  // VmLock, and the peer's reference goes with the image object only.
  if (image != nullptr) image->addRef();
  bool done;
  {
    WindowCall call(peer);
    done = call.transfer(image != nullptr ? &image->image() : nullptr, rectArguments(args + 2),
                         rectArguments(args + 6), type);
  }
  if (image != nullptr) image->dropRef();
  return done ? 1 : 0;
}

uint32_t nativeWindowText(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) return 0;
  WindowCall call(peer);
  // A nonzero args[2] reads the title into a new string. Otherwise args[1] becomes the text and
  // the answer is 0.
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
  // Set bits are added before clear bits are removed, as for window flags.
  globalFlags = (globalFlags | args[1]) & ~args[2];
  return globalFlags;
}

uint32_t nativeWindowUnsatisfiedLink(uint32_t*) {
  raisePending(kUnsatisfiedLinkError, ByteView());
  return 0;
}

uint32_t nativeWindowStubZero(uint32_t*) { return 0; }

uint32_t nativeMessageBox(uint32_t* args) {
  JavaStringText title;
  title.set(args[0]);
  // A null title or message is replaced by a fixed placeholder before the box is shown.
  if (!title.given) title.appendWide(kUntitled, -1);
  JavaStringText message;
  message.set(args[1]);
  if (!message.given) message.appendWide(kNoMessage, -1);
  if (systemHost != nullptr) systemHost->closeSplash();
  int button = 0;
  showMessageBox(message.view(), title.view(), args[2], &button);
  // Answers the button reported by showMessageBox, or 0 if it set none.
  return static_cast<uint32_t>(button);
}

// A nonzero type goes to MessageBeep as given. The answer is 1 when MessageBeep succeeds.
uint32_t nativeBeep(uint32_t* args) { return MessageBeep(args[0] != 0 ? args[0] : kSimpleBeep) ? 1 : 0; }

// Instance rows get the window object in args[0], followed by their parameters; for example,
// "(IIII)I" reads args[1] to args[4]. Static rows start their parameters at args[0].
constexpr NativeMethodEntry kWindowNatives[] = {
    {0xe61e0056, nativeRequestRepaint, "(IIII)I", kInstanceNative},
    {0xe61e068d, nativeGetScreenDpi, "([D)I", kInstanceNative},
    {0xe61e16ad, nativeWindowUnsatisfiedLink, "()I", kInstanceNative},
    {0xe61e194d, nativeSetWindowFlags, "(II)I", kInstanceNative},
    {0xe61e308d, nativeCreateWindowPeer, "()I", kInstanceNative},
    {0xe61e39d9, nativeGetWindowBounds, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61e3d37, nativeTextInput, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61e4124, nativeGetEvent, "(Ljava/lang/Object;J)I", kInstanceNative},
    {0xe61e46ce, nativeShowWindow, "(Z)I", kInstanceNative},
    {0xe61e4f24, nativePostEvent, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61e540f, nativeSetWindowShowState, "(I)I", kInstanceNative},
    {0xe61e6190, nativeSetWindowBounds, "(IIII)I", kInstanceNative},
    {0xe61e6290, nativeUpdateGlobalFlags, "(II)I", kInstanceNative},
    {0xe61e81a6, nativeStartWindowDrag, "(I)I", kInstanceNative},
    {0xe61e9672, nativeWindowText, "(Ljava/lang/String;Z)Ljava/lang/String;", kInstanceNative},
    {0xe61e9a5d, nativeGetClientArea, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61eaf2a, nativeWindowTransfer, "(Ljava/lang/Object;IIIIIIIII)I", kInstanceNative},
    {0xe61ec214, nativeSetClientBounds, "(IIII)I", kInstanceNative},
    {0xe61ec35f, nativeGetScreenBounds, "(ILjava/lang/Object;Z)I", kInstanceNative},
    {0xe61ec853, nativeHasPendingEvent, "()Z", kInstanceNative},
    {0xe61ecc93, nativeSetCursor, "(I)I", kInstanceNative},
    {0xe61ed2d4, nativeGetKeyState, "(I)I", kInstanceNative},
    {0xe61edb2a, nativeApplyWindowSettings, "(Ljava/lang/Object;)I", kInstanceNative},
    {0xe61edc0a, nativeCloseWindow, "()I", kInstanceNative},
    {0xe61edc16, nativeSetCursorArea, "(IIIIII)I", kInstanceNative},
    {0xe61ee194, nativeLoadCursor, "(I)I", kInstanceNative},
    {0xe61eeb56, nativeWindowStubZero, "()I", kInstanceNative},
    {0x534e2638, nativeMessageBox, "(Ljava/lang/String;Ljava/lang/String;I)I", kStaticNative},
    {0x534eee15, nativeBeep, "(I)Z", kStaticNative},
    {0x1ee0419a, nativeRunPeerAction, "()I", kInstanceNative},
};

}  // namespace

// Exposes the table to the binder; the table is constant, so every call answers the same rows.
NativeRows windowNatives() { return kWindowNatives; }

}  // namespace ixo
