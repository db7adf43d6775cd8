#include "vm/exec/interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../machine_fixture.h"
#include "vm/classes/code_check.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/classes/opcodes.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/start/vm_memory.h"

namespace ixo {
namespace {

using classtest::MachineTest;
using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::view;

// Dense and sparse switches, ranges at both ends of the int range, a
// single key.
#define SWITCH_METHODS                                                                                             \
  "  static int dense(int k) {\n"                                                                                 \
  "    switch (k) { case -2: return 10; case -1: return 11; case 0: return 12; case 1: return 13;\n"              \
  "      case 2: return 14; default: return -1; }\n"                                                               \
  "  }\n"                                                                                                         \
  "  static int top(int k) {\n"                                                                                   \
  "    switch (k) { case 2147483645: return 1; case 2147483646: return 2; case 2147483647: return 3;\n"           \
  "      default: return 0; }\n"                                                                                  \
  "  }\n"                                                                                                         \
  "  static int bottom(int k) {\n"                                                                                \
  "    switch (k) { case -2147483648: return 1; case -2147483647: return 2; case -2147483646: return 3;\n"        \
  "      default: return 0; }\n"                                                                                  \
  "  }\n"                                                                                                         \
  "  static int sparse(int k) {\n"                                                                                \
  "    switch (k) { case -2147483648: return 1; case -100: return 2; case 7: return 3; case 1000: return 4;\n"    \
  "      case 2147483647: return 5; default: return 0; }\n"                                                       \
  "  }\n"                                                                                                         \
  "  static int inner(int k) {\n"                                                                                 \
  "    switch (k) { case 10: return 1; case 1000: return 2; case 100000: return 3; default: return 0; }\n"        \
  "  }\n"                                                                                                         \
  "  static int single(int k) { switch (k) { case 5: return 1; default: return 0; } }\n"

const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Ops.java",
     "class Ops {\n"
     "  static int idiv(int a, int b) { return a / b; }\n"
     "  static int irem(int a, int b) { return a % b; }\n"
     "  static long ldiv(long a, long b) { return a / b; }\n"
     "  static long lrem(long a, long b) { return a % b; }\n"
     "  static int imul(int a, int b) { return a * b; }\n"
     "  static long lmul(long a, long b) { return a * b; }\n"
     "  static int ineg(int a) { return -a; }\n"
     "  static int shl(int a, int s) { return a << s; }\n"
     "  static int shr(int a, int s) { return a >> s; }\n"
     "  static int ushr(int a, int s) { return a >>> s; }\n"
     "  static long lshl(long a, int s) { return a << s; }\n"
     "  static long lshr(long a, int s) { return a >> s; }\n"
     "  static long lushr(long a, int s) { return a >>> s; }\n"
     "  static int f2i(float f) { return (int) f; }\n"
     "  static long f2l(float f) { return (long) f; }\n"
     "  static int d2i(double d) { return (int) d; }\n"
     "  static long d2l(double d) { return (long) d; }\n"
     "  static float l2f(long l) { return (float) l; }\n"
     "  static int narrow(int a) { return (byte) a * 1000000 + (char) a + (short) a; }\n"
     "  static float fdiv(float a, float b) { return a / b; }\n"
     "  static float frem(float a, float b) { return a % b; }\n"
     "  static double ddiv(double a, double b) { return a / b; }\n"
     "  static double drem(double a, double b) { return a % b; }\n"
     "  static int fcmp(float a, float b) { return a < b ? -1 : a > b ? 1 : a == b ? 0 : 2; }\n"
     "  static int dcmp(double a, double b) { return a < b ? -1 : a > b ? 1 : a == b ? 0 : 2; }\n"
     "  static int lcmp(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }\n"
     "  static double mix(int i, long l, float f, double d) { return i + l + f + d; }\n"
     "  static int wide(int a) { a += 1000; a -= 300; return a; }\n"
     "  static int sum(int n) { int s = 0; for (int i = 1; i <= n; i++) s += i; return s; }\n"
     "  static int table(int k) {\n"
     "    switch (k) { case 1: return 10; case 2: return 20; case 3: return 30; case 4: return 40;\n"
     "      default: return -1; }\n"
     "  }\n"
     "  static int lookup(int k) {\n"
     "    switch (k) { case -100: return 1; case 7: return 2; case 1000: return 3; case 100000: return 4;\n"
     "      default: return 0; }\n"
     "  }\n"
     "  static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
     "}\n"},
    // Two classes of the same switches: one runs its copy, the other its
    // class's code (the test checks its methods before their first call).
    {"Switches.java",
     "class Switches {\n"
     SWITCH_METHODS
     "}\n"
     "class PlainSwitches {\n"
     SWITCH_METHODS
     "}\n"},
    {"Objects.java",
     "interface Shape { int area(); }\n"
     "class Rect implements Shape {\n"
     "  int w, h;\n"
     "  Rect(int w, int h) { this.w = w; this.h = h; }\n"
     "  public int area() { return w * h; }\n"
     "  int twice() { return 2 * area(); }\n"
     "}\n"
     "class Square extends Rect {\n"
     "  Square(int s) { super(s, s); }\n"
     "  public int area() { return super.area() + 1; }\n"
     "}\n"
     "class Oops extends RuntimeException {}\n"
     "class Gone extends RuntimeException { static int hits; static int make() { return 1; } }\n"
     "class Objects {\n"
     "  static int counter; static long total;\n"
     "  static int bump(int by) { counter += by; total += by * 1000000000L; return counter; }\n"
     "  static long total() { return total; }\n"
     "  static int shapes() {\n"
     "    Shape s = new Square(3); Rect r = new Rect(2, 5);\n"
     "    return s.area() * 100 + r.twice() + ((Rect) s).twice() * 10000;\n"
     "  }\n"
     "  static int casts() {\n"
     "    Object o = new Square(2); Object p = new Rect(1, 1); Object a = new int[1]; int r = 0;\n"
     "    if (o instanceof Shape) r += 1;\n"
     "    if (o instanceof Rect) r += 2;\n"
     "    if (p instanceof Square) r += 4;\n"
     "    if (a instanceof Cloneable) r += 8;\n"
     "    if (a instanceof int[]) r += 16;\n"
     "    if (a instanceof long[]) r += 64;\n"
     "    try { Square q = (Square) p; } catch (ClassCastException e) { r += 32; }\n"
     "    return r;\n"
     "  }\n"
     "  static void badCast() { Object p = new Rect(1, 1); Square q = (Square) p; }\n"
     "  static void badArrayCast() { Object p = new Rect[1]; Square[] q = (Square[]) p; }\n"
     "  static int arrays(int n) {\n"
     "    int[] i = new int[n]; long[] l = new long[n]; byte[] b = new byte[n]; char[] c = new char[n];\n"
     "    double[] d = new double[n]; short[] s = new short[n]; boolean[] z = new boolean[n];\n"
     "    float[] f = new float[n];\n"
     "    for (int k = 0; k < n; k++) {\n"
     "      i[k] = k; l[k] = k * 3000000000L; b[k] = (byte) (k * 100); c[k] = (char) (65535 - k);\n"
     "      d[k] = k / 2.0; s[k] = (short) -k; z[k] = k % 2 == 0; f[k] = k * 0.5f;\n"
     "    }\n"
     "    int[][] m = new int[3][4]; m[2][3] = 5;\n"
     "    Rect[] rs = new Rect[2]; rs[1] = new Square(2);\n"
     "    long acc = 0;\n"
     "    for (int k = 0; k < n; k++)\n"
     "      acc += i[k] + l[k] / 1000 + b[k] + c[k] + (long) d[k] + s[k] + (z[k] ? 1 : 0) + (long) f[k];\n"
     "    return (int) (acc % 1000000007L) + m[2][3] + m.length * 10 + m[1].length + rs[1].area() + rs.length;\n"
     "  }\n"
     "  static int bounds(int k) {\n"
     "    int[] a = new int[3]; try { return a[k]; } catch (ArrayIndexOutOfBoundsException e) { return -1; }\n"
     "  }\n"
     "  static int negative(int n) {\n"
     "    try { return new int[n].length; } catch (NegativeArraySizeException e) { return -2; }\n"
     "  }\n"
     "  static int store() {\n"
     "    Object[] a = new Rect[1];\n"
     "    try { a[0] = new Object(); return 0; } catch (ArrayStoreException e) { return 1; }\n"
     "  }\n"
     "  static int nullField() { Rect r = null; try { return r.w; } catch (NullPointerException e) { return -3; } }\n"
     "  static int divSafe(int a, int b) { try { return a / b; } catch (ArithmeticException e) { return -1; } }\n"
     "  static int thrower(int a) { if (a > 0) throw new Oops(); return a; }\n"
     "  static int deep(int n) { return n == 0 ? thrower(1) : deep(n - 1) + 1; }\n"
     "  static int outer(int n) { try { return deep(n); } catch (RuntimeException e) { return 55; } }\n"
     "  static int steps;\n"
     "  static int withFinally(int a) {\n"
     "    try { if (a > 0) throw new Oops(); steps += 1; } finally { steps += 10; }\n"
     "    return steps;\n"
     "  }\n"
     "  static int finallyRuns() {\n"
     "    steps = 0; int r = withFinally(0);\n"
     "    try { withFinally(1); } catch (Oops e) { r = r * 100 + steps; }\n"
     "    return r;\n"
     "  }\n"
     "  static int skipsMissing() {\n"
     "    try { try { throw new Oops(); } catch (Gone e) { return 1; } } catch (Oops e) { return 2; }\n"
     "  }\n"
     "  static int arrayHash() { return new int[2].hashCode(); }\n"
     "  static int touchGone(boolean call) {\n"
     "    try { return call ? Gone.make() : Gone.hits; } catch (NoClassDefFoundError e) { return -1; }\n"
     "  }\n"
     "  static int divide(int a, int b) { return a / b; }\n"
     "  static int recurse(int n) { return recurse(n + 1) + 1; }\n"
     "  static int overflow() { try { return recurse(0); } catch (StackOverflowError e) { return -7; } }\n"
     "}\n"},
    {"Natives.java",
     "package ixo.test;\n"
     "public class Natives {\n"
     "  static native int twice(int a);\n"
     "  static native long shifted(long a, int s);\n"
     "  static native int unbound();\n"
     "  static int useTwice(int a) { return twice(a) + 1; }\n"
     "  static long useShifted(long a) { return shifted(a, 4) + 1; }\n"
     "  static native int nest(int n);\n"
     "  static int down(int n) { return n == 0 ? 0 : nest(n - 1) + 1; }\n"
     "  static int guardedDown(int n) { try { return down(n); } catch (StackOverflowError e) { return -1; } }\n"
     "  static native int collect(Object o);\n"
     "  static int movedArray() {\n"
     "    int garbage = new int[64].length;\n"
     "    int[] a = {5, 6, 7};\n"
     "    int sum = 0, moved = 0;\n"
     "    for (int round = 0; round < 2; round++) {\n"
     "      a[round] = a[2] + round;\n"
     "      sum = sum * 10 + a[round + 1];\n"
     "      moved += collect(a);\n"
     "    }\n"
     "    return garbage + 100 * moved + 1000 * sum + a[0];\n"
     "  }\n"
     "}\n"}};

// The core classes the compiled code meets: java/lang/Object with a
// constructor and the exceptions the tests and the interpreter raise,
// each with a constructor that returns at once.
const std::vector<std::pair<const char*, const char*>> kCoreClasses = {
    {"java/lang/Throwable", "java/lang/Object"},
    {"java/lang/Exception", "java/lang/Throwable"},
    {"java/lang/RuntimeException", "java/lang/Exception"},
    {"java/lang/Error", "java/lang/Throwable"},
    {"java/lang/ArithmeticException", "java/lang/RuntimeException"},
    {"java/lang/NullPointerException", "java/lang/RuntimeException"},
    {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException"},
    {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
    {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException"},
    {"java/lang/ClassCastException", "java/lang/RuntimeException"},
    {"java/lang/ArrayStoreException", "java/lang/RuntimeException"},
    {"java/lang/VirtualMachineError", "java/lang/Error"},
    {"java/lang/StackOverflowError", "java/lang/VirtualMachineError"},
    {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError"},
    {"java/lang/LinkageError", "java/lang/Error"},
    {"java/lang/NoClassDefFoundError", "java/lang/LinkageError"},
    {"java/lang/VerifyError", "java/lang/LinkageError"},
    {"java/lang/UnsatisfiedLinkError", "java/lang/LinkageError"},
    {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"},
    {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError"},
    {"java/lang/NoSuchFieldError", "java/lang/IncompatibleClassChangeError"},
    {"java/lang/InstantiationError", "java/lang/IncompatibleClassChangeError"},
};

uint32_t nativeTwice(uint32_t* args) { return args[0] * 2; }
uint32_t nativeShifted(uint32_t* args) {
  return returnLong(static_cast<int64_t>(static_cast<uint64_t>(longArgument(args)) << args[2]));
}

// Natives.collect(o): a full collection; 1 when it moved o's body.
uint32_t nativeCollect(uint32_t* args) {
  uint32_t before = handleEntry(args[0]).body;
  collectGarbage();
  return handleEntry(args[0]).body != before ? 1 : 0;
}

// Natives.nest(n) calls Natives.down(n) directly, so down and nest
// recurse through nested direct calls; the deepest nesting seen is kept.
struct NestingNative {
  MethodRecord* down = nullptr;
  uint32_t deepest = 0;
};
NestingNative nesting;
uint32_t nativeNest(uint32_t* args) {
  nesting.deepest = std::max(nesting.deepest, interpreterState().directCallDepth);
  uint32_t result = 0;
  interpret(nesting.down->owner, nesting.down, args, 1, &result);
  return result;
}

// Argument and result words.
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<uint32_t> I(int32_t v) { return {static_cast<uint32_t>(v)}; }
std::vector<uint32_t> F(float v) { return {std::bit_cast<uint32_t>(v)}; }
std::vector<uint32_t> L(int64_t v) {
  auto bits = static_cast<uint64_t>(v);
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}
std::vector<uint32_t> D(double v) { return L(std::bit_cast<int64_t>(v)); }
uint64_t resultOf(const std::vector<uint32_t>& words) {
  return words.size() == 1 ? words[0] : words[0] | (uint64_t{words[1]} << 32);
}

class InterpreterTest : public MachineTest {
 protected:
  // Gone's class file goes, so handlers that catch it cannot resolve.
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources);
    compiled = java->compiled() && std::filesystem::remove(java->path("Gone.class"));
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_TRUE(compiled) << "javac failed";
    extraClassPath_ = ";" + java->directory();
    setUpMachine(NativeRows(testNatives_));
    defineCoreClasses();
  }

  void defineCoreClasses() {
    ClassWriter object("java/lang/Object", "");
    std::string code = object.attribute("Code", object.codeBody("\xB1"));
    object.addMethod(0x0001, "<init>", "()V", {code});
    object.addMethod(0x0001, "hashCode", "()I", {object.attribute("Code", object.codeBody("\x04\xAC"))});
    ASSERT_NE(define("java/lang/Object", object.bytes()), nullptr);
    ASSERT_NE(define("java/lang/Cloneable", ClassWriter("java/lang/Cloneable", "java/lang/Object", 0x0601).bytes()),
              nullptr);
    for (const auto& [name, superName] : kCoreClasses) {
      ClassWriter writer(name, superName);
      writer.addMethod(0x0001, "<init>", "()V", {writer.attribute("Code", writer.superConstructorBody())});
      ASSERT_NE(define(name, writer.bytes()), nullptr) << name;
    }
  }

  MethodRecord* method(const std::string& className, const char* name, const char* descriptor) {
    ClassRecord* record = findClass(view(className), 0);
    EXPECT_NE(record, nullptr) << className;
    const MethodRecord* found = record == nullptr ? nullptr : findMethod(record, name, descriptor, nullptr);
    EXPECT_NE(found, nullptr) << className << "." << name << descriptor;
    return const_cast<MethodRecord*>(found);
  }

  // Runs the static method and answers its result words (the second in
  // the high half).
  uint64_t call(const std::string& className, const char* name, const char* descriptor,
                std::vector<uint32_t> args = {}) {
    MethodRecord* target = method(className, name, descriptor);
    if (target == nullptr) return 0;
    uint32_t first = 0;
    EXPECT_EQ(interpret(target->owner, target, args.data(), static_cast<uint32_t>(args.size()), &first),
              InvocationEnd::kReturned);
    EXPECT_EQ(interpreterState().stack.depth, 0u) << "the invocation leaves the stack as it found it";
    return target->returnWords() == 2 ? first | (uint64_t{NativeResult::words[1]} << 32) : first;
  }

  static inline std::unique_ptr<CompiledJava> java;
  static inline bool compiled = false;
  const NativeMethodEntry testNatives_[4] = {
      {nativeKey("ixo/test/Natives", "collect", "(Ljava/lang/Object;)I"), nativeCollect, "(Ljava/lang/Object;)I",
       kStaticNative},
      {nativeKey("ixo/test/Natives", "twice", "(I)I"), nativeTwice, "(I)I", kStaticNative},
      {nativeKey("ixo/test/Natives", "shifted", "(JI)J"), nativeShifted, "(JI)J", kStaticNative},
      {nativeKey("ixo/test/Natives", "nest", "(I)I"), nativeNest, "(I)I", kStaticNative},
  };

 private:
};

struct Case {
  const char* name;
  const char* descriptor;
  std::vector<uint32_t> args;
  std::vector<uint32_t> expected;
};

TEST_F(InterpreterTest, ArithmeticOfEveryTypeWrapsSaturatesAndMasks) {
  constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMinLong = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMaxLong = std::numeric_limits<int64_t>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"idiv", "(II)I", I(-7) + I(2), I(-3)},
      {"idiv", "(II)I", I(kMinInt) + I(-1), I(kMinInt)},
      {"irem", "(II)I", I(-7) + I(2), I(-1)},
      {"irem", "(II)I", I(kMinInt) + I(-1), I(0)},
      {"ldiv", "(JJ)J", L(kMinLong) + L(-1), L(kMinLong)},
      {"lrem", "(JJ)J", L(kMinLong) + L(-1), L(0)},
      {"lrem", "(JJ)J", L(-10000000007LL) + L(10), L(-7)},
      {"imul", "(II)I", I(kMaxInt) + I(2), I(-2)},
      {"lmul", "(JJ)J", L(kMaxLong) + L(3), L(kMaxLong - 2)},
      {"ineg", "(I)I", I(kMinInt), I(kMinInt)},
      {"shl", "(II)I", I(1) + I(33), I(2)},
      {"shr", "(II)I", I(-16) + I(34), I(-4)},
      {"ushr", "(II)I", I(-16) + I(28), I(15)},
      {"lshl", "(JI)J", L(1) + I(65), L(2)},
      {"lshr", "(JI)J", L(-16) + I(66), L(-4)},
      {"lushr", "(JI)J", L(-1) + I(60), L(15)},
      {"f2i", "(F)I", F(nan), I(0)},
      {"f2i", "(F)I", F(-1e20f), I(kMinInt)},
      {"f2i", "(F)I", F(-2.75f), I(-2)},
      {"f2l", "(F)J", F(1e30f), L(kMaxLong)},
      {"d2i", "(D)I", D(1e10), I(kMaxInt)},
      {"d2l", "(D)J", D(std::nan("")), L(0)},
      {"d2l", "(D)J", D(-1e300), L(kMinLong)},
      {"l2f", "(J)F", L(1LL << 40), F(1099511627776.0f)},
      {"narrow", "(I)I", I(0x18765), I(101 * 1000000 + 0x8765 + static_cast<int16_t>(0x8765))},
      {"fdiv", "(FF)F", F(7.0f) + F(2.0f), F(3.5f)},
      {"frem", "(FF)F", F(7.5f) + F(-2.0f), F(1.5f)},
      // The exact remainder: the sign of the dividend on a zero, no rounding of b * q.
      {"frem", "(FF)F", F(-1.0f) + F(1.0f), F(-0.0f)},
      {"frem", "(FF)F", F(0.1f) + F(0.03f), F(std::bit_cast<float>(0x3c23d70eu))},
      {"ddiv", "(DD)D", D(1.0) + D(4.0), D(0.25)},
      {"drem", "(DD)D", D(-7.5) + D(2.0), D(std::fmod(-7.5, 2.0))},
      {"fcmp", "(FF)I", F(nan) + F(1.0f), I(2)},
      {"fcmp", "(FF)I", F(-0.0f) + F(0.0f), I(0)},
      {"dcmp", "(DD)I", D(1.0) + D(2.0), I(-1)},
      {"lcmp", "(JJ)I", L(kMinLong) + L(kMaxLong), I(-1)},
      // int + long is a long, + float a float, + double a double.
      {"mix", "(IJFD)D", I(1) + L(1LL << 33) + F(0.5f) + D(0.25),
       D(static_cast<double>(static_cast<float>(8589934593LL) + 0.5f) + 0.25)},
      {"wide", "(I)I", I(5), I(705)},
      {"sum", "(I)I", I(100), I(5050)},
      {"table", "(I)I", I(3), I(30)},
      {"table", "(I)I", I(5), I(-1)},
      {"table", "(I)I", I(kMinInt), I(-1)},
      {"lookup", "(I)I", I(-100), I(1)},
      {"lookup", "(I)I", I(100000), I(4)},
      {"lookup", "(I)I", I(8), I(0)},
      {"fib", "(I)I", I(20), I(6765)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("Ops", c.name, c.descriptor, c.args), resultOf(c.expected)) << c.name << c.descriptor;
    EXPECT_FALSE(exceptionPending()) << c.name;
  }
  // The cases reach the instructions they are meant for.
  for (auto [name, instruction] : {std::pair{"wide", "wide"}, {"table", "tableswitch"}, {"lookup", "lookupswitch"}}) {
    MethodRecord* compiled = method("Ops", name, "(I)I");
    std::string text = disassemble(compiled->code, compiled->codeLength);
    EXPECT_NE(text.find(instruction), std::string::npos) << text;
  }
}

// The copy keeps its switches decoded; code that has no copy (checked
// before its first call, so it never gets one) reads them as the class has
// them. Both jump alike at the ends of a range, just outside it, at the
// extreme keys and between sparse keys.
TEST_F(InterpreterTest, SwitchesJumpAlikeFromTheCopyAndFromTheClassesCode) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct SwitchCase {
    const char* name;
    int32_t key;
    int32_t expected;
  };
  const SwitchCase cases[] = {
      {"dense", -2, 10},        {"dense", 2, 14},         {"dense", 0, 12},         {"dense", -3, -1},
      {"dense", 3, -1},         {"dense", kMin, -1},      {"dense", kMax, -1},      {"top", kMax, 3},
      {"top", kMax - 2, 1},     {"top", kMax - 3, 0},     {"top", kMin, 0},         {"top", -1, 0},
      {"bottom", kMin, 1},      {"bottom", kMin + 2, 3},  {"bottom", kMin + 3, 0},  {"bottom", kMax, 0},
      {"sparse", kMin, 1},      {"sparse", -100, 2},      {"sparse", 7, 3},         {"sparse", 1000, 4},
      {"sparse", kMax, 5},      {"sparse", kMin + 1, 0},  {"sparse", 8, 0},         {"sparse", kMax - 1, 0},
      {"inner", 10, 1},         {"inner", 100000, 3},     {"inner", 1000, 2},       {"inner", 9, 0},
      {"inner", 999, 0},        {"inner", 100001, 0},     {"single", 5, 1},         {"single", 4, 0},
      {"single", 6, 0},
  };
  const std::pair<const char*, const char*> instructions[] = {
      {"dense", "tableswitch"},   {"top", "tableswitch"},    {"bottom", "tableswitch"},
      {"sparse", "lookupswitch"}, {"inner", "lookupswitch"}, {"single", "lookupswitch"},
  };
  for (const char* className : {"Switches", "PlainSwitches"}) {
    bool plain = std::string(className) == "PlainSwitches";
    for (auto [name, instruction] : instructions) {
      MethodRecord* compiled = method(className, name, "(I)I");
      ASSERT_NE(compiled, nullptr);
      if (plain) {
        ASSERT_TRUE(checkCode(compiled));
      }
      std::string text = disassemble(compiled->code, compiled->codeLength);
      EXPECT_NE(text.find(instruction), std::string::npos) << text;
    }
    for (const SwitchCase& c : cases) {
      EXPECT_EQ(call(className, c.name, "(I)I", I(c.key)), static_cast<uint32_t>(c.expected))
          << className << "." << c.name << "(" << c.key << ")";
    }
    for (auto [name, instruction] : instructions) {
      EXPECT_EQ(method(className, name, "(I)I")->quickCode == nullptr, plain) << className << "." << name;
    }
  }
}

TEST_F(InterpreterTest, ZeroDivisorsRaiseForEveryType) {
  const std::vector<Case> cases = {
      {"idiv", "(II)I", I(1) + I(0), {}},          {"irem", "(II)I", I(1) + I(0), {}},
      {"ldiv", "(JJ)J", L(1) + L(0), {}},          {"lrem", "(JJ)J", L(1) + L(0), {}},
      {"fdiv", "(FF)F", F(1.0f) + F(-0.0f), {}},   {"frem", "(FF)F", F(1.0f) + F(0.0f), {}},
      {"ddiv", "(DD)D", D(7.0) + D(0.0), {}},      {"drem", "(DD)D", D(7.0) + D(-0.0), {}},
  };
  for (const Case& c : cases) {
    call("Ops", c.name, c.descriptor, c.args);
    expectPending("java/lang/ArithmeticException", "/ by zero");
    clearPendingException();
  }
}

TEST_F(InterpreterTest, ObjectsFieldsAndEveryKindOfCall) {
  EXPECT_EQ(call("Objects", "shapes", "()I"), 201020u);
  EXPECT_EQ(call("Objects", "casts", "()I"), 1u + 2 + 8 + 16 + 32);
  EXPECT_EQ(call("Objects", "bump", "(I)I", I(3)), 3u);
  EXPECT_EQ(call("Objects", "bump", "(I)I", I(4)), 7u);
  EXPECT_EQ(call("Objects", "total", "()J"), 7000000000u);
  EXPECT_FALSE(exceptionPending());
}

// The second run of each method runs the quick forms the first one left in
// its code; a reference that fails to resolve stays as it is and fails again.
TEST_F(InterpreterTest, QuickenedInstructionsRunAndFailedResolutionsFailEachTime) {
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(call("Objects", "shapes", "()I"), 201020u) << run;
    EXPECT_EQ(call("Objects", "bump", "(I)I", I(3)), 3u + 7 * run) << run;
    EXPECT_EQ(call("Objects", "bump", "(I)I", I(4)), 7u + 7 * run) << run;
    EXPECT_EQ(call("Objects", "total", "()J"), 7000000000u * (run + 1)) << run;
    EXPECT_EQ(call("Ops", "fib", "(I)I", I(15)), 610u) << run;
  }
  auto code = [&](const char* className, const char* name, const char* descriptor) {
    MethodRecord* compiled = method(className, name, descriptor);
    return compiled == nullptr ? std::string() : disassemble(compiled->code, compiled->codeLength);
  };
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> quickened = {
      {"Objects", "shapes", "()I", "invokeinterface_quick"}, {"Objects", "shapes", "()I", "invokevirtual_quick"},
      {"Objects", "shapes", "()I", "invokespecial_quick"},   {"Rect", "<init>", "(II)V", "initobject_quick"},
      {"Rect", "<init>", "(II)V", "putfield_quick"},         {"Rect", "area", "()I", "getfield_quick"},
      {"Objects", "bump", "(I)I", "putstatic2_quick"},       {"Objects", "bump", "(I)I", "getstatic_quick"},
      {"Objects", "bump", "(I)I", "ldc2_w_quick"},           {"Ops", "fib", "(I)I", "invokestatic_quick"},
      {"Rect", "area", "()I", "aload0_getfield"},
  };
  for (const auto& [className, name, descriptor, form] : quickened) {
    EXPECT_NE(code(className, name, descriptor).find(form), std::string::npos) << className << "." << name << " " << form;
  }
  for (uint32_t callsMethod : {0u, 1u, 0u, 1u}) {
    EXPECT_EQ(call("Objects", "touchGone", "(Z)I", I(callsMethod)), resultOf(I(-1))) << callsMethod;
    EXPECT_FALSE(exceptionPending());
  }
  std::string gone = code("Objects", "touchGone", "(Z)I");
  EXPECT_NE(gone.find("getstatic "), std::string::npos) << gone;
  EXPECT_NE(gone.find("invokestatic "), std::string::npos) << gone;
}

TEST_F(InterpreterTest, ArraysOfEveryElementType) {
  // 0..9: ints 45, longs 3000000 * 45, bytes 0,100,-56,44,-112,-12,88,-68,32,-124 (sum -108),
  // chars 65535 * 10 - 45, doubles 0,0,1,1,2,2,3,3,4,4 (20), shorts -45, booleans 5, floats 20.
  int64_t acc = 45 + 135000000 - 108 + (655350 - 45) + 20 - 45 + 5 + 20;
  EXPECT_EQ(call("Objects", "arrays", "(I)I", I(10)), static_cast<uint64_t>(acc % 1000000007 + 5 + 30 + 4 + 5 + 2));
  EXPECT_FALSE(exceptionPending());
}

// The array accesses of one site, each run before and after a collection
// that slid the array's body down over the garbage below it, read and
// write the array where it lies at the time.
TEST_F(InterpreterTest, ArrayAccessesFollowTheArrayThatACollectionMoved) {
  heap().hooks.collectGarbage = collectGarbage;
  // a[0] = 7, then 6 read; moved; a[1] = 8, then 7 read; not moved again.
  EXPECT_EQ(call("ixo/test/Natives", "movedArray", "()I"), 64u + 100 * 1 + 1000 * 67 + 7);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(InterpreterTest, ExceptionsAreCaughtInTheirFrameOrAnOuterOne) {
  const std::vector<Case> cases = {
      {"bounds", "(I)I", I(3), I(-1)},      {"bounds", "(I)I", I(-1), I(-1)}, {"bounds", "(I)I", I(2), I(0)},
      {"negative", "(I)I", I(-5), I(-2)},   {"negative", "(I)I", I(4), I(4)}, {"store", "()I", {}, I(1)},
      {"nullField", "()I", {}, I(-3)},      {"divSafe", "(II)I", I(6) + I(0), I(-1)},
      {"outer", "(I)I", I(0), I(55)},       {"outer", "(I)I", I(20), I(55)},
      {"finallyRuns", "()I", {}, I(1121)}, {"skipsMissing", "()I", {}, I(2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("Objects", c.name, c.descriptor, c.args), resultOf(c.expected)) << c.name;
    EXPECT_FALSE(exceptionPending()) << c.name << " " << pendingFailure().className;
    EXPECT_EQ(heap().exceptionInHand, 0u) << "a return ends the handling";
  }
}

// Arrays have no class record: invokevirtual finds java/lang/Object's
// built-in method of the same name and descriptor.
TEST_F(InterpreterTest, ArrayReceiversCallTheBuiltInObjectMethods) {
  call("Objects", "arrayHash", "()I");
  expectPending("java/lang/NoSuchMethodError", "hashCode");
  clearPendingException();
  static MethodRecord* hashCode = nullptr;
  hashCode = method("java/lang/Object", "hashCode", "()I");
  linkerHooks().findObjectMethod = [](ByteView name, ByteView) -> const MethodRecord* {
    return sameText(name, view("hashCode")) ? hashCode : nullptr;
  };
  EXPECT_EQ(call("Objects", "arrayHash", "()I"), 1u);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(InterpreterTest, UncaughtExceptionsLeaveTheInvocationPending) {
  call("Objects", "divide", "(II)I", I(1) + I(0));
  expectPending("java/lang/ArithmeticException", "/ by zero");
  clearPendingException();
  call("Objects", "thrower", "(I)I", I(1));
  expectPending("Oops", "");
  EXPECT_NE(heap().pendingException, 0u) << "the thrown object stays with it";
  clearPendingException();
  call("Objects", "badCast", "()V");
  expectPending("java/lang/ClassCastException", "Rect");
  clearPendingException();
  call("Objects", "badArrayCast", "()V");
  expectPending("java/lang/ClassCastException", "[LRect;");
}

TEST_F(InterpreterTest, EndlessRecursionGrowsTheStackToItsLimitAndIsCaught) {
  EXPECT_EQ(call("Objects", "overflow", "()I"), static_cast<uint32_t>(-7));
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(interpreterState().stack.capacity, kWordStackLimitBytes / 4);
}

// Each direct call runs on the C++ stack of the one that made it; past the
// depth limit a call raises StackOverflowError, which the outer frames may
// catch, and the count of calls under way goes back to zero.
TEST_F(InterpreterTest, NestedDirectCallsStopAtTheDepthLimit) {
  nesting = NestingNative{method("ixo/test/Natives", "down", "(I)I")};
  EXPECT_EQ(call("ixo/test/Natives", "down", "(I)I", I(100)), 100u);
  EXPECT_EQ(nesting.deepest, 100u);
  EXPECT_FALSE(exceptionPending());

  nesting.deepest = 0;
  call("ixo/test/Natives", "down", "(I)I", I(2 * kDirectCallDepthLimit));
  expectPending("java/lang/StackOverflowError", "");
  clearPendingException();
  EXPECT_EQ(nesting.deepest, kDirectCallDepthLimit);
  EXPECT_EQ(call("ixo/test/Natives", "guardedDown", "(I)I", I(2 * kDirectCallDepthLimit)),
            static_cast<uint32_t>(-1));
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(interpreterState().directCallDepth, 0u);
}

TEST_F(InterpreterTest, NativesAreCalledThroughTheirBoundSlot) {
  EXPECT_EQ(call("ixo/test/Natives", "useTwice", "(I)I", I(21)), 43u);
  EXPECT_EQ(call("ixo/test/Natives", "useShifted", "(J)J", L(1LL << 40)), (1ULL << 44) + 1);
  // A native the table lacks binds on its first call; under ixo/ it does
  // nothing.
  EXPECT_EQ(method("ixo/test/Natives", "unbound", "()I")->native, nullptr);
  EXPECT_EQ(call("ixo/test/Natives", "unbound", "()I"), 0u);
  EXPECT_EQ(method("ixo/test/Natives", "unbound", "()I")->native, nativeNoOp);
  EXPECT_FALSE(exceptionPending());
}

// A method that is neither native nor abstract but has no code returns at
// once with zero words of its result kind, whichever call reaches it.
TEST_F(InterpreterTest, MethodsWithoutCodeReturnAtOnce) {
  ClassWriter writer("Empty", "java/lang/Object");
  for (const char* descriptor : {"(I)I", "(J)J", "()V", "()Ljava/lang/Object;"}) writer.addMethod(0x0009, "none", descriptor);
  uint16_t noneInt = writer.raw("\x0A" + classtest::u16(writer.classRef("Empty")) +
                                classtest::u16(writer.raw("\x0C" + classtest::u16(writer.utf8("none")) +
                                                          classtest::u16(writer.utf8("(I)I")))));
  uint16_t noneLong = writer.raw("\x0A" + classtest::u16(writer.classRef("Empty")) +
                                 classtest::u16(writer.raw("\x0C" + classtest::u16(writer.utf8("none")) +
                                                           classtest::u16(writer.utf8("(J)J")))));
  auto code = [&](const std::string& bytes, uint16_t maxStack) {
    return std::vector<std::string>{writer.attribute("Code", writer.codeBody(bytes, {}, {}, maxStack, 0))};
  };
  auto index = [](uint16_t i) { return std::string{static_cast<char>(i >> 8), static_cast<char>(i)}; };
  // 7 + none(5), then 7L + none(5L): the results are 0 and 0L, and the
  // arguments are gone.
  writer.addMethod(0x0009, "callInt", "()I", code("\x10\x07\x08\xB8" + index(noneInt) + "\x60\xAC", 2));
  writer.addMethod(0x0009, "callLong", "()J",
                   code(std::string("\x14") + index(writer.longBits(7)) + "\x14" + index(writer.longBits(5)) + "\xB8" +
                            index(noneLong) + "\x61\xAD",
                        4));
  ASSERT_NE(define("Empty", writer.bytes()), nullptr);
  EXPECT_EQ(call("Empty", "callInt", "()I"), 7u);
  EXPECT_EQ(call("Empty", "callLong", "()J"), 7u);
  EXPECT_EQ(call("Empty", "none", "()V"), 0u);
  EXPECT_FALSE(exceptionPending());
}

// Code javac does not emit: a subroutine called with jsr and left with ret,
// and an undefined opcode (the code check refuses it, so the test lets the
// method pass unchecked).
TEST_F(InterpreterTest, SubroutinesReturnAndUndefinedOpcodesAbandonTheInvocation) {
  ClassWriter writer("Hand", "java/lang/Object");
  // jsr 5; iload_0; ireturn; astore_1; iinc 0 10; ret 1
  writer.addMethod(0x0009, "sub", "(I)I",
                   {writer.attribute("Code", writer.codeBody(std::string("\xA8\x00\x05\x1A\xAC\x4C\x84\x00\x0A\xA9\x01",
                                                                         11)))});
  writer.addMethod(0x0009, "bad", "()I", {writer.attribute("Code", writer.codeBody("\x04\xBA\xAC"))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  EXPECT_EQ(call("Hand", "sub", "(I)I", I(5)), 15u);
  MethodRecord* bad = method("Hand", "bad", "()I");
  bad->codeCheck = CodeCheck::kPassed;
  uint32_t result = 99;
  EXPECT_EQ(interpret(bad->owner, bad, nullptr, 0, &result), InvocationEnd::kAbandoned);
  EXPECT_EQ(result, 99u);
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(interpreterState().stack.depth, 0u);
}

// Superinstructions run both of their instructions; a branch to the second
// runs it alone, and a fault of the second is raised at its own offset.
TEST_F(InterpreterTest, SuperinstructionsRunTheirPairsAndBranchesIntoThemRunTheRest) {
  ClassWriter writer("Hand", "java/lang/Object");
  // n = 0; push a; L3: push b; add; if (n >= 3) return; n++; goto L3
  const std::string loop("\x03\x3D\x1A\x1B\x60\x1C\x06\xA2\x00\x09\x84\x02\x01\xA7\xFF\xF6\xAC", 17);
  writer.addMethod(0x0009, "loop", "(II)I", {writer.attribute("Code", writer.codeBody(loop, {}, {}, 3, 3))});
  // aload_0; iload_1; iaload; ireturn; a handler of the iaload alone: pop; iconst_m1; ireturn
  const std::string at("\x2A\x1B\x2E\xAC\x57\x02\xAC", 7);
  writer.addMethod(0x0009, "at", "([II)I", {writer.attribute("Code", writer.codeBody(at, {{2, 3, 4, 0}}))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  EXPECT_EQ(call("Hand", "loop", "(II)I", I(5) + I(7)), 5u + 4 * 7);
  std::string text = disassemble(method("Hand", "loop", "(II)I")->code, 17);
  EXPECT_NE(text.find("2 load0_load\n3 iload_1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("10 iinc_goto 2 1\n13 goto"), std::string::npos) << text;
  int32_t array = static_cast<int32_t>(newArray(kTypeInt, 2));
  arrayElements<int32_t>(objectBody(static_cast<uint32_t>(array)))[1] = 42;
  const std::vector<Case> cases = {
      {"at", "([II)I", I(array) + I(1), I(42)}, {"at", "([II)I", I(array) + I(2), I(-1)},
      {"at", "([II)I", I(0) + I(0), I(-1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("Hand", c.name, c.descriptor, c.args), resultOf(c.expected)) << c.args[1];
    EXPECT_FALSE(exceptionPending()) << pendingFailure().className;
  }
  EXPECT_NE(disassemble(method("Hand", "at", "([II)I")->code, 7).find("0 load0_load_iaload"), std::string::npos);
}

// The superinstructions over an iload with its local in its operand byte
// and the array load after it: each kind's element comes out as the array
// load alone reads it (sign- or zero-extended, both words of a long or
// double), and a fault is raised at the array load, where a handler of it
// alone catches it. A dload and the arithmetic after it keep the operand
// order, and so does an iload followed by a one-byte load.
TEST_F(InterpreterTest, SuperinstructionsOverALocalOperandRunAsTheirPair) {
  struct Kind {
    const char* name;
    const char* descriptor;
    uint32_t typeCode;
    char load;
    char returns;
    char handlerPush;  // what the handler of the array load returns
    uint64_t element;
    uint64_t read;
    uint64_t handled;
  };
  const Kind kinds[] = {
      {"ints", "(I[I)I", kTypeInt, '\x2E', '\xAC', '\x02', 0xFFFFFFF6u, 0xFFFFFFF6u, 0xFFFFFFFFu},
      {"longs", "(I[J)J", kTypeLong, '\x2F', '\xAD', '\x0A', 0x123456789Au, 0x123456789Au, 1},
      {"floats", "(I[F)F", kTypeFloat, '\x30', '\xAE', '\x0D', std::bit_cast<uint32_t>(1.5f),
       std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(2.0f)},
      {"doubles", "(I[D)D", kTypeDouble, '\x31', '\xAF', '\x0F', std::bit_cast<uint64_t>(-2.25),
       std::bit_cast<uint64_t>(-2.25), std::bit_cast<uint64_t>(1.0)},
      {"objects", "(I[Ljava/lang/Object;)Ljava/lang/Object;", kTypeObject, '\x32', '\xB0', '\x01', 0, 0, 0},
      {"bytes", "(I[B)I", kTypeByte, '\x33', '\xAC', '\x02', 0xFB, 0xFFFFFFFBu, 0xFFFFFFFFu},
      {"booleans", "(I[Z)I", kTypeBoolean, '\x33', '\xAC', '\x02', 1, 1, 0xFFFFFFFFu},
      {"chars", "(I[C)I", kTypeChar, '\x34', '\xAC', '\x02', 0xFFFE, 0xFFFE, 0xFFFFFFFFu},
      {"shorts", "(I[S)I", kTypeShort, '\x35', '\xAC', '\x02', 0xFFFD, 0xFFFFFFFDu, 0xFFFFFFFFu},
  };
  ClassWriter writer("Hand", "java/lang/Object");
  for (const Kind& kind : kinds) {
    // aload_1; iload 0; <load>; <return>; a handler of the load alone: pop; <push>; <return>
    std::string code = std::string("\x2B\x15\x00", 3) + kind.load + kind.returns + '\x57' + kind.handlerPush +
                       kind.returns;
    writer.addMethod(0x0009, kind.name, kind.descriptor,
                     {writer.attribute("Code", writer.codeBody(code, {{3, 4, 5, 0}}))});
  }
  // dload 0; dload 2; <op>; dreturn
  const std::pair<const char*, char> arithmetic[] = {{"dadd", '\x63'}, {"dsub", '\x67'}, {"dmul", '\x6B'}};
  for (const auto& [name, op] : arithmetic) {
    writer.addMethod(0x0009, name, "(DD)D",
                     {writer.attribute("Code", writer.codeBody(std::string("\x18\x00\x18\x02", 4) + op + '\xAF', {}, {}, 4, 4))});
  }
  // iload 1; iload_0; isub; ireturn
  writer.addMethod(0x0009, "isub", "(II)I",
                   {writer.attribute("Code", writer.codeBody(std::string("\x15\x01\x1A\x64\xAC", 5)))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  ClassRecord* object = findClass(view("java/lang/Object"), 0);
  ASSERT_NE(object, nullptr);
  uint32_t other = newArray(kTypeInt, 1);
  for (const Kind& kind : kinds) {
    uint32_t array = kind.typeCode == kTypeObject ? newObjectArray(object, 2) : newArray(kind.typeCode, 2);
    uint64_t element = kind.typeCode == kTypeObject ? other : kind.element;
    uint64_t read = kind.typeCode == kTypeObject ? other : kind.read;
    std::memcpy(arrayElements<uint8_t>(objectBody(array)) + arrayElementBytes(kind.typeCode), &element,
                arrayElementBytes(kind.typeCode));
    EXPECT_EQ(call("Hand", kind.name, kind.descriptor, I(1) + I(static_cast<int32_t>(array))), read) << kind.name;
    for (int32_t index : {2, -1}) {
      EXPECT_EQ(call("Hand", kind.name, kind.descriptor, I(index) + I(static_cast<int32_t>(array))), kind.handled)
          << kind.name << " " << index;
    }
    EXPECT_EQ(call("Hand", kind.name, kind.descriptor, I(0) + I(0)), kind.handled) << kind.name;
    EXPECT_FALSE(exceptionPending()) << pendingFailure().className;
    std::string text = disassemble(method("Hand", kind.name, kind.descriptor)->code, 8);
    EXPECT_NE(text.find("\n1 iload_"), std::string::npos) << text;
  }
  EXPECT_EQ(call("Hand", "isub", "(II)I", I(10) + I(3)), resultOf(I(-7)));
  EXPECT_NE(disassemble(method("Hand", "isub", "(II)I")->code, 5).find("0 load_load 1\n2 iload_0\n"),
            std::string::npos);
  const double expected[] = {7.5 + -2.0, 7.5 - -2.0, 7.5 * -2.0};
  for (size_t i = 0; i < std::size(arithmetic); ++i) {
    const char* name = arithmetic[i].first;
    EXPECT_EQ(call("Hand", name, "(DD)D", D(7.5) + D(-2.0)), resultOf(D(expected[i]))) << name;
    std::string text = disassemble(method("Hand", name, "(DD)D")->code, 6);
    EXPECT_NE(text.find("2 dload_" + std::string(name) + " 2\n4 " + name), std::string::npos) << text;
  }
}

// The superinstructions over an array load with both its operands from
// locals (an aload, or aload_0, and an iload) and over dup2 and a daload:
// each reads the element the loads alone would, raises a fault (null array,
// index out of range) at the array load's own offset, where a handler of
// that load alone catches it, and a branch to an instruction after the
// first runs the rest alone on what the other path pushed.
TEST_F(InterpreterTest, SuperinstructionsOverAnArrayLoadRunAsItsInstructions) {
  struct Form {
    const char* name;
    const char* descriptor;
    std::string code;
    uint16_t load;  // the array load's offset; its handler returns handled
    uint16_t handler;
    uint16_t maxStack;
    uint64_t read;
    uint64_t handled;
    const char* text;
  };
  const uint64_t minusTen = 0xFFFFFFF6u;
  const uint64_t oneDouble = std::bit_cast<uint64_t>(1.0);
  const Form forms[] = {
      // aload 0; iload 1; iaload; ireturn; pop; iconst_m1; ireturn
      {"ints", "([II)I", std::string("\x19\x00\x15\x01\x2E\xAC\x57\x02\xAC", 9), 4, 6, 2, minusTen, 0xFFFFFFFFu,
       "0 aload_iload_iaload 0\n2 iload 1\n4 iaload\n"},
      // aload 0; iload 1; daload; dreturn; pop; dconst_1; dreturn
      {"doubles", "([DI)D", std::string("\x19\x00\x15\x01\x31\xAF\x57\x0F\xAF", 9), 4, 6, 2,
       std::bit_cast<uint64_t>(-2.25), oneDouble, "0 aload_iload_daload 0\n2 iload 1\n4 daload\n"},
      // aload_0; iload 1; iaload; ireturn; pop; iconst_m1; ireturn
      {"ints0", "([II)I", std::string("\x2A\x15\x01\x2E\xAC\x57\x02\xAC", 8), 3, 5, 2, minusTen, 0xFFFFFFFFu,
       "0 aload0_iload_iaload\n1 iload 1\n3 iaload\n"},
      // aload_0; iload_1; dup2; daload; dconst_1; dadd; dastore; aload_0; iload_1; daload; dreturn;
      // pop; dconst_1; dreturn
      {"increment", "([DI)D", std::string("\x2A\x1B\x5C\x31\x0F\x63\x52\x2A\x1B\x31\xAF\x57\x0F\xAF", 14), 3, 11, 6,
       std::bit_cast<uint64_t>(-1.25), oneDouble, "2 dup2_daload\n3 daload\n"},
  };
  ClassWriter writer("Hand", "java/lang/Object");
  for (const Form& form : forms) {
    writer.addMethod(0x0009, form.name, form.descriptor,
                     {writer.attribute("Code", writer.codeBody(form.code, {{form.load, static_cast<uint16_t>(form.load + 1),
                                                                            form.handler, 0}},
                                                               {}, form.maxStack))});
  }
  // iload_2; ifeq L14; aload_0; iload_2; iconst_1; if_icmpeq L16; iconst_0; goto L18;
  // L14: aload 0; L16: iload 1; L18: iaload; ireturn
  const std::string into("\x1C\x99\x00\x0D\x2A\x1C\x04\x9F\x00\x09\x03\xA7\x00\x07\x19\x00\x15\x01\x2E\xAC", 20);
  writer.addMethod(0x0009, "into", "([III)I", {writer.attribute("Code", writer.codeBody(into, {}, {}, 3, 3))});
  // aload_0; iload_1; iload_2; ifne L9; dup2; L7: daload; dreturn; L9: aload_0; iconst_0; goto L7
  const std::string intoDup2("\x2A\x1B\x1C\x9A\x00\x06\x5C\x31\xAF\x2A\x03\xA7\xFF\xFC", 14);
  writer.addMethod(0x0009, "intoDup2", "([DII)D", {writer.attribute("Code", writer.codeBody(intoDup2, {}, {}, 6, 3))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  uint32_t ints = newArray(kTypeInt, 2);
  arrayElements<int32_t>(objectBody(ints))[0] = 5;
  arrayElements<int32_t>(objectBody(ints))[1] = -10;
  for (const Form& form : forms) {
    bool isInts = form.descriptor[2] == 'I';
    uint32_t array = isInts ? ints : newArray(kTypeDouble, 2);
    if (!isInts) {
      double element = -2.25;
      std::memcpy(arrayElements<uint8_t>(objectBody(array)) + 8, &element, 8);
    }
    auto args = [&](uint32_t a, int32_t index) { return I(static_cast<int32_t>(a)) + I(index); };
    EXPECT_EQ(call("Hand", form.name, form.descriptor, args(array, 1)), form.read) << form.name;
    for (int32_t index : {2, -1}) {
      EXPECT_EQ(call("Hand", form.name, form.descriptor, args(array, index)), form.handled) << form.name << index;
    }
    EXPECT_EQ(call("Hand", form.name, form.descriptor, args(0, 0)), form.handled) << form.name;
    EXPECT_FALSE(exceptionPending()) << pendingFailure().className;
    std::string text = disassemble(method("Hand", form.name, form.descriptor)->code, 
                                   static_cast<uint32_t>(form.code.size()));
    EXPECT_NE(text.find(form.text), std::string::npos) << text;
  }
  // The increment stored what it read plus one.
  uint32_t doubles = newArray(kTypeDouble, 2);
  EXPECT_EQ(call("Hand", "increment", "([DI)D", I(static_cast<int32_t>(doubles)) + I(0)), oneDouble);
  EXPECT_EQ(arrayElementAt<double>(objectBody(doubles), 0), 1.0);
  for (int32_t mode : {0, 1, 2}) {
    EXPECT_EQ(call("Hand", "into", "([III)I", I(static_cast<int32_t>(ints)) + I(1) + I(mode)),
              mode == 2 ? 5u : minusTen) << mode;
  }
  std::string text = disassemble(method("Hand", "into", "([III)I")->code, 20);
  EXPECT_NE(text.find("14 aload_iload_iaload 0\n16 iload 1\n18 iaload\n"), std::string::npos) << text;
  uint32_t pair = newArray(kTypeDouble, 2);
  std::memcpy(arrayElements<uint8_t>(objectBody(pair)), "\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\x10\x40", 16);  // 2.0, 4.0
  for (int32_t mode : {0, 1}) {
    EXPECT_EQ(call("Hand", "intoDup2", "([DII)D", I(static_cast<int32_t>(pair)) + I(1) + I(mode)),
              std::bit_cast<uint64_t>(mode == 0 ? 4.0 : 2.0)) << mode;
  }
  text = disassemble(method("Hand", "intoDup2", "([DII)D")->code, 14);
  EXPECT_NE(text.find("6 dup2_daload\n7 daload\n"), std::string::npos) << text;
}

// An iload and the int constant after it push both (the constant as its
// instruction alone would), and so do two loads with their locals in their
// operand bytes, in order.
TEST_F(InterpreterTest, SuperinstructionsOverAnIloadPushWhatTheirPairPushes) {
  const std::pair<std::string, int32_t> constants[] = {
      {"\x02", -1}, {"\x03", 0}, {"\x08", 5}, {std::string("\x10\x80", 2), -128}, {"\x10\x7F", 127}};
  ClassWriter writer("Hand", "java/lang/Object");
  for (size_t i = 0; i < std::size(constants); ++i) {
    // iload 0; <constant>; isub; ireturn
    writer.addMethod(0x0009, ("minus" + std::to_string(i)).c_str(), "(I)I",
                     {writer.attribute("Code", writer.codeBody(std::string("\x15\x00", 2) + constants[i].first + "\x64\xAC"))});
  }
  // iload 1; iload 0; isub; ireturn
  writer.addMethod(0x0009, "isub", "(II)I",
                   {writer.attribute("Code", writer.codeBody(std::string("\x15\x01\x15\x00\x64\xAC", 6)))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  for (size_t i = 0; i < std::size(constants); ++i) {
    std::string name = "minus" + std::to_string(i);
    EXPECT_EQ(call("Hand", name.c_str(), "(I)I", I(1000)), resultOf(I(1000 - constants[i].second))) << name;
    std::string text = disassemble(method("Hand", name.c_str(), "(I)I")->code, 5);
    EXPECT_EQ(text.rfind("0 iload_const 0\n2 ", 0), 0u) << text;
  }
  EXPECT_EQ(call("Hand", "isub", "(II)I", I(10) + I(3)), resultOf(I(-7)));
  EXPECT_NE(disassemble(method("Hand", "isub", "(II)I")->code, 6).find("0 load_load_op 1\n2 iload 0\n"),
            std::string::npos);
}

// lcmp and the branch after it run as one, comparing all 64 bits; a branch
// into the pair runs the branch alone on what the other path pushed.
TEST_F(InterpreterTest, LongComparisonsAndTheirBranchesRunAsOne) {
  const std::pair<const char*, char> branches[] = {{"ifeq", '\x99'}, {"ifne", '\x9A'}, {"iflt", '\x9B'},
                                                   {"ifge", '\x9C'}, {"ifgt", '\x9D'}, {"ifle", '\x9E'}};
  ClassWriter writer("Hand", "java/lang/Object");
  for (const auto& [name, branch] : branches) {
    // lload_0; lload_2; lcmp; <branch> +5; iconst_0; ireturn; iconst_1; ireturn
    std::string code = std::string("\x1E\x20\x94", 3) + branch + std::string("\x00\x05\x03\xAC\x04\xAC", 6);
    writer.addMethod(0x0009, name, "(JJ)I", {writer.attribute("Code", writer.codeBody(code, {}, {}, 4, 4))});
  }
  // iload 4; ifge L10; iload 4; goto L13; L10: lload_0; lload_2; lcmp; L13: ifge +5; iconst_0; ireturn;
  // iconst_1; ireturn
  const std::string into("\x15\x04\x9C\x00\x08\x15\x04\xA7\x00\x06\x1E\x20\x94\x9C\x00\x05\x03\xAC\x04\xAC", 20);
  writer.addMethod(0x0009, "into", "(JJI)I", {writer.attribute("Code", writer.codeBody(into, {}, {}, 4, 5))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  // Pairs whose low words alone, or whose high words as unsigned, would order them otherwise.
  const std::pair<int64_t, int64_t> operands[] = {
      {1, 2}, {2, 2}, {int64_t{1} << 32, 1}, {-1, 1}, {std::numeric_limits<int64_t>::min(), 0}};
  for (const auto& [a, b] : operands) {
    const bool expected[] = {a == b, a != b, a < b, a >= b, a > b, a <= b};
    for (size_t i = 0; i < std::size(branches); ++i) {
      EXPECT_EQ(call("Hand", branches[i].first, "(JJ)I", L(a) + L(b)), expected[i] ? 1u : 0u)
          << branches[i].first << " " << a << " " << b;
    }
    EXPECT_EQ(call("Hand", "into", "(JJI)I", L(a) + L(b) + I(0)), a >= b ? 1u : 0u) << a << " " << b;
    EXPECT_EQ(call("Hand", "into", "(JJI)I", L(a) + L(b) + I(-1)), 0u) << a << " " << b;
  }
  std::string text = disassemble(method("Hand", "into", "(JJI)I")->code, 20);
  EXPECT_NE(text.find("12 lcmp_ifge\n13 ifge 0 5\n"), std::string::npos) << text;
}

// multianewarray and anewarray of an array type whose descriptor names no
// type: no array is made, whatever the code check let through.
TEST_F(InterpreterTest, ArraysOfADescriptorThatNamesNoTypeAreNotMade) {
  ClassWriter writer("Hand", "java/lang/Object");
  // iconst_2; sipush 30000; multianewarray #[[Q 2; areturn
  uint16_t multi = writer.classRef("[[Q");
  writer.addMethod(0x0009, "multi", "()Ljava/lang/Object;",
                   {writer.attribute("Code", writer.codeBody("\x05\x11\x75\x30\xC5" + classtest::u16(multi) +
                                                             "\x02\xB0"))});
  // iconst_2; anewarray #[Q; areturn
  uint16_t single = writer.classRef("[Q");
  writer.addMethod(0x0009, "single", "()Ljava/lang/Object;",
                   {writer.attribute("Code", writer.codeBody("\x05\xBD" + classtest::u16(single) + "\xB0"))});
  ASSERT_NE(define("Hand", writer.bytes()), nullptr);
  for (const char* name : {"multi", "single"}) {
    MethodRecord* made = method("Hand", name, "()Ljava/lang/Object;");
    made->codeCheck = CodeCheck::kPassed;
    uint32_t result = 0;
    interpret(made->owner, made, nullptr, 0, &result);
    expectPending("java/lang/NoClassDefFoundError", "[Q");
    clearPendingException();
  }
}

// A field (tag 9), method (10) or interface-method (11) reference.
uint16_t memberRef(ClassWriter& writer, char tag, const std::string& owner, const std::string& name,
                   const std::string& descriptor) {
  uint16_t nameAndType = writer.raw("\x0C" + classtest::u16(writer.utf8(name)) + classtest::u16(writer.utf8(descriptor)));
  return writer.raw(std::string(1, tag) + classtest::u16(writer.classRef(owner)) + classtest::u16(nameAndType));
}

// Objects of another class where code expects a VA (or a VI), which the
// code check cannot see: the methods take a VA and are called directly
// with whatever object the test chooses. VB's g()J has VA.f()I's dispatch
// index and its reference field VA.x's slot, so without a receiver check
// the call would run g and leave two result words where the caller has
// room for one, and the write would plant an int in a reference slot.
TEST_F(InterpreterTest, ReceiversNotOfTheMethodsOrFieldsClassRaiseIncompatibleClassChange) {
  auto code = [](ClassWriter& writer, const std::string& bytes) {
    return writer.attribute("Code", writer.codeBody(bytes));
  };
  auto defineClass = [&](const std::string& name, const std::string& superName, uint16_t flags,
                         const std::vector<std::string>& interfaces, const std::string& fieldDescriptor,
                         const std::string& method, const std::string& descriptor, const std::string& body) {
    ClassWriter writer(name, superName, flags);
    for (const std::string& implemented : interfaces) writer.addInterface(implemented);
    if (!fieldDescriptor.empty()) writer.addField(0x0001, "x", fieldDescriptor);
    if (body.empty()) {
      writer.addMethod(0x0401, method, descriptor);
    } else {
      writer.addMethod(0x0001, method, descriptor, {code(writer, body)});
    }
    ASSERT_NE(define(name, writer.bytes()), nullptr) << name;
  };
  const std::string object = "java/lang/Object";
  defineClass("VA", object, 0x0021, {}, "I", "f", "()I", "\x10\x07\xAC");
  defineClass("VD", "VA", 0x0021, {}, "", "f", "()I", "\x10\x08\xAC");
  defineClass("VB", object, 0x0021, {}, "Ljava/lang/Object;", "g", "()J", "\x0A\xAD");
  defineClass("VI", object, 0x0601, {}, "", "f", "()I", "");
  defineClass("VE", object, 0x0021, {"VI"}, "", "f", "()I", "\x10\x05\xAC");
  defineClass("VC", object, 0x0021, {}, "", "f", "()I", "\x10\x09\xAC");
  ClassWriter caller("VCaller");
  std::string f = classtest::u16(memberRef(caller, '\x0A', "VA", "f", "()I"));
  std::string x = classtest::u16(memberRef(caller, '\x09', "VA", "x", "I"));
  std::string viaInterface = classtest::u16(memberRef(caller, '\x0B', "VI", "f", "()I"));
  caller.addMethod(0x0009, "virtual", "(LVA;)I", {code(caller, "\x2A\xB6" + f + "\xAC")});
  caller.addMethod(0x0009, "read", "(LVA;)I", {code(caller, "\x2A\xB4" + x + "\xAC")});
  caller.addMethod(0x0009, "write", "(LVA;I)V", {code(caller, "\x2A\x1B\xB5" + x + "\xB1")});
  caller.addMethod(0x0009, "interface", "(LVI;)I",
                   {code(caller, "\x2A\xB9" + viaInterface + std::string("\x01\x00\xAC", 3))});
  ASSERT_NE(define("VCaller", caller.bytes()), nullptr);
  auto instance = [](const char* name) { return static_cast<int32_t>(newInstance(findClass(view(name), 0))); };
  int32_t va = instance("VA");
  int32_t vd = instance("VD");
  int32_t vb = instance("VB");
  objectBody(static_cast<uint32_t>(va))[1] = 3;
  objectBody(static_cast<uint32_t>(vd))[1] = 4;
  const std::vector<Case> fits = {
      {"virtual", "(LVA;)I", I(va), I(7)},     {"virtual", "(LVA;)I", I(vd), I(8)},
      {"read", "(LVA;)I", I(vd), I(4)},
      {"write", "(LVA;I)V", I(va) + I(6), {}}, {"read", "(LVA;)I", I(va), I(6)},
      {"interface", "(LVI;)I", I(instance("VE")), I(5)},
  };
  for (const Case& c : fits) {
    EXPECT_EQ(call("VCaller", c.name, c.descriptor, c.args), c.expected.empty() ? 0 : resultOf(c.expected)) << c.name;
    EXPECT_FALSE(exceptionPending()) << c.name << " " << pendingFailure().className;
  }
  int32_t array = static_cast<int32_t>(newArray(kTypeInt, 1));
  const std::vector<Case> misfits = {
      {"virtual", "(LVA;)I", I(vb), {}},        {"virtual", "(LVA;)I", I(array), {}},
      {"read", "(LVA;)I", I(vb), {}},
      {"write", "(LVA;I)V", I(vb) + I(99), {}}, {"read", "(LVA;)I", I(array), {}},
      {"interface", "(LVI;)I", I(instance("VC")), {}}, {"interface", "(LVI;)I", I(va), {}},
  };
  for (const Case& c : misfits) {
    call("VCaller", c.name, c.descriptor, c.args);
    EXPECT_EQ(pendingFailure().className, "java/lang/IncompatibleClassChangeError") << c.name << " " << c.args[0];
    clearPendingException();
  }
  EXPECT_EQ(objectBody(static_cast<uint32_t>(vb))[1], 0u) << "VB's reference slot is untouched";
}

// Code compiled against an older version of a class may call a method of
// the other kind than it now is: a static method with a receiver word
// before its arguments, an instance method without one, or name an
// interface as a class and a class as an interface. Each such call raises
// java/lang/IncompatibleClassChangeError every time, also after a site of
// the same constant that fits ran and was quickened, and calls nothing.
TEST_F(InterpreterTest, CallsOfAMethodOfTheOtherKindRaiseIncompatibleClassChange) {
  auto code = [](ClassWriter& writer, const std::string& bytes) {
    return writer.attribute("Code", writer.codeBody(bytes));
  };
  ClassWriter face("KFace", "java/lang/Object", 0x0601);
  face.addMethod(0x0401, "shared", "()I");
  ASSERT_NE(define("KFace", face.bytes()), nullptr);
  ClassWriter kinds("KKinds");
  kinds.addInterface("KFace");
  kinds.addMethod(0x0001, "<init>", "()V", {kinds.attribute("Code", kinds.superConstructorBody())});
  kinds.addMethod(0x0001, "own", "()I", {code(kinds, "\x10\x07\xAC")});
  kinds.addMethod(0x0009, "shared", "()I", {code(kinds, "\x10\x09\xAC")});
  ASSERT_NE(define("KKinds", kinds.bytes()), nullptr);
  // A subclass, so that its code may name the superclass's method in
  // invokespecial.
  ClassWriter caller("KCaller", "KKinds");
  std::string own = classtest::u16(memberRef(caller, '\x0A', "KKinds", "own", "()I"));
  std::string shared = classtest::u16(memberRef(caller, '\x0A', "KKinds", "shared", "()I"));
  std::string viaFace = classtest::u16(memberRef(caller, '\x0B', "KFace", "shared", "()I"));
  std::string classAsInterface = classtest::u16(memberRef(caller, '\x0B', "KKinds", "shared", "()I"));
  std::string interfaceAsClass = classtest::u16(memberRef(caller, '\x0A', "KFace", "shared", "()I"));
  const std::string interfaceCall = std::string("\x01\x00\xAC", 3);
  caller.addMethod(0x0009, "virtualOwn", "(LKKinds;)I", {code(caller, "\x2A\xB6" + own + "\xAC")});
  caller.addMethod(0x0009, "staticShared", "()I", {code(caller, "\xB8" + shared + "\xAC")});
  caller.addMethod(0x0009, "staticOwn", "()I", {code(caller, "\xB8" + own + "\xAC")});
  caller.addMethod(0x0009, "virtualShared", "(LKKinds;)I", {code(caller, "\x2A\xB6" + shared + "\xAC")});
  caller.addMethod(0x0009, "specialShared", "(LKCaller;)I", {code(caller, "\x2A\xB7" + shared + "\xAC")});
  caller.addMethod(0x0009, "interfaceShared", "(LKFace;)I", {code(caller, "\x2A\xB9" + viaFace + interfaceCall)});
  caller.addMethod(0x0009, "staticAsInterface", "()I", {code(caller, "\xB8" + classAsInterface + "\xAC")});
  caller.addMethod(0x0009, "virtualOnInterface", "(LKFace;)I",
                   {code(caller, "\x2A\xB6" + interfaceAsClass + "\xAC")});
  ASSERT_NE(define("KCaller", caller.bytes()), nullptr);
  int32_t receiver = static_cast<int32_t>(newInstance(findClass(view("KKinds"), 0)));
  int32_t subclassReceiver = static_cast<int32_t>(newInstance(findClass(view("KCaller"), 0)));
  const std::vector<Case> fits = {{"virtualOwn", "(LKKinds;)I", I(receiver), I(7)}, {"staticShared", "()I", {}, I(9)}};
  const std::vector<Case> misfits = {
      {"staticOwn", "()I", {}, {}},
      {"virtualShared", "(LKKinds;)I", I(receiver), {}},
      {"specialShared", "(LKCaller;)I", I(subclassReceiver), {}},
      {"interfaceShared", "(LKFace;)I", I(receiver), {}},
      {"staticAsInterface", "()I", {}, {}},
      {"virtualOnInterface", "(LKFace;)I", I(receiver), {}},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : fits) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(call("KCaller", c.name, c.descriptor, c.args), resultOf(c.expected)) << c.name;
      EXPECT_FALSE(exceptionPending()) << c.name << " " << pendingFailure().className;
    }
    for (const Case& c : misfits) {
      EXPECT_EQ(call("KCaller", c.name, c.descriptor, c.args), 0u) << c.name;
      EXPECT_EQ(pendingFailure().className, "java/lang/IncompatibleClassChangeError") << c.name << " round " << round;
      clearPendingException();
    }
  }
}

// A field site caches the exact class of the last receiver that passed its
// checks and the field's slot (a static site: the field's storage). A
// receiver of any other class misses the cache and runs the full checks:
// a subclass (then cached in turn), an object of an unrelated class whose
// fields lie in the same words (which only code that the check cannot type
// passes), null and an array, in any order after one another; a cache that
// unloading emptied misses too and is filled again. Each accessor runs
// through the superinstruction over aload_0 and through the quick form
// alone.
TEST_F(InterpreterTest, FieldSitesRunTheFullChecksForEveryReceiverButTheCachedClass) {
  auto code = [](ClassWriter& writer, const std::string& bytes, uint16_t maxStack, uint16_t maxLocals) {
    return std::vector<std::string>{writer.attribute("Code", writer.codeBody(bytes, {}, {}, maxStack, maxLocals))};
  };
  auto defineClass = [&](const std::string& name, const std::string& superName,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
    ClassWriter writer(name, superName);
    for (const auto& [field, type] : fields) writer.addField(0x0001, field, type);
    ASSERT_NE(define(name, writer.bytes()), nullptr) << name;
  };
  defineClass("FA", "java/lang/Object", {{"i", "I"}, {"j", "J"}});
  defineClass("FB", "FA", {{"k", "I"}});
  defineClass("FC", "java/lang/Object", {{"i", "I"}, {"j", "J"}});
  ClassWriter caller("FCaller");
  caller.addField(0x0009, "s", "J");
  std::string i = classtest::u16(memberRef(caller, '\x09', "FA", "i", "I"));
  std::string j = classtest::u16(memberRef(caller, '\x09', "FA", "j", "J"));
  std::string s = classtest::u16(memberRef(caller, '\x09', "FCaller", "s", "J"));
  // aload_0 (or aload_1 after an unused int), getfield or putfield, return.
  caller.addMethod(0x0009, "getI", "(LFA;)I", code(caller, "\x2A\xB4" + i + "\xAC", 1, 1));
  caller.addMethod(0x0009, "readI", "(ILFA;)I", code(caller, "\x2B\xB4" + i + "\xAC", 1, 2));
  caller.addMethod(0x0009, "getJ", "(LFA;)J", code(caller, "\x2A\xB4" + j + "\xAD", 2, 1));
  caller.addMethod(0x0009, "readJ", "(ILFA;)J", code(caller, "\x2B\xB4" + j + "\xAD", 2, 2));
  caller.addMethod(0x0009, "putI", "(LFA;I)V", code(caller, "\x2A\x1B\xB5" + i + "\xB1", 2, 2));
  caller.addMethod(0x0009, "putJ", "(LFA;J)V", code(caller, "\x2A\x1F\xB5" + j + "\xB1", 3, 3));
  caller.addMethod(0x0009, "getS", "()J", code(caller, "\xB2" + s + "\xAD", 2, 0));
  caller.addMethod(0x0009, "putS", "(J)V", code(caller, "\x1E\xB3" + s + "\xB1", 2, 2));
  ASSERT_NE(define("FCaller", caller.bytes()), nullptr);
  auto instance = [](const char* name) { return newInstance(findClass(view(name), 0)); };
  const uint32_t fa = instance("FA");
  const uint32_t fb = instance("FB");
  const uint32_t fc = instance("FC");
  const uint32_t array = newArray(kTypeInt, 3);
  const char* kIncompatible = "java/lang/IncompatibleClassChangeError";
  const std::vector<std::pair<uint32_t, const char*>> receivers = {
      {fa, nullptr}, {fa, nullptr}, {fb, nullptr}, {fa, nullptr}, {fc, kIncompatible},
      {fa, nullptr}, {0, "java/lang/NullPointerException"},    {fa, nullptr}, {array, kIncompatible},
      {fb, nullptr}, {fc, kIncompatible},                       {fb, nullptr}, {fc, kIncompatible},
  };
  auto words = [](uint32_t handle) {
    std::vector<uint32_t> body(4, 0);
    if (handle != 0) std::copy_n(objectBody(handle), 4, body.begin());
    return body;
  };
  auto visitAll = [&](int pass) {
    int32_t value = 1000 * pass;
    for (const auto& [receiver, raises] : receivers) {
      ++value;
      std::string what = std::to_string(pass) + " " + std::to_string(value);
      int64_t wide = value * 10000000000LL;
      std::vector<uint32_t> before = words(receiver);
      const std::vector<std::pair<Case, uint64_t>> accesses = {
          {{"putI", "(LFA;I)V", I(receiver) + I(value), {}}, 0},
          {{"putJ", "(LFA;J)V", I(receiver) + L(wide), {}}, 0},
          {{"getI", "(LFA;)I", I(receiver), {}}, static_cast<uint32_t>(value)},
          {{"readI", "(ILFA;)I", I(7) + I(receiver), {}}, static_cast<uint32_t>(value)},
          {{"getJ", "(LFA;)J", I(receiver), {}}, static_cast<uint64_t>(wide)},
          {{"readJ", "(ILFA;)J", I(7) + I(receiver), {}}, static_cast<uint64_t>(wide)},
      };
      for (const auto& [access, expected] : accesses) {
        uint64_t result = call("FCaller", access.name, access.descriptor, access.args);
        if (raises == nullptr) {
          EXPECT_EQ(result, expected) << access.name << " " << what;
          EXPECT_FALSE(exceptionPending()) << access.name << " " << what;
        } else {
          EXPECT_EQ(pendingFailure().className, raises) << access.name << " " << what;
          clearPendingException();
        }
      }
      if (raises != nullptr) {
        EXPECT_EQ(words(receiver), before) << "nothing was written " << what;
      }
      EXPECT_EQ(call("FCaller", "putS", "(J)V", L(wide)), 0u);
      EXPECT_EQ(call("FCaller", "getS", "()J"), static_cast<uint64_t>(wide)) << what;
    }
  };
  visitAll(1);
  std::string quickened;
  for (auto [name, descriptor] : {std::pair{"getI", "(LFA;)I"}, {"readI", "(ILFA;)I"}, {"getJ", "(LFA;)J"},
                                   {"readJ", "(ILFA;)J"}, {"putI", "(LFA;I)V"}, {"putJ", "(LFA;J)V"},
                                   {"getS", "()J"}, {"putS", "(J)V"}}) {
    MethodRecord* accessor = method("FCaller", name, descriptor);
    ASSERT_NE(accessor, nullptr);
    quickened += disassemble(accessor->code, accessor->codeLength);
    // What unloading leaves when the cached class dies.
    for (uint32_t site = 0; site < accessor->fieldCacheCount; ++site) {
      FieldCache& cache = accessor->fieldCaches[site];
      cache = FieldCache{nullptr, kNoCachedClass, 0, cache.constantIndex};
    }
  }
  for (const char* form : {"aload0_getfield", "getfield_quick", "getfield2_quick", "putfield_quick",
                           "putfield2_quick", "getstatic2_quick", "putstatic2_quick"}) {
    EXPECT_NE(quickened.find(form), std::string::npos) << form << "\n" << quickened;
  }
  visitAll(2);
}

// The machine's own opcodes. javac cannot emit them, so the methods are
// written by hand; 0xFE names a handle, which exists only once the machine
// runs, so each class is written after the objects it names are made.
class OwnOpcodeTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    defineWithFields("java/lang/String", {{"value", "[C"}, {"interned", "I"}});
    for (auto [wrapper, type] : {std::pair{"Integer", "I"}, {"Long", "J"}, {"Double", "D"}, {"Boolean", "Z"}}) {
      defineWithFields(std::string("java/lang/") + wrapper, {{"value", type}});
    }
    // What a packing handle leads to: the object in its field 1 keeps the
    // method descriptor in field 4.
    defineWithFields("PackedCall", {{"method", "LPackedMethod;"}});
    defineWithFields("PackedMethod",
                     {{"record", "I"}, {"owner", "I"}, {"returnType", "C"}, {"descriptor", "Ljava/lang/String;"}});
  }

  void defineWithFields(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields) {
    ClassWriter writer(name);
    for (const auto& [field, type] : fields) writer.addField(0x0002, field, type);
    ASSERT_NE(define(name, writer.bytes()), nullptr) << name;
  }

  uint32_t instance(const char* className) { return newInstance(findClass(view(className), 0)); }
  uint32_t string(const std::string& text) {
    return newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  }

  // A handle of the shape 0xFE follows to the descriptor.
  uint32_t packingHandle(const std::string& descriptor) {
    uint32_t call = instance("PackedCall");
    uint32_t method = instance("PackedMethod");
    objectBody(call)[1] = method;
    objectBody(method)[4] = string(descriptor);
    return call;
  }

  static std::string packing(uint32_t handle) { return "\xFE" + classtest::u32(handle); }

  // Adds a method with the code to the writer.
  static void addMethod(ClassWriter& writer, uint16_t flags, const std::string& name, const std::string& descriptor,
                        const std::string& code, uint16_t maxStack, uint16_t maxLocals) {
    writer.addMethod(flags, name, descriptor, {writer.attribute("Code", writer.codeBody(code, {}, {}, maxStack,
                                                                                        maxLocals))});
  }

  // The object is an instance of the class whose fields from 1 on hold the
  // words.
  void expectBox(uint32_t box, const std::string& className, const std::vector<uint32_t>& words) {
    uint32_t* body = checkedObjectBody(box);
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(isArrayBody(body));
    EXPECT_EQ(classtest::text(bodyClass(body)->name()), className);
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(body[1 + i], words[i]) << className << " field " << i + 1;
  }
};

TEST_F(OwnOpcodeTest, PackingBoxesEachArgumentIntoAnObjectArray) {
  const std::string descriptor = "(IJDLjava/lang/String;Z)[Ljava/lang/Object;";
  uint32_t handle = packingHandle(descriptor);
  ClassWriter writer("Packer");
  // The three words pushed, from the top: the array, the handle, local 0.
  addMethod(writer, 0x0001, "array", descriptor, packing(handle) + "\xB0", 3, 8);
  // The handle and the receiver are returned as objects: the code check
  // refuses them as Object arrays.
  const std::string objectResult = "(IJDLjava/lang/String;Z)Ljava/lang/Object;";
  addMethod(writer, 0x0001, "handle", objectResult, packing(handle) + "\x57\xB0", 3, 8);
  addMethod(writer, 0x0001, "receiver", objectResult, packing(handle) + "\x57\x57\xB0", 3, 8);
  ASSERT_NE(define("Packer", writer.bytes()), nullptr);
  uint32_t receiver = instance("PackedCall");
  uint32_t text = string("text");
  std::vector<uint32_t> args = I(static_cast<int32_t>(receiver)) + I(-42) + L(-5000000000LL) + D(2.5) +
                               I(static_cast<int32_t>(text)) + I(1);
  int32_t roots = heap().nativeRoots.top;

  auto array = static_cast<uint32_t>(call("Packer", "array", descriptor.c_str(), args));
  ASSERT_FALSE(exceptionPending()) << pendingFailure().className;
  uint32_t* body = checkedObjectBody(array);
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(isArrayBody(body));
  EXPECT_EQ(arrayHeader(body)->typeCode, kTypeObject);
  EXPECT_EQ(arrayHeader(body)->element, classWord(findClass(view("java/lang/Object"), 0)));
  ASSERT_EQ(arrayHeader(body)->length, 5);
  const uint32_t* elements = arrayElements<uint32_t>(body);
  expectBox(elements[0], "java/lang/Integer", I(-42));
  expectBox(elements[1], "java/lang/Long", L(-5000000000LL));
  expectBox(elements[2], "java/lang/Double", D(2.5));
  EXPECT_EQ(elements[3], text);
  expectBox(elements[4], "java/lang/Boolean", I(1));
  EXPECT_EQ(heap().nativeRoots.top, roots) << "the array is off the native root stack again";

  EXPECT_EQ(call("Packer", "handle", objectResult.c_str(), args), handle);
  EXPECT_EQ(call("Packer", "receiver", objectResult.c_str(), args), receiver);
  EXPECT_FALSE(exceptionPending());
}

// A handle whose objects or descriptor are not what packing needs raises,
// and so do locals the descriptor wants beyond the frame's.
TEST_F(OwnOpcodeTest, PackingRefusesBadHandlesAndDescriptors) {
  uint32_t wrongField = packingHandle("(I)V");
  objectBody(objectBody(wrongField)[1])[4] = instance("java/lang/Integer");
  const std::vector<std::pair<const char*, uint32_t>> handles = {
      {"null", 0},
      {"notAHandle", 12345},
      {"anArray", newArray(kTypeInt, 4)},
      {"fieldOneAnArray", string("(I)V")},
      {"descriptorNotAString", wrongField},
      {"noClosingParenthesis", packingHandle("(I")},
      {"arrayOfNothing", packingHandle("([)V")},
      {"moreLocalsThanTheFrame", packingHandle("(J)V")},
      // The int argument would be stored in the array as a reference.
      {"otherParameters", packingHandle("(Ljava/lang/Object;)V")},
  };
  ClassWriter writer("BadPacker");
  for (const auto& [name, handle] : handles) addMethod(writer, 0x0001, name, "(I)V", packing(handle) + "\xB1", 3, 2);
  addMethod(writer, 0x0001, "wellFormed", "(I)V", packing(packingHandle("(I)V")) + "\xB1", 3, 2);
  // Float has no class: the array made so far leaves the native root stack.
  addMethod(writer, 0x0001, "missingWrapper", "(IF)V", packing(packingHandle("(IF)V")) + "\xB1", 3, 3);
  ASSERT_NE(define("BadPacker", writer.bytes()), nullptr);
  std::vector<uint32_t> receiver = I(static_cast<int32_t>(instance("PackedCall")));
  int32_t roots = heap().nativeRoots.top;
  call("BadPacker", "wellFormed", "(I)V", receiver + I(7));
  EXPECT_FALSE(exceptionPending()) << pendingFailure().className;
  for (const auto& [name, handle] : handles) {
    SCOPED_TRACE(name);
    call("BadPacker", name, "(I)V", receiver + I(7));
    expectPending("java/lang/IncompatibleClassChangeError", "");
    clearPendingException();
  }
  call("BadPacker", "missingWrapper", "(IF)V", receiver + I(7) + F(1.5f));
  expectPending("java/lang/NoClassDefFoundError", "java/lang/Float");
  EXPECT_EQ(heap().nativeRoots.top, roots);
}

TEST_F(OwnOpcodeTest, UnboxingReturnsTheWrappedValue) {
  ClassWriter writer("Unboxer");
  addMethod(writer, 0x0009, "asInt", "(Ljava/lang/Object;)I", "\x2A\xFF\xAC", 1, 1);
  addMethod(writer, 0x0009, "asLong", "(Ljava/lang/Object;)J", "\x2A\xFF\xAD", 2, 1);
  addMethod(writer, 0x0009, "asObject", "(Ljava/lang/Object;)Ljava/lang/Object;", "\x2A\xFF\xB0", 1, 1);
  ASSERT_NE(define("Unboxer", writer.bytes()), nullptr);
  ClassRecord* integerClass = nullptr;
  ClassRecord* longClass = nullptr;
  uint32_t integer = boxPrimitive(integerClass, view("java/lang/Integer"), I(-7).data());
  uint32_t longBox = boxPrimitive(longClass, view("java/lang/Long"), L(1LL << 40 | 3).data());
  EXPECT_EQ(integerClass, findClass(view("java/lang/Integer"), 0)) << "the class is kept in the cache";

  EXPECT_EQ(call("Unboxer", "asInt", "(Ljava/lang/Object;)I", I(static_cast<int32_t>(integer))),
            static_cast<uint32_t>(-7));
  EXPECT_EQ(call("Unboxer", "asLong", "(Ljava/lang/Object;)J", I(static_cast<int32_t>(longBox))), 1ULL << 40 | 3);
  EXPECT_EQ(call("Unboxer", "asObject", "(Ljava/lang/Object;)Ljava/lang/Object;", I(static_cast<int32_t>(integer))),
            integer);
  EXPECT_FALSE(exceptionPending());

  call("Unboxer", "asInt", "(Ljava/lang/Object;)I", I(0));
  expectPending("java/lang/NullPointerException", "");
  clearPendingException();
  // Long's value takes two fields, Integer has one.
  call("Unboxer", "asLong", "(Ljava/lang/Object;)J", I(static_cast<int32_t>(integer)));
  expectPending("java/lang/IncompatibleClassChangeError", "");
  clearPendingException();
  ClassRecord* floatClass = nullptr;
  EXPECT_EQ(boxPrimitive(floatClass, view("java/lang/Float"), F(1.0f).data()), 0u);
  expectPending("java/lang/NoClassDefFoundError", "java/lang/Float");
  EXPECT_EQ(floatClass, nullptr);
}

TEST(OpcodeTableTest, LengthsAndNamesFollowTheInstructionSet) {
  const uint8_t code[] = {0x10, 0x05, 0xC4, 0x84, 0x00, 0x01, 0xFF, 0xFF, 0xAC, 0xBA};
  EXPECT_EQ(disassemble(code, sizeof code), "0 bipush 5\n2 wide 132 0 1 255 255\n8 ireturn\n9 ?\n");
  EXPECT_EQ(opcodeName(0xBA), nullptr);
  EXPECT_STREQ(opcodeName(0xFF), "unboxreturn");
  EXPECT_EQ(instructionLength(code, 3, 2), 0u) << "cut off";
}

}  // namespace
}  // namespace ixo
