/*
 * Tests the reflective call path. Wrapper objects are read and written by their type letter.
 * invokeReflectedMethod turns a Method object, a receiver, a Wrapper argument array and a result
 * wrapper into a ReflectedCall of method, owner and argument words. newReflectedInstance does the
 * same for a Constructor and also makes the new object. A refused call answers count -1 with a
 * null method and a null result, and raises nothing. Arguments that do not give the method's words
 * raise IllegalArgumentException, and a native target runs at once. The last tests go through the
 * interpreter, with the two marker natives bound to Method.invoke and Constructor.newInstance.
 */
#include "vm/exec/reflected_call.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../machine_fixture.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/heap.h"
#include "vm/start/bootstrap.h"

namespace ixo {
namespace {

using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::view;

// The Wrapper, Method and Constructor classes with the fields the machine
// uses by position, Java callers of the two marker natives, and the targets.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Wrapper.java",
     "package ixo.sys;\n"
     "public final class Wrapper {\n"
     "  public char type; public Object object; public long longValue; public double doubleValue;\n"
     "}\n"},
    {"Method.java",
     "package ixo.reflect;\n"
     "public final class Method {\n"
     "  int record; int declaringRecord; char returnType; String descriptor; int access;\n"
     "  Object declaringClass; Object reflect; String name;\n"
     "  public native Object invoke(Object receiver, Object[] arguments, Object result);\n"
     "}\n"},
    {"Constructor.java",
     "package ixo.reflect;\n"
     "public final class Constructor {\n"
     "  int record; int declaringRecord; char returnType; String descriptor; int access;\n"
     "  Object declaringClass; Object reflect; String name;\n"
     "  public native Object newInstance(Object[] arguments);\n"
     "}\n"},
    {"Target.java",
     "package ixo.test;\n"
     "import ixo.reflect.Constructor;\n"
     "import ixo.reflect.Method;\n"
     "public class Target {\n"
     "  public static int constructed;\n"
     "  public int base;\n"
     "  public Target(int base) { this.base = base; constructed++; }\n"
     "  public static int twice(int a) { return 2 * a; }\n"
     "  public static double mix(long l, double d, int i) { return l + d + i; }\n"
     "  public static native long nativeSum(long a, int b);\n"
     "  public int plus(int a) { return base + a; }\n"
     "  protected int hidden() { return base; }\n"
     "  public static int fail(int a) { throw new RuntimeException(); }\n"
     "  public static Object invoke(Method m, Object receiver, Object[] arguments, Object result) {\n"
     "    return m.invoke(receiver, arguments, result);\n"
     "  }\n"
     "  public static Object make(Constructor c, Object[] arguments) { return c.newInstance(arguments); }\n"
     "}\n"
     "class Other {\n"
     "  public int plus(int a) { return -a; }\n"
     "}\n"
     "class Sub extends Target {\n"
     "  Sub() { super(100); }\n"
     "  public int plus(int a) { return base - a; }\n"
     "  protected void finalize() { base = -1; }\n"
     "}\n"}};

// args[0] and args[1] hold the long and args[2] the int, so 40000000000 and 2 give 40000000002.
uint32_t nativeSum(uint32_t* args) { return returnLong(longArgument(args) + static_cast<int32_t>(args[2])); }

// The fields of an ixo/sys/Wrapper, as plain values.
struct WrapperValue {
  // The type letter as a word; 0 stands for a wrapper with no letter.
  uint32_t type = 0;
  uint32_t object = 0;
  int64_t longValue = 0;
  double doubleValue = 0;

  // A defaulted == lets EXPECT_EQ compare all four fields at once.
  bool operator==(const WrapperValue&) const = default;
};

// Low word first, then high: 0x0000000100000002 gives {2, 1}.
std::vector<uint32_t> wordsOf(uint64_t bits) {
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}
// A double as its 64 bits, split in the same low-then-high order.
std::vector<uint32_t> wordsOf(double value) { return wordsOf(std::bit_cast<uint64_t>(value)); }

class ReflectedCallTest : public classtest::MachineTest {
 protected:
  static void SetUpTestSuite() { java = std::make_unique<CompiledJava>(kJavaSources); }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(java->compiled()) << "javac failed";
    // The compiled classes' directory is added to the extra class path, after a ';', before the
    // machine is set up.
    extraClassPath_ = ";" + java->directory();
    // Binds testNatives_, so the marker natives and nativeSum resolve when their classes link.
    setUpMachine(NativeRows(testNatives_));
    // Saved because a test writes coreClasses().objectFinalize; TearDown restores it.
    savedCore_ = coreClasses();
    defineCoreClasses();
    wrapperClass_ = findClass(view("ixo/sys/Wrapper"), 0);
    methodClass_ = findClass(view("ixo/reflect/Method"), 0);
    constructorClass_ = findClass(view("ixo/reflect/Constructor"), 0);
    target_ = findClass(view("ixo/test/Target"), 0);
    sub_ = findClass(view("ixo/test/Sub"), 0);
    ASSERT_TRUE(wrapperClass_ && methodClass_ && constructorClass_ && target_ && sub_);
    // Each test must leave the native root stack at this height, as TearDown checks.
    rootsTop_ = heap().nativeRoots.top;
  }

  void TearDown() override {
    EXPECT_EQ(heap().nativeRoots.top, rootsTop_) << "the native root stack is balanced";
    coreClasses() = savedCore_;
    MachineTest::TearDown();
  }

  // java/lang/Object with a constructor and a protected finalize, the
  // exceptions the targets throw, and a class that is not abstract but has
  // an abstract method (javac never makes one).
  void defineCoreClasses() {
    ClassWriter object("java/lang/Object", "");
    // Object gets a public constructor (0x0001) and a protected finalize (0x0004) that Sub
    // overrides.
    object.addMethod(0x0001, "<init>", "()V", {object.attribute("Code", object.codeBody("\xB1"))});
    object.addMethod(0x0004, "finalize", "()V", {object.attribute("Code", object.codeBody("\xB1"))});
    ASSERT_NE(define("java/lang/Object", object.bytes()), nullptr);
    for (const auto& [name, superName] : {std::pair{"java/lang/Throwable", "java/lang/Object"},
                                          {"java/lang/Exception", "java/lang/Throwable"},
                                          {"java/lang/RuntimeException", "java/lang/Exception"}}) {
      ClassWriter writer(name, superName);
      // Each exception class gets a public no-argument constructor built by superConstructorBody.
      writer.addMethod(0x0001, "<init>", "()V", {writer.attribute("Code", writer.superConstructorBody())});
      ASSERT_NE(define(name, writer.bytes()), nullptr) << name;
    }
    ClassWriter odd("test/Odd");
    // 0x0401 marks area public and abstract, with no Code attribute, while the class itself is not
    // marked abstract.
    odd.addMethod(0x0401, "area", "()I");
    ASSERT_NE(define("test/Odd", odd.bytes()), nullptr);
  }

  static MethodRecord* method(ClassRecord* record, const char* name, const char* descriptor) {
    const MethodRecord* found = findMethod(record, name, descriptor, nullptr);
    EXPECT_NE(found, nullptr) << name << descriptor;
    // findMethod answers a const record; tests compare it with ReflectedCall::method and pass it
    // to interpret.
    return const_cast<MethodRecord*>(found);
  }

  // A Method (or Constructor) object for the method with the access word.
  uint32_t methodObject(MethodRecord* target, uint32_t access, ClassRecord* objectClass = nullptr) {
    // The object is allocated without running any constructor. Only the record, declaring-record
    // and access words are written. Method and Constructor declare the same fields in the same
    // order, so the same indices serve both.
    uint32_t object = newInstance(objectClass != nullptr ? objectClass : methodClass_);
    uint32_t* body = objectBody(object);
    body[kMethodObjectRecord] = toMetaRef(target);
    body[kMethodObjectDeclaringRecord] = toMetaRef(target->owner);
    body[kMethodObjectAccess] = access;
    return object;
  }
  uint32_t methodObject(MethodRecord* target) { return methodObject(target, target->accessFlags); }

  uint32_t wrapper(const WrapperValue& value) {
    uint32_t handle = newInstance(wrapperClass_);
    uint32_t* body = objectBody(handle);
    // Words 1 to 6 follow the declared order of Wrapper's fields: type, object, the long in two
    // words, the double in two words.
    body[1] = value.type;
    body[2] = value.object;
    std::memcpy(body + 3, &value.longValue, 8);
    std::memcpy(body + 5, &value.doubleValue, 8);
    return handle;
  }
  static WrapperValue valueOf(uint32_t wrapper) {
    const uint32_t* body = objectBody(wrapper);
    // Aggregate initialisation fills type and object; the long and double are copied from their
    // words.
    WrapperValue value{body[1], body[2]};
    std::memcpy(&value.longValue, body + 3, 8);
    std::memcpy(&value.doubleValue, body + 5, 8);
    return value;
  }
  uint32_t wrappers(const std::vector<uint32_t>& elements) {
    // Zeros in elements stay null entries in the array.
    uint32_t array = newObjectArray(wrapperClass_, static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) arrayElements<uint32_t>(objectBody(array))[i] = elements[i];
    return array;
  }
  // The int goes into longValue, as the case table in WrapperValuesMoveByTypeLetter shows it is
  // read for 'I'.
  uint32_t intWrapper(int32_t value) { return wrapper({'I', 0, value}); }

  ReflectedCall invoke(uint32_t methodObject, uint32_t receiver, uint32_t arguments, uint32_t result = 0) {
    // The same order as the native invoke's argument words: the Method object as receiver, then
    // receiver, argument array and result wrapper.
    const uint32_t args[4] = {methodObject, receiver, arguments, result};
    return invokeReflectedMethod(args);
  }

  // Runs a static Java method of ixo/test/Target and answers its result.
  uint32_t callJava(const char* name, const char* descriptor, std::vector<uint32_t> args) {
    uint32_t result = 0;
    // interpret writes the first result word into result. A depth of 0 afterwards shows the
    // interpreter's stack is balanced.
    interpret(target_, method(target_, name, descriptor), args.data(), static_cast<uint32_t>(args.size()), &result);
    EXPECT_EQ(interpreterState().stack.depth, 0u);
    return result;
  }

  static void expectRefused(const ReflectedCall& call, const std::string& what) {
    // A refusal leaves nothing to run, nothing to return and no pending exception.
    EXPECT_EQ(call.count, -1) << what;
    EXPECT_EQ(call.result, 0u) << what;
    EXPECT_EQ(call.method, nullptr) << what;
    EXPECT_FALSE(exceptionPending()) << what;
  }

  static inline std::unique_ptr<CompiledJava> java;
  // The two marker natives stand in for Method.invoke and Constructor.newInstance, and nativeSum
  // gives a static native target.
  const NativeMethodEntry testNatives_[3] = {
      {nativeKey("ixo/reflect/Method", "invoke",
                 "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/Object;)"
                 "Ljava/lang/Object;"),
       nativeMethodInvokeMarker, "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;",
       kInstanceNative},
      {nativeKey("ixo/reflect/Constructor", "newInstance", "([Ljava/lang/Object;)Ljava/lang/Object;"),
       nativeConstructorNewInstanceMarker, "([Ljava/lang/Object;)Ljava/lang/Object;", kInstanceNative},
      {nativeKey("ixo/test/Target", "nativeSum", "(JI)J"), nativeSum, "(JI)J", kStaticNative},
  };
  ClassRecord* wrapperClass_ = nullptr;
  ClassRecord* methodClass_ = nullptr;
  ClassRecord* constructorClass_ = nullptr;
  ClassRecord* target_ = nullptr;
  ClassRecord* sub_ = nullptr;
  int32_t rootsTop_ = 0;
  CoreClasses savedCore_;
};

// ---- Wrappers ----

TEST_F(ReflectedCallTest, WrapperValuesMoveByTypeLetter) {
  // 0.1 has no exact float form, so reading it as 'F' and storing it back gives
  // static_cast<double>(0.1f).
  const double kNarrowed = 0.1;  // not a float: reading it as 'F' narrows it
  struct Case {
    WrapperValue stored;          // the wrapper's fields, read by wrapperGetValue
    std::vector<uint32_t> words;  // its words; wrapperSetValue stores them back
    WrapperValue set;             // what wrapperSetValue makes of the words in a wrapper of that letter
  };
  // 'B' reads the low 32 bits of longValue (0x1234567880 gives 0x34567880) without narrowing to a
  // byte. 'F' narrows doubleValue to float bits. 'L' and a missing letter read the object word.
  // 'V' reads its object word, 7, yet stores nothing back.
  const std::vector<Case> cases = {
      {{'I', 0, -2}, {0xFFFFFFFE}, {'I', 0, -2}},
      {{'B', 0, 0x1234567880}, {0x34567880}, {'B', 0, 0x34567880}},
      {{'S', 0, -1}, {0xFFFFFFFF}, {'S', 0, -1}},
      {{'C', 0, 0xFFFF}, {0xFFFF}, {'C', 0, 0xFFFF}},
      {{'Z', 0, 1}, {1}, {'Z', 0, 1}},
      {{'J', 0, -5000000000}, wordsOf(static_cast<uint64_t>(-5000000000)), {'J', 0, -5000000000}},
      {{'D', 0, 0, -2.5}, wordsOf(-2.5), {'D', 0, 0, -2.5}},
      {{'F', 0, 0, 1.5}, {std::bit_cast<uint32_t>(1.5f)}, {'F', 0, 0, 1.5}},
      {{'F', 0, 0, kNarrowed}, {std::bit_cast<uint32_t>(0.1f)}, {'F', 0, 0, static_cast<double>(0.1f)}},
      {{'L', 100007, 9, 9.0}, {100007}, {'L', 100007}},
      {{0, 100009}, {100009}, {0, 100009}},
      {{'V', 7, 8, 9.0}, {7}, {'V'}},
  };
  for (const Case& c : cases) {
    std::string letter = c.stored.type == 0 ? "none" : std::string(1, static_cast<char>(c.stored.type));
    uint32_t words[2] = {};
    // The answer is the number of words written: 2 for 'J' and 'D', 1 for every other case here.
    uint32_t count = wrapperGetValue(wrapper(c.stored), words);
    EXPECT_EQ(std::vector<uint32_t>(words, words + count), c.words) << letter;
    // A fresh wrapper with only the letter set. wrapperSetValue answers the words it took and
    // fills the field that the letter selects.
    uint32_t empty = wrapper({c.stored.type});
    // 'V' takes one word and stores nothing.
    EXPECT_EQ(wrapperSetValue(empty, c.words.data()), c.words.size()) << letter;
    EXPECT_EQ(valueOf(empty), c.set) << letter;
  }
}

TEST_F(ReflectedCallTest, AnythingButAWrapperReadsAsNullAndTakesNothing) {
  uint32_t small = newInstance(target_);
  // A marker in Target's first field, so a write through a non-wrapper would show.
  objectBody(small)[1] = 77;
  // A null, a plain object, an int array and the bare number 123. Each reads as one zero word and
  // takes no word.
  for (uint32_t handle : {0u, small, newArray(kTypeInt, 8), 123u}) {
    uint32_t words[2] = {5, 5};
    EXPECT_EQ(wrapperGetValue(handle, words), 1u) << handle;
    EXPECT_EQ(words[0], 0u) << handle;
    uint32_t value = 9;
    EXPECT_EQ(wrapperSetValue(handle, &value), 0u) << handle;
  }
  EXPECT_EQ(objectBody(small)[1], 77u) << "a too small object keeps its field";
}

TEST_F(ReflectedCallTest, WrapperSlotsCountTwoForLongsAndDoubles) {
  uint32_t notWrapper = newInstance(target_);
  // J and D count 2 each; the null, the Target instance, the int and the float count 1 each, so
  // 2+2+1+1+1+1 = 8.
  uint32_t arguments = wrappers({wrapper({'J'}), wrapper({'D'}), 0, intWrapper(3), notWrapper, wrapper({'F'})});
  EXPECT_EQ(countWrapperSlots(arguments), 8u);
  EXPECT_EQ(countWrapperSlots(wrappers({})), 0u);
  EXPECT_EQ(countWrapperSlots(0), 0u);
  EXPECT_EQ(countWrapperSlots(newArray(kTypeLong, 3)), 0u) << "a primitive array is no Wrapper array";
}

// ---- Preparing calls ----

TEST_F(ReflectedCallTest, StaticBytecodeTargetComesBackWithItsArgumentWords) {
  MethodRecord* mix = method(target_, "mix", "(JDI)D");
  uint32_t arguments = wrappers({wrapper({'J', 0, 5000000000}), wrapper({'D', 0, 0, 0.5}), intWrapper(-2)});
  ReflectedCall call = invoke(methodObject(mix), 0, arguments, wrapper({'D'}));
  // 2 words for the long, 2 for the double and 1 for the int make 5.
  ASSERT_EQ(call.count, 5) << "no receiver word for a static method";
  EXPECT_EQ(call.method, mix);
  EXPECT_EQ(call.owner, target_);
  std::vector<uint32_t> expected = wordsOf(uint64_t{5000000000});
  for (uint32_t word : wordsOf(0.5)) expected.push_back(word);
  expected.push_back(static_cast<uint32_t>(-2));
  EXPECT_EQ(std::vector<uint32_t>(call.words.begin(), call.words.begin() + call.count), expected);
  // The words are what the method expects.
  uint32_t first = 0;
  // The low result word comes back in first. The high word is read from NativeResult::words[1] to
  // rebuild the double.
  interpret(call.owner, call.method, call.words.data(), static_cast<uint32_t>(call.count), &first);
  EXPECT_EQ(std::bit_cast<double>(first | (uint64_t{NativeResult::words[1]} << 32)), 5000000000.0 + 0.5 - 2);
}

TEST_F(ReflectedCallTest, InstanceTargetIsTheReceiversOwnMethod) {
  uint32_t receiver = newInstance(sub_);
  // The Method object names Target.plus, but the receiver is a Sub, so the call resolves to
  // Sub.plus. The receiver word comes first and the argument second.
  ReflectedCall call = invoke(methodObject(method(target_, "plus", "(I)I")), receiver, wrappers({intWrapper(4)}));
  ASSERT_EQ(call.count, 2);
  EXPECT_EQ(call.method, method(sub_, "plus", "(I)I")) << "the override runs";
  EXPECT_EQ(call.words[0], receiver);
  EXPECT_EQ(call.words[1], 4u);
}

TEST_F(ReflectedCallTest, NativeTargetRunsAtOnceIntoTheResultWrapper) {
  uint32_t result = wrapper({'J'});
  uint32_t arguments = wrappers({wrapper({'J', 0, 40000000000}), intWrapper(2)});
  ReflectedCall call = invoke(methodObject(method(target_, "nativeSum", "(JI)J")), 0, arguments, result);
  // The native already ran inside invoke, so there is nothing left to interpret: count -1. Its
  // long went into the result wrapper.
  EXPECT_EQ(call.count, -1);
  EXPECT_EQ(call.result, result);
  EXPECT_EQ(valueOf(result).longValue, 40000000002);
  // Without a result wrapper the call still runs and answers null.
  EXPECT_EQ(invoke(methodObject(method(target_, "nativeSum", "(JI)J")), 0, arguments).result, 0u);
}

TEST_F(ReflectedCallTest, RefusedCallsAnswerNullAndRaiseNothing) {
  MethodRecord* plus = method(target_, "plus", "(I)I");
  MethodRecord* hidden = method(target_, "hidden", "()I");
  MethodRecord* twice = method(target_, "twice", "(I)I");
  ClassRecord* odd = findClass(view("test/Odd"), 0);
  uint32_t receiver = newInstance(target_);
  uint32_t none = wrappers({});
  uint32_t one = wrappers({intWrapper(1)});
  struct Case {
    const char* what;
    uint32_t methodObject;
    uint32_t receiver;
    uint32_t arguments;
  };
  // Receivers that are null, the plain number 99, a Wrapper, and an Other with its own plus. Also
  // an abstract method, a protected method whose access word has only the protected bit, and a
  // null argument array.
  const std::vector<Case> cases = {
      {"null receiver", methodObject(plus), 0, one},
      {"forged receiver", methodObject(plus), 99, one},
      {"receiver without the method", methodObject(plus), wrapper({'I'}), one},
      {"receiver of another class with a method of that name", methodObject(plus),
       newInstance(findClass(view("ixo/test/Other"), 0)), one},
      {"abstract method", methodObject(method(odd, "area", "()I")), newInstance(odd), none},
      {"protected method, access word protected", methodObject(hidden, 0x0004), receiver, none},
      {"null argument array", methodObject(twice), 0, 0},
  };
  for (const Case& c : cases) expectRefused(invoke(c.methodObject, c.receiver, c.arguments, wrapper({'I'})), c.what);
  // Either access bit opens the protected method.
  for (uint32_t access : {0x0004u | kAccessPublic, 0x0004u | kAccessAccessible}) {
    EXPECT_EQ(invoke(methodObject(hidden, access), receiver, none).method, hidden) << access;
  }
}

TEST_F(ReflectedCallTest, ArgumentsThatDoNotGiveTheArgumentWordsRaiseAndRunNothing) {
  // An empty IllegalArgumentException class under Throwable, so the machine has the class to
  // raise.
  ASSERT_NE(defineEmpty("java/lang/IllegalArgumentException", "java/lang/Throwable"), nullptr);
  MethodRecord* twice = method(target_, "twice", "(I)I");
  MethodRecord* init = method(target_, "<init>", "(I)V");
  // twice(I) needs exactly one int word; each array here gives something else.
  const std::vector<std::pair<const char*, uint32_t>> arguments = {
      {"primitive argument array", newArray(kTypeInt, 1)},
      {"a Wrapper in place of the array", intWrapper(1)},
      {"too few argument words", wrappers({})},
      {"too many argument words", wrappers({intWrapper(1), intWrapper(2)})},
      {"a long for an int", wrappers({wrapper({'J'})})},
  };
  for (const auto& [what, array] : arguments) {
    ReflectedCall call = invoke(methodObject(twice), 0, array, wrapper({'I'}));
    EXPECT_EQ(call.count, -1) << what;
    EXPECT_EQ(call.method, nullptr) << what;
    ASSERT_TRUE(exceptionPending()) << what;
    EXPECT_EQ(pendingFailure().className, "java/lang/IllegalArgumentException") << what;
    clearPendingException();
    // A constructor is refused before its instance is made.
    uint32_t constructorArgs[2] = {methodObject(init, 1, constructorClass_), array};
    call = newReflectedInstance(constructorArgs);
    EXPECT_EQ(call.count, -1) << what;
    EXPECT_EQ(heap().nativeRoots.top, rootsTop_) << what;
    EXPECT_TRUE(exceptionPending()) << what;
    clearPendingException();
  }
}

TEST_F(ReflectedCallTest, ForgedMethodObjectsAnswerNull) {
  MethodRecord* twice = method(target_, "twice", "(I)I");
  uint32_t one = wrappers({intWrapper(1)});
  // Record words that name no method record: zero, a handle, a class record, a word inside a
  // method record, one beyond the arena's top, and the arena's first word. Each is refused without
  // an exception.
  const std::vector<std::pair<const char*, uint32_t>> recordWords = {
      {"zero", 0},
      {"a handle", 100001},
      {"a class record", toMetaRef(target_)},
      {"inside a method record", toMetaRef(twice) + 8},
      {"beyond the arena's top", 0xFFFFFFF8},
      {"the class arena's first word", ClassArena::kWindowStart},
  };
  for (const auto& [what, word] : recordWords) {
    uint32_t object = methodObject(twice);
    objectBody(object)[kMethodObjectRecord] = word;
    expectRefused(invoke(object, 0, one), what);
  }
  // The Method object itself is null, an array or a Wrapper.
  expectRefused(invoke(0, 0, one), "no Method object");
  expectRefused(invoke(newArray(kTypeInt, 9), 0, one), "an array");
  expectRefused(invoke(intWrapper(1), 0, one), "a Wrapper in place of a Method");
}

TEST_F(ReflectedCallTest, ObjectFinalizeCallsEveryFinalizeWhateverItsAccess) {
  // Object.finalize is protected, so it is refused until it becomes coreClasses().objectFinalize.
  // After that, the receiver's override runs with only the receiver word.
  MethodRecord* finalize = method(findClass(view("java/lang/Object"), 0), "finalize", "()V");
  uint32_t receiver = newInstance(sub_);
  uint32_t none = wrappers({});
  expectRefused(invoke(methodObject(finalize), receiver, none), "protected and not trusted");
  coreClasses().objectFinalize = finalize;
  ReflectedCall call = invoke(methodObject(finalize), receiver, none);
  EXPECT_EQ(call.method, method(sub_, "finalize", "()V"));
  EXPECT_EQ(call.count, 1);
}

TEST_F(ReflectedCallTest, ConstructorGetsANewObjectKeptAsARoot) {
  MethodRecord* init = method(target_, "<init>", "(I)V");
  uint32_t args[2] = {methodObject(init, 1, constructorClass_), wrappers({intWrapper(6)})};
  // newReflectedInstance takes the Constructor object and the argument array. words[0] is a new
  // Target, not yet constructed, pushed on the native root stack.
  ReflectedCall call = newReflectedInstance(args);
  ASSERT_EQ(call.count, 2);
  EXPECT_EQ(call.method, init);
  EXPECT_EQ(bodyClass(objectBody(call.words[0])), target_);
  EXPECT_EQ(call.words[1], 6u);
  ASSERT_EQ(heap().nativeRoots.top, rootsTop_ + 1);
  EXPECT_EQ(heap().nativeRoots.items[rootsTop_], call.words[0]);
  // Popped here so that TearDown finds the stack at its starting height.
  popNativeRoot();
  // Not an instance initialiser, or no argument array: nothing is made.
  uint32_t plain[2] = {methodObject(method(target_, "twice", "(I)I"), 1, constructorClass_), args[1]};
  expectRefused(newReflectedInstance(plain), "a plain method");
  uint32_t noArray[2] = {args[0], 0};
  expectRefused(newReflectedInstance(noArray), "no argument array");
}

// ---- Through the interpreter ----

TEST_F(ReflectedCallTest, JavaCallersGetTheBoxedResultOrTheException) {
  const char* kInvoke =
      "(Lixo/reflect/Method;Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
  // An int result goes into the wrapper by the letter the caller chose,
  // which stays.
  uint32_t result = wrapper({'S'});
  uint32_t twice = methodObject(method(target_, "twice", "(I)I"));
  // twice(-21) gives -42, which goes into longValue while the wrapper keeps the 'S' the caller
  // chose.
  EXPECT_EQ(callJava("invoke", kInvoke, {twice, 0, wrappers({intWrapper(-21)}), result}), result);
  EXPECT_EQ(valueOf(result), (WrapperValue{'S', 0, -42}));
  uint32_t sub = newInstance(sub_);
  // newInstance runs no constructor, so base is set directly, and Sub.plus gives 100 - 1 = 99.
  objectBody(sub)[1] = 100;
  result = wrapper({'I'});
  EXPECT_EQ(callJava("invoke", kInvoke,
                     {methodObject(method(target_, "plus", "(I)I")), sub, wrappers({intWrapper(1)}), result}),
            result);
  EXPECT_EQ(valueOf(result).longValue, 99);
  // A refused call answers null.
  EXPECT_EQ(callJava("invoke", kInvoke, {twice, 0, 0, result}), 0u);
  // A target that throws leaves the wrapper as it was.
  result = wrapper({'I', 0, 5});
  // fail throws before returning, so the RuntimeException is pending and the wrapper keeps its 5.
  callJava("invoke", kInvoke, {methodObject(method(target_, "fail", "(I)I")), 0, wrappers({intWrapper(1)}), result});
  ASSERT_TRUE(exceptionPending());
  EXPECT_EQ(pendingFailure().className, "java/lang/RuntimeException");
  clearPendingException();
  EXPECT_EQ(valueOf(result).longValue, 5);
}

TEST_F(ReflectedCallTest, JavaCallersGetTheConstructedObject) {
  const char* kMake = "(Lixo/reflect/Constructor;[Ljava/lang/Object;)Ljava/lang/Object;";
  uint32_t constructor = methodObject(method(target_, "<init>", "(I)V"), 1, constructorClass_);
  // Through Constructor.newInstance, Target(12) runs: base is 12 and the constructed count becomes
  // 1.
  uint32_t made = callJava("make", kMake, {constructor, wrappers({intWrapper(12)})});
  ASSERT_TRUE(isLiveHandle(made));
  EXPECT_EQ(bodyClass(objectBody(made)), target_);
  EXPECT_EQ(objectBody(made)[1], 12u);
  const FieldRecord* constructed = findFieldInClass(target_, "constructed", "I");
  ASSERT_NE(constructed, nullptr);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(constructed->staticStorage), 1u);
  // A null argument array answers null without running the constructor or raising anything.
  EXPECT_EQ(callJava("make", kMake, {constructor, 0}), 0u);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(constructed->staticStorage), 1u) << "no constructor ran";
  EXPECT_FALSE(exceptionPending());
}

}  // namespace
}  // namespace ixo
