/*
 * Tests the native table tool against the key formula: a native's key puts the low 16 bits of its
 * class name's hash in the high half and the low 16 bits of the sum of its method and descriptor
 * hashes in the low half. Rows are tab-separated lines that the tool parses, fills in where a key,
 * class or method is given as "-" or as a stem ending in '*', checks for faults, and writes back
 * unchanged apart from those fills. The file-based fixture reads tools/natives.tsv once and checks
 * every shipped key; the other tests build small tables from rows, including generated Java
 * declarations and their insertion into a class source.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/native_table.h"
#include "vm/classes/class_record.h"

namespace ixo::tools {
namespace {

// The key formula written out with the machine's hash, independently of
// the tool's own nativeKey.
uint32_t hashText(const std::string& text) { return hashName(text.data(), static_cast<int32_t>(text.size())); }
// Shifting the 32-bit class hash left by 16 drops its high half, so only the low 16 bits of the
// class hash reach the key, matching the & 0xffff used in the tests below.
uint32_t keyOf(const std::string& className, const std::string& method, const std::string& descriptor) {
  return (hashText(className) << 16) | ((hashText(method) + hashText(descriptor)) & 0xffff);
}

// Records a failure when parsing is refused, but still returns the table so that the test can go
// on.
NativeTable parsed(const std::string& text) {
  NativeTable table;
  std::string error;
  EXPECT_TRUE(parseNativeTable(text, table, error)) << error;
  return table;
}

// Completes the table, expecting success.
NativeTable completed(const std::string& text) {
  NativeTable table = parsed(text);
  std::string error;
  EXPECT_TRUE(completeNativeTable(table, error)) << error;
  return table;
}

// The columns are key, class, description, descriptor, static or instance, then method name, so
// the method comes last even though it is the fifth parameter. A "-" marks a column left for
// completion to fill.
std::string row(const std::string& key, const std::string& className, const std::string& description,
                const std::string& descriptor, const std::string& method, const std::string& isStatic = "static") {
  return key + "\t" + className + "\t" + description + "\t" + descriptor + "\t" + isStatic + "\t" + method + "\n";
}

// Eight lower-case digits after 0x, which is the only key form the parser accepts; eleven bytes
// leave room for the terminating NUL.
std::string hex(uint32_t key) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", key);
  return text;
}

class NativeTableFileTest : public ::testing::Test {
 protected:
  // Reads the shipped table once for the whole suite; a parse failure stops setup, and every test
  // here reads table_ without changing it.
  static void SetUpTestSuite() {
    std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    ASSERT_TRUE(parseNativeTable(text.str(), table_, error)) << error;
  }
  static NativeTable table_;
};
NativeTable NativeTableFileTest::table_;

TEST_F(NativeTableFileTest, EveryKeyRecomputesFromItsNames) {
  // The machine's table: entry 0 (key 0) and 400 distinct keys.
  ASSERT_EQ(table_.rows.size(), 401u);
  std::set<uint32_t> keys;
  for (const NativeRow& native : table_.rows) {
    SCOPED_TRACE("line " + std::to_string(native.line));
    ASSERT_TRUE(native.complete());
    EXPECT_EQ(keyOf(native.className, native.methodName, native.descriptor), native.key);
    // insert returns false for a key already seen, so each key must appear only once in the table.
    EXPECT_TRUE(keys.insert(native.key).second);
  }
  EXPECT_EQ(keys.count(0), 1u);
  // An empty report means that check found no fault in any row.
  EXPECT_EQ(checkNativeTable(table_), "");
}

TEST_F(NativeTableFileTest, NamedIxoClassesTakeTheirOwnHashAsClassHalf) {
  // The class halves written for these classes are 0x0400 below the hash
  // of their names; the table holds the hash.
  const struct {
    const char* name;
    uint32_t written;
  } classes[] = {
      {"ixo/sys/Vm", 0xf00a},
      {"ixo/sys/FinalizerThread", 0x3e57},
      {"ixo/sys/Wrapper", 0x778f},
      {"ixo/fx/Graphics", 0x6b4f},
      {"ixo/sys/ResourceCache", 0x0655},
      {"ixo/sys/Cache", 0x344d},
      {"ixo/sys/WeakSet", 0x6c4f},
      {"ixo/net/NetworkInterface", 0x5818},
      {"ixo/reflect/Constructor", 0x4a57},
      {"ixo/reflect/Field", 0x99d1},
      {"ixo/reflect/Method", 0xb912},
      {"ixo/reflect/Reflect", 0xd213},
      {"ixo/fx/Picture", 0x560e},
      {"ixo/fx/PixelBuffer", 0xb612},
      {"ixo/fx/Image", 0x17cc},
      {"ixo/fx/FontMetrics", 0xba92},
      {"ixo/nativeaccess/VmMethodCall", 0xcddd},
  };
  // A worked case: written 0xf00a plus 0x0400 gives 0xf40a, the hash of the class's name.
  EXPECT_EQ(hashText("ixo/sys/Vm") & 0xffff, 0xf40au);
  auto natives = nativesByClass(table_);
  for (const auto& named : classes) {
    SCOPED_TRACE(named.name);
    uint32_t half = hashText(named.name) & 0xffff;
    // The mask keeps the sum to 16 bits where a written half lies within 0x0400 of 0x10000.
    EXPECT_EQ(half, (named.written + 0x0400) & 0xffff);
    ASSERT_EQ(natives.count(named.name), 1u);
    // Every native of the class, and not only the first, must carry the class's hash in its high
    // half.
    for (const NativeRow* native : natives[named.name]) EXPECT_EQ(native->key >> 16, half);
  }
  // Classes under java/ keep the halves as written.
  EXPECT_EQ(hashText("java/lang/Object") & 0xffff, 0x7e50u);
  EXPECT_EQ(hashText("java/lang/Thread") & 0xffff, 0x7e90u);
}

// The method column is "-", so completion must choose the names, and these two are expected to
// come from the description without its "native" prefix, because those already hash to the keys
// given.
TEST(NativeKeysTest, CompletionPrefersReadableNamesThatHashAsTheyAre) {
  NativeTable table = completed(row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "-") +
                                row("0x7b8f5650", "ixo/sys/Wrapper", "nativeParseInt", "([CIII)I", "-"));
  EXPECT_EQ(table.rows[0].methodName, "sin");
  EXPECT_EQ(table.rows[1].methodName, "parseInt");
}

TEST(NativeKeysTest, CompletionFindsNamesForEveryHalf) {
  // Every method half of one class, under two descriptors, and a third of
  // the class halves: each gets a name that starts with its base or stem and
  // hashes to the key.
  std::string text;
  // All 65536 low halves for one class, alternating between two descriptors, so completion has to
  // find a method name for every possible sum.
  for (uint32_t half = 0; half < 0x10000; ++half) {
    text += row(hex(0x7e900000 | half), "java/lang/Thread", "nativeThreadStart",
                half % 2 ? "()V" : "(JILjava/lang/Thread;)V", "-", "instance");
  }
  // Stepping by 3 from 1 reaches only values of the form 3k + 1, and 0x7e90 is 32400, which is 3
  // times 10800, so no row repeats the Thread class half.
  for (uint32_t half = 1; half < 0x10000; half += 3) {  // not 0x7e90, the class above
    text += row(hex(half << 16), "ixo/test/Stem*", "nativeThreadStart", "()V", "start*");
  }
  NativeTable table = completed(text);
  for (const NativeRow& native : table.rows) {
    // ASSERT stops at the first row whose names do not hash to its key, rather than reporting
    // thousands of failures.
    ASSERT_EQ(keyOf(native.className, native.methodName, native.descriptor), native.key) << native.line;
    EXPECT_TRUE(native.methodName.rfind("thr", 0) == 0 || native.methodName.rfind("start", 0) == 0)
        << native.methodName;
    EXPECT_TRUE(native.className == "java/lang/Thread" || native.className.rfind("ixo/test/Stem", 0) == 0)
        << native.className;
  }
}

TEST(NativeKeysTest, OpenClassHalvesGetOneClassPerStem) {
  // The first two rows give no class but share the high half 0x1234, so completion must give them
  // one class; the third shares that half but names a stem, so it gets its own class that starts
  // with the stem.
  NativeTable table = completed(row("0x12340001", "-", "nativeFooBar", "()V", "-") +
                                row("0x12340002", "-", "nativeFooBaz", "(I)I", "-") +
                                row("0x12340003", "ixo/test/Stem*", "nativeOther", "()V", "other*") +
                                row("0x00000000", "ixo/sys/NoOp*", "nativeNoOp", "()V", "-"));
  const NativeRow* rows = table.rows.data();
  EXPECT_EQ(rows[0].className, rows[1].className);
  EXPECT_EQ(rows[0].className.rfind("ixo/sys/FooB", 0), 0u) << rows[0].className;
  EXPECT_EQ(rows[2].className.rfind("ixo/test/Stem", 0), 0u) << rows[2].className;
  EXPECT_NE(rows[2].className, rows[0].className);
  EXPECT_EQ(rows[2].methodName.rfind("other", 0), 0u) << rows[2].methodName;
  // Key 0 needs a 64-byte class name.
  EXPECT_EQ(rows[3].className.size(), 64u);
  for (const NativeRow& native : table.rows) {
    EXPECT_EQ(keyOf(native.className, native.methodName, native.descriptor), native.key) << native.line;
  }
}

TEST(NativeKeysTest, ARowWithoutKeyGetsTheKeyOfItsNames) {
  // With the key given as "-", completion takes the key from the names instead of searching for
  // names to match a key.
  NativeTable table = completed(row("-", "ixo/nativeaccess/VmMethodCall", "nativeVmMethodCallDone", "(I)V", "-"));
  EXPECT_EQ(table.rows[0].methodName, "vmMethodCallDone");
  EXPECT_EQ(table.rows[0].key, keyOf("ixo/nativeaccess/VmMethodCall", "vmMethodCallDone", "(I)V"));
}

TEST(NativeKeysTest, WritingKeepsCommentsAndRowsInPlace) {
  std::string text = "# header\n\n" + row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "-") + "# tail\n";
  // Comment lines and blank lines go through parsing and formatting unchanged, and only the
  // filled-in method column changes.
  NativeTable table = completed(text);
  EXPECT_EQ(formatNativeTable(table),
            "# header\n\n" + row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "sin") + "# tail\n");
}

TEST(NativeKeysTest, MalformedRowsAreRefusedWithTheirLine) {
  const std::string rows[] = {
      "0x4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\n",       // five columns
      "4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\tsin\n",    // key without 0x
      "0x4B0E88C7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\tsin\n",  // upper-case digits
      "0x4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tyes\tsin\n",     // static column
      "-\tixo/sys/Stem*\tnativeMathSin\t(D)D\tstatic\tsin\n",            // no key, no class
      "0x4b0e88c7\tjava/lang/Math\t\t(D)D\tstatic\tsin\n",               // empty column
      "0x4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\tsin\tpublic private\n",  // two access words
      "0x4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\tsin\tfinal public\n",    // out of order
      "0x4b0e88c7\tjava/lang/Math\tnativeMathSin\t(D)D\tstatic\tsin\tprivate\tx\n",      // eight columns
  };
  for (const std::string& text : rows) {
    NativeTable table;
    std::string error;
    // A comment line goes first, so the error must give the row's own line number, 2, and not
    // count from the rows alone.
    EXPECT_FALSE(parseNativeTable("# comment\n" + text, table, error)) << text;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

TEST(NativeKeysTest, CheckReportsEveryFault) {
  const struct {
    std::string row;
    const char* fault;
  } cases[] = {
      {row("0x4b0e88c8", "java/lang/Math", "nativeMathSin", "(D)D", "sin"), "hash to 0x4b0e88c7, not 0x4b0e88c8"},
      {row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "-"), "open"},
      {row(hex(keyOf("java/lang/Math", "sin", "(D")), "java/lang/Math", "nativeMathSin", "(D", "sin"),
       "invalid descriptor"},
      {row(hex(keyOf("java/lang/Math", "sin", "(V)D")), "java/lang/Math", "nativeMathSin", "(V)D", "sin"),
       "invalid descriptor"},
      {row(hex(keyOf("java/lang/Math", "sin", "(Ljava/lang/;)D")), "java/lang/Math", "nativeMathSin", "(Ljava/lang/;)D",
           "sin"),
       "invalid descriptor"},
      {row(hex(keyOf("java/lang/Math", "int", "(D)D")), "java/lang/Math", "nativeMathSin", "(D)D", "int"),
       "invalid method name"},
      {row(hex(keyOf("java//Math", "sin", "(D)D")), "java//Math", "nativeMathSin", "(D)D", "sin"),
       "invalid class name"},
  };
  for (const auto& c : cases) {
    NativeTable table = parsed(c.row);
    // find is used because a report can list more than one fault for a row.
    EXPECT_NE(checkNativeTable(table).find(c.fault), std::string::npos) << c.row << checkNativeTable(table);
  }
  NativeTable twice = parsed(row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "sin") +
                             row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "sin"));
  EXPECT_EQ(checkNativeTable(twice),
            "line 2: the key of line 1 again\nline 2: the name and parameters of line 1 again\n");
  // Same name and parameters, another result: Java cannot declare both.
  NativeTable clash = parsed(
      row("0x4b0e88c7", "java/lang/Math", "nativeMathSin", "(D)D", "sin") +
      row(hex(keyOf("java/lang/Math", "sin", "(D)I")), "java/lang/Math", "nativeMathSin", "(D)I", "sin", "instance"));
  // The keys differ because the descriptors differ, so only the name-and-parameters fault remains.
  EXPECT_EQ(checkNativeTable(clash), "line 2: the name and parameters of line 1 again\n");
}

TEST(NativeKeysTest, JavaDeclarationsFollowTheDescriptors) {
  NativeTable table = parsed(
      row(hex(keyOf("ixo/test/Kinds", "all", "(I[BLjava/lang/String;J[[D)Ljava/lang/Object;")), "ixo/test/Kinds",
          "nativeAll", "(I[BLjava/lang/String;J[[D)Ljava/lang/Object;", "all") +
      row(hex(keyOf("ixo/test/Kinds", "none", "()V")), "ixo/test/Kinds", "nativeNone", "()V", "none", "instance"));
  auto natives = nativesByClass(table);
  // The package comes from the class path, parameters are named p0, p1 and so on, the default
  // static column gives "public static native", and "instance" leaves out static; each declaration
  // is preceded by its key and description.
  EXPECT_EQ(javaStub("ixo/test/Kinds", natives["ixo/test/Kinds"]),
            "// The natives of ixo/test/Kinds, generated from tools/natives.tsv.\n"
            "package ixo.test;\n\n"
            "public class Kinds {\n"
            "    // " +
                hex(table.rows[0].key) +
                " nativeAll\n"
                "    public static native java.lang.Object all(int p0, byte[] p1, java.lang.String p2, long p3, "
                "double[][] p4);\n"
                "    // " +
                hex(table.rows[1].key) +
                " nativeNone\n"
                "    public native void none();\n"
                "}\n");

  std::string merged;
  std::string error;
  // The declarations go before the class's last closing brace, after a blank line and a header
  // comment.
  ASSERT_TRUE(insertNatives("class Kinds {\n    int field;\n}\n", natives["ixo/test/Kinds"], merged, error));
  EXPECT_EQ(merged, "class Kinds {\n    int field;\n\n    // Natives, generated from tools/natives.tsv.\n" +
                        javaDeclarations(natives["ixo/test/Kinds"]) + "}\n");
  // A source with no class body is refused.
  EXPECT_FALSE(insertNatives("class Kinds", natives["ixo/test/Kinds"], merged, error));
}

// The optional seventh column gives the declaration's modifiers, so that a
// class's internal natives can be private or final; written back only where
// it is not the default.
TEST(NativeKeysTest, TheModifiersColumnGoesIntoTheDeclaration) {
  std::string kinds = hex(keyOf("ixo/test/Kinds", "none", "()V"));
  std::string text = row(kinds, "ixo/test/Kinds", "nativeNone", "()V", "none", "instance");
  for (const char* modifiers : {"private", "protected final", "public final", "final"}) {
    // Adds the seventh column in place of the row's final newline.
    std::string withModifiers = text.substr(0, text.size() - 1) + "\t" + modifiers + "\n";
    NativeTable table = parsed(withModifiers);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(javaDeclarations({&table.rows[0]}),
              "    // " + kinds + " nativeNone\n    " + modifiers + " native void none();\n");
    EXPECT_EQ(formatNativeTable(table), withModifiers);
  }
  // A row without the seventh column formats back to six columns, so the default is never written
  // out.
  EXPECT_EQ(formatNativeTable(parsed(text)), text);
}

}  // namespace
}  // namespace ixo::tools
