#include "vm/heap/references.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/serial_port.h"
#include "platform/sockets.h"
#include "platform/wave_player.h"
#include "platform/wave_recorder.h"
#include "vm/base/core_classes.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/collector.h"
#include "vm/heap/handle_queue.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

constexpr ByteView kReferenceQueueClass = classlib::name("java/lang/ref/ReferenceQueue");

// The operations of nativeReferenceOp.
enum ReferenceOp : uint32_t {
  kRegister = 0,
  kEnqueue = 1,
  kMakeQueue = 2,
  kDestroyQueue = 3,
  kPoll = 5,
  kClear = 6,
};

struct ReferenceState {
  // The registered References, in registration order.
  std::vector<uint32_t> registered;
  // Objects waiting for their finalize call, oldest first.
  HandleQueue finalisation{false};
  // During a sweep: (referent, position in registered) of every registered
  // reference, sorted, so the references to a dying object are found
  // without a walk of the whole register.
  std::vector<std::pair<uint32_t, uint32_t>> byReferent;
};

ReferenceState& referenceState() {
  static ReferenceState state;
  return state;
}

// The body of a live instance whose class is or extends the named class
// and has at least `slots` instance slots; null otherwise.
uint32_t* instanceOf(uint32_t handle, ByteView className, uint32_t slots) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr || isArrayBody(body)) return nullptr;
  const ClassRecord* record = bodyClass(body);
  if (record->instanceSlotCount < slots) return nullptr;
  for (const ClassRecord* c = record; c != nullptr; c = c->superclass()) {
    if (sameText(c->name(), className)) return body;
  }
  return nullptr;
}

uint32_t* referenceBody(uint32_t handle) {
  return isReferenceObject(handle) ? objectBody(handle) : nullptr;
}

// The HandleQueue of a ReferenceQueue object, or null.
HandleQueue* queueOf(uint32_t queueObject) {
  uint32_t* body = instanceOf(queueObject, kReferenceQueueClass, 1);
  return body == nullptr ? nullptr : peerTable().findAs<HandleQueue>(body[1], PeerKind::kHandleQueue);
}

// Visits the marked references of the sweep's index whose referent is
// still `referent`; answers whether an unmarked one names it too.
template <typename Visit>
bool forEachReferenceTo(uint32_t referent, Visit visit) {
  ReferenceState& state = referenceState();
  auto range = std::equal_range(state.byReferent.begin(), state.byReferent.end(), std::make_pair(referent, 0u),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  bool unmarkedLeft = false;
  for (auto it = range.first; it != range.second; ++it) {
    uint32_t reference = state.registered[it->second];
    uint32_t* body = objectBody(reference);
    if (body[kReferenceReferentWord] != referent) continue;
    if (isMarked(reference)) {
      visit(reference, body);
    } else {
      unmarkedLeft = true;
    }
  }
  return unmarkedLeft;
}

void wakeWaiters(uint32_t handle) {
  if (handle != 0 && heap().hooks.wakeWaiters != nullptr) heap().hooks.wakeWaiters(handle);
}

void destroyQueue(uint32_t* queueBody) {
  peerTable().release(queueBody[1], PeerKind::kHandleQueue);
  queueBody[1] = 0;
}

// Free hook of java/lang/ref/ReferenceQueue.
void freeQueue(uint32_t handle) { destroyQueue(objectBody(handle)); }

bool soleReference(const RefObject& object) {
  EventLock& lock = refCountLock();
  lock.enter();
  bool sole = object.count() == 1;
  lock.leave();
  return sole;
}

// A peer whose language object died without a close gives back what it
// holds of the system, as its close would (each of these closes is
// idempotent, so a peer closed before is left as it is):
// - a file or pipe stream that nobody else holds. Only a FileStream itself
//   closes: its subclasses, such as the streams over the standard handles
//   (which outlive every wrapper), and the streams that a socket or a port
//   shares, stay open;
// - a socket of any kind and a serial port: every language stream made over
//   one keeps its object reachable, so nothing can reach it any more;
// - a sound device finishes, which closes it.
// Processes, registry keys and the other peers let go in their destructors.
void closeAbandonedPeer(RefObject& peer, PeerKind kind) {
  switch (kind) {
    case PeerKind::kStream:
      if (typeid(peer) == typeid(FileStream) && soleReference(peer)) static_cast<Stream&>(peer).closeOnce();
      return;
    case PeerKind::kSocket:
    case PeerKind::kServerSocket:
    case PeerKind::kDatagramSocket:
      static_cast<Socket&>(peer).close();
      return;
    case PeerKind::kSerialPort:
      static_cast<SerialPort&>(peer).close();
      return;
    case PeerKind::kSoundOutput:
      static_cast<SoundOutput&>(peer).control(WaveDevice::finishControl);
      return;
    case PeerKind::kSoundInput:
      static_cast<SoundInput&>(peer).control(WaveDevice::finishControl);
      return;
    default:
      return;
  }
}

// Free hook of the classes whose first field names a native peer: the
// field is cleared, the peer gives back what it holds of the system
// (closeAbandonedPeer), and the peer table's reference is dropped.
void dropNativePeer(uint32_t handle) {
  uint32_t* body = objectBody(handle);
  if (bodyClass(body)->instanceSlotCount == 0) return;
  uint32_t id = body[1];
  body[1] = 0;
  PeerTable& peers = peerTable();
  PeerKind kind = peers.kindOf(id);
  if (kind == PeerKind::kNone) return;
  closeAbandonedPeer(*peers.find(id, kind), kind);
  peers.release(id, kind);
}

struct HookEntry {
  ByteView className;
  FreeHook hook;
};

// java/lang/ref/Reference needs no hook of its own: the sweep takes dead
// References out of the register before anything is freed.
constexpr HookEntry kFreeHooks[] = {
    {kReferenceQueueClass, freeQueue},
    {classlib::name("ixo/sys/ResourceCache"), dropNativePeer},
    {classlib::name("ixo/sys/WeakSet"), dropNativePeer},
    {classlib::name("ixo/sys/HeapCensus_x"), dropNativePeer},
    {classlib::name("ixo/io/PlatformStream_gggghhh"), dropNativePeer},
    {classlib::name("ixo/net/SocketR"), dropNativePeer},
    {classlib::name("ixo/net/ServerSocketR"), dropNativePeer},
    {classlib::name("ixo/net/DatagramSocketR"), dropNativePeer},
    {classlib::name("ixo/sys/NativeProcess_ZZZZZYa"), dropNativePeer},
    {classlib::name("ixo/sys/RegistryKey_gggggggh"), dropNativePeer},
    {classlib::name("ixo/comm/Serial_b"), dropNativePeer},
    {classlib::name("ixo/media/SoundPlayer"), dropNativePeer},
    {classlib::name("ixo/media/SoundRecorder"), dropNativePeer},
    {classlib::name("ixo/util/zip/InflaterR"), dropNativePeer},
    {classlib::name("ixo/io/Inflateb"), dropNativePeer},
    {classlib::name("ixo/util/zip/DeflaterR"), dropNativePeer},
    {classlib::name("ixo/io/Deflateb"), dropNativePeer},
    {classlib::name("ixo/sys/NativeHandle"), dropNativePeer},
    {classlib::name("ixo/fx/Image"), dropNativePeer},
    {classlib::name("ixo/fx/Picture"), dropNativePeer},
    {classlib::name("ixo/fx/Graphics"), dropNativePeer},
    {classlib::name("ixo/fx/FontMetrics"), dropNativePeer},
    {classlib::name("ixo/fx/gui/NativeWindow_ddddee"), dropNativePeer},
    {classlib::name("ixo/fx/gui/Icons"), dropNativePeer},
    {classlib::name("ixo/fx/gui/TrayIcon"), dropNativePeer},
    {classlib::name("ixo/fx/print/PrintJob_h"), dropNativePeer},
};

uint32_t referenceOp(uint32_t object, uint32_t code) {
  switch (code) {
    case kRegister:
      if (uint32_t* body = referenceBody(object)) {
        uint32_t* referent = checkedObjectBody(body[kReferenceReferentWord]);
        if (referent != nullptr) referent[0] |= kBodyWeaklyTracked;
        referenceState().registered.push_back(object);
      }
      return object;
    case kEnqueue:
      enqueueReference(object);
      return object;
    case kMakeQueue:
      if (uint32_t* body = instanceOf(object, kReferenceQueueClass, 1)) {
        destroyQueue(body);
        auto* queue = new HandleQueue(true);
        uint32_t id = peerTable().add(queue, PeerKind::kHandleQueue);
        if (id == 0) {
          queue->dropRef();
          raisePending(kOutOfMemoryError, classlib::name("no room for a reference queue"));
        }
        objectBody(object)[1] = id;
      }
      return object;
    case kDestroyQueue:
      if (uint32_t* body = instanceOf(object, kReferenceQueueClass, 1)) destroyQueue(body);
      return object;
    case kPoll: {
      HandleQueue* queue = queueOf(object);
      uint32_t reference = queue != nullptr ? queue->take() : 0;
      if (uint32_t* body = referenceBody(reference)) body[kReferenceEnqueuedWord] = 0;
      return reference;
    }
    case kClear:
      if (uint32_t* body = referenceBody(object)) body[kReferenceReferentWord] = 0;
      return object;
    default:
      return object;
  }
}

uint32_t nativeReferenceOp(uint32_t* args) { return referenceOp(args[0], args[1]); }
uint32_t nativeNextToFinalize(uint32_t*) { return referenceState().finalisation.take(); }

constexpr NativeMethodEntry kReferenceNatives[] = {
    {0x27572b39, nativeReferenceOp, "(Ljava/lang/Object;I)Ljava/lang/Object;", kStaticNative},
    {0x42576c1b, nativeNextToFinalize, "()Ljava/lang/Object;", kStaticNative},
};

}  // namespace

bool isReferenceObject(uint32_t handle) {
  uint32_t* body = checkedObjectBody(handle);
  if (body == nullptr || isArrayBody(body)) return false;
  const ClassRecord* record = bodyClass(body);
  return (record->referenceFlags & kReferenceClass) != 0 && record->instanceSlotCount >= kReferenceSlots;
}

void enqueueReference(uint32_t reference) {
  uint32_t* body = referenceBody(reference);
  if (body == nullptr) return;
  uint32_t queueObject = body[kReferenceQueueWord];
  HandleQueue* queue = queueOf(queueObject);
  if (queue == nullptr || !queue->add(reference)) return;
  body[kReferenceEnqueuedWord] = 1;
  body[kReferenceQueueWord] = 0;
  wakeWaiters(queueObject);
}

void markFinalisationQueue() { referenceState().finalisation.mark(); }

void beginReferenceSweep() {
  ReferenceState& state = referenceState();
  state.byReferent.clear();
  for (uint32_t position = 0; position < state.registered.size(); ++position) {
    uint32_t referent = objectBody(state.registered[position])[kReferenceReferentWord];
    if (referent != 0) state.byReferent.emplace_back(referent, position);
  }
  std::sort(state.byReferent.begin(), state.byReferent.end());
}

bool clearReferencesTo(uint32_t referent, bool finalisationMode) {
  bool phantomLeft = false;
  bool unmarkedLeft = forEachReferenceTo(referent, [&](uint32_t reference, uint32_t* body) {
    if (finalisationMode && body[kReferenceKindWord] == kReferenceKindPhantom) {
      phantomLeft = true;
      return;
    }
    body[kReferenceReferentWord] = 0;
    enqueueReference(reference);
  });
  return phantomLeft || unmarkedLeft;
}

uint32_t enqueuePhantomReferencesTo(uint32_t referent) {
  uint32_t count = 0;
  forEachReferenceTo(referent, [&](uint32_t reference, uint32_t* body) {
    if (body[kReferenceKindWord] != kReferenceKindPhantom) return;
    enqueueReference(reference);
    ++count;
  });
  return count;
}

bool queueForFinalisation(uint32_t handle) {
  if (!referenceState().finalisation.add(handle)) return false;
  markObject(handle);
  wakeWaiters(coreClasses().finalizerThread);
  return true;
}

void endReferenceSweep() {
  ReferenceState& state = referenceState();
  size_t kept = 0;
  for (uint32_t reference : state.registered) {
    if (!isMarked(reference)) {
      uint32_t* body = objectBody(reference);
      body[kReferenceQueueWord] = 0;
      body[kReferenceEnqueuedWord] = 0;
      continue;
    }
    state.registered[kept++] = reference;
  }
  state.registered.resize(kept);
  state.byReferent.clear();
  state.byReferent.shrink_to_fit();
}

FreeHook freeHookFor(ByteView className) {
  for (const HookEntry& entry : kFreeHooks) {
    if (sameText(entry.className, className)) return entry.hook;
  }
  return nullptr;
}

void installReferenceHooks() { classHooks().freeHookFor = freeHookFor; }

void releaseReferences() {
  ReferenceState& state = referenceState();
  state.registered.clear();
  state.byReferent.clear();
  while (state.finalisation.take() != 0) {
  }
}

NativeRows referenceNatives() { return kReferenceNatives; }

}  // namespace ixo
