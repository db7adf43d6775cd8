/*
 * Tests the machine's exception support: building Throwable objects with a message and stack-trace
 * text, raising from natives, printing an uncaught exception, the privileged-caller check and the
 * class context. The suite compiles a small core library, a program class and a native-bearing
 * system class once with javac; each test then builds a fresh machine with four native rows and
 * installs the exception hooks. Tests run static methods through interpret and inspect the pending
 * exception that heap() holds.
 */
#include "vm/exec/exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../machine_fixture.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"
#include "vm/start/vm_memory.h"

namespace ixo {
namespace {

using classtest::MachineTest;
using classtest::CompiledJava;
using classtest::view;

// A core library of its own (compiled against nothing else), the program
// whose frames the traces show, and a system class with natives. The line
// numbers of C.java matter: each method keeps its line.
std::vector<std::pair<std::string, std::string>> javaSources() {
  std::vector<std::pair<std::string, std::string>> sources = {
      {"Object.java", "package java.lang; public class Object { public Object() {} }"},
      {"String.java", "package java.lang; public final class String { private char[] value; private int interned; }"},
      {"Throwable.java",
       "package java.lang; public class Throwable { private String message; private String stackTrace;\n"
       "  public Throwable() {} public Throwable(String message) { this.message = message; } }"},
      {"C.java",
       "package a.b;\n"                                                              // 1
       "import ixo.test.Native;\n"                                                   // 2
       "public class C {\n"                                                          // 3
       "  static void fail(String m) {\n"                                            // 4
       "    throw new RuntimeException(m);\n"                                        // 5
       "  }\n"                                                                       // 6
       "  static void middle(String m) { fail(m); }\n"                               // 7
       "  static void top(String m) { middle(m); }\n"                                // 8
       "  static Throwable caught(String m) {\n"                                     // 9
       "    try { top(m); } catch (RuntimeException e) { return e; }\n"              // 10
       "    return null; }\n"                                                        // 11
       "  static void recurse(int n) { if (n == 0) fail(null); recurse(n - 1); }\n"  // 12
       "  static int nativeRaise() { return Native.raise(); }\n"                     // 13
       "  static boolean privileged() { return Native.privileged(); }\n"             // 14
       "  static Object context() { return Native.context(); }\n"                   // 15
       "  static Object securityContext() { return new SecurityManager().getClassContext(); }\n"  // 16
       "}\n"},
      {"Class.java",
       "package java.lang; public final class Class { private int record; private Object loader;\n"
       "  private String name; private String cachedName; }"},
      {"SecurityManager.java",
       "package java.lang; public class SecurityManager { public native Class[] getClassContext();\n"
       "  public Class[] fromSystem() { return getClassContext(); } }"},
      {"Native.java",
       "package ixo.test;\n"
       "public class Native {\n"
       "  public static native int raise();\n"
       "  public static native boolean privileged();\n"
       "  public static native Object context();\n"
       "  public static boolean fromSystem() { return privileged(); }\n"
       "}\n"}};
  for (const char* name : {"Exception", "Error", "RuntimeException", "ArithmeticException", "SecurityException"}) {
    // Names starting with 'E' (Exception, Error) extend Throwable, 'R' (RuntimeException) extends
    // Exception, and the rest (ArithmeticException, SecurityException) extend RuntimeException.
    std::string superName = name[0] == 'E' ? "Throwable" : name[0] == 'R' ? "Exception" : "RuntimeException";
    sources.push_back({std::string(name) + ".java", "package java.lang; public class " + std::string(name) +
                                                        " extends " + superName + " { public " + name +
                                                        "() {} public " + name + "(String m) { super(m); } }"});
  }
  return sources;
}

uint32_t nativeRaise(uint32_t*) {
  // Leaves an ArithmeticException with message "native" pending; the returned 0 is only a
  // placeholder result word.
  raisePending(classlib::name("java/lang/ArithmeticException"), classlib::name("native"));
  return 0;
}
uint32_t nativePrivileged(uint32_t*) { return checkPrivilegedCaller() ? 1 : 0; }
uint32_t nativeContext(uint32_t*) { return classContext(); }

class ExceptionsTest : public MachineTest {
 protected:
  static void SetUpTestSuite() {
    // Built once per suite and shared by every test through the static member; SetUp checks that
    // compilation succeeded.
    java = std::make_unique<CompiledJava>(javaSources(), "-bootclasspath /nonexistent");
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // Stops the test before a machine is built from classes that do not exist.
    ASSERT_TRUE(java->compiled()) << "javac failed";
    // The class path and the native rows are set before setUpMachine builds the machine, and
    // installExceptionHooks runs only after it.
    extraClassPath_ = ";" + java->directory();
    setUpMachine(NativeRows(natives_));
    installExceptionHooks();
  }

  // Runs the static method with the argument words; the first result word.
  uint32_t call(const char* className, const char* name, const char* descriptor, std::vector<uint32_t> args = {}) {
    ClassRecord* owner = findClass(view(className), 0);
    // A missing class or method yields a null method, which is then reported instead of
    // dereferenced.
    const MethodRecord* method = owner == nullptr ? nullptr : findMethod(owner, name, descriptor, nullptr);
    EXPECT_NE(method, nullptr) << className << "." << name;
    // After a failed lookup the test goes on with result 0, so later expectations report their own
    // mismatches.
    if (method == nullptr) return 0;
    uint32_t result = 0;
    // The invocation's end state is ignored; tests check exceptionPending or the result word
    // themselves.
    interpret(owner, const_cast<MethodRecord*>(method), args.data(), static_cast<uint32_t>(args.size()), &result);
    return result;
  }

  static std::string field(uint32_t throwable, uint32_t which) {
    const uint32_t* word = throwableField(throwable, which);
    // Yields a readable marker when throwableField returns null, so the comparison fails without a
    // null dereference.
    return word == nullptr ? "<no field>" : narrowStringCopy(*word);
  }

  static std::string repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
  }

  // The names of the classes of a Class[] (null for a null element).
  static std::vector<std::string> classNames(uint32_t array) {
    std::vector<std::string> names;
    uint32_t* body = checkedObjectBody(array);
    // A non-object or non-array handle gives an empty list.
    if (body == nullptr || !isArrayBody(body)) return names;
    for (int32_t i = 0; i < arrayHeader(body)->length; ++i) {
      // Each element is a Class object handle; one that maps to no class record is shown as
      // "null".
      ClassRecord* record = classOfClassObject(arrayElements<uint32_t>(body)[i]);
      names.push_back(record == nullptr ? "null" : std::string(record->name().text, record->name().length));
    }
    return names;
  }

  static inline std::unique_ptr<CompiledJava> java;
  // The first three rows bind the test natives; the last binds SecurityManager.getClassContext to
  // the library's own native from exceptionNatives(), so the test exercises the real
  // implementation.
  const NativeMethodEntry natives_[4] = {
      {nativeKey("ixo/test/Native", "raise", "()I"), nativeRaise, "()I", kStaticNative},
      {nativeKey("ixo/test/Native", "privileged", "()Z"), nativePrivileged, "()Z", kStaticNative},
      {nativeKey("ixo/test/Native", "context", "()Ljava/lang/Object;"), nativeContext, "()Ljava/lang/Object;",
       kStaticNative},
      {nativeKey("java/lang/SecurityManager", "getClassContext", "()[Ljava/lang/Class;"), exceptionNatives()[1].function,
       "()[Ljava/lang/Class;", kInstanceNative},
  };

 private:
};

TEST_F(ExceptionsTest, AThrowableCaughtThreeFramesUpKeepsTheTraceOfWhereItWasMade) {
  uint32_t message = newStringFromBytes("boom", 4);
  uint32_t caught = call("a/b/C", "caught", "(Ljava/lang/String;)Ljava/lang/Throwable;", {message});
  ASSERT_FALSE(exceptionPending()) << pendingFailure().className;
  EXPECT_EQ(field(caught, kThrowableMessageField), "boom");
  EXPECT_EQ(field(caught, kThrowableTraceField),
            " \tat a.b.C.fail(C.java:5)\n"
            " \tat a.b.C.middle(C.java:7)\n"
            " \tat a.b.C.top(C.java:8)\n"
            " \tat a.b.C.caught(C.java:10)\n");
}

// A raise from native code makes the object with its message String; its
// trace starts at the native's frame.
TEST_F(ExceptionsTest, ANativeRaiseLeavesARealObjectWhoseTraceShowsTheNativeFrame) {
  call("a/b/C", "nativeRaise", "()I");
  expectPending("java/lang/ArithmeticException", "native");
  uint32_t pending = heap().pendingException;
  EXPECT_EQ(field(pending, kThrowableMessageField), "native");
  // The native frame shows "<native method>" in place of a line number.
  EXPECT_EQ(field(pending, kThrowableTraceField),
            " \tat ixo.test.Native.raise(Native.java:<native method>)\n"
            " \tat a.b.C.nativeRaise(C.java:13)\n");
  // The uncaught text is the class name with slashes, ": ", the message, then the trace whose
  // first line loses its leading space, then a blank line.
  EXPECT_EQ(uncaughtExceptionText(pending),
            "java/lang/ArithmeticException: native\n"
            "\tat ixo.test.Native.raise(Native.java:<native method>)\n"
            " \tat a.b.C.nativeRaise(C.java:13)\n\n");
  // Printing consumes the exception: both the pending flag and the stored object are cleared.
  printPendingException();
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(heap().pendingException, 0u);
}

TEST_F(ExceptionsTest, AMessageIsAStringOrNull) {
  call("a/b/C", "top", "(Ljava/lang/String;)V", {newStringFromBytes("text", 4)});
  expectPending("java/lang/RuntimeException", "text");
  // 33 characters: 26 for the class name, 2 for ": ", 4 for "text" and the newline.
  EXPECT_EQ(uncaughtExceptionText(heap().pendingException).substr(0, 33), "java/lang/RuntimeException: text\n");
  clearPendingException();
  // recurse(0) calls fail(null), so the exception carries a null message.
  call("a/b/C", "recurse", "(I)V", {0});
  expectPending("java/lang/RuntimeException", "");
  // The message field holds the null handle 0 rather than an empty String.
  EXPECT_EQ(*throwableField(heap().pendingException, kThrowableMessageField), 0u);
  // 29 characters: a null message prints as nothing after ": ".
  EXPECT_EQ(uncaughtExceptionText(heap().pendingException).substr(0, 29), "java/lang/RuntimeException: \n");
}

// The printed trace keeps 19 lines of a longer one; exactly 19 print whole.
TEST_F(ExceptionsTest, APrintedTraceIsCutAfterNineteenLines) {
  const std::string header = "java/lang/RuntimeException: \n\tat a.b.C.fail(C.java:5)\n";
  const std::string recursion = " \tat a.b.C.recurse(C.java:12)\n";
  // recurse(17) makes 18 recurse frames, which with fail's frame gives exactly 19 lines, all
  // printed, then the closing blank line.
  call("a/b/C", "recurse", "(I)V", {17});
  EXPECT_EQ(uncaughtExceptionText(heap().pendingException), header + repeat(recursion, 18) + "\n");
  clearPendingException();
  // recurse(28) makes 29 recurse frames plus fail's, 30 lines; only fail and 18 recurse lines
  // print, followed by the "(more)" marker.
  call("a/b/C", "recurse", "(I)V", {28});
  EXPECT_EQ(uncaughtExceptionText(heap().pendingException), header + repeat(recursion, 18) + "\t(more)...\n");
}

// The native's own class is a system class: the check must look past it.
TEST_F(ExceptionsTest, OnlySystemCallersPassThePrivilegedCheck) {
  // Here the caller of the native is Native.fromSystem, so the check passes and returns 1.
  EXPECT_EQ(call("ixo/test/Native", "fromSystem", "()Z"), 1u);
  EXPECT_FALSE(exceptionPending());
  // Called from a.b.C, the check fails: the result is 0 and a SecurityException is left pending.
  EXPECT_EQ(call("a/b/C", "privileged", "()Z"), 0u);
  expectPending("java/lang/SecurityException", "Illegal Security method call.");
}

// The context leaves out the native's own frame; the SecurityManager's
// native gives it only to the class library.
TEST_F(ExceptionsTest, TheClassContextListsTheCallersClassesInnermostFirst) {
  uint32_t context = call("a/b/C", "context", "()Ljava/lang/Object;");
  ASSERT_FALSE(exceptionPending()) << pendingFailure().className;
  // Only a/b/C appears: the native's own frame is left out, and C.context is the entry frame.
  EXPECT_EQ(classNames(context), std::vector<std::string>{"a/b/C"});
  // newInstance makes the object without running a constructor, which getClassContext does not
  // need.
  uint32_t manager = newInstance(findClass(view("java/lang/SecurityManager"), 0));
  ASSERT_NE(manager, 0u);
  // The handle is passed as the receiver word of the instance method fromSystem.
  context = call("java/lang/SecurityManager", "fromSystem", "()[Ljava/lang/Class;", {manager});
  ASSERT_FALSE(exceptionPending()) << pendingFailure().className;
  // The library native leaves its own frame out too, so only the calling
  // SecurityManager.fromSystem remains.
  EXPECT_EQ(classNames(context), std::vector<std::string>{"java/lang/SecurityManager"});
  // Reached from a.b.C, the library native refuses: the result is the null handle and a
  // SecurityException is pending.
  EXPECT_EQ(call("a/b/C", "securityContext", "()Ljava/lang/Object;"), 0u);
  expectPending("java/lang/SecurityException", "Illegal Security method call.");
}

}  // namespace
}  // namespace ixo
