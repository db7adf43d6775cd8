#include "vm/classes/native_binding.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../class_loading_fixture.h"
#include "tools/native_table.h"
#include "vm/base/word_orders.h"
#include "vm/classes/packed_class.h"
#include "vm/start/program_entry.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::view;

tools::NativeTable nativeTableFile() {
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable table;
  std::string error;
  EXPECT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
  return table;
}

TEST(NativeKeyTest, EveryKeyOfTheTableFileFollowsFromItsNames) {
  tools::NativeTable table = nativeTableFile();
  ASSERT_EQ(table.rows.size(), 401u);
  for (const tools::NativeRow& row : table.rows) {
    EXPECT_EQ(nativeKey(view(row.className), view(row.methodName), view(row.descriptor)), row.key)
        << "line " << row.line << ": " << row.className << "." << row.methodName << row.descriptor;
  }
}

// The machine's own natives are the rows of the table file that name them.
TEST(NativeKeyTest, TheMachinesOwnRowsAreThoseOfTheTableFile) {
  std::map<uint32_t, NativeFunction> expected;
  for (const tools::NativeRow& row : nativeTableFile().rows) {
    if (row.description == "nativeNoOp") expected[row.key] = nativeNoOp;
    if (row.description == "nativeUnsatisfiedLink") expected[row.key] = nativeUnsatisfiedLink;
  }
  std::map<uint32_t, NativeFunction> rows;
  for (const NativeMethodEntry& entry : bindingNatives()) EXPECT_TRUE(rows.emplace(entry.key, entry.function).second);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rows.count(0), 1u);
}

// ---- The table ----

// Natives that answer their own number, so a search shows which entry it
// found.
template <size_t N>
uint32_t numbered(uint32_t*) {
  return N;
}
template <size_t... N>
constexpr std::array<NativeFunction, sizeof...(N)> numberedNatives(std::index_sequence<N...>) {
  return {numbered<N>...};
}
constexpr auto kNumbered = numberedNatives(std::make_index_sequence<401>());

// Entry i of the result holds the i-th key in ascending order with native i.
std::vector<NativeMethodEntry> numberedRows(std::set<uint32_t> keys) {
  std::vector<NativeMethodEntry> rows;
  for (uint32_t key : keys) rows.push_back({key, kNumbered[rows.size()], "()V", kStaticNative});
  return rows;
}

// Every key is found at its own entry; every other key is missing.
void expectFinds(const std::set<uint32_t>& keys) {
  std::vector<NativeMethodEntry> rows = numberedRows(keys);
  // Handed over in reverse, two groups: the table sorts them.
  std::vector<NativeMethodEntry> reversed(rows.rbegin(), rows.rend());
  size_t half = reversed.size() / 2;
  NativeMethodTable table({NativeRows(reversed).first(half), NativeRows(reversed).subspan(half)});
  ASSERT_EQ(table.entries().size(), keys.size());
  uint32_t index = 0;
  for (uint32_t key : keys) {
    const NativeMethodEntry* entry = table.find(key);
    ASSERT_NE(entry, nullptr) << std::hex << key;
    EXPECT_EQ(entry->function(nullptr), index++) << std::hex << key;
    for (uint32_t other : {key - 1, key + 1}) {
      if (keys.count(other) == 0) {
        EXPECT_EQ(table.find(other), nullptr) << std::hex << other;
      }
    }
  }
  for (uint32_t other : {0u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    if (keys.count(other) == 0) {
      EXPECT_EQ(table.find(other), nullptr) << std::hex << other;
    }
  }
}

TEST(NativeMethodTableTest, TheSearchFindsEveryKeyOfTheTableFileAndNoOther) {
  std::set<uint32_t> keys;
  for (const tools::NativeRow& row : nativeTableFile().rows) keys.insert(row.key);
  ASSERT_EQ(keys.size(), 401u);
  ASSERT_EQ(keys.count(0), 1u);
  expectFinds(keys);
}

TEST(NativeMethodTableTest, SmallTablesAndKeysAboveTheSignBit) {
  EXPECT_EQ(NativeMethodTable().find(0), nullptr);
  const std::set<uint32_t> cases[] = {
      {0},
      {5},
      {0, 0xffffffff},
      {0x80000000},
      {1, 2, 3},
      {0, 0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe},
      {10, 20, 30, 40, 50, 60, 70, 0xf0000000},
  };
  for (const auto& keys : cases) expectFinds(keys);
}

// ---- Binding ----

uint32_t boundNative(uint32_t*) { return 7; }
uint32_t testNative(uint32_t*) { return 8; }
uint32_t directTestNative(uint32_t*) { return 9; }

// Library symbols the tests export, and every name asked for.
std::map<std::string, uint32_t (*)(uint32_t*)>& exportedSymbols() {
  static std::map<std::string, uint32_t (*)(uint32_t*)> symbols;
  return symbols;
}
std::vector<std::string>& askedSymbols() {
  static std::vector<std::string> asked;
  return asked;
}
void* findTestSymbol(const char* symbol) {
  askedSymbols().push_back(symbol);
  auto found = exportedSymbols().find(symbol);
  return found == exportedSymbols().end() ? nullptr : reinterpret_cast<void*>(found->second);
}

// Classes with static native methods, the machine's binding installed with
// a table of a few keys, and the libraries of exportedSymbols().
class NativeBindingTest : public ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    savedBinding_ = nativeBinding();
    savedFindNative_ = packedClassPool().findNative;
    exportedSymbols().clear();
    askedSymbols().clear();
    defineCoreClasses();
    ASSERT_NE(defineEmpty("java/lang/UnsatisfiedLinkError", "java/lang/LinkageError"), nullptr);
    rows_ = {{key("ixo/test/Natives", "bound", "()I"), boundNative, "()I", kStaticNative},
             {key("ixo/test/Natives", "callTest", "(II)I"), testNative, "(II)I", kStaticNative},
             {key("test/Natives", "bound", "()I"), boundNative, "()I", kStaticNative}};
    installNativeBinding(NativeMethodTable({bindingNatives(), rows_}, DirectForm{testNative, directTestNative}));
    nativeBinding().findLibrarySymbol = findTestSymbol;
  }

  void TearDown() override {
    nativeBinding() = savedBinding_;
    packedClassPool().findNative = savedFindNative_;
    ClassLoadingTest::TearDown();
  }

  static uint32_t key(const char* className, const char* name, const char* descriptor) {
    return nativeKey(view(className), view(name), view(descriptor));
  }

  // Defines the class with static natives bound(), callTest(int, int),
  // missing() and bar().
  ClassRecord* defineNatives(const std::string& name) {
    ClassWriter writer(name);
    writer.addMethod(0x0109, "bound", "()I");
    writer.addMethod(0x0109, "callTest", "(II)I");
    writer.addMethod(0x0109, "missing", "()V");
    writer.addMethod(0x0109, "bar", "()V");
    return define(name, writer.bytes());
  }

  static MethodRecord* method(ClassRecord* record, const std::string& name) {
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      if (classtest::text(record->utf8At(record->methods[i].nameIndex)) == name) return &record->methods[i];
    }
    ADD_FAILURE() << "no method " << name;
    return nullptr;
  }

  std::vector<NativeMethodEntry> rows_;

 private:
  NativeBinding savedBinding_;
  NativeFunction (*savedFindNative_)(const ClassRecord*, const MethodRecord*) = nullptr;
};

TEST_F(NativeBindingTest, SystemClassNativesAreBoundByKeyWhenDefined) {
  ClassRecord* record = defineNatives("ixo/test/Natives");
  ASSERT_NE(record, nullptr);
  MethodRecord* bound = method(record, "bound");
  EXPECT_EQ(bound->native, boundNative);
  EXPECT_EQ(bound->vmFlags & (kMethodLibraryNative | kMethodSynchronousNative), 0);
  // A key the table lacks leaves the slot empty for lazy binding.
  EXPECT_EQ(method(record, "missing")->native, nullptr);
  // The native-call test binds its direct form, called as a library native.
  MethodRecord* callTest = method(record, "callTest");
  EXPECT_EQ(callTest->native, directTestNative);
  EXPECT_EQ(callTest->vmFlags & (kMethodLibraryNative | kMethodSynchronousNative), kMethodLibraryNative);
  EXPECT_EQ(callTest->argumentWords(), 2u);
  EXPECT_FALSE(exceptionPending());
  EXPECT_TRUE(askedSymbols().empty());
}

TEST_F(NativeBindingTest, OtherClassesAreNotBoundWhenDefined) {
  ClassRecord* record = defineNatives("test/Natives");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(method(record, "bound")->native, nullptr);
}

TEST_F(NativeBindingTest, PackedClassesFindTheirNativesByKey) {
  ASSERT_EQ(packedClassPool().findNative, findNativeByHash);
  ClassRecord* record = defineNatives("ixo/test/Natives");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(findNativeByHash(record, method(record, "bound")), boundNative);
  EXPECT_EQ(findNativeByHash(record, method(record, "missing")), nullptr);
  // The container's form binds the table's function as it is.
  EXPECT_EQ(findNativeByHash(record, method(record, "callTest")), testNative);
}

// The key is only an index: names and descriptors of other methods hash to
// it too. A row binds a method only of its own descriptor and kind, or a
// void method bound to a native of a result would push a word too many.
TEST_F(NativeBindingTest, ARowBindsOnlyAMethodOfItsDescriptorAndKind) {
  // One byte less in the name makes up for 'J' after 'I' in the descriptor.
  ASSERT_EQ(key("ixo/test/Natives", "bounc", "()J"), key("ixo/test/Natives", "bound", "()I"));
  ClassWriter writer("ixo/test/Natives");
  writer.addMethod(0x0109, "bounc", "()J");
  writer.addMethod(0x0109, "bonud", "()I");  // the same key and the row's descriptor
  ClassRecord* record = define("ixo/test/Natives", writer.bytes());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(method(record, "bounc")->native, nullptr);
  EXPECT_EQ(findNativeByHash(record, method(record, "bounc")), nullptr) << "nor in the container's form";
  EXPECT_EQ(method(record, "bonud")->native, boundNative);
  // A class of the same class hash with an instance method of the row's
  // name and descriptor.
  ASSERT_EQ(key("ixo/test/Nativse", "bound", "()I"), key("ixo/test/Natives", "bound", "()I"));
  ClassWriter instance("ixo/test/Nativse");
  instance.addMethod(0x0101, "bound", "()I");
  ClassRecord* other = define("ixo/test/Nativse", instance.bytes());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(method(other, "bound")->native, nullptr);
  EXPECT_EQ(findNativeByHash(other, method(other, "bound")), nullptr);
  EXPECT_FALSE(exceptionPending());
}

TEST_F(NativeBindingTest, LazyBindingAsksTheLibrariesForTheTulNames) {
  ClassRecord* record = defineNatives("ixo/test/Natives");
  ASSERT_NE(record, nullptr);
  MethodRecord* bar = method(record, "bar");
  const uint16_t flags = bar->vmFlags;
  const std::string plain = "Tul_ixo_test_Natives_bar";
  const std::string synchronous = plain + "_";
  const struct {
    std::vector<std::string> exports;
    NativeFunction bound;
    uint16_t flags;
    size_t asked;
  } cases[] = {
      // The plain name: called on a worker through the native interface.
      {{plain}, boundNative, kMethodLibraryNative, 1},
      // The plain name wins over the synchronous one.
      {{plain, synchronous}, boundNative, kMethodLibraryNative, 1},
      {{synchronous}, boundNative, kMethodLibraryNative | kMethodSynchronousNative, 2},
      // Found nowhere: a class under "ixo/" does nothing.
      {{}, nativeNoOp, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exports.empty() ? "none" : c.exports.back());
    bar->native = nullptr;
    bar->vmFlags = flags;
    exportedSymbols().clear();
    askedSymbols().clear();
    for (const std::string& symbol : c.exports) exportedSymbols()[symbol] = boundNative;
    EXPECT_EQ(bindNativeOnCall(bar), c.bound);
    EXPECT_EQ(bar->native, c.bound);
    EXPECT_EQ(bar->vmFlags, flags | c.flags);
    std::vector<std::string> asked = {plain, synchronous};
    asked.resize(c.asked);
    EXPECT_EQ(askedSymbols(), asked);
    EXPECT_FALSE(exceptionPending());
  }
}

TEST_F(NativeBindingTest, ANativeFoundNowhereOutsideIxoRaisesWithItsName) {
  ClassRecord* record = defineNatives("java/test/Natives");
  ASSERT_NE(record, nullptr);
  MethodRecord* missing = method(record, "missing");
  EXPECT_EQ(bindNativeOnCall(missing), nullptr);
  expectPending("java/lang/UnsatisfiedLinkError", "missing");
  EXPECT_EQ(missing->native, nullptr);
  EXPECT_EQ(missing->vmFlags & (kMethodLibraryNative | kMethodSynchronousNative), 0);
  EXPECT_EQ(askedSymbols(),
            (std::vector<std::string>{"Tul_java_test_Natives_missing", "Tul_java_test_Natives_missing_"}));
}

TEST_F(NativeBindingTest, OnlyClassNamesLongerThanIxoSlashDoNothingSilently) {
  const struct {
    const char* className;
    NativeFunction bound;
  } cases[] = {
      {"ixo/", nullptr}, {"ixo/A", nativeNoOp}, {"ixoA/B", nullptr}, {"Ixo/A", nullptr}, {"Plain", nullptr},
  };
  for (const auto& c : cases) {
    ClassRecord* record = defineNatives(c.className);
    ASSERT_NE(record, nullptr) << c.className;
    EXPECT_EQ(findNativeSymbol(method(record, "bar")), c.bound) << c.className;
  }
  // Without a library list nothing is found in libraries.
  nativeBinding().findLibrarySymbol = nullptr;
  exportedSymbols()["Tul_Plain_bar"] = boundNative;
  EXPECT_EQ(findNativeSymbol(method(findLoadedClass(view("Plain")), "bar")), nullptr);
}

TEST_F(NativeBindingTest, TheGenericNatives) {
  EXPECT_EQ(nativeNoOp(nullptr), 0u);
  EXPECT_FALSE(exceptionPending());
  EXPECT_EQ(nativeUnsatisfiedLink(nullptr), 0u);
  expectPending("java/lang/UnsatisfiedLinkError", "");
}

// ---- Calling convention ----

TEST(NativeCallingConventionTest, TwoWordValuesTravelInTheProcesssWordOrder) {
  setWordOrderFlags();
  // Low word first on this processor: the return value is the low half.
  EXPECT_EQ(returnLong(0x1122334455667788), 0x55667788u);
  EXPECT_EQ(NativeResult::words[0], 0x55667788u);
  EXPECT_EQ(NativeResult::words[1], 0x11223344u);
  EXPECT_EQ(longArgument(NativeResult::words), 0x1122334455667788);
  EXPECT_EQ(returnLong(-2), 0xfffffffeu);
  EXPECT_EQ(NativeResult::words[1], 0xffffffffu);

  EXPECT_EQ(returnDouble(1.0), 0u);
  EXPECT_EQ(NativeResult::words[1], 0x3ff00000u);
  EXPECT_EQ(doubleArgument(NativeResult::words), 1.0);

  uint32_t words[2];
  splitWords(0x0102030405060708, 1, words);
  EXPECT_EQ(words[0], 0x01020304u);
  EXPECT_EQ(words[1], 0x05060708u);
  EXPECT_EQ(joinWords(words, 1), 0x0102030405060708u);
  EXPECT_EQ(joinWords(words, 0), 0x0506070801020304u);
}

}  // namespace
}  // namespace ixo
