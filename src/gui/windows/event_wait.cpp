#include "gui/windows/event_wait.h"

#include "gui/windows/native_window.h"
#include "gui/windows/screenshot.h"
#include "natives/array_natives.h"
#include "platform/string.h"
#include "vm/base/exception_names.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/object_monitor.h"
#include "vm/threads/scheduler.h"

namespace ixo {

namespace {

constexpr ByteView kNoEventQueueMessage = classlib::name("No event queue");
constexpr ByteView kNotAnEventMessage = classlib::name("Not an event object");
constexpr ByteView kRawEventType = classlib::name("rawEventType");
constexpr ByteView kIntDescriptor = classlib::name("I");
// The eight int fields and the object field.
constexpr uint32_t kEventWords = 8;
constexpr uint32_t kEventFields = kEventWords + 1;
// In a posted event's modifiers: queue it last rather than first.
constexpr int32_t kPostLast = 0x2000;

// The last class whose layout was checked, for the machine's memory of
// that time.
struct EventLayout {
  ClassRecord* record = nullptr;
  uint32_t firstField = 0;
  uint32_t releases = 0;
};

EventLayout& eventLayout() {
  static EventLayout layout;
  return layout;
}

uint32_t checkEventFields(ClassRecord* record) {
  const FieldRecord* field = findFieldInClass(record, kRawEventType, kIntDescriptor);
  if (field == nullptr || (field->accessFlags & kAccStatic) != 0) return 0;
  uint32_t slot = field->slot;
  if (slot + kEventFields > record->instanceSlotCount) return 0;
  for (uint32_t i = 0; i < kEventWords; ++i) {
    if (!sameText(instanceSlotDescriptor(record, slot + i), kIntDescriptor)) return 0;
  }
  if (!isReferenceDescriptor(instanceSlotDescriptor(record, slot + kEventWords))) return 0;
  // Field n is slot n - 1, and body word n holds field n.
  return slot + 1;
}

// The window's peer, or null.
WindowPeer* peerOf(uint32_t window) { return ObjectRef(window).peerAs<WindowPeer>(PeerKind::kWindow); }

// The first event field of a live event object, or 0 after raising.
uint32_t eventFieldsOrRaise(uint32_t event) {
  ClassRecord* record = ObjectRef(event).classOf();
  if (record == nullptr) {
    raisePending(kNullPointerException, ByteView());
    return 0;
  }
  uint32_t first = eventFieldsOf(record);
  if (first == 0) raisePending(kIllegalArgumentException, kNotAnEventMessage);
  return first;
}

// The language value of a payload: the String of a text, the object of a
// pin, else none. Decided by the payload's kind, not by the event type: a
// program may post any object with any type.
uint32_t payloadValue(RefObject* payload) {
  if (auto* pinned = dynamic_cast<PinnedObjectRef*>(payload)) return pinned->pin.handle;
  if (auto* text = dynamic_cast<String*>(payload)) {
    WideView view = text->wideView();
    return newString(view.length, nullptr, view.text);
  }
  return 0;
}

// The record's eight words into the event fields from `at` on, and back.
void writeEventWords(uint32_t* at, const EventRecord& record) {
  const int32_t words[kEventWords] = {record.type,  record.value,  record.x,       record.y,
                                      record.width, record.height, record.keyCode, record.modifiers};
  for (uint32_t i = 0; i < kEventWords; ++i) at[i] = static_cast<uint32_t>(words[i]);
}

EventRecord readEventWords(const uint32_t* at) {
  EventRecord record;
  int32_t* words[kEventWords] = {&record.type,  &record.value,  &record.x,       &record.y,
                                 &record.width, &record.height, &record.keyCode, &record.modifiers};
  for (uint32_t i = 0; i < kEventWords; ++i) *words[i] = static_cast<int32_t>(at[i]);
  return record;
}

}  // namespace

uint32_t eventFieldsOf(ClassRecord* record) {
  EventLayout& layout = eventLayout();
  if (layout.record != record || layout.releases != vmMemoryReleases()) {
    layout = EventLayout{record, checkEventFields(record), vmMemoryReleases()};
  }
  return layout.firstField;
}

EventWaitHandler::EventWaitHandler() : NativeCallHandler(kPoolId) {
  runsOnWorker = false;
  interruptible = true;
}

void EventWaitHandler::prepareWait(WindowPeer* peer, uint32_t eventObject, int64_t timeoutMillis) {
  peer->addRef();
  peer_ = peer;
  queue_ = peer->events;
  queue_->addRef();
  eventObject_.set(eventObject);
  timeoutMillis_ = timeoutMillis;
  startTick_ = tickMillis();
  registered_ = false;
  gotEvent_ = false;
  interruptRequested_ = false;
}

bool EventWaitHandler::execute(VmThread* caller, bool, uint32_t* resultWords) {
  if (!registered_) {
    waitingThread_ = caller;
    queue_->addWaiter(this);
    registered_ = true;
  }
  // Every poll starts the call afresh (which forgets an interrupt the
  // base recorded), so the handler keeps its own.
  if (interruptRequested_) {
    interruptRequested_ = false;
    raisePending(kInterruptedException, ByteView());
    return true;
  }
  if (takeException()) return true;
  gotEvent_ = queue_->takeNext(record_);
  bool timeUp = timeoutMillis_ == 0 ||
                (timeoutMillis_ > 0 && tickMillis() - startTick_ >= static_cast<uint64_t>(timeoutMillis_));
  // A closed queue answers at once, and so does a wait that no green
  // thread can sit out.
  if (gotEvent_ || timeUp || caller == nullptr || queue_->isClosed()) {
    storeResult(resultWords);
    return true;
  }
  if (timeoutMillis_ > 0) {
    int64_t left = timeoutMillis_ - static_cast<int64_t>(tickMillis() - startTick_);
    setDeadline(caller, deadlineAfter(left > 0 ? left : 1));
  }
  return false;
}

void EventWaitHandler::storeResult(uint32_t* words) {
  words[0] = gotEvent_ ? 1 : 0;
  words[1] = 0;
  if (!gotEvent_) return;
  gotEvent_ = false;
  screenshotNoteEvent(peer_, record_);
  RefObject* payload = record_.payload;
  record_.payload = nullptr;
  uint32_t first = eventFieldsOf(ObjectRef(eventObject_.handle).classOf());
  uint32_t value = first != 0 ? payloadValue(payload) : 0;
  // The value was made before the body is taken: making it may move bodies.
  uint32_t* body = checkedObjectBody(eventObject_.handle);
  if (body != nullptr && first != 0) {
    writeEventWords(body + first, record_);
    ByteView descriptor = instanceSlotDescriptor(bodyClass(body), first - 1 + kEventWords);
    body[first + kEventWords] = referenceFits(value, descriptor) ? value : 0;
  }
  dropRefOf(payload);
}

void EventWaitHandler::cancel() {
  interruptRequested_ = true;
  if (thread != nullptr) readyParkedCall(thread, this);
}

void EventWaitHandler::recycle() {
  if (queue_ != nullptr) {
    queue_->removeWaiter(this);
    queue_->dropRef();
    queue_ = nullptr;
  }
  if (peer_ != nullptr) {
    peer_->dropRef();
    peer_ = nullptr;
  }
  dropRefOf(record_.payload);
  record_ = EventRecord{};
  eventObject_.clear();
  waitingThread_ = nullptr;
  NativeCallHandler::recycle();
}

void EventWaitHandler::eventArrived(EventQueue&) {
  if (waitingThread_ != nullptr) readyParkedCall(waitingThread_, this);
}

uint32_t nativeGetEvent(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  if (peer == nullptr) {
    raisePending(kIllegalStateException, kNoEventQueueMessage);
    return 0;
  }
  if (eventFieldsOrRaise(args[1]) == 0) return 0;
  screenshotBeforeNextEvent(peer);
  auto* handler = takeNativeCallHandler<EventWaitHandler>();
  handler->prepareWait(peer, args[1], longArgument(args + 2));
  return handler->call();
}

uint32_t nativePostEvent(uint32_t* args) {
  WindowPeer* peer = peerOf(args[0]);
  uint32_t first = eventFieldsOrRaise(args[1]);
  if (first == 0 || peer == nullptr) return 0;
  uint32_t* body = checkedObjectBody(args[1]);
  EventRecord record = readEventWords(body + first);
  uint32_t object = body[first + kEventWords];
  bool last = (record.modifiers & kPostLast) != 0;
  record.modifiers &= ~kPostLast;
  if (object != 0) record.payload = new PinnedObjectRef(object);
  if (!peer->events->put(false, record, !last)) dropRefOf(record.payload);
  return 1;
}

}  // namespace ixo
