#include "platform/tracked_ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "thread_test_support.h"

namespace ixo {
namespace {

// A counted object with two tracked references of its own (enough to hold
// two others), which reports its destruction.
class Node : public RefObject {
 public:
  explicit Node(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
  ~Node() override { ++destroyed_; }

  TrackedRef left;
  TrackedRef right;

 private:
  std::atomic<int>& destroyed_;
};

class TrackedRefTest : public ::testing::Test {
 protected:
  Node* make() { return new Node(destroyed); }
  // holder.left holds target, and target.right holds holder.
  static void link(Node* holder, Node* target) { TrackedRef::pair(holder->left, holder, target->right, target); }

  std::atomic<int> destroyed{0};
};

TEST_F(TrackedRefTest, AMutualPairWithNothingElseGoesInOneRound) {
  Node* port = make();
  Node* stream = make();
  link(port, stream);
  EXPECT_EQ(port->count(), 2);
  EXPECT_EQ(stream->count(), 2);
  port->dropRef();
  stream->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 2);
}

TEST_F(TrackedRefTest, AnOutsideReferenceKeepsThePairUntilDropped) {
  Node* port = make();
  Node* stream = make();
  link(port, stream);
  stream->dropRef();
  collectCyclesOnce();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 0);
  // The pair still works: the port's reference gives its stream.
  RefObject* held = port->left.get();
  EXPECT_EQ(held, stream);
  dropRefOf(held);
  port->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 2);
}

TEST_F(TrackedRefTest, ARootKeepsEverythingItsPartnerLinksReach) {
  // a holds b, b holds c; only a is held from outside.
  Node* a = make();
  Node* b = make();
  Node* c = make();
  link(a, b);
  link(b, c);
  b->dropRef();
  c->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 0);
  a->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 3);
}

TEST_F(TrackedRefTest, ATargetOnlyTrackedReferencesHoldGoesWhateverHoldsThem) {
  // The holder is reachable (it is the test's own), yet its unpartnered
  // reference is the target's only count.
  TrackedRef holder;
  Node* target = make();
  holder.hold(target);
  RefObject* outside = holder.get();
  target->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 0);
  dropRefOf(outside);
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(holder.get(), nullptr);
}

TEST_F(TrackedRefTest, AnUnpartneredReferenceDropsItsTargetWhenItGoes) {
  Node* target = make();
  {
    TrackedRef holder;
    holder.hold(target);
    EXPECT_EQ(target->count(), 2);
  }
  EXPECT_EQ(target->count(), 1);
  target->dropRef();
  EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(TrackedRefTest, TheDaemonCollectsWithinAboutASecond) {
  Node* port = make();
  Node* stream = make();
  link(port, stream);
  port->dropRef();
  stream->dropRef();
  EXPECT_TRUE(eventually([this] { return destroyed.load() == 2; }));
}

// Counts that move on other threads while rounds run must never let a held
// pair go: every count of a tracked object changes under refCountLock, which
// a round holds while it looks.
TEST_F(TrackedRefTest, RoundsNeverTakeAPairThatIsHeldWhileCountsMove) {
  Node* port = make();
  Node* stream = make();
  link(port, stream);
  stream->dropRef();
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      RefObject* held = port->left.get();
      held->addRef();
      held->dropRef();
      RefObject* back = stream->right.get();
      dropRefOf(back);
      dropRefOf(held);
    }
  });
  for (int round = 0; round < 200; ++round) collectCyclesOnce();
  stop = true;
  churn.join();
  EXPECT_EQ(destroyed.load(), 0);
  port->dropRef();
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 2);
}

}  // namespace
}  // namespace ixo
