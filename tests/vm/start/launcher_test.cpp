/*
 * Tests for the launcher: how a command line is split into words, how options set start settings,
 * memory sizes and the main class, and how class files, containers and jars named on the command
 * line add settings or embedded command lines. The LauncherTest fixture installs a freshly
 * initialised SystemHost and calls resetLauncher before and after each test, restoring the
 * previous host. This matters because the launcher's results live in shared state reached through
 * startSettings(), commandText(), programArguments() and containers(). Helpers build minimal class
 * files, container images and jars in a scratch directory, so each case controls every byte the
 * launcher reads.
 */
#include "vm/start/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../platform/zip_writer.h"
#include "../../win32/directory_image.h"
#include "../../win32/message_box_recorder.h"
#include "../../win32/registry_scratch.h"
#include "../../win32/scratch_directory.h"
#include "../launcher_reset.h"
#include "platform/console.h"
#include "platform/host.h"
#include "vm/classes/container.h"
#include "win32/service_seams.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

using launchertest::resetLauncher;

std::u16string wide(const std::string& text) { return win32::toUtf16(text); }

// Null becomes "<null>", so a missing string compares as text in EXPECT_EQ and prints readably on
// failure.
std::string narrow(const WCHAR* text) { return text == nullptr ? "<null>" : win32::toUtf8(text); }

std::string narrow(String* text) { return text == nullptr ? "<null>" : narrow(text->wideChars()); }

// Converts each String item of the list to UTF-8 in order, for comparing program arguments and
// native library names with plain vectors.
std::vector<std::string> strings(const RefVector& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.length; ++i) out.push_back(narrow(static_cast<String*>(list.items()[i])));
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  // Creates missing parent directories first, since paths here include subdirectories such as
  // Classes/a/b or app.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ziptest::writeFile(path, bytes);
}

// A container image of entries given in name order; version 1 replaces the
// magic.
std::string containerImage(const DirectoryEntries& entries, int version = 2) {
  std::string image = directoryImage(entries);
  // Only the first four bytes change, so a version-1 image differs from a version-2 one by its
  // magic alone.
  if (version == 1) image.replace(0, 4, "IXO1");
  return image;
}

// A class file's bytes up to the this-class index: magic, version, the
// pool (count and entries as given), the access flags and this-class.
std::string classFile(uint16_t count, const std::string& pool, uint16_t thisClass) {
  std::string bytes = "\xCA\xFE\xBA\xBE";
  bytes += std::string("\0\0\0\x34", 4);
  // The pool count is big-endian and, as in the class file format, one more than the slots used:
  // count 3 means entries 1 and 2.
  bytes += static_cast<char>(count >> 8);
  bytes += static_cast<char>(count & 0xff);
  bytes += pool;
  // Access flags follow the pool, then this-class as a big-endian index; the six zero bytes fill
  // super_class, interfaces_count and fields_count.
  bytes += std::string("\0\x21", 2);
  bytes += static_cast<char>(thisClass >> 8);
  bytes += static_cast<char>(thisClass & 0xff);
  return bytes + std::string(6, '\0');
}

// A CONSTANT_Utf8 entry: tag 1, a big-endian two-byte length, then the bytes.
std::string utf8Entry(const std::string& text) {
  return std::string("\x01", 1) + static_cast<char>(text.size() >> 8) + static_cast<char>(text.size() & 0xff) + text;
}

// A CONSTANT_Class entry: tag 7 and the big-endian index of the Utf8 entry holding its name.
std::string classEntry(uint16_t nameIndex) {
  return std::string("\x07", 1) + static_cast<char>(nameIndex >> 8) + static_cast<char>(nameIndex & 0xff);
}

// A class file of the internal name with a long constant before it, so the
// two-slot rule is used.
std::string classFileNamed(const std::string& name) {
  std::string longEntry = std::string("\x05", 1) + std::string(8, '\1');
  // The long's tag 5 and eight bytes fill slots 1 and 2, so the Utf8 name is slot 3, the class
  // entry slot 4, count 5 is one past the last slot, and this-class 4 names the class entry.
  return classFile(5, longEntry + utf8Entry(name) + classEntry(3), 4);
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the global host and installs a fresh one, so defaults that read the host, such as the
    // working directory used as program directory, come from a known state.
    savedHost_ = systemHost;
    host_ = new SystemHost;
    host_->initDefault(u"");
    systemHost = host_;
    resetLauncher();
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: launcher state first, then the saved host is put back before
    // this test's host is deleted.
    resetLauncher();
    systemHost = savedHost_;
    delete host_;
  }

  // Reads the command line as a top-level launch does.
  bool read(const std::string& commandLine) {
    std::u16string text = wide(commandLine);
    // done_ starts at 1 so the check below proves that readCommandLine clears it.
    done_ = 1;
    // The result says whether the launch goes on; it is false only for the lone resident forms
    // tested below.
    bool going = readCommandLine(text.c_str(), &done_, sizes);
    EXPECT_EQ(done_, 0);
    return going;
  }
  std::string mainClass() const { return narrow(startSettings().mainClassName); }
  std::vector<std::string> arguments() const { return strings(programArguments()); }

  // Receives the heap, class area and native root stack sizes that readCommandLine derives from
  // the options.
  MemorySizes sizes;
  ScratchDirectory scratch;

 private:
  SystemHost* savedHost_ = nullptr;
  SystemHost* host_ = nullptr;
  uint8_t done_ = 0;
};

TEST(LauncherSplitTest, SplitsAtBlanksWithDoubleQuotesOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"  a  b ", {"a", "b"}},
      {"a\"b c", {"a\"b", "c"}},
      {"\"a b\"c d", {"a b", "c", "d"}},
      {"\"\"", {""}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"open to the end", {"open to the end"}},
      {"a\r\nb", {"a"}},
      {"a b\nc", {"a", "b"}},
      {"\ra", {}},
      {"a\tb", {"a\tb"}},
      {"'a b'", {"'a", "b'"}},
      {"a\\\" b", {"a\\\"", "b"}},
  };
  for (const Case& c : cases) {
    std::u16string text = wide(c.text);
    std::u16string before = text;
    // With a null array splitArguments only counts, and counting must leave the text unchanged,
    // since the second call splits the same buffer in place.
    int32_t count = splitArguments(text.data(), nullptr);
    EXPECT_EQ(text, before) << "counting leaves the text: " << c.text;
    // One slot more than the count is allocated; only the first count pointers are read.
    std::vector<WCHAR*> pointers(count + 1);
    ASSERT_EQ(splitArguments(text.data(), pointers.data()), count) << c.text;
    std::vector<std::string> got;
    for (int32_t i = 0; i < count; ++i) got.push_back(narrow(pointers[i]));
    EXPECT_EQ(got, c.arguments) << c.text;
  }
}

TEST_F(LauncherTest, ChoosesTheMainClassAndTheProgramArguments) {
  struct Case {
    std::string commandLine;
    std::string mainClass;
    std::vector<std::string> arguments;
  };
  // Before the main class, a leading -- makes every later word a program argument and Ixo in exact
  // case is skipped, while lower-case ixo becomes the main class. An option that may not stand
  // last, such as -k, -Xmx or a non-ASCII letter, becomes the first program argument instead.
  // After the main class, --, /- and --x are dropped, while -x, /b and a lone - are passed on.
  const Case cases[] = {
      {"", "StartIxo", {}},
      {"   ", "StartIxo", {}},
      {"-Xmx 64m Main a b", "Main", {"a", "b"}},
      // Not exactly Xmx: ignored, and it takes Main as its value.
      {"-Xmx64m Main", "StartIxo", {}},
      {"Main -x y", "Main", {"-x", "y"}},
      {"Main -- -x", "Main", {"-x"}},
      {"Main /- -x", "Main", {"-x"}},
      {"Main --x y", "Main", {"y"}},
      {"-- Main a", "StartIxo", {"Main", "a"}},
      // k may not end the command line: it is the first program argument.
      {"-k", "StartIxo", {"-k"}},
      // Letters beyond ASCII are never allowed last (U+0169 and U+0100).
      {"-\xC5\xA9", "StartIxo", {"-\xC5\xA9"}},
      {"-\xC4\x80", "StartIxo", {"-\xC4\x80"}},
      {"-Xmx", "StartIxo", {"-Xmx"}},
      {"Main -", "Main", {"-"}},
      {"-i", "StartIxo", {}},
      {"-+", "StartIxo", {}},
      {"-z Main", "Main", {}},
      {"-b x Main y", "Main", {"y"}},
      {"-unknown x Main", "Main", {}},
      {"Ixo Main a", "Main", {"a"}},
      {"Main Ixo", "Main", {"Ixo"}},
      {"ixo Main", "ixo", {"Main"}},
      {"\"my app\" \"an argument\"", "my app", {"an argument"}},
      // An absolute path is an option ('t' with a value) here.
      {"/tmp/app/Main", "StartIxo", {"/tmp/app/Main"}},
      {"/tmp/app/Main x", "StartIxo", {}},
      {"Main a /b", "Main", {"a", "/b"}},
      // Value-taking letters that may stand last: the value is missing.
      {"-h", "StartIxo", {}},
      {"-o", "StartIxo", {}},
      {"-O", "StartIxo", {}},
      {"-acommand", "StartIxo", {}},
      // No instance is registered (the test's own registry): the command
      // waits in the registry and the program gets only -servercommand.
      {"-acommand open Main z", "Main", {"-servercommand"}},
      {"-a Main", "Main", {}},
  };
  // The -acommand open row writes its waiting command into this scratch registry, and one registry
  // serves all rows.
  ScratchRegistry registry;
  for (const Case& c : cases) {
    // Each row starts from a reset launcher, so settings from the previous row cannot leak into
    // its checks.
    resetLauncher();
    ASSERT_TRUE(read(c.commandLine)) << c.commandLine;
    EXPECT_EQ(mainClass(), c.mainClass) << c.commandLine;
    EXPECT_EQ(arguments(), c.arguments) << c.commandLine;
    // Every row that goes on marks the program arguments as set, even when the list is empty.
    EXPECT_TRUE(startSettings().programArgumentsSet);
  }
}

TEST_F(LauncherTest, ProfileOptionsSetFlagsAndScreen) {
  struct Case {
    std::string commandLine;
    uint32_t vmFlags;
    uint32_t profileFlags;
    int32_t width;
    int32_t height;
    int32_t barSize;
  };
  // -w and -h act only as a pair, in either order; a lone -w leaves both at 0. A bar size appears
  // only in rows where both come before the profile option, as -p6 -w 640 -h 480 against -w 640 -h
  // 480 -p5 shows. -ax matches nothing and changes nothing. -a -p combines: 0xC01C0B0 | 0x130
  // gives 0xC01C1B0 and 0x48 | 0x20 gives 0x68, while -a's 240 by 240 screen is kept.
  const Case cases[] = {
      {"-a", 0xC01C0B0, 0x48, 240, 240, -1},
      {"-ax", 0, 0, 0, 0, -1},
      {"-s", 0x9C0B0, 0x48, 176, 220, -1},
      {"-s5", 0x9C0B0, 0x48, 240, 320, -1},
      {"-w 420 -h 300 -s6", 0x9C0B0, 0x48, 420, 300, 35},
      {"-w 400 -h 300 -s6", 0x9C0B0, 0x48, 400, 300, -1},
      {"-w 480 -h 300 -a", 0xC01C0B0, 0x48, 480, 300, 52},
      {"-p", 0x130, 0x20, 240, 320, -1},
      {"-p5", 0x101B0, 0x28, 240, 320, -1},
      {"-p6 -w 640 -h 480", 0x101B0, 0x28, 640, 480, -1},
      {"-w 640 -h 480 -p5", 0x101B0, 0x28, 640, 480, 52},
      {"-w 301 -h 300 -p6", 0x101B0, 0x28, 301, 300, 35},
      {"-w 320 -h 240", 0, 0, 320, 240, -1},
      {"-h 240 -w 320", 0, 0, 320, 240, -1},
      {"-w 320", 0, 0, 0, 0, -1},
      // 3000m wraps to a negative width, which is left out.
      {"-w 3000m -h 10", 0, 0, 0, 10, -1},
      // A missing height reads 0 and still applies with the width.
      {"-w 320 -h", 0, 0, 320, 0, -1},
      {"-n770", 0x22000A0, 0, 800, 480, -1},
      {"-n800", 0x22000A0, 0, 800, 480, -1},
      {"-n900", 0x2000A0, 0, 800, 480, -1},
      {"-n", 0x80, 0, 0, 0, -1},
      {"-hpc", 0x20, 0, 640, 480, -1},
      {"-a -p", 0xC01C1B0, 0x68, 240, 240, -1},
      {"-k -m -f -i -r -z -Q Main", 0xC0103A, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    resetLauncher();
    ASSERT_TRUE(read(c.commandLine)) << c.commandLine;
    EXPECT_EQ(startSettings().vmFlags, c.vmFlags) << c.commandLine;
    EXPECT_EQ(startSettings().profileFlags, c.profileFlags) << c.commandLine;
    EXPECT_EQ(startSettings().screenWidth, c.width) << c.commandLine;
    EXPECT_EQ(startSettings().screenHeight, c.height) << c.commandLine;
    EXPECT_EQ(startSettings().systemBarSize, c.barSize) << c.commandLine;
  }
  resetLauncher();
  // pocketProfile is checked once, after -p alone.
  read("-p");
  EXPECT_EQ(startSettings().pocketProfile, 1);
}

TEST_F(LauncherTest, RotationFollowsTheCharacterAfterTheLetter) {
  // Only the character right after R counts: 1 gives 2, 2 gives 3, 9 gives 1, and a missing or
  // other character gives 0.
  const std::pair<std::string, int32_t> cases[] = {{"-R1", 2}, {"-R2", 3}, {"-R9", 1}, {"-R", 0}, {"-R5", 0}};
  for (const auto& [commandLine, rotation] : cases) {
    // Each row starts from 3, so a value left over from the previous row cannot make a wrong row
    // pass.
    startSettings().rotationMode = 3;
    read(commandLine);
    EXPECT_EQ(startSettings().rotationMode, rotation) << commandLine;
  }
}

TEST_F(LauncherTest, SizesTakeMultipliersAndMinimums) {
  struct Case {
    std::string commandLine;
    uint32_t maxHeap;
    int32_t initialHeap;
    int32_t classArea;
    int32_t nativeRootStack;
  };
  // Defaults are 33554432 (32 MB) for the maximum heap, 32000 initial, 500000 class area and 1000
  // native root stack. k and K multiply by 1024, m and M by 1048576, so 64m gives 67108864. A heap
  // value that is too small or unreadable becomes 1024. The unsigned maximum keeps 3000m as
  // 3145728000, but 4096m wraps to 0 and is raised to 1024. An unreadable or too-small -c or -t
  // keeps its default, and a later smaller -c does not lower 1m.
  const Case cases[] = {
      {"", 33554432, 32000, 500000, 1000},
      {"-Xmx 64m", 67108864, 32000, 500000, 1000},
      {"-Xmx 64M", 67108864, 32000, 500000, 1000},
      {"-Xmx 10", 1024, 32000, 500000, 1000},
      // Unsigned: a wrapped size above 2 GB is kept; 4096m wraps to 0.
      {"-Xmx 3000m", 3145728000u, 32000, 500000, 1000},
      {"-Xmx 4096m", 1024, 32000, 500000, 1000},
      {"-Xmx 12x", 1024, 32000, 500000, 1000},
      {"-Xms 10", 33554432, 1024, 500000, 1000},
      {"-Xms 2k", 33554432, 2048, 500000, 1000},
      {"-Xms 2K", 33554432, 2048, 500000, 1000},
      // Signed: the wrapped value is negative, so the minimum applies.
      {"-Xms 3000m", 33554432, 1024, 500000, 1000},
      {"-Xms abc", 33554432, 1024, 500000, 1000},
      {"-Xfoo 5", 33554432, 32000, 500000, 1000},
      {"-c 600000", 33554432, 32000, 600000, 1000},
      {"-c 100", 33554432, 32000, 500000, 1000},
      {"-c 1m -c 600000", 33554432, 32000, 1048576, 1000},
      {"-t 2K", 33554432, 32000, 500000, 2048},
      {"-t x", 33554432, 32000, 500000, 1000},
  };
  for (const Case& c : cases) {
    resetLauncher();
    // sizes is cleared per row, so no row sees a value left by the row before.
    sizes = MemorySizes{};
    ASSERT_TRUE(read(c.commandLine)) << c.commandLine;
    EXPECT_EQ(startSettings().maxHeapBytes, c.maxHeap) << c.commandLine;
    EXPECT_EQ(sizes.initialHeapBytes, c.initialHeap) << c.commandLine;
    EXPECT_EQ(sizes.classAreaBytes, c.classArea) << c.commandLine;
    EXPECT_EQ(sizes.nativeRootStackBytes, c.nativeRootStack) << c.commandLine;
  }
}

TEST_F(LauncherTest, TextOptionsAreKept) {
  // -cp sets the user class path. -dll may repeat, and every name is kept in order. -d sets the
  // program directory and marks it as given.
  read("-cp a.zip;b -l de_DE -dll one -dll two -d /srv/app Main");
  EXPECT_EQ(narrow(startSettings().userClassPath), "a.zip;b");
  EXPECT_EQ(narrow(startSettings().localeName), "de_DE");
  EXPECT_EQ(strings(nativeLibraryNames()), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(narrow(startSettings().programDirectory), "/srv/app");
  EXPECT_EQ(startSettings().directoryOptionGiven, 1);
  EXPECT_EQ(mainClass(), "Main");

  resetLauncher();
  // -classpath is the long form of -cp.
  read("-classpath x -x ignored");
  EXPECT_EQ(narrow(startSettings().userClassPath), "x");
  // Without -d the program directory is the host's working directory and is not marked as given.
  EXPECT_EQ(narrow(startSettings().programDirectory), narrow(systemHost->workingDirectory));
  EXPECT_EQ(startSettings().directoryOptionGiven, 0);
}

TEST_F(LauncherTest, CommandTextStartsAtTheFirstPlainArgument) {
  read("-Xmx 8m Main \"a b\" c");
  // The command text runs from the first plain argument to the end, with the quotes kept as
  // written.
  EXPECT_EQ(narrow(commandText().text()), "Main \"a b\" c");
  // Filled once: a later launch leaves it.
  resetLauncher();
  commandText().appendWide(u"kept", -1);
  read("Other");
  EXPECT_EQ(narrow(commandText().text()), "kept");
  resetLauncher();
  read("-Xmx 8m");
  // With no plain argument on a freshly reset launcher, the text stays empty.
  EXPECT_EQ(narrow(commandText().text()), "");
}

TEST_F(LauncherTest, LoneResidentFormsEndTheLaunch) {
  // A command line that is only -- or a lone - (blanks around it allowed) stops the launch: read
  // returns false, launchedResident is set and neither a main class nor program arguments are
  // chosen.
  for (const char* form : {"--", " - "}) {
    resetLauncher();
    EXPECT_FALSE(read(form)) << form;
    EXPECT_EQ(startSettings().launchedResident, 1) << form;
    EXPECT_EQ(startSettings().mainClassName, nullptr) << form;
    EXPECT_FALSE(startSettings().programArgumentsSet) << form;
  }
  resetLauncher();
  // With a word after --, the launch goes on as an ordinary one and is not resident.
  EXPECT_TRUE(read("-- x"));
  EXPECT_EQ(startSettings().launchedResident, 0);
  uint8_t done = 1;
  // launch handles the lone - the same way, returning 0, clearing done and marking the launch
  // resident.
  EXPECT_EQ(launch(u"-", &done, 0), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(startSettings().launchedResident, 1);
}

TEST_F(LauncherTest, NestedLaunchOnlyReadsItsCommandLine) {
  uint8_t done = 1;
  startSettings().nestedFromLastArgument = 1;
  // With 1 as its last argument, launch only reads the command line and returns 0. Because
  // nestedFromLastArgument is 1, the words after the main class become the program arguments.
  EXPECT_EQ(launch(u"-k Main x", &done, 1), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), std::vector<std::string>{"x"});
  EXPECT_EQ(startSettings().vmFlags, kVmFlagsOptionK);
  // Not from the last argument: the program arguments stay unset.
  resetLauncher();
  // Without nestedFromLastArgument the main class is still taken, but the program arguments are
  // left unset.
  EXPECT_EQ(launch(u"Main x", &done, 1), 0);
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_FALSE(startSettings().programArgumentsSet);
}

TEST(LauncherClassFileTest, FindsTheThisClassName) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
  };
  std::string simple = utf8Entry("a/b/Main") + classEntry(1);
  std::string fiveByteKinds;
  for (char tag : {3, 4, 9, 10, 11, 12}) fiveByteKinds += std::string(1, tag) + std::string(4, '\0');
  // In fiveByteKinds the six four-byte-payload tags fill slots 1 to 6, the name slot 7 and its
  // class entry slot 8, hence count 9 and this-class 8. The plain pool is 14 bytes, so the header,
  // pool and access flags end at byte 26: cutting there leaves no this-class, and cutting at 16
  // breaks the pool. Rows whose this-class names a Utf8 entry, lies past the pool, is 0, or hits
  // the second slot of the eight-byte tag 6 entry all give null. An unknown tag, a class entry
  // naming a class, and a Utf8 length of 0xffff also give null.
  const Case cases[] = {
      {"plain", classFile(3, simple, 2), "a/b/Main"},
      {"long takes two slots", classFileNamed("x/Y"), "x/Y"},
      {"five-byte kinds", classFile(9, fiveByteKinds + utf8Entry("a/b/Main") + classEntry(7), 8), "a/b/Main"},
      {"string kind", classFile(4, simple + std::string("\x08\0\1", 3), 2), "a/b/Main"},
      {"this-class names a Utf8 entry", classFile(3, simple, 1), "<null>"},
      {"this-class out of range", classFile(3, simple, 3), "<null>"},
      {"this-class 0", classFile(3, simple, 0), "<null>"},
      {"this-class is the second slot of a long", classFile(5, std::string("\x06", 1) + std::string(8, '\0') + simple, 2),
       "<null>"},
      {"class names a class", classFile(3, simple.substr(0, 11) + classEntry(2), 2), "<null>"},
      {"unknown tag", classFile(4, std::string("\x0f\0\0\0", 4) + simple, 3), "<null>"},
      {"truncated pool", classFile(3, simple, 2).substr(0, 16), "<null>"},
      {"Utf8 length past the end", classFile(2, std::string("\x01\xff\xff", 3), 1), "<null>"},
      {"no this-class after the pool", classFile(3, simple, 2).substr(0, 26), "<null>"},
      {"shorter than a header", std::string("\xCA\xFE", 2), "<null>"},
  };
  for (const Case& c : cases) {
    String* name =
        classNameFromClassFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(narrow(name), c.name) << c.what;
    // The returned String is released after each row's comparison.
    dropRefOf(name);
  }
}

TEST_F(LauncherTest, ClassRootFromTheFilesPath) {
  struct Case {
    std::string path;
    std::string name;
    std::string classPath;
    std::string directory;
  };
  const Case cases[] = {
      {"/r/a/b/Main.class", "a/b/Main", "/r", "/r"},
      {"/r/A\\B/Main.class", "a/b/Main", "/r", "/r"},
      {"/r/classes/a/b/Main.class", "a/b/Main", "/r/classes", "/r"},
      {"/r/CLASSES/Main.class", "Main", "/r/CLASSES", "/r"},
      {"/r/myclasses/Main.class", "Main", "/r/myclasses", "/r/myclasses"},
      {"/r/x/b/Main.class", "a/b/Main", "<null>", "<null>"},
      {"/r/ab/Main.class", "a/b/Main", "<null>", "<null>"},
      {"/a/b/Main.class", "a/b/Main", "<null>", "<null>"},
      {"Main.class", "Main", "<null>", "<null>"},
      {"/Main.class", "Main", "<null>", "<null>"},
      {"/r/Q.class", "very/long/package/Q", "<null>", "<null>"},
  };
  for (const Case& c : cases) {
    resetLauncher();
    std::u16string path = wide(c.path);
    std::u16string name = wide(c.name);
    classRootFromFile(WideView(path.c_str()), WideView(name.c_str()));
    EXPECT_EQ(narrow(startSettings().userClassPath), c.classPath) << c.path;
    EXPECT_EQ(narrow(startSettings().programDirectory), c.directory) << c.path;
  }
  resetLauncher();
  // An existing user class path gets the new root appended after a semicolon, and with the
  // directory option given the program directory is left unset.
  startSettings().userClassPath = new String("u", -1);
  startSettings().directoryOptionGiven = 1;
  classRootFromFile(u"/r/a/Main.class", u"a/Main");
  EXPECT_EQ(narrow(startSettings().userClassPath), "u;/r");
  EXPECT_EQ(startSettings().programDirectory, nullptr);
}

TEST_F(LauncherTest, ClassFileArgumentNamesTheMainClass) {
  std::string file = scratch.path("Classes/a/b/Main.class");
  writeFile(file, classFileNamed("a/b/Main"));
  // The class file's this-class name becomes the main class and the following words the program
  // arguments; the Classes directory above a/b becomes the class path, and its parent the program
  // directory.
  ASSERT_TRUE(read("-Xmx 8m " + file + " x y"));
  EXPECT_EQ(mainClass(), "a/b/Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(narrow(startSettings().userClassPath), scratch.path("Classes"));
  EXPECT_EQ(narrow(startSettings().programDirectory), scratch.path());

  // A file that cannot be read or walked is skipped.
  resetLauncher();
  std::string broken = scratch.path("Broken.class");
  writeFile(broken, "not a class");
  // Missing.class cannot be opened and Broken.class has no class header, so Main is the first
  // usable plain word and no class path is set.
  read(scratch.path("Missing.class") + " " + broken + " Main z");
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"z"}));
  EXPECT_EQ(startSettings().userClassPath, nullptr);
}

class LauncherContainerTest : public LauncherTest {
 protected:
  // A container file in the scratch directory; answers its path.
  std::string container(const std::string& name, const DirectoryEntries& entries, int version = 2) {
    std::string path = scratch.path(name);
    writeFile(path, containerImage(entries, version));
    return path;
  }
};

TEST_F(LauncherContainerTest, LastContainerArgumentRunsItsCommandLine) {
  // Length 13 keeps the NUL and junk inside the entry; only Main x y before the NUL is used.
  std::string path = container("app/launcher-last.ixo", {{"launcher-last.run", std::string("Main x y\0junk", 13)}});
  // Because the container is the last argument, its embedded line supplies the main class and
  // arguments, and nestedFromLastArgument is set. Its base name is the file name without .ixo, and
  // its folder becomes the program directory.
  ASSERT_TRUE(read("-Xmx 8m " + path));
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(narrow(startSettings().firstContainerPath), path);
  EXPECT_EQ(narrow(startSettings().containerBaseName), "launcher-last");
  EXPECT_EQ(narrow(startSettings().programDirectory), scratch.path("app"));
  EXPECT_EQ(narrow(commandText().text()), path);
  EXPECT_EQ(startSettings().nestedFromLastArgument, 1);
}

TEST_F(LauncherContainerTest, LaterArgumentsReplaceTheEmbeddedOnes) {
  std::string path = container("launcher-mid.IXO", {{"launcher-mid.run", "-k Main x y"}});
  // Words after the container replace its embedded arguments, while its -k still applies;
  // nestedFromLastArgument stays 0 since the container was not last. The upper-case .IXO extension
  // is still recognised.
  ASSERT_TRUE(read(path + " q r"));
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"q", "r"}));
  EXPECT_EQ(startSettings().vmFlags, kVmFlagsOptionK);
  EXPECT_EQ(startSettings().nestedFromLastArgument, 0);
  // A container after the main class is opened, not passed on.
  resetLauncher();
  std::string second = container("launcher-after.ixo", {{"launcher-after.run", "Other"}});
  ASSERT_TRUE(read("Main " + second + " q"));
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"q"}));
  EXPECT_EQ(narrow(startSettings().containerBaseName), "launcher-after");
}

TEST_F(LauncherContainerTest, ContainerOfTheSameBaseNameIsSkipped) {
  std::string path = container("one/launcher-twin.ixo", {{"launcher-twin.run", "Main"}});
  std::string other = container("two/LAUNCHER-TWIN.ixo", {{"launcher-twin-2", "x"}});
  int32_t before = containers().count();
  // The second file's base name equals the first's ignoring case, so it is never opened: the
  // container count grows by one only.
  ASSERT_TRUE(read(path + " " + other));
  EXPECT_EQ(containers().count(), before + 1);
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), std::vector<std::string>{});
}

TEST_F(LauncherContainerTest, ProgramDirectoryComesFromTheContainerUnlessSet) {
  std::string path = container("dir/launcher-dir.ixo", {{"launcher-dir-entry", "x"}});
  // -d given before the container wins over the container's folder.
  ASSERT_TRUE(read("-d /chosen " + path + " Main"));
  EXPECT_EQ(narrow(startSettings().programDirectory), "/chosen");
  EXPECT_EQ(mainClass(), "Main");
}

TEST_F(LauncherContainerTest, MissingContainerIsReportedAndSkipped) {
  MessageBoxRecorder recorder;
  std::string missing = scratch.path("launcher-missing.ixo");
  // A missing container shows one File Not Found box and is skipped; it sets no container path or
  // program directory, and the remaining words are read as usual.
  ASSERT_TRUE(read(missing + " Main a"));
  std::vector<win32::RecordedMessageBox> shown = recorder.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"File Not Found");
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(startSettings().firstContainerPath, nullptr);
  EXPECT_EQ(startSettings().programDirectory, nullptr);
}

TEST_F(LauncherContainerTest, DefaultContainersFollowTheVersionRule) {
  // The same names beside the test program or in the current directory
  // would be found first.
  for (const char* name : {"ixo-application.ixo", "ixo2.ixo", "ixo2-core.ixo", "ixo.ixo", "ixo-core.ixo"}) {
    // Any of these names in the current directory or beside the test binary skips the test instead
    // of letting those files decide the result.
    if (std::filesystem::exists(name) ||
        std::filesystem::exists(std::filesystem::canonical("/proc/self/exe").parent_path() / name)) {
      GTEST_SKIP() << name << " exists beside the tests";
    }
  }
  // A version-1 application container: the version-2 core is not tried.
  container("ixo-application.ixo", {{"launcher-default-app", "a"}}, 1);
  container("ixo2.ixo", {{"launcher-default-2", "b"}});
  container("ixo.ixo", {{"launcher-default-1", "c"}}, 1);
  container("ixo-core.ixo", {{"launcher-default-core", "d"}}, 1);
  // The default names are looked up in the program directory, set here to the scratch directory
  // that holds them.
  startSettings().programDirectory = new String(scratch.wide().c_str(), -1);
  // With the application container at version 1, ixo2.ixo is never opened; ixo.ixo is opened, and
  // after it ixo-core.ixo is left out.
  openDefaultContainers();
  // A container counts as opened when its entry name can be found through containers().
  auto found = [](const char* name) { return containers().find(ByteView(name), nullptr).data != nullptr; };
  EXPECT_TRUE(found("launcher-default-app"));
  EXPECT_FALSE(found("launcher-default-2"));
  EXPECT_TRUE(found("launcher-default-1"));
  EXPECT_FALSE(found("launcher-default-core"));
}

TEST_F(LauncherContainerTest, VersionTwoCoreFallsBackToItsCoreName) {
  for (const char* name : {"ixo-application.ixo", "ixo2.ixo", "ixo2-core.ixo", "ixo.ixo", "ixo-core.ixo"}) {
    if (std::filesystem::exists(name) ||
        std::filesystem::exists(std::filesystem::canonical("/proc/self/exe").parent_path() / name)) {
      GTEST_SKIP() << name << " exists beside the tests";
    }
  }
  // Without an application container the latest version is not 1, so the
  // version-2 names come first; once one opened, the older ones are left.
  container("launcher-v2-arg.ixo", {{"launcher-v2-arg", "x"}});
  container("ixo2-core.ixo", {{"launcher-v2-core", "b"}});
  container("ixo.ixo", {{"launcher-v2-old", "c"}}, 1);
  startSettings().programDirectory = new String(scratch.wide().c_str(), -1);
  // The container is opened directly, not through read, so no application container takes part.
  ASSERT_NE(containers().openContainer(scratch.wide("launcher-v2-arg.ixo").c_str(), false, nullptr), nullptr);
  openDefaultContainers();
  auto found = [](const char* name) { return containers().find(ByteView(name), nullptr).data != nullptr; };
  // No ixo2.ixo exists, so ixo2-core.ixo is opened, and ixo.ixo is then left out.
  EXPECT_TRUE(found("launcher-v2-core"));
  EXPECT_FALSE(found("launcher-v2-old"));
}

class LauncherJarTest : public LauncherTest {
 protected:
  // A jar in the scratch directory with that manifest text and, when
  // given, that embedded command line; answers its path.
  std::string jar(const std::string& name, const std::string& manifest, const std::string* commandLine = nullptr) {
    // The manifest is always the first entry, and the command line, when given, follows it.
    std::vector<ziptest::ZipFileEntry> entries{{"META-INF/MANIFEST.MF", manifest}};
    if (commandLine != nullptr) entries.emplace_back("META-INF/CommandLine.txt", *commandLine, 0);
    std::string path = scratch.path(name);
    writeFile(path, ziptest::buildZip(entries));
    return path;
  }
};

TEST_F(LauncherJarTest, ManifestNamesTheMainClass) {
  struct Case {
    std::string manifest;
    std::string mainClass;  // empty: the manifest names none
  };
  // Main-Class must match exactly in case at the start of a line. Blanks and tabs after the colon
  // are skipped, and the value ends at the next blank or line end, with LF or CR LF line ends both
  // accepted.
  const Case cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class: com.x.Main\r\n", "com.x.Main"},
      {"Manifest-Version: 1.0\nMain-Class:com.x.Main", "com.x.Main"},
      {"\r\n\r\nMain-Class: \t  a.B  trailing\r\n", "a.B"},
      {"Manifest-Version: 1.0\r\nmain-class: a.B\r\n", ""},
      {"Manifest-Version: 1.0\r\nX-Main-Class: a.B\r\n", ""},
      {"Main-Class: a.B", "a.B"},
      // Eleven bytes or fewer are not read.
      {"Main-Class:", ""},
      {"Main-Class:A", "A"},
      // The applet class without an embedded command line is the main class.
      {"Main-Class: ixo.applet.IxoApplet\n", "ixo.applet.IxoApplet"},
  };
  // n numbers each jar so every row reads a file of its own.
  int n = 0;
  for (const Case& c : cases) {
    resetLauncher();
    std::string path = jar("manifest" + std::to_string(n++) + ".jar", c.manifest);
    ASSERT_TRUE(read("-jar " + path + " p")) << c.manifest;
    // Without a main class from the jar, the next argument is the main class.
    EXPECT_EQ(mainClass(), c.mainClass.empty() ? "p" : c.mainClass) << c.manifest;
    EXPECT_EQ(arguments(), c.mainClass.empty() ? std::vector<std::string>{} : std::vector<std::string>{"p"})
        << c.manifest;
  }
}

TEST_F(LauncherJarTest, AppletJarRunsItsEmbeddedCommandLine) {
  std::string commandLine = "-k Main2 p q";
  std::string path = jar("applet.jar", "Main-Class: ixo.applet.IxoApplet\r\n", &commandLine);
  // With an embedded command line, the applet class is not the main class: -k and Main2 come from
  // the embedded line.
  ASSERT_TRUE(read("-jar " + path));
  EXPECT_EQ(mainClass(), "Main2");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(startSettings().vmFlags, kVmFlagsOptionK);

  resetLauncher();
  // Words after the jar replace the embedded arguments, as they do for containers.
  ASSERT_TRUE(read("-jar " + path + " z"));
  EXPECT_EQ(mainClass(), "Main2");
  EXPECT_EQ(arguments(), (std::vector<std::string>{"z"}));
}

TEST_F(LauncherJarTest, JarsNamingThemselvesOrEachOtherAreReadOnce) {
  // self.jar's embedded line names self.jar again; that second reading is skipped, so the trailing
  // -k stands last and becomes a program argument rather than a flag.
  std::string self = "-jar " + scratch.path("self.jar") + " -k";
  jar("self.jar", "Main-Class: ixo.applet.IxoApplet\r\n", &self);
  ASSERT_TRUE(read("-jar " + scratch.path("self.jar")));
  EXPECT_EQ(mainClass(), "StartIxo");
  // -k may not end a command line: it is the first program argument.
  EXPECT_EQ(arguments(), std::vector<std::string>{"-k"});
  EXPECT_EQ(startSettings().vmFlags, 0u);

  resetLauncher();
  std::string toB = "-m -jar " + scratch.path("b.jar");
  // a.jar names b.jar, and b.jar names a.jar through a ./ path. That path spells the file
  // differently, yet it is still recognised as already read, so each flag applies once and Main
  // comes from b's line.
  std::string toA = "-f -jar " + scratch.path("./a.jar") + " Main";
  jar("a.jar", "Main-Class: ixo.applet.IxoApplet\r\n", &toB);
  jar("b.jar", "Main-Class: ixo.applet.IxoApplet\r\n", &toA);
  ASSERT_TRUE(read("-jar " + scratch.path("a.jar")));
  EXPECT_EQ(startSettings().vmFlags, kVmFlagsOptionM | kVmFlagsOptionF);
  EXPECT_EQ(mainClass(), "Main");
}

TEST_F(LauncherJarTest, UnreadableJarChangesNothing) {
  std::string notZip = scratch.path("plain.jar");
  writeFile(notZip, "not a zip at all");
  std::string noManifest = scratch.path("bare.jar");
  writeFile(noManifest, ziptest::buildZip({{"a.txt", "x"}}));
  // A missing file, a file that is not a zip and a zip without a manifest are each skipped, so
  // Main is the first plain word and no arguments follow.
  ASSERT_TRUE(read("-jar " + scratch.path("missing.jar") + " -jar " + notZip + " -jar " + noManifest + " Main"));
  EXPECT_EQ(mainClass(), "Main");
  EXPECT_EQ(arguments(), std::vector<std::string>{});
}

TEST(LauncherConsoleTest, PrintLineEndsTheLine) {
  ::testing::internal::CaptureStdout();
  printLineUtf8("caf\xC3\xA9");
  // printLine writes exactly the view's three bytes, stopping before the NUL, and each call ends
  // its output with a newline.
  printLine(ByteView("two\0ignored", 3, false));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "caf\xC3\xA9\ntwo\n");
}

}  // namespace
}  // namespace ixo
