/*
 * Tests the linker's method index space, method tables, member resolution, lookup caches, constant
 * access and type checks. The classes come from kJavaSources, compiled once by javac, and from
 * classes built byte by byte with ClassWriter. Each test starts from a fresh ClassLoadingTest with
 * default linker hooks, a hand-built java/lang/Object and the error classes its expectations name.
 * The helpers describe, methodSpace and memberRefIndex turn index-space entries and constant-pool
 * entries into names, so tests can compare them as strings. ArrayCheckTest adds Cloneable,
 * Serializable and ObjectType builders for the array store, cast and descriptor checks.
 */
#include "vm/classes/linker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../class_loading_fixture.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::text;
using classtest::u16;
using classtest::view;

// Java classes compiled once for the suite. Gone.class is deleted after
// compiling, so references to it cannot be resolved.
constexpr const char* kJavaSources[][2] = {{"Shapes.java",
    "interface Shape { int area(); }\n"
    "interface Named extends Shape { String label(); }\n"
    "abstract class Partial implements Named { }\n"
    "class Square extends Partial {\n"
    "  int side; Object tag;\n"
    "  public int area() { return side * side; }\n"
    "  public String label() { return null; }\n"
    "  public String toString() { return null; }\n"
    "}\n"
    "class Cube extends Square {\n"
    "  long depth; static int count; static Object shared;\n"
    "  public String toString() { return null; }\n"
    "  void grow(int by) { }\n"
    "  void grow(long by) { }\n"
    "  static void reset() { }\n"
    "  private void hidden() { }\n"
    "}\n"
    "class Tesseract extends Cube { }\n"
    "class Caller {\n"
    "  int measure(Shape s) { return s.area(); }\n"
    "  String name(Named n) { return n.label(); }\n"
    "  Object tagOf(Cube c) { return c.tag; }\n"
    "  static int counted() { return Cube.count; }\n"
    "  Object missing() { return Gone.value; }\n"
    "}\n"
    "class Gone { static Object value; }\n"}};

// "Class.name descriptor" of a method and its declaring class.
std::string describe(const ClassRecord* declaring, const MethodRecord* method) {
  // A null on either side gives "none", so an empty index still lists. Otherwise the class, method
  // name and descriptor are joined with no separator between the last two, e.g. "Cube.grow(J)V".
  if (declaring == nullptr || method == nullptr) return "none";
  return text(declaring->name()) + "." + text(declaring->utf8At(method->nameIndex)) +
         text(declaring->utf8At(method->descriptorIndex));
}

// Every index of the class's method index space, described.
std::vector<std::string> methodSpace(ClassRecord* record) {
  std::vector<std::string> space;
  // The index space is the inherited virtual entries followed by every method the class declares.
  // For Cube that is 6 + 6 = 12 indices, 0 through 11.
  for (int32_t i = 0; i < record->inheritedVirtualCount + record->methodCount; ++i) {
    ClassRecord* declaring = nullptr;
    // The declaring class methodAt reports differs from record for inherited entries, and describe
    // needs it to look up the method's names.
    const MethodRecord* method = methodAt(record, i, &declaring);
    space.push_back(describe(declaring, method));
  }
  return space;
}

// The index of the member reference of that tag whose class and member
// have those names; 0 when there is none.
uint32_t memberRefIndex(const ClassRecord* record, uint8_t tag, const std::string& className,
                        const std::string& member) {
  // Constant-pool index 0 holds no entry, so the scan starts at 1. constantEntry gives null for an
  // index without an entry, such as the slot after a Long, and those indices are skipped.
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) {
    const uint8_t* entry = record->constantEntry(i);
    // A member reference is a tag byte, then the big-endian index of its class entry at offset 1
    // and of its NameAndType entry at offset 3.
    if (entry == nullptr || entry[0] != tag) continue;
    const uint8_t* classEntry = record->constantEntry(bigEndian16(entry + 1));
    const uint8_t* nameAndType = record->constantEntry(bigEndian16(entry + 3));
    if (classEntry == nullptr || nameAndType == nullptr) continue;
    // Class and NameAndType entries both keep their name's Utf8 index at offset 1. Only the names
    // are compared, not the descriptor, so the first reference with a matching class and member
    // name wins.
    if (text(record->utf8At(bigEndian16(classEntry + 1))) == className &&
        text(record->utf8At(bigEndian16(nameAndType + 1))) == member) {
      return i;
    }
  }
  return 0;
}

// Fixture for the linker tests: the compiled Java classes live for the whole suite, while class
// state and linker hooks are set up and restored around each test.
class LinkerTest : public ClassLoadingTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources);
    // compiled is true only when javac succeeded and Gone.class was really removed. A Gone.class
    // left on disk would let Gone resolve and break the missing-class expectations.
    compiled = java->compiled() && std::filesystem::remove(java->path("Gone.class"));
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // Stops each test at once when suite setup failed, instead of letting every lookup of a
    // compiled class fail on its own.
    ASSERT_TRUE(compiled) << "javac failed";
    // Set before the base SetUp so the compiled classes' directory joins the class path that SetUp
    // builds, with a semicolon as separator.
    extraClassPath_ = ";" + java->directory();
    ClassLoadingTest::SetUp();
    // The hooks are global. Saving them lets TearDown put them back. Resetting to a default
    // LinkerHooks also drops anything a test installed, such as findObjectMethod in
    // AnArrayReceiverFindsTheBuiltInObjectMethods.
    savedLinkerHooks_ = linkerHooks();
    linkerHooks() = LinkerHooks{};
    installLinkerHooks();
    defineObject();
    // The error classes that expectPending names are defined as empty classes. Throwable extends
    // Object, and the other three extend Throwable directly.
    for (const char* name : {"java/lang/Throwable", "java/lang/LinkageError", "java/lang/NoClassDefFoundError",
                             "java/lang/NoSuchFieldError"}) {
      std::string superName = std::string(name) == "java/lang/Throwable" ? "java/lang/Object" : "java/lang/Throwable";
      ASSERT_NE(defineEmpty(name, superName), nullptr) << name;
    }
  }

  void TearDown() override {
    // Restored before the base TearDown, in the reverse of the order SetUp used.
    linkerHooks() = savedLinkerHooks_;
    ClassLoadingTest::TearDown();
  }

  // java/lang/Object with a constructor, a private method and four virtual
  // methods, which end up in the order finalize, equals, hashCode,
  // toString.
  void defineObject() {
    // An empty superclass name makes this the root class. Every method body returns at once.
    ClassWriter object("java/lang/Object", "");
    std::string code = object.attribute("Code", object.codeBody("\xB1"));
    // The flags are class-file access flags: public for the constructor and three of the virtual
    // methods, private (0x0002) for helper and protected (0x0004) for finalize. The constructor
    // and helper stay out of the virtual entries, which leaves four.
    object.addMethod(0x0001, "<init>", "()V", {code});
    object.addMethod(0x0001, "equals", "(Ljava/lang/Object;)Z", {code});
    object.addMethod(0x0001, "hashCode", "()I", {code});
    object.addMethod(0x0001, "toString", "()Ljava/lang/String;", {code});
    object.addMethod(0x0002, "helper", "()V", {code});
    object.addMethod(0x0004, "finalize", "()V", {code});
    objectClass = define("java/lang/Object", object.bytes());
    ASSERT_NE(objectClass, nullptr);
  }

  ClassRecord* load(const std::string& name) {
    // Uses EXPECT, since ASSERT cannot be used in a helper that returns a value. Callers ASSERT on
    // the result themselves.
    ClassRecord* record = findClass(view(name), 0);
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  // A class of the ()V methods, each of them returning at once.
  ClassRecord* classOf(const std::string& name, const std::string& superName,
                       const std::vector<std::pair<uint16_t, const char*>>& methods) {
    ClassWriter writer(name, superName);
    for (const auto& [flags, method] : methods) {
      // Each method gets its own Code attribute holding a body that returns at once, so the class
      // loads without abstract flags.
      writer.addMethod(flags, method, "()V", {writer.attribute("Code", writer.codeBody("\xB1"))});
    }
    return define(name, writer.bytes());
  }

  // A class whose methods are abstract methods m0() ... of the count.
  std::string classWithMethods(const std::string& name, const std::string& superName, int count) {
    // Class flags 0x0421 give a public abstract class. Each method is public abstract (0x0401) and
    // carries no Code attribute.
    ClassWriter writer(name, superName, 0x0421);
    // Suffixing the class name keeps every method new. For example, Fits's m0_Fits never matches
    // Big's m0_Big, so each adds an entry instead of overriding one.
    for (int i = 0; i < count; ++i) writer.addMethod(0x0401, "m" + std::to_string(i) + "_" + name, "()V");
    return writer.bytes();
  }

  // Shared by every test in the suite; created in SetUpTestSuite and released in
  // TearDownTestSuite.
  static inline std::unique_ptr<CompiledJava> java;
  static inline bool compiled = false;
  // Set by defineObject in every SetUp.
  ClassRecord* objectClass = nullptr;

 private:
  // The hooks in effect before SetUp replaced them; TearDown restores them.
  LinkerHooks savedLinkerHooks_{};
};

TEST_F(LinkerTest, MethodTablesOrderMethodsAndOverridesKeepTheirIndex) {
  ClassRecord* cube = load("Cube");
  ASSERT_NE(cube, nullptr);
  // Object's constructor and private helper are left out, which leaves its four. Its virtualTable
  // is null because it inherits nothing.
  EXPECT_EQ(objectClass->ownVirtualCount, 4);
  EXPECT_EQ(objectClass->virtualTable, nullptr);
  // Object's four, then Square's own label and area; Cube's toString takes
  // over entry 3 with k = its depth. Own methods: new virtual ones (the
  // static reset and grow(J), which only shares the name), the override,
  // then private methods and constructors.
  std::vector<std::string> expected = {
      "java/lang/Object.finalize()V",
      "java/lang/Object.equals(Ljava/lang/Object;)Z",
      "java/lang/Object.hashCode()I",
      "Cube.toString()Ljava/lang/String;",
      "Square.label()Ljava/lang/String;",
      "Square.area()I",
      "Cube.reset()V",
      "Cube.grow(J)V",
      "Cube.grow(I)V",
      "Cube.toString()Ljava/lang/String;",
      "Cube.hidden()V",
      "Cube.<init>()V",
  };
  EXPECT_EQ(methodSpace(cube), expected);
  EXPECT_EQ(cube->depth, 3);
  // Six is Object's four plus Square's label and area. Partial declares no methods, so it adds
  // nothing.
  EXPECT_EQ(cube->inheritedVirtualCount, 6);
  // Three counts reset, grow(J) and grow(I). The toString override reuses inherited entry 3, so it
  // is not counted.
  EXPECT_EQ(cube->ownVirtualCount, 3);
  // A table word packs an own-method number above the low 6 bits and a depth below them. Cube's
  // own methods are numbered reset 0, grow(J) 1, grow(I) 2, toString 3, so the override at depth 3
  // gives 195.
  EXPECT_EQ(cube->virtualTable[3], (3 << 6) | 3) << "the override's own index 3, k = Cube's depth";
  // Cube does not override label, so entry 4 keeps Square's word: Square's own method 0 at depth
  // 2.
  EXPECT_EQ(cube->virtualTable[4], (0 << 6) | 2) << "Square's first own virtual method";
  // Square numbers label 0, area 1, toString 2. At depth 2 (Object 0, Partial 1, Square 2) that
  // gives (2 << 6) | 2 = 130.
  EXPECT_EQ(cube->superclass()->virtualTable[3], (2 << 6) | 2) << "Square's own override";
}

TEST_F(LinkerTest, EveryInheritedIndexNamesTheSameMethodInTheSubclass) {
  // The interfaces are checked too. Their superclass is Object, so their inherited part is
  // Object's four entries.
  for (const char* name : {"Shape", "Named", "Partial", "Square", "Cube", "Tesseract", "Caller"}) {
    ClassRecord* record = load(name);
    ASSERT_NE(record, nullptr);
    ClassRecord* superclass = record->superclass();
    ASSERT_NE(superclass, nullptr) << name;
    // A subclass inherits exactly the superclass's inherited and own virtual entries.
    int32_t inherited = superclass->inheritedVirtualCount + superclass->ownVirtualCount;
    ASSERT_EQ(record->inheritedVirtualCount, inherited) << name;
    for (int32_t i = 0; i < inherited; ++i) {
      ClassRecord* ownDeclaring = nullptr;
      ClassRecord* superDeclaring = nullptr;
      const MethodRecord* own = methodAt(record, i, &ownDeclaring);
      const MethodRecord* inheritedMethod = methodAt(superclass, i, &superDeclaring);
      ASSERT_NE(own, nullptr) << name << " " << i;
      ASSERT_NE(inheritedMethod, nullptr) << name << " " << i;
      std::string ownSignature = describe(ownDeclaring, own);
      std::string superSignature = describe(superDeclaring, inheritedMethod);
      // Only the part from the dot on is compared. An override therefore still matches the entry
      // it replaces, e.g. Cube.toString against Square.toString at index 3.
      EXPECT_EQ(ownSignature.substr(ownSignature.find('.')), superSignature.substr(superSignature.find('.')))
          << name << " index " << i;
    }
  }
}

// A virtual call is one load from the receiver's dispatch array at the
// method's virtual index, which every subclass keeps.
TEST_F(LinkerTest, DispatchArraysNameTheMethodAReceiverRuns) {
  ClassRecord* tesseract = load("Tesseract");
  ASSERT_NE(tesseract, nullptr);
  ClassRecord* cube = tesseract->superclass();
  ClassRecord* square = cube->superclass();
  for (ClassRecord* record : {objectClass, square, cube, tesseract}) {
    ASSERT_NE(record->dispatch, nullptr);
    // Each dispatch word decodes to the same method that methodAt reports at that index.
    for (uint32_t i = 0; i < record->dispatchCount(); ++i) {
      const MethodRecord* method = methodAt(record, static_cast<int32_t>(i), nullptr);
      EXPECT_EQ(decodeMetaRef<const MethodRecord>(record->dispatch[i]), method);
    }
  }
  struct Case {
    ClassRecord* declaring;
    const char* name;
    const char* descriptor;
    ClassRecord* receiver;
    const char* runs;
  };
  const Case cases[] = {
      {objectClass, "toString", "()Ljava/lang/String;", tesseract, "Cube.toString()Ljava/lang/String;"},
      {objectClass, "toString", "()Ljava/lang/String;", square, "Square.toString()Ljava/lang/String;"},
      {objectClass, "hashCode", "()I", cube, "java/lang/Object.hashCode()I"},
      {square, "area", "()I", tesseract, "Square.area()I"},
      {cube, "grow", "(J)V", tesseract, "Cube.grow(J)V"},
  };
  for (const Case& c : cases) {
    // Without a declaring slot findMethod searches only the class's own methods, so each case
    // names the class that declares the method.
    const MethodRecord* method = findMethod(c.declaring, c.name, c.descriptor, nullptr);
    ASSERT_NE(method, nullptr) << c.name;
    // The receiver's entry at the method's virtual index is used. Tesseract declares no toString,
    // so index 3 gives Cube's.
    const MethodRecord* runs = dispatchMethod(c.receiver, method);
    EXPECT_EQ(describe(runs->owner, runs), c.runs);
  }
  // Private methods and constructors get no virtual index, though they still occupy indices in the
  // own part of the index space.
  EXPECT_EQ(findMethod(cube, "hidden", "()V", nullptr)->virtualIndex, MethodRecord::kNotVirtual);
  EXPECT_EQ(findMethod(cube, "<init>", "()V", nullptr)->virtualIndex, MethodRecord::kNotVirtual);
}

// A class that would override a final method fails to load, as on the Java
// platform, instead of replacing it; a package-private method is
// overridden only from its own package. A class of another package keeps
// a method of the same name as its own, which its lookups find first,
// while calls made for the superclass's method still reach that one.
TEST_F(LinkerTest, FinalMethodsStayAndPackagePrivateOnesStayInTheirPackage) {
  // The refusals below raise IncompatibleClassChangeError, which SetUp does not define.
  ASSERT_NE(defineEmpty("java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"), nullptr);
  constexpr uint16_t kPublicFinal = 0x0011;
  constexpr uint16_t kPackage = 0x0000;
  constexpr uint16_t kPackageFinal = 0x0010;
  // 0x0011 is public final, 0x0010 is final with package access, and 0x0000 is package access.
  ClassRecord* base =
      classOf("a/Base", "java/lang/Object", {{kPublicFinal, "sealed"}, {kPackage, "local"}, {kPackageFinal, "pinned"}});
  ASSERT_NE(base, nullptr);
  struct Refused {
    const char* name;
    const char* method;
    uint16_t flags;
    const char* message;
  };
  for (const Refused& c : {Refused{"b/Sealed", "sealed", 0x0001, "class b.Sealed overrides final method a.Base.sealed()V"},
                           Refused{"a/Pinned", "pinned", kPackage, "class a.Pinned overrides final method a.Base.pinned()V"}}) {
    // b/Sealed overrides the public final method from another package. a/Pinned is in Base's
    // package, so it overrides the package-private final one. Both classes are refused, and the
    // messages use dotted names.
    EXPECT_EQ(classOf(c.name, "a/Base", {{c.flags, c.method}}), nullptr) << c.name;
    expectPending("java/lang/IncompatibleClassChangeError", c.message);
    // Cleared so that the next case's expectPending sees only its own exception.
    clearPendingException();
  }
  const MethodRecord* baseLocal = findMethod(base, "local", "()V", nullptr);
  ClassRecord* near = classOf("a/Near", "a/Base", {{kPackage, "local"}});
  // Far is in package b, so it overrides neither package-private method. Its local and pinned
  // become new entries, and pinned being final in Base does not refuse it.
  ClassRecord* far = classOf("b/Far", "a/Base", {{kPackage, "local"}, {kPackage, "pinned"}});
  ClassRecord* plain = classOf("b/Plain", "a/Base", {});
  ASSERT_TRUE(near != nullptr && far != nullptr && plain != nullptr);
  EXPECT_EQ(dispatchMethod(near, baseLocal)->owner, near) << "overridden in its own package";
  // Base's entry for local survives in Far, so a call made for Base's method still runs Base's.
  EXPECT_EQ(dispatchMethod(far, baseLocal), baseLocal) << "not overridden from another package";
  ClassRecord* declaring = nullptr;
  for (const char* name : {"local", "pinned"}) {
    // With a declaring slot, the search finds Far's own method first, even though Base's is also
    // in Far's index space.
    const MethodRecord* own = findMethod(far, name, "()V", &declaring);
    ASSERT_NE(own, nullptr) << name;
    EXPECT_EQ(own->owner, far) << name;
    EXPECT_NE(own->virtualIndex, findMethod(base, name, "()V", nullptr)->virtualIndex) << name;
  }
  // Plain declares nothing, so the search reaches Base's inherited method and sets declaring.
  EXPECT_EQ(findMethod(plain, "local", "()V", &declaring), baseLocal) << "the only one there is";
}

// A method overrides every inherited entry whose method it overrides: a
// public one of the other package, and the package-private one of its own
// package that the public one did not override, so a call made for either
// reaches it. A lookup by name finds the nearest declaration, whatever its
// access: the public method of the other package before the
// package-private one of the class's own, and of two entries naming the
// same method the first.
TEST_F(LinkerTest, AnOverrideReplacesEveryEntryItOverrides) {
  ASSERT_NE(defineEmpty("java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"), nullptr);
  constexpr uint16_t kPublic = 0x0001;
  constexpr uint16_t kPackage = 0x0000;
  constexpr uint16_t kPublicFinal = 0x0011;
  // A's m is package-private in package a. B, in package b, cannot override it, so B's public m
  // gets an entry of its own. C, back in package a, overrides both.
  ClassRecord* a = classOf("a/A", "java/lang/Object", {{kPackage, "m"}});
  ClassRecord* b = classOf("b/B", "a/A", {{kPublic, "m"}});
  ClassRecord* c = classOf("a/C", "b/B", {{kPublic, "m"}});
  ClassRecord* plain = classOf("a/Plain", "b/B", {});
  ClassRecord* below = classOf("a/Below", "a/C", {});
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && plain != nullptr && below != nullptr);
  const MethodRecord* aM = findMethod(a, "m", "()V", nullptr);
  const MethodRecord* bM = findMethod(b, "m", "()V", nullptr);
  const MethodRecord* cM = findMethod(c, "m", "()V", nullptr);
  ASSERT_NE(aM->virtualIndex, bM->virtualIndex) << "B's m is new: A's is of another package";
  // Below inherits C's table, so both C and Below run C's m for calls made for A's m or B's m.
  for (ClassRecord* receiver : {c, below}) {
    EXPECT_EQ(dispatchMethod(receiver, aM), cM) << text(receiver->name());
    EXPECT_EQ(dispatchMethod(receiver, bM), cM) << text(receiver->name());
  }
  // C's m overrides two entries and keeps the first, A's, as its own virtual index.
  EXPECT_EQ(cM->virtualIndex, aM->virtualIndex) << "the first entry it overrides";
  // Plain declares no m, so each entry still names the method it had in B.
  EXPECT_EQ(dispatchMethod(plain, aM), aM);
  EXPECT_EQ(dispatchMethod(plain, bM), bM);

  ClassRecord* declaring = nullptr;
  // Both searches give the same answers here: Plain and Below declare nothing, so every entry
  // found is inherited.
  for (MethodSearch search : {MethodSearch::kAll, MethodSearch::kInherited}) {
    // B's m is the nearer declaration and is found, although A's m is also there and belongs to
    // Plain's own package.
    EXPECT_EQ(methodAt(plain, findMethodIndex(plain, "m", "()V", search), nullptr), bM) << "nearer than A's m";
    // Below's entries for A's m and B's m both name C's m. The search answers with A's index, the
    // first of the two.
    EXPECT_EQ(findMethodIndex(below, "m", "()V", search), static_cast<int32_t>(aM->virtualIndex))
        << "both entries name C's m: the first";
  }
  EXPECT_EQ(findMethod(plain, "m", "()V", &declaring), bM);
  EXPECT_EQ(declaring, b);

  // A final method among those it would override refuses the class, even
  // when the first entry it overrides is not final.
  ASSERT_NE(classOf("b/Sealed", "a/A", {{kPublicFinal, "m"}}), nullptr);
  // Unsealed, in package a, would override both Sealed's final m and A's package-private m, which
  // is the first entry. Sealed's being final refuses the class.
  EXPECT_EQ(classOf("a/Unsealed", "b/Sealed", {{kPublic, "m"}}), nullptr);
  expectPending("java/lang/IncompatibleClassChangeError", "class a.Unsealed overrides final method b.Sealed.m()V");
}

// invokevirtual, invokespecial and invokestatic resolve a reference in the
// class it names, once; the side table keeps the kind, so an entry used as
// another kind is refused.
TEST_F(LinkerTest, MethodEntriesResolveInTheirClassAndKeepTheirKind) {
  ClassRecord* caller = load("Caller");
  ASSERT_NE(caller, nullptr);
  // Caller.measure calls area on an interface type, so its constant pool holds an interface-method
  // reference to Shape.area.
  uint32_t area = memberRefIndex(caller, kTagInterfaceMethodref, "Shape", "area");
  const MethodRecord* method = resolveMethodEntry(caller, area);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(describe(method->owner, method), "Shape.area()I");
  // The side table stores the method's MetaRef tagged with its kind, and a second resolution
  // returns the same record.
  EXPECT_EQ(caller->resolved[area], resolvedWord(toMetaRef(method), ResolvedKind::kMethod));
  EXPECT_EQ(resolveMethodEntry(caller, area), method);
  // Resolving leaves the constant-pool entry itself as it was, so its tag and its name and type
  // still read.
  EXPECT_EQ(constantTag(caller, area), kTagInterfaceMethodref);
  ByteView name;
  ByteView descriptor;
  ASSERT_TRUE(memberNameAndType(caller, area, name, descriptor));
  EXPECT_EQ(text(name) + text(descriptor), "area()I");
  // An entry resolved as a method is refused as a field with a LinkageError naming its index. The
  // method record is not reinterpreted as a field.
  EXPECT_EQ(resolveFieldRef(caller, area), nullptr);
  expectPending("java/lang/LinkageError", "Caller - bad constant-pool reference " + std::to_string(area));
  clearPendingException();
  uint32_t count = memberRefIndex(caller, kTagFieldref, "Cube", "count");
  ASSERT_NE(resolveFieldRef(caller, count), nullptr);
  // The reverse case: Cube.count, resolved as a field, is refused as a method entry.
  EXPECT_EQ(resolveMethodEntry(caller, count), nullptr);
  expectPending("java/lang/LinkageError", "Caller - bad constant-pool reference " + std::to_string(count));
}

TEST_F(LinkerTest, LookupsSearchTheirPartOfTheIndexSpace) {
  ClassRecord* tesseract = load("Tesseract");
  ASSERT_NE(tesseract, nullptr);
  ClassRecord* cube = tesseract->superclass();
  // An inherited static method is found through the subclass.
  EXPECT_EQ(findMethodIndex(tesseract, "reset", "()V", MethodSearch::kAll), 6);
  EXPECT_EQ(findMethodIndex(tesseract, "reset", "()V", MethodSearch::kInherited), 6);
  // Tesseract declares no reset of its own, so searching only its own part finds nothing.
  EXPECT_EQ(findMethodIndex(tesseract, "reset", "()V", MethodSearch::kOwn), -1);
  EXPECT_EQ(findMethodIndex(cube, "reset", "()V", MethodSearch::kOwn), 6);
  // Cube's toString appears at both 3 and 9. The search answers with 3, the inherited entry it
  // overrides.
  EXPECT_EQ(findMethodIndex(cube, "toString", "()Ljava/lang/String;", MethodSearch::kAll), 3);
  // The descriptor must match in full, return type included.
  EXPECT_EQ(findMethodIndex(cube, "toString", "()V", MethodSearch::kAll), -1);
  EXPECT_EQ(findMethodIndex(nullptr, "reset", "()V", MethodSearch::kAll), -1);

  ClassRecord* declaring = nullptr;
  // 12 is one past Cube's last index, 11. The declaring slot is reset to null as well.
  EXPECT_EQ(methodAt(cube, 12, &declaring), nullptr);
  EXPECT_EQ(declaring, nullptr);
  EXPECT_EQ(methodAt(cube, -1, nullptr), nullptr);

  // Without a declaring-class slot only the class's own methods count.
  EXPECT_EQ(findMethod(tesseract, "reset", "()V", nullptr), nullptr);
  // With a slot, the inherited part is searched too, and the class that declares reset is
  // reported.
  const MethodRecord* reset = findMethod(tesseract, "reset", "()V", &declaring);
  EXPECT_EQ(describe(declaring, reset), "Cube.reset()V");
  EXPECT_EQ(describe(cube, findMethod(cube, "hidden", "()V", nullptr)), "Cube.hidden()V");
}

TEST_F(LinkerTest, FindMethodSearchesInterfacesDepthFirst) {
  ClassRecord* partial = load("Partial");
  ASSERT_NE(partial, nullptr);
  ClassRecord* declaring = nullptr;
  // Partial declares neither; Named is searched, then Named's Shape.
  EXPECT_EQ(describe(declaring, findMethod(partial, "label", "()Ljava/lang/String;", &declaring)),
            "Named.label()Ljava/lang/String;");
  EXPECT_EQ(describe(declaring, findMethod(partial, "area", "()I", &declaring)), "Shape.area()I");
  // A name found nowhere leaves declaring reset to null.
  EXPECT_EQ(findMethod(partial, "volume", "()I", &declaring), nullptr);
  EXPECT_EQ(declaring, nullptr);
}

TEST_F(LinkerTest, AnArrayReceiverFindsTheBuiltInObjectMethods) {
  // declaring starts out non-null to show that the failed lookup clears it.
  ClassRecord* declaring = objectClass;
  // A null class stands for an array receiver, whose methods come from
  // linkerHooks().findObjectMethod. SetUp reset the hooks, so nothing is found.
  EXPECT_EQ(findMethod(nullptr, "hashCode", "()I", &declaring), nullptr) << "no built-in list yet";
  EXPECT_EQ(declaring, nullptr);
  static const MethodRecord builtIn{};
  // The hook gets the name and descriptor. This one answers only hashCode, with a static empty
  // record whose address the test can compare.
  linkerHooks().findObjectMethod = [](ByteView name, ByteView) -> const MethodRecord* {
    return text(name) == "hashCode" ? &builtIn : nullptr;
  };
  EXPECT_EQ(findMethod(nullptr, "hashCode", "()I", &declaring), &builtIn);
  // A name the hook does not answer still gives null.
  EXPECT_EQ(findMethod(nullptr, "clone", "()Ljava/lang/Object;", &declaring), nullptr);
}

TEST_F(LinkerTest, ADescriptorEndingWithAParenthesisMatchesAnyReturnType) {
  for (bool voidFirst : {true, false}) {
    std::string name = voidFirst ? "VoidFirst" : "IntFirst";
    ClassWriter writer(name);
    // The methods are abstract (0x0401), so they need no Code. The two (I) methods swap order
    // between the rounds.
    writer.addMethod(0x0401, "m", voidFirst ? "(I)V" : "(I)I");
    writer.addMethod(0x0401, "m", voidFirst ? "(I)I" : "(I)V");
    writer.addMethod(0x0401, "m", "(J)V");
    ClassRecord* record = define(name, writer.bytes());
    ASSERT_NE(record, nullptr);
    // Here the three m methods take first, first + 1 and first + 2 in declaration order, as the
    // expectations below show.
    int32_t first = record->inheritedVirtualCount;
    // "(I)" stops after the parameter list, so whichever (I) method comes first matches, whether
    // it returns void or int.
    EXPECT_EQ(findMethodIndex(record, "m", "(I)", MethodSearch::kAll), first) << name;
    EXPECT_EQ(findMethodIndex(record, "m", "(I)I", MethodSearch::kAll), first + (voidFirst ? 1 : 0)) << name;
    EXPECT_EQ(findMethodIndex(record, "m", "(J)", MethodSearch::kOwn), first + 2) << name;
    // A lone "(" has no closing parenthesis, so it matches no method.
    EXPECT_EQ(findMethodIndex(record, "m", "(", MethodSearch::kAll), -1) << "not a parameter list";
  }
}

TEST_F(LinkerTest, TheMethodIndexSpaceHoldsAtMost1024Methods) {
  // 4 inherited from Object and 996 own: its subclasses inherit 1000.
  ASSERT_NE(define("Big", classWithMethods("Big", "java/lang/Object", 996)), nullptr);
  ClassRecord* fits = define("Fits", classWithMethods("Fits", "Big", 24));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->inheritedVirtualCount, 1000);
  EXPECT_EQ(fits->ownVirtualCount, 24);
  // Index 1023 is the last of 1024 entries: 1000 inherited plus Fits's 24 own, m0_Fits through
  // m23_Fits.
  EXPECT_EQ(describe(fits, methodAt(fits, 1023, nullptr)), "Fits.m23_Fits()V");

  // Twenty-five own methods make 1025 entries, one over the limit. The class is refused and never
  // registered as loaded.
  EXPECT_EQ(define("TooBig", classWithMethods("TooBig", "Big", 25)), nullptr);
  expectPending("java/lang/LinkageError", "TooBig- class too large for this VM");
  EXPECT_EQ(findLoadedClass(view("TooBig")), nullptr);

  // The message is built in 1024 bytes; a long name gives way.
  std::string longName(1100, 'N');
  // TooBig's error is still pending, and clearing it lets the check below see only the long name's
  // error.
  clearPendingException();
  EXPECT_EQ(define(longName, classWithMethods(longName, "Big", 25)), nullptr);
  ASSERT_TRUE(exceptionPending());
  // The message holds 1023 characters plus its terminator. The 29-character suffix is kept whole,
  // and the name is cut to 1023 - 29 = 994 characters.
  EXPECT_EQ(pendingFailure().message, std::string(1023 - 29, 'N') + "- class too large for this VM");
}

TEST_F(LinkerTest, ConstructorsStaticAndPrivateMethodsCountTowardTheIndexSpace) {
  // 600 inherited entries: Object's 4 and Wide's 596.
  ASSERT_NE(define("Wide", classWithMethods("Wide", "java/lang/Object", 596)), nullptr);
  struct Case {
    const char* name;
    int ownMethods;
    bool loads;
  };
  // Wide's 600 inherited entries plus 424 own make exactly 1024. Both 425 and 500 go over.
  for (const Case& c : {Case{"AtTheLimit", 424, true}, Case{"OneOver", 425, false}, Case{"FarOver", 500, false}}) {
    // The own methods take turns: constructor, static, private, virtual.
    ClassWriter writer(c.name, "Wide", 0x0421);
    std::string body = writer.attribute("Code", writer.codeBody("\xB1"));
    std::string constructor = writer.attribute("Code", writer.superConstructorBody());
    for (int i = 0; i < c.ownMethods; ++i) {
      std::string suffix = std::to_string(i);
      switch (i % 4) {
        // Each constructor takes a parameter type of its own, Lt0; and so on, so no two methods
        // share name and descriptor. Its body calls the superclass constructor. 0x0009 is public
        // static, 0x0002 private and 0x0401 public abstract.
        case 0: writer.addMethod(0x0001, "<init>", "(Lt" + suffix + ";)V", {constructor}); break;
        case 1: writer.addMethod(0x0009, "s" + suffix, "()V", {body}); break;
        case 2: writer.addMethod(0x0002, "p" + suffix, "()V", {body}); break;
        default: writer.addMethod(0x0401, "v" + suffix, "()V"); break;
      }
    }
    ClassRecord* record = define(c.name, writer.bytes());
    EXPECT_EQ(record != nullptr, c.loads) << c.name;
    if (c.loads) {
      EXPECT_EQ(record->inheritedVirtualCount, 600);
      // All 424 methods count, whatever their kind.
      EXPECT_EQ(record->methodCount, 424);
      EXPECT_FALSE(exceptionPending());
    } else {
      expectPending("java/lang/LinkageError", std::string(c.name) + "- class too large for this VM");
      EXPECT_EQ(findLoadedClass(view(c.name)), nullptr) << c.name;
      clearPendingException();
    }
  }
}

TEST_F(LinkerTest, ClassReferencesResolveOnceAndReportMissingClasses) {
  ClassRecord* caller = load("Caller");
  ASSERT_NE(caller, nullptr);
  uint32_t field = memberRefIndex(caller, kTagFieldref, "Cube", "tag");
  ASSERT_NE(field, 0u);
  // The field reference's class index, at offset 1, leads to Cube's class entry.
  uint32_t cubeIndex = bigEndian16(caller->constantEntry(field) + 1);
  ClassRecord* cube = resolveClassRef(caller, cubeIndex);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(text(cube->name()), "Cube");
  EXPECT_EQ(caller->resolved[cubeIndex], resolvedWord(toMetaRef(cube), ResolvedKind::kClass))
      << "kept as the record's MetaRef";
  // Resolution leaves the class entry itself readable.
  EXPECT_EQ(constantTag(caller, cubeIndex), kTagClass) << "the entry itself stays readable";
  EXPECT_EQ(resolveClassRef(caller, cubeIndex), cube);

  uint32_t gone = memberRefIndex(caller, kTagFieldref, "Gone", "value");
  ASSERT_NE(gone, 0u);
  uint32_t goneIndex = bigEndian16(caller->constantEntry(gone) + 1);
  // Gone.class was deleted in SetUpTestSuite, so resolving Gone raises NoClassDefFoundError naming
  // it.
  EXPECT_EQ(resolveClassRef(caller, goneIndex), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "Gone");
  // The field reference keeps the class's failure.
  clearPendingException();
  EXPECT_EQ(resolveFieldRef(caller, gone), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "Gone");

  // superclassOf gives null for Object and for a null class.
  EXPECT_EQ(superclassOf(cube), cube->superclass());
  EXPECT_EQ(superclassOf(objectClass), nullptr);
  EXPECT_EQ(superclassOf(nullptr), nullptr);
}

TEST_F(LinkerTest, ArrayClassesHaveNoRecordAndOddReferencesFailClearly) {
  ClassWriter writer("Refs");
  // "[I" names an array type, not a class with a record.
  uint16_t array = writer.classRef("[I");
  uint16_t number = writer.integer(7);
  uint16_t nameAndType = writer.raw("\x0C" + u16(writer.utf8("f")) + u16(writer.utf8("I")));
  // The NameAndType and the field reference are written as raw entries. intoNumber's class index
  // points at the Integer entry.
  uint16_t intoNumber = writer.raw("\x09" + u16(number) + u16(nameAndType));
  ClassRecord* refs = define("Refs", writer.bytes());
  ASSERT_NE(refs, nullptr);

  // An array type's class entry resolves to no record, and no exception is raised for it.
  EXPECT_EQ(resolveClassRef(refs, array), nullptr);
  EXPECT_FALSE(exceptionPending());

  struct Case {
    const char* what;
    bool (*resolve)(ClassRecord*, uint32_t);
    uint32_t index;
    // The reference the message names.
    uint32_t reported;
  };
  auto classRef = [](ClassRecord* record, uint32_t index) { return resolveClassRef(record, index) != nullptr; };
  auto fieldRef = [](ClassRecord* record, uint32_t index) { return resolveFieldRef(record, index) != nullptr; };
  auto methodRef = [](ClassRecord* record, uint32_t index) {
    return resolveMethodRef(record, index, record, nullptr) != nullptr;
  };
  for (const Case& c : {Case{"an Integer as a class", classRef, number, number}, Case{"index 0", classRef, 0, 0},
                        Case{"past the pool", classRef, 999, 999},
                        Case{"a NameAndType as a field", fieldRef, nameAndType, nameAndType},
                        Case{"a field whose class is an Integer", fieldRef, intoNumber, number},
                        Case{"an Integer as a method", methodRef, number, number}}) {
    // Cleared first so that each case starts with nothing pending.
    clearPendingException();
    EXPECT_FALSE(c.resolve(refs, c.index)) << c.what;
    expectPending("java/lang/LinkageError", "Refs - bad constant-pool reference " + std::to_string(c.reported));
  }
}

TEST_F(LinkerTest, FieldReferencesSearchSuperclassesThenInterfaces) {
  ClassRecord* caller = load("Caller");
  ASSERT_NE(caller, nullptr);
  uint32_t tagRef = memberRefIndex(caller, kTagFieldref, "Cube", "tag");
  uint32_t countRef = memberRefIndex(caller, kTagFieldref, "Cube", "count");
  const FieldRecord* tag = resolveFieldRef(caller, tagRef);
  ASSERT_NE(tag, nullptr);
  ClassRecord* square = findLoadedClass(view("Square"));
  EXPECT_EQ(text(square->utf8At(tag->nameIndex)), "tag");
  EXPECT_EQ(tag->slot, 1);
  // The reference names Cube, but the record found is the one declared by Square, Cube's
  // superclass.
  EXPECT_EQ(tag->owner, square);
  EXPECT_EQ(caller->resolved[tagRef], resolvedWord(toMetaRef(tag), ResolvedKind::kField));
  EXPECT_EQ(resolveFieldRef(caller, tagRef), tag);
  // Resolved entries keep their kind: bytecode that names a resolved field
  // as a class, or a resolved class as a field, does not get one record
  // read as the other.
  uint32_t cubeRef = bigEndian16(caller->constantEntry(countRef) + 1);
  ASSERT_NE(resolveClassRef(caller, cubeRef), nullptr);
  // The entries keep their kinds: a resolved field is refused as a class, and a resolved class is
  // refused as a field.
  EXPECT_EQ(resolveClassRef(caller, tagRef), nullptr);
  expectPending("java/lang/LinkageError", "Caller - bad constant-pool reference " + std::to_string(tagRef));
  clearPendingException();
  EXPECT_EQ(resolveFieldRef(caller, cubeRef), nullptr);
  expectPending("java/lang/LinkageError", "Caller - bad constant-pool reference " + std::to_string(cubeRef));
  clearPendingException();
  const FieldRecord* count = resolveFieldRef(caller, countRef);
  ASSERT_NE(count, nullptr);
  // count is a static field, and its record carries static storage.
  EXPECT_NE(count->staticStorage, nullptr);

  ClassRecord* cube = findLoadedClass(view("Cube"));
  EXPECT_EQ(findFieldInClass(cube, "tag", "Ljava/lang/Object;"), tag);
  EXPECT_EQ(findFieldInClass(cube, "tag", "I"), nullptr) << "the descriptor must match";
  ClassRecord* declaring = nullptr;
  // Without the slot, only Cube's own fields are searched.
  EXPECT_EQ(findFieldByName(cube, "tag", nullptr), nullptr) << "the class alone";
  EXPECT_EQ(findFieldByName(cube, "tag", &declaring), tag);
  EXPECT_EQ(declaring, square);
  EXPECT_EQ(findFieldByName(cube, "nothing", &declaring), nullptr);
  EXPECT_EQ(declaring, nullptr);

  // When the class chain has no such field, the static fields of the
  // interfaces are searched: the class's own in declaration order, each
  // followed by its superinterfaces, then those of the superclasses. Only
  // static fields of real interfaces count.
  ClassWriter base("Base", "java/lang/Object", 0x0601);
  base.addField(0x0019, "K", "Ljava/lang/Object;");
  base.addField(0x0011, "N", "I");
  ASSERT_NE(define("Base", base.bytes()), nullptr);
  ClassWriter middle("Middle", "java/lang/Object", 0x0601);
  middle.addInterface("Base");
  ASSERT_NE(define("Middle", middle.bytes()), nullptr);
  // NotInterface is an ordinary class with a static P, and User lists it among its interfaces
  // anyway.
  ClassWriter notInterface("NotInterface");
  notInterface.addField(0x0019, "P", "I");
  ASSERT_NE(define("NotInterface", notInterface.bytes()), nullptr);
  ClassWriter user("User");
  user.addInterface("NotInterface");
  user.addInterface("Middle");
  ClassRecord* userClass = define("User", user.bytes());
  ASSERT_NE(userClass, nullptr);
  ClassWriter subclass("SubUser", "User");
  ClassRecord* subclassRecord = define("SubUser", subclass.bytes());
  ASSERT_NE(subclassRecord, nullptr);
  const FieldRecord* k = findFieldInClass(findLoadedClass(view("Base")), "K", "Ljava/lang/Object;");
  ASSERT_NE(k, nullptr);
  // User reaches Base's K through Middle, and SubUser reaches it through its superclass User.
  for (ClassRecord* from : {userClass, subclassRecord}) {
    EXPECT_EQ(findFieldOrThrow("K", "Ljava/lang/Object;", from), k) << from->lookupName.text;
    EXPECT_FALSE(exceptionPending());
  }
  EXPECT_EQ(findFieldInClass(userClass, "K", "Ljava/lang/Object;"), nullptr) << "the class chain alone";
  for (const char* missing : {"N", "P"}) {
    // N is not static and P belongs to a class, so both searches fail with NoSuchFieldError naming
    // the field.
    EXPECT_EQ(findFieldOrThrow(missing, "I", userClass), nullptr);
    expectPending("java/lang/NoSuchFieldError", missing);
    clearPendingException();
  }
  // An interface that cannot be found fails the search with its name.
  ClassWriter broken("Broken");
  broken.addInterface("Absent");
  ClassRecord* brokenClass = define("Broken", broken.bytes());
  ASSERT_NE(brokenClass, nullptr);
  // Broken's class chain has no K, so the interface search reaches Absent and fails on it.
  EXPECT_EQ(findFieldOrThrow("K", "Ljava/lang/Object;", brokenClass), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "Absent");
  clearPendingException();
  // Something already pending is kept.
  raisePending(kLinkageError, "first");
  // The search fails and leaves the earlier exception in place rather than replacing it.
  EXPECT_EQ(findFieldOrThrow("K", "Ljava/lang/Object;", userClass), nullptr);
  expectPending("java/lang/LinkageError", "first");
}

TEST_F(LinkerTest, MethodReferencesGoThroughTheLookupCacheFailuresIncluded) {
  ClassRecord* caller = load("Caller");
  ClassRecord* cube = load("Cube");
  ClassRecord* shape = load("Shape");
  ASSERT_NE(caller, nullptr);
  uint32_t area = memberRefIndex(caller, kTagInterfaceMethodref, "Shape", "area");
  uint32_t label = memberRefIndex(caller, kTagInterfaceMethodref, "Named", "label");
  ASSERT_NE(area, 0u);
  ASSERT_NE(label, 0u);

  ClassRecord* declaring = nullptr;
  // With Cube as the lookup class, area is found in its superclass Square. With Shape as the
  // lookup class, the interface's own abstract method is found.
  EXPECT_EQ(describe(declaring, resolveMethodRef(caller, area, cube, &declaring)), "Square.area()I");
  EXPECT_EQ(describe(declaring, resolveMethodRef(caller, area, shape, &declaring)), "Shape.area()I");
  ASSERT_NE(cube->methodCache, nullptr);
  // A reference's entry sits in the lookup class's cache at (constant index + address of the
  // referring class) modulo kEntries.
  const MethodLookupCache::Entry& slot =
      cube->methodCache->entries[(area + reinterpret_cast<uintptr_t>(caller)) % MethodLookupCache::kEntries];
  EXPECT_EQ(slot.referringClass, caller);
  EXPECT_EQ(slot.constantIndex, area);

  // A lookup class of the reference's class without the method: the
  // failure is cached, and a second resolution answers from the cache
  // without searching.
  ClassWriter asker("Asker");
  uint16_t volumeType = asker.raw("\x0C" + u16(asker.utf8("volume")) + u16(asker.utf8("()I")));
  uint16_t volume = asker.raw("\x0B" + u16(asker.classRef("Shape")) + u16(volumeType));
  ClassRecord* askerClass = define("Asker", asker.bytes());
  ASSERT_NE(askerClass, nullptr);
  ClassRecord* square = load("Square");
  ClassRecord* tesseract = load("Tesseract");
  EXPECT_EQ(resolveMethodRef(askerClass, volume, square, &declaring), nullptr);
  // A failed resolution does not raise; the caller reports it.
  EXPECT_FALSE(exceptionPending()) << "the caller raises";
  MethodLookupCache::Entry& failed =
      square->methodCache->entries[(volume + reinterpret_cast<uintptr_t>(askerClass)) % MethodLookupCache::kEntries];
  EXPECT_EQ(failed.referringClass, askerClass);
  EXPECT_EQ(failed.method, nullptr);
  EXPECT_EQ(failed.constantIndex, volume);
  // Object's finalize, entry 0 of Tesseract, is a method that no search for volume could return.
  const MethodRecord* planted = methodAt(tesseract, 0, nullptr);
  failed.method = planted;
  // Getting the planted method back shows that the answer came from the cache entry, not from a
  // search.
  EXPECT_EQ(resolveMethodRef(askerClass, volume, square, &declaring), planted);
  EXPECT_EQ(declaring, objectClass) << "the declaring class comes from the record";

  // A lookup class that is not of the reference's class (Shape does not
  // implement Named): IncompatibleClassChangeError, and nothing is kept.
  const std::string incompatible = "java/lang/IncompatibleClassChangeError";
  ASSERT_NE(define(incompatible, ClassWriter(incompatible).bytes()), nullptr);
  EXPECT_EQ(resolveMethodRef(caller, label, shape, &declaring), nullptr);
  expectPending("java/lang/IncompatibleClassChangeError", "Shape");
  clearPendingException();
  const MethodLookupCache::Entry& refused =
      shape->methodCache->entries[(label + reinterpret_cast<uintptr_t>(caller)) % MethodLookupCache::kEntries];
  // The slot holds some other reference or nothing, so the refused lookup was not stored.
  EXPECT_FALSE(refused.referringClass == caller && refused.constantIndex == label);
}

TEST_F(LinkerTest, ConstantsGiveTheirValues) {
  ClassWriter writer("Constants");
  uint16_t integer = writer.integer(0x12345678);
  // The Float entry is written raw, as a tag followed by its four bytes.
  uint16_t floating = writer.raw("\x04" + classtest::u32(0x3FC00000));
  uint16_t string = writer.string("text");
  uint16_t type = writer.classRef("Cube");
  uint16_t wide = writer.longBits(0x1122334455667788ull);
  ClassRecord* record = define("Constants", writer.bytes());
  ASSERT_NE(record, nullptr);

  // An Integer or Float constant gives its 32 raw bits, with no conversion.
  EXPECT_EQ(constantValue(record, integer), 0x12345678u);
  EXPECT_EQ(constantValue(record, floating), 0x3FC00000u);
  EXPECT_EQ(constantValue(record, type), 0u) << "a class constant pushes null";
  EXPECT_EQ(constantValue(record, string), 0u) << "no interned strings yet";
  // A String constant's text is readable without the hook. A non-String entry gives an empty view.
  EXPECT_EQ(text(stringConstantText(record, string)), "text");
  EXPECT_EQ(stringConstantText(record, integer).text, nullptr);

  static int interned = 0;
  // Reset because the static keeps its count from earlier runs.
  interned = 0;
  classHooks().stringConstant = [](ClassRecord*, uint32_t index) {
    ++interned;
    return 100000u + index;
  };
  // The first use asks the hook and caches its value, so the second call gives the same value and
  // the count stays at 1.
  EXPECT_EQ(constantValue(record, string), 100000u + string);
  EXPECT_EQ(constantValue(record, string), 100000u + string);
  EXPECT_EQ(interned, 1) << "the second use comes from the String-constant cache";

  const uint8_t* pair = constantPayload(record, wide, 8);
  ASSERT_NE(pair, nullptr);
  // A Long's 8 bytes are read as two big-endian 32-bit words, high word first.
  WordPair words = readConstantPair(pair);
  EXPECT_EQ(words.high, 0x11223344u);
  EXPECT_EQ(words.low, 0x55667788u);
  // The payload starts right after the tag byte.
  EXPECT_EQ(constantPayload(record, integer, 4), record->constantEntry(integer) + 1);
  EXPECT_EQ(constantPayload(record, wide + 1, 4), nullptr) << "the index after a Long has no entry";
}

TEST_F(LinkerTest, AssignabilityFollowsSuperclassesAndInterfaces) {
  ClassRecord* cube = load("Cube");
  ClassRecord* square = load("Square");
  ClassRecord* shape = load("Shape");
  ClassRecord* named = load("Named");
  struct Case {
    ClassRecord* from;
    ClassRecord* to;
    bool assignable;
  };
  // Interfaces assign to Object, a class assigns to itself, and a null on either side is never
  // assignable.
  for (const Case& c : {Case{cube, square, true}, Case{square, cube, false}, Case{cube, shape, true},
                        Case{cube, named, true}, Case{named, shape, true}, Case{shape, named, false},
                        Case{shape, objectClass, true}, Case{cube, cube, true}, Case{objectClass, shape, false},
                        Case{nullptr, shape, false}, Case{cube, nullptr, false}}) {
    EXPECT_EQ(isAssignableFrom(c.from, c.to), c.assignable)
        << (c.from ? text(c.from->name()) : "null") << " to " << (c.to ? text(c.to->name()) : "null");
  }
}

TEST_F(LinkerTest, InterfacesThatListThemselvesEndTheSearch) {
  ClassWriter loop("Loop", "java/lang/Object", 0x0601);
  // Loop lists itself twice as a superinterface. The checks below must end instead of following
  // it, and both come out negative.
  loop.addInterface("Loop");
  loop.addInterface("Loop");
  ASSERT_NE(define("Loop", loop.bytes()), nullptr);
  ClassRecord* other = load("Shape");
  ClassRecord* looping = findLoadedClass(view("Loop"));
  EXPECT_FALSE(isAssignableFrom(looping, other));
  ClassRecord* declaring = nullptr;
  EXPECT_EQ(findMethod(looping, "area", "()I", &declaring), nullptr);
}

class ArrayCheckTest : public LinkerTest {
 protected:
  void SetUp() override {
    LinkerTest::SetUp();
    cube = load("Cube");
    square = load("Square");
    shape = load("Shape");
    for (const char* name : {"java/lang/Cloneable", "java/io/Serializable"}) {
      // Arrays are assignable to these two interfaces, so the checks need both defined.
      interfaces.push_back(define(name, ClassWriter(name, "java/lang/Object", 0x0601).bytes()));
      ASSERT_NE(interfaces.back(), nullptr) << name;
    }
  }

  // ObjectType describes either an instance by its class, or an array by its type code plus its
  // element class or element descriptor; these builders fill one form each.
  static ObjectType instanceOf(ClassRecord* record) {
    ObjectType type;
    type.instanceClass = record;
    return type;
  }
  static ObjectType objectArray(ClassRecord* element) {
    ObjectType type;
    type.arrayTypeCode = kTypeObject;
    type.elementClass = element;
    return type;
  }
  static ObjectType arrayOfArrays(const char* elementDescriptor) {
    ObjectType type;
    type.arrayTypeCode = kTypeArray;
    type.elementDescriptor = elementDescriptor;
    return type;
  }
  static ObjectType primitiveArray(uint32_t code) {
    ObjectType type;
    type.arrayTypeCode = code;
    return type;
  }

  // Array type codes for int and long arrays, used by the primitiveArray cases.
  static constexpr uint32_t kInt = 10;
  static constexpr uint32_t kLong = 11;
  ClassRecord* cube = nullptr;
  ClassRecord* square = nullptr;
  ClassRecord* shape = nullptr;
  // java/lang/Cloneable and java/io/Serializable.
  std::vector<ClassRecord*> interfaces;
};

TEST_F(ArrayCheckTest, ArrayStoresFollowTheElementType) {
  struct Case {
    const char* what;
    ObjectType object;
    ObjectType array;
    bool allowed;
  };
  const Case cases[] = {
      {"Cube into Square[]", instanceOf(cube), objectArray(square), true},
      {"Square into Cube[]", instanceOf(square), objectArray(cube), false},
      {"Cube into Shape[]", instanceOf(cube), objectArray(shape), true},
      {"Cube into an object array without element class", instanceOf(cube), objectArray(nullptr), true},
      {"int[] into Object[]", primitiveArray(kInt), objectArray(objectClass), true},
      {"int[] into Square[]", primitiveArray(kInt), objectArray(square), false},
      {"int[] into int[][]", primitiveArray(kInt), arrayOfArrays("[I"), true},
      {"long[] into int[][]", primitiveArray(kLong), arrayOfArrays("[I"), false},
      {"Cube into int[][]", instanceOf(cube), arrayOfArrays("[I"), false},
      {"Cube[] into Square[][]", objectArray(cube), arrayOfArrays("[LSquare;"), true},
      {"Square[] into Cube[][]", objectArray(square), arrayOfArrays("[LCube;"), false},
      {"Cube[] into int[][]", objectArray(cube), arrayOfArrays("[I"), false},
      {"int[][] into Object[][]", arrayOfArrays("[I"), arrayOfArrays("[Ljava/lang/Object;"), true},
      {"int[][] into Square[][]", arrayOfArrays("[I"), arrayOfArrays("[LSquare;"), false},
      {"int[][] into int[][][]", arrayOfArrays("[I"), arrayOfArrays("[[I"), true},
      {"long[][] into int[][][]", arrayOfArrays("[J"), arrayOfArrays("[[I"), false},
      {"int[] into Cloneable[]", primitiveArray(kInt), objectArray(interfaces[0]), true},
      {"int[][] into Serializable[]", arrayOfArrays("[I"), objectArray(interfaces[1]), true},
      {"Cube into Cloneable[]", instanceOf(cube), objectArray(interfaces[0]), false},
      {"int[][] into Cloneable[][]", arrayOfArrays("[I"), arrayOfArrays("[Ljava/lang/Cloneable;"), true},
      {"int[][][] into Serializable[][][]", arrayOfArrays("[[I"), arrayOfArrays("[[Ljava/io/Serializable;"), true},
      {"int[] into Cloneable[][]", primitiveArray(kInt), arrayOfArrays("[Ljava/lang/Cloneable;"), false},
      {"Cube[] into Cloneable[][]", objectArray(cube), arrayOfArrays("[Ljava/lang/Cloneable;"), false},
      {"int[][] into long[][]", arrayOfArrays("[I"), arrayOfArrays("[J"), false},
      {"an array of arrays without descriptor holds anything", instanceOf(cube), arrayOfArrays(""), true},
      {"a primitive array's check is the interpreter's", instanceOf(cube), primitiveArray(kInt), true},
  };
  // canStoreInArray asks whether the object may be stored into an array of the given type.
  for (const Case& c : cases) EXPECT_EQ(canStoreInArray(c.object, &c.array), c.allowed) << c.what;
  // A null array type refuses every store.
  EXPECT_FALSE(canStoreInArray(instanceOf(cube), nullptr));
}

TEST_F(ArrayCheckTest, ArrayCastsFollowTheDescriptor) {
  struct Case {
    const char* what;
    ObjectType object;
    const char* descriptor;
    bool instance;
  };
  const Case cases[] = {
      {"Cube[] as Square[]", objectArray(cube), "[LSquare;", true},
      {"Cube[] as Shape[]", objectArray(cube), "[LShape;", true},
      {"Square[] as Cube[]", objectArray(square), "[LCube;", false},
      {"Cube[] as Object[]", objectArray(cube), "[Ljava/lang/Object;", true},
      {"Cube[] as a missing class's array", objectArray(cube), "[LMissing;", false},
      {"an untyped object array as Object[]", objectArray(nullptr), "[Ljava/lang/Object;", true},
      {"an untyped object array as Square[]", objectArray(nullptr), "[LSquare;", false},
      {"int[] as int[]", primitiveArray(kInt), "[I", true},
      {"int[] as long[]", primitiveArray(kInt), "[J", false},
      {"int[] as Object[]", primitiveArray(kInt), "[Ljava/lang/Object;", false},
      {"int[][] as int[][]", arrayOfArrays("[I"), "[[I", true},
      {"int[][] as Object[][]", arrayOfArrays("[I"), "[[Ljava/lang/Object;", false},
      {"int[][][] as Object[][]", arrayOfArrays("[[I"), "[[Ljava/lang/Object;", true},
      {"int[][] as Object[]", arrayOfArrays("[I"), "[Ljava/lang/Object;", true},
      {"int[][] as Square[]", arrayOfArrays("[I"), "[LSquare;", false},
      {"int[][] as Cloneable[]", arrayOfArrays("[I"), "[Ljava/lang/Cloneable;", true},
      {"int[][] as Serializable[]", arrayOfArrays("[I"), "[Ljava/io/Serializable;", true},
      {"Square[][][] as Cloneable[][]", arrayOfArrays("[[LSquare;"), "[[Ljava/lang/Cloneable;", true},
      {"Square[][] as Cloneable[][]", arrayOfArrays("[LSquare;"), "[[Ljava/lang/Cloneable;", false},
      {"int[] as Cloneable[]", primitiveArray(kInt), "[Ljava/lang/Cloneable;", false},
      {"Cube[] as Serializable[]", objectArray(cube), "[Ljava/io/Serializable;", false},
      {"Cube as Object[]", instanceOf(cube), "[Ljava/lang/Object;", false},
      {"a descriptor that is no array type", primitiveArray(kInt), "I", false},
  };
  for (const Case& c : cases) {
    clearPendingException();
    EXPECT_EQ(isArrayInstanceOf(c.object, c.descriptor), c.instance) << c.what;
    // No case in the table raises, not even Cube[] against Missing's array type. Only the array of
    // arrays below leaves an exception.
    EXPECT_FALSE(exceptionPending()) << c.what;
  }
  // An array of arrays against a missing class's array type.
  EXPECT_FALSE(isArrayInstanceOf(arrayOfArrays("[I"), "[LMissing;"));
  expectPending("java/lang/NoClassDefFoundError", "Missing");
}

TEST_F(ArrayCheckTest, DescriptorsAreAssignableElementByElement) {
  struct Case {
    const char* source;
    const char* target;
    bool assignable;
  };
  for (const Case& c : {Case{"[I", "[I", true}, Case{"[I", "[J", false}, Case{"I", "I", true},
                        Case{"[[I", "[Ljava/lang/Object;", true}, Case{"[I", "[LSquare;", false},
                        Case{"[I", "Ljava/lang/Cloneable;", true}, Case{"[[I", "[Ljava/io/Serializable;", true},
                        Case{"I", "Ljava/lang/Cloneable;", false}, Case{"[LCube;", "Ljava/lang/Cloneable;", true},
                        Case{"I", "[I", false}, Case{"LCube;", "LShape;", true}, Case{"LShape;", "LCube;", false},
                        Case{"[LCube;", "[LSquare;", true}, Case{"LCube;", "I", false}, Case{"[", "[", false},
                        Case{"", "I", false}}) {
    // Arrays assign to Object, Cloneable and Serializable, and array types are compared element
    // type by element type. The incomplete "[" and "" are never assignable.
    EXPECT_EQ(descriptorAssignable(c.source, c.target), c.assignable) << c.source << " to " << c.target;
  }
}

TEST_F(LinkerTest, ClassNamesAreInternedWithSlashes) {
  // Dots become slashes, and the result is a terminated view kept in the class arena.
  ByteView dotted = internClassName("linker.test.Name");
  EXPECT_EQ(text(dotted), "linker/test/Name");
  EXPECT_TRUE(dotted.terminated);
  EXPECT_EQ(dotted.text[dotted.length], '\0');
  EXPECT_NE(toMetaRef(dotted.text), 0u) << "kept in the class arena";
  // Equal names, whether dotted or slashed, give the same stored text.
  EXPECT_EQ(internClassName("linker/test/Name").text, dotted.text);
  // Only the first 16 bytes, "linker.test.Name", count, and the view needs no terminator.
  EXPECT_EQ(internClassName(ByteView("linker.test.Name.More", 16, false)).text, dotted.text);
  EXPECT_NE(internClassName("linker/test/Other").text, dotted.text);
  // An empty view gives an empty name.
  EXPECT_EQ(internClassName(ByteView()).length, 0);
}

}  // namespace
}  // namespace ixo
