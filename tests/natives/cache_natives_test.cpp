/*
 * Runs Java programs against the bundled library's cache natives and checks what they report. The
 * suite compiles the Caches source once. Each test installs the cache natives, the library, the
 * reference hooks and the collector, in that order. It then calls a static method of test/Caches
 * through ints(), which copies the int array the method answers into a vector, so each expected
 * vector is read position by position against that array. TearDown releases every peer still in
 * the table before the base fixture tears down, so peers made by one test do not carry into the
 * next.
 */
#include "natives/cache_natives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "vm/exec/recycle_cache.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/heap/references.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// The bundled library's ResourceCache, WeakSet and Cache as programs use
// them; each method answers what it saw as ints.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Caches.java",
     "package test;\n"
     "import ixo.sys.Cache;\n"
     "import ixo.sys.ResourceCache;\n"
     "import ixo.sys.WeakSet;\n"
     "public class Caches {\n"
     "  public static class Item {\n"
     "    public static int made;\n"
     "    public static int cached;\n"
     "    public Item() { made++; }\n"
     "    void cached() { cached++; }\n"
     "  }\n"
     "  static class Hidden {}\n"
     "  static Object key = new Object();\n"
     "  static ResourceCache resources;\n"
     "  static WeakSet weak;\n"
     "  static WeakSet strong;\n"
     "  static int[] resourceCache() {\n"
     "    ResourceCache c = new ResourceCache();\n"
     "    Object o = new Object();\n"
     "    c.put(o, 3, 7);\n"
     "    int first = c.get(o, 3);\n"
     "    c.put(o, 3, 9);\n"
     "    int replaced = c.get(o, 3);\n"
     "    int other = c.get(o, 4);\n"
     "    c.remove(o, 3);\n"
     "    return new int[] {first, replaced, other, c.get(o, 3), c.get(null, 3)};\n"
     "  }\n"
     "  static int[] weakSet() {\n"
     "    WeakSet s = new WeakSet();\n"
     "    Object a = new Object();\n"
     "    s.add(a);\n"
     "    s.add(a);\n"
     "    int twice = s.size();\n"
     "    int stranger = s.contains(new Object()) ? 1 : 0;\n"
     "    int member = s.contains(a) ? 1 : 0;\n"
     "    Object b = new Object();\n"
     "    s.replace(b);\n"
     "    int replaced = s.size() == 1 && s.first() == b ? 1 : 0;\n"
     "    s.replace(null);\n"
     "    int emptied = s.size();\n"
     "    return new int[] {twice, stranger, member, replaced, emptied, s.takeFirst() == null ? 1 : 0};\n"
     "  }\n"
     // Room for 2 of 5 members: the first two go after the used one.
     "  static int[] copyOut() {\n"
     "    WeakSet s = new WeakSet(true);\n"
     "    Object[] members = new Object[5];\n"
     "    for (int i = 0; i < 5; i++) { members[i] = new Object(); s.add(members[i]); }\n"
     "    WeakSet.Members into = new WeakSet.Members(new Object[3]);\n"
     "    into.count = 1;\n"
     "    s.copyInto(into);\n"
     "    Object[] all = s.toArray();\n"
     "    int inOrder = all.length == 5 && all[0] == members[0] && all[4] == members[4] ? 1 : 0;\n"
     // A String array holds none of the members.
     "    WeakSet.Members strings = new WeakSet.Members(new String[2]);\n"
     "    s.copyInto(strings);\n"
     // No array, a count beyond the array, a String (a char array and a
     // hash): nothing is copied.
     "    WeakSet.Members none = new WeakSet.Members(null);\n"
     "    s.copyInto(none);\n"
     "    WeakSet.Members beyond = new WeakSet.Members(new Object[1]);\n"
     "    beyond.count = 5;\n"
     "    s.copyInto(beyond);\n"
     "    String text = \"text\";\n"
     "    s.setOperation(8, text);\n"
     "    int untouched = none.count == 0 && beyond.count == 5 && beyond.items[0] == null && text.equals(\"text\") ? 1 : 0;\n"
     "    return new int[] {into.count, into.items[1] == members[0] ? 1 : 0, into.items[2] == members[1] ? 1 : 0,\n"
     "        inOrder, strings.count, untouched, s.takeFirst() == members[0] ? 1 : 0, s.size()};\n"
     "  }\n"
     "  static class LookAlike {\n"
     "    Object type = \"t\", object = \"o\", low = \"l\", high = \"h\", real = \"r\", realHigh = \"s\";\n"
     "  }\n"
     // Objects with a Wrapper's or a Members' number of fields but
     // references where those keep numbers: nothing is written into them.
     "  static int[] lookAlikes() {\n"
     "    WeakSet s = new WeakSet(true);\n"
     "    s.add(new Object());\n"
     "    LookAlike size = new LookAlike();\n"
     "    Object answer = s.setOperation(2, size);\n"
     "    int sizeUntouched = answer == null && size.type == \"t\" && size.object == \"o\" && size.low == \"l\"\n"
     "        && size.high == \"h\" ? 1 : 0;\n"
     "    LookAlike members = new LookAlike();\n"
     "    members.type = new Object[2];\n"
     "    members.object = null;\n"
     "    s.setOperation(8, members);\n"
     "    int copyUntouched = members.object == null && ((Object[]) members.type)[0] == null ? 1 : 0;\n"
     "    return new int[] {sizeUntouched, copyUntouched};\n"
     "  }\n"
     "  static int[] cache() {\n"
     "    Item[] items = new Item[21];\n"
     "    for (int i = 0; i < 21; i++) items[i] = new Item();\n"
     "    int kept = 0;\n"
     "    for (int i = 0; i < 20; i++) if (Cache.put(items[i]) == null) kept++;\n"
     "    int refused = Cache.put(items[20]) == items[20] ? 1 : 0;\n"
     "    int inOrder = 1;\n"
     "    for (int i = 0; i < 20; i++) if (Cache.take(Item.class) != items[i]) inOrder = 0;\n"
     "    int madeBefore = Item.made;\n"
     "    Object created = Cache.takeOrCreate(Item.class);\n"
     "    int createdOne = created instanceof Item && Item.made == madeBefore + 1 ? 1 : 0;\n"
     "    Cache.put(created);\n"
     "    Cache.clear(Item.class);\n"
     "    int cleared = Cache.take(Item.class) == null ? 1 : 0;\n"
     "    return new int[] {kept, refused, inOrder, Item.cached, createdOne, cleared};\n"
     "  }\n"
     "  static String failure(int which) {\n"
     "    try {\n"
     "      if (which == 0) Cache.take(null);\n"
     "      if (which == 1) Cache.takeOrCreate(int[].class);\n"
     "      if (which == 2) Cache.takeOrCreate(Hidden.class);\n"
     "      if (which == 3) Cache.takeOrCreate(Runnable.class);\n"
     "      return \"none\";\n"
     "    } catch (RuntimeException e) {\n"
     "      return e.getClass().getName() + \": \" + e.getMessage();\n"
     "    }\n"
     "  }\n"
     // The collections for the collector tests, kept in statics.
     "  static void makeCollections() {\n"
     "    resources = new ResourceCache();\n"
     "    weak = new WeakSet();\n"
     "    strong = new WeakSet(true);\n"
     "    Object lost = new Object();\n"
     "    resources.put(key, 1, 11);\n"
     "    resources.put(lost, 1, 12);\n"
     "    weak.add(key);\n"
     "    weak.add(lost);\n"
     "    strong.add(new Object());\n"
     "  }\n"
     "  static int[] afterCollection() {\n"
     "    return new int[] {resources.get(key, 1), weak.size(), weak.contains(key) ? 1 : 0, strong.size()};\n"
     "  }\n"
     "  static void dropCollections() { resources = null; weak = null; strong = null; }\n"
     "}\n"},
};

class CacheNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // Compiled with the class library as boot class path so that ixo.sys.Cache, ResourceCache and
    // WeakSet resolve to the bundled classes; the result is shared by every test and dropped in
    // TearDownTestSuite.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // Copied before setUpLibrary runs, so the library is set up with the cache natives already
    // listed in natives_.
    natives_.assign(cacheNatives().begin(), cacheNatives().end());
    setUpLibrary(*java);
    installReferenceHooks();
    installCollector();
  }

  void TearDown() override {
    // Released ahead of the base teardown; the collector test counts live peers relative to the
    // count seen at its own start.
    peerTable().releaseAll();
    BundledLibraryTest::TearDown();
  }

  // Runs a static method of test/Caches that answers an int array.
  std::vector<int32_t> ints(const char* name) {
    uint32_t array = callStatic("test/Caches", name, "()[I", {});
    // An exception left by the call shows as a non-empty raised() and fails the test, tagged with
    // the method name.
    EXPECT_EQ(raised(), "") << name;
    // A null array reference (0) yields an empty vector, which then fails any comparison against
    // the expected values.
    if (array == 0) return {};
    const auto* first = arrayElements<int32_t>(objectBody(array));
    // The length comes from the array header, so the vector holds exactly the elements the Java
    // method put in.
    return std::vector<int32_t>(first, first + arrayHeader(objectBody(array))->length);
  }

  static inline std::unique_ptr<CompiledJava> java;
};

// Expected {7, 9, 0, 0, 0}: 0 is the answer for a missing entry, whether the key was never put,
// was removed, or the object is null.
TEST_F(CacheNativesTest, AResourceCacheMapsObjectAndKeyToAValue) {
  // put (o, 3) -> 7, get; put 9, get; get (o, 4); remove, get; a null key.
  EXPECT_EQ(ints("resourceCache"), (std::vector<int32_t>{7, 9, 0, 0, 0}));
}

TEST_F(CacheNativesTest, AWeakSetKeepsEachMemberOnce) {
  // size after adding twice; contains a stranger, a member; replace; replace
  // with null; take from the empty set.
  EXPECT_EQ(ints("weakSet"), (std::vector<int32_t>{1, 0, 1, 1, 0, 1}));
}

TEST_F(CacheNativesTest, CopyOutFillsOnlyTheFreeRoomAndAdvancesTheCount) {
  // Traced: into has three slots with count 1, so members[0] and members[1] land in slots 1 and 2
  // and count becomes 3. The String array takes none, leaving count 0. takeFirst removes
  // members[0], leaving size 4 of the five added.
  EXPECT_EQ(ints("copyOut"), (std::vector<int32_t>{3, 1, 1, 1, 0, 1, 1, 4}));
}

TEST_F(CacheNativesTest, OnlyAWrapperAndAMembersObjectAreWrittenInto) {
  // Both look-alikes keep their references, and the heap must still check as consistent after
  // setOperation was handed them.
  EXPECT_EQ(ints("lookAlikes"), (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(heapConsistent());
}

// The 21st put answers the item itself rather than null, so the cache holds at most 20; take then
// hands them back first-put, first-out.
TEST_F(CacheNativesTest, CacheKeepsTwentyInstancesInOrderAndCreatesWhenEmpty) {
  // kept, the 21st handed back, taken in put order, cached() calls,
  // takeOrCreate made one, clear.
  EXPECT_EQ(ints("cache"), (std::vector<int32_t>{20, 1, 1, 21, 1, 1}));
}

TEST_F(CacheNativesTest, TakingWithoutAClassOrFromAClassWithoutAPublicConstructorRaises) {
  // Each case picks a branch of failure(int). The Java side catches the RuntimeException and
  // answers its class name and message, so raised() stays empty and the text is compared instead.
  const struct {
    int32_t which;
    const char* text;
  } cases[] = {
      {0, "java.lang.NullPointerException: null"},
      {1, "java.lang.IllegalArgumentException: Array Object"},
      {2, "java.lang.IllegalArgumentException: test.Caches$Hidden"},
      {3, "java.lang.IllegalArgumentException: java.lang.Runnable"},
  };
  for (const auto& c : cases) {
    // The int argument is passed as a raw 32-bit word.
    uint32_t text = callStatic("test/Caches", "failure", "(I)Ljava/lang/String;", {static_cast<uint32_t>(c.which)});
    EXPECT_EQ(raised(), "");
    EXPECT_EQ(narrowStringCopy(text), c.text);
  }
}

// Keys and weak members go with their objects; a strong set keeps its
// members through an ordinary collection; the collections' peers go with
// them.
TEST_F(CacheNativesTest, CollectionsForgetCollectedObjectsAndTheirPeersGoWithThem) {
  // Counted before makeCollections, so the final check is relative to whatever peers the library
  // already holds.
  uint32_t before = peerTable().liveCount();
  callStatic("test/Caches", "makeCollections", "()V", {});
  ASSERT_EQ(raised(), "");
  // One peer for each of the three collections made: resources, weak and strong.
  EXPECT_EQ(peerTable().liveCount(), before + 3);
  // key is held by a static, while lost was held only by locals gone after the call, so only lost
  // can be collected here.
  collectGarbage();
  // 11 for key's entry; weak has 1 member (key) once lost is forgotten; the strong set still holds
  // its only member although nothing else refers to it.
  EXPECT_EQ(ints("afterCollection"), (std::vector<int32_t>{11, 1, 1, 1}));
  // With the statics cleared, the three collections become unreachable, and the next collection
  // must release their peers, bringing the count back to before.
  callStatic("test/Caches", "dropCollections", "()V", {});
  collectGarbage();
  EXPECT_EQ(peerTable().liveCount(), before);
  EXPECT_TRUE(heapConsistent());
}

}  // namespace
}  // namespace ixo
