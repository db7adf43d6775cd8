/*
 * Hands out generation-tagged ids for RefObjects and checks them on each lookup. add pops the free
 * list, or appends a slot, and builds the id from index + 1 and the slot's generation. liveSlot
 * rejects an id whose index, kind or generation disagrees with its slot. release advances the
 * generation, pushes the slot onto the free list and drops the table's reference last.
 */
#include "vm/heap/peer_table.h"

#include <cassert>

namespace ixo {

uint32_t PeerTable::add(RefObject* object, PeerKind kind) {
  // Refused before any slot is taken, so the table is unchanged.
  if (object == nullptr || kind == PeerKind::kNone) return 0;
  uint32_t index = freeHead_;
  if (index == kNoSlot) {
    // Keeps index + 1 within the 20 index bits: the last slot, index 1048574, gives low bits
    // 1048575, the mask itself.
    if (slots_.size() >= kMaxSlots) return 0;
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    // The slot's generation was advanced at release, so the new id differs from the stale one.
    freeHead_ = slots_[index].nextFree;
  }
  Slot& slot = slots_[index];
  assert(slot.object == nullptr && slot.generation >= 1 && slot.generation <= kMaxGeneration);
  slot.object = object;
  slot.kind = kind;
  slot.nextFree = kNoSlot;
  ++liveCount_;
  // For index 0 and generation 1, this gives (1 << 20) | 1 = 1048577.
  return idOf(index, slot);
}

const PeerTable::Slot* PeerTable::liveSlot(uint32_t id, PeerKind kind) const {
  // Index 0 in the id's low bits is id 0 or forged; kNone never matches a
  // live slot, so a free slot (kind kNone) never answers.
  uint32_t low = id & kIndexMask;
  if (low == 0 || low > slots_.size() || kind == PeerKind::kNone) return nullptr;
  const Slot& slot = slots_[low - 1];
  // Rebuilding the id also checks the generation: once the slot has moved to generation 2, an old
  // id with generation 1 no longer matches.
  if (slot.kind != kind || idOf(low - 1, slot) != id) return nullptr;
  assert(slot.object != nullptr);
  return &slot;
}

PeerKind PeerTable::kindOf(uint32_t id) const {
  uint32_t low = id & kIndexMask;
  if (low == 0 || low > slots_.size()) return PeerKind::kNone;
  const Slot& slot = slots_[low - 1];
  return idOf(low - 1, slot) == id ? slot.kind : PeerKind::kNone;
}

RefObject* PeerTable::find(uint32_t id, PeerKind kind) const {
  const Slot* slot = liveSlot(id, kind);
  return slot == nullptr ? nullptr : slot->object;
}

RefObject* PeerTable::acquire(uint32_t id, PeerKind kind) const {
  RefObject* object = find(id, kind);
  addRefOf(object);
  return object;
}

bool PeerTable::release(uint32_t id, PeerKind kind) {
  if (liveSlot(id, kind) == nullptr) return false;
  uint32_t index = (id & kIndexMask) - 1;
  Slot& slot = slots_[index];
  RefObject* object = slot.object;
  slot.object = nullptr;
  slot.kind = PeerKind::kNone;
  // Wraps from 2047 back to 1, never 0, keeping invariant 1.
  slot.generation = slot.generation == kMaxGeneration ? 1 : slot.generation + 1;
  slot.nextFree = freeHead_;
  freeHead_ = index;
  --liveCount_;
  // Last, so a destructor that looks ids up (or releases others) finds the
  // table whole.
  object->dropRef();
  return true;
}

void PeerTable::releaseAll() {
  for (uint32_t index = 0; index < slots_.size(); ++index) {
    Slot& slot = slots_[index];
    // The id is rebuilt from the live slot, so release's own checks pass.
    if (slot.object != nullptr) release(idOf(index, slot), slot.kind);
  }
}

bool PeerTable::consistent() const {
  if (slots_.size() > kMaxSlots) return false;
  uint32_t live = 0;
  for (const Slot& slot : slots_) {
    if (slot.generation < 1 || slot.generation > kMaxGeneration) return false;
    if ((slot.object != nullptr) != (slot.kind != PeerKind::kNone)) return false;
    if (slot.object != nullptr) ++live;
  }
  if (live != liveCount_) return false;
  std::vector<bool> seen(slots_.size());
  uint32_t free = 0;
  for (uint32_t index = freeHead_; index != kNoSlot; index = slots_[index].nextFree) {
    // seen catches a slot listed twice, which would otherwise make this walk loop forever.
    if (index >= slots_.size() || seen[index] || slots_[index].object != nullptr) return false;
    seen[index] = true;
    ++free;
  }
  return live + free == slots_.size();
}

PeerTable& peerTable() {
  static PeerTable* table = new PeerTable;
  return *table;
}

}  // namespace ixo
