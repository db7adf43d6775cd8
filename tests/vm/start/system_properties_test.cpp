/*
 * Tests the system-property natives in two ways: directly, through native(), and through a small
 * compiled Java class whose static methods call System.getProperty and System.getenv. The Java
 * class is compiled once per suite. Each test's SetUp installs the property natives and loads the
 * library with that class. Several tests change shared start state, namely commandText,
 * startSettings, systemHost, the launcher and the environment, and each puts it back before
 * returning so later tests see the defaults.
 */
#include "vm/start/system_properties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../natives/bundled_library_fixture.h"
#include "../launcher_reset.h"
#include "platform/host.h"
#include "vm/heap/collector.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/start/launcher.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;

// Compiled once for the suite; call() reaches these methods by name, and getOr is the only one
// taking two strings.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Props.java",
     "package test;\n"
     "public class Props {\n"
     "  static String get(String key) { return System.getProperty(key); }\n"
     "  static String getOr(String key, String otherwise) { return System.getProperty(key, otherwise); }\n"
     "  static String env(String name) { return System.getenv(name); }\n"
     "}\n"},
};

// Stands for the null reference (word 0) both ways: string() maps it to 0 and text() maps 0 back
// to it.
constexpr const char* kNull = "<null>";

class SystemPropertiesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // The class library is given as the boot class path so the sources compile against its System
    // class.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    // natives_ is filled before setUpLibrary runs with the compiled class.
    NativeRows rows = systemPropertyNatives();
    natives_.assign(rows.begin(), rows.end());
    setUpLibrary(*java);
  }

  static uint32_t string(const std::string& text) {
    return text == kNull ? 0 : newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  }
  // Each UTF-16 unit is narrowed to one char, so text outside Latin-1 is not kept; the environment
  // test relies on U+00FC arriving as byte 0xFC.
  static std::string text(uint32_t string) {
    if (string == 0) return kNull;
    WideView view = javaStringView(string);
    return std::string(view.text, view.text + view.length);
  }
  // Each argument is rooted while the others are allocated and during the call, then exactly as
  // many roots are popped.
  std::string call(const char* name, std::vector<std::string> arguments) {
    std::vector<uint32_t> words;
    for (const std::string& argument : arguments) {
      words.push_back(string(argument));
      pushNativeRoot(words.back());
    }
    // The descriptor is chosen by argument count: one string for get and env, two for getOr.
    std::string descriptor = arguments.size() == 1 ? "(Ljava/lang/String;)Ljava/lang/String;"
                                                   : "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
    uint32_t result = callStatic("test/Props", name, descriptor.c_str(), words);
    for (size_t i = 0; i < words.size(); ++i) popNativeRoot();
    return text(result);
  }
  // Unlike call(), the argument is not rooted here.
  std::string nativeText(const std::string& description, const std::string& argument) {
    return text(native(description, {string(argument)}));
  }

  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(SystemPropertiesTest, TheFixedListHoldsTheClassPathTheCommandAndTheWin32Facts) {
  commandText().reset(0);
  // The '|' and '=' inside the command text are copied into vm.commands unchanged, so the expected
  // list contains "Main a|b=c" raw.
  commandText().appendWide(u"Main a|b=c", -1);
  std::string list = nativeText("nativeGetProperties", kNull);
  std::string classPath = text(native("nativeVmClassPath", {string("java.class.path")}));
  EXPECT_EQ(list, "|java.class.path=" + classPath + "|classpath=" + classPath + "|CLASSPATH=" + classPath +
                      "|vm.commands=Main a|b=c|file.separator=\\|path.separator=;|line.separator=\r\n"
                      "|vm.type=ixo|windows.version=win32");
  // No host module and no container argument: neither path is listed.
  EXPECT_EQ(list.find("this.exe.path"), std::string::npos);
  EXPECT_EQ(list.find("this.ixo.path"), std::string::npos);
  commandText().reset(0);
}

TEST_F(SystemPropertiesTest, TheListNamesTheProgramModuleAndTheFirstContainer) {
  SystemHost* saved = systemHost;
  SystemHost host;
  // A default host lets applicationPath report the module path that this.exe.path should carry.
  host.initDefault(u"");
  systemHost = &host;
  startSettings().firstContainerPath = new String(u"app.ixo", -1);
  std::string list = nativeText("nativeGetProperties", kNull);
  TextBuffer modulePath;
  ASSERT_TRUE(host.applicationPath(modulePath, false));
  WideView path = modulePath.view();
  EXPECT_NE(list.find("|this.exe.path=" + std::string(path.text, path.text + path.length) + "|this.ixo.path=app.ixo|"),
            std::string::npos)
      << list;
  EXPECT_EQ(call("get", {"this.ixo.path"}), "app.ixo");
  // The container path and the host are restored so later lists again omit both paths.
  dropRefOf(startSettings().firstContainerPath);
  startSettings().firstContainerPath = nullptr;
  systemHost = saved;
}

TEST_F(SystemPropertiesTest, TheClassPathNativeAnswersOnlyItsKey) {
  String* saved = startSettings().userClassPath;
  startSettings().userClassPath = nullptr;
  // With no user class path the answer is an empty string, not null.
  EXPECT_EQ(nativeText("nativeVmClassPath", "java.class.path"), "");
  startSettings().userClassPath = new String(u"lib.jar;classes", -1);
  EXPECT_EQ(nativeText("nativeVmClassPath", "java.class.path"), "lib.jar;classes");
  EXPECT_EQ(call("get", {"java.class.path"}), "lib.jar;classes");
  // Only the exact key answers: "java.class.pat" and a null key both give null.
  EXPECT_EQ(nativeText("nativeVmClassPath", "java.class.pat"), kNull);
  EXPECT_EQ(nativeText("nativeVmClassPath", kNull), kNull);
  dropRefOf(startSettings().userClassPath);
  startSettings().userClassPath = saved;
}

// The table answers only what start-up set; the handheld options set
// "windows.version", which the fixed list keeps as "win32".
TEST_F(SystemPropertiesTest, WindowsVersionComesFromTheHandheldOptionsOnly) {
  // Before any handheld option the table has no entry, yet the library still answers "win32" from
  // the fixed list.
  EXPECT_EQ(nativeText("nativeGetProperty", "windows.version"), kNull);
  EXPECT_EQ(call("get", {"windows.version"}), "win32");
  SystemHost* saved = systemHost;
  SystemHost host;
  host.initDefault(u"");
  systemHost = &host;
  launchertest::resetLauncher();
  MemorySizes sizes;
  uint8_t done = 1;
  ASSERT_TRUE(readCommandLine(u"-p6 Main", &done, sizes));
  EXPECT_EQ(nativeText("nativeGetProperty", "windows.version"), "mobile 6");
  // A second read overwrites "mobile 6"; the library's get now returns the table value, while the
  // fixed list still says win32.
  ASSERT_TRUE(readCommandLine(u"-p5 Main", &done, sizes));
  EXPECT_EQ(nativeText("nativeGetProperty", "windows.version"), "mobile 5");
  EXPECT_EQ(call("get", {"windows.version"}), "mobile 5");
  EXPECT_NE(nativeText("nativeGetProperties", kNull).find("|windows.version=win32"), std::string::npos);
  launchertest::resetLauncher();
  systemHost = saved;
}

TEST_F(SystemPropertiesTest, TheTableKeepsTheLatestValueAndAnswersNothingForAnEmptyKey) {
  setSystemProperty(u"ixo.test", u"one", -1);
  // The length 3 keeps only "two" of "two|x", and this later value replaces "one".
  setSystemProperty(u"ixo.test", u"two|x", 3);
  setSystemProperty(WideView(), u"ignored", -1);
  EXPECT_EQ(nativeText("nativeGetProperty", "ixo.test"), "two");
  EXPECT_EQ(nativeText("nativeGetProperty", ""), kNull);
  EXPECT_EQ(nativeText("nativeGetProperty", kNull), kNull);
}

// The library's answers: the machine's list and table, with the separators
// this build's platform layer uses for paths and lines.
TEST_F(SystemPropertiesTest, TheLibraryAnswersTheListedKeys) {
  commandText().reset(0);
  // A forged "|vm.type=" inside the commands must not override the real entry: vm.type stays "ixo"
  // while vm.commands keeps the whole text.
  commandText().appendWide(u"Main |vm.type=forged", -1);
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"vm.type", "ixo"},
      {"path.separator", ";"},
      {"file.separator", "/"},
      {"line.separator", "\n"},
      {"vm.commands", "Main |vm.type=forged"},
      {"this.exe.path", kNull},
      {"this.ixo.path", kNull},
      {"user.home", kNull},
  };
  for (const auto& c : cases) EXPECT_EQ(call("get", {c.key}), c.value) << c.key;
  EXPECT_EQ(call("getOr", {"user.home", "none"}), "none");
  EXPECT_EQ(call("getOr", {"vm.type", "none"}), "ixo");
  // A null key raises NullPointerException and an empty key raises IllegalArgumentException; both
  // calls return null.
  EXPECT_EQ(call("get", {kNull}), kNull);
  EXPECT_EQ(raised(), "java/lang/NullPointerException");
  EXPECT_EQ(call("get", {""}), kNull);
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
  commandText().reset(0);
}

TEST_F(SystemPropertiesTest, EnvironmentVariablesAreReadAsUtf8) {
  // The bytes are UTF-8 for U+00FC and U+00DF, which text() turns back into the single bytes 0xFC
  // and 0xDF.
  setenv("IXO_PROPERTY_TEST", "gr\xc3\xbc\xc3\x9f|=", 1);
  setenv("IXO_PROPERTY_EMPTY", "", 1);
  unsetenv("IXO_PROPERTY_UNSET");
  std::string value = call("env", {"IXO_PROPERTY_TEST"});
  EXPECT_EQ(value, std::string("gr\xfc\xdf|="));
  EXPECT_EQ(call("env", {"IXO_PROPERTY_EMPTY"}), "");
  // An unset name, an empty name, a name containing '=' and a null name all give null.
  for (const char* name : {"IXO_PROPERTY_UNSET", "", "IXO_PROPERTY_TEST=x", kNull}) {
    EXPECT_EQ(call("env", {name}), kNull) << name;
  }
  unsetenv("IXO_PROPERTY_TEST");
  unsetenv("IXO_PROPERTY_EMPTY");
}

TEST_F(SystemPropertiesTest, NativesKeepTheirStringsAcrossCollections) {
  installCollector();
  // A collection on every allocation would reclaim any string a native or call() left unrooted, so
  // correct answers show each is kept.
  heap().collectOnEveryAllocation = true;
  setenv("IXO_PROPERTY_TEST", "value", 1);
  EXPECT_EQ(call("env", {"IXO_PROPERTY_TEST"}), "value");
  EXPECT_EQ(call("get", {"vm.type"}), "ixo");
  EXPECT_EQ(call("get", {"path.separator"}), ";");
  heap().collectOnEveryAllocation = false;
  unsetenv("IXO_PROPERTY_TEST");
}

}  // namespace
}  // namespace ixo
