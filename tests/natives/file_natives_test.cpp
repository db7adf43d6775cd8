/*
 * Tests the file natives by compiling a small Java class, FileCalls, against the class library and
 * running its static methods inside the VM, so each native is reached with the argument shapes the
 * library itself passes. The compiled classes are shared by the whole suite. Before each test only
 * the file natives are bound, and each test gets its own scratch directory. Helpers build the JVM
 * method descriptor for each call, split 64-bit arguments into two words and read long results
 * back from the native result words in the VM's word order. The tests then compare the answers
 * with what the real file system holds afterwards.
 */
#include "natives/file_natives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../win32/scratch_directory.h"
#include "bundled_library_fixture.h"
#include "platform/file_stream.h"
#include "vm/base/word_orders.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::kClassLibrary;
using classtest::view;

// Calls into the file natives and java.io.File the way the class library
// makes them; each answers a text that the tests compare.
const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"FileCalls.java",
     "package test;\n"
     "import java.io.File;\n"
     "import ixo.io.File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp;\n"
     "import ixo.sys.Wrapper;\n"
     "public class FileCalls {\n"
     "  static final File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp N = File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.FILES;\n"
     "  static long operation(String path, int code, long value, String second) {\n"
     "    return N.fileOperation_wwwwwwwwwwwwwwwwwwxxxxxxxxxxxxxxxxxxxxxxxx(path, code, value, second);\n"
     "  }\n"
     "  static String list(String path, String pattern) {\n"
     "    StringBuilder names = new StringBuilder(\"names:\");\n"
     "    int answer = N.fileList_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyy(path, pattern, 0x80, names);\n"
     "    return small(answer) + \" \" + names;\n"
     "  }\n"
     "  // Numbers as text without the number natives, which these tests do not bind.\n"
     "  static String small(long value) { return value >= 0 && value < 10 ? \"\" + (char) ('0' + value) : \"?\"; }\n"
     "  // The wrapper after the query: its type letter and value.\n"
     "  static String query(String path, int code, Object input, int selector) {\n"
     "    Wrapper answer = new Wrapper(input);\n"
     "    answer.longValue = 77;\n"
     "    N.fileQuery_wwwwwwwwwwwwwwwwxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx(path, code, answer, 0, selector);\n"
     "    if (answer.type == 'I') return \"I\" + small(answer.longValue);\n"
     "    if (answer.object instanceof String[]) return \"roots \" + small(((String[]) answer.object).length);\n"
     "    String type = answer.type == 0 ? \"cleared \" : answer.type + \" \";\n"
     "    return type + answer.object + \" \" + small(answer.longValue);\n"
     "  }\n"
     "  static String compare(Object paths) { return query(\"\", 20, paths, 0); }\n"
     "  static long time(String path, long millis, boolean get) {\n"
     "    return N.fileModifiedTime_xxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyyyyyyyyyyy(path, millis, get);\n"
     "  }\n"
     "  static int attributes(String path) {\n"
     "    return N.fileAttributes_vwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww(path);\n"
     "  }\n"
     "  static String normalize(String path) {\n"
     "    return N.normalizePath_wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwxxxxx(path);\n"
     "  }\n"
     "  // The path forms of java.io.File: path, name, parent, absolute.\n"
     "  static String forms(String parent, String child) {\n"
     "    File file = parent == null ? new File(child) : new File(parent, child);\n"
     "    return file.getPath() + \"|\" + file.getName() + \"|\" + file.getParent() + \"|\" + file.isAbsolute();\n"
     "  }\n"
     "  // A small tree made, queried, listed, renamed and removed through File.\n"
     "  static String tree(String root) throws Exception {\n"
     "    File top = new File(root, \"top\");\n"
     "    File deep = new File(top, \"a/b\");\n"
     "    StringBuilder out = new StringBuilder();\n"
     "    out.append(deep.mkdirs()).append(deep.mkdir()).append(deep.isDirectory());\n"
     "    File data = new File(deep, \"data.txt\");\n"
     "    out.append(data.createNewFile()).append(data.createNewFile()).append(data.isFile());\n"
     "    out.append(' ').append(small(data.length())).append(' ').append(small(new File(top, \"none\").length()));\n"
     "    String[] names = top.list();\n"
     "    out.append(' ').append(small(names.length)).append(names[0]).append(' ').append(data.list() == null);\n"
     "    File moved = new File(top, \"moved.txt\");\n"
     "    out.append(data.renameTo(moved)).append(data.exists()).append(moved.exists());\n"
     "    out.append(' ').append(top.listFiles()[1].getName());\n"
     "    out.append(' ').append(top.delete()).append(moved.delete()).append(moved.delete());\n"
     "    out.append(deep.delete()).append(deep.getParentFile().delete()).append(top.delete()).append(top.exists());\n"
     "    out.append(' ');\n"
     "    try {\n"
     "      out.append(new File(root, \"x/y\").createNewFile());\n"
     "    } catch (java.io.IOException e) {\n"
     "      out.append(\"IOException \").append(e.getMessage());\n"
     "    }\n"
     "    return out.toString();\n"
     "  }\n"
     "}\n"},
};

// Type descriptors spliced into the method descriptors that the helpers below build for each call
// into FileCalls.
constexpr const char* kStringType = "Ljava/lang/String;";
constexpr const char* kObjectType = "Ljava/lang/Object;";

// A Java long takes two argument words: low keeps the bottom 32 bits and high the top 32, so
// (0x1000 << 32) | 0x8000 becomes 0x8000 and 0x1000, and the helpers always pass low before high.
uint32_t low(int64_t value) { return static_cast<uint32_t>(value); }
uint32_t high(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32); }

class FileNativesTest : public classtest::BundledLibraryTest {
 protected:
  // The class library is on the boot class path so that java.io.File and the ixo classes imported
  // by FileCalls resolve when compiling.
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
  }
  // Frees the shared compiled classes after the last test of the suite.
  static void TearDownTestSuite() { java.reset(); }

  // natives_ is replaced, not appended to, so only the file natives are bound; this is why
  // FileCalls turns numbers into text with its own small() instead of the number natives.
  void SetUp() override {
    NativeRows rows = fileNatives();
    natives_.assign(rows.begin(), rows.end());
    setUpLibrary(*java);
  }

  // Thin wrappers that move text between host strings and heap String references.
  static uint32_t string(const std::string& text) { return javaString(text); }
  static std::string text(uint32_t string) { return javaText(string); }
  // Runs a static method of test/FileCalls with the arguments rooted.
  static uint32_t call(const char* name, const std::string& descriptor, std::vector<uint32_t> args) {
    return callRooted("test/FileCalls", name, descriptor, std::move(args));
  }
  // call hands back only the first result word, so a long answer is read here afterwards by
  // joining both result words in the VM's long word order.
  static int64_t resultLong() { return static_cast<int64_t>(joinWords(NativeResult::words, wordOrders().longWord)); }

  // The value is split into two words and second defaults to an empty String rather than null, so
  // every code gets a real second path.
  static int64_t operation(const std::string& path, int32_t code, int64_t value = 0, const std::string& second = "") {
    call("operation", std::string("(") + kStringType + "IJ" + kStringType + ")J",
         {string(path), static_cast<uint32_t>(code), low(value), high(value), string(second)});
    return resultLong();
  }
  // An int answer fits in the single word that call returns, so no result words need joining here.
  static int32_t attributes(const std::string& path) {
    return static_cast<int32_t>(call("attributes", std::string("(") + kStringType + ")I", {string(path)}));
  }
  // An input of 0 passes a null Object to the wrapper; the returned text is whatever
  // FileCalls.query built from the wrapper after the native ran.
  static std::string query(const std::string& path, int32_t code, uint32_t input = 0, int32_t selector = 0) {
    return text(call("query", std::string("(") + kStringType + "I" + kObjectType + "I)" + kStringType,
                     {string(path), static_cast<uint32_t>(code), input, static_cast<uint32_t>(selector)}));
  }
  // With get false the millis are written and with get true they are read; both forms answer a
  // long, as the round-trip test shows.
  static int64_t time(const std::string& path, int64_t millis, bool get) {
    call("time", std::string("(") + kStringType + "JZ)J", {string(path), low(millis), high(millis), get ? 1u : 0u});
    return resultLong();
  }
  // The open native of the native-stream class: the stream peer's id.
  int64_t open(const std::string& path, char mode) {
    // The path String is rooted for the length of the native call and unrooted right after it, so
    // the push and the pop must stay paired.
    uint32_t name = string(path);
    pushNativeRoot(name);
    native("nativeOpenFileStream", {0, name, static_cast<uint32_t>(mode)});
    popNativeRoot();
    return resultLong();
  }
  // A String[] of the texts, rooted by the caller.
  static uint32_t stringArray(const std::vector<uint32_t>& elements, ClassRecord* type) {
    // The elements are written straight into the array body, and the element class is chosen by
    // the caller, so one helper makes both String[] and Object[] arrays.
    uint32_t array = newObjectArray(type, static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) arrayElements<uint32_t>(objectBody(array))[i] = elements[i];
    return array;
  }

  // gtest creates a new fixture object for every test, so each test works in a directory of its
  // own.
  ScratchDirectory scratch;
  // Static inline so that all tests share the classes compiled once in SetUpTestSuite.
  static inline std::unique_ptr<CompiledJava> java;
};

TEST_F(FileNativesTest, AttributesAndOperationsAnswerFromTheFileSystem) {
  scratch.write("file", std::string(100, 'x'));
  scratch.write("locked", "y");
  // Making the file read-only is what lets code 12 answer 0 for it below while the writable file
  // answers 1.
  ASSERT_EQ(chmod(scratch.path("locked").c_str(), 0444), 0);
  std::filesystem::create_directory(scratch.path("dir"));
  // Attributes answer 3 for a directory, 1 for a plain file and 0 for a missing path.
  EXPECT_EQ(attributes(scratch.path("dir")), 3);
  EXPECT_EQ(attributes(scratch.path("file")), 1);
  EXPECT_EQ(attributes(scratch.path("missing")), 0);
  struct Case {
    const char* name;
    int32_t code;
    int64_t answer;
  } cases[] = {
      {"file", 3, 100},   {"missing", 3, -1}, {"file", 12, 1},   {"locked", 12, 0},  {"missing", 12, 0},
      {"file", 7, 0},     {"file", 9, 1234},  {"file", 99, 1234}, {"file", 18, 0},   {"file", 14, 0},
      {"new", 13, 1},     {"new", 13, 0},     {"sub", 5, 1},      {"sub", 5, 1},     {"file", 5, 0},
      {"new", 6, 1},      {"new", 6, 1},      {"sub", 6, 1},
  };
  // Every case is given the value 1234, so codes 9 and 99, which answer the value they were given,
  // show it; codes 13, 5 and 6 are each run twice to show what a repeat answers: 13 then 0, 5
  // still 1, 6 still 1.
  for (const Case& c : cases) {
    EXPECT_EQ(operation(scratch.path(c.name), c.code, 1234), c.answer) << c.name << " " << c.code;
    EXPECT_EQ(raised(), "") << c.name << " " << c.code;
  }
  // Code 6 removed the file that code 13 made, even though its second call on the already removed
  // file still answered 1.
  EXPECT_FALSE(std::filesystem::exists(scratch.path("new")));
  // Code 4 takes its target from the second path and answers 1 when the rename happened.
  EXPECT_EQ(operation(scratch.path("file"), 4, 0, scratch.path("renamed")), 1);
  EXPECT_EQ(attributes(scratch.path("renamed")), 1);
  // An existing target is not replaced.
  scratch.write("other", "");
  EXPECT_EQ(operation(scratch.path("renamed"), 4, 0, scratch.path("other")), 0);
  // The refused rename leaves the source in place under its old name.
  EXPECT_EQ(attributes(scratch.path("renamed")), 1);
}

TEST_F(FileNativesTest, AttributeChangesReportTheBitsThatAreSetAfterwards) {
  scratch.write("file", "z");
  ASSERT_EQ(chmod(scratch.path("file").c_str(), 0444), 0);
  // Hidden set, read-only cleared: of the two only hidden is set now.
  EXPECT_EQ(operation(scratch.path("file"), 16, (int64_t{0x1000} << 32) | 0x8000), 0x1000);
  // Code 14 now answers 1, where the untouched file in the test above answered 0.
  EXPECT_EQ(operation(scratch.path("file"), 14), 1);
  // Code 12 answers 1 again although chmod made the file 0444, since the change above cleared
  // read-only.
  EXPECT_EQ(operation(scratch.path("file"), 12), 1);
  // Of the bits in 0x9000, only 0x1000 is still set after the change above, so code 15 answers
  // 0x1000.
  EXPECT_EQ(operation(scratch.path("file"), 15, 0x9000), 0x1000);
  EXPECT_EQ(operation(scratch.path("file"), 17, 0x1F000), 0xF000);
}

// A missing or empty path String acts on the empty path, never on the path
// of the call before, which the pooled handler kept.
TEST_F(FileNativesTest, AMissingPathActsOnTheEmptyPath) {
  EXPECT_EQ(attributes(scratch.path()), 3);
  // The empty path answers 0 even right after a call on an existing directory, so nothing carries
  // over from that call.
  EXPECT_EQ(attributes(""), 0);
  EXPECT_EQ(attributes(scratch.path()), 3);
  // Word 0 is a null String reference, which must answer like the empty path.
  EXPECT_EQ(static_cast<int32_t>(call("attributes", std::string("(") + kStringType + ")I", {0})), 0);
}

// A path holding a NUL names no file: each native answers as for a missing
// one and leaves alone what the part before the NUL names.
TEST_F(FileNativesTest, APathHoldingANulNamesNoFile) {
  scratch.write("file", std::string(100, 'x'));
  std::filesystem::create_directory(scratch.path("dir"));
  scratch.write("dir/inside", "");
  // Two characters, NUL and 'x', appended to real paths so that the part before the NUL names an
  // existing file or directory.
  const std::string nul("\0x", 2);
  const std::string file = scratch.path("file") + nul;
  const std::string dir = scratch.path("dir") + nul;
  // Neither the file nor the directory is found once the NUL is appended.
  EXPECT_EQ(attributes(file), 0);
  EXPECT_EQ(attributes(dir), 0);
  struct Case {
    std::string path;
    int32_t code;
    int64_t value;
    std::string second;
    int64_t answer;
  } cases[] = {
      {file, 3, 0, "", -1},
      {file, 12, 0, "", 0},
      {file, 14, 0, "", 0},
      {file, 16, int64_t{0x1000} << 32, "", 0},
      {file, 15, 0x9000, "", 0},
      {scratch.path("new") + nul, 13, 0, "", 0},
      {scratch.path("sub") + nul, 5, 0, "", 0},
      {file, 6, 0, "", 0},
      {dir, 6, 0, "", 0},
      {file, 4, 0, scratch.path("moved"), 0},
      {scratch.path("file"), 4, 0, scratch.path("moved") + nul, 0},
  };
  // Each code answers as it would for a missing file, and none of them may leave an exception
  // pending.
  for (const Case& c : cases) {
    EXPECT_EQ(operation(c.path, c.code, c.value, c.second), c.answer) << c.code;
    EXPECT_EQ(raised(), "") << c.code;
  }
  // A directory path holding a NUL lists no names, yet the listing still answers 1.
  EXPECT_EQ(text(call("list", std::string("(") + kStringType + kStringType + ")" + kStringType,
                      {string(dir), string("")})),
            "1 names:");
  // The directory holds "inside", yet a pattern holding a NUL matches nothing.
  EXPECT_EQ(text(call("list", std::string("(") + kStringType + kStringType + ")" + kStringType,
                      {string(scratch.path("dir")), string("*" + nul)})),
            "1 names:");
  // Query 23 answers an int of 0, and query 24 leaves the wrapper cleared, as an unknown query
  // does.
  EXPECT_EQ(query(file, 23), "I0");
  EXPECT_EQ(query(dir, 24), "cleared null 0");
  // Both reading and setting the modified time raise for the NUL path.
  for (bool get : {true, false}) {
    time(file, 0, get);
    expectPending("java/io/IOException", "Cannot get/set modified time.");
    clearPendingException();
  }
  // Every open mode raises for the NUL path, including 'w' and 'a', which would otherwise create
  // or truncate the file.
  for (char mode : {'r', 'w', 'a', 'u'}) {
    open(file, mode);
    expectPending("java/io/IOException", "The filename, directory name, or volume label syntax is incorrect.");
    clearPendingException();
  }
  // Nothing was made, moved, removed, truncated, hidden or touched.
  EXPECT_EQ(attributes(scratch.path("file")), 1);
  EXPECT_EQ(operation(scratch.path("file"), 3), 100);
  EXPECT_EQ(operation(scratch.path("file"), 14), 0);
  EXPECT_NE(time(scratch.path("file"), 0, true), 0);
  EXPECT_EQ(attributes(scratch.path("dir/inside")), 1);
  for (const char* name : {"new", "sub", "moved"}) EXPECT_EQ(attributes(scratch.path(name)), 0) << name;
}

TEST_F(FileNativesTest, ListingJoinsTheNamesWithBars) {
  // Made in the order c, a, b, but the listing below answers them in the order a, b, c.
  for (const char* name : {"c", "a", "b"}) scratch.write(name, "");
  EXPECT_EQ(text(call("list", std::string("(") + kStringType + kStringType + ")" + kStringType,
                      {string(scratch.path()), string("")})),
            "1 names:a|b|c");
  // A missing directory also answers 1, with no names after the prefix.
  EXPECT_EQ(text(call("list", std::string("(") + kStringType + kStringType + ")" + kStringType,
                      {string(scratch.path("none")), string("")})),
            "1 names:");
}

// The names go only into a string builder: a String (which must never
// change), an array or nothing raises before any listing.
TEST_F(FileNativesTest, ListingWritesOnlyIntoAStringBuilder) {
  scratch.write("a", "");
  // The String stays rooted across the whole loop, so that it can be read back afterwards and
  // shown unchanged.
  uint32_t kept = string("kept");
  pushNativeRoot(kept);
  // The targets are a String, a char[4] and null; each one must raise IllegalArgumentException.
  for (uint32_t target : {kept, newArray(kTypeChar, 4), 0u}) {
    pushNativeRoot(target);
    // The arguments are a first word of 0, the path, an empty pattern, a word of 0 and the target.
    native("nativeFileList", {0, string(scratch.path()), string(""), 0, target});
    popNativeRoot();
    EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
  }
  EXPECT_EQ(text(kept), "kept");
  popNativeRoot();
}

TEST_F(FileNativesTest, QueriesLeaveTheirAnswerInTheWrapper) {
  std::string current = std::filesystem::current_path().string();
  // FileCalls.query sets longValue to 77 before the call, so the 0 shown here means the native
  // reset it while it stored the current directory as type L.
  EXPECT_EQ(query("", 25), "L " + current + " 0");
  EXPECT_EQ(query("", 7), "I0");
  EXPECT_EQ(query("", 18), "I1");
  // Query 2 leaves a String[] of one element in the wrapper's object.
  EXPECT_EQ(query("", 2), "roots 1");
  // An unknown query clears the wrapper: no type letter, a null object and longValue back to 0.
  EXPECT_EQ(query("", 99), "cleared null 0");
  // The transformation of a path is not done here: the wrapper is cleared.
  EXPECT_EQ(query("", 21, string("C:/x")), "cleared null 0");
}

TEST_F(FileNativesTest, TheTemporaryDirectoryIsTheFirstOfThreeVariablesThatIsSet) {
  // Whichever of the three variables are set get saved and unset, then restored at the end, so the
  // test starts from none being set.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"temp", "TEMP", "Temp"}) {
    if (const char* value = getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  // With none of the three set, the wrapper is cleared rather than given an empty path.
  EXPECT_EQ(query("", 5), "cleared null 0");
  setenv("TEMP", "/var/tmp/x", 1);
  EXPECT_EQ(query("", 5), "L /var/tmp/x 0");
  // Setting Temp while TEMP is set does not change the answer, so TEMP is looked up before Temp.
  setenv("Temp", "/other", 1);
  EXPECT_EQ(query("", 5), "L /var/tmp/x 0");
  unsetenv("TEMP");
  unsetenv("Temp");
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// The paths that query 20 takes from the wrapper's array are checked.
TEST_F(FileNativesTest, TheComparedPathsMustBeTwoStrings) {
  // The String and Object classes serve as element classes for the arrays that the cases build.
  ClassRecord* stringClass = requireClass(view("java/lang/String"), 0);
  ClassRecord* objectClass = requireClass(view("java/lang/Object"), 0);
  uint32_t a = string("/a");
  pushNativeRoot(a);
  // A plain Object, rooted like the String, used as a non-String element.
  uint32_t other = newInstance(objectClass);
  pushNativeRoot(other);
  struct Case {
    std::vector<uint32_t> elements;
    ClassRecord* type;
    const char* raised;
  } cases[] = {
      {{a, a}, stringClass, ""},
      {{a, 0}, stringClass, "java/lang/NullPointerException"},
      {{0, a}, objectClass, "java/lang/NullPointerException"},
      {{a, other}, objectClass, "java/lang/IllegalArgumentException"},
      {{a}, stringClass, "java/lang/IllegalArgumentException"},
  };
  const std::string descriptor = std::string("(") + kObjectType + ")" + kStringType;
  // Two String elements pass; a null in either place raises NullPointerException; a non-String
  // element or a single element raises IllegalArgumentException.
  for (const Case& c : cases) {
    uint32_t paths = stringArray(c.elements, c.type);
    call("compare", descriptor, {paths});
    EXPECT_EQ(raised(), c.raised) << c.elements.size();
  }
  // An int[] is not an array of paths at all and is refused the same way.
  uint32_t ints = newArray(kTypeInt, 2);
  call("compare", descriptor, {ints});
  EXPECT_EQ(raised(), "java/lang/IllegalArgumentException");
  // Two equal paths compare as an int of 0.
  EXPECT_EQ(text(call("compare", descriptor, {stringArray({a, a}, stringClass)})), "I0");
  popNativeRoot();
  popNativeRoot();
}

TEST_F(FileNativesTest, ModifiedTimesRoundTripAndMissingFilesRaise) {
  scratch.write("file", "t");
  // A value with a non-zero millisecond part, so the round trip shows that milliseconds are kept.
  const int64_t millis = 1500000000123;
  // Setting answers the time that was set, and reading it back below gives the same value.
  EXPECT_EQ(time(scratch.path("file"), millis, false), millis);
  EXPECT_EQ(time(scratch.path("file"), 0, true), millis);
  // Reading the time of a missing file raises and leaves no answer to check.
  time(scratch.path("missing"), 0, true);
  expectPending("java/io/IOException", "Cannot get/set modified time.");
  clearPendingException();
}

TEST_F(FileNativesTest, OpeningPositionsTheStreamByMode) {
  scratch.write("file", std::string(100, 'x'));
  struct Case {
    char mode;
    int64_t length;
    int64_t position;
  } cases[] = {{'a', 100, 100}, {'r', 100, 0}, {'u', 100, 0}, {'w', 0, 0}};
  for (const Case& c : cases) {
    auto id = static_cast<uint32_t>(open(scratch.path("file"), c.mode));
    EXPECT_EQ(raised(), "") << c.mode;
    // The native answers a peer id; the stream behind it is looked up in the peer table by that id
    // and kind.
    auto* stream = peerTable().findAs<FileStream>(id, PeerKind::kStream);
    ASSERT_NE(stream, nullptr) << c.mode;
    EXPECT_EQ(stream->position(), c.position) << c.mode;
    EXPECT_EQ(stream->length(), c.length) << c.mode;
    // Each stream is closed and its peer released before the next mode opens the same file again.
    stream->closeOnce();
    peerTable().release(id, PeerKind::kStream);
  }
  // Opening a missing file for reading raises instead of creating it.
  open(scratch.path("missing"), 'r');
  expectPending("java/io/IOException", "The system cannot find the file specified.");
  clearPendingException();
}

TEST_F(FileNativesTest, PathsAreNormalisedAndJoinedAsTheJdkDoes) {
  const std::string descriptor = std::string("(") + kStringType + kStringType + ")" + kStringType;
  struct Case {
    const char* parent;
    const char* child;
    const char* forms;
  } cases[] = {
      {nullptr, "a//b/", "a/b|b|a|false"},
      {nullptr, "/", "/||null|true"},
      {nullptr, "/top", "/top|top|/|true"},
      {nullptr, "", "||null|false"},
      {nullptr, "name", "name|name|null|false"},
      {"/x/", "y", "/x/y|y|/x|true"},
      {"", "y", "/y|y|/|true"},
      {"/", "/y", "/y|y|/|true"},
      {"a", "", "a|a|null|false"},
  };
  for (const Case& c : cases) {
    // A parent of 0 passes null, so File(child) is used instead of File(parent, child).
    uint32_t parent = c.parent == nullptr ? 0 : string(c.parent);
    EXPECT_EQ(text(call("forms", descriptor, {parent, string(c.child)})), c.forms) << c.child;
  }
  const std::string normalize = std::string("(") + kStringType + ")" + kStringType;
  // A trailing backslash is removed like a trailing slash.
  EXPECT_EQ(text(call("normalize", normalize, {string("dir\\")})), "dir");
  // A null path normalises to the text "<null>", not to a null String.
  EXPECT_EQ(text(call("normalize", normalize, {0})), "<null>");
}

TEST_F(FileNativesTest, AFileTreeIsMadeListedRenamedAndRemoved) {
  // The answer reads: mkdirs true and then mkdir false; both files created once; the length 0; one
  // entry named a; a null listing of a file; the rename; moved.txt listed second; the refused
  // delete of the non-empty top; then the cleanup; and finally the IOException for a file inside a
  // missing directory.
  std::string answer = text(call("tree", std::string("(") + kStringType + ")" + kStringType, {string(scratch.path())}));
  EXPECT_EQ(raised(), "");
  EXPECT_EQ(answer,
            "truefalsetruetruefalsetrue 0 0 1a truetruefalsetrue moved.txt falsetruefalsetruetruetruefalse"
            " IOException No such file or directory");
  // The Java code removed everything it made, so the scratch directory has no top left.
  EXPECT_FALSE(std::filesystem::exists(scratch.path("top")));
}

}  // namespace
}  // namespace ixo
