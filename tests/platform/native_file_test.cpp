/*
 * Tests NativeFile against a scratch directory: paths built from an optional parent and a name,
 * status and size queries, attribute bits, an ACL grant for the users group, modified times,
 * creating, removing, renaming, opening streams, wildcard matching, directory listings and drive
 * information. The fixture hands out objects through at(), which keeps each alive until the test
 * ends, and writes files with temporary ofstreams that close before the code under test looks at
 * them. Queries take names literally; only matchWildcard and list() treat '*' and '?' as a
 * pattern.
 */
#include "platform/native_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../win32/scratch_directory.h"
#include "platform/file_stream.h"
#include "stream_test_support.h"
#include "win32/file_system.h"
#include "win32/seams.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// TextBuffer's length counts one unit past the text, which this leaves out.
std::u16string textOf(const TextBuffer& text) { return std::u16string(text.text(), text.length - 1); }

class NativeFileTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& data) {
    std::ofstream(scratch.path(name), std::ios::binary) << data;
  }
  // A file on the scratch path name.
  NativeFile* at(const std::string& name) {
    // The unique_ptr in files_ owns each NativeFile, so pointers returned by at() stay valid for
    // the whole test.
    files_.emplace_back(std::make_unique<NativeFile>(nullptr, WideView(scratch.wide(name).c_str())));
    return files_.back().get();
  }
  void setAttributes(const std::string& name, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(scratch.wide(name).c_str(), attributes));
  }

  ScratchDirectory scratch;

 private:
  // Tests own these through the stack's rules, never through a count.
  std::vector<std::unique_ptr<NativeFile>> files_;
};

TEST_F(NativeFileTest, PathsAreJoinedWithOneSlashAndLoseATrailingSeparator) {
  struct Case {
    const char16_t* parent;  // null: no parent
    const char16_t* name;
    const char16_t* path;
  };
  // Traces: a name alone loses one trailing separator, so 'a//' keeps 'a/', but a root keeps it as
  // '/': 'C:\' gives 'C:/'. A parent's trailing separator becomes a single '/', as 'a\' + 'c'
  // gives 'a/c', while with a parent the name keeps its own trailing backslash. An empty name
  // gives the parent's path, and an empty parent gives '/x'.
  const Case cases[] = {
      {nullptr, u"C:\\", u"C:/"},   {nullptr, u"dir/", u"dir"},     {nullptr, u"dir\\", u"dir"},
      {nullptr, u"/", u"/"},        {nullptr, u"a//", u"a/"},       {nullptr, u"a\\b", u"a\\b"},
      {u"C:\\", u"x", u"C:/x"},     {u"a/b", u"c", u"a/b/c"},       {u"a/b/", u"c\\", u"a/b/c\\"},
      {u"a\\", u"c", u"a/c"},       {u"a/b", u"", u"a/b"},          {u"", u"x", u"/x"},
  };
  for (const Case& c : cases) {
    NativeFile parent(nullptr, WideView(c.parent != nullptr ? c.parent : u""));
    NativeFile file(c.parent != nullptr ? &parent : nullptr, WideView(c.name));
    EXPECT_EQ(std::u16string(file.path().text, file.path().length), c.path)
        << win32::toUtf8(c.parent != nullptr ? c.parent : u"-") << " + " << win32::toUtf8(c.name);
  }

  NativeFile base(nullptr, WideView(u"a/b"));
  NativeFile unrelated(nullptr, WideView(u"elsewhere"));
  // child() joins the name to the parent passed in, not to the object it is called on, and a null
  // parent gives the name alone.
  Held<NativeFile> child(unrelated.child(&base, WideView(u"c")));
  EXPECT_EQ(std::u16string(child->path().text), u"a/b/c");
  Held<NativeFile> alone(base.child(nullptr, WideView(u"c")));
  EXPECT_EQ(std::u16string(alone->path().text), u"c");
  // setPath reads base's old path 'a/b' as the parent before replacing it, so base can be passed
  // as its own parent.
  base.setPath(&base, WideView(u"d"));
  EXPECT_EQ(std::u16string(base.path().text), u"a/b/d");

  TextBuffer text;
  // The name's trailing '/' stays once a parent is joined, but is dropped when the parent is
  // empty, as the next case shows.
  NativeFile::appendChildPath(text, WideView(u"n/"), WideView(u"dir\\"));
  EXPECT_EQ(textOf(text), u"dir/n/");
  TextBuffer plain;
  NativeFile::appendChildPath(plain, WideView(u"n/"), WideView());
  EXPECT_EQ(textOf(plain), u"n");
  TextBuffer slashes;
  slashes.appendWide(u"a/b\\c", -1);
  toBackslashes(slashes);
  EXPECT_EQ(textOf(slashes), u"a\\b\\c");
}

TEST_F(NativeFileTest, StatusSizeAndExtension) {
  write("f", "12345");
  write("hidden", "");
  setAttributes("hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  std::filesystem::create_directory(scratch.path("dir"));
  write("dir/inner", "abc");

  EXPECT_EQ(at("f")->status(), NativeFile::kExists | NativeFile::kFile);
  EXPECT_EQ(at("hidden")->status(), 29);
  EXPECT_EQ(at("dir")->status(), 3);
  EXPECT_EQ(at("missing")->status(), 0);
  EXPECT_EQ(at("f")->length(), 5);
  // A missing file has status 0 and length -1 rather than 0, so an absent file and an empty one
  // differ.
  EXPECT_EQ(at("missing")->length(), -1);
  EXPECT_EQ(at("dir")->length(WideView(u"inner")), 3);
  EXPECT_EQ(at("dir")->status(WideView(u"inner")), NativeFile::kExists | NativeFile::kFile);
  // A name is never a pattern: "i*" is no file here although "inner" is.
  EXPECT_EQ(at("dir")->length(WideView(u"i*")), -1);

  struct Case {
    const char* name;
    bool executable;
  };
  // Only a final extension of exe or com counts, in any case; a bare 'exe', a trailing dot and
  // 'exes' do not.
  for (Case c : {Case{"a.exe", true}, Case{"B.ExE", true}, Case{"x.com", true}, Case{"a.exe.txt", false},
                 Case{"exe", false}, Case{"a.", false}, Case{"a.exes", false}}) {
    EXPECT_EQ(at(c.name)->isExecutable(), c.executable) << c.name;
  }
}

TEST_F(NativeFileTest, AttributesAreReadChangedAndReportedByTheirBits) {
  write("f", "");
  NativeFile* file = at("f");
  constexpr int32_t allTableBits = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000;
  // Of the six bits offered only the four from 0x1000 to 0x8000 come back, 0xF000 in all, so
  // 0x10000 and 0x20000 are not supported.
  EXPECT_EQ(file->setAttributes(NativeFile::kSupportedAttributes, allTableBits, 0), 0xF000);

  setAttributes("f", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  // kReadAttributes reports which bits of the mask 0xF000 the file has; the system and archive
  // attributes set just before give 0x2000 | 0x4000.
  EXPECT_EQ(file->setAttributes(NativeFile::kReadAttributes, 0xF000, 0), 0x2000 | 0x4000);
  // Setting hidden drops system and keeps archive.
  EXPECT_EQ(file->setAttributes(NativeFile::kChangeAttributes, 0x1000, 0), 0x1000);
  EXPECT_EQ(GetFileAttributesW(scratch.wide("f").c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

  setAttributes("f", FILE_ATTRIBUTE_READONLY);
  // Setting 0x1000 and clearing 0x8000 on a read-only file leaves a status of exists, file and
  // hidden only.
  EXPECT_EQ(file->setAttributes(NativeFile::kChangeAttributes, 0x1000, 0x8000), 0x1000);
  EXPECT_EQ(file->status(), NativeFile::kExists | NativeFile::kFile | NativeFile::kHidden);
  // Clearing everything leaves a normal file.
  EXPECT_EQ(file->setAttributes(NativeFile::kChangeAttributes, 0, 0xF000), 0);
  EXPECT_EQ(GetFileAttributesW(scratch.wide("f").c_str()), FILE_ATTRIBUTE_NORMAL);

  // A missing file has none of the attributes asked about.
  EXPECT_EQ(at("missing")->setAttributes(NativeFile::kReadAttributes, 0xF000, 0), 0);
  EXPECT_EQ(at("missing")->setAttributes(NativeFile::kChangeAttributes, 0x1000, 0), 0);
  EXPECT_EQ(file->setAttributes(7, 0x1000, 0), 0);
}

// The POSIX ACL entry for the group, or -1 when the file's ACL has none.
int aclPermissionsOf(const std::string& path, uint32_t gid) {
  char raw[512];
  ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", raw, sizeof raw);
  // The value is a 4-byte header followed by 8-byte entries of a 2-byte tag, 2-byte permissions
  // and a 4-byte id; a failed getxattr returns -1, so the loop never runs and the result is -1.
  for (ssize_t at = 4; at + 8 <= size; at += 8) {
    uint16_t tag, permissions;
    uint32_t id;
    std::memcpy(&tag, raw + at, 2);
    std::memcpy(&permissions, raw + at + 2, 2);
    std::memcpy(&id, raw + at + 4, 4);
    if (tag == 0x08 && id == gid) return permissions;
  }
  return -1;
}

TEST_F(NativeFileTest, TheUsersGroupIsGrantedFullAccessOnce) {
  write("f", "");
  std::filesystem::create_directory(scratch.path("dir"));
  constexpr uint32_t usersGroup = 100;  // "users" on this system
  // Stdout is captured to show the grant prints nothing, even where it fails.
  testing::internal::CaptureStdout();
  for (const char* name : {"f", "dir"}) {
    EXPECT_EQ(at(name)->setAttributes(NativeFile::kChangeAttributes, NativeFile::kUsersAccess, 0),
              NativeFile::kUsersAccess);
    // 7 is read, write and execute in the entry's permission bits.
    EXPECT_EQ(aclPermissionsOf(scratch.path(name), usersGroup), 7) << name;
    // A second grant on the same file reports success again rather than failing.
    EXPECT_EQ(at(name)->setAttributes(NativeFile::kChangeAttributes, NativeFile::kUsersAccess, 0),
              NativeFile::kUsersAccess);
  }
  // Without a file, or on a file system that keeps no ACLs, nothing is
  // granted, silently.
  EXPECT_EQ(at("missing")->setAttributes(NativeFile::kChangeAttributes, NativeFile::kUsersAccess, 0), 0);
  NativeFile procFile(nullptr, WideView(u"/proc/version"));
  EXPECT_EQ(procFile.setAttributes(NativeFile::kChangeAttributes, NativeFile::kUsersAccess, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(NativeFileTest, ModifiedTimeIsSetAndReadInLocalTime) {
  write("f", "");
  std::filesystem::create_directory(scratch.path("dir"));
  DateTime written{2021, 3, 14, 15, 9, 26, 535, 0};
  for (const char* name : {"f", "dir"}) {
    DateTime record = written;
    ASSERT_TRUE(at(name)->modifiedTime(record, false)) << name;
    DateTime read{};
    ASSERT_TRUE(at(name)->modifiedTime(read, true)) << name;
    // Only the fields before dayOfWeek were written, so only those are compared; the written 0
    // comes back as the computed weekday.
    EXPECT_EQ(std::memcmp(&read, &written, offsetof(DateTime, dayOfWeek)), 0) << name;
    EXPECT_EQ(read.dayOfWeek, 7) << name;  // a Sunday
  }
  DateTime record{};
  EXPECT_FALSE(at("missing")->modifiedTime(record, true));
  EXPECT_FALSE(at("missing")->modifiedTime(record, false));
  // A name is no pattern here either.
  EXPECT_FALSE(at("f*")->modifiedTime(record, true));
}

TEST_F(NativeFileTest, CreatingRemovingAndMakingDirectories) {
  NativeFile* file = at("new");
  EXPECT_TRUE(file->canCreate());
  EXPECT_TRUE(file->createNew());
  EXPECT_FALSE(file->createNew());
  EXPECT_TRUE(file->remove());
  EXPECT_FALSE(std::filesystem::exists(scratch.path("new")));
  EXPECT_TRUE(file->remove());  // gone already

  write("locked", "");
  setAttributes("locked", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(at("locked")->remove());

  NativeFile* directory = at("dir");
  EXPECT_TRUE(directory->makeDirectory());
  // makeDirectory succeeds when the directory already exists, but not where a file holds the name
  // or the parent is missing.
  EXPECT_TRUE(directory->makeDirectory());
  EXPECT_FALSE(at("locked")->makeDirectory());
  EXPECT_FALSE(at("none/sub")->makeDirectory());
  write("dir/inner", "");
  // A non-empty directory is not removed; remove(name) deletes the child first.
  EXPECT_FALSE(directory->remove());
  EXPECT_TRUE(directory->remove(WideView(u"inner")));
  EXPECT_TRUE(directory->remove());
  EXPECT_FALSE(std::filesystem::exists(scratch.path("dir")));
}

TEST_F(NativeFileTest, RenamingNeverReplacesATarget) {
  write("a", "A");
  write("b", "B");
  // 'b' exists, so the rename fails and 'a' stays where it was.
  EXPECT_FALSE(at("a")->renameTo(*at("b")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("a")));
  EXPECT_TRUE(at("a")->renameTo(*at("c")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("a")));
  // The move failed, but what it should have done is done.
  EXPECT_TRUE(at("a")->renameTo(*at("c")));
  // Neither name exists, so there was nothing to move.
  EXPECT_FALSE(at("x")->renameTo(*at("y")));
  std::filesystem::create_directory(scratch.path("d"));
  EXPECT_TRUE(at("d")->renameTo(*at("e")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path("e")));
}

TEST_F(NativeFileTest, StreamsOpenForReadingWritingAndAppending) {
  write("f", std::string(100, 'x'));
  IoError* error = nullptr;
  FileStream* fresh = at("f")->openForWrite(false, error);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(error, nullptr);
  // openForWrite(false) truncates: the 100 bytes written earlier are gone.
  EXPECT_EQ(fresh->length(), 0);
  EXPECT_TRUE(fresh->write("abc", 3));
  fresh->closeOnce();
  fresh->dropRef();

  FileStream* appending = at("f")->openForWrite(true, error);
  ASSERT_NE(appending, nullptr);
  EXPECT_EQ(appending->position(), 3);
  EXPECT_TRUE(appending->write("de", 2));
  appending->closeOnce();
  appending->dropRef();

  FileStream* reader = at("f")->openForRead(error);
  ASSERT_NE(reader, nullptr);
  char buffer[8] = {};
  // Asking for 8 returns the 5 bytes the file holds, 'abc' plus the appended 'de'.
  EXPECT_EQ(reader->read(buffer, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  reader->closeOnce();
  reader->dropRef();

  EXPECT_EQ(at("missing")->openForRead(error), nullptr);
  EXPECT_EQ(consume(error), u"The system cannot find the file specified.");
  EXPECT_EQ(at("f")->openStream("a", error), nullptr);
  // openStream checks its mode string and rejects 'a'.
  EXPECT_EQ(consume(error), u"Illegal open mode.");
  setAttributes("f", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(at("f")->openForWrite(false, error), nullptr);
  // A non-appending open of a read-only file fails with this message.
  EXPECT_EQ(consume(error), u"Could not remove file.");
}

TEST_F(NativeFileTest, ADirectoryIsNeverReplacedByAFile) {
  std::filesystem::create_directory(scratch.path("empty"));
  IoError* error = nullptr;
  // The non-appending open fails on the directory with the same message, and the directory
  // survives; the appending open fails too and sets an error.
  EXPECT_EQ(at("empty")->openForWrite(false, error), nullptr);
  EXPECT_EQ(consume(error), u"Could not remove file.");
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path("empty")));
  EXPECT_EQ(at("empty")->openForWrite(true, error), nullptr);
  EXPECT_NE(consume(error), u"<none>");
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path("empty")));
}

TEST(NativeFileWildcards, AStarSkipsToTheNamesLastDotWhenThePatternGoesOnAfterIts) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  };
  // Traces: 'a.txt.bak' fails '*.txt' because after the star the rest must match from the name's
  // last dot on, while 'fa.x.gz' matches 'f*.gz' since the star covers 'a.x'. An empty pattern
  // matches any name, '*.*' matches a name with no dot, and case is ignored beyond ASCII, as the
  // accented pair shows.
  const Case cases[] = {
      {u"a.b.txt", u"*.txt", true},  {u"ABC.TXT", u"*.txt", true},   {u"a.txt.bak", u"*.txt", false},
      {u"readme", u"*.txt", false},  {u"a.gzx", u"*.gz", false},     {u"abc", u"*.*", true},
      {u"abc", u"a*", true},         {u"bc", u"a*", false},          {u"a.b", u"*.", true},
      {u"f.gz", u"f*.gz", true},     {u"fa.x.gz", u"f*.gz", true},   {u"a.gz", u"f*.gz", false},
      {u"abc", u"a?c", true},        {u"ac", u"a?c", false},         {u"abcd", u"a?c", false},
      {u"abc", u"", true},           {u"x", u"*", true},             {u"a.b", u"a.b", true},
      {u"\u00C4.txt", u"\u00E4.TXT", true},                          {u".txt", u"*.txt", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchWildcard(WideView(c.name), WideView(c.pattern)), c.matches)
        << win32::toUtf8(c.name) << " ~ " << win32::toUtf8(c.pattern);
  }
}

class NativeFileListing : public NativeFileTest {
 protected:
  void SetUp() override {
    // Sizes and times differ from the order of the names.
    makeFile("b.txt", 30, 3000);
    makeFile("A.TXT", 20, 1000);
    makeFile("a.b.txt", 10, 2000);
    makeFile("c.dat", 40, 500);
    makeFile("hid.txt", 5, 4000);
    setAttributes("hid.txt", FILE_ATTRIBUTE_HIDDEN);
    std::filesystem::create_directory(scratch.path("sub"));
    std::filesystem::create_directory(scratch.path("zdir.txt"));
  }
  void makeFile(const std::string& name, size_t size, time_t seconds) {
    write(name, std::string(size, '-'));
    // utime sets access and modified time to the given seconds since the epoch, which list() later
    // reports as local dates.
    struct utimbuf times {seconds, seconds};
    utime(scratch.path(name).c_str(), &times);
  }
  // The names listed, joined by "|".
  std::string names(const char16_t* pattern, int32_t flags) {
    FileList entries;
    EXPECT_TRUE(NativeFile(nullptr, WideView(scratch.wide().c_str())).list(WideView(pattern), flags, entries));
    std::string joined;
    for (int32_t i = 0; i < entries.count(); ++i) {
      joined += (i > 0 ? "|" : "") + win32::toUtf8(textOf(entries[i]));
    }
    return joined;
  }
};

TEST_F(NativeFileListing, FlagsFilterAndOrderTheEntries) {
  struct Case {
    const char16_t* pattern;
    int32_t flags;
    const char* names;
  };
  // Traces against SetUp: with 0x100, 'sub' is listed though it does not match '*.txt', and
  // directories lead; adding 0x800 drops the hidden hid.txt. With an empty pattern 0x4 keeps only
  // directories and 0x8 only files. Under 0x400 files follow their sizes 5, 10, 20, 30, 40; under
  // 0x10 their times 500, 1000, 2000, 3000, 4000 seconds; 0x1 reverses the order. Otherwise names
  // sort ignoring case, so 'a.b.txt' precedes 'A.TXT'.
  const Case cases[] = {
      {u"*.txt", 0x100, "sub|zdir.txt|a.b.txt|A.TXT|b.txt|hid.txt"},
      {u"*.txt", 0x100 | 0x8, "sub|zdir.txt|a.b.txt|A.TXT|b.txt|hid.txt"},
      {u"*.txt", 0x100 | 0x800, "sub|zdir.txt|a.b.txt|A.TXT|b.txt"},
      {u"*.txt", 0, "zdir.txt|a.b.txt|A.TXT|b.txt|hid.txt"},
      {u"", 0x4, "sub|zdir.txt"},
      {u"", 0x8, "a.b.txt|A.TXT|b.txt|c.dat|hid.txt"},
      {u"", 0x2, "a.b.txt|A.TXT|b.txt|c.dat|hid.txt|sub|zdir.txt"},
      {u"", 0x1, "hid.txt|c.dat|b.txt|A.TXT|a.b.txt|zdir.txt|sub"},
      {u"", 0x80, "a.b.txt|A.TXT|b.txt|c.dat|hid.txt|sub|zdir.txt"},
      {u"", 0x8 | 0x400, "hid.txt|a.b.txt|A.TXT|b.txt|c.dat"},
      {u"", 0x8 | 0x10, "c.dat|A.TXT|a.b.txt|b.txt|hid.txt"},
      {u"", 0x8 | 0x10 | 0x1, "hid.txt|b.txt|a.b.txt|A.TXT|c.dat"},
      {u"*.none", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(c.pattern, c.flags), c.names) << win32::toUtf8(c.pattern) << " " << c.flags;
  }
  // Unsorted and first-only keep the system's order.
  EXPECT_EQ(names(u"*.dat", 0x40), "c.dat");
  std::string first = names(u"", 0x200);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find('|'), std::string::npos);
}

TEST_F(NativeFileListing, EntriesCarrySizeTimeAndStatus) {
  FileList entries;
  NativeFile directory(nullptr, WideView(scratch.wide().c_str()));
  ASSERT_TRUE(directory.list(WideView(u"*.dat"), 0, entries));
  ASSERT_EQ(entries.count(), 1);
  EXPECT_EQ(entries[0].size, 40);
  EXPECT_EQ(entries[0].status, NativeFile::kExists | NativeFile::kFile);
  DateTime expected;
  // SetUp gave c.dat 500 seconds, which is 500000 ms, converted here the same way the entry's date
  // is expected to be.
  millisToLocalDate(500000, expected);
  EXPECT_EQ(std::memcmp(&entries[0].modified, &expected, sizeof expected), 0);

  NativeFile missing(nullptr, WideView(scratch.wide("missing").c_str()));
  // Listing a missing directory succeeds with no entries rather than failing.
  ASSERT_TRUE(missing.list(WideView(u""), 0, entries));
  EXPECT_EQ(entries.count(), 0);
}

TEST_F(NativeFileTest, DrivesAndVolumes) {
  TextBuffer roots;
  EXPECT_TRUE(at("")->listRoots(roots));
  EXPECT_EQ(textOf(roots), u"/");
  TextBuffer driveRoots;
  EXPECT_TRUE(at("")->listDriveRoots(driveRoots));
  EXPECT_EQ(textOf(driveRoots), u"/");

  NativeFile shm(nullptr, WideView(u"/dev/shm"));
  EXPECT_EQ(shm.driveType(), NativeFile::kRamDisk);
  EXPECT_EQ(at("missing")->driveType(), 0);
  // The seam makes wide calls report not implemented, so the narrow path must give the same drive
  // type and disk text.
  win32::testSeams().wideNotImplemented = true;
  EXPECT_EQ(shm.driveType(), NativeFile::kRamDisk);
  TextBuffer narrow;
  EXPECT_TRUE(shm.diskInfo(narrow));
  win32::testSeams().wideNotImplemented = false;
  // The text is '|'-separated key=value pairs; the volume name is empty here and the byte counts
  // vary, so only the prefix is checked.
  EXPECT_EQ(textOf(narrow).rfind(u"name=|filesystem=tmpfs|total-bytes=", 0), 0u);

  TextBuffer info;
  EXPECT_TRUE(shm.diskInfo(info));
  std::string text = win32::toUtf8(textOf(info));
  EXPECT_EQ(text.rfind("name=|filesystem=tmpfs|total-bytes=", 0), 0u) << text;
  EXPECT_NE(text.find("|free-bytes="), std::string::npos) << text;
  TextBuffer none;
  // A path under a missing directory has no volume information, and the buffer is left empty.
  EXPECT_FALSE(at("missing/deeper")->diskInfo(none));
  EXPECT_EQ(textOf(none), u"");
}

}  // namespace
}  // namespace ixo
