/*
 * Tests RegistryKey and the free registry readers against a ScratchRegistry that each fixture
 * instance builds for its test. The converters turn TextBuffer, WideView and vectors into standard
 * types for comparison. put and stored go straight through the Win32 calls, so a test can plant
 * values of any type and check stored types and sizes without going through RegistryKey. The cases
 * cover opening, trimming, read-only fallback, counting, typed reads, stored sizes, name-length
 * limits, path composition, deletion and detached keys. They also cover locale ordering, and reads
 * retried through the registrySeams hooks when a value changes or a data read fails.
 */
#include "platform/registry_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../win32/registry_scratch.h"
#include "platform/locale_info.h"

namespace ixo {
namespace {

using Key = std::unique_ptr<RegistryKey>;

// Takes length - 1 units, leaving out the last counted unit as the terminating zero; a buffer
// holding ">b" gives u">b".
std::u16string textOf(const TextBuffer& text) { return std::u16string(text.text(), text.length - 1); }
// A WideView's length is copied as given, with no unit dropped.
std::u16string textOf(WideView view) { return std::u16string(view.text, view.length); }

std::vector<std::u16string> textsOf(const RefVector& names) {
  std::vector<std::u16string> texts;
  // The collected names are String objects, each copied out as UTF-16.
  for (int32_t i = 0; i < names.length; ++i) texts.push_back(textOf(static_cast<String*>(names.items()[i])->wideView()));
  return texts;
}

std::vector<int32_t> indicesOf(const Vector& list) {
  std::vector<int32_t> indices;
  // The Vector stores integers in pointer slots; the reverse cast gets them back, so a slot
  // holding 3 yields 3.
  for (int32_t i = 0; i < list.length; ++i) indices.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(list.items()[i])));
  return indices;
}

class RegistryKeyTest : public ::testing::Test {
 protected:
  // registrySeams is global, so a test that leaves failDataReads nonzero would make reads in later
  // tests fail.
  void TearDown() override { win32::registrySeams().failDataReads = 0; }

  // Defaults open for writing, create when missing and use the current user; a null Key means the
  // open failed.
  static Key make(const char16_t* path, bool write = true, bool create = true, int32_t root = kCurrentUser) {
    return Key(openRegistryKey(root, WideView(path), write, create, 0));
  }
  // Writes a value through the stand-in, with any type and bytes.
  static void put(const char16_t* path, const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // An ASSERT in a void helper returns only from the helper, and the test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(key);
  }
  // The stored type and size of a value, read through the stand-in.
  static std::pair<DWORD, DWORD> stored(const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    DWORD type = REG_NONE, size = 0;
    // If the key cannot be opened, the answer stays {REG_NONE, 0}.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == 0) {
      RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
      RegCloseKey(key);
    }
    return {type, size};
  }

  ScratchRegistry registry;
};

TEST_F(RegistryKeyTest, OpensExistingKeysAndCreatesOnlyWhenAsked) {
  // With create off, a missing key yields null instead of being made.
  EXPECT_EQ(make(u"Software\\Ixo", true, false), nullptr);
  Key made = make(u"Software\\Ixo");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->opened());
  EXPECT_TRUE(made->exists());
  // A path in other case opens the same key, so path names compare without case.
  EXPECT_NE(make(u"software\\IXO", false, false), nullptr);
  // Roots 0, 7 and -1 are refused even when creating.
  for (int32_t root : {0, 7, -1}) EXPECT_EQ(make(u"Software", true, true, root), nullptr) << root;
  EXPECT_NE(make(u"Software", false, false, kLocalMachine), nullptr) << "the classes key's parent";
  // An empty path opens the root itself.
  EXPECT_NE(make(u"", false, false, kDynData), nullptr) << "a root itself";
  ASSERT_TRUE(made->deleteSelf());
  EXPECT_EQ(make(u"Software\\Ixo", false, false), nullptr);
  // exists() on a key opened with create recreates it, so it is true again after deleteSelf.
  EXPECT_TRUE(made->exists()) << "a key that creates comes back";
}

TEST_F(RegistryKeyTest, TrimRemovesOuterBackslashesOnly) {
  struct Case {
    const char16_t* path;
    const char16_t* trimmed;
  };
  // Only leading and trailing backslashes go: the doubled one inside "a\\\\b" stays, and a lone
  // backslash trims to empty.
  const Case cases[] = {
      {u"\\\\a\\b\\\\", u"a\\b"}, {u"a\\b", u"a\\b"}, {u"\\", u""}, {u"", u""}, {u"a\\\\b\\", u"a\\\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(trimRegistryPath(WideView(c.path))), c.trimmed);
  WideView none = trimRegistryPath(WideView());
  EXPECT_EQ(none.length, 0);
  // Even a default view trims to a non-null pointer of length 0.
  EXPECT_NE(none.text, nullptr);
}

TEST_F(RegistryKeyTest, OuterBackslashesNameTheSameKey) {
  // One leading and two trailing backslashes; path() keeps the trimmed form.
  Key outer = make(u"\\Software\\Trimmed\\\\");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(textOf(outer->path()), u"Software\\Trimmed");
  ASSERT_TRUE(outer->setDword(WideView(u"v"), 5));
  RegistryValue value;
  Key plain = make(u"Software\\Trimmed", false, false);
  ASSERT_NE(plain, nullptr);
  // Writing through one key and reading through the other shows both name the same key.
  EXPECT_TRUE(plain->getValue(WideView(u"v"), value));
  EXPECT_EQ(value.number, 5);
}

TEST_F(RegistryKeyTest, AReadOnlyKeyOpensForReadingWhenWritingIsRefused) {
  ASSERT_NE(make(u"Locked\\Child"), nullptr);
  ASSERT_TRUE(make(u"Locked")->setString(WideView(u"s"), WideView(u"kept"), false));
  // Makes Locked read-only; 0 means it worked.
  ASSERT_EQ(win32::setRegistryKeyReadOnly(HKEY_CURRENT_USER, u"Locked", true), 0);

  // With or without create, a write request falls back to read access instead of failing.
  for (bool create : {false, true}) {
    Key key = make(u"Locked", true, create);
    ASSERT_NE(key, nullptr) << create;
    RegistryValue value;
    EXPECT_TRUE(key->getValue(WideView(u"s"), value));
    EXPECT_EQ(textOf(value.text), u"kept");
    // Reads still work: one value "s" and the sub-key Child.
    EXPECT_EQ(key->valueCount(), 1);
    EXPECT_EQ(key->subKeyCount(), 1);
    const uint8_t bytes[] = {1};
    // Each write, delete and create below is refused on the read-only key.
    EXPECT_FALSE(key->setString(WideView(u"s"), WideView(u"changed"), false));
    EXPECT_FALSE(key->setDword(WideView(u"d"), 1));
    EXPECT_FALSE(key->setBinary(WideView(u"b"), bytes, 1));
    EXPECT_FALSE(key->deleteValue(WideView(u"s")));
    EXPECT_FALSE(key->deleteSubKey(WideView(u"Child")));
    EXPECT_EQ(Key(key->createSubKey(WideView(u"New"))), nullptr);
  }
}

TEST_F(RegistryKeyTest, CountsAnswerValuesAndSubKeysApart) {
  Key key = make(u"Counts");
  for (const char16_t* name : {u"a", u"b", u"c"}) ASSERT_TRUE(key->setDword(WideView(name), 1));
  for (const char16_t* name : {u"x", u"y"}) ASSERT_NE(Key(key->createSubKey(WideView(name))), nullptr);
  EXPECT_EQ(key->valueCount(), 3);
  EXPECT_EQ(key->subKeyCount(), 2);
  // A null list returns the count without collecting names.
  EXPECT_EQ(key->valueNames(nullptr), 3);
  EXPECT_EQ(key->subKeyNames(nullptr), 2);
}

TEST_F(RegistryKeyTest, ValuesReadByTheirType) {
  // Stored as big-endian, these bytes read as 0x01020304, the same number the little-endian DWORD
  // holds.
  const BYTE bigEndian[] = {0x01, 0x02, 0x03, 0x04};
  const DWORD little = 0x01020304;
  const char16_t multi[] = u"a\0b\0";
  const uint64_t quad = 7;
  // 12 bytes are six units "ab\0cd\0"; the read stops at the first zero and gives "ab".
  put(u"Kinds", u"sz", REG_SZ, u"ab\0cd", 12);
  // 4 bytes are "xy" with no zero, yet the read still gives "xy".
  put(u"Kinds", u"unterminated", REG_SZ, u"xy", 4);
  // Six units plus the zero make 14 bytes; the expandable string comes back unexpanded.
  put(u"Kinds", u"expand", REG_EXPAND_SZ, u"%HOME%", 14);
  put(u"Kinds", u"dword", REG_DWORD, &little, 4);
  put(u"Kinds", u"big", REG_DWORD_BIG_ENDIAN, bigEndian, 4);
  put(u"Kinds", u"binary", REG_BINARY, bigEndian, 3);
  // A zero-length binary value reads as empty data.
  put(u"Kinds", u"empty", REG_BINARY, nullptr, 0);
  // Multi-string and QWORD values are found but come back as kValueNone with nothing filled, and
  // their name is not checked.
  put(u"Kinds", u"multi", REG_MULTI_SZ, multi, sizeof multi);
  put(u"Kinds", u"quad", REG_QWORD, &quad, 8);
  struct Case {
    const char16_t* name;
    int32_t kind;
    std::u16string text;
    int32_t number;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {u"sz", kValueString, u"ab", 0, {}},
      {u"unterminated", kValueString, u"xy", 0, {}},
      {u"expand", kValueExpandable, u"%HOME%", 0, {}},
      {u"dword", kValueNumber, u"", 0x01020304, {}},
      {u"big", kValueNumber, u"", 0x01020304, {}},
      {u"binary", kValueBinary, u"", 0, {1, 2, 3}},
      {u"empty", kValueBinary, u"", 0, {}},
      {u"multi", kValueNone, u"", 0, {}},
      {u"quad", kValueNone, u"", 0, {}},
  };
  Key key = make(u"Kinds", false, false);
  for (const Case& c : cases) {
    RegistryValue value;
    ASSERT_TRUE(key->getValue(WideView(c.name), value)) << "found, whatever its type";
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(textOf(value.text), c.text);
    EXPECT_EQ(value.number, c.number);
    EXPECT_EQ(std::vector<uint8_t>(value.data.bytes(), value.data.bytes() + value.data.length), c.data);
    if (c.kind != kValueNone) {
      EXPECT_EQ(textOf(value.name), c.name);
    }
  }
  RegistryValue value;
  EXPECT_FALSE(key->getValue(WideView(u"missing"), value));
}

TEST_F(RegistryKeyTest, StringsAreStoredWithTheirZero) {
  Key key = make(u"Strings");
  ASSERT_TRUE(key->setString(WideView(u"plain"), WideView(u"abc"), false));
  ASSERT_TRUE(key->setString(WideView(u"expand"), WideView(u"%A%"), true));
  // The views take 2 and 3 units, so the name stored is "cu" and the text "abc".
  ASSERT_TRUE(key->setString(WideView(u"cut", 2, false), WideView(u"abcdef", 3, false), false));
  ASSERT_TRUE(key->setString(WideView(), WideView(), false));
  // Three units plus the zero are 4 units, 8 bytes; "%A%" is the same size.
  EXPECT_EQ(stored(u"Strings", u"plain"), std::make_pair(REG_SZ, DWORD{8}));
  EXPECT_EQ(stored(u"Strings", u"expand"), std::make_pair(REG_EXPAND_SZ, DWORD{8}));
  EXPECT_EQ(stored(u"Strings", u"cu"), std::make_pair(REG_SZ, DWORD{8})) << "views are cut to their length";
  // A null name and text write the default value as just its zero, 2 bytes.
  EXPECT_EQ(stored(u"Strings", u""), std::make_pair(REG_SZ, DWORD{2})) << "null name and text: the default, empty";
  const uint8_t bytes[] = {9, 8};
  ASSERT_TRUE(key->setBinary(WideView(u"bin"), bytes, 2));
  // A negative length is refused and the earlier 2 bytes stay.
  EXPECT_FALSE(key->setBinary(WideView(u"bin"), bytes, -1));
  EXPECT_EQ(stored(u"Strings", u"bin"), std::make_pair(REG_BINARY, DWORD{2}));
  ASSERT_TRUE(key->setDword(WideView(u"num"), -2));
  EXPECT_EQ(stored(u"Strings", u"num"), std::make_pair(REG_DWORD, DWORD{4}));
  // Deletion matches names without case, so the second delete finds nothing.
  EXPECT_TRUE(key->deleteValue(WideView(u"NUM")));
  EXPECT_FALSE(key->deleteValue(WideView(u"num")));
}

TEST_F(RegistryKeyTest, ListingsStopAtTheFirstNameThatDoesNotFit) {
  Key key = make(u"Long");
  // Key names of 259 units fit and 260 do not; value names of 258 fit and 259 do not. Here names
  // list in creation order, so the listing stops before the too-long name and never reaches "b".
  const std::u16string fitsKey(259, u'k'), tooLongKey(260, u'K');
  const std::u16string fitsValue(258, u'v'), tooLongValue(259, u'V');
  for (const std::u16string& name : {std::u16string(u"a"), fitsKey, tooLongKey, std::u16string(u"b")}) {
    ASSERT_NE(Key(key->createSubKey(WideView(name.c_str()))), nullptr);
  }
  for (const std::u16string& name : {std::u16string(u"a"), fitsValue, tooLongValue, std::u16string(u"b")}) {
    ASSERT_TRUE(key->setDword(WideView(name.c_str()), 1));
  }
  RefVector keys, values;
  EXPECT_EQ(key->subKeyNames(&keys), 2);
  EXPECT_EQ(textsOf(keys), (std::vector<std::u16string>{u"a", fitsKey}));
  EXPECT_EQ(key->valueNames(&values), 2);
  EXPECT_EQ(textsOf(values), (std::vector<std::u16string>{u"a", fitsValue}));
  // Counting ignores name length and sees all 4 sub-keys.
  EXPECT_EQ(key->subKeyCount(), 4);

  RefVector picked;
  // Index 3 is "b", 2 is the too-long name and fails, 0 is "a", and -1 and 99 are out of range: 2
  // names, in the order asked.
  const int32_t indices[] = {3, 2, 0, -1, 99};
  EXPECT_EQ(key->subKeyNamesAt(picked, indices, 5), 2) << "indices that fail are skipped";
  EXPECT_EQ(textsOf(picked), (std::vector<std::u16string>{u"b", u"a"}));
  TextBuffer name;
  // subKeyNameAt appends to what the buffer holds, and the failed call leaves it alone, giving
  // ">b".
  name.appendWide(u">", 1);
  EXPECT_TRUE(key->subKeyNameAt(3, name));
  EXPECT_FALSE(key->subKeyNameAt(2, name));
  EXPECT_EQ(textOf(name), u">b");

  RegistryValue value;
  // Values follow the same creation order: 3 is "b", 2 is too long, and -1 and 4 are out of range.
  EXPECT_TRUE(key->getValueAt(3, value));
  EXPECT_EQ(textOf(value.name), u"b");
  EXPECT_FALSE(key->getValueAt(2, value));
  EXPECT_FALSE(key->getValueAt(-1, value));
  EXPECT_FALSE(key->getValueAt(4, value));
}

TEST_F(RegistryKeyTest, OpenKeyAndCreateSubKeyTakeTheirPathsFromTheRoot) {
  Key parent = make(u"Parent");
  // openKey takes its path from the root, not the parent, so the key is "Sibling", not
  // "Parent\\Sibling".
  Key sibling = Key(parent->openKey(WideView(u"Sibling"), true, true, kView64 | kView32));
  ASSERT_NE(sibling, nullptr);
  EXPECT_EQ(textOf(sibling->path()), u"Sibling");
  Key child = Key(parent->createSubKey(WideView(u"Child")));
  ASSERT_NE(child, nullptr);
  // createSubKey joins the parent path, a backslash and the name; under the empty root path no
  // backslash is added, giving "Top".
  EXPECT_EQ(textOf(child->path()), u"Parent\\Child");
  Key root = make(u"", false, false);
  Key top = Key(root->createSubKey(WideView(u"Top")));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(textOf(top->path()), u"Top");
  EXPECT_EQ(parent->openKey(WideView(u"Missing"), false, false, kView32), nullptr);
}

TEST_F(RegistryKeyTest, DeleteSelfRemovesTheLastComponentFromItsParent) {
  // Creating A\B\C also creates A and A\B.
  Key deep = make(u"A\\B\\C");
  ASSERT_NE(deep, nullptr);
  // deleteSelf fails while the key has a sub-key, and removes only the last component, so A\B
  // survives.
  EXPECT_FALSE(make(u"A\\B")->deleteSelf()) << "it has a sub-key";
  EXPECT_TRUE(deep->deleteSelf());
  EXPECT_EQ(make(u"A\\B\\C", false, false), nullptr);
  EXPECT_NE(make(u"A\\B", false, false), nullptr);

  Key solo = make(u"Solo");
  EXPECT_TRUE(solo->deleteSelf());
  EXPECT_EQ(make(u"Solo", false, false), nullptr);
  // The empty path has no last component to delete.
  EXPECT_FALSE(make(u"", false, false)->deleteSelf()) << "the empty path";
}

TEST_F(RegistryKeyTest, ADetachedKeyNeverTouchesTheRegistry) {
  // Built directly rather than through openRegistryKey, the key is never opened, and every call
  // below fails or returns zero or null.
  RegistryKey key(true, kCurrentUser, WideView(u"Detached"), true, true, 0);
  EXPECT_FALSE(key.opened());
  RegistryValue value;
  RefVector names;
  TextBuffer name;
  Vector indices;
  const uint8_t bytes[] = {1};
  const int32_t at[] = {0};
  EXPECT_FALSE(key.exists());
  EXPECT_EQ(key.openKey(WideView(u"Other"), true, true, 0), nullptr);
  EXPECT_EQ(key.createSubKey(WideView(u"Sub")), nullptr);
  EXPECT_EQ(key.subKeyNamesAt(names, at, 1), 0);
  EXPECT_EQ(key.subKeyNames(&names), 0);
  EXPECT_FALSE(key.getValue(WideView(u"v"), value));
  EXPECT_EQ(key.valueNames(&names), 0);
  EXPECT_FALSE(key.getValueAt(0, value));
  EXPECT_FALSE(key.subKeyNameAt(0, name));
  EXPECT_EQ(key.valueCount(), 0);
  EXPECT_EQ(key.subKeyCount(), 0);
  EXPECT_FALSE(key.deleteValue(WideView(u"v")));
  EXPECT_FALSE(key.deleteSubKey(WideView(u"Sub")));
  EXPECT_FALSE(key.setBinary(WideView(u"b"), bytes, 1));
  EXPECT_FALSE(key.setDword(WideView(u"d"), 1));
  EXPECT_FALSE(key.setString(WideView(u"s"), WideView(u"t"), false));
  EXPECT_FALSE(key.deleteSelf());
  EXPECT_EQ(key.orderedIndices(indices, false, false, false), 0);
  // The scratch registry's file was never created, so no call touched the registry.
  EXPECT_FALSE(std::filesystem::exists(registry.path())) << "not even the database was made";
}

TEST_F(RegistryKeyTest, OrderedIndicesSortByNameInTheLocale) {
  Key key = make(u"Ordered");
  for (const char16_t* name : {u"beta", u"a", u"Gamma", u"B"}) {
    ASSERT_NE(Key(key->createSubKey(WideView(name))), nullptr);
  }
  // With case, "a" and "B" take the order the locale gives them; every
  // other pair differs in length and so compares without case.
  String a(u"a", 1), b(u"B", 1);
  // The case-sensitive expectation below depends on this locale result.
  bool aFirst = defaultLocaleInfo().compareStrings(&a, &b, 0) < 0;
  struct Case {
    bool caseSensitive;
    bool descending;
    bool unsorted;
    std::vector<int32_t> order;
  };
  // Creation order is 0 beta, 1 a, 2 Gamma, 3 B. Without case, ascending is a, B, beta, Gamma, so
  // 1, 3, 0, 2, and descending is the reverse; unsorted keeps 0 to 3.
  const Case cases[] = {
      {false, false, true, {0, 1, 2, 3}},
      {false, false, false, {1, 3, 0, 2}},
      {false, true, false, {2, 0, 3, 1}},
      {true, false, false, aFirst ? std::vector<int32_t>{1, 3, 0, 2} : std::vector<int32_t>{3, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    Vector indices;
    indices.add(nullptr);  // the indices are appended after what is there
    // Returns the 4 indices added, not the vector's total of 5.
    EXPECT_EQ(key->orderedIndices(indices, c.caseSensitive, c.descending, c.unsorted), 4);
    std::vector<int32_t> order = indicesOf(indices);
    EXPECT_EQ(std::vector<int32_t>(order.begin() + 1, order.end()), c.order);
  }
}

// ---- Reading a value that changes between its two reads ----

TEST_F(RegistryKeyTest, AValueThatGrewBetweenTheReadsIsReadAgain) {
  // "ab" plus its zero is 6 bytes.
  put(u"Grow", u"s", REG_SZ, u"ab", 6);
  Key key = make(u"Grow", false, false);
  {
    std::lock_guard<std::mutex> guard(win32::registrySeams().hookLock);
    // The hook runs before the data read and grows the value to "much longer" (11 units plus the
    // zero, 24 bytes), so the buffer sized by the first read is too small.
    win32::registrySeams().beforeDataRead = [] { put(u"Grow", u"s", REG_SZ, u"much longer", 24); };
  }
  RegistryValue value;
  EXPECT_TRUE(key->getValue(WideView(u"s"), value));
  EXPECT_EQ(value.kind, kValueString);
  // The read is repeated and gives the whole new text, not a cut one.
  EXPECT_EQ(textOf(value.text), u"much longer");
}

TEST_F(RegistryKeyTest, SecondReadAnsweringMoreDataOnceIsRetriedForEveryType) {
  const DWORD number = 42;
  const BYTE bytes[] = {1, 2, 3};
  put(u"Retry", u"s", REG_SZ, u"text", 10);
  put(u"Retry", u"d", REG_DWORD, &number, 4);
  put(u"Retry", u"b", REG_BINARY, bytes, 3);
  Key key = make(u"Retry", false, false);
  win32::RegistrySeams& seams = win32::registrySeams();
  // With failDataReads at 1, the next data read fails with ERROR_MORE_DATA; getValue retries and
  // succeeds for string, DWORD and binary alike.
  seams.dataReadError = ERROR_MORE_DATA;
  RegistryValue text, dword, binary;
  seams.failDataReads = 1;
  EXPECT_TRUE(key->getValue(WideView(u"s"), text));
  seams.failDataReads = 1;
  EXPECT_TRUE(key->getValue(WideView(u"d"), dword));
  seams.failDataReads = 1;
  EXPECT_TRUE(key->getValue(WideView(u"b"), binary));
  EXPECT_EQ(textOf(text.text), u"text");
  EXPECT_EQ(dword.number, 42);
  EXPECT_EQ(std::vector<uint8_t>(binary.data.bytes(), binary.data.bytes() + binary.data.length),
            (std::vector<uint8_t>{1, 2, 3}))
      << "the failed read added nothing";
}

TEST_F(RegistryKeyTest, SecondReadFailingOtherwiseOrForeverIsAFailure) {
  put(u"Fail", u"s", REG_SZ, u"text", 10);
  Key key = make(u"Fail", false, false);
  win32::RegistrySeams& seams = win32::registrySeams();
  RegistryValue value;
  // Any other error gets no retry; the counter drops to 0, so exactly one read was tried.
  seams.dataReadError = ERROR_CANTREAD;
  seams.failDataReads = 1;
  EXPECT_FALSE(key->getValue(WideView(u"s"), value));
  EXPECT_EQ(seams.failDataReads.load(), 0);

  seams.dataReadError = ERROR_MORE_DATA;
  // With reads failing 1000 times, getValue gives up, and the counter above 990 shows fewer than
  // ten tries.
  seams.failDataReads = 1000;
  EXPECT_FALSE(key->getValue(WideView(u"s"), value));
  EXPECT_GT(seams.failDataReads.load(), 990) << "a few tries, then it gives up";
  // getValueAt gives up the same way.
  EXPECT_FALSE(key->getValueAt(0, value));
}

// ---- The launcher's readers ----

TEST_F(RegistryKeyTest, LauncherReadersTakeTheirKindFromLocalMachine) {
  // The values are written only under local machine.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Ixo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            0);
  const DWORD port = 8080;
  // 10 bytes are "host" plus its zero.
  RegSetValueExW(key, u"Server", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"host"), 10);
  RegSetValueExW(key, u"Home", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(u"%H%"), 8);
  RegSetValueExW(key, u"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4);
  RegCloseKey(key);

  TextBuffer text;
  text.appendWide(u"=", 1);
  // The leading backslash is trimmed and "server" matches without case; the text is appended after
  // "=".
  EXPECT_TRUE(getRegistryString(WideView(u"\\Software\\Ixo"), WideView(u"server"), text));
  EXPECT_TRUE(getRegistryString(WideView(u"Software\\Ixo"), WideView(u"Home"), text));
  // A DWORD is not a string, so this fails and leaves the text alone.
  EXPECT_FALSE(getRegistryString(WideView(u"Software\\Ixo"), WideView(u"Port"), text));
  EXPECT_FALSE(getRegistryString(WideView(u"Software\\None"), WideView(u"Server"), text));
  // Only the two successful reads were appended, and the expandable string stays unexpanded.
  EXPECT_EQ(textOf(text), u"=host%H%");
  int32_t number = -1;
  // A string value is not a DWORD, so this fails and number keeps -1.
  EXPECT_FALSE(getRegistryDword(WideView(u"Software\\Ixo"), WideView(u"Server"), number));
  EXPECT_EQ(number, -1);
  EXPECT_TRUE(getRegistryDword(WideView(u"Software\\Ixo"), WideView(u"port"), number));
  EXPECT_EQ(number, 8080);
  // The readers use local machine; the current user has no such key.
  EXPECT_EQ(make(u"Software\\Ixo", false, false), nullptr) << "under the current user there is nothing";
}

}  // namespace
}  // namespace ixo
