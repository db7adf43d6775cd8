// The peer table: every platform object handed to the language side
// (streams, sockets, processes, registry keys, files, images, windows,
// graphics contexts) is named there by a 32-bit peer id, never by its
// address, which does not fit a language word on this machine. A language
// object keeps the id of its peer in field 1.
//
// The id is what the language side can hand back, so it is untrusted: a
// native looks it up with the kind it expects, and a zero, stale (released),
// forged or wrongly typed id answers null, exactly like a null peer. Nothing
// behind such an id is ever dereferenced.
//
// Ids: bits 0-19 the slot index + 1, bits 20-30 the slot's generation
// (1 to 2047), bit 31 clear. So an id is positive and never 0, and a slot
// that is released and used again answers to a new id; the old one stays
// stale until the generation has come round 2047 times.
//
// Invariants (consistent() checks them all; add and find assert
// the cheap ones in debug builds):
//   1. Every slot's generation is 1 .. kMaxGeneration.
//   2. A slot is live exactly when its object is not null, and a live slot
//      has a kind other than kNone. The table owns one reference of each
//      live slot's object: the one the registering caller handed over.
//   3. The free slots form one list through nextFree, starting at
//      freeHead (kNoSlot ends it), each free slot on it once; liveCount +
//      the list's length = the slot count.
//   4. The slot count never exceeds kMaxSlots.
//
// Runs under the VmLock, like every native: that one lock serialises the
// table. A looked-up object is borrowed: it stays valid while the caller
// holds the VmLock and does not release the id. Work that outlives that
// (a blocking call on a worker thread) takes a reference with acquire.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ref_object.h"

namespace ixo {

// What a peer is. A lookup names the kind it expects; each kind's natives
// know the C++ class that goes with it.
enum class PeerKind : uint8_t {
  kNone = 0,
  kStream,
  kSocket,
  kServerSocket,
  kProcess,
  kRegistryKey,
  kFile,
  kZipArchive,
  kInflater,
  kDeflater,
  kSerialPort,
  // Sound devices by direction: a WavePlayer, a WaveRecorder.
  kSoundOutput,
  kSoundInput,
  kImage,
  kWindow,
  kGraphicsContext,
  kFont,
  kLibrary,
  // A ReferenceQueue's queue of References.
  kHandleQueue,
  // The tables behind ixo/sys/ResourceCache and ixo/sys/WeakSet.
  kResourceCache,
  kWeakSet,
  // The object census of an ixo/sys/HeapCensus_x.
  kObjectCensus,
  // A datagram socket; stream sockets are kSocket, listening ones
  // kServerSocket.
  kDatagramSocket,
  // The handle of a text-input box over a window.
  kTextInput,
  // One opening of the clipboard.
  kClipboard,
  // A window's large and small icons (an IconPair), and a window's tray
  // icon (a TrayIconHandle).
  kIcons,
  kTrayIcon,
  // A print job of the class library's print class.
  kPrintJob,
};

class PeerTable {
 public:
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  // Index + 1 must fit the index bits.
  static constexpr uint32_t kMaxSlots = kIndexMask;
  static constexpr uint32_t kMaxGeneration = 0x7FF;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

  PeerTable() = default;
  PeerTable(const PeerTable&) = delete;
  PeerTable& operator=(const PeerTable&) = delete;
  // Drops the reference of every live peer.
  ~PeerTable() { releaseAll(); }

  // Enters the object under the kind and answers its new id; the table
  // takes over the caller's reference. 0 for a null object or kind kNone,
  // or when the table is full; the caller then keeps its reference.
  uint32_t add(RefObject* object, PeerKind kind);
  // The object behind the id when the id is live and of the kind; null
  // otherwise. Borrowed (see above).
  RefObject* find(uint32_t id, PeerKind kind) const;
  template <typename T>
  T* findAs(uint32_t id, PeerKind kind) const {
    return static_cast<T*>(find(id, kind));
  }
  // find, with a new reference for the caller (who drops it).
  RefObject* acquire(uint32_t id, PeerKind kind) const;
  // Forgets the id and drops the table's reference (which may destroy the
  // object). False, and nothing changes, when find would answer null.
  bool release(uint32_t id, PeerKind kind);
  // The kind of a live id; kNone for every other number.
  PeerKind kindOf(uint32_t id) const;
  // Releases every live peer (the machine's tear-down).
  void releaseAll();

  uint32_t liveCount() const { return liveCount_; }
  // Whether every invariant above holds (a walk of the whole table).
  bool consistent() const;

 private:
  struct Slot {
    RefObject* object = nullptr;
    PeerKind kind = PeerKind::kNone;
    uint16_t generation = 1;
    uint32_t nextFree = kNoSlot;
  };

  // The slot a well-formed, live id of the kind names; null otherwise.
  const Slot* liveSlot(uint32_t id, PeerKind kind) const;
  static uint32_t idOf(uint32_t index, const Slot& slot) {
    return (uint32_t{slot.generation} << kIndexBits) | (index + 1);
  }

  std::vector<Slot> slots_;
  uint32_t freeHead_ = kNoSlot;
  uint32_t liveCount_ = 0;
};

// The process's peer table. Built on first use and never destroyed: the
// machine's tear-down releases its peers (releaseAll) before the entry
// returns, and destructors that run at exit may still look ids up.
PeerTable& peerTable();

}  // namespace ixo
