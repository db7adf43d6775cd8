/*
 * Checks the registry calls against a database of its own for each test: the ScratchRegistry
 * fixture member points IXO_REGISTRY at a path in a folder that does not exist yet. Small helpers
 * wrap create, open and set, read a value in two passes (size, then data), and collect sub-key and
 * value names by index. Later groups examine the database file itself (foreign, unreadable or
 * damaged files, close-on-exec descriptors), where the file goes without IXO_REGISTRY, and
 * concurrent use. For the concurrent cases this test program is spawned again with only
 * RegistryChild.Run selected, and threads write in parallel.
 */
#include "win32/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "registry_scratch.h"
#include "scratch_directory.h"
#include "win32/handle_table.h"
#include "win32/sync.h"
#include "win32/unicode.h"

// startChild copies this environment, so the child inherits IXO_REGISTRY and uses the same
// database file.
extern char** environ;

namespace {

// DWORD error constants are cast to LONG so EXPECT_EQ compares them with the LONG results without
// a signed/unsigned mismatch.
constexpr LONG asLong(DWORD code) { return static_cast<LONG>(code); }
constexpr LONG kOk = ERROR_SUCCESS;

// A failure is a non-fatal expectation that names the path, so the test goes on with whatever key
// comes back.
HKEY create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition),
            kOk)
      << win32::toUtf8(path);
  return key;
}

// key is cleared before the call, so it no longer holds an earlier handle from the caller's
// variable.
LONG open(HKEY root, const char16_t* path, REGSAM access, HKEY& key) {
  key = nullptr;
  return RegOpenKeyExW(root, path, 0, access, &key);
}

// The size counts the terminating NUL: "hello" takes (5 + 1) * 2 = 12 bytes.
LONG setString(HKEY key, const char16_t* name, std::u16string_view text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

LONG setDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The value's type and bytes; type REG_NONE and no bytes when it cannot be read.
struct Read {
  LONG code;
  DWORD type;
  std::vector<BYTE> data;
};

// The first query passes no buffer and gets only the size. The second fills a buffer of that size,
// and the vector is then cut to the size the call reports. A failed first query returns at once
// with no data.
Read readValue(HKEY key, const char16_t* name) {
  Read read{kOk, REG_NONE, {}};
  DWORD size = 0;
  read.code = RegQueryValueExW(key, name, nullptr, &read.type, nullptr, &size);
  if (read.code != kOk) return read;
  read.data.resize(size);
  read.code = RegQueryValueExW(key, name, nullptr, &read.type, read.data.data(), &size);
  read.data.resize(size);
  return read;
}

// The bytes are taken as char16_t, dropping an odd last byte. A stored terminator stays in the
// text, which is why expectations spell it out: "again" plus NUL is 6 units.
std::u16string stringOf(const Read& read) {
  std::u16string text(read.data.size() / 2, u'\0');
  std::memcpy(text.data(), read.data.data(), text.size() * 2);
  return text;
}

// Indices are walked from 0 until any result other than success, so an access error also just ends
// the list. size is reset each time because the call overwrites it with the name length, which
// excludes the NUL.
std::vector<std::u16string> subKeys(HKEY key) {
  std::vector<std::u16string> names;
  WCHAR name[300];
  for (DWORD i = 0;; ++i) {
    DWORD size = 300;
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != kOk) return names;
    names.emplace_back(name, size);
  }
}

// Works like subKeys and likewise stops at the first error of any kind.
std::vector<std::u16string> valueNames(HKEY key) {
  std::vector<std::u16string> names;
  WCHAR name[300];
  for (DWORD i = 0;; ++i) {
    DWORD size = 300;
    if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != kOk) return names;
    names.emplace_back(name, size);
  }
}

class Win32Registry : public ::testing::Test {
 protected:
  // Each test gets a fresh database, and IXO_REGISTRY is restored when the test ends.
  ScratchRegistry registry;
};

TEST_F(Win32Registry, NamesMatchWithoutCaseAndKeepTheirFirstCase) {
  DWORD disposition = 0;
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Ixo\\MixedCase", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(setString(key, u"Greeting", u"hello"), kOk);
  // A different case names the same value: this overwrites "Greeting" but keeps its first
  // spelling.
  ASSERT_EQ(setString(key, u"GREETING", u"again"), kOk);
  RegCloseKey(key);

  HKEY same = create(HKEY_CURRENT_USER, u"SOFTWARE\\ixo\\mixedcase", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(stringOf(readValue(same, u"greeting")), std::u16string(u"again\0", 6));
  EXPECT_EQ(valueNames(same), std::vector<std::u16string>{u"Greeting"});
  RegCloseKey(same);

  HKEY parent = nullptr;
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"software\\IXO", KEY_READ, parent), kOk);
  EXPECT_EQ(subKeys(parent), std::vector<std::u16string>{u"MixedCase"});
  RegCloseKey(parent);
  // Folding covers letters beyond ASCII.
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\\u00c9T\u00c9"));
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"software\\\u00e9t\u00e9", KEY_READ, parent), kOk);
  RegCloseKey(parent);
}

TEST_F(Win32Registry, ReadsNeedNoFileAndTheFirstWriteMakesItsFolders) {
  HKEY key = nullptr, software = nullptr;
  // None of these reads may create the file, and opening HKLM\Software succeeds before any file
  // exists.
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"Software\\Missing", KEY_READ, key), asLong(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(subKeys(HKEY_USERS), std::vector<std::u16string>{});
  EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT), std::vector<std::u16string>{});
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"Software", KEY_ALL_ACCESS, software), kOk);
  EXPECT_FALSE(std::filesystem::exists(registry.path()));

  // The first write creates the file and its missing "store" folder.
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\Made"));
  EXPECT_TRUE(std::filesystem::exists(registry.path()));
  EXPECT_EQ(setDword(software, u"v", 1), kOk) << "a handle from before the file names the same key in it";
  // Classes shows up here because HKEY_CLASSES_ROOT is this machine key, as a later test checks.
  EXPECT_EQ(subKeys(software), std::vector<std::u16string>{u"Classes"});
  RegCloseKey(software);
  // Leading, doubled and trailing backslashes are skipped, so this path names Software\Made.
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"\\Software\\\\Made\\", KEY_READ, key), kOk) << "empty components skipped";
  RegCloseKey(key);
}

TEST_F(Win32Registry, EnumerationFollowsCreationAndStopsWhereANameDoesNotFit) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"Software\\Order");
  for (const char16_t* name : {u"c", u"a", u"b"}) RegCloseKey(create(key, name));
  for (const char16_t* name : {u"z", u"y", u"x"}) ASSERT_EQ(setDword(key, name, 1), kOk);
  // Names come back in creation order, not sorted. Deleting "a" moves "b" up to index 1.
  EXPECT_EQ(subKeys(key), (std::vector<std::u16string>{u"c", u"a", u"b"}));
  EXPECT_EQ(valueNames(key), (std::vector<std::u16string>{u"z", u"y", u"x"}));
  ASSERT_EQ(RegDeleteKeyW(key, u"a"), kOk);
  ASSERT_EQ(setDword(key, u"Z", 2), kOk);  // rewriting keeps the place
  EXPECT_EQ(subKeys(key), (std::vector<std::u16string>{u"c", u"b"}));
  EXPECT_EQ(valueNames(key), (std::vector<std::u16string>{u"z", u"y", u"x"}));

  // A two-unit buffer cannot hold a name with its NUL. Index 2 past the two keys gives
  // ERROR_NO_MORE_ITEMS, which takes precedence over the buffer size. Once "longer" is index 2,
  // the same call gives ERROR_MORE_DATA.
  WCHAR name[2];
  DWORD size = 2;
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), asLong(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(RegEnumValueW(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), asLong(ERROR_NO_MORE_ITEMS));
  RegCloseKey(create(key, u"longer"));
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), asLong(ERROR_MORE_DATA));
  size = 1;  // room for the NUL only
  EXPECT_EQ(RegEnumValueW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), asLong(ERROR_MORE_DATA));
  RegCloseKey(key);
}

TEST_F(Win32Registry, InfoCountsAndLongestLengths) {
  HKEY key = create(HKEY_CURRENT_USER, u"Info");
  RegCloseKey(create(key, u"one"));
  RegCloseKey(create(key, u"three"));
  ASSERT_EQ(setString(key, u"name", u"ab"), kOk);
  ASSERT_EQ(setDword(key, u"longest", 7), kOk);
  // The 9s show that every count was written. Expected: 2 sub-keys, longest sub-key name 5
  // ("three"), 2 values, longest value name 7 ("longest"), and longest data 6 bytes ("ab" plus NUL
  // in UTF-16).
  DWORD counts[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &counts[0], &counts[1], nullptr, &counts[2], &counts[3],
                             &counts[4], nullptr, nullptr),
            kOk);
  EXPECT_EQ(std::vector<DWORD>(counts, counts + 5), (std::vector<DWORD>{2, 5, 2, 7, 6}));
  RegCloseKey(key);
}

TEST_F(Win32Registry, ValuesKeepTypeAndBytes) {
  HKEY key = create(HKEY_CURRENT_USER, u"Values");
  const BYTE binary[] = {0, 1, 0, 255};
  const char16_t multi[] = u"a\0bc\0";
  struct Case {
    const char16_t* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  };
  // Data are stored exactly as given, with no check against the type. There is no NUL appended to
  // the 4-byte REG_SZ, an unknown type 0x1234 is kept, and so are an odd size and empty data. The
  // nameless entry is the default value: "%HOME%" plus NUL is 7 units, 14 bytes.
  const Case cases[] = {
      {u"binary", REG_BINARY, binary, sizeof binary},
      {u"empty", REG_BINARY, nullptr, 0},
      {u"multi", REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi},
      {u"unterminated", REG_SZ, reinterpret_cast<const BYTE*>(u"xy"), 4},
      {nullptr, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(u"%HOME%"), 14},
      {u"odd", 0x1234, binary, 3},
  };
  for (const Case& c : cases) ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data, c.size), kOk);
  for (const Case& c : cases) {
    Read read = readValue(key, c.name);
    EXPECT_EQ(read.code, kOk);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.data, std::vector<BYTE>(c.data, c.data + c.size)) << (c.name ? win32::toUtf8(c.name) : "");
  }
  EXPECT_EQ(readValue(key, u"").type, REG_EXPAND_SZ) << "the empty name is the default value";

  BYTE small[2];
  DWORD size = sizeof small;
  // A buffer that is too small gives ERROR_MORE_DATA and reports the 4 bytes needed.
  EXPECT_EQ(RegQueryValueExW(key, u"binary", nullptr, nullptr, small, &size), asLong(ERROR_MORE_DATA));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, nullptr, nullptr, &size), asLong(ERROR_FILE_NOT_FOUND));
  // Deletion matches without case, so once "BINARY" is gone, "binary" is not found.
  EXPECT_EQ(RegDeleteValueW(key, u"BINARY"), kOk);
  EXPECT_EQ(RegDeleteValueW(key, u"binary"), asLong(ERROR_FILE_NOT_FOUND));
  // A null data pointer with a nonzero size is refused with ERROR_NOACCESS.
  EXPECT_EQ(RegSetValueExW(key, u"bad", 0, REG_BINARY, nullptr, 3), asLong(ERROR_NOACCESS));
  RegCloseKey(key);
}

TEST_F(Win32Registry, HandlesGrantOnlyTheAccessTheyWereOpenedWith) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Access"));
  HKEY reader = nullptr, writer = nullptr, made = nullptr;
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Access", KEY_READ, reader), kOk);
  EXPECT_EQ(setDword(reader, u"v", 1), asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueW(reader, u"v"), asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyExW(reader, u"new", 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr),
            asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyW(reader, u"new"), asLong(ERROR_ACCESS_DENIED));

  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Access", KEY_WRITE, writer), kOk);
  EXPECT_EQ(setDword(writer, u"v", 1), kOk);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writer, u"v", nullptr, nullptr, nullptr, &size), asLong(ERROR_ACCESS_DENIED));
  // The write-only handle may not enumerate, and subKeys treats the refusal as an empty list.
  EXPECT_EQ(subKeys(writer), std::vector<std::u16string>{});
  EXPECT_EQ(readValue(reader, u"v").code, kOk);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

TEST_F(Win32Registry, ReadOnlyKeysOpenOnlyForReading) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Locked\\Inner"));
  // setRegistryKeyReadOnly also matches the name without case, so "locked" marks the Locked key.
  ASSERT_EQ(win32::setRegistryKeyReadOnly(HKEY_CURRENT_USER, u"locked", true), kOk);
  HKEY key = nullptr;
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"Locked", KEY_ALL_ACCESS, key), asLong(ERROR_ACCESS_DENIED));
  // RegCreateKeyExW on an existing read-only key is refused just like an open for writing.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Locked", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Locked\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Locked\\Inner"), asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"Locked\\Inner", KEY_ALL_ACCESS, key), kOk) << "the mark is the key's own";
  RegCloseKey(key);
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Locked", KEY_READ, key), kOk);
  EXPECT_EQ(subKeys(key), std::vector<std::u16string>{u"Inner"});
  RegCloseKey(key);

  ASSERT_EQ(win32::setRegistryKeyReadOnly(HKEY_CURRENT_USER, u"Locked", false), kOk);
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"Locked", KEY_ALL_ACCESS, key), kOk);
  EXPECT_EQ(setDword(key, u"v", 1), kOk);
  RegCloseKey(key);
  // Marking a key that does not exist gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(win32::setRegistryKeyReadOnly(HKEY_CURRENT_USER, u"Nowhere", true), asLong(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32Registry, DeletingRefusesKeysWithSubKeysAndRootsAndStalesTheirHandles) {
  HKEY parent = create(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf");
  RegCloseKey(parent);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch"), asLong(ERROR_ACCESS_DENIED));
  // An empty sub-key name means the root itself, which may not be deleted; a null name is a
  // parameter error.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), asLong(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), asLong(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Nothing"), asLong(ERROR_FILE_NOT_FOUND));

  HKEY leaf = create(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf");
  ASSERT_EQ(setDword(leaf, u"v", 1), kOk);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"tree\\branch\\leaf"), kOk);
  // Deleting a key makes the handles still open on it stale: they answer ERROR_KEY_DELETED.
  EXPECT_EQ(setDword(leaf, u"v", 2), asLong(ERROR_KEY_DELETED));
  HKEY again = create(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf");
  EXPECT_EQ(readValue(again, u"v").code, asLong(ERROR_FILE_NOT_FOUND)) << "values went with the key";
  EXPECT_EQ(readValue(leaf, u"v").code, asLong(ERROR_KEY_DELETED)) << "an old handle never reaches a new key";
  RegCloseKey(leaf);
  RegCloseKey(again);
  // With Leaf gone, Branch has no sub-keys left and may now be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch\\Leaf"), kOk);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Tree\\Branch"), kOk);
}

TEST_F(Win32Registry, StaleForgedAndForeignHandlesAreInvalid) {
  HKEY key = create(HKEY_CURRENT_USER, u"Handles");
  ASSERT_EQ(RegCloseKey(key), kOk);
  // A second close and any use after closing both give ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegCloseKey(key), asLong(ERROR_INVALID_HANDLE));
  EXPECT_EQ(setDword(key, u"v", 1), asLong(ERROR_INVALID_HANDLE));
  // These must all be refused: an invented value, a handle of another kind (an event), and the
  // HKEY_PERFORMANCE_DATA root.
  EXPECT_EQ(setDword(reinterpret_cast<HKEY>(uintptr_t{0x1234}), u"v", 1), asLong(ERROR_INVALID_HANDLE));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(setDword(reinterpret_cast<HKEY>(event), u"v", 1), asLong(ERROR_INVALID_HANDLE));
  CloseHandle(event);
  EXPECT_EQ(setDword(HKEY_PERFORMANCE_DATA, u"v", 1), asLong(ERROR_INVALID_HANDLE));
  // Closing a predefined root succeeds.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), kOk);

  key = create(HKEY_CURRENT_USER, u"Handles");
  // Closing the database connection invalidates every key handle opened through it.
  win32::closeRegistryDatabase();
  EXPECT_EQ(setDword(key, u"v", 1), asLong(ERROR_INVALID_HANDLE)) << "handles end with their connection";
  RegCloseKey(key);
}

TEST_F(Win32Registry, ClassesRootIsTheMachineClassesKeyAndTheOtherRootsStandAlone) {
  HKEY key = create(HKEY_CLASSES_ROOT, u".ixo");
  ASSERT_EQ(setString(key, nullptr, u"IxoFile"), kOk);
  RegCloseKey(key);
  // A key made under HKEY_CLASSES_ROOT is found under HKLM\Software\Classes, with case ignored.
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\classes\\.IXO", KEY_READ, key), kOk);
  EXPECT_EQ(stringOf(readValue(key, nullptr)), std::u16string(u"IxoFile\0", 8));
  RegCloseKey(key);
  EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT), std::vector<std::u16string>{u".ixo"});

  // Every other root is a tree of its own: nothing made elsewhere appears in them, nor does
  // HKEY_CURRENT_CONFIG's key show up in HKEY_DYN_DATA.
  for (HKEY root : {HKEY_CURRENT_CONFIG, HKEY_DYN_DATA, HKEY_USERS}) {
    EXPECT_EQ(open(root, u".ixo", KEY_READ, key), asLong(ERROR_FILE_NOT_FOUND));
  }
  RegCloseKey(create(HKEY_CURRENT_CONFIG, u"Config"));
  EXPECT_EQ(open(HKEY_DYN_DATA, u"Config", KEY_READ, key), asLong(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(open(HKEY_CURRENT_CONFIG, u"Config", KEY_READ, key), kOk);
  RegCloseKey(key);
}

TEST_F(Win32Registry, DataReadSeamsFailAndHookTheNextRead) {
  HKEY key = create(HKEY_CURRENT_USER, u"Seams");
  ASSERT_EQ(setString(key, u"s", u"abc"), kOk);
  win32::RegistrySeams& seams = win32::registrySeams();
  // failDataReads = 1 makes exactly one data read fail with dataReadError. The size still reports
  // the real 8 bytes ("abc" plus NUL in UTF-16).
  seams.failDataReads = 1;
  seams.dataReadError = ERROR_MORE_DATA;
  BYTE data[64];
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, u"s", nullptr, nullptr, data, &size), asLong(ERROR_MORE_DATA));
  EXPECT_EQ(size, 8u);
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, u"s", nullptr, nullptr, data, &size), kOk) << "once only";

  {
    // The hook is set under hookLock, which the seams provide for changing it.
    std::lock_guard<std::mutex> guard(seams.hookLock);
    seams.beforeDataRead = [key] { setString(key, u"s", u"grown"); };
  }
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, u"s", nullptr, nullptr, data, &size), kOk);
  // The hook rewrites the value to "grown" before the read, so the read sees 6 units, 12 bytes.
  EXPECT_EQ(size, 12u) << "the hook ran before the read";
  RegCloseKey(key);
}

// ---- The database file ----

std::string contentsOf(const std::string& path) {
  // Reads the whole file as bytes, so a comparison with an earlier copy shows any change at all.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& data) {
  // The parent folders are created because the database folder does not exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

TEST_F(Win32Registry, AFileThatIsNoRegistryIsRefusedAndLeftAsItWas) {
  // 4096 bytes of 'x' are no database, so both writing and reading calls must fail with
  // ERROR_BADDB and leave the file unchanged.
  writeFile(registry.path(), std::string(4096, 'x'));
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            asLong(ERROR_BADDB));
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"A", KEY_READ, key), asLong(ERROR_BADDB));
  EXPECT_EQ(contentsOf(registry.path()), std::string(4096, 'x'));

  // Another program's database: valid, but not ours.
  std::filesystem::remove(registry.path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(registry.path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('keep')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::string before = contentsOf(registry.path());
  // The connection is closed so the next call opens the newly written file afresh.
  win32::closeRegistryDatabase();
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            asLong(ERROR_BADDB));
  EXPECT_EQ(contentsOf(registry.path()), before);
}

TEST_F(Win32Registry, UnreadableAndDamagedFilesGiveErrors) {
  // A directory at the file's path cannot be opened, so even a read fails with ERROR_CANTOPEN.
  std::filesystem::create_directories(registry.path());  // a folder where the file should be
  HKEY key = nullptr;
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"A", KEY_READ, key), asLong(ERROR_CANTOPEN));
  std::filesystem::remove(registry.path());

  key = create(HKEY_CURRENT_USER, u"Damaged");
  // 26 values of 1000 bytes make the file run well past two 4096-byte pages, as the size check
  // asserts.
  const std::vector<BYTE> block(1000, 0x5A);
  for (char16_t name = u'a'; name <= u'z'; ++name) {
    ASSERT_EQ(RegSetValueExW(key, std::u16string(1, name).c_str(), 0, REG_BINARY, block.data(), 1000), kOk);
  }
  RegCloseKey(key);
  win32::closeRegistryDatabase();  // moves the write-ahead log into the file
  // Page 1 (the header and the list of tables) stays; every other page is
  // overwritten.
  std::string data = contentsOf(registry.path());
  ASSERT_GT(data.size(), 8192u);
  // Each byte from offset 4096 on is set to its offset times 7, cut to a char.
  for (size_t i = 4096; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  writeFile(registry.path(), data);
  EXPECT_EQ(open(HKEY_CURRENT_USER, u"Damaged", KEY_READ, key), asLong(ERROR_BADDB));
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            asLong(ERROR_BADDB));
  // The failed calls must not have repaired or rewritten the damaged file.
  EXPECT_EQ(contentsOf(registry.path()), data);
}

TEST_F(Win32Registry, DatabaseDescriptorsCloseOnExec) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Descriptors"));
  int found = 0;
  // Any open descriptor whose target path starts with the database path counts, such as the
  // write-ahead log's. found > 0 makes sure the loop checked at least one.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || target.rfind(registry.path(), 0) != 0) continue;
    ++found;
    int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC) << target;
  }
  EXPECT_GT(found, 0);
}

// Without IXO_REGISTRY the database lives in the user's data directory,
// whatever directory the program runs in: a relative XDG_DATA_HOME is
// ignored, as it is for the file association.
TEST(RegistryPlace, ARelativeDataDirectoryIsIgnored) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.path("run"));
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  // All three variables are saved and put back after the test, including the case where one was
  // unset.
  for (const char* name : {"IXO_REGISTRY", "XDG_DATA_HOME", "HOME"}) {
    const char* value = getenv(name);
    saved.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
  }
  std::string previous = std::filesystem::current_path();
  unsetenv("IXO_REGISTRY");
  setenv("XDG_DATA_HOME", "rel", 1);
  setenv("HOME", scratch.path("home").c_str(), 1);
  ASSERT_EQ(chdir(scratch.path("run").c_str()), 0);
  // Closing before the call makes the connection look up the file's place again under the changed
  // settings. Closing after the call releases the file before the environment and directory are
  // restored.
  win32::closeRegistryDatabase();
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Placed");
  RegCloseKey(key);
  win32::closeRegistryDatabase();
  EXPECT_EQ(chdir(previous.c_str()), 0);
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // HOME decides the place, and the relative XDG_DATA_HOME left nothing under the run directory.
  EXPECT_TRUE(std::filesystem::exists(scratch.path("home/.local/share/ixo/registry.db")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("run/rel")));
}

// ---- Several processes and threads ----

// Runs this test program again with only RegistryChild.Run selected and the
// child's task in IXO_REGISTRY_CHILD; answers the child's process id.
pid_t startChild(const std::string& task) {
  std::string variable = "IXO_REGISTRY_CHILD=" + task;
  // The task variable is listed ahead of the inherited entries, followed by the terminating null
  // pointer that posix_spawn needs.
  std::vector<char*> environment{variable.data()};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(nullptr);
  std::string filter = "--gtest_filter=RegistryChild.Run";
  char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  pid_t pid = 0;
  // Answers -1 when the spawn fails.
  return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environment.data()) == 0 ? pid : -1;
}

// The child's exit status, or -1 when it did not end within a minute (it is
// then killed).
int finish(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  // WNOHANG polls every 10 ms. On timeout the child is killed and then reaped, so no zombie is
  // left. An end by signal also gives -1.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The totals checked later follow from this: 2 × 100 values for two processes, 4 × 100 for four
// threads.
constexpr int kWritesPerWriter = 100;

// Writes kWritesPerWriter values into one shared key, each in a change of
// its own, and a marker into a key of the writer's own.
void writeMany(const std::u16string& tag) {
  HKEY shared = create(HKEY_CURRENT_USER, u"Software\\Shared");
  for (int i = 0; i < kWritesPerWriter; ++i) {
    // Names like "one-7" are unique across writers, so the values from all writers add up. An
    // ASSERT failure returns from writeMany at once.
    ASSERT_EQ(setDword(shared, (tag + u"-" + win32::toUtf16(std::to_string(i))).c_str(), DWORD(i)), kOk);
  }
  RegCloseKey(shared);
  // The marker is written only after the whole loop, so its presence shows that writer finished
  // every write.
  RegCloseKey(create(HKEY_CURRENT_USER, (u"Software\\Writers\\" + tag).c_str()));
}

// What a child does: "read" answers what the parent wrote in a value of its
// own; "write:<tag>" is one of the concurrent writers.
TEST(RegistryChild, Run) {
  const char* task = getenv("IXO_REGISTRY_CHILD");
  // In a normal run the variable is unset, so this test only skips.
  if (task == nullptr) GTEST_SKIP() << "runs only as the child of the registry's process tests";
  std::string what = task;
  if (what == "read") {
    HKEY key = nullptr;
    // The key is opened with a different case than the parent used, so the lookup across processes
    // must also ignore case.
    ASSERT_EQ(open(HKEY_CURRENT_USER, u"software\\PARENT", KEY_ALL_ACCESS, key), kOk);
    Read read = readValue(key, u"greeting");
    ASSERT_EQ(read.type, REG_SZ);
    // stringOf keeps the stored NUL, so the reply holds "hello\0" and setString adds another NUL.
    // That makes 11 + 5 + 2 = 18 units, as the parent expects.
    ASSERT_EQ(setString(key, u"Reply", u"child read " + stringOf(read)), kOk);
    RegCloseKey(key);
  } else {
    // The tag is everything after the colon: "write:one" gives "one".
    writeMany(win32::toUtf16(what.substr(what.find(':') + 1)));
  }
}

TEST_F(Win32Registry, AnotherProcessReadsWhatThisOneWrote) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Parent");
  ASSERT_EQ(setString(key, u"Greeting", u"hello"), kOk);
  pid_t child = startChild("read");
  ASSERT_GT(child, 0);
  ASSERT_EQ(finish(child), 0);
  EXPECT_EQ(stringOf(readValue(key, u"reply")), std::u16string(u"child read hello\0\0", 18));
  RegCloseKey(key);
}

TEST_F(Win32Registry, TwoProcessesWritingAtOnceBothSucceed) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software"));  // the file exists before they start
  pid_t first = startChild("write:one");
  pid_t second = startChild("write:two");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(finish(second), 0);
  HKEY key = nullptr;
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Software\\Shared", KEY_READ, key), kOk);
  // 200 values and two marker keys mean both children wrote everything, and neither lost the
  // other's changes.
  EXPECT_EQ(valueNames(key).size(), 2u * kWritesPerWriter);
  RegCloseKey(key);
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Software\\Writers", KEY_READ, key), kOk);
  EXPECT_EQ(subKeys(key).size(), 2u);
  RegCloseKey(key);
}

// Threads share the process's one connection, opened by whichever comes first.
TEST(RegistryThreads, ConcurrentWritersShareTheConnection) {
  // This is a plain test, not a fixture, so it makes its own scratch database here.
  ScratchRegistry registry;
  std::vector<std::thread> threads;
  // Four threads, tagged a to d, write at once through the one connection.
  for (char16_t tag : std::u16string(u"abcd")) threads.emplace_back(writeMany, std::u16string(1, tag));
  for (std::thread& thread : threads) thread.join();
  HKEY key = nullptr;
  ASSERT_EQ(open(HKEY_CURRENT_USER, u"Software\\Shared", KEY_READ, key), kOk);
  EXPECT_EQ(valueNames(key).size(), 4u * kWritesPerWriter);
  RegCloseKey(key);
}

}  // namespace
