#include "natives/reflection_natives.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../vm/machine_fixture.h"
#include "tools/native_table.h"
#include "vm/class_arena.h"
#include "vm/heap.h"
#include "vm/linker.h"
#include "vm/pending_exception.h"
#include "vm/reflected_call.h"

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
     "}\n"}};

constexpr uint32_t kDeclaredOnly = kReflectDeclaredOnly;
constexpr uint32_t kInitializers = kReflectInitializersAllowed;

class ReflectionNativesTest : public classtest::MachineTest {
 protected:
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kJavaSources); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    setUpMachine(NativeRows());
    defineCoreClasses();
    savedStringClass_ = heap().stringClass;
    heap().stringClass = defineWithFields("java/lang/String", {{"value", "[C"}});
    reflectClass_ = defineWithFields(
        "ixo/reflect/Reflect", {{"record", "I"}, {"typeName", "Ljava/lang/String;"}, {"type", "Ljava/lang/Class;"}});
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
    savedClasses_ = reflectionClasses();
    reflectionClasses() = ReflectionClasses{};
  }

  void TearDown() override {
    reflectionClasses() = savedClasses_;
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  using Fields = std::initializer_list<std::pair<const char*, const char*>>;
  ClassRecord* defineWithFields(const std::string& name, Fields fields) {
    ClassWriter writer(name);
    for (const auto& [field, descriptor] : fields) writer.addField(0, field, descriptor);
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  static uint32_t string(const std::string& text) {
    return newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  }
  static uint32_t field(uint32_t object, uint32_t n) { return objectBody(object)[n]; }

  static uint32_t forName(uint32_t name) {
    uint32_t args[1] = {name};
    return nativeReflectForName(args);
  }
  static uint32_t reflectMethod(uint32_t reflect, const std::string& name, const std::string& descriptor,
                                uint32_t flags, bool constructor, uint32_t object = 0) {
    uint32_t args[6] = {reflect, string(name), string(descriptor), flags, constructor ? 1u : 0u, object};
    return nativeReflectMethod(args);
  }

  static const MethodRecord* method(const char* className, const char* name, const char* descriptor) {
    const MethodRecord* found = findMethod(findClass(view(className), 0), name, descriptor, nullptr);
    EXPECT_NE(found, nullptr) << className << "." << name << descriptor;
    return found;
  }

  static inline std::unique_ptr<CompiledJava> java;
  ClassRecord* reflectClass_ = nullptr;
  ClassRecord* methodClass_ = nullptr;
  ClassRecord* constructorClass_ = nullptr;

 private:
  ClassRecord* savedStringClass_ = nullptr;
  ReflectionClasses savedClasses_;
};

TEST_F(ReflectionNativesTest, RowsHoldTheTableKeysOfTheirNatives) {
  const std::map<std::string, NativeFunction> functions = {
      {"nativeReflectForName", nativeReflectForName},
      {"nativeReflectMethod", nativeReflectMethod},
      {"nativeMethodInvokeMarker", nativeMethodInvokeMarker},
      {"nativeConstructorNewInstanceMarker", nativeConstructorNewInstanceMarker},
  };
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable table;
  std::string error;
  ASSERT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
  std::map<uint32_t, NativeFunction> expected;
  for (const tools::NativeRow& row : table.rows) {
    auto found = functions.find(row.description);
    if (found != functions.end()) expected[row.key] = found->second;
  }
  std::map<uint32_t, NativeFunction> rows;
  for (const NativeMethodEntry& entry : reflectionNatives())
    EXPECT_TRUE(rows.emplace(entry.key, entry.function).second);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rows.size(), functions.size());
}

TEST_F(ReflectionNativesTest, ForNameFindsClassesByEveryNameFormAndArrayTypesByTheirName) {
  ClassRecord* shape = findClass(view("test/Shape"), 0);
  ASSERT_NE(shape, nullptr);
  for (const char* name : {"test.Shape", "test/Shape", "Ltest/Shape;", "Ltest.Shape;"}) {
    uint32_t reflect = forName(string(name));
    ASSERT_NE(reflect, 0u) << name;
    EXPECT_EQ(bodyClass(objectBody(reflect)), reflectClass_);
    EXPECT_EQ(field(reflect, kReflectRecord), toMetaRef(shape)) << name;
    EXPECT_EQ(narrowStringCopy(field(reflect, kReflectTypeName)), "test/Shape") << name;
    EXPECT_EQ(field(reflect, kReflectClassObject), 0u) << "no Class objects yet";
  }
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
  constexpr uint32_t kLoader = 100123;
  ASSERT_NE(defineEmpty("test/Loaded", "java/lang/Object", kLoader), nullptr);
  EXPECT_EQ(forName(string("test/Loaded")), 0u);
}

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
    EXPECT_EQ(bodyClass(objectBody(found)), c.constructor ? constructorClass_ : methodClass_) << what;
    EXPECT_EQ(field(found, kMethodObjectRecord), toMetaRef(c.expected)) << what;
  }
  EXPECT_FALSE(exceptionPending());
}

TEST_F(ReflectionNativesTest, MethodObjectsAreFilledFromTheRecord) {
  uint32_t shape = forName(string("test.Shape"));
  const MethodRecord* inherited = method("test/Base", "inherited", "(J)I");
  // A descriptor without its return type still fills in the method's own.
  uint32_t found = reflectMethod(shape, "inherited", "(J)", 0, false);
  ASSERT_NE(found, 0u);
  EXPECT_EQ(field(found, kMethodObjectRecord), toMetaRef(inherited));
  EXPECT_EQ(field(found, kMethodObjectDeclaringRecord), toMetaRef(inherited->owner));
  EXPECT_EQ(field(found, kMethodObjectReturnType), static_cast<uint32_t>('I'));
  EXPECT_EQ(narrowStringCopy(field(found, kMethodObjectDescriptor)), "(J)I");
  EXPECT_EQ(field(found, kMethodObjectAccess), inherited->accessFlags);
  EXPECT_EQ(field(found, kMethodObjectDeclaringClass), 0u);
  EXPECT_EQ(field(found, kMethodObjectReflect), shape);
  EXPECT_EQ(narrowStringCopy(field(found, kMethodObjectName)), "inherited");
  // The record word checks as what a reflected call reads back.
  EXPECT_EQ(checkedMethodRecord(field(found, kMethodObjectRecord)), inherited);
}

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
  uint32_t array = forName(string("[[I"));
  EXPECT_EQ(reflectMethod(array, "hashCode", "()I", 0, false), 0u);
  uint32_t forged = forName(string("test/Shape"));
  for (uint32_t word : {toMetaRef(method("test/Shape", "area", "()I")), ClassArena::kWindowStart, 0xFFFFFFF8u}) {
    objectBody(forged)[kReflectRecord] = word;
    EXPECT_EQ(reflectMethod(forged, "area", "()I", 0, false), 0u) << std::hex << word;
  }
  EXPECT_EQ(reflectMethod(0, "area", "()I", 0, false), 0u);
  EXPECT_EQ(reflectMethod(string("x"), "area", "()I", 0, false), 0u);
}

}  // namespace
}  // namespace ixo
