/*
 * Tests of class definition from class-file bytes, run against classes javac compiles once per
 * suite and classes written by hand with ClassWriter. Each test starts from the base fixture's
 * fresh tables, puts javac's output directory on the class path and defines Object and the
 * exceptions that loading raises. Classes are then found through the class path or defined
 * directly, and the tests check the records built: field slots and reference maps, static constant
 * values, argument and return words of methods, code and exception tables, class flags and
 * inherited hooks. Other tests check the limits on depth, instance slots and argument words and
 * the exception class and message raised for each kind of bad input.
 */
#include "vm/classes/class_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../class_loading_fixture.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::text;
using classtest::u16;
using classtest::u32;
using classtest::view;

// Java classes compiled once for the suite.
constexpr const char* kJavaSources[][2] = {
    {"Sample.java",
     "import java.io.IOException;\n"
     "public class Sample {\n"
     "  int a; Object b; long c; String[] d; double e;\n"
     "  static int counter; static Object shared;\n"
     "  static final int K = 42; static final long L = 0x1122334455667788L;\n"
     "  static final float F = 1.5f; static final double D = 2.5; static final String T = \"text\";\n"
     "  public Sample() {}\n"
     "  public int add(int x, long y, double z, Object o, int[] arr, String[][] m) throws IOException {\n"
     "    try { return x + (int) y; } catch (RuntimeException ex) { return -1; }\n"
     "  }\n"
     "  static native void poke(long value, int other);\n"
     "  long wide() { return c; }\n"
     "  long[] longs() { return null; }\n"
     "}\n"
     "class SampleChild extends Sample { int f; Object g; }\n"},
    {"Finalizing.java",
     "class Finalizing { protected void finalize() {} }\n"
     "class FinalizingChild extends Finalizing {}\n"},
    {"Outer.java", "class Outer { class Inner {} }\n"},
};

// Does nothing; freeHookFor hands out its address so records can be compared against it.
void testFreeHook(uint32_t) {}

class ClassFileTest : public ClassLoadingTest {
 protected:
  // javac runs once for the whole suite; if it fails, SetUp fails every test.
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kJavaSources); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    // Set before the base SetUp, which builds the user class path from it as the test's directory
    // followed by ";" and javac's output directory.
    extraClassPath_ = ";" + java->directory();
    ClassLoadingTest::SetUp();
    // Defined after the base SetUp, which replaces the class tables with empty ones.
    defineCoreClasses();
  }

  // Reads the whole .class file javac wrote for the class.
  static std::string javaClassBytes(const std::string& name) {
    std::ifstream in(java->path(name + ".class"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Linear search comparing each field's name from the constant pool; nullptr when no field
  // matches.
  static const FieldRecord* fieldNamed(const ClassRecord* record, const std::string& name) {
    for (uint16_t i = 0; i < record->fieldCount; ++i) {
      if (text(record->utf8At(record->fields[i].nameIndex)) == name) return &record->fields[i];
    }
    return nullptr;
  }
  static const MethodRecord* methodNamed(const ClassRecord* record, const std::string& name) {
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      if (text(record->utf8At(record->methods[i].nameIndex)) == name) return &record->methods[i];
    }
    return nullptr;
  }
  // Reads the index-th 32-bit word of a static field's storage in host order, so a long or double
  // shows as two words.
  static uint32_t word(const FieldRecord* field, int index) {
    uint32_t value;
    std::memcpy(&value, field->staticStorage + 4 * index, 4);
    return value;
  }

  // Expects the definition of the bytes to fail with that message.
  void expectLinkageError(const std::string& name, const std::string& bytes, const std::string& message) {
    // Cleared first so the pending failure checked below is this definition's own.
    clearPendingException();
    EXPECT_EQ(define(name, bytes), nullptr);
    expectPending("java/lang/LinkageError", message);
    // A failed definition must not be left findable.
    EXPECT_EQ(findLoadedClass(view(name)), nullptr);
  }

  // Shared by every test of the suite between SetUpTestSuite and TearDownTestSuite.
  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(ClassFileTest, FieldsGetSlotsAReferenceMapAndStaticConstants) {
  // Makes the value stored for a String constant recognisable: 0x10000 plus its constant-pool
  // index.
  classHooks().stringConstant = [](ClassRecord*, uint32_t index) { return 0x10000u + index; };
  ClassRecord* child = findClass(view("SampleChild"), 0);
  ASSERT_NE(child, nullptr);
  ClassRecord* sample = child->superclass();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(text(sample->name()), "Sample");

  struct Slot {
    const char* name;
    uint16_t slot;
    uint16_t flags;
  };
  // Sample declares a int, b Object, c long, d String[], e double: a takes slot 0, b 1, c slots 2
  // and 3, d 4, e 5 and 6, giving 7 slots.
  for (const Slot& s : {Slot{"a", 0, 0}, Slot{"b", 1, kFieldReferenceOrConstant}, Slot{"c", 2, kFieldTwoSlots},
                        Slot{"d", 4, kFieldReferenceOrConstant}, Slot{"e", 5, kFieldTwoSlots}}) {
    const FieldRecord* field = fieldNamed(sample, s.name);
    ASSERT_NE(field, nullptr) << s.name;
    EXPECT_EQ(field->slot, s.slot) << s.name;
    EXPECT_EQ(field->accessFlags & (kFieldReferenceOrConstant | kFieldTwoSlots), s.flags) << s.name;
    EXPECT_EQ(field->staticStorage, nullptr) << s.name;
  }
  EXPECT_EQ(sample->instanceSlotCount, 7);
  // Slot n is bit 0x80 >> (n % 8) of byte n / 8: slot 1 gives 0x40, slot 4 gives 0x08, together
  // 0x48.
  EXPECT_EQ(sample->referenceMap[0], 0x48) << "b (slot 1) and d (slot 4)";
  EXPECT_EQ(child->instanceSlotCount, 9);
  // SampleChild's f takes slot 7 after Sample's seven, so g gets slot 8, which is bit 0x80 of byte
  // 1.
  EXPECT_EQ(fieldNamed(child, "g")->slot, 8);
  EXPECT_EQ(child->referenceMap[0], 0x48) << "inherited slots";
  EXPECT_EQ(child->referenceMap[1], 0x80) << "g (slot 8)";

  const FieldRecord* shared = fieldNamed(sample, "shared");
  // The flag marks references only among instance fields; a static reference with no ConstantValue
  // has it clear and holds zero.
  EXPECT_EQ(shared->accessFlags & kFieldReferenceOrConstant, 0) << "a static reference without a constant";
  EXPECT_EQ(word(shared, 0), 0u);
  EXPECT_EQ(word(fieldNamed(sample, "K"), 0), 42u);
  EXPECT_EQ(word(fieldNamed(sample, "L"), 0), 0x55667788u) << "low word first";
  EXPECT_EQ(word(fieldNamed(sample, "L"), 1), 0x11223344u);
  // The bit pattern of 1.5f; 2.5 as a double is 0x4004000000000000, so its low word is zero.
  EXPECT_EQ(word(fieldNamed(sample, "F"), 0), 0x3FC00000u);
  EXPECT_EQ(word(fieldNamed(sample, "D"), 0), 0u);
  EXPECT_EQ(word(fieldNamed(sample, "D"), 1), 0x40040000u);
  const FieldRecord* textField = fieldNamed(sample, "T");
  EXPECT_EQ(word(textField, 0), 0x10000u + textField->constantValueIndex) << "the interned String";
  // Equal counts show every field's setup ran.
  EXPECT_EQ(sample->fieldsSetUp, sample->fieldCount);
}

TEST_F(ClassFileTest, MethodsCarryTheirWordsCodeAndExtras) {
  // Static because the hook is a captureless lambda that converts to a plain function pointer;
  // reset since tests may run more than once.
  static int bound = 0;
  bound = 0;
  classHooks().bindNative = [](ClassRecord*, MethodRecord*) { ++bound; };
  ClassRecord* sample = findClass(view("Sample"), 0);
  ASSERT_NE(sample, nullptr);

  const MethodRecord* add = methodNamed(sample, "add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->owner, sample);
  // int 1 + long 2 + double 2 + three references 1 each = 8 words, kept in four bits at
  // kMethodArgumentWordsShift.
  EXPECT_EQ((add->vmFlags >> kMethodArgumentWordsShift) & 15, 8) << "I J D Object int[] String[][]";
  EXPECT_EQ((add->vmFlags >> kMethodReturnWordsShift) & 3, 1);
  // Bit i is set when argument i is a long or double: y is argument 1 and z argument 2, so 0b110.
  EXPECT_EQ(add->parameterMask, 0b110);
  EXPECT_NE(add->accessFlags & kMethodHasCode, 0);
  ASSERT_NE(add->code, nullptr);
  EXPECT_GE(add->maxStack, 1u);
  // The receiver plus 8 argument words.
  EXPECT_GE(add->maxLocals, 9u) << "this and 8 argument words";
  EXPECT_EQ(add->code[0], 0x1B) << "the code begins with iload_1";
  EXPECT_EQ(add->code[add->codeLength - 1], 0xAC) << "and ends with ireturn";
  ASSERT_EQ(add->exceptionCount, 1);
  const ExceptionEntry& handler = add->exceptionTable[0];
  EXPECT_LT(handler.startPc, handler.endPc);
  EXPECT_GE(handler.handlerPc, handler.endPc);
  // catchType is the index of a Class entry; the big-endian u16 after its tag byte is the index of
  // the class name.
  EXPECT_EQ(text(sample->utf8At(bigEndian16(sample->constantEntry(handler.catchType) + 1))),
            "java/lang/RuntimeException");
  ASSERT_NE(add->declaredExceptions, nullptr);
  // The Exceptions attribute body starts with the count of its entries.
  EXPECT_EQ(bigEndian16(add->declaredExceptions), 1u) << "throws IOException";
  ASSERT_NE(add->lineNumbers, nullptr);
  EXPECT_GT(bigEndian16(add->lineNumbers), 0u);

  const MethodRecord* constructor = methodNamed(sample, "<init>");
  // No argument or return words are set for ()V, only the initializer flag.
  EXPECT_EQ(constructor->vmFlags, kMethodInitializer);
  // Shifted without a mask, so nothing may sit above the two return words of a long.
  EXPECT_EQ(methodNamed(sample, "wide")->vmFlags >> kMethodReturnWordsShift, 2);
  EXPECT_EQ(methodNamed(sample, "longs")->returnWords(), 1u) << "an array of longs is one word";
  const MethodRecord* poke = methodNamed(sample, "poke");
  EXPECT_EQ(poke->accessFlags & kMethodHasCode, 0);
  EXPECT_EQ(poke->code, nullptr);
  // long then int: 3 words, and only argument 0 is two words, so mask 1.
  EXPECT_EQ((poke->vmFlags >> kMethodArgumentWordsShift) & 15, 3);
  EXPECT_EQ(poke->parameterMask, 1);
  // Sample is not in the ixo/ or java/ packages, which NamedClassesGetTheirFlags shows to be the
  // system ones.
  EXPECT_EQ(bound, 0) << "natives of a non-system class are not bound";

  ClassWriter natives("ixo/t/Natives");
  // 0x0109 is public, static and native; a class under ixo/ is a system class, so bindNative is
  // called once for it.
  natives.addMethod(0x0109, "poke", "(J)V");
  ASSERT_NE(define("ixo/t/Natives", natives.bytes()), nullptr);
  EXPECT_EQ(bound, 1);
}

// Finalizing declares finalize and its subclass inherits the flag; Object also declares finalize
// in defineCoreClasses but must not get it.
TEST_F(ClassFileTest, TheFinalizeFlagIsInheritedButNotObjects) {
  ClassRecord* child = findClass(view("FinalizingChild"), 0);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(child->vmFlags & kClassFinalizes, 0);
  EXPECT_NE(child->superclass()->vmFlags & kClassFinalizes, 0);
  EXPECT_EQ(findLoadedClass(classlib::kObject)->vmFlags & kClassFinalizes, 0);
  EXPECT_EQ(findClass(view("Sample"), 0)->vmFlags & kClassFinalizes, 0);
}

TEST_F(ClassFileTest, ClassAttributesAreFoundByName) {
  ClassRecord* inner = findClass(view("Outer$Inner"), 0);
  ASSERT_NE(inner, nullptr);
  // A SourceFile body is one u16: the index of the file name in the constant pool.
  const uint8_t* source = findAttribute(inner, inner->attributes, view("SourceFile"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(text(inner->utf8At(bigEndian16(source))), "Outer.java");
  EXPECT_NE(findAttribute(inner, inner->attributes, view("InnerClasses")), nullptr);
  EXPECT_EQ(findAttribute(inner, inner->attributes, view("Missing")), nullptr);
  // A class whose attributes pointer is null has none to find.
  EXPECT_EQ(findAttribute(inner, nullptr, view("SourceFile")), nullptr);
}

TEST_F(ClassFileTest, NamedClassesGetTheirFlags) {
  ClassRecord* throwable = findLoadedClass(classlib::kThrowable);
  EXPECT_NE(throwable->vmFlags & kClassThrowable, 0);
  EXPECT_NE(findLoadedClass(view("java/lang/LinkageError"))->vmFlags & kClassThrowable, 0) << "inherited";
  ClassRecord* reference = defineEmpty("java/lang/ref/Reference");
  ClassRecord* weak = defineEmpty("java/lang/ref/WeakReference", "java/lang/ref/Reference");
  ASSERT_TRUE(reference != nullptr && weak != nullptr);
  EXPECT_EQ(reference->referenceFlags, kReferenceClass);
  EXPECT_EQ(weak->referenceFlags, kReferenceClass);
  struct Case {
    const char* name;
    bool system;
  };
  // Only names under ixo/ or java/ are system classes; ixot/ shows the slash is part of the
  // prefix, and javax/ is not included.
  for (const Case& c : {Case{"ixo/t/A", true}, Case{"java/t/A", true}, Case{"javax/t/A", false},
                        Case{"ixot/A", false}, Case{"t/A", false}}) {
    ClassRecord* record = defineEmpty(c.name);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ((record->vmFlags & kClassSystem) != 0, c.system) << c.name;
  }
}

TEST(CountArgumentWordsTest, WordsAndMasks) {
  struct Case {
    const char* descriptor;
    int32_t words;
    uint16_t mask;
  };
  // Returns the argument words, or -1 for a malformed descriptor. Eight longs give 16 words here:
  // counting accepts them, and the limit is applied when a class is defined.
  for (const Case& c : {Case{"()V", 0, 0}, Case{"(I)V", 1, 0}, Case{"(J)V", 2, 1}, Case{"(IJ)V", 3, 2},
                        Case{"(JJJJJJJ)V", 14, 0x7F}, Case{"(JJJJJJJJ)V", 16, 0xFF}, Case{"([I)V", 1, 0},
                        Case{"([JD)V", 3, 2}, Case{"([[Ljava/lang/String;D)V", 3, 2},
                        Case{"(Ljava/lang/String;J)I", 3, 2}, Case{"(Q)V", -1, 0}, Case{"V", -1, 0},
                        Case{"", -1, 0}, Case{"(I", -1, 0}, Case{"(Ljava/lang/String)V", -1, 0},
                        Case{"([)V", -1, 0}, Case{"([", -1, 0}}) {
    uint16_t mask = 0;
    EXPECT_EQ(countArgumentWords(ByteView(c.descriptor), &mask), c.words) << c.descriptor;
    // The mask is only checked when the descriptor was accepted.
    if (c.words >= 0) {
      EXPECT_EQ(mask, c.mask) << c.descriptor;
    }
  }
}

TEST_F(ClassFileTest, TooManyArgumentWordsOrABadDescriptorFailTheClass) {
  ClassWriter wide("t/Wide");
  wide.addMethod(0x0009, "fits", "(JJJJJJJ)V");
  ASSERT_NE(define("t/Wide", wide.bytes()), nullptr);
  wide.addMethod(0x0009, "spills", "(JJJJJJJJ)V");
  // Seven longs (14 words) were accepted; the added eight-long method (16 words) is refused. The
  // bytes still name t/Wide; the system loader does not compare names, and the message uses the
  // name asked for.
  expectLinkageError("t/Wider", wide.bytes(), "t/Wider - parameter list too large for this VM.");
  ClassWriter bad("t/Bad");
  bad.addMethod(0x0009, "odd", "(Q)V");
  expectLinkageError("t/Bad", bad.bytes(), "t/Bad - class parameter specs invalid.");
}

TEST_F(ClassFileTest, LongNamesAreCutSoTheMessageEndsWhole) {
  std::string name = "t/" + std::string(300, 'n');
  ClassWriter bad(name);
  bad.addMethod(0x0009, "odd", "(Q)V");
  EXPECT_EQ(define(name, bad.bytes()), nullptr);
  const std::string& message = pendingFailure().message;
  // The name is 302 bytes; the message is cut to 255 bytes by shortening the name to 222 so the
  // 33-byte ending stays whole.
  EXPECT_EQ(message.size(), 255u);
  EXPECT_EQ(message.substr(0, 10), name.substr(0, 10));
  EXPECT_EQ(message.substr(message.size() - 33), " - class parameter specs invalid.");
}

TEST_F(ClassFileTest, SixtyThreeSuperclassesAreTheMost) {
  for (int i = 0; i <= 63; ++i) {
    std::string name = "d/C" + std::to_string(i);
    // C0 extends Object and each Ci extends C(i-1), so C62 has 63 superclasses: Object and C0 to
    // C61.
    writeClass(name, ClassWriter(name, i == 0 ? "java/lang/Object" : "d/C" + std::to_string(i - 1)).bytes());
  }
  ClassRecord* deepest = findClass(view("d/C62"), 0);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->depth, 63);
  EXPECT_EQ(deepest->superclasses[0], findLoadedClass(classlib::kObject));
  // C63 would have 64 superclasses.
  EXPECT_EQ(findClass(view("d/C63"), 0), nullptr);
  expectPending("java/lang/LinkageError", "d/C63 - class too large for this VM");
}

TEST_F(ClassFileTest, AUserLoaderGetsTheClassItAskedForAndNoSystemClass) {
  std::string bytes = ClassWriter("t/Real").bytes();
  // Loader 4 compares the name asked for with the name in the file and raises
  // ClassNotFoundException on a mismatch.
  EXPECT_EQ(define("t/Asked", bytes, 4), nullptr);
  expectPending("java/lang/ClassNotFoundException", "t/Asked (Wrong name:t/Real)");
  clearPendingException();
  ClassRecord* system = define("t/Asked", bytes, 0);
  ASSERT_NE(system, nullptr) << "the system loader does not compare";
  EXPECT_EQ(text(system->name()), "t/Real");

  // A loader other than 0 may not define classes under java/ or ixo/.
  for (const char* name : {"java/lang/Evil", "ixo/sys/Evil"}) {
    clearPendingException();
    EXPECT_EQ(define(name, ClassWriter(name).bytes(), 4), nullptr);
    expectPending("java/lang/SecurityException", std::string(name) + " - prohibited package name");
  }
}

TEST_F(ClassFileTest, ALongOrDoubleTakesTwoIndices) {
  ClassWriter writer("t/Wide");
  uint16_t value = writer.longBits(0x0102030405060708ull);
  uint16_t after = writer.utf8("after");
  // A long constant takes its own index and the next, so the UTF8 entry written after it gets
  // value + 2.
  ASSERT_EQ(after, value + 2);
  writer.addField(0x0018, "W", "J", {writer.attribute("ConstantValue", u16(value))});
  ClassRecord* record = define("t/Wide", writer.bytes());
  ASSERT_NE(record, nullptr);
  // The second index of a long has no entry of its own.
  EXPECT_EQ(record->constantEntry(value + 1), nullptr);
  EXPECT_EQ(text(record->utf8At(after)), "after");
  const FieldRecord* field = fieldNamed(record, "W");
  // Low word first, as with the compiled long constant L.
  EXPECT_EQ(word(field, 0), 0x05060708u);
  EXPECT_EQ(word(field, 1), 0x01020304u);
}

TEST_F(ClassFileTest, CompactUtf8EntriesReadTheOwnUtfPool) {
  // A UTF pool of three strings.
  std::string strings[] = {"zero", "t/Compact", "other"};
  std::string pool;
  // The pool begins with four u32 offsets (16 bytes): where each string starts and where the last
  // ends, so 16, 20, 29 and 34, followed by the texts.
  uint32_t offset = 16;
  for (const std::string& s : strings) {
    pool += u32(offset);
    offset += static_cast<uint32_t>(s.size());
  }
  pool += u32(offset) + strings[0] + strings[1] + strings[2];

  ClassWriter writer("t/Placeholder");
  // Compact UTF8 entries that name strings of the pool: a two-byte form, a four-byte form, and a
  // two-byte form that names a string past the three in the pool.
  uint16_t shortForm = writer.raw(std::string("\xC0\x01", 2));
  uint16_t longForm = writer.raw(u32(0x80000002));
  uint16_t outside = writer.raw(std::string("\xC0\x09", 2));
  std::string bytes = writer.bytes();
  // this_class names the Class entry 1, whose name entry becomes the
  // compact form of string 1.
  bytes.replace(bytes.find("\x07") + 1, 2, u16(shortForm));

  ClassDefinition definition;
  definition.name = view("t/Compact");
  definition.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  definition.length = static_cast<int32_t>(bytes.size());
  definition.utfPool = ImageBytes{reinterpret_cast<const uint8_t*>(pool.data()), static_cast<uint32_t>(pool.size())};
  ClassRecord* record = defineClass(definition);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(text(record->name()), "t/Compact");
  EXPECT_EQ(findLoadedClass(view("t/Compact")), record);
  EXPECT_EQ(text(record->utf8At(longForm)), "other");
  // A string index past the pool's strings reads as empty rather than failing the class.
  EXPECT_EQ(text(record->utf8At(outside)), "") << "beyond the pool";
}

TEST_F(ClassFileTest, ConstantsThisMachineDoesNotRunAreSizedAndRefused) {
  struct Case {
    uint8_t tag;
    int payload;
  };
  // Tags 15 to 20 with the payload sizes of the class-file format; each is skipped by its size and
  // then refused by tag number.
  for (const Case& c : {Case{15, 3}, Case{16, 2}, Case{17, 4}, Case{18, 4}, Case{19, 2}, Case{20, 2}}) {
    ClassWriter writer("t/Dynamic");
    writer.raw(std::string(1, static_cast<char>(c.tag)) + std::string(c.payload, '\x01'));
    expectLinkageError("t/Dynamic", writer.bytes(),
                       "t/Dynamic - unsupported constant-pool tag " + std::to_string(c.tag));
    // The same entry cut short by the end of the class.
    std::string cut = "\xCA\xFE\xBA\xBE" + u32(52) + u16(2) + std::string(1, static_cast<char>(c.tag)) +
                      std::string(c.payload - 1, '\x01');
    expectLinkageError("t/Dynamic", cut, "t/Dynamic - class file corrupt at byte 10");
  }
  ClassWriter oneByte("t/OneByte");
  oneByte.raw(std::string("\x0D", 1));
  // An entry of tag 13 is a single byte and does not fail the class.
  EXPECT_NE(define("t/OneByte", oneByte.bytes()), nullptr) << "tag 13 is one byte";
}

// A corrupt class must fail with a clear error and never read outside its
// bytes: every cut of a real class file, and every byte set to 0xFF.
TEST_F(ClassFileTest, DamagedClassFilesFailCleanly) {
  std::string bytes = javaClassBytes("Sample");
  ASSERT_GT(bytes.size(), 100u);
  // The bytes are copied into a vector of exactly their size so that the buffer ends where the
  // data ends.
  auto defineExact = [](const std::string& data) {
    std::vector<uint8_t> exact(data.begin(), data.end());
    ClassDefinition definition;
    definition.name = view("Sample");
    definition.bytes = exact.data();
    definition.length = static_cast<int32_t>(exact.size());
    ClassRecord* record = defineClass(definition);
    // The class no longer owns bytes that are freed here.
    if (record != nullptr) classTables().system.remove(record, ClassTable::bucketOf(view("Sample")));
    return record;
  };
  // Every prefix of the file must fail as corrupt, naming a byte offset, and leave no class
  // behind.
  for (size_t length = 1; length < bytes.size(); ++length) {
    clearPendingException();
    ASSERT_EQ(defineExact(bytes.substr(0, length)), nullptr) << length;
    ASSERT_EQ(pendingFailure().className, "java/lang/LinkageError") << length;
    ASSERT_EQ(pendingFailure().message.rfind("Sample - class file corrupt at byte ", 0), 0u) << length;
    ASSERT_EQ(findLoadedClass(view("Sample")), nullptr) << length;
  }
  // A byte of 0xFF may still give a valid class; a failure must leave an exception pending.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = '\xFF';
    clearPendingException();
    if (defineExact(damaged) == nullptr) {
      EXPECT_TRUE(exceptionPending()) << at;
    }
  }
}

TEST_F(ClassFileTest, AFailedDefinitionLeavesItsBucketOnly) {
  // t/xy extends t/yx, which joins the same bucket while t/xy is being
  // defined; t/xy then fails on a method.
  ASSERT_EQ(ClassTable::bucketOf(view("t/xy")), ClassTable::bucketOf(view("t/yx")));
  writeClass("t/yx", ClassWriter("t/yx").bytes());
  ClassWriter failing("t/xy", "t/yx");
  failing.addMethod(0x0009, "odd", "(Q)V");
  EXPECT_EQ(define("t/xy", failing.bytes()), nullptr);
  EXPECT_EQ(findLoadedClass(view("t/xy")), nullptr);
  ClassRecord* superclass = findLoadedClass(view("t/yx"));
  ASSERT_NE(superclass, nullptr);
  // Removing the failed t/xy must leave t/yx, defined during it, at the head of the shared bucket.
  EXPECT_EQ(classTables().system.heads[ClassTable::bucketOf(view("t/yx"))], superclass);

  clearPendingException();
  EXPECT_EQ(define("t/Orphan", ClassWriter("t/Orphan", "t/Gone").bytes()), nullptr);
  // A missing superclass fails the subclass with NoClassDefFoundError naming the superclass.
  expectPending("java/lang/NoClassDefFoundError", "t/Gone");
  EXPECT_EQ(findLoadedClass(view("t/Orphan")), nullptr);

  // A false return from the method-table hook fails the definition and removes the class.
  classHooks().buildMethodTable = [](ClassRecord*) { return false; };
  EXPECT_EQ(defineEmpty("t/NoTable"), nullptr);
  EXPECT_EQ(findLoadedClass(view("t/NoTable")), nullptr);
}

// A class path whose classes extend each other thousands deep: each
// superclass was defined inside its subclass's definition, so the stack
// ran out long before the depth limit could refuse the chain.
TEST_F(ClassFileTest, AnEndlessSuperclassChainIsRefusedWithoutExhaustingTheStack) {
  constexpr int kChain = 20000;
  for (int i = 0; i < kChain; ++i) {
    // Each t/Ci extends t/C(i+1), so the chain is longer than the depth limit allows.
    writeClass("t/C" + std::to_string(i), ClassWriter("t/C" + std::to_string(i), "t/C" + std::to_string(i + 1)).bytes());
  }
  EXPECT_EQ(findClass(view("t/C0"), 0), nullptr);
  // The chain is refused at t/C63, the first class past the 63-superclass limit.
  expectPending("java/lang/LinkageError", "t/C63 - class too large for this VM");
  EXPECT_EQ(findLoadedClass(view("t/C0")), nullptr);
  // Cleared once the chain has been refused.
  EXPECT_FALSE(classTables().definingSuperclass);
}

TEST_F(ClassFileTest, AClassCannotBeItsOwnAncestor) {
  // A class naming itself as superclass fails with ClassCircularityError naming it.
  EXPECT_EQ(define("t/Self", ClassWriter("t/Self", "t/Self").bytes()), nullptr);
  expectPending("java/lang/ClassCircularityError", "t/Self");
  EXPECT_EQ(findLoadedClass(view("t/Self")), nullptr);
  writeClass("t/PingA", ClassWriter("t/PingA", "t/PingB").bytes());
  writeClass("t/PingB", ClassWriter("t/PingB", "t/PingA").bytes());
  // A cycle of two fails with the class first asked for, and neither class is left loaded.
  EXPECT_EQ(findClass(view("t/PingA"), 0), nullptr);
  expectPending("java/lang/ClassCircularityError", "t/PingA");
  EXPECT_EQ(findLoadedClass(view("t/PingA")), nullptr);
  EXPECT_EQ(findLoadedClass(view("t/PingB")), nullptr);
}

// A class sits in its bucket while its superclass is resolved, but no
// lookup made meanwhile may hand it out: a class defined then (here the
// exception class that the failure raises) would keep a failed record as
// its superclass.
TEST_F(ClassFileTest, AClassBeingDefinedIsNeverHandedOut) {
  // ixo/t/Root binds a native and then fails on a bad descriptor; while it
  // binds, ixo/t/Child, which extends it, is looked up.
  ClassWriter root("ixo/t/Root");
  root.addMethod(0x0109, "poke", "()V");
  root.addMethod(0x0009, "odd", "(Q)V");
  writeClass("ixo/t/Root", root.bytes());
  writeClass("ixo/t/Child", ClassWriter("ixo/t/Child", "ixo/t/Root").bytes());
  // Static so the captureless hook can set it; starting at 1 shows that the hook ran and the
  // lookup gave nullptr.
  static ClassRecord* child;
  child = reinterpret_cast<ClassRecord*>(1);
  classHooks().bindNative = [](ClassRecord*, MethodRecord*) { child = findClass(view("ixo/t/Child"), 0); };
  EXPECT_EQ(findClass(view("ixo/t/Root"), 0), nullptr);
  EXPECT_EQ(child, nullptr) << "the child did not get a superclass that is not whole";
  expectPending("java/lang/LinkageError", "ixo/t/Root - class parameter specs invalid.");
  EXPECT_EQ(findLoadedClass(view("ixo/t/Root")), nullptr);
  EXPECT_EQ(findLoadedClass(view("ixo/t/Child")), nullptr);

  // A user loader's class that extends a class being defined fails the
  // same way, and its record is freed at once.
  ClassWriter userChild("u/Child", "u/Parent");
  ClassWriter parent("u/Parent");
  ClassRecord* record = define("u/Parent", parent.bytes(), 4);
  ASSERT_NE(record, nullptr);
  // Marks the defined parent as still being defined, as during its own definition.
  record->beingDefined = true;
  uint64_t inUse = classBlocks().bytesInUse;
  EXPECT_EQ(define("u/Child", userChild.bytes(), 4), nullptr);
  expectPending("java/lang/ClassCircularityError", "u/Parent");
  // Unchanged bytes in use show the child's record was freed when it failed.
  EXPECT_EQ(classBlocks().bytesInUse, inUse);
  EXPECT_EQ(findLoadedClass(view("u/Child")), nullptr);
}

// The system loader makes no name comparison: a class file found under one
// name may declare another. Either way the name it was found under is
// defined once; so is a failure.
TEST_F(ClassFileTest, ANameTheSystemLoaderFoundIsDefinedOnce) {
  defineCoreClasses();
  writeClass("t/Alias", ClassWriter("t/Real").bytes());
  // The file under t/Alias declares t/Real; the record keeps the declared name.
  ClassRecord* first = findClass(view("t/Alias"), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(text(first->name()), "t/Real");
  uint64_t spent = classArea().totalBytes;
  // A second lookup of t/Alias returns the record already defined rather than defining the file
  // again.
  EXPECT_EQ(findClass(view("t/Alias"), 0), first);
  EXPECT_EQ(findClass(view("t/Real"), 0), nullptr) << "t/Real is not on the class path";

  ClassWriter broken("t/Broken");
  broken.addMethod(0x0009, "odd", "(Q)V");
  writeClass("t/Broken", broken.bytes());
  EXPECT_EQ(findClass(view("t/Broken"), 0), nullptr);
  spent = classArea().totalBytes;
  clearPendingException();
  // requireClass after a failed lookup raises NoClassDefFoundError for the name without reading
  // and defining the bytes again, so the area's total is unchanged.
  EXPECT_EQ(requireClass(view("t/Broken"), 0), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "t/Broken");
  EXPECT_EQ(classArea().totalBytes, spent) << "the bytes are not defined again";
}

TEST_F(ClassFileTest, InstanceSlotsBeyondSixteenBitsAreRefused) {
  ClassWriter writer("t/Huge");
  // 32767 long fields take 65534 slots; one more long would make 65536, which does not fit in 16
  // bits.
  for (int i = 0; i < 32767; ++i) writer.addField(0, "f" + std::to_string(i), "J");
  ClassRecord* record = define("t/Huge", writer.bytes());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->instanceSlotCount, 65534);
  writer.addField(0, "last", "J");
  expectLinkageError("t/Huger", writer.bytes(), "t/Huger - class too large for this VM");
}

TEST_F(ClassFileTest, FileFlagsDoNotMasqueradeAsTheMachinesOwn) {
  // 0x8000 on a class (a module) is not the packed form; 0x4000 on a field
  // (an enum constant) is not a long.
  ClassWriter writer("t/Enumish", "java/lang/Object", 0x8021);
  writer.addField(0x4019, "RED", "Lt/Enumish;");
  ClassRecord* record = define("t/Enumish", writer.bytes());
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->isPacked());
  EXPECT_EQ(record->fields[0].accessFlags & kFieldTwoSlots, 0);
}

TEST_F(ClassFileTest, PackedBytesGoToThePackedHook) {
  // The packed magic followed by 20 zero bytes.
  std::string packed = u32(kPackedMagic) + std::string(20, '\0');
  // Without a definePacked hook, packed bytes are refused with no exception pending.
  EXPECT_EQ(define("ixo/t/Packed", packed), nullptr) << "no packed support installed";
  EXPECT_FALSE(exceptionPending());

  classHooks().definePacked = [](ClassRecord* record, const ClassDefinition& definition) {
    record->accessFlags = kAccPacked;
    // The hook runs with the record already in the system table and marked as being defined, yet
    // findLoadedClass must not return it yet.
    return record->loader == definition.loader && classTables().system.find(view("ixo/t/Packed")) == record &&
           record->beingDefined && findLoadedClass(view("ixo/t/Packed")) == nullptr;
  };
  // Packed classes take their names from the packedUtf8 hook.
  classHooks().packedUtf8 = [](const ClassRecord*, uint32_t) { return ByteView("ixo/t/Packed"); };
  ClassRecord* record = define("ixo/t/Packed", packed);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->isPacked());
  EXPECT_FALSE(record->beingDefined);
  EXPECT_EQ(findLoadedClass(view("ixo/t/Packed")), record);

  // Anything else is read as a class file, whatever its first bytes.
  std::string other = ClassWriter("t/Other").bytes().replace(0, 4, "XXXX");
  EXPECT_NE(define("t/Other", other), nullptr);
}

TEST_F(ClassFileTest, FreeHooksAreLookedUpByNameOrInherited) {
  static std::vector<std::string> asked;
  asked.clear();
  // Records each name asked for and gives testFreeHook only for t/Hooked.
  classHooks().freeHookFor = [](ByteView name) -> FreeHook {
    asked.push_back(text(name));
    return text(name) == "t/Hooked" ? testFreeHook : nullptr;
  };
  ClassRecord* hooked = defineEmpty("t/Hooked");
  ClassRecord* child = defineEmpty("t/HookedChild", "t/Hooked");
  ClassRecord* shortName = defineEmpty("t/Ab", "t/Hooked");
  ASSERT_TRUE(hooked != nullptr && child != nullptr && shortName != nullptr);
  EXPECT_NE(hooked->freeHook, nullptr);
  EXPECT_EQ(child->freeHook, hooked->freeHook);
  EXPECT_EQ(shortName->freeHook, hooked->freeHook);
  // t/HookedChild is asked for, gets nullptr and inherits its superclass's hook; t/Ab is inherited
  // without being asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{"t/Hooked", "t/HookedChild"})) << "names under 6 bytes are not looked up";
}

}  // namespace
}  // namespace ixo
