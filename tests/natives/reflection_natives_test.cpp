/*
 * Tests the reflection and Class natives by calling them directly with argument word arrays and
 * checking the handles they return, the slots of the objects they fill and any pending exception.
 * The Java sources are compiled once per suite and reached through the class path. Each test then
 * gets a machine with minimal String, Class, Reflect, Method, Constructor, Field and Wrapper
 * classes, whose field order gives the slot indices the natives read and write. The fixture swaps
 * the global reflection class table and the String class on SetUp and restores them on TearDown,
 * so tests do not leak into each other. FieldAccessTest adds helpers that build Field objects and
 * value Wrappers for the get and set natives.
 */
#include "natives/reflection_natives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>

#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../vm/machine_fixture.h"
#include "tools/native_table.h"
#include "vm/base/word_orders.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/reflected_call.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::view;

// Classes to look members up in: own, inherited and interface methods,
// two constructors and a class initialiser.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    // Base is public: javac gives a public subclass of a package-private
    // class bridge methods for the public methods it inherits.
    {"Base.java", "package test;\npublic class Base { public int inherited(long a) { return 0; } }\n"},
    {"Shape.java",
     "package test;\n"
     "interface Sized { int size(); }\n"
     "public abstract class Shape extends Base implements Sized {\n"
     "  static int count;\n"
     "  static { count = 1; }\n"
     "  public Shape() {}\n"
     "  Shape(int a) {}\n"
     "  public int area() { return 0; }\n"
     "}\n"},
    {"Holder.java",
     "package test;\n"
     "public class Holder {\n"
     "  public int count; public long big; public byte small; public float part; public static double ratio;\n"
     "  public String name; private int secret;\n"
     "}\n"},
    {"Other.java", "package test;\npublic class Other { public int a; public int b; }\n"},
    {"Typed.java",
     "package test;\n"
     "public class Typed { public Other[] others; public int[][] grid; public Object any; public Cloneable copy; }\n"},
    // Public fields hidden by fields of other access, and interface
    // constants, for the lookup Class.getField makes.
    {"FieldBase.java", "package test;\npublic class FieldBase { public int f = 1; public int g; }\n"},
    {"FieldHider.java", "package test;\npublic class FieldHider extends FieldBase { int f = 2; private int g; }\n"},
    {"Constant.java", "package test;\npublic interface Constant { int f = 3; }\n"},
    {"Far.java", "package test;\npublic interface Far { int f = 4; }\n"},
    {"Near.java", "package test;\npublic interface Near extends Far { }\n"},
    {"Mixed.java", "package test;\npublic interface Mixed extends Near, Constant { }\n"},
    {"WithConstant.java", "package test;\npublic class WithConstant extends FieldHider implements Constant { }\n"},
    {"DepthFirst.java", "package test;\npublic class DepthFirst extends FieldBase implements Mixed, Constant { }\n"},
    {"Unlisted.java",
     "package test;\n"
     "interface HiddenConstant { int f = 5; }\n"
     "class HiddenBase { public int h; }\n"
     "public class Unlisted extends HiddenBase implements HiddenConstant { }\n"}};

// Short aliases for the lookup flags, so the case tables below stay on one line each.
constexpr uint32_t kDeclaredOnly = kReflectDeclaredOnly;
constexpr uint32_t kInitializers = kReflectInitializersAllowed;

// Fixture that boots a machine with the native table and defines the core classes the natives
// expect, before any test looks a class up.
class ReflectionNativesTest : public classtest::MachineTest {
 protected:
  // Compiled once and shared by every test of the suite, and by the derived FieldAccessTest; it is
  // released when the suite ends.
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kJavaSources); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // Every test needs the compiled classes, so a javac failure stops each test here instead of
    // failing later at a lookup.
    ASSERT_TRUE(java->compiled()) << "javac failed";
    // The compiled classes' directory goes on the class path with a leading separator, so it can
    // follow other path entries.
    extraClassPath_ = ";" + java->directory();
    setUpMachine(NativeRows());
    defineCoreClasses();
    // The natives raise these exceptions by class name, so each one needs at least an empty
    // Throwable subclass before any failure path runs.
    for (const char* name : {"java/lang/NullPointerException", "java/lang/IllegalArgumentException",
                             "java/lang/ArrayIndexOutOfBoundsException", "java/lang/StringIndexOutOfBoundsException"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    // The heap's String class is replaced for the test's run. It is kept here and put back in
    // TearDown, because later suites depend on the original.
    savedStringClass_ = heap().stringClass;
    heap().stringClass = defineWithFields("java/lang/String", {{"value", "[C"}});
    // The field order fixes the slots: record is the first field, so it sits in body slot 1, which
    // is the slot AForgedRecordWordInAClassObjectNamesNoClass overwrites.
    classClass_ = defineWithFields("java/lang/Class", {{"record", "I"},
                                                      {"name", "Ljava/lang/String;"},
                                                      {"loader", "Ljava/lang/Object;"},
                                                      {"cachedName", "Ljava/lang/String;"},
                                                      {"recycleCache", "I"}});
    reflectClass_ = defineWithFields(
        "ixo/reflect/Reflect", {{"record", "I"}, {"typeName", "Ljava/lang/String;"}, {"type", "Ljava/lang/Class;"}});
    // Method and Constructor share one layout, so the same kMethodObject slot constants read both.
    // Only the object's class tells them apart.
    const Fields methodFields = {{"record", "I"},
                                 {"declaringRecord", "I"},
                                 {"returnType", "C"},
                                 {"descriptor", "Ljava/lang/String;"},
                                 {"access", "I"},
                                 {"declaringClass", "Ljava/lang/Class;"},
                                 {"reflect", "Ljava/lang/Object;"},
                                 {"name", "Ljava/lang/String;"}};
    methodClass_ = defineWithFields("ixo/reflect/Method", methodFields);
    constructorClass_ = defineWithFields("ixo/reflect/Constructor", methodFields);
    // Field objects omit the declaring record and return type of the method layout, so their slot
    // constants differ from the kMethodObject ones.
    fieldClass_ = defineWithFields("ixo/reflect/Field", {{"record", "I"},
                                                         {"type", "C"},
                                                         {"descriptor", "Ljava/lang/String;"},
                                                         {"access", "I"},
                                                         {"declaringClass", "Ljava/lang/Class;"},
                                                         {"reflect", "Ljava/lang/Object;"},
                                                         {"name", "Ljava/lang/String;"}});
    // Value carrier for field get and set: a type letter, a reference, and a long and a double
    // stored as two words each.
    wrapperClass_ = defineWithFields("ixo/sys/Wrapper", {{"type", "C"},
                                                         {"object", "Ljava/lang/Object;"},
                                                         {"longValue", "J"},
                                                         {"doubleValue", "D"}});
    // The global reflection class table is emptied so the natives pick up the classes defined
    // above. The old table is restored in TearDown.
    savedClasses_ = reflectionClasses();
    reflectionClasses() = ReflectionClasses{};
  }

  void TearDown() override {
    // Restores the state in the reverse of SetUp's order, and only then lets the base fixture tear
    // the machine down.
    reflectionClasses() = savedClasses_;
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  using Fields = std::initializer_list<std::pair<const char*, const char*>>;
  // Writes a class with the named fields, all with access 0. It uses EXPECT, not ASSERT, so a
  // failed definition is reported and the caller gets nullptr instead of the function returning
  // early.
  ClassRecord* defineWithFields(const std::string& name, Fields fields) {
    ClassWriter writer(name);
    for (const auto& [field, descriptor] : fields) writer.addField(0, field, descriptor);
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  // Makes a String handle from the bytes of text. Its length is cast to int32_t, which is enough
  // for the short names used here.
  static uint32_t string(const std::string& text) {
    return newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  }
  // Reads body slot n of an object. The k… slot constants index these slots directly.
  static uint32_t field(uint32_t object, uint32_t n) { return objectBody(object)[n]; }

  // Calls the reflective forName with a single argument word: the name's String handle.
  static uint32_t forName(uint32_t name) {
    uint32_t args[1] = {name};
    return nativeReflectForName(args);
  }
  // Packs the six words nativeReflectMethod reads: the Reflect, the name, the descriptor, the
  // flags, 1 for a constructor lookup, and an object to fill, where 0 lets the native allocate
  // one.
  static uint32_t reflectMethod(uint32_t reflect, const std::string& name, const std::string& descriptor,
                                uint32_t flags, bool constructor, uint32_t object = 0) {
    uint32_t args[6] = {reflect, string(name), string(descriptor), flags, constructor ? 1u : 0u, object};
    return nativeReflectMethod(args);
  }

  // Finds the record the natives should return, in loader 0, where the compiled test classes are
  // defined. A missing method is reported and gives nullptr.
  static const MethodRecord* method(const char* className, const char* name, const char* descriptor) {
    const MethodRecord* found = findMethod(findClass(view(className), 0), name, descriptor, nullptr);
    EXPECT_NE(found, nullptr) << className << "." << name << descriptor;
    return found;
  }

  // Static and inline, so one compilation serves every fixture instance of the suite.
  static inline std::unique_ptr<CompiledJava> java;
  ClassRecord* classClass_ = nullptr;
  ClassRecord* reflectClass_ = nullptr;
  ClassRecord* methodClass_ = nullptr;
  ClassRecord* constructorClass_ = nullptr;
  ClassRecord* fieldClass_ = nullptr;
  ClassRecord* wrapperClass_ = nullptr;

 private:
  ClassRecord* savedStringClass_ = nullptr;
  ReflectionClasses savedClasses_;
};

TEST_F(ReflectionNativesTest, RowsHoldTheTableKeysOfTheReflectionAndClassNatives) {
  // Reads the native table straight from the source tree in binary mode, so line endings reach the
  // parser unchanged.
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable table;
  std::string error;
  ASSERT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
  // Every native of these classes, and Object.getClass and ClassLoader.defineClass.
  std::set<uint32_t> expected;
  for (const tools::NativeRow& row : table.rows) {
    // Every native of the ixo/reflect classes, Class and ClassDefiner_v counts, plus the two
    // natives named by description that live on other classes.
    bool reflective = row.className.starts_with("ixo/reflect/") || row.className == "java/lang/Class" ||
                      row.className == "ixo/lang/ClassDefiner_v";
    if (reflective || row.description == "nativeGetClass" || row.description == "nativeDefineClass") {
      expected.insert(row.key);
    }
  }
  std::set<uint32_t> rows;
  // Both groups are merged into one set. A failed insert means a key is registered twice, whether
  // within a group or across the two.
  for (NativeRows group : {reflectionNatives(), classObjectNatives()}) {
    for (const NativeMethodEntry& entry : group) {
      EXPECT_NE(entry.function, nullptr) << std::hex << entry.key;
      EXPECT_TRUE(rows.insert(entry.key).second) << std::hex << entry.key;
    }
  }
  // Exact equality fails both on a table row that has no entry and on an entry that has no table
  // row.
  EXPECT_EQ(rows, expected);
}

TEST_F(ReflectionNativesTest, ForNameFindsClassesByEveryNameFormAndArrayTypesByTheirName) {
  ClassRecord* shape = findClass(view("test/Shape"), 0);
  ASSERT_NE(shape, nullptr);
  // Dotted, slashed and descriptor forms, in either separator, all resolve to the same record, and
  // to the same slashed type name and Class object.
  for (const char* name : {"test.Shape", "test/Shape", "Ltest/Shape;", "Ltest.Shape;"}) {
    uint32_t reflect = forName(string(name));
    ASSERT_NE(reflect, 0u) << name;
    EXPECT_EQ(bodyClass(objectBody(reflect)), reflectClass_);
    EXPECT_EQ(field(reflect, kReflectRecord), toMetaRef(shape)) << name;
    EXPECT_EQ(narrowStringCopy(field(reflect, kReflectTypeName)), "test/Shape") << name;
    EXPECT_EQ(field(reflect, kReflectClassObject), classObjectFor(shape)) << name;
  }
  // Array names get a Reflect with record 0. The type name slot holds the very String handle that
  // was passed in, not a copy.
  for (const char* name : {"[[I", "[Ljava/lang/String;"}) {
    uint32_t typeName = string(name);
    uint32_t reflect = forName(typeName);
    ASSERT_NE(reflect, 0u) << name;
    EXPECT_EQ(field(reflect, kReflectRecord), 0u) << name;
    EXPECT_EQ(field(reflect, kReflectTypeName), typeName) << "the given String itself";
  }
  // An array name needs more than two characters.
  for (const char* name : {"[I", "[", "", ";", "test/Missing", "Ltest/Missing;", "test.Shape;x"}) {
    EXPECT_EQ(forName(string(name)), 0u) << name;
  }
  EXPECT_EQ(forName(0), 0u);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(ReflectionNativesTest, ForNameIgnoresClassesOfUserLoaders) {
  // Any nonzero loader word works here: the point is only that the class is not defined in loader
  // 0.
  constexpr uint32_t kLoader = 100123;
  ASSERT_NE(defineEmpty("test/Loaded", "java/lang/Object", kLoader), nullptr);
  EXPECT_EQ(forName(string("test/Loaded")), 0u);
}

// Covers the declared-only flag, the constructor flag and the initialiser flag against own,
// inherited, interface and special methods of Shape.
TEST_F(ReflectionNativesTest, MethodLookupFollowsTheDeclaredOnlyAndInitialiserRules) {
  uint32_t shape = forName(string("test/Shape"));
  ASSERT_NE(shape, 0u);
  const MethodRecord* area = method("test/Shape", "area", "()I");
  const MethodRecord* inherited = method("test/Base", "inherited", "(J)I");
  const MethodRecord* size = method("test/Sized", "size", "()I");
  const MethodRecord* init = method("test/Shape", "<init>", "()V");
  const MethodRecord* initInt = method("test/Shape", "<init>", "(I)V");
  const MethodRecord* clinit = method("test/Shape", "<clinit>", "()V");
  struct Case {
    const char* name;
    const char* descriptor;
    uint32_t flags;
    bool constructor;
    const MethodRecord* expected;
  };
  // "()" without a return type matches on the parameters, while "()J" fails on the wrong return.
  // Declared-only drops the Base and Sized methods. <init> is found either with the constructor
  // flag or with kInitializers, and <clinit> only with kInitializers. The constructor flag finds
  // no ordinary method.
  const std::vector<Case> cases = {
      {"area", "()I", 0, false, area},
      {"area", "()I", kDeclaredOnly, false, area},
      {"area", "()", 0, false, area},
      {"area", "()J", 0, false, nullptr},
      {"inherited", "(J)I", 0, false, inherited},
      {"inherited", "(J)I", kDeclaredOnly, false, nullptr},
      {"size", "()I", 0, false, size},
      {"size", "()I", kDeclaredOnly, false, nullptr},
      {"missing", "()V", 0, false, nullptr},
      {"<init>", "()V", 0, true, init},
      {"<init>", "(I)V", kDeclaredOnly, true, initInt},
      {"<init>", "()V", 0, false, nullptr},
      {"<init>", "()V", kInitializers, false, init},
      {"<clinit>", "()V", kInitializers, false, clinit},
      {"area", "()I", 0, true, nullptr},
      {"inherited", "(J)I", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.name) + c.descriptor + " flags " + std::to_string(c.flags) +
                       (c.constructor ? " constructor" : "");
    uint32_t found = reflectMethod(shape, c.name, c.descriptor, c.flags, c.constructor);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, 0u) << what;
      continue;
    }
    ASSERT_NE(found, 0u) << what;
    // The object's class shows which kind was built, and its record slot names the exact
    // MethodRecord that was found.
    EXPECT_EQ(bodyClass(objectBody(found)), c.constructor ? constructorClass_ : methodClass_) << what;
    EXPECT_EQ(field(found, kMethodObjectRecord), toMetaRef(c.expected)) << what;
  }
  EXPECT_FALSE(exceptionPending());
}

// Looks up an inherited method through Shape and checks each slot of the Method object it gets
// back.
TEST_F(ReflectionNativesTest, MethodObjectsAreFilledFromTheRecord) {
  uint32_t shape = forName(string("test.Shape"));
  const MethodRecord* inherited = method("test/Base", "inherited", "(J)I");
  // A descriptor without its return type still fills in the method's own.
  uint32_t found = reflectMethod(shape, "inherited", "(J)", 0, false);
  ASSERT_NE(found, 0u);
  EXPECT_EQ(field(found, kMethodObjectRecord), toMetaRef(inherited));
  // The declaring record and class come from Base, the method's owner, while the reflect slot
  // keeps the Shape Reflect the lookup went through.
  EXPECT_EQ(field(found, kMethodObjectDeclaringRecord), toMetaRef(inherited->owner));
  // The return letter and the full descriptor "(J)I" come from the record, even though the lookup
  // gave only "(J)".
  EXPECT_EQ(field(found, kMethodObjectReturnType), static_cast<uint32_t>('I'));
  EXPECT_EQ(narrowStringCopy(field(found, kMethodObjectDescriptor)), "(J)I");
  EXPECT_EQ(field(found, kMethodObjectAccess), inherited->accessFlags);
  EXPECT_EQ(field(found, kMethodObjectDeclaringClass), classObjectFor(inherited->owner));
  EXPECT_EQ(field(found, kMethodObjectReflect), shape);
  EXPECT_EQ(narrowStringCopy(field(found, kMethodObjectName)), "inherited");
  // The record word checks as what a reflected call reads back.
  EXPECT_EQ(checkedMethodRecord(field(found, kMethodObjectRecord)), inherited);
}

// A caller-supplied object is filled and returned as the same handle, but only when its class
// matches the kind asked for. A Method for a constructor lookup, or a String, gives 0.
TEST_F(ReflectionNativesTest, AGivenObjectIsFilledOnlyWhenItIsOfTheRequestedKind) {
  uint32_t shape = forName(string("test/Shape"));
  uint32_t given = newInstance(methodClass_);
  EXPECT_EQ(reflectMethod(shape, "area", "()I", 0, false, given), given);
  EXPECT_EQ(field(given, kMethodObjectRecord), toMetaRef(method("test/Shape", "area", "()I")));
  EXPECT_EQ(reflectMethod(shape, "<init>", "()V", 0, true, given), 0u) << "a Method for a constructor";
  EXPECT_EQ(reflectMethod(shape, "area", "()I", 0, false, string("area")), 0u) << "a String";
  EXPECT_NE(reflectMethod(shape, "<init>", "()V", 0, true, newInstance(constructorClass_)), 0u);
}

TEST_F(ReflectionNativesTest, ReflectsWithoutAClassRecordFindNoMethods) {
  // An array's Reflect carries no record, so even a method every object has is not found.
  uint32_t array = forName(string("[[I"));
  EXPECT_EQ(reflectMethod(array, "hashCode", "()I", 0, false), 0u);
  uint32_t forged = forName(string("test/Shape"));
  // A method's metadata reference, the start of the arena window and a word near the top of the
  // range all fail to check as a class record, so each lookup gives 0.
  for (uint32_t word : {toMetaRef(method("test/Shape", "area", "()I")), ClassArena::kWindowStart, 0xFFFFFFF8u}) {
    objectBody(forged)[kReflectRecord] = word;
    EXPECT_EQ(reflectMethod(forged, "area", "()I", 0, false), 0u) << std::hex << word;
  }
  // A null Reflect and an object that is not a Reflect are both refused with 0.
  EXPECT_EQ(reflectMethod(0, "area", "()I", 0, false), 0u);
  EXPECT_EQ(reflectMethod(string("x"), "area", "()I", 0, false), 0u);
}

// ---- Class natives ----

TEST_F(ReflectionNativesTest, ForNameGivesOneClassForEveryFormOfAName) {
  // Each spelling must give one and the same Class object, so the expected handles are taken once
  // and compared by identity.
  ClassRecord* shape = findClass(view("test/Shape"), 0);
  uint32_t shapeClass = classObjectFor(shape);
  uint32_t shapeArray = classObjectForName(view("[Ltest/Shape;"));
  const std::vector<std::pair<const char*, uint32_t>> cases = {
      {"test.Shape", shapeClass},
      {"test/Shape", shapeClass},
      {"[Ltest.Shape;", shapeArray},
      {"[Ltest/Shape;", shapeArray},
      {"[I", classObjectForName(view("[I"))},
      {"[[I", classObjectForName(view("[[I"))},
  };
  for (const auto& [name, expected] : cases) {
    uint32_t args[1] = {string(name)};
    EXPECT_EQ(nativeForName(args), expected) << name;
    EXPECT_FALSE(exceptionPending()) << name;
  }
  // An unknown class, an unknown primitive letter, trailing characters and a missing semicolon all
  // raise ClassNotFoundException. The message is the name exactly as passed, dots included.
  for (const char* name : {"test.Missing", "[Ltest.Missing;", "[Q", "[", "", "[Ix", "[Ltest.Shape"}) {
    uint32_t args[1] = {string(name)};
    EXPECT_EQ(nativeForName(args), 0u) << name;
    ASSERT_TRUE(exceptionPending()) << name;
    EXPECT_EQ(pendingFailure().className, "java/lang/ClassNotFoundException") << name;
    EXPECT_EQ(pendingFailure().message, name);
    clearPendingException();
  }
  // A null name raises NullPointerException rather than ClassNotFoundException.
  uint32_t none[1] = {0};
  EXPECT_EQ(nativeForName(none), 0u);
  EXPECT_EQ(pendingFailure().className, "java/lang/NullPointerException");
  clearPendingException();
}

TEST_F(ReflectionNativesTest, ForNameRangeChecksTheRangeAsSubstringDoes) {
  // The range 1 to 11 of "xtest.Shapex", whose length is 12, is "test.Shape", and that resolves to
  // Shape's Class object.
  uint32_t name = string("xtest.Shapex");
  uint32_t good[3] = {name, 1, 11};
  EXPECT_EQ(nativeForNameRange(good), classObjectFor(findClass(view("test/Shape"), 0)));
  // A negative begin, a begin past the end, an end past the length 12 (including 13 to 13), and a
  // negative end each raise StringIndexOutOfBoundsException, with begin, end and length in the
  // message.
  const std::vector<std::pair<int32_t, int32_t>> badRanges = {{-1, 5}, {5, 4}, {0, 13}, {13, 13}, {0, -1}};
  for (const auto& [start, end] : badRanges) {
    uint32_t args[3] = {name, static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
    EXPECT_EQ(nativeForNameRange(args), 0u) << start << ".." << end;
    ASSERT_TRUE(exceptionPending());
    EXPECT_EQ(pendingFailure().className, "java/lang/StringIndexOutOfBoundsException") << start << ".." << end;
    EXPECT_EQ(pendingFailure().message, "begin " + std::to_string(start) + ", end " + std::to_string(end) +
                                            ", length 12");
    clearPendingException();
  }
  // 12 to 12 is a valid empty range, so it passes the range check and fails only as an unknown,
  // empty class name.
  uint32_t empty[3] = {name, 12, 12};
  EXPECT_EQ(nativeForNameRange(empty), 0u);
  EXPECT_EQ(pendingFailure().className, "java/lang/ClassNotFoundException");
  clearPendingException();
}

TEST_F(ReflectionNativesTest, TypesHaveNamesAndModifiersButNoRecord) {
  struct Case {
    const char* typeName;
    const char* name;
  };
  // Primitives are named by their keyword and arrays keep their descriptor with dots, as
  // Class.getName gives them.
  for (const Case& c : {Case{"I", "int"}, Case{"Z", "boolean"}, Case{"V", "void"}, Case{"[I", "[I"},
                        Case{"[Ljava/lang/String;", "[Ljava.lang.String;"}, Case{"[[D", "[[D"}}) {
    uint32_t type = classObjectForName(view(c.typeName));
    uint32_t args[2] = {type, 0};
    EXPECT_EQ(narrowStringCopy(classObjectName(type)), c.name) << c.typeName;
    // Without a record the modifiers are 0x0411, which in Java's access flags is public, final and
    // abstract. The loader and the interface array are null, and isAssignableFrom is false even
    // for the type itself.
    EXPECT_EQ(nativeClassModifiers(args), 0x0411u) << c.typeName;
    EXPECT_EQ(nativeClassLoader(args), 0u) << c.typeName;
    EXPECT_EQ(nativeClassInterfaces(args), 0u) << c.typeName;
    args[1] = type;
    EXPECT_EQ(nativeClassIsAssignableFrom(args), 0u) << "no record: " << c.typeName;
  }
  // The primitive native takes the descriptor letter as a plain int word, not a String.
  uint32_t letter[1] = {'J'};
  EXPECT_EQ(nativeClassForPrimitive(letter), classObjectForName(view("J")));
  ClassRecord* shape = findClass(view("test/Shape"), 0);
  // args[0] is the receiver and args[1] the argument, so this asks whether Shape is assignable
  // from Base, which it is not.
  uint32_t args[2] = {classObjectFor(shape), classObjectFor(findClass(view("test/Base"), 0))};
  EXPECT_EQ(nativeClassModifiers(args), shape->accessFlags);
  EXPECT_EQ(nativeClassIsAssignableFrom(args), 0u) << "Base is no Shape";
  // After the swap Base is the receiver: a Shape is assignable to Base, and Base's superclass is
  // Object.
  std::swap(args[0], args[1]);
  EXPECT_EQ(nativeClassIsAssignableFrom(args), 1u) << "a Shape is a Base";
  EXPECT_EQ(nativeClassSuperclass(args), classObjectFor(findClass(view("java/lang/Object"), 0)));
}

// Field 1 of a Class object is an int that reflection can overwrite: a word
// that names no class of the tables reads as no record at all.
TEST_F(ReflectionNativesTest, AForgedRecordWordInAClassObjectNamesNoClass) {
  ClassRecord* shape = findClass(view("test/Shape"), 0);
  uint32_t type = classObjectFor(shape);
  // The forged words are an arbitrary number, an address 8 past Shape's record, and Shape's method
  // table. None of them starts a class record, so all read as null.
  for (uint32_t forged : {0x12345678u, toMetaRef(shape) + 8, toMetaRef(shape->methods)}) {
    objectBody(type)[1] = forged;
    EXPECT_EQ(classOfClassObject(type), nullptr) << std::hex << forged;
    uint32_t args[1] = {type};
    // With no record, the modifiers fall back to the 0x0411 that types without a record get.
    EXPECT_EQ(nativeClassModifiers(args), 0x0411u) << std::hex << forged;
  }
  // Putting the true word back restores the lookup, so the object itself was never damaged.
  objectBody(type)[1] = toMetaRef(shape);
  EXPECT_EQ(classOfClassObject(type), shape);
}

TEST_F(ReflectionNativesTest, InterfacesAreListedInDeclarationOrder) {
  uint32_t args[1] = {classObjectFor(findClass(view("test/Shape"), 0))};
  // Shape declares only Sized, so the array holds one Class object, the same handle classObjectFor
  // gives for Sized.
  uint32_t interfaces = nativeClassInterfaces(args);
  ASSERT_NE(interfaces, 0u);
  ASSERT_EQ(arrayHeader(objectBody(interfaces))->length, 1);
  EXPECT_EQ(arrayElements<uint32_t>(objectBody(interfaces))[0], classObjectFor(findClass(view("test/Sized"), 0)));
  uint32_t sized[1] = {arrayElements<uint32_t>(objectBody(interfaces))[0]};
  EXPECT_EQ(nativeClassSuperclass(sized), 0u) << "an interface has no superclass";
}

// ---- Class definition ----

TEST_F(ReflectionNativesTest, DefineClassChecksItsRangeAndDefinesForTheLoader) {
  // Builds a minimal class file for test/Made and copies it into a Java byte array to pass as
  // data.
  std::string bytes = ClassWriter("test/Made").bytes();
  auto length = static_cast<int32_t>(bytes.size());
  uint32_t data = newArray(kTypeByte, length);
  std::copy(bytes.begin(), bytes.end(), arrayElements<uint8_t>(objectBody(data)));
  // A Wrapper instance stands in for the loader object: any object works, and its handle is stored
  // as the record's loader.
  uint32_t loader = newInstance(wrapperClass_);
  uint32_t name = string("test.Made");
  struct Case {
    int32_t offset;
    int32_t length;
  };
  // A negative offset or length, an offset plus length past the end by one, an offset past the
  // end, and INT32_MAX plus 2, whose sum overflows int32_t, must all raise
  // ArrayIndexOutOfBoundsException and define nothing.
  for (const Case& c : {Case{-1, length}, Case{0, -1}, Case{1, length}, Case{length + 1, 0}, Case{0, length + 1},
                        Case{INT32_MAX, 2}}) {
    uint32_t args[5] = {loader, name, data, static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length)};
    EXPECT_EQ(nativeDefineClass(args), 0u) << c.offset << "+" << c.length;
    ASSERT_TRUE(exceptionPending());
    EXPECT_EQ(pendingFailure().className, "java/lang/ArrayIndexOutOfBoundsException") << c.offset << "+" << c.length;
    clearPendingException();
  }
  // A null name or null data raise NullPointerException. noData uses a length of 1 so that only
  // the null array can be the cause.
  uint32_t noName[5] = {loader, 0, data, 0, static_cast<uint32_t>(length)};
  EXPECT_EQ(nativeDefineClass(noName), 0u);
  EXPECT_EQ(pendingFailure().className, "java/lang/NullPointerException");
  clearPendingException();
  uint32_t noData[5] = {loader, name, 0, 0, 1};
  EXPECT_EQ(nativeDefineClass(noData), 0u);
  EXPECT_EQ(pendingFailure().className, "java/lang/NullPointerException");
  clearPendingException();

  // The full range defines the class. The failure message shows the pending exception's class, if
  // any.
  uint32_t args[5] = {loader, name, data, 0, static_cast<uint32_t>(length)};
  uint32_t made = nativeDefineClass(args);
  ASSERT_NE(made, 0u) << (exceptionPending() ? pendingFailure().className : "");
  // The class object maps back to a record whose loader is the given object, and the loader native
  // returns that same handle.
  ClassRecord* record = classOfClassObject(made);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->loader, loader);
  uint32_t classArgs[1] = {made};
  EXPECT_EQ(nativeClassLoader(classArgs), loader);
  // A user loader's class is not found by the system's reflective lookup.
  EXPECT_EQ(forName(string("test.Made")), 0u);
}

// ---- Fields ----

class FieldAccessTest : public ReflectionNativesTest {
 protected:
  // Every field test starts from the Reflect for test.Holder, which fieldObject uses unless told
  // otherwise.
  void SetUp() override {
    ReflectionNativesTest::SetUp();
    holder_ = forName(string("test.Holder"));
    ASSERT_NE(holder_, 0u);
  }
  // Allocates a Field object and has nativeReflectField fill it. It returns the object on success
  // and 0 when the lookup fails. reflect 0 means the Holder Reflect.
  uint32_t fieldObject(const char* name, uint32_t flags = 0, uint32_t reflect = 0) {
    uint32_t object = newInstance(fieldClass_);
    uint32_t args[4] = {reflect != 0 ? reflect : holder_, string(name), flags, object};
    return nativeReflectField(args) != 0 ? object : 0;
  }
  // Fills the Wrapper slots by hand: the type letter in slot 1 and the reference in slot 2, then
  // the long in slots 3 and 4 and the double in slots 5 and 6, each split in the machine's word
  // order.
  uint32_t newWrapper(uint32_t type, uint32_t object, int64_t integer, double real) {
    uint32_t handle = newInstance(wrapperClass_);
    uint32_t* body = objectBody(handle);
    body[1] = type;
    body[2] = object;
    splitWords(static_cast<uint64_t>(integer), wordOrders().longWord, body + 3);
    splitWords(std::bit_cast<uint64_t>(real), wordOrders().doubleWord, body + 5);
    return handle;
  }
  // Argument order is field, target, wrapper. Get fills the given wrapper and returns its handle,
  // and set returns nonzero on success.
  static uint32_t transfer(bool set, uint32_t field, uint32_t target, uint32_t wrapper) {
    uint32_t args[3] = {field, target, wrapper};
    return set ? nativeFieldSet(args) : nativeFieldGet(args);
  }
  // Joins slots 3 and 4 back in the long word order, the reverse of newWrapper's split.
  static int64_t integerOf(uint32_t wrapper) {
    return static_cast<int64_t>(joinWords(objectBody(wrapper) + 3, wordOrders().longWord));
  }
  static double realOf(uint32_t wrapper) {
    return std::bit_cast<double>(joinWords(objectBody(wrapper) + 5, wordOrders().doubleWord));
  }
  uint32_t holder_ = 0;
};

// Each case writes with the caller's letter and reads back into a fresh wrapper. The read shows
// the field's own letter and the value after conversion to the field type.
TEST_F(FieldAccessTest, ValuesMoveByTheFieldsTypeLetter) {
  uint32_t object = newInstance(findClass(view("test/Holder"), 0));
  struct Case {
    const char* field;
    uint32_t setType;  // the letter the caller puts in; the field's replaces it
    int64_t integer;
    double real;
    char type;
    int64_t integerBack;
    double realBack;
  };
  // byte small takes 300 as 300 minus 256, which is 44. float part keeps 1.25, which a float holds
  // exactly. ratio is static, so the target object plays no part.
  const std::vector<Case> cases = {
      {"count", 'I', -5, 0, 'I', -5, 0},
      {"big", 'J', int64_t{1} << 40, 0, 'J', int64_t{1} << 40, 0},
      {"small", 'I', 300, 0, 'B', 44, 0},
      {"part", 'D', 0, 1.25, 'F', 0, 1.25},
      {"ratio", 'D', 0, -0.5, 'D', 0, -0.5},
  };
  for (const Case& c : cases) {
    uint32_t field = fieldObject(c.field);
    ASSERT_NE(field, 0u) << c.field;
    EXPECT_NE(transfer(true, field, object, newWrapper(c.setType, 0, c.integer, c.real)), 0u) << c.field;
    uint32_t read = newWrapper('L', 0, 0, 0);
    EXPECT_EQ(transfer(false, field, object, read), read) << c.field;
    EXPECT_EQ(objectBody(read)[1], static_cast<uint32_t>(c.type)) << c.field;
    EXPECT_EQ(integerOf(read), c.integerBack) << c.field;
    EXPECT_EQ(realOf(read), c.realBack) << c.field;
  }
  EXPECT_FALSE(exceptionPending());
}

TEST_F(FieldAccessTest, ATargetOfAnotherClassIsRefusedAndItsSlotsStayAsTheyWere) {
  // count is a Holder field. Using it on an Other, an int array or a String must be refused for
  // both get and set.
  uint32_t count = fieldObject("count");
  ClassRecord* otherClass = findClass(view("test/Other"), 0);
  uint32_t other = newInstance(otherClass);
  // Known values in Other's two int slots show afterwards that a refused set wrote nothing.
  objectBody(other)[1] = 11;
  objectBody(other)[2] = 22;
  for (uint32_t target : {other, newArray(kTypeInt, 4), string("text")}) {
    for (bool set : {false, true}) {
      uint32_t wrapper = newWrapper('I', 0, 99, 0);
      EXPECT_EQ(transfer(set, count, target, wrapper), 0u) << set;
      ASSERT_TRUE(exceptionPending());
      EXPECT_EQ(pendingFailure().className, "java/lang/IllegalArgumentException");
      clearPendingException();
      // The wrapper still holds 99, so a refused get wrote nothing into it either.
      EXPECT_EQ(integerOf(wrapper), 99) << "nothing read";
    }
  }
  EXPECT_EQ(objectBody(other)[1], 11u);
  EXPECT_EQ(objectBody(other)[2], 22u);
  // Refused quietly: no target for an instance field, no Wrapper, a forged Field.
  EXPECT_EQ(transfer(false, count, 0, newWrapper('I', 0, 0, 0)), 0u);
  EXPECT_EQ(transfer(false, count, newInstance(findClass(view("test/Holder"), 0)), 0), 0u);
  // An object that is not a Wrapper, though it has as many fields, keeps
  // its slots: the value words would land on its references.
  uint32_t notWrapper = fieldObject("count");
  // Snapshot of the header slot and every Field slot, to compare after the get and the set that
  // pass this Field as the wrapper.
  std::vector<uint32_t> slots(objectBody(notWrapper), objectBody(notWrapper) + 1 + kFieldObjectFields);
  for (bool set : {false, true}) {
    EXPECT_EQ(transfer(set, count, newInstance(findClass(view("test/Holder"), 0)), notWrapper), 0u) << set;
    EXPECT_EQ(std::vector<uint32_t>(objectBody(notWrapper), objectBody(notWrapper) + 1 + kFieldObjectFields), slots);
  }
  uint32_t forged = fieldObject("count");
  // A Field whose record slot names a class record instead of a field is refused without an
  // exception.
  objectBody(forged)[kFieldObjectRecord] = toMetaRef(findClass(view("test/Holder"), 0));
  EXPECT_EQ(transfer(false, forged, 0, newWrapper('I', 0, 0, 0)), 0u);
  EXPECT_FALSE(exceptionPending());
}

// A String field takes a String or null, but an Other instance raises IllegalArgumentException.
TEST_F(FieldAccessTest, ReferenceFieldsTakeOnlyWhatTheirTypeHolds) {
  uint32_t object = newInstance(findClass(view("test/Holder"), 0));
  uint32_t name = fieldObject("name");
  uint32_t text = string("fits");
  EXPECT_NE(transfer(true, name, object, newWrapper('L', text, 0, 0)), 0u);
  EXPECT_NE(transfer(true, name, object, newWrapper('L', 0, 0, 0)), 0u) << "null fits";
  uint32_t other = newInstance(findClass(view("test/Other"), 0));
  EXPECT_EQ(transfer(true, name, object, newWrapper('L', other, 0, 0)), 0u);
  EXPECT_EQ(pendingFailure().className, "java/lang/IllegalArgumentException");
  clearPendingException();
}

// An array goes only into a field whose type holds it, element type by
// element type: a Holder[] in an Other[] field would hand Other's code a
// Holder.
TEST_F(FieldAccessTest, ArraysGoOnlyIntoFieldsOfTheirTypeOrASupertypeOfArrays) {
  uint32_t typed = forName(string("test.Typed"));
  ASSERT_NE(typed, 0u);
  uint32_t object = newInstance(findClass(view("test/Typed"), 0));
  // Two-element arrays of several kinds, set into Typed's Other[], int[][], Object and Cloneable
  // fields.
  const int32_t two[] = {2};
  uint32_t others = newObjectArray(findClass(view("test/Other"), 0), 2);
  uint32_t holders = newObjectArray(findClass(view("test/Holder"), 0), 2);
  uint32_t intGrid = newMultiArray(1, view("[I"), two);
  uint32_t longGrid = newMultiArray(1, view("[J"), two);
  uint32_t ints = newArray(kTypeInt, 2);
  uint32_t plain = newInstance(findClass(view("test/Other"), 0));
  const struct {
    const char* field;
    uint32_t value;
    bool fits;
  } cases[] = {
      {"others", others, true},  {"others", holders, false}, {"others", ints, false},   {"others", intGrid, false},
      {"grid", intGrid, true},   {"grid", longGrid, false},  {"grid", ints, false},     {"grid", others, false},
      {"any", ints, true},       {"any", intGrid, true},     {"copy", ints, true},      {"copy", plain, false},
  };
  for (const auto& c : cases) {
    uint32_t field = fieldObject(c.field, 0, typed);
    ASSERT_NE(field, 0u) << c.field;
    EXPECT_EQ(transfer(true, field, object, newWrapper('L', c.value, 0, 0)) != 0, c.fits)
        << c.field << " " << objectTypeText(c.value);
    EXPECT_EQ(exceptionPending() ? pendingFailure().className : "", c.fits ? "" : "java/lang/IllegalArgumentException");
    clearPendingException();
    // Reading back shows the value was stored only when it fit. A refused set leaves the earlier
    // value, which here never equals the rejected one.
    uint32_t read = newWrapper('L', 0, 0, 0);
    ASSERT_EQ(transfer(false, field, object, read), read);
    EXPECT_EQ(objectBody(read)[2] == c.value, c.fits) << c.field;
  }
}

TEST_F(FieldAccessTest, PrivateFieldsNeedTheDeclaredOnlyOrAccessibleLookup) {
  uint32_t object = newInstance(findClass(view("test/Holder"), 0));
  // The private field is invisible to the public lookup.
  EXPECT_EQ(fieldObject("secret"), 0u);
  uint32_t declared = fieldObject("secret", kReflectDeclaredOnly);
  ASSERT_NE(declared, 0u);
  // Declared-only finds the field, but a get through it is still refused because the field is not
  // public.
  EXPECT_EQ(transfer(false, declared, object, newWrapper('I', 0, 0, 0)), 0u) << "found, but not public";
  uint32_t opened = fieldObject("secret", kReflectMakeAccessible);
  ASSERT_NE(opened, 0u);
  // kReflectMakeAccessible rewrites the low three access bits to 0x1, Java's public bit with
  // private and protected cleared, so a set through it succeeds.
  EXPECT_EQ(objectBody(opened)[kFieldObjectAccess] & 0x7, 0x1u);
  EXPECT_NE(transfer(true, opened, object, newWrapper('I', 0, 8, 0)), 0u);
  // The accessible flag does not invent fields: an unknown name still gives 0.
  EXPECT_EQ(fieldObject("missing", kReflectMakeAccessible), 0u);
}

// Without flags a field is found as Class.getField finds it: the class's
// own public field, then its superinterfaces' depth first, then the
// superclass's; a nearer field of another access hides nothing, and a
// class that is not public offers none of its own.
TEST_F(FieldAccessTest, PublicLookupFindsWhatGetFieldFinds) {
  struct Case {
    const char* type;
    const char* name;
    uint32_t flags;
    const char* declaring;  // "" when nothing is found
  };
  // FieldHider's package-private f and private g leave FieldBase's public ones visible.
  // Declared-only and accessible lookups find FieldHider's own f. WithConstant reaches Constant's
  // f before the superclass's, and declares no f of its own.
  const Case cases[] = {
      {"FieldHider", "f", 0, "FieldBase"},
      {"FieldHider", "g", 0, "FieldBase"},
      {"FieldHider", "f", kReflectDeclaredOnly, "FieldHider"},
      {"FieldHider", "f", kReflectMakeAccessible, "FieldHider"},
      {"WithConstant", "f", 0, "Constant"},
      {"WithConstant", "g", 0, "FieldBase"},
      {"WithConstant", "f", kReflectDeclaredOnly, ""},
      // Mixed comes first and reaches Far before Constant.
      {"DepthFirst", "f", 0, "Far"},
      {"Mixed", "f", 0, "Far"},
      {"Near", "f", 0, "Far"},
      {"Unlisted", "f", 0, ""},
      {"Unlisted", "h", 0, ""},
      {"Unlisted", "missing", 0, ""},
  };
  for (const Case& c : cases) {
    uint32_t reflect = forName(string(std::string("test.") + c.type));
    ASSERT_NE(reflect, 0u) << c.type;
    uint32_t found = fieldObject(c.name, c.flags, reflect);
    std::string where = c.type + std::string(".") + c.name + " flags " + std::to_string(c.flags);
    // An empty declaring name marks a case where the lookup must fail.
    if (*c.declaring == 0) {
      EXPECT_EQ(found, 0u) << where;
      continue;
    }
    ASSERT_NE(found, 0u) << where;
    ClassRecord* declaring = findClass(view(std::string("test/") + c.declaring), 0);
    EXPECT_EQ(field(found, kFieldObjectDeclaringClass), classObjectFor(declaring)) << where;
  }
  EXPECT_FALSE(exceptionPending());
}

TEST_F(FieldAccessTest, FieldListsFollowThePublicRules) {
  // Collects the names of the Field objects in the array the list native returns, in its order. A
  // null array gives no names.
  auto names = [&](uint32_t reflect, bool declaredOnly) {
    uint32_t args[2] = {reflect, declaredOnly ? 1u : 0u};
    uint32_t array = nativeReflectFields(args);
    std::vector<std::string> found;
    for (int32_t i = 0; array != 0 && i < arrayHeader(objectBody(array))->length; ++i) {
      found.push_back(narrowStringCopy(field(arrayElements<uint32_t>(objectBody(array))[i], kFieldObjectName)));
    }
    return found;
  };
  using Names = std::vector<std::string>;
  // The public list drops private secret but keeps static ratio, in declaration order. The
  // declared list adds secret at its place.
  EXPECT_EQ(names(holder_, false), (Names{"count", "big", "small", "part", "ratio", "name"}));
  EXPECT_EQ(names(holder_, true), (Names{"count", "big", "small", "part", "ratio", "name", "secret"}));
  // Sized is not public: its own fields count only when asked for declared ones.
  EXPECT_EQ(names(forName(string("test.Shape")), false), Names{});
  // Shape's static count is package-private, so it appears only in the declared list.
  EXPECT_EQ(names(forName(string("test.Shape")), true), Names{"count"});
}

TEST_F(ReflectionNativesTest, MethodListsAndDeclaredExceptions) {
  uint32_t shape = forName(string("test.Shape"));
  // Method lists are sorted before comparing, so the test fixes which methods appear and not their
  // order.
  auto names = [&](bool declaredOnly, bool constructors) {
    uint32_t args[3] = {shape, declaredOnly ? 1u : 0u, constructors ? 1u : 0u};
    uint32_t array = nativeReflectMethods(args);
    std::vector<std::string> found;
    for (int32_t i = 0; array != 0 && i < arrayHeader(objectBody(array))->length; ++i) {
      uint32_t object = arrayElements<uint32_t>(objectBody(array))[i];
      found.push_back(narrowStringCopy(field(object, kMethodObjectName)) +
                      narrowStringCopy(field(object, kMethodObjectDescriptor)));
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  using Names = std::vector<std::string>;
  // Declared methods leave out <clinit> and the inherited ones. The public list adds Base's
  // inherited but not Sized's size. Constructors come only with the constructor flag, and the
  // public list keeps only the public one.
  EXPECT_EQ(names(true, false), (Names{"area()I"}));
  EXPECT_EQ(names(false, false), (Names{"area()I", "inherited(J)I"}));
  EXPECT_EQ(names(true, true), (Names{"<init>()V", "<init>(I)V"}));
  EXPECT_EQ(names(false, true), (Names{"<init>()V"}));
  uint32_t area = reflectMethod(shape, "area", "()I", 0, false);
  uint32_t args[1] = {area};
  // area declares no exceptions, so the native returns an empty array rather than null.
  uint32_t exceptions = nativeMethodExceptionTypes(args);
  ASSERT_NE(exceptions, 0u);
  EXPECT_EQ(arrayHeader(objectBody(exceptions))->length, 0);
}

}  // namespace
}  // namespace ixo
