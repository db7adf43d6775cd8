/*
 * Compiles a test class against the class library once for the suite. Each test installs the
 * native-access rows and the library, then drives NativeAccess_jjjjjkk through static wrapper
 * methods of test/Access, run with callRooted. The helpers build method descriptors from kObject
 * and kString and pass field names as new Java strings. The tests cover how the int form narrows
 * writes, how the reference form checks types, how the peer word is written and read back through
 * the peer table, newInstance with and without the constructor, and whether objects survive a
 * collection on every allocation.
 */
#include "natives/native_access_natives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// Each Access field starts at a distinct value, such as number 7 and big 5L, so reads show whether
// a write landed. Shape is abstract and access(2) uses int[], so newInstance can be refused.
// Holder starts with an int field, while ReferenceFirst starts with a reference.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Access.java",
     "package test;\n"
     "import ixo.lang.NativeAccess_jjjjjkk;\n"
     "public class Access {\n"
     "  static int count;\n"
     "  private static String label = \"label\";\n"
     "  static int constructed;\n"
     "  private int number = 7;\n"
     "  private byte small = 1;\n"
     "  private short mid = 2;\n"
     "  private char letter = 'a';\n"
     "  private boolean flag;\n"
     "  private float ratio = 1.5f;\n"
     "  private long big = 5L;\n"
     "  private double wide = 2.0;\n"
     "  private String text = \"hello\";\n"
     "  private Object anything;\n"
     "  private int[] ints;\n"
     "  private Access() { constructed++; }\n"
     "  static Object make() { return new Access(); }\n"
     "  static long big(Object a) { return ((Access) a).big; }\n"
     "  static double wide(Object a) { return ((Access) a).wide; }\n"
     "  static int getInt(Object o, String f) { return NativeAccess_jjjjjkk.getInt(o, f); }\n"
     "  static int setInt(Object o, String f, int v) { return NativeAccess_jjjjjkk.setInt(o, f, v); }\n"
     "  static Object getObject(Object o, String f) { return NativeAccess_jjjjjkk.getObject(o, f); }\n"
     "  static Object setObject(Object o, String f, Object v) { return NativeAccess_jjjjjkk.setObject(o, f, v); }\n"
     "  static int setPeer(Object o, int peer) { return NativeAccess_jjjjjkk.setPeer(o, peer); }\n"
     "  static Object holder() { return new Holder(); }\n"
     "  static Object referenceFirst() { return new ReferenceFirst(); }\n"
     "  static Object access(int which) {\n"
     "    Class<?> type = which == 0 ? Access.class : which == 1 ? Shape.class : int[].class;\n"
     "    return new NativeAccess_jjjjjkk(type);\n"
     "  }\n"
     "  static Object newInstance(Object access, boolean construct) {\n"
     "    return ((NativeAccess_jjjjjkk) access).newInstance(construct);\n"
     "  }\n"
     "}\n"
     "abstract class Shape {}\n"
     "class Holder { int peer; String name; }\n"
     "class ReferenceFirst { Object first; int second; }\n"},
};

constexpr const char* kObject = "Ljava/lang/Object;";
constexpr const char* kString = "Ljava/lang/String;";

class NativeAccessNativesTest : public classtest::BundledLibraryTest {
 protected:
  // Compiled once and held in a static that every test shares; TearDownTestSuite releases it.
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // The native-access rows are copied into natives_ before setUpLibrary runs with the compiled
    // classes.
    NativeRows rows = nativeAccessNatives();
    natives_.assign(rows.begin(), rows.end());
    setUpLibrary(*java);
  }

  static uint32_t string(const std::string& text) { return javaString(text); }
  static std::string text(uint32_t string) { return javaText(string); }
  // Runs a static method of test/Access with the arguments rooted.
  static uint32_t call(const char* name, const std::string& descriptor, std::vector<uint32_t> args) {
    return callRooted("test/Access", name, descriptor, std::move(args));
  }
  // setInt returns what the field holds after the write, which can differ from the value passed,
  // as the narrowing cases show.
  static int32_t setInt(uint32_t object, const std::string& field, int32_t value) {
    return static_cast<int32_t>(call("setInt", std::string("(") + kObject + kString + "I)I",
                                     {object, string(field), static_cast<uint32_t>(value)}));
  }
  static int32_t getInt(uint32_t object, const std::string& field) {
    return static_cast<int32_t>(call("getInt", std::string("(") + kObject + kString + ")I", {object, string(field)}));
  }
  static uint32_t setObject(uint32_t object, const std::string& field, uint32_t value) {
    return call("setObject", std::string("(") + kObject + kString + kObject + ")" + kObject,
                {object, string(field), value});
  }
  static uint32_t getObject(uint32_t object, const std::string& field) {
    return call("getObject", std::string("(") + kObject + kString + ")" + kObject, {object, string(field)});
  }
  // The name chooses the static factory to run: make, holder or referenceFirst.
  static uint32_t make(const char* name) { return call(name, std::string("()") + kObject, {}); }

  static inline std::unique_ptr<CompiledJava> java;
};

// Each int write is narrowed to the field's type; long, double and
// reference fields are out of the int form's reach and keep their values.
TEST_F(NativeAccessNativesTest, TheIntFormWritesOnlyOneWordPrimitivesNarrowedToTheirType) {
  // Narrowing traces: byte 0x1FF keeps 0xFF and reads -1; short 0x18000 keeps 0x8000 and reads
  // -32768; char -1 reads 0xFFFF. For boolean, 2 gives 0 and 3 gives 1. The float field takes the
  // raw bits. big, wide, text and missing return 0 and are left unchanged.
  const struct {
    const char* field;
    int32_t value;
    int32_t answer;
  } cases[] = {
      {"number", 42, 42},         {"small", 0x1FF, -1},       {"mid", 0x18000, -32768},
      {"letter", -1, 0xFFFF},     {"flag", 2, 0},             {"flag", 3, 1},
      {"ratio", 0x40200000, 0x40200000},                       {"big", 99, 0},
      {"wide", 99, 0},            {"text", 99, 0},            {"missing", 99, 0},
  };
  uint32_t object = make("make");
  // Rooted because each call allocates a new string for the field name.
  pushNativeRoot(object);
  for (const auto& c : cases) {
    EXPECT_EQ(setInt(object, c.field, c.value), c.answer) << c.field;
    EXPECT_EQ(getInt(object, c.field), c.answer) << c.field;
  }
  EXPECT_EQ(call("big", std::string("(") + kObject + ")J", {object}), 5u);
  EXPECT_EQ(text(getObject(object, "text")), "hello");
  // Statics are reached through any instance.
  EXPECT_EQ(setInt(object, "count", 3), 3);
  // A fresh instance reads the count written through another instance; a null object (0) writes
  // nothing and returns 0.
  EXPECT_EQ(getInt(make("make"), "count"), 3);
  EXPECT_EQ(setInt(0, "count", 4), 0);
  popNativeRoot();
}

TEST_F(NativeAccessNativesTest, TheReferenceFormTakesOnlyObjectsOfTheFieldsType) {
  uint32_t object = make("make");
  pushNativeRoot(object);
  uint32_t bye = string("bye");
  pushNativeRoot(bye);
  uint32_t ints = newArray(kTypeInt, 2);
  pushNativeRoot(ints);
  uint32_t longs = newArray(kTypeLong, 2);
  pushNativeRoot(longs);
  uint32_t holder = make("holder");
  pushNativeRoot(holder);
  // text takes only strings, and null clears it; anything takes any object; ints takes only int[],
  // refusing long[], a string and the non-object 0x7fffffff. The static label field works too.
  // Primitive and missing fields give 0.
  const struct {
    const char* field;
    uint32_t value;
    uint32_t held;
  } cases[] = {
      {"text", bye, bye},          {"text", holder, bye},      {"text", ints, bye},
      {"text", 0, 0},              {"anything", holder, holder}, {"anything", ints, ints},
      {"ints", ints, ints},        {"ints", longs, ints},      {"ints", bye, ints},
      {"ints", 0x7fffffff, ints},  {"label", bye, bye},        {"number", bye, 0},
      {"big", bye, 0},             {"missing", bye, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setObject(object, c.field, c.value), c.held) << c.field;
    EXPECT_EQ(getObject(object, c.field), c.held) << c.field;
  }
  // number still reads 7, so the refused setObject on it left the field unchanged.
  EXPECT_EQ(getInt(object, "number"), 7);
  for (int i = 0; i < 5; ++i) popNativeRoot();
}

// Field 1 is the peer word: written only where it is a one-word primitive,
// and read back only through the peer table with the kind asked for.
TEST_F(NativeAccessNativesTest, PeerWordsWrittenFromJavaAreCheckedWhenReadBack) {
  uint32_t holder = make("holder");
  pushNativeRoot(holder);
  const std::string descriptor = std::string("(") + kObject + "I)I";
  // 12345 is written and returned, but it is not in the peer table, so no stream peer is found for
  // it.
  EXPECT_EQ(call("setPeer", descriptor, {holder, 12345}), 12345u);
  EXPECT_EQ(ObjectRef(holder).peer(PeerKind::kStream), nullptr);
  auto* peer = new RefObject();
  // A real peer id is found only with the kind it was added under, and only until it is released.
  uint32_t id = peerTable().add(peer, PeerKind::kStream);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(call("setPeer", descriptor, {holder, id}), id);
  EXPECT_EQ(ObjectRef(holder).peer(PeerKind::kStream), peer);
  EXPECT_EQ(ObjectRef(holder).peer(PeerKind::kSocket), nullptr);
  ASSERT_TRUE(peerTable().release(id, PeerKind::kStream));
  EXPECT_EQ(ObjectRef(holder).peer(PeerKind::kStream), nullptr);
  uint32_t first = make("referenceFirst");
  // ReferenceFirst's body word 1 is not a one-word primitive, so setPeer returns 0 and leaves that
  // word at 0.
  EXPECT_EQ(call("setPeer", descriptor, {first, 12345}), 0u);
  EXPECT_EQ(objectBody(first)[1], 0u);
  popNativeRoot();
}

TEST_F(NativeAccessNativesTest, NewInstanceRunsThePrivateConstructorOnlyWhenAsked) {
  const std::string descriptor = std::string("(") + kObject + "Z)" + kObject;
  uint32_t access = call("access", std::string("(I)") + kObject, {0});
  pushNativeRoot(access);
  // make runs the constructor once, so the baseline is read after that increment.
  int32_t before = getInt(make("make"), "constructed");
  uint32_t bare = call("newInstance", descriptor, {access, 0});
  ASSERT_NE(bare, 0u);
  // Without construction, the field initializer does not run, so number reads 0 instead of 7 and
  // constructed does not move.
  EXPECT_EQ(getInt(bare, "number"), 0);
  EXPECT_EQ(getInt(bare, "constructed"), before);
  uint32_t built = call("newInstance", descriptor, {access, 1});
  ASSERT_NE(built, 0u);
  EXPECT_EQ(getInt(built, "number"), 7);
  EXPECT_EQ(getInt(built, "constructed"), before + 1);
  // Abstract classes and types give nothing; so does a forged class word.
  EXPECT_EQ(call("newInstance", descriptor, {call("access", std::string("(I)") + kObject, {1}), 1}), 0u);
  EXPECT_EQ(call("newInstance", descriptor, {call("access", std::string("(I)") + kObject, {2}), 1}), 0u);
  // The int form writes the access object's record field and returns the written value; after
  // that, newInstance gives 0 and no exception is raised.
  EXPECT_EQ(setInt(access, "record", static_cast<int32_t>(0x80001000)), static_cast<int32_t>(0x80001000));
  EXPECT_EQ(call("newInstance", descriptor, {access, 1}), 0u);
  EXPECT_EQ(raised(), "");
  popNativeRoot();
}

TEST_F(NativeAccessNativesTest, NativesKeepTheirObjectsAcrossCollections) {
  installCollector();
  // Every allocation now collects, including each field-name string a wrapper creates, so only
  // rooted objects and what they reach survive.
  heap().collectOnEveryAllocation = true;
  uint32_t access = call("access", std::string("(I)") + kObject, {0});
  pushNativeRoot(access);
  uint32_t built = call("newInstance", std::string("(") + kObject + "Z)" + kObject, {access, 1});
  pushNativeRoot(built);
  EXPECT_EQ(getInt(built, "number"), 7);
  uint32_t fresh = string("new");
  pushNativeRoot(fresh);
  EXPECT_EQ(setObject(built, "text", fresh), fresh);
  // fresh is unrooted here; the later read of "new" shows that built's text field kept it alive
  // through getObject's allocation.
  popNativeRoot();
  EXPECT_EQ(text(getObject(built, "text")), "new");
  // Switched off before the roots are popped, so later tests do not collect on every allocation.
  heap().collectOnEveryAllocation = false;
  popNativeRoot();
  popNativeRoot();
}

}  // namespace
}  // namespace ixo
