#include "vm/classes/code_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../class_loading_fixture.h"
#include "tools/class_packer.h"
#include "vm/classes/linker.h"
#include "vm/classes/packed_class.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::text;
using classtest::u16;
using classtest::view;

// Java that exercises every shape of code javac makes for a Java 8 target
// without lambdas (which need invokedynamic).
constexpr const char* kJavaSources[][2] = {{"Sample.java", R"(
interface Shape {
  double area();
  default String label() { return "shape"; }
  static Shape unit() { return new Square(1); }
}
class Square implements Shape {
  private final long side;
  static int made;
  Square(long side) { this.side = side; made++; }
  public double area() { return (double) side * side; }
}
class Sample {
  static final Object lock = new Object();
  int counter;
  static int table(int x) {
    switch (x) { case 1: return 10; case 2: return 20; case 3: return 30; case 4: return 40; default: return -1; }
  }
  static int lookup(int x) {
    switch (x) { case -1000: return 1; case 7: return 2; case 100000: return 3; default: return 0; }
  }
  static int strings(String s) {
    switch (s) { case "alpha": return 1; case "beta": return 2; case "gamma": return 3; default: return 0; }
  }
  static int guarded(int[] a, int i) {
    try { return a[i] / i; }
    catch (ArithmeticException e) { return -1; }
    catch (RuntimeException e) { return -2; }
    finally { touch(); }
  }
  static void touch() { }
  long nested(long x) {
    try { try { return x / (x - 1); } finally { x++; } } catch (Exception e) { return x; }
  }
  static long loops(long n, double scale) {
    long total = 0;
    outer:
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < i; j++) {
        if ((i ^ j) % 3 == 0) continue;
        total += (long) (i * scale) - j;
        if (total > 1L << 40) break outer;
      }
    }
    return total;
  }
  double mixed(long a, double b, float c, int d) { return a * b + c / d - (a >> 3) + (double) (a % d); }
  static double choose(boolean f, long a, double b) { return f ? a : b; }
  synchronized void bump() { counter++; }
  void bumpLocked() { synchronized (lock) { counter += 2; synchronized (this) { counter--; } } }
  static int[][][] cube(int n) { int[][][] c = new int[n][n][n]; c[0][0][0] = n; return c; }
  static Object[] arrays(int n) {
    String[] s = new String[n]; long[] l = new long[n]; l[0] = 5L; s[0] = "x" + l[0]; return s;
  }
  int shapes(Shape s) { Shape t = Shape.unit(); return (int) (s.area() + t.area()) + s.label().length(); }
  static boolean casts(Object o) { return o instanceof String && ((String) o).isEmpty(); }
  class Inner { int get() { return counter; } }
}
)"}};

// Bytes of code from opcode and operand values.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out += static_cast<char>(value);
  return out;
}

// The core classes and java/lang/VerifyError, so the check's failures are
// raised as themselves.
class CodeCheckTest : public ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    defineCoreClasses();
    ASSERT_NE(defineEmpty("java/lang/VerifyError", "java/lang/LinkageError"), nullptr);
  }
};

class CompiledCodeTest : public CodeCheckTest {
 protected:
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kJavaSources); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    CodeCheckTest::SetUp();
  }

  // Every class javac wrote.
  std::vector<ClassRecord*> compiledClasses() {
    std::vector<ClassRecord*> classes;
    for (const auto& file : std::filesystem::directory_iterator(java->directory())) {
      if (file.path().extension() != ".class") continue;
      ClassRecord* record = findClass(view(file.path().stem().string()), 0);
      EXPECT_NE(record, nullptr) << file.path();
      if (record != nullptr) classes.push_back(record);
    }
    return classes;
  }

  static std::string describe(const MethodRecord& method) {
    return text(method.owner->name()) + "." + text(method.owner->utf8At(method.nameIndex)) +
           text(method.owner->utf8At(method.descriptorIndex));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(CompiledCodeTest, EveryMethodJavacCompiledPasses) {
  std::vector<ClassRecord*> classes = compiledClasses();
  EXPECT_EQ(classes.size(), 4u);
  int checked = 0;
  for (ClassRecord* record : classes) {
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      MethodRecord& method = record->methods[i];
      EXPECT_TRUE(checkCode(&method)) << describe(method) << ": " << pendingFailure().message;
      clearPendingException();
      if (method.hasCode()) {
        EXPECT_EQ(method.codeCheck, CodeCheck::kPassed) << describe(method);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// Damaged copies of javac's code, cut short or with bytes changed, are
// checked without reading outside them (a sanitizer build sees every byte
// read past the copy) and with a clear outcome.
TEST_F(CompiledCodeTest, DamagedCodeIsCheckedWithinItsBytes) {
  std::mt19937 random(20240611);
  for (ClassRecord* record : compiledClasses()) {
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      const MethodRecord& original = record->methods[i];
      if (!original.hasCode()) continue;
      for (int round = 0; round < 40; ++round) {
        uint32_t length = round % 4 == 0 ? 1 + random() % original.codeLength : original.codeLength;
        std::vector<uint8_t> code(original.code, original.code + length);
        if (round % 4 != 0) code[random() % length] = static_cast<uint8_t>(random());
        MethodRecord damaged = original;
        damaged.code = code.data();
        damaged.codeLength = static_cast<uint32_t>(code.size());
        damaged.codeCheck = CodeCheck::kUnchecked;
        bool passed = checkCode(&damaged);
        EXPECT_EQ(passed, !exceptionPending());
        EXPECT_EQ(damaged.codeCheck, passed ? CodeCheck::kPassed : CodeCheck::kFailed);
        if (!passed) {
          EXPECT_EQ(pendingFailure().className, "java/lang/VerifyError");
        }
        clearPendingException();
      }
    }
  }
}

// The bundled class library packed into a container class pool, whose
// constant pools the check reads through the same calls as a class file's.
class PackedCodeTest : public ClassLoadingTest {
 protected:
  void SetUp() override {
    extraClassPath_ = ";" + kClassLibrary;
    ClassLoadingTest::SetUp();
    savedPool_ = packedClassPool();
    packedClassPool() = PackedClassPool{};
    savedLinker_ = linkerHooks();
    linkerHooks() = LinkerHooks{};
    installLinkerHooks();
  }
  void TearDown() override {
    packedClassPool() = savedPool_;
    linkerHooks() = savedLinker_;
    ClassLoadingTest::TearDown();
  }

  static inline const std::string kClassLibrary = std::string(IXO_BUILD_DIR) + "/classlib";
  std::string image_;

 private:
  PackedClassPool savedPool_;
  LinkerHooks savedLinker_{};
};

TEST_F(PackedCodeTest, EveryMethodOfThePackedClassLibraryPasses) {
  std::vector<tools::ImageEntry> entries;
  std::string error;
  ASSERT_TRUE(tools::addDirectoryEntries(kClassLibrary, entries, error) && tools::packClasses(entries, error) &&
              tools::writePackedContainerImage(entries, image_, error))
      << error;
  ASSERT_NE(containers_->registerImage(reinterpret_cast<const uint8_t*>(image_.data()),
                                       static_cast<int64_t>(image_.size()), nullptr),
            nullptr);
  ASSERT_EQ(preparePackedClassPool(*containers_), nullptr);
  int checked = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(kClassLibrary)) {
    std::string path = file.path().lexically_relative(kClassLibrary).generic_string();
    if (!path.ends_with(".class")) continue;
    ClassRecord* record = findClass(view(path.substr(0, path.size() - 6)), 0);
    ASSERT_NE(record, nullptr) << path;
    ASSERT_TRUE(record->isPacked()) << path;
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      EXPECT_TRUE(checkCode(&record->methods[i])) << pendingFailure().message;
      clearPendingException();
      checked += record->methods[i].hasCode() ? 1 : 0;
    }
  }
  EXPECT_GT(checked, 100);
}

// A method of the hand-made class: its code and what the check says.
struct MethodCase {
  std::string name;
  std::string code;
  // "" when the code passes; else the message after the method's name.
  std::string failure;
  std::vector<std::vector<uint16_t>> handlers = {};
  uint16_t maxStack = 2;
  uint16_t maxLocals = 2;
  std::string descriptor = "()V";
  uint16_t flags = 0x0009;
};

class HandMadeCodeTest : public CodeCheckTest {
 protected:
  // Constants the cases name: a Methodref, Fieldref (a long field),
  // InterfaceMethodref "size(I)I", Class, Integer and Long.
  HandMadeCodeTest() {
    uint16_t self = writer.classRef("Checked");
    uint16_t run = writer.raw("\x0C" + u16(writer.utf8("run")) + u16(writer.utf8("()V")));
    uint16_t count = writer.raw("\x0C" + u16(writer.utf8("count")) + u16(writer.utf8("J")));
    uint16_t size = writer.raw("\x0C" + u16(writer.utf8("size")) + u16(writer.utf8("(I)I")));
    methodref = writer.raw("\x0A" + u16(self) + u16(run));
    fieldref = writer.raw("\x09" + u16(self) + u16(count));
    interfaceMethodref = writer.raw("\x0B" + u16(self) + u16(size));
    classEntry = self;
    integer = writer.integer(5);
    longEntry = writer.longBits(7);
    nextField = member(0x09, "Checked", "next", "LChecked;");
    flagField = member(0x09, "Checked", "flag", "I");
    take = member(0x0A, "Checked", "take", "(IJLjava/lang/String;)V");
    objectInit = member(0x0A, "java/lang/Object", "<init>", "()V");
    checkedInit = member(0x0A, "Checked", "<init>", "()V");
    throwableInit = member(0x0A, "java/lang/Throwable", "<init>", "()V");
    throwableClass = writer.classRef("java/lang/Throwable");
    loadedF = member(0x0A, "VA", "f", "()I");
    unloadedF = member(0x0A, "VX", "f", "()I");
  }

  // A Fieldref (tag 9) or Methodref (10) of the class.
  uint16_t member(int tag, const std::string& className, const std::string& name, const std::string& descriptor) {
    uint16_t type = writer.raw("\x0C" + u16(writer.utf8(name)) + u16(writer.utf8(descriptor)));
    return writer.raw(std::string(1, static_cast<char>(tag)) + u16(writer.classRef(className)) + u16(type));
  }

  // Defines class Checked with the methods of the cases and checks each.
  void expectOutcomes(const std::vector<MethodCase>& cases) {
    for (const MethodCase& method : cases) {
      std::string body = writer.codeBody(method.code, method.handlers, {}, method.maxStack, method.maxLocals);
      writer.addMethod(method.flags, method.name, method.descriptor, {writer.attribute("Code", body)});
    }
    ClassRecord* record = define("Checked", writer.bytes());
    ASSERT_NE(record, nullptr) << pendingFailure().message;
    for (const MethodCase& expected : cases) {
      MethodRecord* method = findMethod(record, expected.name, expected.descriptor);
      ASSERT_NE(method, nullptr) << expected.name;
      bool passed = checkCode(method);
      if (expected.failure.empty()) {
        EXPECT_TRUE(passed) << expected.name << ": " << pendingFailure().message;
      } else {
        EXPECT_FALSE(passed) << expected.name;
        std::string method = "Checked." + expected.name + expected.descriptor;
        expectPending("java/lang/VerifyError", method + " - " + expected.failure);
      }
      clearPendingException();
    }
  }

  MethodRecord* findMethod(ClassRecord* record, const std::string& name, const std::string& descriptor = "") {
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      const MethodRecord& method = record->methods[i];
      if (text(record->utf8At(method.nameIndex)) == name &&
          (descriptor.empty() || text(record->utf8At(method.descriptorIndex)) == descriptor)) {
        return &record->methods[i];
      }
    }
    return nullptr;
  }

  ClassWriter writer{"Checked"};
  uint16_t methodref = 0;
  uint16_t fieldref = 0;
  uint16_t interfaceMethodref = 0;
  uint16_t classEntry = 0;
  uint16_t integer = 0;
  uint16_t longEntry = 0;
  uint16_t nextField = 0;
  uint16_t flagField = 0;
  uint16_t take = 0;
  uint16_t objectInit = 0;
  uint16_t checkedInit = 0;
  uint16_t throwableInit = 0;
  uint16_t throwableClass = 0;
  uint16_t loadedF = 0;
  uint16_t unloadedF = 0;
};

int high(uint16_t index) { return index >> 8; }
int low(uint16_t index) { return index & 0xFF; }

TEST_F(HandMadeCodeTest, BadCodeIsRefusedNamingTheMethodAndPc) {
  expectOutcomes({
      {"branchOutside", bytes({0xA7, 0x00, 0x64}), "branch target outside the code at 0"},
      {"branchIntoOperand", bytes({0x11, 0x00, 0x01, 0xA7, 0xFF, 0xFE}),
       "branch into the middle of an instruction at 3"},
      {"localOutOfRange", bytes({0x15, 0x02, 0x57, 0xB1}), "local variable index out of range at 0"},
      {"longLocalOutOfRange", bytes({0x1F, 0x58, 0xB1}), "local variable index out of range at 0"},
      {"stackOverflow", bytes({0x03, 0x03, 0x03, 0xB1}), "stack overflow at 2"},
      {"stackUnderflow", bytes({0x57, 0xB1}), "stack underflow at 0"},
      {"depthDiffersAtJoin", bytes({0x03, 0x99, 0x00, 0x04, 0x04, 0xB1}), "inconsistent stack depth at 5"},
      {"ldcOfMethodref", bytes({0x12, low(methodref), 0x57, 0xB1}), "constant of the wrong kind at 0"},
      {"ldc2OfInteger", bytes({0x14, high(integer), low(integer), 0x58, 0xB1}), "constant of the wrong kind at 0"},
      {"getfieldOfClass", bytes({0x2A, 0xB4, high(classEntry), low(classEntry), 0x57, 0xB1}),
       "constant of the wrong kind at 1", {}, 2, 2, "()V", 0x0001},
      {"fallsOffTheEnd", bytes({0x03, 0x57}), "falls off the end of the code at 1"},
      {"handlerOutside", bytes({0xB1}), "exception handler outside the code at 99", {{0, 1, 99, 0}}},
      {"handlerRangeEmpty", bytes({0x00, 0xB1}), "bad exception handler range at 1", {{1, 1, 0, 0}}},
      {"invokedynamic", bytes({0xBA, 0x00, 0x01, 0x00, 0x00, 0xB1}), "invokedynamic is not supported at 0"},
      {"unknownOpcode", bytes({0xCA}), "unknown opcode at 0"},
      {"truncatedLast", bytes({0x00, 0x11, 0x00}), "truncated instruction at 1"},
      {"wideGoto", bytes({0xC4, 0xA7, 0x00, 0x00}), "bad wide instruction at 0"},
      {"tableswitchLowAboveHigh", bytes({0x03, 0xAA, 0, 0, 0, 0, 0, 19, 0, 0, 0, 1, 0, 0, 0, 0, 0xB1}),
       "tableswitch low above high at 1"},
      {"lookupswitchUnsorted",
       bytes({0x03, 0xAB, 0, 0, 0, 0, 0, 27, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 27, 0, 0, 0, 3, 0, 0, 0, 27, 0xB1}),
       "lookupswitch keys not ascending at 1"},
      {"newarrayOfNoType", bytes({0x04, 0xBC, 0x03, 0x57, 0xB1}), "bad newarray type at 1"},
      {"multianewarrayNoDimensions", bytes({0xC5, high(classEntry), low(classEntry), 0x00, 0x57, 0xB1}),
       "multianewarray without dimensions at 0"},
      {"invokeinterfaceCount",
       bytes({0x2A, 0x04, 0xB9, high(interfaceMethodref), low(interfaceMethodref), 3, 0, 0x57, 0xB1}),
       "bad invokeinterface count at 2", {}, 2, 2, "()V", 0x0001},
      {"putfieldTakesTheLongValue", bytes({0x2A, 0x04, 0xB5, high(fieldref), low(fieldref), 0xB1}),
       "long expected at 2", {}, 2, 2, "()V", 0x0001},
      {"returnOfTheWrongType", bytes({0x03, 0xAC}), "return does not match the return type at 1"},
      {"argumentsExceedLocals", bytes({0xB1}), "arguments do not fit max_locals at 0", {}, 2, 2, "(J)V", 0x0001},
  });
}

// Each value is used only as what it is: ints, floats, longs, doubles and
// references never stand for each other, in locals, on the stack, as
// arguments, field values and results, and a long's two words stay
// together.
TEST_F(HandMadeCodeTest, ValuesAreUsedOnlyAsTheirType) {
  const std::string object = "()Ljava/lang/Object;";
  expectOutcomes({
      {"intAsReference", bytes({0x03, 0xB0}), "reference expected at 1", {}, 2, 2, object},
      {"referenceAsInt", bytes({0x01, 0xAC}), "int expected at 1", {}, 2, 2, "()I"},
      {"floatAsInt", bytes({0x0B, 0xAC}), "int expected at 1", {}, 2, 2, "()I"},
      {"doubleAsLong", bytes({0x0E, 0x0F, 0x58, 0xAD}), "long expected at 3", {}, 4, 2, "()J"},
      {"intPlusFloat", bytes({0x04, 0x0C, 0x60, 0xAC}), "int expected at 2", {}, 2, 2, "()I"},
      {"intStoredLoadedAsReference", bytes({0x03, 0x3B, 0x2A, 0xB0}), "local of the wrong type at 2", {}, 1, 1,
       object},
      {"neverWrittenLocal", bytes({0x1B, 0xAC}), "local of the wrong type at 0", {}, 1, 2, "()I"},
      {"iincOfAReference", bytes({0x01, 0x4B, 0x84, 0x00, 0x01, 0xB1}), "local of the wrong type at 2", {}, 1, 1},
      // A long's words: split by pop or swap, read half, overwritten half.
      {"longSplitByPop", bytes({0x09, 0x57, 0x57, 0xB1}), "long or double split at 1"},
      {"longSplitBySwap", bytes({0x09, 0x5F, 0x58, 0xB1}), "long or double split at 1"},
      {"longSplitByDupX1", bytes({0x03, 0x09, 0x5A}), "long or double split at 2", {}, 4, 2},
      {"longHalfLoaded", bytes({0x09, 0x3F, 0x1B, 0xAC}), "local of the wrong type at 2", {}, 2, 2, "()I"},
      {"longHalfOverwritten", bytes({0x09, 0x3F, 0x03, 0x3C, 0x1E, 0xAD}), "local of the wrong type at 4", {}, 2, 2,
       "()J"},
      {"longMovedWhole", bytes({0x09, 0x5C, 0x58, 0x3F, 0x1E, 0xAD}), "", {}, 4, 2, "()J"},
      // Joins: locals that differ become unusable, stacks must agree.
      {"localsDifferAtJoin",
       bytes({0x03, 0x99, 0x00, 0x08, 0x03, 0x3B, 0xA7, 0x00, 0x05, 0x01, 0x4B, 0x1A, 0xAC}),
       "local of the wrong type at 11", {}, 1, 1, "()I"},
      {"stackTypesDifferAtJoin", bytes({0x03, 0x99, 0x00, 0x07, 0x03, 0xA7, 0x00, 0x04, 0x01, 0xAC}),
       "inconsistent stack types at 9", {}, 1, 0, "()I"},
      {"referencesJoin", bytes({0x03, 0x99, 0x00, 0x07, 0x2A, 0xA7, 0x00, 0x04, 0x2B, 0xB0}), "", {}, 1, 2,
       "(Ljava/lang/String;Ljava/lang/Throwable;)Ljava/lang/Object;"},
      // Arguments and results of calls, field values.
      {"longArgumentOfInts", bytes({0x03, 0x03, 0x03, 0x01, 0xB8, high(take), low(take), 0xB1}), "long expected at 4",
       {}, 4, 0},
      {"referenceArgumentOfInt", bytes({0x03, 0x09, 0x03, 0xB8, high(take), low(take), 0xB1}),
       "reference expected at 3", {}, 4, 0},
      {"goodArguments", bytes({0x03, 0x09, 0x01, 0xB8, high(take), low(take), 0xB1}), "", {}, 4, 0},
      {"resultOfTheWrongKind", bytes({0x03, 0xB8, high(loadedF), low(loadedF), 0xAD}), "long expected at 4", {}, 2, 0,
       "()J"},
      {"floatIntoIntField", bytes({0x2A, 0x0B, 0xB5, high(flagField), low(flagField), 0xB1}), "int expected at 2", {},
       2, 1, "()V", 0x0001},
      {"fieldOfAnInt", bytes({0x03, 0xB4, high(flagField), low(flagField), 0xAC}), "reference expected at 1", {}, 1,
       0, "()I"},
      {"referenceFieldAsInt", bytes({0x2A, 0xB4, high(nextField), low(nextField), 0xAC}), "int expected at 4", {}, 1,
       1, "()I", 0x0001},
      {"fieldOfAnotherClass", bytes({0x2A, 0x2B, 0xB5, high(nextField), low(nextField), 0xB1}),
       "reference of the wrong class at 2", {}, 2, 2, "(Ljava/lang/Throwable;)V", 0x0001},
      {"returnOfAnotherClass", bytes({0x2A, 0xB0}), "reference of the wrong class at 1", {}, 1, 1,
       "(Ljava/lang/Throwable;)LChecked;"},
      {"invokevirtualOnAnInt", bytes({0x03, 0xB6, high(methodref), low(methodref), 0xB1}), "reference expected at 1",
       {}, 1, 0},
      {"invokevirtualOnALong", bytes({0x09, 0xB6, high(methodref), low(methodref), 0xB1}), "reference expected at 1",
       {}, 2, 0},
      {"monitorOfAnInt", bytes({0x03, 0xC2, 0xB1}), "reference expected at 1", {}, 1, 0},
  });
}

// Arrays give and take their element types.
TEST_F(HandMadeCodeTest, ArraysGiveAndTakeTheirElementTypes) {
  // A class constant "[" names an array type without an element.
  uint16_t bare = writer.classRef("[");
  expectOutcomes({
      {"ialoadOfABareBracket", bytes({0x2A, 0xC0, high(bare), low(bare), 0x03, 0x2E, 0xAC}), "array expected at 5", {}, 2,
       1, "(Ljava/lang/Object;)I"},
      {"aaloadGivesTheElementClass", bytes({0x2A, 0x03, 0x32, 0xB0}), "", {}, 2, 1,
       "([Ljava/lang/String;)Ljava/lang/String;"},
      {"aaloadOfAnArrayOfArrays", bytes({0x2A, 0x03, 0x32, 0x03, 0x2E, 0xAC}), "", {}, 2, 1, "([[I)I"},
      {"aaloadElementOfAnotherClass", bytes({0x2A, 0x03, 0x32, 0xB0}), "reference of the wrong class at 3", {}, 2, 1,
       "([Ljava/lang/Throwable;)LChecked;"},
      {"ialoadOfLongs", bytes({0x2A, 0x03, 0x2E, 0xAC}), "array of the wrong type at 2", {}, 2, 1, "([J)I"},
      {"aaloadOfInts", bytes({0x2A, 0x03, 0x32, 0xB0}), "array of the wrong type at 2", {}, 2, 1,
       "([I)Ljava/lang/Object;"},
      {"baloadOfBooleans", bytes({0x2A, 0x03, 0x33, 0xAC}), "", {}, 2, 1, "([Z)I"},
      {"newarrayElement", bytes({0x04, 0xBC, 0x0A, 0x03, 0x33, 0xAC}), "array of the wrong type at 4", {}, 2, 0, "()I"},
      {"arraylengthOfAClass", bytes({0x2A, 0xBE, 0xAC}), "array expected at 1", {}, 1, 1, "(Ljava/lang/Throwable;)I"},
      {"aastoreOfAnInt", bytes({0x2A, 0x03, 0x03, 0x53, 0xB1}), "reference expected at 3", {}, 3, 1,
       "([Ljava/lang/Object;)V"},
      {"lastoreOfAnInt", bytes({0x2A, 0x03, 0x03, 0x50, 0xB1}), "long expected at 3", {}, 3, 1, "([J)V"},
  });
}

// A new object and a constructor's receiver are used only by their
// <init>, and a constructor calls its superclass's (or its own class's)
// <init> before it returns.
TEST_F(HandMadeCodeTest, ObjectsAreInitializedBeforeUse) {
  const std::string object = "()Ljava/lang/Object;";
  auto after = [&](std::initializer_list<int> rest) {
    std::string code = bytes({0xBB, high(classEntry), low(classEntry)});
    return code + bytes(rest);
  };
  expectOutcomes({
      {"newDupInit", after({0x59, 0xB7, high(checkedInit), low(checkedInit), 0xB0}), "", {}, 2, 0, object},
      {"uninitializedCalled", after({0xB6, high(methodref), low(methodref), 0xB1}), "uninitialized object used at 3",
       {}, 1, 0},
      {"uninitializedReturned", after({0xB0}), "uninitialized object used at 3", {}, 1, 0, object},
      {"uninitializedStored", bytes({0x2A}) + after({0xB5, high(nextField), low(nextField), 0xB1}),
       "uninitialized object used at 4", {}, 2, 1, "()V", 0x0001},
      {"initOfAnotherClass", after({0x59, 0xB7, high(objectInit), low(objectInit), 0xB0}),
       "<init> of another class at 4", {}, 2, 0, object},
      {"initTwice",
       after({0x59, 0x59, 0xB7, high(checkedInit), low(checkedInit), 0xB7, high(checkedInit), low(checkedInit), 0xB1}),
       "<init> of an initialized object at 8", {}, 3, 0},
      {"invokevirtualOfInit", bytes({0x2A, 0xB6, high(checkedInit), low(checkedInit), 0xB1}), "bad method name at 1",
       {}, 1, 1, "()V", 0x0001},
      {"<init>", bytes({0xB1}), "constructor returns before its receiver's <init> at 0", {}, 1, 1, "()V", 0x0001},
      {"<init>", bytes({0x2A, 0xB7, high(objectInit), low(objectInit), 0xB1}), "", {}, 1, 2, "(I)V", 0x0001},
      {"<init>", bytes({0x2A, 0xB7, high(throwableInit), low(throwableInit), 0xB1}), "<init> of another class at 1", {},
       1, 3, "(J)V", 0x0001},
      {"<init>", bytes({0x2A, 0xB6, high(methodref), low(methodref), 0xB1}), "uninitialized object used at 1", {}, 1,
       2, "(F)V", 0x0001},
      // The class's own field may be set before the superclass's <init>.
      {"<init>",
       bytes({0x2A, 0x01, 0xB5, high(nextField), low(nextField), 0x2A, 0xB7, high(objectInit), low(objectInit), 0xB1}),
       "", {}, 2, 2, "(Ljava/lang/Object;)V", 0x0001},
      // On one path only: the join still needs the <init>.
      {"<init>",
       bytes({0x1B, 0x99, 0x00, 0x07, 0x2A, 0xB7, high(objectInit), low(objectInit), 0xB1}),
       "constructor returns before its receiver's <init> at 8", {}, 1, 2, "(Z)V", 0x0001},
  });
}

TEST_F(HandMadeCodeTest, HandlersStartWithTheirCatchTypeAndTheCoveredLocals) {
  expectOutcomes({
      {"handlerReturnsItsException",
       bytes({0xB8, high(methodref), low(methodref), 0x01, 0xB0, 0xB0}), "", {{0, 3, 5, throwableClass}}, 1, 0,
       "()Ljava/lang/Throwable;"},
      {"handlerExceptionAsInt", bytes({0xB8, high(methodref), low(methodref), 0x03, 0xAC, 0xAC}),
       "int expected at 5", {{0, 3, 5, 0}}, 1, 0, "()I"},
      // Local 0 is an int before the first call and null before the second.
      {"handlerJoinsTheCoveredLocals",
       bytes({0x03, 0x3B, 0xB8, high(methodref), low(methodref), 0x01, 0x4B, 0xB8, high(methodref), low(methodref),
              0x03, 0xAC, 0x57, 0x1A, 0xAC}),
       "local of the wrong type at 13", {{2, 10, 12, 0}}, 1, 1, "()I"},
  });
}

// The fault a type-blind check let through: VA.f()I called on a VB, whose
// method at f's dispatch index returns two words. With both classes
// loaded the check refuses it; with classes that are not loaded it leaves
// the receiver to the run-time check and never loads them.
TEST_F(HandMadeCodeTest, CallsOnAReceiverOfAnotherLoadedClassAreRefused) {
  ASSERT_NE(defineEmpty("VA"), nullptr);
  ASSERT_NE(defineEmpty("VB"), nullptr);
  expectOutcomes({
      {"callOnAnotherClass", bytes({0x2A, 0xB6, high(loadedF), low(loadedF), 0xAC}),
       "reference of the wrong class at 1", {}, 1, 1, "(LVB;)I"},
      {"callOnItsClass", bytes({0x2A, 0xB6, high(loadedF), low(loadedF), 0xAC}), "", {}, 1, 1, "(LVA;)I"},
      {"callOnAClassNotLoaded", bytes({0x2A, 0xB6, high(unloadedF), low(unloadedF), 0xAC}), "", {}, 1, 1, "(LVY;)I"},
  });
  EXPECT_EQ(findLoadedClass(view("VX")), nullptr);
  EXPECT_EQ(findLoadedClass(view("VY")), nullptr);
}

TEST_F(HandMadeCodeTest, SubroutinesPassWhenEveryRetReturnsToItsCallers) {
  expectOutcomes({
      // jsr S; return; S: astore_1; ret 1.
      {"simpleSubroutine", bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0xA9, 0x01}), ""},
      // Two calls of S, which calls T and has a handler that goes on to its
      // ret: S's return address survives T and the handler.
      {"nestedSubroutines",
       bytes({0xA8, 0x00, 0x07,        // 0: jsr S
              0xA8, 0x00, 0x04,        // 3: jsr S
              0xB1,                    // 6: return
              0x4C,                    // 7: S: astore_1
              0xA8, 0x00, 0x05,        // 8: jsr T
              0xA9, 0x01,              // 11: ret 1
              0x4D,                    // 13: T: astore_2
              0xA9, 0x02,              // 14: ret 2
              0x57,                    // 16: handler: pop
              0xA7, 0xFF, 0xFA}),      // 17: goto 11
       "", {{8, 11, 16, classEntry}}, 2, 3},
      // What older compilers made of "try { try { run(); } finally { run(); } }
      // catch (...) { run(); }": the outer handler covers the subroutine too.
      {"tryFinallyInsideTryCatch",
       bytes({0xB8, high(methodref), low(methodref),  // 0: invokestatic run
              0xA8, 0x00, 0x0C,                       // 3: jsr F
              0xA7, 0x00, 0x13,                       // 6: goto 25
              0x4C,                                   // 9: any handler: astore_1
              0xA8, 0x00, 0x05,                       // 10: jsr F
              0x2B, 0xBF,                             // 13: aload_1; athrow
              0x4D,                                   // 15: F: astore_2
              0xB8, high(methodref), low(methodref),  // 16: invokestatic run
              0xA9, 0x02,                             // 19: ret 2
              0x4B,                                   // 21: catch handler: astore_0
              0xB8, high(methodref), low(methodref),  // 22: invokestatic run
              0xB1}),                                 // 25: return
       "", {{0, 3, 9, 0}, {0, 21, 21, classEntry}}, 2, 3},
      // The call's depth and long constants around a wide ret.
      {"wideRetWithStack", bytes({0x14, high(longEntry), low(longEntry), 0xA8, 0x00, 0x05, 0x58, 0xB1,
                                  0xC4, 0x3A, 0x00, 0x01, 0xC4, 0xA9, 0x00, 0x01}),
       "", {}, 3, 2},
      // Local 0 holds an int at one call of S and null at the other; S does
      // not touch it, so each caller goes on with its own.
      {"localsUntouchedBySubroutineKeepTheirType",
       bytes({0x08, 0x3B, 0xA8, 0x00, 0x0C, 0x1A, 0x57, 0x01, 0x4B, 0xA8, 0x00, 0x05, 0x2A, 0xB0, 0x4C, 0xA9,
              0x01}),
       "", {}, 1, 2, "()Ljava/lang/Object;"},
  });
}

TEST_F(HandMadeCodeTest, SubroutinesFailWhenARetCannotBeTrusted) {
  expectOutcomes({
      {"retOfAnInt", bytes({0x03, 0x3C, 0xA9, 0x01}), "ret of a local without a return address at 2"},
      // jsr S; return; S: astore_1; iconst_0; istore_1; ret 1.
      {"returnAddressOverwritten", bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0x03, 0x3C, 0xA9, 0x01}),
       "ret of a local without a return address at 7"},
      // jsr S; goto S; S: astore_1; ret 1.
      {"subroutineEnteredByGoto", bytes({0xA8, 0x00, 0x06, 0xA7, 0x00, 0x03, 0x4C, 0xA9, 0x01}),
       "subroutine entry reached without jsr at 3"},
      // Calls of S at depths 1 and 0.
      {"callsAtTwoDepths", bytes({0x03, 0xA8, 0x00, 0x08, 0x57, 0xA8, 0x00, 0x04, 0xB1, 0x4C, 0xA9, 0x01}),
       "inconsistent stack depth at 9"},
      // S: astore_1; iconst_0; ifeq R; iconst_0; istore_1; R: ret 1.
      {"returnAddressLostOnOnePath",
       bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0x03, 0x99, 0x00, 0x05, 0x03, 0x3C, 0xA9, 0x01}),
       "ret of a local without a return address at 11"},
      // A handler covering S's astore_1 starts without the return address.
      {"handlerBeforeTheEntryStore", bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0x00, 0xA9, 0x01, 0x57, 0xA7, 0xFF, 0xFD}),
       "ret of a local without a return address at 6", {{4, 6, 8, 0}}},
      // The second call of S, stepped after S returned, goes on to a pop of
      // nothing.
      {"badCodeAfterALaterCall", bytes({0xA8, 0x00, 0x08, 0xA8, 0x00, 0x05, 0x57, 0xB1, 0x4C, 0xA9, 0x01}),
       "stack underflow at 6"},
      // goto J; S: astore_1; ret 1; J: jsr S, the last instruction.
      {"returnPastTheEnd", bytes({0xA7, 0x00, 0x06, 0x4C, 0xA9, 0x01, 0xA8, 0xFF, 0xFD}),
       "falls off the end of the code at 6"},
      // A return address is neither loaded, stored later, nor returned.
      {"returnAddressLoaded", bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0x2B, 0x57, 0xA9, 0x01}),
       "local of the wrong type at 5"},
      {"returnAddressStoredLater", bytes({0xA8, 0x00, 0x04, 0xB1, 0x59, 0x4C, 0x57, 0xA9, 0x01}),
       "return address stored outside its subroutine entry at 5"},
      {"returnAddressReturned", bytes({0xA8, 0x00, 0x05, 0x01, 0xB0, 0xB0}), "reference expected at 5", {}, 2, 2,
       "()Ljava/lang/Object;"},
      // S calls T, whose ret names S's return address.
      {"retOfAnOuterSubroutine", bytes({0xA8, 0x00, 0x04, 0xB1, 0x4C, 0xA8, 0x00, 0x04, 0xB1, 0x4D, 0xA9, 0x01}),
       "ret of a subroutine that is not the innermost at 10", {}, 2, 3},
      // S writes local 0, so after the second call it is an int, not null.
      {"subroutineWritesALocal",
       bytes({0x08, 0x3B, 0xA8, 0x00, 0x0C, 0x1A, 0x57, 0x01, 0x4B, 0xA8, 0x00, 0x05, 0x2A, 0xB0, 0x4C, 0x03, 0x3B,
              0xA9, 0x01}),
       "local of the wrong type at 12", {}, 1, 2, "()Ljava/lang/Object;"},
  });
}

// 0xFE names a handle, which the check does not read; 0xFF prefixes a
// return and changes the words on top as that return needs them.
TEST_F(HandMadeCodeTest, TheMachinesOwnOpcodesPassOnlyWhereWellFormed) {
  const std::string pack = bytes({0xFE, 0x00, 0x01, 0x86, 0xA1});
  const std::string object = "(Ljava/lang/Object;)";
  expectOutcomes({
      {"pack", pack + bytes({0x57, 0x57, 0x57, 0xB1}), "", {}, 3, 1, "()V", 0x0001},
      {"unboxInt", bytes({0x2A, 0xFF, 0xAC}), "", {}, 1, 1, object + "I"},
      {"unboxFloat", bytes({0x2A, 0xFF, 0xAE}), "", {}, 1, 1, object + "F"},
      {"unboxLong", bytes({0x2A, 0xFF, 0xAD}), "", {}, 2, 1, object + "J"},
      {"unboxObject", bytes({0x2A, 0xFF, 0xB0}), "", {}, 1, 1, object + "Ljava/lang/Object;"},
      {"unboxVoid", bytes({0xFF, 0xB1}), "", {}, 0, 0},
      {"packWithoutLocals", pack + bytes({0x57, 0x57, 0x57, 0xB1}), "local variable index out of range at 0", {}, 3,
       0},
      {"packOverflows", pack + bytes({0x57, 0x57, 0x57, 0xB1}), "stack overflow at 0", {}, 2, 1, "()V", 0x0001},
      {"unboxLongOverflows", bytes({0x2A, 0xFF, 0xAD}), "stack overflow at 1", {}, 1, 1, object + "J"},
      {"unboxBeforePop", bytes({0x2A, 0xFF, 0x57, 0xB1}), "unboxing not followed by a return at 1", {}, 1, 1,
       object + "V"},
      {"unboxLast", bytes({0x2A, 0xFF}), "unboxing not followed by a return at 1", {}, 1, 1, object + "V"},
      {"unboxBeforeWrongReturn", bytes({0x2A, 0xFF, 0xAC}), "return does not match the return type at 2", {}, 2, 1,
       object + "J"},
      {"unboxNothing", bytes({0xFF, 0xAC}), "stack underflow at 0", {}, 1, 0, "()I"},
      {"widePack", bytes({0xC4, 0xFE, 0x00, 0x00}), "bad wide instruction at 0"},
      {"unboxAnInt", bytes({0x03, 0xFF, 0xAC}), "reference expected at 1", {}, 1, 0, "()I"},
      {"packAnIntReceiver", pack + bytes({0x57, 0x57, 0x57, 0xB1}), "local of the wrong type at 0", {}, 3, 1, "(I)V"},
      {"packAnOverwrittenArgument", bytes({0x01, 0x4C}) + pack + bytes({0x57, 0x57, 0x57, 0xB1}),
       "local of the wrong type at 2", {}, 3, 2, "(I)V", 0x0001},
      {"packGivesAnObjectArray", pack + bytes({0xB0}), "", {}, 3, 3, "(J)[Ljava/lang/Object;", 0x0001},
  });
}

// A check that fails midway (a branch target still queued, names taken)
// leaves nothing that the next check of the thread sees.
TEST_F(HandMadeCodeTest, EachCheckStartsAfreshAfterAFailure) {
  expectOutcomes({
      {"failsWithATargetQueued", bytes({0x03, 0x99, 0x00, 0x06, 0x57, 0x00, 0x00, 0xB1}), "stack underflow at 4"},
      {"returnsAtOnce", bytes({0xB1}), ""},
      {"failsWithANameTaken", bytes({0x2A, 0x57, 0x57, 0xB1}), "stack underflow at 2", {}, 1, 1,
       "(Ljava/lang/Throwable;)V"},
      {"returnsItsArgument", bytes({0x2A, 0xB0}), "", {}, 1, 1, "(LChecked;)Ljava/lang/Object;"},
  });
}

TEST_F(HandMadeCodeTest, OutcomeIsKeptAndAFailureRepeats) {
  writer.addMethod(0x0401, "abstractMethod", "()V");
  expectOutcomes({{"good", bytes({0xB1}), ""}, {"bad", bytes({0x57, 0xB1}), "stack underflow at 0"}});
  ClassRecord* record = findClass(view("Checked"), 0);
  ASSERT_NE(record, nullptr);
  MethodRecord* abstractMethod = findMethod(record, "abstractMethod");
  EXPECT_TRUE(checkCode(abstractMethod));
  EXPECT_EQ(abstractMethod->codeCheck, CodeCheck::kUnchecked);
  MethodRecord* good = findMethod(record, "good");
  EXPECT_EQ(good->codeCheck, CodeCheck::kPassed);
  EXPECT_TRUE(checkCode(good));
  MethodRecord* bad = findMethod(record, "bad");
  EXPECT_EQ(bad->codeCheck, CodeCheck::kFailed);
  EXPECT_FALSE(checkCode(bad));
  expectPending("java/lang/VerifyError", "Checked.bad()V - stack underflow at 0");
}

// ---- The check's cost ----

// Code built to make the check work hard, each case in a class of its own
// (a method refused for its cost refuses its class). In a class "C" made
// by ClassWriter, constant 2 is C itself, and the first class constant a
// case adds is 6.
class CheckCostTest : public CodeCheckTest {
 protected:
  // The check of a method may overrun its budget by what one instruction
  // or one merge charges before the next check point.
  static constexpr uint64_t kOvershoot = uint64_t{1} << 20;

  struct Method {
    std::string code;
    uint16_t maxLocals = 1;
    std::vector<std::vector<uint16_t>> handlers = {};
  };

  // Defines the class with static methods m0, m1... of those bodies.
  ClassRecord* defineMethods(ClassWriter& writer, const std::string& name, const std::vector<Method>& methods) {
    for (size_t i = 0; i < methods.size(); ++i) {
      std::string body = writer.codeBody(methods[i].code, methods[i].handlers, {}, 1, methods[i].maxLocals);
      writer.addMethod(0x0009, "m" + std::to_string(i), "()V", {writer.attribute("Code", body)});
    }
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << pendingFailure().message;
    return record;
  }

  // Checks the method, which must be refused for its cost: at once when
  // `checked` is false.
  void expectTooComplex(MethodRecord* method, const std::string& name, bool checked) {
    EXPECT_FALSE(checkCode(method)) << name;
    ASSERT_TRUE(exceptionPending()) << name;
    std::string prefix = name + " - code too complex to check at ";
    EXPECT_EQ(pendingFailure().message.substr(0, prefix.size()), prefix);
    if (!checked) {
      EXPECT_EQ(pendingFailure().message, prefix + "0");
    }
    clearPendingException();
  }

  static std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
  }
};

// The real cost of each is far above the budget: names hashed per byte, a
// walk of every local on each `new`, a merge into a handler per entry,
// array names peeled per dimension. Each is refused within its budget, and
// refused again without a second check.
TEST_F(CheckCostTest, CostlyCodeIsRefusedWithinItsBudget) {
  const std::string deepArray(30000, '[');
  struct Case {
    std::string name;
    std::string extraClass;
    Method method;
  } cases[] = {
      {"LongNames", std::string(65535, 'N'),
       {bytes({0x01}) + repeat(bytes({0xC0, 0x00, 0x06}), 21844) + bytes({0x57, 0xB1})}},
      {"NewInAWideFrame", "", {repeat(bytes({0xBB, 0x00, 0x02, 0x57}), 16383) + bytes({0xB1}), 65535}},
      {"HandlersOverAWideFrame", "",
       {bytes({0x00, 0xB1, 0x57, 0xB1}), 65535, std::vector<std::vector<uint16_t>>(65535, {0, 1, 2, 0})}},
      // checkcast to an array of 30,000 dimensions passed as one of another
      // class (the Methodref the test adds as constant 10).
      {"DeepArrays", deepArray + "LA;", {bytes({0x01, 0xC0, 0x00, 0x06, 0xB8, 0x00, 0x0A, 0xB1})}},
  };
  for (const Case& c : cases) {
    ClassWriter writer(c.name);
    if (!c.extraClass.empty()) {
      ASSERT_EQ(writer.classRef(c.extraClass), 6);
    }
    if (c.name == "DeepArrays") {
      uint16_t type = writer.raw("\x0C" + u16(writer.utf8("take")) + u16(writer.utf8("(" + deepArray + "LB;)V")));
      ASSERT_EQ(writer.raw("\x0A" + u16(2) + u16(type)), 10);
    }
    ClassRecord* record = defineMethods(writer, c.name, {c.method});
    ASSERT_NE(record, nullptr);
    expectTooComplex(&record->methods[0], c.name + ".m0()V", true);
    EXPECT_TRUE(record->codeCheckRefused) << c.name;
    EXPECT_LE(record->codeCheckWork, kMethodCheckWorkLimit + kOvershoot) << c.name;
    uint64_t spent = record->codeCheckWork;
    expectTooComplex(&record->methods[0], c.name + ".m0()V", false);
    EXPECT_EQ(record->codeCheckWork, spent) << c.name;
  }
}

// Wide frames and long names cost the check in proportion: a few of each
// pass well within the budget.
TEST_F(CheckCostTest, WideButShortCodePasses) {
  ClassWriter writer("Wide");
  ASSERT_EQ(writer.classRef(std::string(65535, 'N')), 6);
  ClassRecord* record = defineMethods(
      writer, "Wide",
      {{repeat(bytes({0xBB, 0x00, 0x02, 0x57}), 20) + bytes({0xB1}), 65535},
       {bytes({0x01}) + repeat(bytes({0xC0, 0x00, 0x06}), 20) + bytes({0x57, 0xB1})}});
  ASSERT_NE(record, nullptr);
  for (uint16_t i = 0; i < record->methodCount; ++i) {
    EXPECT_TRUE(checkCode(&record->methods[i])) << pendingFailure().message;
  }
  EXPECT_FALSE(record->codeCheckRefused);
  EXPECT_LT(record->codeCheckWork, kMethodCheckWorkLimit / 8);
}

// Methods that each fit the method budget but together pass the class's:
// the one that crosses it is refused, and so is every later method of the
// class, without a check.
TEST_F(CheckCostTest, AClassPastItsBudgetIsRefused) {
  // About 0.9 of a method's budget each: a walk of 65,535 locals per `new`.
  const uint64_t newsPerMethod = kMethodCheckWorkLimit * 9 / 10 / 65536;
  const uint64_t fitting = kClassCheckWorkLimit / (kMethodCheckWorkLimit * 9 / 10);
  Method heavy{repeat(bytes({0xBB, 0x00, 0x02, 0x57}), newsPerMethod) + bytes({0xB1}), 65535};
  ClassWriter writer("Heavy");
  ClassRecord* record = defineMethods(writer, "Heavy", std::vector<Method>(fitting + 2, heavy));
  ASSERT_NE(record, nullptr);
  for (uint64_t i = 0; i < fitting; ++i) {
    EXPECT_TRUE(checkCode(&record->methods[i])) << pendingFailure().message;
  }
  expectTooComplex(&record->methods[fitting], "Heavy.m" + std::to_string(fitting) + "()V", true);
  EXPECT_LE(record->codeCheckWork, kClassCheckWorkLimit + kOvershoot);
  uint64_t spent = record->codeCheckWork;
  expectTooComplex(&record->methods[fitting + 1], "Heavy.m" + std::to_string(fitting + 1) + "()V", false);
  EXPECT_EQ(record->codeCheckWork, spent);
}

}  // namespace
}  // namespace ixo
