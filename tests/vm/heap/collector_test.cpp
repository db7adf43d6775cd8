#include "vm/heap/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../machine_fixture.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/handle_queue.h"
#include "vm/heap/heap.h"
#include "vm/heap/object_tables.h"
#include "vm/heap/peer_table.h"
#include "vm/heap/references.h"
#include "vm/threads/vm_thread.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::MachineTest;
using classtest::view;

// A core library of its own (the reference classes with the slots the
// collector reads) and the programs whose objects and frames it must keep.
// Frames.garbage makes its nodes in a frame of its own, so no stale word of
// the caller's frame keeps one; allocating it again after a collection
// hands out every freed handle, so a lost object would read back wrong.
std::vector<std::pair<std::string, std::string>> javaSources() {
  return {
      {"Object.java", "package java.lang; public class Object { public Object() {} protected void finalize() {} }"},
      {"String.java", "package java.lang; public final class String { private char[] value; private int interned; }"},
      {"Throwable.java",
       "package java.lang; public class Throwable { private String message; private String stackTrace; }"},
      {"Reference.java",
       "package java.lang.ref;\n"
       "public class Reference {\n"
       "  ReferenceQueue queue; Object referent; int kind; int enqueued;\n"
       "  public Reference(Object referent, ReferenceQueue queue, int kind) {\n"
       "    this.referent = referent; this.queue = queue; this.kind = kind; referenceOp_aaaaZg(this, 0);\n"
       "  }\n"
       "  static native Object referenceOp_aaaaZg(Object object, int op);\n"
       "}\n"},
      {"ReferenceQueue.java",
       "package java.lang.ref;\n"
       "public class ReferenceQueue {\n"
       "  private int queue;\n"
       "  public ReferenceQueue() { Reference.referenceOp_aaaaZg(this, 2); }\n"
       "}\n"},
      {"Native.java",
       "package ixo.test;\n"
       "public class Native {\n"
       "  public static native void gc();\n"
       "  public static native void callBack();\n"
       "}\n"},
      {"Node.java",
       "package gc;\n"
       "public class Node {\n"
       "  public Node next; public int value;\n"
       "  public Node(Node next, int value) { this.next = next; this.value = value; }\n"
       "}\n"},
      {"Fin.java", "package gc; public class Fin { Object held; protected void finalize() {} }"},
      {"Roots.java", "package gc; public class Roots { static int word; static void hold(int h) { word = h; } }"},
      {"Refs.java",
       "package gc;\n"
       "import java.lang.ref.*;\n"
       "public class Refs {\n"
       "  static Reference make(Object referent, ReferenceQueue queue, int kind) {\n"
       "    return new Reference(referent, queue, kind);\n"
       "  }\n"
       "  static ReferenceQueue queue() { return new ReferenceQueue(); }\n"
       "}\n"},
      {"Init.java",
       "package gc;\n"
       "import ixo.test.Native;\n"
       "class Init {\n"
       "  static int result;\n"
       "  static {\n"
       "    Frames.garbage(20);\n"
       "    Node n = new Node(new Node(null, 5), 42);\n"
       "    Native.gc();\n"
       "    Frames.garbage(60);\n"
       "    result = n.value + n.next.value;\n"
       "  }\n"
       "}\n"},
      {"Frames.java",
       "package gc;\n"
       "import ixo.test.Native;\n"
       "public class Frames {\n"
       "  static void garbage(int n) { for (int i = 0; i < n; i++) new Node(null, -1); }\n"
       "  static Node list(int n) {\n"
       "    Node head = null;\n"
       "    for (int i = 0; i < n; i++) { garbage(1); head = new Node(head, i); }\n"
       "    return head;\n"
       "  }\n"
       "  static int local() {\n"
       "    garbage(20);\n"
       "    Node n = new Node(new Node(null, 5), 42);\n"
       "    Native.gc();\n"
       "    garbage(60);\n"
       "    return n.value + n.next.value;\n"
       "  }\n"
       "  static int initialiser() {\n"
       "    Node outer = new Node(null, 11);\n"
       "    return Init.result * 100 + outer.value;\n"
       "  }\n"
       "  static int callBack() {\n"
       "    garbage(20);\n"
       "    Node n = new Node(new Node(null, 5), 42);\n"
       "    Native.callBack();\n"
       "    garbage(60);\n"
       "    return n.value + n.next.value;\n"
       "  }\n"
       "  static void gcFromJava() { garbage(20); Native.gc(); }\n"
       "}\n"},
  };
}

// What the Java side's collections saw.
struct JavaCollections {
  int count = 0;
  bool allConsistent = true;
};
JavaCollections javaCollections;

uint32_t nativeGc(uint32_t*) {
  collectGarbage();
  ++javaCollections.count;
  javaCollections.allConsistent = javaCollections.allConsistent && heapConsistent();
  return 0;
}

// A native that calls back into Java directly, as a native running on a
// green thread would.
uint32_t nativeCallBack(uint32_t*) {
  ClassRecord* owner = findClass(view("gc/Frames"), 0);
  const MethodRecord* method = owner == nullptr ? nullptr : findMethod(owner, "gcFromJava", "()V", nullptr);
  if (method != nullptr) invokeMethod(owner, const_cast<MethodRecord*>(method), nullptr, 0);
  return 0;
}

// The exported native of that name, from the group's rows.
NativeFunction exported(NativeRows rows, const char* className, const char* name, const char* descriptor) {
  uint32_t key = nativeKey(view(className), view(name), view(descriptor));
  for (const NativeMethodEntry& row : rows) {
    if (row.key == key) return row.function;
  }
  ADD_FAILURE() << "no native " << className << "." << name;
  return nullptr;
}

// The operations of the reference native.
enum ReferenceOp : uint32_t { kRegister = 0, kEnqueue = 1, kMakeQueue = 2, kDestroyQueue = 3, kPoll = 5, kClear = 6 };

// Node's slots as body words.
constexpr uint32_t kNextWord = 1;
constexpr uint32_t kValueWord = 2;

class CollectorTest : public MachineTest {
 protected:
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(javaSources(), "-bootclasspath /nonexistent"); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    natives_ = {{nativeKey(view("ixo/test/Native"), view("gc"), view("()V")), nativeGc, "()V", kStaticNative},
                {nativeKey(view("ixo/test/Native"), view("callBack"), view("()V")), nativeCallBack, "()V",
                 kStaticNative}};
    for (const NativeMethodEntry& row : referenceNatives()) natives_.push_back(row);
    setUpMachine(NativeRows(natives_));
    installCollector();
    // The environment's debug switch is for whole runs; each test here
    // says itself whether every allocation collects.
    heap().collectOnEveryAllocation = false;
    // Before any class loads, so ReferenceQueue gets its free hook.
    installReferenceHooks();
    savedChainHead_ = collectorState().chainHead;
    javaCollections = JavaCollections{};
    referenceOp_ = exported(referenceNatives(), "java/lang/ref/Reference", "referenceOp_aaaaZg",
                            "(Ljava/lang/Object;I)Ljava/lang/Object;");
    nextToFinalize_ = exported(referenceNatives(), "ixo/sys/FinalizerThread", "nextT_m",
                               "()Ljava/lang/Object;");
  }

  void TearDown() override {
    heap().collectOnEveryAllocation = false;
    heap().hardCollection = false;
    collectorState().chainHead = savedChainHead_;
    if (madeThread_) releaseThreadContexts();
    // The native queues of ReferenceQueues still alive.
    peerTable().releaseAll();
    MachineTest::TearDown();
  }

  // Runs the static method with the argument words; the first result word.
  uint32_t call(const char* className, const char* name, const char* descriptor, std::vector<uint32_t> args = {}) {
    ClassRecord* owner = findClass(view(className), 0);
    const MethodRecord* method = owner == nullptr ? nullptr : findMethod(owner, name, descriptor, nullptr);
    EXPECT_NE(method, nullptr) << className << "." << name;
    if (method == nullptr) return 0;
    uint32_t result = 0;
    interpret(owner, const_cast<MethodRecord*>(method), args.data(), static_cast<uint32_t>(args.size()), &result);
    EXPECT_FALSE(exceptionPending()) << pendingFailure().className;
    return result;
  }

  static uint32_t newObject(const char* className) {
    uint32_t handle = newInstance(findClass(view(className), 0));
    EXPECT_NE(handle, 0u) << className;
    return handle;
  }
  static uint32_t newNode(uint32_t next, int32_t value) {
    uint32_t node = newObject("gc/Node");
    objectBody(node)[kNextWord] = next;
    objectBody(node)[kValueWord] = static_cast<uint32_t>(value);
    return node;
  }
  static uint32_t rooted(uint32_t handle) {
    EXPECT_TRUE(pushNativeRoot(handle));
    return handle;
  }

  uint32_t referenceOp(uint32_t object, uint32_t op) {
    uint32_t args[2] = {object, op};
    return referenceOp_(args);
  }
  uint32_t nextToFinalize() { return nextToFinalize_(nullptr); }
  uint32_t newQueue() { return call("gc/Refs", "queue", "()Ljava/lang/ref/ReferenceQueue;"); }
  uint32_t newReference(uint32_t referent, uint32_t queue, uint32_t kind) {
    return call("gc/Refs", "make", "(Ljava/lang/Object;Ljava/lang/ref/ReferenceQueue;I)Ljava/lang/ref/Reference;",
                {referent, queue, kind});
  }

  // One collection, after which the handle table must be whole and the
  // live bodies packed from the heap's base.
  static void collect() {
    collectGarbage();
    EXPECT_TRUE(heapConsistent());
    EXPECT_TRUE(bodiesPacked());
  }

  static uint32_t bodyBytes(uint32_t handle) {
    uint32_t* body = objectBody(handle);
    if (!isArrayBody(body)) return instanceSize(bodyClass(body));
    return static_cast<uint32_t>(arraySize(arrayHeader(body)->typeCode, arrayHeader(body)->length));
  }
  // Whether the live bodies lie back to back from offset 0 up to usedSize.
  static bool bodiesPacked() {
    std::vector<uint32_t> live = handlesWhere(true);
    std::sort(live.begin(), live.end(),
              [](uint32_t a, uint32_t b) { return handleEntry(a).body < handleEntry(b).body; });
    uint32_t end = 0;
    for (uint32_t handle : live) {
      if (handleEntry(handle).body != end) return false;
      end += bodyBytes(handle);
    }
    return end == heap().usedSize;
  }
  // The handles in range that are live (or free), ascending.
  static std::vector<uint32_t> handlesWhere(bool live) {
    std::vector<uint32_t> handles;
    for (uint32_t handle = kFirstHandle; handleInRange(handle); ++handle) {
      if (isLiveHandle(handle) == live) handles.push_back(handle);
    }
    return handles;
  }
  static bool considered(uint32_t handle) { return (objectBody(handle)[0] & kBodyConsidered) != 0; }
  static uint32_t word(uint32_t handle, uint32_t index) { return objectBody(handle)[index]; }

  static inline std::unique_ptr<CompiledJava> java;
  // Set by a test that made a green thread's context.
  bool madeThread_ = false;

 private:
  std::vector<NativeMethodEntry> natives_;
  NativeFunction referenceOp_ = nullptr;
  NativeFunction nextToFinalize_ = nullptr;
  uint32_t savedChainHead_ = 0;
};

// ---- Reclaiming and compacting ----

// A list built by Java code with a garbage node before every kept one: the
// kept nodes keep their handles and fields while their bodies slide down,
// everything else goes, and the freed handles come back lowest first.
TEST_F(CollectorTest, KeepsWhatARootReachesFreesTheRestAndPacksTheBodies) {
  rooted(call("gc/Frames", "list", "(I)Lgc/Node;", {1}));
  collect();
  std::vector<uint32_t> before = handlesWhere(true);

  uint32_t head = rooted(call("gc/Frames", "list", "(I)Lgc/Node;", {30}));
  std::vector<uint32_t> kept;
  for (uint32_t node = head; node != 0; node = word(node, kNextWord)) kept.push_back(node);
  ASSERT_EQ(kept.size(), 30u);
  std::vector<uint32_t> made = handlesWhere(true);
  uint32_t usedBefore = heap().usedSize;
  collect();

  std::vector<uint32_t> expected = before;
  expected.insert(expected.end(), kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(handlesWhere(true), expected) << "the garbage nodes and nothing else went";
  EXPECT_GE(made.size() - expected.size(), 30u);
  EXPECT_LE(heap().usedSize + 30 * instanceSize(findClass(view("gc/Node"), 0)), usedBefore);
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(word(kept[i], kValueWord), 29 - i);
    EXPECT_EQ(word(kept[i], kNextWord), i + 1 < kept.size() ? kept[i + 1] : 0u);
  }

  std::vector<uint32_t> freed = handlesWhere(false);
  ASSERT_FALSE(freed.empty());
  uint32_t handleCount = heap().handleCount;
  for (uint32_t handle : freed) EXPECT_EQ(rooted(newArray(kTypeInt, 1)), handle);
  EXPECT_EQ(newArray(kTypeInt, 1), kFirstHandle + handleCount) << "then a new handle";
}

// Statics are scanned conservatively, instance fields by the reference map.
TEST_F(CollectorTest, AnIntStaticHoldingAHandleKeepsItsObjectAnIntFieldDoesNot) {
  uint32_t viaStatic = newNode(newNode(0, 7), 8);
  uint32_t viaField = newNode(0, 9);
  call("gc/Roots", "hold", "(I)V", {viaStatic});
  rooted(newNode(0, static_cast<int32_t>(viaField)));
  collect();
  ASSERT_TRUE(isLiveHandle(viaStatic));
  EXPECT_EQ(word(viaStatic, kValueWord), 8u);
  EXPECT_EQ(word(word(viaStatic, kNextWord), kValueWord), 7u);
  EXPECT_FALSE(isLiveHandle(viaField));

  call("gc/Roots", "hold", "(I)V", {0});
  collect();
  EXPECT_FALSE(isLiveHandle(viaStatic));
}

// ---- Finalisation ----

// finalize runs once: the object and what it reaches survive the
// collection that queues it, and the queue keeps it until it is taken; a
// finalizer that keeps it alive for a while does not get it back again.
// An object without finalize goes at once.
TEST_F(CollectorTest, AnObjectWithFinalizeIsQueuedOnceAndFreedWhenDroppedAgain) {
  uint32_t plain = newNode(0, 1);
  uint32_t object = newObject("gc/Fin");
  uint32_t held = newNode(0, 5);
  objectBody(object)[1] = held;
  collect();
  EXPECT_FALSE(isLiveHandle(plain));
  ASSERT_TRUE(isLiveHandle(object));
  EXPECT_TRUE(considered(object));
  ASSERT_TRUE(isLiveHandle(held));
  EXPECT_EQ(word(held, kValueWord), 5u);
  collect();
  ASSERT_TRUE(isLiveHandle(object)) << "the finalisation queue is a root";
  EXPECT_EQ(nextToFinalize(), object);
  EXPECT_EQ(nextToFinalize(), 0u) << "queued once";

  rooted(object);  // what a finalizer that stores `this` does
  collect();
  EXPECT_TRUE(isLiveHandle(object));
  popNativeRoot();
  collect();
  EXPECT_FALSE(isLiveHandle(object));
  EXPECT_FALSE(isLiveHandle(held));
  EXPECT_EQ(nextToFinalize(), 0u);
}

// ---- References ----

TEST_F(CollectorTest, EachReferenceKindSettlesItsReferentAsItsRuleSays) {
  struct Case {
    const char* name;
    uint32_t kind;
    bool hard;
    bool referentRooted;
    bool referentLives;
    bool cleared;
    bool enqueued;
  };
  const Case cases[] = {
      {"weak, referent unreachable", 1, false, false, false, true, true},
      {"weak, referent rooted", 1, false, true, true, false, false},
      {"weak, hard collection, referent rooted", 1, true, true, true, false, false},
      {"any other kind acts as weak", 7, false, false, false, true, true},
      {"soft, normal collection", 0, false, false, true, false, false},
      {"soft, hard collection", 0, true, false, false, true, true},
      {"phantom, referent unreachable", 2, false, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t queue = rooted(newQueue());
    uint32_t referent = newNode(0, 3);
    if (c.referentRooted) rooted(referent);
    uint32_t reference = rooted(newReference(referent, queue, c.kind));
    heap().hardCollection = c.hard;
    collect();
    EXPECT_FALSE(heap().hardCollection) << "a collection ends the hard request";
    EXPECT_EQ(isLiveHandle(referent), c.referentLives);
    EXPECT_EQ(word(reference, kReferenceReferentWord), c.cleared ? 0u : referent);
    EXPECT_EQ(word(reference, kReferenceEnqueuedWord), c.enqueued ? 1u : 0u);
    EXPECT_EQ(referenceOp(queue, kPoll), c.enqueued ? reference : 0u);
    EXPECT_EQ(word(reference, kReferenceEnqueuedWord), 0u) << "poll takes the flag off";
    EXPECT_EQ(referenceOp(queue, kPoll), 0u);
    heap().nativeRoots.top = 0;
  }
}

TEST_F(CollectorTest, APhantomReferentLivesUntilItsReferenceIsCleared) {
  uint32_t queue = rooted(newQueue());
  uint32_t referent = newNode(0, 3);
  uint32_t reference = rooted(newReference(referent, queue, 2));
  collect();
  EXPECT_EQ(referenceOp(queue, kPoll), reference);
  collect();
  ASSERT_TRUE(isLiveHandle(referent));
  EXPECT_EQ(word(referent, kValueWord), 3u);
  EXPECT_EQ(referenceOp(queue, kPoll), 0u) << "enqueued once";
  EXPECT_EQ(referenceOp(reference, kClear), reference);
  EXPECT_EQ(word(reference, kReferenceReferentWord), 0u);
  collect();
  EXPECT_FALSE(isLiveHandle(referent));
}

TEST_F(CollectorTest, AReferenceIsEnqueuedOnceAndPolledInEnqueueOrder) {
  uint32_t queue = rooted(newQueue());
  uint32_t first = rooted(newReference(rooted(newNode(0, 1)), queue, 1));
  uint32_t second = rooted(newReference(rooted(newNode(0, 2)), queue, 1));
  for (uint32_t reference : {second, first, second}) EXPECT_EQ(referenceOp(reference, kEnqueue), reference);
  EXPECT_EQ(word(first, kReferenceEnqueuedWord), 1u);
  EXPECT_EQ(referenceOp(queue, kPoll), second);
  EXPECT_EQ(referenceOp(queue, kPoll), first);
  EXPECT_EQ(referenceOp(queue, kPoll), 0u);
}

// An enqueued reference that nothing else holds is kept by its queue; a
// reference that died with its referent is never enqueued.
TEST_F(CollectorTest, AQueueKeepsItsReferencesAliveAndADeadReferenceIsNeverEnqueued) {
  uint32_t queue = rooted(newQueue());
  uint32_t dropped = newReference(newNode(0, 1), queue, 1);
  uint32_t kept = rooted(newReference(newNode(0, 2), queue, 1));
  collect();
  EXPECT_FALSE(isLiveHandle(dropped));
  popNativeRoot();
  collect();
  ASSERT_TRUE(isLiveHandle(kept));
  EXPECT_EQ(referenceOp(queue, kPoll), kept);
  EXPECT_EQ(referenceOp(queue, kPoll), 0u);
}

// A Reference's queue is an ordinary field: only the referent is weak.
TEST_F(CollectorTest, AReferenceKeepsItsQueueAlive) {
  uint32_t queue = newQueue();
  uint32_t reference = rooted(newReference(newNode(0, 1), queue, 1));
  collect();
  ASSERT_TRUE(isLiveHandle(queue));
  EXPECT_EQ(referenceOp(queue, kPoll), reference);
}

TEST_F(CollectorTest, ADeadQueueGivesItsNativeQueueBack) {
  uint32_t queue = newQueue();
  uint32_t id = word(queue, 1);
  ASSERT_NE(peerTable().findAs<HandleQueue>(id, PeerKind::kHandleQueue), nullptr);
  collect();
  EXPECT_FALSE(isLiveHandle(queue));
  EXPECT_EQ(peerTable().findAs<HandleQueue>(id, PeerKind::kHandleQueue), nullptr);
}

// A reference that only an object awaiting finalisation holds survives
// with it, so it must still be cleared when its referent dies later.
TEST_F(CollectorTest, AReferenceKeptByAnObjectAwaitingFinalisationIsStillCleared) {
  uint32_t referent = rooted(newNode(0, 1));
  uint32_t object = newObject("gc/Fin");
  uint32_t reference = newReference(referent, 0, 1);
  objectBody(object)[1] = reference;
  collect();
  ASSERT_TRUE(isLiveHandle(reference));
  popNativeRoot();
  collect();
  EXPECT_FALSE(isLiveHandle(referent));
  EXPECT_EQ(word(reference, kReferenceReferentWord), 0u) << "the reference names a freed handle";
}

// The same for a weak list: a member that only an object awaiting
// finalisation holds has not died and stays a member.
TEST_F(CollectorTest, AWeakListKeepsAMemberThatFinalisationKeepsAlive) {
  PinnedHandles list(false);
  uint32_t object = newObject("gc/Fin");
  uint32_t held = newNode(0, 5);
  objectBody(object)[1] = held;
  ASSERT_TRUE(list.add(held));
  collect();
  ASSERT_TRUE(isLiveHandle(held));
  EXPECT_EQ(list.indexOf(held), 0);
}

// ---- Natives given what they do not expect ----

TEST_F(CollectorTest, ChainingWritesNothingIntoAnObjectWithoutAFirstField) {
  NativeFunction chain = exported(collectorNatives(), "java/lang/ClassLoader",
                                  "chainObject_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbccccc",
                                  "(Ljava/lang/Object;)V");
  uint32_t array = rooted(newArray(kTypeInt, 3));
  uint32_t fieldless = rooted(newObject("java/lang/Object"));
  rooted(newNode(0, 4));  // the neighbour a write past the fieldless body would hit
  uint32_t freed = newNode(0, 5);
  collect();
  ASSERT_FALSE(isLiveHandle(freed));
  uint32_t head = collectorState().chainHead;
  for (uint32_t receiver : {array, fieldless, freed, 0u}) {
    SCOPED_TRACE(receiver);
    std::string heapBefore(heap().base, heap().usedSize);
    uint32_t args[1] = {receiver};
    chain(args);
    EXPECT_EQ(std::string(heap().base, heap().usedSize), heapBefore);
    EXPECT_EQ(collectorState().chainHead, head);
  }

  uint32_t first = newNode(0, 1);
  uint32_t second = newNode(0, 2);
  for (uint32_t node : {first, second}) {
    uint32_t args[1] = {node};
    chain(args);
  }
  EXPECT_EQ(collectorState().chainHead, second);
  EXPECT_EQ(word(second, kNextWord), first);
  EXPECT_EQ(word(first, kNextWord), head);
}

TEST_F(CollectorTest, TheReferenceNativeIgnoresReceiversItDoesNotFit) {
  // The plain object's second word, where a Reference keeps its referent,
  // names an object that dies below: a registration that took the plain
  // object for a Reference would clear it.
  uint32_t dying = newNode(0, 9);
  uint32_t array = rooted(newArray(kTypeInt, 4));
  uint32_t node = rooted(newNode(0, static_cast<int32_t>(dying)));
  uint32_t queue = rooted(newQueue());
  uint32_t referent = rooted(newNode(0, 7));
  uint32_t reference = rooted(newReference(referent, queue, 1));
  rooted(dying);
  uint32_t freed = newNode(0, 8);
  collect();
  ASSERT_FALSE(isLiveHandle(freed));

  struct Case {
    uint32_t receiver;
    std::vector<uint32_t> ops;
  };
  const Case cases[] = {
      {0, {kRegister, kEnqueue, kMakeQueue, kDestroyQueue, kPoll, kClear, 4, 99}},
      {freed, {kRegister, kEnqueue, kMakeQueue, kDestroyQueue, kPoll, kClear, 4}},
      {array, {kRegister, kEnqueue, kMakeQueue, kDestroyQueue, kPoll, kClear, 4}},
      {node, {kRegister, kEnqueue, kMakeQueue, kDestroyQueue, kPoll, kClear, 4}},
      {reference, {kMakeQueue, kDestroyQueue, kPoll, 4}},
      {queue, {kRegister, kEnqueue, kClear}},
  };
  for (const Case& c : cases) {
    for (uint32_t op : c.ops) {
      SCOPED_TRACE("receiver " + std::to_string(c.receiver) + " op " + std::to_string(op));
      std::string heapBefore(heap().base, heap().usedSize);
      EXPECT_EQ(referenceOp(c.receiver, op), op == kPoll ? 0u : c.receiver);
      EXPECT_EQ(std::string(heap().base, heap().usedSize), heapBefore);
    }
  }
  popNativeRoot();
  collect();
  ASSERT_FALSE(isLiveHandle(dying));
  EXPECT_EQ(word(node, kValueWord), dying) << "a plain object must not have been registered";
  EXPECT_EQ(arrayElements<int32_t>(objectBody(array))[0], 0);

  // A queue whose native queue was destroyed takes nothing and gives
  // nothing.
  EXPECT_EQ(referenceOp(queue, kDestroyQueue), queue);
  EXPECT_EQ(word(queue, 1), 0u);
  EXPECT_EQ(referenceOp(queue, kPoll), 0u);
  EXPECT_EQ(referenceOp(queue, kDestroyQueue), queue);
  EXPECT_EQ(referenceOp(reference, kEnqueue), reference);
  EXPECT_EQ(word(reference, kReferenceEnqueuedWord), 0u);
  heap().nativeRoots.top = 0;
  collect();
  EXPECT_EQ(referenceOp(queue, kPoll), 0u);
}

// ---- Heap size ----

// After a collection that frees most of a grown heap the commitment drops
// to twice what bodies and table take, within one granule of the region,
// but never below the heap's minimum size.
TEST_F(CollectorTest, ACollectionThatFreesMostOfTheHeapShrinksIt) {
  const int32_t kArrays = 48;
  const int32_t kInts = 25000;
  for (int32_t keep : {8, 1}) {
    SCOPED_TRACE(keep);
    heap().nativeRoots.top = 0;
    std::vector<uint32_t> arrays;
    for (int32_t i = 0; i < kArrays; ++i) arrays.push_back(rooted(newArray(kTypeInt, kInts)));
    uint32_t grown = heap().committedSize;
    ASSERT_GT(grown, uint64_t{kArrays} * kInts * 4);
    heap().nativeRoots.top = 0;
    for (int32_t i = 0; i < keep; ++i) rooted(arrays[i * kArrays / keep]);
    collect();
    uint64_t inUse = heap().usedSize + uint64_t{16} * heap().handleCount;
    uint64_t expected = std::max<uint64_t>(2 * inUse, heap().minimumSize);
    EXPECT_GE(heap().committedSize, expected);
    EXPECT_LE(heap().committedSize, expected + 16 + heap().region->granularity);
  }
}

// ---- Unloading ----

// A class of a language class loader lives while its loader or an instance
// of it does (an instance keeps its class's loader), and is unloaded by the
// first collection after both are gone.
TEST_F(CollectorTest, AClassOfADeadLoaderIsUnloadedByTheNextCollection) {
  // As the machine's memory set-up installs it (the fixture's class
  // loading starts without hooks).
  classHooks().loaderAlive = isLiveHandle;
  uint32_t loader = rooted(newObject("gc/Node"));
  ClassRecord* record = defineEmpty("u/Loaded", "java/lang/Object", loader);
  ASSERT_NE(record, nullptr);
  uint32_t instance = newInstance(record);
  ASSERT_NE(instance, 0u);
  // The instance takes the loader's place as the only root.
  heap().nativeRoots.items[heap().nativeRoots.top - 1] = instance;
  collect();
  EXPECT_TRUE(isLiveHandle(loader));
  EXPECT_EQ(findLoadedClass(view("u/Loaded")), record);

  popNativeRoot();
  collect();
  EXPECT_FALSE(isLiveHandle(loader));
  EXPECT_EQ(findLoadedClass(view("u/Loaded")), nullptr);
}

// ---- Frames ----

struct FrameCase {
  const char* name;
  const char* method;
  bool onGreenThread;
  bool collectOnEveryAllocation;
  uint32_t result;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

// An object that only a local of a running frame holds must survive a
// collection made deeper down: from a native, inside a class initialiser,
// and from a direct call that a native on a green thread makes.
class FramesTest : public CollectorTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FramesTest, AnObjectHeldOnlyByALocalSurvivesACollectionBelowIt) {
  const FrameCase& c = GetParam();
  heap().collectOnEveryAllocation = c.collectOnEveryAllocation;
  ClassRecord* owner = findClass(view("gc/Frames"), 0);
  ASSERT_NE(owner, nullptr);
  auto* method = const_cast<MethodRecord*>(findMethod(owner, c.method, "()I", nullptr));
  ASSERT_NE(method, nullptr);
  VmThread* thread = nullptr;
  if (c.onGreenThread) {
    madeThread_ = true;
    thread = allocThreadContext();
    ASSERT_NE(thread, nullptr);
    WordStack& stack = thread->registers.stack;
    std::fill(stack.base, stack.base + stack.capacity, 0u);
    stack.depth = 0;
    thread->inUse = true;
  }
  uint32_t result = 0;
  EXPECT_EQ(interpret(owner, method, nullptr, 0, &result, thread), InvocationEnd::kReturned);
  ASSERT_FALSE(exceptionPending()) << pendingFailure().className;
  EXPECT_EQ(result, c.result);
  EXPECT_GE(javaCollections.count, 1);
  EXPECT_TRUE(javaCollections.allConsistent);
  if (thread != nullptr) thread->inUse = false;
}

INSTANTIATE_TEST_SUITE_P(Collector, FramesTest,
                         ::testing::Values(FrameCase{"Local", "local", false, false, 47},
                                           FrameCase{"LocalCollectingOnEveryAllocation", "local", false, true, 47},
                                           FrameCase{"ClassInitialiser", "initialiser", false, false, 4711},
                                           FrameCase{"GreenThread", "callBack", true, false, 47},
                                           FrameCase{"GreenThreadCollectingOnEveryAllocation", "callBack", true,
                                                     true, 47}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ixo
