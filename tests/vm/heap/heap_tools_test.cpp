/*
 * Tests the heap tools natives: a reference search that explains what keeps an object alive, and
 * an object census that counts live objects by type and reports what grew between snapshots. The
 * search names static fields, referring objects, the native root stack and thread frames. The Java
 * classes are compiled once per suite, and each test loads them afresh with the tool natives
 * bound. Every collection first passes through a hook that records leftover mark bits or an
 * inconsistent heap. Teardown fails the test on either of those, or on any mark bit still set once
 * the test ends.
 */
#include "vm/heap/heap_tools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// Roots keeps objects alive either directly in its static field or through a chain of Nodes. It
// also makes unrooted Nodes and Node arrays, and wraps the census snapshot and growth calls so the
// tests can reach them by descriptor.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Roots.java",
     "package test;\n"
     "import ixo.sys.HeapCensus_x;\n"
     "public class Roots {\n"
     "  static Object kept;\n"
     "  static String explain(Object o) { return HeapCensus_x.referencesTo(o); }\n"
     "  static Object keepInStatic() { Node n = new Node(); kept = n; return n; }\n"
     "  static Object keepInChain() { Node a = new Node(); a.next = new Node(); kept = a; return a.next; }\n"
     "  static Object node() { return new Node(); }\n"
     "  static Object nodes(int n) {\n"
     "    Node[] all = new Node[n];\n"
     "    for (int i = 0; i < n; i++) all[i] = new Node();\n"
     "    return all;\n"
     "  }\n"
     "  static Object census() { HeapCensus_x c = new HeapCensus_x(); c.snapshot(); return c; }\n"
     "  static void snapshot(Object c) { ((HeapCensus_x) c).snapshot(); }\n"
     "  static String growth(Object c) { return ((HeapCensus_x) c).growth(); }\n"
     "}\n"
     "class Node { Node next; }\n"},
};

constexpr const char* kObject = "Ljava/lang/Object;";
// The report line for an object held directly by the static field Roots.kept, whose declared type
// is Object.
const std::string kStaticLine = "Is in static variable test/Roots.kept:Ljava/lang/Object;";
// Text that follows a referring Node's handle number on its report line; the handle itself varies
// from run to run, so tests search for this suffix.
const std::string kNodeLine = " (test/Node)<=(java/lang/Object)\n";

// Handles run from kFirstHandle to kFirstHandle + handleCount - 1, so this scans every slot the
// heap has handed out.
bool anyMarkBit() {
  for (uint32_t i = 0; i < heap().handleCount; ++i) {
    if (isMarked(kFirstHandle + i)) return true;
  }
  return false;
}

// Set by the collection hook of the tests: whether a collection met mark
// bits it did not set.
bool marksMet = false;
// The OR keeps the flag set once any collection sees trouble, so a later clean collection cannot
// hide it.
void checkingCollection() {
  marksMet = marksMet || anyMarkBit() || !heapConsistent();
  collectGarbage();
}

class HeapToolsTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  // The hook goes in after installCollector, and marksMet is reset here because it is a global
  // shared by every test in the suite.
  void SetUp() override {
    NativeRows rows = heapToolNatives();
    natives_.assign(rows.begin(), rows.end());
    setUpLibrary(*java);
    installCollector();
    heap().hooks.collectGarbage = checkingCollection;
    marksMet = false;
  }
  void TearDown() override {
    EXPECT_FALSE(marksMet);
    EXPECT_FALSE(anyMarkBit());
    BundledLibraryTest::TearDown();
  }

  // A null view (null handle or an object that is no String) prints as "<null>", so a failed call
  // shows up in the expected-text comparison.
  static std::string text(uint32_t string) {
    WideView view = javaStringView(string);
    return view.text == nullptr ? "<null>" : std::string(view.text, view.text + view.length);
  }
  static uint32_t call(const char* name, const std::string& descriptor, std::vector<uint32_t> args = {}) {
    return callStatic("test/Roots", name, descriptor.c_str(), std::move(args));
  }
  static uint32_t make(const char* name) { return call(name, std::string("()") + kObject); }
  static std::string explain(uint32_t object) {
    return text(call("explain", std::string("(") + kObject + ")Ljava/lang/String;", {object}));
  }
  // The native called directly: no frame holds the object.
  std::string findReferences(uint32_t object) { return text(native("nativeFindReferences", {~object, 0})); }
  static std::string growth(uint32_t census) {
    return text(call("growth", std::string("(") + kObject + ")Ljava/lang/String;", {census}));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(HeapToolsTest, AnObjectHeldByAStaticNamesTheField) {
  EXPECT_EQ(explain(make("keepInStatic")), kStaticLine + "\n");
}

TEST_F(HeapToolsTest, EachReferrerOfTheChainGetsALine) {
  uint32_t last = make("keepInChain");
  std::string report = explain(last);
  size_t end = report.find(kNodeLine);
  ASSERT_NE(end, std::string::npos) << report;
  // The report starts with the referring Node's handle, written in decimal. Word 1 of that Node's
  // body is its next field, which must hold the object explained.
  auto first = static_cast<uint32_t>(std::stoul(report.substr(0, end)));
  EXPECT_EQ(objectBody(first)[1], last);
  // After the Node's line comes the reason the Node itself is alive: the static field.
  EXPECT_EQ(report.substr(end), kNodeLine + kStaticLine + "\n");
}

// A mark bit left from elsewhere does not hide the object behind it: the
// search clears the marks before it walks.
TEST_F(HeapToolsTest, AStaleMarkBitHidesNothing) {
  uint32_t last = make("keepInChain");
  std::string clean = explain(last);
  // The referring Node's handle is the first word of the clean report; its mark bit is then set by
  // hand.
  uint32_t first = static_cast<uint32_t>(std::stoul(clean.substr(0, clean.find(' '))));
  handleEntry(first).order |= kMarkBit;
  EXPECT_EQ(explain(last), clean);
}

TEST_F(HeapToolsTest, RootsOfTheNativeStackAndTheThreadsAreNamed) {
  uint32_t node = make("node");
  pushNativeRoot(node);
  EXPECT_EQ(findReferences(node), "Is on native stack\n");
  popNativeRoot();
  uint32_t nodes = call("nodes", std::string("(I)") + kObject, {2});
  // Array elements start at word 4 of the body, so this is the first Node of the two.
  uint32_t element = objectBody(nodes)[4];
  pushNativeRoot(nodes);
  // The element's referrer is the array, shown as "(array)", followed by the array's own root.
  EXPECT_EQ(findReferences(element), std::to_string(nodes) + " (array)\nIs on native stack\n");
  popNativeRoot();
  // The explaining method's own frame holds its argument.
  EXPECT_EQ(explain(make("node")), "Is in a Thread\n");
  // With no frame and no native root holding them, a fresh Node, the null handle and an
  // out-of-range handle all answer "Not found!".
  EXPECT_EQ(findReferences(make("node")), "Not found!\n\n");
  EXPECT_EQ(findReferences(0), "Not found!\n\n");
  EXPECT_EQ(findReferences(12345), "Not found!\n\n");
}

TEST_F(HeapToolsTest, CensusReportsOnlyTypesThatGrew) {
  uint32_t census = make("census");
  pushNativeRoot(census);
  // census() snapshots as it is made, so nothing has grown yet.
  EXPECT_EQ(growth(census), "");
  uint32_t nodes = call("nodes", std::string("(I)") + kObject, {3});
  pushNativeRoot(nodes);
  std::string grown = growth(census);
  EXPECT_NE(grown.find("test/Node = 3, "), std::string::npos) << grown;
  // Three Nodes and the one Node[] that holds them were added since the snapshot.
  EXPECT_NE(grown.find("[Ltest.Node; = 1, "), std::string::npos) << grown;
  call("snapshot", std::string("(") + kObject + ")V", {census});
  popNativeRoot();
  collectGarbage();
  // After a new snapshot and a collection that frees the Nodes, only shrinking happened, and a
  // growth report leaves it out.
  EXPECT_EQ(growth(census), "");
  // Other codes and holders without a census answer null.
  EXPECT_EQ(native("nativeObjectCensus", {census, 3}), 0u);
  EXPECT_EQ(native("nativeObjectCensus", {make("node"), 2}), 0u);
  popNativeRoot();
}

TEST_F(HeapToolsTest, CensusCountsAndDifferencesByType) {
  ObjectCensus before;
  // take() returns the live-object count, which is the handles in use: handleCount minus
  // freeCount.
  EXPECT_EQ(before.take(), static_cast<int32_t>(heap().handleCount - heap().freeCount));
  uint32_t ints = newArray(kTypeInt, 1);
  pushNativeRoot(ints);
  ObjectCensus after;
  after.take();
  EXPECT_EQ(after.countOf(u"[I"), before.countOf(u"[I") + 1);
  TextBuffer out;
  after.appendDifferences(before, false, ObjectCensus::kReportGrowth, out);
  EXPECT_EQ(std::u16string(out.view().text, out.view().length), u"[I = 1, ");
  out.reset(0);
  // With true as the second argument the difference comes out negated: the one added int array
  // reads as -1, so it drops out of the growth report and appears in the shrinking report.
  after.appendDifferences(before, true, ObjectCensus::kReportGrowth, out);
  EXPECT_EQ(out.view().length, 0);
  after.appendDifferences(before, true, ObjectCensus::kReportShrinking, out);
  EXPECT_EQ(std::u16string(out.view().text, out.view().length), u"[I = -1, ");
  popNativeRoot();
}

TEST_F(HeapToolsTest, ToolsKeepTheirObjectsAcrossCollections) {
  // Collecting at every allocation means any object a tool allocates and leaves unrooted would be
  // lost mid-call. The flag lives on the global heap, so it is switched back off at the end.
  heap().collectOnEveryAllocation = true;
  EXPECT_EQ(explain(make("keepInStatic")), kStaticLine + "\n");
  uint32_t census = make("census");
  pushNativeRoot(census);
  EXPECT_EQ(growth(census), "");
  popNativeRoot();
  heap().collectOnEveryAllocation = false;
}

}  // namespace
}  // namespace ixo
