#include "natives/vm_natives.h"

#include <array>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/locale_info.h"
#include "platform/resource.h"
#include "platform/stream.h"
#include "platform/system_services.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/exceptions.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/launcher.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_thread.h"
#include "win32/dialogs.h"
#include "win32/files.h"

namespace ixo {

namespace {

// Trace-control codes.
constexpr int32_t kTracePrint = 0;
constexpr int32_t kTraceLevelUp = 16;
constexpr int32_t kTraceLevelDown = 17;
constexpr int32_t kTraceStack = 18;
constexpr int32_t kTraceClassUp = 19;
constexpr int32_t kTraceClassDown = 20;

// Machine parameter codes.
constexpr int32_t kParameterPocket = 2;
constexpr int32_t kParameterVmFlags = 4;
constexpr int32_t kParameter10 = 10;
constexpr int32_t kParameterAddVmFlags = 20;
constexpr int32_t kParameterClearVmFlags = 21;
constexpr int32_t kParameterBarSize = 23;
constexpr int32_t kParameterBarSizeB = 24;
constexpr int32_t kParameterHoldMouseMoves = 100;
constexpr int32_t kParameterHoldResizes = 101;
constexpr int32_t kParameterHoldPaints = 102;
constexpr int32_t kParameterLiveObjects = 200;
constexpr int32_t kParameterLiveThreads = 201;
constexpr int32_t kParameterHeapBytes = 202;
constexpr int32_t kParameterClassBytes = 203;
// The platform's system-bar measures behind parameters 23 and 24.
constexpr int32_t kSystemBarParameter = 2;
constexpr int32_t kSystemBarParameterB = 3;
// vmFlags bits that, added through parameter 20, also set a profile bit.
constexpr uint32_t kVmFlagsMobileProfile = 0x10000;
constexpr uint32_t kVmFlagsSplashOnWindow = 0x100000;

// The event-check codes that concern the running green thread.
constexpr int32_t kEventFlagClear = 1;
constexpr int32_t kSetEventFlag = 2;

// The last kind of the peer table's enum: ids reach some natives without
// the kind they name.
constexpr PeerKind kLastPeerKind = PeerKind::kLibrary;

uint32_t raiseWithoutMessage(ByteView className) {
  raisePending(className, ByteView());
  return 0;
}

// ---- Printing ----

// The type code of an array, 0 for null or anything else.
uint32_t arrayTypeOf(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  return body != nullptr && isArrayBody(body) ? arrayHeader(body)->typeCode : 0;
}

// The elements a print call names: count of them from the offset, or for
// a negative count those up to the first zero element or the array's end.
// False after raising java/lang/ArrayIndexOutOfBoundsException when they do
// not lie inside the array. The address is valid until the next allocation.
template <typename T>
bool printedElements(uint32_t array, uint32_t typeCode, int32_t offset, int32_t count, const T*& first, int32_t& n) {
  ArrayRange range(array, offset, count < 0 ? 0 : count);
  if (!range.check(typeCode)) return false;
  first = range.data<T>() + offset;
  n = count;
  if (count < 0) {
    int32_t available = range.length() - offset;
    for (n = 0; n < available && first[n] != 0;) ++n;
  }
  return true;
}

// A failed write is ignored: the program goes on without that output.
void writeStandard(DWORD which, const char* bytes, int32_t n) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), bytes, static_cast<DWORD>(n), &written, nullptr);
}

// Arguments: selector, array, offset, length. With rawBytes a byte[] goes
// unchanged to the selector's standard descriptor.
uint32_t print(const uint32_t* args, bool rawBytes) {
  uint32_t array = args[1];
  auto offset = static_cast<int32_t>(args[2]);
  auto count = static_cast<int32_t>(args[3]);
  int32_t n = 0;
  switch (arrayTypeOf(array)) {
    case kTypeByte: {
      const char* bytes = nullptr;
      if (!printedElements(array, kTypeByte, offset, count, bytes, n)) return 0;
      if (rawBytes) {
        writeStandard(args[0] != 0 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, bytes, n);
      } else {
        TextBuffer text;
        text.appendUtf8(bytes, n);
        consoleWrite(text.view());
      }
      return 0;
    }
    case kTypeChar: {
      const WCHAR* chars = nullptr;
      if (!printedElements(array, kTypeChar, offset, count, chars, n)) return 0;
      consoleWrite(WideView(chars, n, false));
      return 0;
    }
    default:
      consoleWrite(WideView());
      return 0;
  }
}

// ---- Tracing ----

// Counts for the class whose own Class object this is (its record names
// it back).
void traceClass(uint32_t classObject, int32_t step) {
  ClassRecord* record = classOfClassObject(classObject);
  if (record == nullptr || record->classObject != classObject) return;
  // Tracing the creation of Class objects would print inside every class
  // lookup that makes one.
  if (!sameText(record->name(), classlib::kClass)) record->creationTraceCount += step;
}

void printStringLine(uint32_t string) {
  WideView text = javaStringView(string);
  if (text.text == nullptr) return;
  consoleWrite(text);
  consoleWrite(u"\n");
}

// ---- Machine parameters ----

// The holding interval of the parameter code, null for other codes.
std::atomic<int32_t>* holdInterval(int32_t code) {
  HoldingIntervals& intervals = holdingIntervals();
  switch (code) {
    case kParameterHoldMouseMoves:
      return &intervals.mouseMove;
    case kParameterHoldResizes:
      return &intervals.resize;
    case kParameterHoldPaints:
      return &intervals.paint;
    default:
      return nullptr;
  }
}

uint32_t liveGreenThreads() {
  uint32_t live = 0;
  for (const VmThread* thread = threadContexts().head; thread != nullptr; thread = thread->next) {
    if (thread->inUse) ++live;
  }
  return live;
}

uint32_t systemBarSizeParameter(int32_t code) {
  if (startSettings().systemBarSize > 0) return static_cast<uint32_t>(startSettings().systemBarSize);
  return static_cast<uint32_t>(
      getSystemParameter(code == kParameterBarSize ? kSystemBarParameter : kSystemBarParameterB, 0));
}

uint32_t getVmParameter(int32_t code, uint32_t value) {
  if (const std::atomic<int32_t>* interval = holdInterval(code)) {
    return static_cast<uint32_t>(interval->load(std::memory_order_relaxed));
  }
  const Heap& state = heap();
  switch (code) {
    case kParameterPocket:
      return startSettings().pocketProfile != 0 ? 1 : 0;
    case kParameterVmFlags:
      return startSettings().vmFlags;
    case kParameter10:
      vmNativeState().parameter10 = value != 0;
      return value != 0 ? 1 : 0;
    case kParameterBarSize:
    case kParameterBarSizeB:
      return systemBarSizeParameter(code);
    case kParameterLiveObjects:
      return state.handleCount - state.freeCount;
    case kParameterLiveThreads:
      return liveGreenThreads();
    case kParameterHeapBytes:
      return 16 * state.handleCount + state.usedSize;
    case kParameterClassBytes:
      return static_cast<uint32_t>(classArea().totalBytes);
    default:
      return 0;
  }
}

void setVmParameter(int32_t code, uint32_t value) {
  if (std::atomic<int32_t>* interval = holdInterval(code)) {
    interval->store(static_cast<int32_t>(value), std::memory_order_relaxed);
    return;
  }
  switch (code) {
    case kParameterPocket:
      startSettings().pocketProfile = value != 0 ? 1 : 0;
      break;
    case kParameter10:
      vmNativeState().parameter10 = value != 0;
      break;
    case kParameterAddVmFlags:
      startSettings().vmFlags |= value;
      if ((value & kVmFlagsMobileProfile) != 0) startSettings().profileFlags |= kProfileMobile;
      if ((value & kVmFlagsSplashOnWindow) != 0) startSettings().profileFlags |= kProfileSplashOnWindow;
      break;
    case kParameterClearVmFlags:
      startSettings().vmFlags &= ~value;
      break;
    default:
      break;
  }
}

// ---- Peers ----

// The peer the id names, whatever its kind, with the kind; null (kind
// kNone) when it names none.
RefObject* anyPeer(uint32_t id, PeerKind& kind) {
  for (auto k = uint32_t{1}; k <= static_cast<uint32_t>(kLastPeerKind); ++k) {
    kind = static_cast<PeerKind>(k);
    if (RefObject* peer = peerTable().find(id, kind)) return peer;
  }
  kind = PeerKind::kNone;
  return nullptr;
}

void releaseAnyPeer(uint32_t id) {
  PeerKind kind;
  if (anyPeer(id, kind) != nullptr) peerTable().release(id, kind);
}

// The stream as a new peer id, the table taking over the reference; 0 for
// no stream, or when the table is full (the stream is then closed and let
// go).
uint32_t streamPeer(Stream* stream) {
  if (stream == nullptr) return 0;
  uint32_t id = peerTable().add(stream, PeerKind::kStream);
  if (id == 0) {
    stream->closeOnce();
    stream->dropRef();
  }
  return id;
}

// ---- The rows ----

// The group's rows with the build's print native, keyed as in
// tools/natives.tsv. Natives that only answer a constant share a function;
// the stubs that answer 0 are the machine's nativeNoOp.
template <NativeFunction printNative>
constexpr std::array<NativeMethodEntry, 24> rowsWithPrint() {
  return {{
      {0xa1910f4c, nativeExit, "(I)V", kStaticNative},
      {0x89d05c45, nativeGc, "()V", kStaticNative},
      {0x534ebf13, nativeCheckResidentVm, "(Z)I", kStaticNative},
      {0x534ebe53, nativeRotationMode, "(IZ)I", kStaticNative},
      {0xda9d6165, printNative, "(ILjava/lang/Object;II)V", kStaticNative},
      {0xf40a5ddb, nativeTraceControl, "(ILjava/lang/Object;)V", kStaticNative},
      {0x01d5f3ff, nativeShowUncaughtException, "(Ljava/lang/String;Ljava/lang/String;)I", kStaticNative},
      {0xf40ac993, nativeDismissSplash, "()V", kStaticNative},
      {0x688fad34, nativeSetBodyWord2, "(Ljava/lang/Object;I)V", kStaticNative},
      {0xf40aa493, nativeVmParameter, "(IIZ)I", kStaticNative},
      {0xb812fe4b, nativeReleasePeer, "(Ljava/lang/Object;)V", kStaticNative},
      {0xd41d0a4c, nativeNativeRefCount, "(I)I", kStaticNative},
      {0xd41dc409, nativeReleaseNativeObject, "(I)I", kStaticNative},
      {0xf40a5c3a, nativeOpenResourceStream, "(ILjava/lang/String;Z)I", kStaticNative},
      {0x534e9391, nativeCheckEvents, "(I)I", kStaticNative},
      {0x534e7c1b, nativeConstant25, "()I", kStaticNative},
      {0x534eb2a8, nativeSystemUnsupported, "()V", kStaticNative},
      {0x534e2d17, nativeConstantOne, "()I", kStaticNative},
      {0x534e5999, nativeConstantMinusOne, "()I", kStaticNative},
      {0xa51120cd, nativeConstantMinusOne, "()I", kStaticNative},
      {0xa5115990, nativeNoOp, "()I", kStaticNative},
      {0xa511955d, nativeNoOp, "()I", kStaticNative},
      {0xa511585b, nativeConstantMinusOne, "(Ljava/lang/String;)I", kStaticNative},
      {0xba525764, nativeTimeZoneName, "()Ljava/lang/String;", kStaticNative},
  }};
}

constexpr auto kWindowedRows = rowsWithPrint<nativePrint>();
constexpr auto kConsoleRows = rowsWithPrint<nativeConsolePrint>();

}  // namespace

VmNativeState& vmNativeState() {
  static VmNativeState state;
  return state;
}

HoldingIntervals& holdingIntervals() {
  static HoldingIntervals intervals;
  return intervals;
}

NativeRows vmNatives(bool console) { return console ? NativeRows(kConsoleRows) : NativeRows(kWindowedRows); }

uint32_t nativeExit(uint32_t* args) {
  schedulerState().exitRequested = true;
  if (systemHost != nullptr) systemHost->requestExit(static_cast<int32_t>(args[0]));
  return 0;
}

uint32_t nativeGc(uint32_t*) {
  Heap& state = heap();
  // An explicit collection is a hard one: soft references and strong
  // pinned lists do not keep their objects through it.
  if (state.hooks.collectGarbage == nullptr) return 0;
  bool previous = state.hardCollection;
  state.hardCollection = true;
  state.hooks.collectGarbage();
  state.hardCollection = previous;
  return 0;
}

// Seam (in the host): the resident window arrives with the window system;
// until then the host finds none and answers false.
uint32_t nativeCheckResidentVm(uint32_t* args) {
  return systemHost != nullptr && systemHost->quitResident(args[0] != 0) ? 1 : 0;
}

uint32_t nativeRotationMode(uint32_t* args) {
  auto mode = static_cast<int32_t>(args[0]);
  // The window code turns the mode into one of four rotations; keep it one.
  if (args[1] == 0 && mode >= 0 && mode <= 3) startSettings().rotationMode = mode;
  return static_cast<uint32_t>(startSettings().rotationMode);
}

uint32_t nativePrint(uint32_t* args) { return print(args, false); }

uint32_t nativeConsolePrint(uint32_t* args) { return print(args, true); }

uint32_t nativeTraceControl(uint32_t* args) {
  int32_t& level = heap().creationTraceLevel;
  auto code = static_cast<int32_t>(args[0]);
  switch (code) {
    case kTracePrint:
      printStringLine(args[1]);
      break;
    case kTraceLevelUp:
      ++level;
      break;
    case kTraceLevelDown:
      if (level > 0) --level;
      break;
    case kTraceStack:
      captureStackTrace(0, 0);
      break;
    case kTraceClassUp:
    case kTraceClassDown:
      traceClass(args[1], code == kTraceClassUp ? 1 : -1);
      break;
    default:
      break;
  }
  return 0;
}

// The host's message box serves both builds. Until the window system exists
// it is headless: it writes the text to standard error and answers OK, so
// the errors go on being shown there.
uint32_t nativeShowUncaughtException(uint32_t* args) {
  VmNativeState& state = vmNativeState();
  if (state.uncaughtDialogsSuppressed) return 1;
  TextBuffer text;
  if (args[0] != 0) {
    text.appendWide(u"Uncaught exception in thread: ", -1);
    appendJavaString(text, args[0]);
    text.appendWide(u"\n", -1);
  }
  appendJavaString(text, args[1]);
  text.appendWide(u"\nContinue to show these errors?", -1);
  int answer = IDYES;
  showMessageBox(text.view(), u"Application Error", MB_YESNO, &answer);
  if (answer == IDNO) state.uncaughtDialogsSuppressed = true;
  return 1;
}

// Seam (in the host): the splash screen arrives with the window system; the
// host closes none until then.
uint32_t nativeDismissSplash(uint32_t*) {
  if (systemHost != nullptr) systemHost->closeSplash();
  return 0;
}

uint32_t nativeSetBodyWord2(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  if (body == nullptr) return raiseWithoutMessage(kNullPointerException);
  // Word 2 is the second field: arrays and instances with fewer fields have
  // no such word to write, a number must not land in a reference, and a
  // String's second field is its interned mark, which only interning sets.
  if (isArrayBody(body) || bodyClass(body) == heap().stringClass || bodyClass(body)->instanceSlotCount < 2 ||
      isReferenceDescriptor(instanceSlotDescriptor(bodyClass(body), 1))) {
    return raiseWithoutMessage(kIllegalArgumentException);
  }
  body[2] = args[1];
  return 0;
}

uint32_t nativeVmParameter(uint32_t* args) {
  auto code = static_cast<int32_t>(args[0]);
  if (args[2] != 0) return getVmParameter(code, args[1]);
  setVmParameter(code, args[1]);
  return 0;
}

uint32_t nativeReleasePeer(uint32_t* args) {
  uint32_t* body = checkedObjectBody(args[0]);
  if (body == nullptr || isArrayBody(body) || bodyClass(body)->instanceSlotCount < 1) return 0;
  uint32_t id = body[1];
  body[1] = 0;
  releaseAnyPeer(id);
  return 0;
}

uint32_t nativeNativeRefCount(uint32_t* args) {
  PeerKind kind;
  RefObject* peer = anyPeer(args[0], kind);
  return peer == nullptr ? 0 : static_cast<uint32_t>(peer->count());
}

uint32_t nativeReleaseNativeObject(uint32_t* args) {
  releaseAnyPeer(args[0]);
  return 1;
}

// The providers come first; a name that only a container holds gives a
// stream over the container's bytes, seekable whatever the flag asks.
uint32_t nativeOpenResourceStream(uint32_t* args) {
  WideView name = javaStringView(args[1]);
  if (name.text == nullptr) return 0;
  if (ResourceEntry* entry = resourceProviders().find(name)) {
    Stream* stream = args[2] != 0 ? entry->openSeekable() : entry->openStream();
    entry->dropRef();
    return streamPeer(stream);
  }
  Utf8Text utf8(name.text, name.length);
  ImageBytes bytes = containers().find(ByteView(utf8.bytes(), utf8.length(), false), nullptr);
  if (bytes.data == nullptr) return 0;
  return streamPeer(new MemoryStream(bytes.data, static_cast<int32_t>(bytes.length)));
}

uint32_t nativeCheckEvents(uint32_t* args) {
  auto code = static_cast<int32_t>(args[0]);
  if (code != kEventFlagClear && code != kSetEventFlag) {
    return systemHost != nullptr && systemHost->anyWindowEventDue() ? 1 : 0;
  }
  ThreadContexts& contexts = threadContexts();
  const VmThread* thread = contexts.running;
  if (thread == nullptr || thread == contexts.system) return 0;
  std::vector<uint32_t>& owners = vmNativeState().eventFlagOwners;
  if (owners.size() <= thread->index) owners.resize(thread->index + 1, 0);
  uint32_t& owner = owners[thread->index];
  if (code == kSetEventFlag) {
    owner = thread->threadObject;
    return 1;
  }
  return owner == thread->threadObject ? 0 : 1;
}

uint32_t nativeConstant25(uint32_t*) { return 25; }

uint32_t nativeConstantOne(uint32_t*) { return 1; }

uint32_t nativeConstantMinusOne(uint32_t*) { return static_cast<uint32_t>(-1); }

uint32_t nativeSystemUnsupported(uint32_t*) { return raiseWithoutMessage(kUnsupportedOperationException); }

uint32_t nativeTimeZoneName(uint32_t*) {
  TextBuffer& zone = scratchText();
  zone.reset(0);
  if (!getTimeZone(zone)) return 0;
  WideView text = zone.view();
  return newString(text.length, nullptr, text.text);
}

}  // namespace ixo
