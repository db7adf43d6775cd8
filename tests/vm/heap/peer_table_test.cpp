/*
 * Tests the peer table, which maps ids to counted native objects of one PeerKind. An id packs a
 * slot index in its low kIndexBits bits and a generation above them. A lookup must match the id
 * and the kind, and releasing an id drops the table's reference. Probe counts its own
 * destructions, so each test can check exactly when objects die.
 */
#include "vm/heap/peer_table.h"

#include <gtest/gtest.h>

namespace ixo {
namespace {

// A counted object that reports its destruction.
class Probe : public RefObject {
 public:
  explicit Probe(int& destroyed) : destroyed_(destroyed) {}
  // Bumps the shared counter, so tests can count destructions without holding the object.
  ~Probe() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// The id step of one generation: generation 1 of slot 2 is kGenerationOne | 2.
constexpr uint32_t kGenerationOne = 1u << PeerTable::kIndexBits;

TEST(PeerTableTest, AnIdHoldsTheOneReferenceUntilReleased) {
  int destroyed = 0;
  PeerTable table;
  auto* probe = new Probe(destroyed);
  uint32_t id = table.add(probe, PeerKind::kStream);
  EXPECT_GT(static_cast<int32_t>(id), 0) << "ids are positive and never 0";
  EXPECT_EQ(table.find(id, PeerKind::kStream), probe);
  EXPECT_EQ(table.findAs<Probe>(id, PeerKind::kStream), probe);
  EXPECT_EQ(probe->count(), 1) << "the table took over the caller's reference";

  // acquire adds a reference that the caller must drop. find adds none.
  RefObject* acquired = table.acquire(id, PeerKind::kStream);
  EXPECT_EQ(acquired, probe);
  EXPECT_EQ(probe->count(), 2);
  acquired->dropRef();

  // The release drops the table's only reference, so the probe is destroyed here.
  EXPECT_TRUE(table.release(id, PeerKind::kStream));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(table.find(id, PeerKind::kStream), nullptr);
  EXPECT_FALSE(table.release(id, PeerKind::kStream)) << "a second release of the id";
  EXPECT_EQ(table.liveCount(), 0u);
  EXPECT_TRUE(table.consistent());
}

TEST(PeerTableTest, BadIdsAreNullPeersAndChangeNothing) {
  int destroyed = 0;
  PeerTable table;
  uint32_t first = table.add(new Probe(destroyed), PeerKind::kSocket);
  uint32_t id = table.add(new Probe(destroyed), PeerKind::kSocket);
  // The first slot given out is index 1, and a new slot starts at generation 1. The second add
  // therefore gets index 2.
  ASSERT_EQ(id, kGenerationOne | 2);
  struct Case {
    uint32_t id;
    PeerKind kind;
    const char* what;
  };
  // Each id is wrong in exactly one way: zero, kind, index, generation or sign bit. Every one must
  // be refused without touching either live peer.
  const Case cases[] = {
      {0, PeerKind::kSocket, "zero"},
      {id, PeerKind::kStream, "wrong kind"},
      {id, PeerKind::kNone, "kind none"},
      {id + 1, PeerKind::kSocket, "index never used"},
      {id & PeerTable::kIndexMask, PeerKind::kSocket, "generation 0"},
      {id + kGenerationOne, PeerKind::kSocket, "other generation"},
      {id | 0x80000000u, PeerKind::kSocket, "negative"},
      {id & ~PeerTable::kIndexMask, PeerKind::kSocket, "index 0"},
      {0xFFFFFFFFu, PeerKind::kSocket, "all bits"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.find(c.id, c.kind), nullptr) << c.what;
    EXPECT_EQ(table.acquire(c.id, c.kind), nullptr) << c.what;
    EXPECT_FALSE(table.release(c.id, c.kind)) << c.what;
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(table.liveCount(), 2u);
  EXPECT_NE(table.find(first, PeerKind::kSocket), nullptr);
  EXPECT_TRUE(table.consistent());
}

TEST(PeerTableTest, NothingToEnterGivesIdZeroAndTheCallerKeepsItsReference) {
  int destroyed = 0;
  PeerTable table;
  Probe probe(destroyed);
  // A null object or kind kNone adds nothing and returns 0. The stack-held probe keeps its own
  // reference.
  EXPECT_EQ(table.add(nullptr, PeerKind::kFile), 0u);
  EXPECT_EQ(table.add(&probe, PeerKind::kNone), 0u);
  EXPECT_EQ(probe.count(), 1);
  EXPECT_EQ(table.liveCount(), 0u);
}

TEST(PeerTableTest, AReusedSlotAnswersOnlyToItsNewId) {
  int destroyed = 0;
  PeerTable table;
  uint32_t old = table.add(new Probe(destroyed), PeerKind::kWindow);
  ASSERT_TRUE(table.release(old, PeerKind::kWindow));
  auto* next = new Probe(destroyed);
  uint32_t id = table.add(next, PeerKind::kWindow);
  // The freed slot is reused under a new generation, so old and id share the index bits but differ
  // above kIndexBits.
  EXPECT_EQ(id & PeerTable::kIndexMask, old & PeerTable::kIndexMask) << "the freed slot is used again";
  EXPECT_NE(id, old);
  EXPECT_EQ(table.find(old, PeerKind::kWindow), nullptr) << "the stale id must not reach the new object";
  EXPECT_FALSE(table.release(old, PeerKind::kWindow));
  EXPECT_EQ(table.find(id, PeerKind::kWindow), next);
}

TEST(PeerTableTest, GenerationsComeRoundWithoutEverGivingZero) {
  int destroyed = 0;
  PeerTable table;
  uint32_t first = table.add(new Probe(destroyed), PeerKind::kImage);
  uint32_t id = first;
  // kMaxGeneration release-and-add rounds run slot 1 through its generations. The generation part
  // is never 0 and the sign bit stays clear.
  for (uint32_t round = 0; round < PeerTable::kMaxGeneration; ++round) {
    ASSERT_TRUE(table.release(id, PeerKind::kImage));
    id = table.add(new Probe(destroyed), PeerKind::kImage);
    ASSERT_NE(id >> PeerTable::kIndexBits, 0u) << round;
    ASSERT_GT(static_cast<int32_t>(id), 0) << round;
  }
  EXPECT_EQ(id, first) << "after every generation the slot's first id comes back";
  EXPECT_TRUE(table.consistent());
}

TEST(PeerTableTest, TearDownReleasesEveryLivePeerOnce) {
  int destroyed = 0;
  {
    PeerTable table;
    uint32_t ids[4];
    for (uint32_t& id : ids) id = table.add(new Probe(destroyed), PeerKind::kProcess);
    // Slot 1 is freed here, which destroys one probe, and the next add reuses it. releaseAll then
    // destroys the four live peers, making 5 in all.
    table.release(ids[1], PeerKind::kProcess);
    table.add(new Probe(destroyed), PeerKind::kRegistryKey);
    EXPECT_TRUE(table.consistent());
    table.releaseAll();
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(table.liveCount(), 0u);
    EXPECT_TRUE(table.consistent());
    // Added after releaseAll, this probe is destroyed by the table's destructor.
    table.add(new Probe(destroyed), PeerKind::kFont);
  }
  EXPECT_EQ(destroyed, 6) << "the table's destruction releases what is left";
}

}  // namespace
}  // namespace ixo
