/*
 * Tests ZipArchive against archives that ziptest::buildZip builds in memory, plus a jar from the
 * jar tool when one is installed. readDirectory finds the end record, loads the central directory
 * into a hash table and answers the entry count, or -1 with a text in the archive's error slot.
 * findEntry looks names up in that table, and readEntry, called under zipLock, appends an entry's
 * stored or inflated bytes to a ByteBuffer. openEntryStream gives an independent stream over one
 * entry. The fixture reads through a ProbeStream that counts seeks and can fail them or cut the
 * data short.
 */
#include "platform/zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_stream.h"
#include "zip_writer.h"

namespace ixo {
namespace {

using ziptest::buildZip;
using ziptest::ZipFileEntry;
using ziptest::ZipLayout;

// Copies each UTF-16 unit into one char, which is enough for the ASCII names and texts these tests
// compare.
std::string textOf(String* text) {
  WideView view = text->wideView();
  return std::string(view.text, view.text + view.length);
}

std::string errorOf(const ErrorText& slot) {
  if (slot.record == nullptr) return "<none>";
  if (slot.record->message == nullptr) return "<no message>";
  return textOf(slot.record->message);
}

std::string bytesOf(const ByteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.bytes()), static_cast<size_t>(buffer.length));
}

// The text is cut to exactly size, so sampleText(299) is the first 299 bytes of sampleText(300).
// The "one byte too few" case relies on this.
std::string sampleText(size_t size) {
  std::string text;
  while (text.size() < size) text += "class data, line " + std::to_string(text.size()) + "\n";
  text.resize(size);
  return text;
}

// A memory stream that counts its seeks, can fail every seek, and can end
// its data early (a file cut short after its length was taken).
class ProbeStream : public MemoryStream {
 public:
  // The stream reads the string's storage. ArchiveFixture declares its own copy of the string
  // first, so it outlives the stream.
  explicit ProbeStream(const std::string& bytes)
      : MemoryStream(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())) {}

  int32_t readRaw(void* buffer, int32_t n) override {
    // With a cut set, reads stop there. For example, dataEnd 34 at position 30 turns a request for
    // 100 into 4. Once nothing is left, -1 reports the end.
    if (dataEnd >= 0) n = static_cast<int32_t>(std::min<int64_t>(n, dataEnd - position()));
    return n > 0 ? MemoryStream::readRaw(buffer, n) : -1;
  }
  bool seek(int64_t offset) override {
    // Every call is counted, failed ones included, so the end-record test bounds the real number
    // of seeks.
    ++seeks;
    // The text lands in the stream's own error, which a failed readDirectory must pass on
    // unchanged.
    if (failSeeks) return error.setAndReturn(u"seek failed", false);
    return MemoryStream::seek(offset);
  }

  int seeks = 0;
  bool failSeeks = false;
  // Negative means no cut.
  int64_t dataEnd = -1;
};

// The entry's bytes, or its error text prefixed with "error: ".
std::string readNamed(ZipArchive& archive, const char16_t* name) {
  // Lookups run without the lock, while readEntry runs under zipLock as the other tests also do.
  // The "error: " prefix keeps a failure apart from an entry whose bytes are text.
  ZipEntry* entry = archive.findEntry(WideView(name));
  if (entry == nullptr) return "missing";
  ByteBuffer target;
  EventLockGuard hold(zipLock());
  if (!archive.readEntry(entry, target)) return "error: " + errorOf(archive.error);
  return bytesOf(target);
}

// An archive over the bytes, which it keeps alive.
struct ArchiveFixture {
  // Members are made in declaration order: bytes, then stream, then archive. So the stream sees
  // the moved string, and the archive takes the stream.
  explicit ArchiveFixture(std::string archiveBytes)
      : bytes(std::move(archiveBytes)), stream(new ProbeStream(bytes)), archive(stream) {
    // After this, the archive holds the stream's only reference. The stream pointer stays usable
    // for as long as the archive lives.
    stream->dropRef();  // the archive holds its own reference
  }

  std::string read(const char16_t* name) { return readNamed(archive, name); }

  std::string bytes;
  ProbeStream* stream;
  ZipArchive archive;
};

// Takes the entry by value, applies the change and returns the copy, so a broken variant can be
// written inline.
template <typename Change>
ZipFileEntry changed(ZipFileEntry entry, Change change) {
  change(entry);
  return entry;
}

template <typename Change>
ZipLayout layoutWhere(Change change) {
  ZipLayout layout;
  change(layout);
  return layout;
}

// Entries with a trailing 0 are stored; the others are deflated, as the method checks below
// expect.
std::vector<ZipFileEntry> mixedEntries() {
  return {
      {"readme.txt", "stored text", 0},
      {"pkg/Main.class", sampleText(20000)},
      {"empty-deflated", ""},
      {"empty-stored", "", 0},
  };
}

// ---- reading entries ----

TEST(ZipArchiveRead, ServesStoredAndDeflatedEntries) {
  ArchiveFixture fixture(buildZip(mixedEntries()));
  // readDirectory answers the number of entries.
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  EXPECT_EQ(fixture.read(u"readme.txt"), "stored text");
  EXPECT_EQ(fixture.read(u"pkg/Main.class"), sampleText(20000));
  EXPECT_EQ(fixture.read(u"empty-deflated"), "");
  EXPECT_EQ(fixture.read(u"empty-stored"), "");
  EXPECT_EQ(fixture.read(u"pkg/main.class"), "missing");  // names are case-sensitive
  // Only the names written are entries, so a directory prefix is not found on its own.
  EXPECT_EQ(fixture.read(u"pkg/"), "missing");

  ZipEntry* entry = fixture.archive.findEntry(WideView(u"pkg/Main.class"));
  ASSERT_NE(entry, nullptr);
  std::string text = sampleText(20000);
  EXPECT_EQ(textOf(entry->name), "pkg/Main.class");
  EXPECT_EQ(entry->method, ZipEntry::kDeflated);
  EXPECT_EQ(entry->uncompressedSize, 20000u);
  EXPECT_EQ(entry->compressedSize, ziptest::deflateBytes(text).size());
  EXPECT_EQ(entry->crc32, crc32(0, reinterpret_cast<const Bytef*>(text.data()), 20000));
  EXPECT_EQ(entry->dosTimeDate, 0x5a210001u);
  // The first local header is 30 fixed bytes, plus "readme.txt" (10) and its 11 stored bytes. So
  // the second entry starts at 51.
  EXPECT_EQ(entry->localHeaderOffset, 30u + 10 + 11);
  EXPECT_EQ(entry->archive, &fixture.archive);
  // Its data starts after its own 30-byte header and the 14 bytes of "pkg/Main.class".
  EXPECT_EQ(fixture.archive.entryDataOffset(entry), 30 + 10 + 11 + 30 + 14);
}

TEST(ZipArchiveRead, AppendsAfterWhatTheTargetHolds) {
  ArchiveFixture fixture(buildZip(mixedEntries()));
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  ByteBuffer target;
  // readEntry appends, so the prefix must survive both reads.
  target.append("head:", 5);
  EventLockGuard hold(zipLock());
  ASSERT_TRUE(fixture.archive.readEntry(fixture.archive.findEntry(WideView(u"readme.txt")), target));
  ASSERT_TRUE(fixture.archive.readEntry(fixture.archive.findEntry(WideView(u"pkg/Main.class")), target));
  EXPECT_EQ(bytesOf(target), "head:stored text" + sampleText(20000));
}

TEST(ZipArchiveRead, HighlyCompressedEntriesInflateWhole) {
  // Some thousand times smaller deflated: the output grows over many steps.
  std::string data = std::string(3000000, 'z') + sampleText(5000);
  ArchiveFixture fixture(buildZip({{"zeros.bin", data}}));
  ASSERT_EQ(fixture.archive.readDirectory(), 1);
  EXPECT_LT(fixture.archive.findEntry(WideView(u"zeros.bin"))->compressedSize, 10000u);
  EXPECT_EQ(fixture.read(u"zeros.bin"), data);
}

TEST(ZipArchiveRead, CentralExtrasCommentsAndLongerLocalExtrasAreSteppedOver) {
  // Jar tools write extra fields in both headers, and the two may differ.
  ArchiveFixture fixture(buildZip({
      changed(ZipFileEntry("META-INF/", "", 0),
              [](auto& e) { e.centralExtra = e.localExtra = std::string("\xfe\xca\0\0", 4); }),
      changed(ZipFileEntry("a.txt", "alpha"),
              [](auto& e) {
                e.centralExtra = std::string("XY\x04\x00" "abcd", 8);
                // The local extra is longer than the central one, so the data offset must come
                // from the local header's own lengths.
                e.localExtra = std::string(300, 'L');
                e.comment = "first comment";
              }),
      changed(ZipFileEntry("b.txt", "bravo", 0),
              [](auto& e) {
                e.localExtra = std::string("LL\0\0", 4);
                e.comment = "second";
              }),
  }));
  ASSERT_EQ(fixture.archive.readDirectory(), 3);
  EXPECT_EQ(fixture.read(u"META-INF/"), "");
  EXPECT_EQ(fixture.read(u"a.txt"), "alpha");
  EXPECT_EQ(fixture.read(u"b.txt"), "bravo");
}

TEST(ZipArchiveRead, TheLaterOfTwoSameNamedEntriesWins) {
  // The second "dup.txt" is stored and the first deflated, so each answer shows which record was
  // read.
  ArchiveFixture fixture(buildZip({{"dup.txt", "older"}, {"other", "x"}, {"dup.txt", "newer", 0}}));
  ASSERT_EQ(fixture.archive.readDirectory(), 3);
  EXPECT_EQ(fixture.read(u"dup.txt"), "newer");
  EXPECT_EQ(fixture.read(u"dup.txt"), "newer");  // also after the lookup reordered the bucket
}

TEST(ZipArchiveRead, AnEmptyNameIsANameLikeAnyOther) {
  ArchiveFixture fixture(buildZip({{"", "nameless", 0}, {"x", "x"}}));
  ASSERT_EQ(fixture.archive.readDirectory(), 2);
  EXPECT_EQ(fixture.read(u""), "nameless");
  // A null view finds nothing, though an empty name is found.
  EXPECT_EQ(fixture.archive.findEntry(WideView(nullptr, 0, false)), nullptr);
}

TEST(ZipArchiveRead, NamesAreEightBitTextMatchedCharacterForCharacter) {
  // The name bytes are UTF-8 of "café", but each byte is one character.
  ArchiveFixture fixture(buildZip({{"caf\xc3\xa9", "bytes"}, {"\xe9t\xe9", "e"}}));
  ASSERT_EQ(fixture.archive.readDirectory(), 2);
  EXPECT_EQ(fixture.read(u"caf\u00c3\u00a9"), "bytes");
  EXPECT_EQ(fixture.read(u"caf\u00e9"), "missing");
  EXPECT_EQ(fixture.read(u"\u00e9t\u00e9"), "e");
  // The byte form of a lookup is modified UTF-8 of those characters.
  EXPECT_NE(fixture.archive.findEntry(ByteView("caf\xc3\x83\xc2\xa9", 7, true)), nullptr);
  EXPECT_EQ(fixture.archive.findEntry(ByteView("caf\xc3\xa9", 5, true)), nullptr);
}

TEST(ZipArchiveRead, IteratesEveryEntryOnce) {
  ArchiveFixture fixture(buildZip(mixedEntries()));
  // Before readDirectory there is no table, so iteration and lookup both answer nullptr.
  EXPECT_EQ(fixture.archive.iterateEntries(), nullptr);
  EXPECT_EQ(fixture.archive.findEntry(WideView(u"readme.txt")), nullptr);
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  ZipEntryIterator* iterator = fixture.archive.iterateEntries();
  std::multiset<std::string> names;
  while (iterator->hasMore()) names.insert(textOf(iterator->next()->name));
  // An exhausted iterator answers nullptr rather than repeating an entry.
  EXPECT_EQ(iterator->next(), nullptr);
  // The caller owns the iterator.
  delete iterator;
  EXPECT_EQ(names, (std::multiset<std::string>{"readme.txt", "pkg/Main.class", "empty-deflated", "empty-stored"}));
  EXPECT_EQ(fixture.archive.entries->bucketCount(), 6);
}

// ---- the end record ----

class EndRecordSearch : public ::testing::TestWithParam<size_t> {};

TEST_P(EndRecordSearch, FindsTheRecordBehindAnyComment) {
  // Comment lengths around the search's block edges and beyond 64 KB.
  ArchiveFixture fixture(buildZip(mixedEntries(), layoutWhere([](auto& l) { l.archiveComment = std::string(GetParam(), 'c'); })));
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  EXPECT_EQ(fixture.read(u"readme.txt"), "stored text");
}

// Lengths near 4092 and twice that sit beside the block step assumed by the seek bound in the next
// test. 65535 is the largest a comment can be.
INSTANTIATE_TEST_SUITE_P(CommentLengths, EndRecordSearch,
                         ::testing::Values(0, 1, 3, 4092, 4093, 4094, 4095, 8186, 8187, 65535));

TEST(ZipEndRecord, SearchesTheTailInBlocksNotByteByByte) {
  // A comment can hold at most 65535 bytes; junk after the record makes the
  // search run back much further.
  std::string bytes =
      buildZip(mixedEntries(), layoutWhere([](auto& l) { l.archiveComment = std::string(65535, 'c'); })) +
      std::string(200000, 'j');
  ArchiveFixture fixture(bytes);
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  // (200000 + 65535) / 4092 is 64 blocks, plus 2 makes 66, and the bound is 66 + 4 + 2 = 72 seeks.
  // A byte-by-byte search would need hundreds of thousands.
  int blocks = static_cast<int>((200000 + 65535) / 4092) + 2;
  EXPECT_LE(fixture.stream->seeks, blocks + 4 + 2);
  EXPECT_EQ(fixture.read(u"pkg/Main.class"), sampleText(20000));
}

TEST(ZipEndRecord, TheLastRecordInTheFileWins) {
  // An archive stored inside another one's leading bytes: both end records
  // are valid, the later one (of the outer archive) is used.
  std::string inner = buildZip({{"inner.txt", "inner"}});
  // The inner archive's end record lies earlier in the file, so only the outer directory is read.
  ArchiveFixture fixture(buildZip({{"outer.txt", "outer"}}, layoutWhere([&](auto& l) { l.prefix = inner; })));
  ASSERT_EQ(fixture.archive.readDirectory(), 1);
  EXPECT_EQ(fixture.read(u"outer.txt"), "outer");
  EXPECT_EQ(fixture.read(u"inner.txt"), "missing");
}

TEST(ZipEndRecord, MissingOrCutRecordsFailWithAnEmptyMessage) {
  std::string whole = buildZip(mixedEntries());
  // An end record is at least 22 bytes, so 21 cannot hold one. Cutting one byte breaks the record,
  // and cutting 23 removes it.
  for (const std::string& bytes : {std::string(), std::string(21, '\0'), std::string(5000, 'x'),
                                   whole.substr(0, whole.size() - 1), whole.substr(0, whole.size() - 23)}) {
    ArchiveFixture fixture(bytes);
    EXPECT_EQ(fixture.archive.readDirectory(), -1) << bytes.size();
    // An error record exists, but its text is empty.
    EXPECT_EQ(errorOf(fixture.archive.error), "") << bytes.size();
  }
}

TEST(ZipEndRecord, AFailedSeekReportsTheStreamsError) {
  ArchiveFixture fixture(buildZip(mixedEntries()));
  // Every seek fails, so the directory cannot even be searched for.
  fixture.stream->failSeeks = true;
  EXPECT_EQ(fixture.archive.readDirectory(), -1);
  EXPECT_EQ(errorOf(fixture.archive.error), "seek failed");
}

// ---- broken archives ----

struct BrokenArchive {
  const char* what;
  std::vector<ZipFileEntry> entries;
  ZipLayout layout;
  int32_t directoryAnswer;  // of readDirectory
  std::string expected;     // the error text, or the read of "a" when the directory is read
};

class ZipBrokenArchive : public ::testing::TestWithParam<BrokenArchive> {};

// On a failed directory, the expected value is the error text. Otherwise it is what reading "a"
// gives, with failures prefixed "error: ".
TEST_P(ZipBrokenArchive, IsRefusedWithAClearError) {
  const BrokenArchive& c = GetParam();
  ArchiveFixture fixture(buildZip(c.entries, c.layout));
  int32_t answer = fixture.archive.readDirectory();
  EXPECT_EQ(answer, c.directoryAnswer);
  if (answer < 0) {
    EXPECT_EQ(errorOf(fixture.archive.error), c.expected);
  } else {
    EXPECT_EQ(fixture.read(u"a"), c.expected);
  }
}

// 300 bytes deflated, against a short stored entry.
ZipFileEntry entryA() { return {"a", sampleText(300)}; }
ZipFileEntry storedA() { return {"a", "stored", 0}; }

// In the rows answering -1, readDirectory itself fails. In rows answering 1, the directory loads
// and only reading "a" shows the problem. A declared size one below what the data inflates to
// still gives those 299 bytes, while one above fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipBrokenArchive,
    ::testing::Values(
        BrokenArchive{"central signature", {storedA(), changed(entryA(), [](auto& e) {
                                              e.name = "b";
                                              // The damaged record comes second, so the first
                                              // entry is already in the table when the directory
                                              // read fails.
                                              e.centralSignature = 0x02014b51;
                                            })},
                      {}, -1, "Wrong Central Directory signature"},
        BrokenArchive{"method 12", {changed(storedA(), [](auto& e) { e.method = 12; })}, {}, 1,
                      "error: Unknown Compression Method"},
        BrokenArchive{"one byte too many", {changed(entryA(), [](auto& e) { e.uncompressedSize = 301; })}, {}, 1,
                      "error: Did not inflate to the correct length."},
        BrokenArchive{"one byte too few", {changed(entryA(), [](auto& e) { e.uncompressedSize = 299; })}, {}, 1,
                      sampleText(299)},
        BrokenArchive{"local signature", {changed(entryA(), [](auto& e) { e.localHeaderOffset = 1; })}, {}, 1,
                      "error: Could not get start of entry."},
        BrokenArchive{"local method", {changed(entryA(), [](auto& e) { e.localMethod = 0; })}, {}, 1,
                      "error: Could not get start of entry."},
        BrokenArchive{"corrupt deflate data", {changed(storedA(), [](auto& e) {
                                                 // The method is deflate, but the payload is not
                                                 // valid deflate data.
                                                 e.method = 8;
                                                 e.payload = "\xff\xff\xff\xff";
                                               })},
                      {}, 1,
                      "error: Did not inflate to the correct length."},
        // Sizes and offsets beyond the file or above 2^31 - 1.
        BrokenArchive{"directory offset", {entryA()}, layoutWhere([](auto& l) { l.directoryOffset = 100000; }), -1,
                      "Central directory lies outside the archive."},
        BrokenArchive{"directory offset above 2^31", {entryA()}, layoutWhere([](auto& l) { l.directoryOffset = 0x80000010; }), -1,
                      "Central directory lies outside the archive."},
        BrokenArchive{"directory size", {entryA()}, layoutWhere([](auto& l) { l.directorySize = 0xfffffff0; }), -1,
                      "Central directory lies outside the archive."},
        BrokenArchive{"name length", {changed(entryA(), [](auto& e) { e.nameLength = 0xffff; })}, {}, -1,
                      "Central directory record runs past the end of the archive."},
        BrokenArchive{"extra length", {changed(entryA(), [](auto& e) { e.extraLength = 0xffff; })}, {}, -1,
                      "Central directory record runs past the end of the archive."},
        BrokenArchive{"comment length", {changed(entryA(), [](auto& e) { e.commentLength = 30000; })}, {}, -1,
                      "Central directory record runs past the end of the archive."},
        BrokenArchive{"compressed size", {changed(entryA(), [](auto& e) { e.compressedSize = 0x7ffffff0; })}, {}, 1,
                      "error: Entry data runs past the end of the archive."},
        BrokenArchive{"stored size", {changed(storedA(), [](auto& e) { e.compressedSize = 0xffffffff; })}, {}, 1,
                      "error: Entry data runs past the end of the archive."},
        BrokenArchive{"uncompressed size", {changed(entryA(), [](auto& e) { e.uncompressedSize = 0x80000000; })},
                      {}, 1, "error: Entry too large."},
        BrokenArchive{"local header offset", {changed(entryA(), [](auto& e) { e.localHeaderOffset = 0xfffffff0; })},
                      {}, 1, "error: Could not get start of entry."}),
    [](const ::testing::TestParamInfo<BrokenArchive>& info) {
      std::string name;
      // Characters other than letters and digits become '_', so "method 12" names the case
      // "method_12".
      for (const char* p = info.param.what; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(ZipBrokenArchive, EntriesBeforeABadRecordStayInTheTable) {
  ArchiveFixture fixture(buildZip({storedA(), changed(entryA(), [](auto& e) {
                                     e.name = "b";
                                     e.centralSignature = 0;
                                   })}));
  EXPECT_EQ(fixture.archive.readDirectory(), -1);
  // The table keeps what was loaded before the bad record, even though readDirectory answered -1.
  EXPECT_EQ(fixture.read(u"a"), "stored");
}

TEST(ZipBrokenArchive, HugeCountsAreRefusedBeforeTheTableIsMade) {
  // A count of 65535 records cannot fit in the directory's bytes. The entries pointer staying null
  // shows the table was never made.
  ArchiveFixture fixture(buildZip({entryA()}, layoutWhere([](auto& l) { l.entryCount = 65535; })));
  EXPECT_EQ(fixture.archive.readDirectory(), -1);
  EXPECT_EQ(errorOf(fixture.archive.error), "Central directory lies outside the archive.");
  EXPECT_EQ(fixture.archive.entries, nullptr);
}

TEST(ZipBrokenArchive, OversizedEntriesReserveNothing) {
  // 0xfffffff0 is above 2^31 - 1, and the stored entry's 0x7fffffff bytes run far past the file.
  ArchiveFixture fixture(buildZip({changed(entryA(), [](auto& e) { e.uncompressedSize = 0xfffffff0; }),
                                   changed(storedA(), [](auto& e) {
                                     e.name = "s";
                                     e.compressedSize = 0x7fffffff;
                                   })}));
  ASSERT_EQ(fixture.archive.readDirectory(), 2);
  EventLockGuard hold(zipLock());
  for (const char16_t* name : {u"a", u"s"}) {
    ByteBuffer target;
    EXPECT_FALSE(fixture.archive.readEntry(fixture.archive.findEntry(WideView(name)), target));
    // A refused entry must fail before the target reserves any room.
    EXPECT_EQ(target.capacity, 0u);
  }
}

TEST(ZipBrokenArchive, ADeclaredSizeGetsNoRoomBeyondWhatTheDataInflatesTo) {
  // A few hundred compressed bytes that claim 2^31 - 1 once inflated.
  ArchiveFixture fixture(buildZip({changed(entryA(), [](auto& e) { e.uncompressedSize = 0x7fffffff; }),
                                   changed(entryA(), [](auto& e) {
                                     e.name = "b";
                                     e.uncompressedSize = 301;
                                   })}));
  ASSERT_EQ(fixture.archive.readDirectory(), 2);
  EventLockGuard hold(zipLock());
  ByteBuffer target;
  EXPECT_FALSE(fixture.archive.readEntry(fixture.archive.findEntry(WideView(u"a")), target));
  EXPECT_EQ(errorOf(fixture.archive.error), "Did not inflate to the correct length.");
  // The buffer is never sized from the declared 2^31 - 1; it only grows with what actually
  // inflates, which stays under 1 MiB.
  EXPECT_LT(target.capacity, 1u << 20);
  EXPECT_EQ(target.length, 0);
  // What the target held before a refused entry is all it holds after.
  target.append("head:", 5);
  // "b" declares 301 but inflates to 300, so it fails after inflating. The bytes it wrote are
  // removed again.
  EXPECT_FALSE(fixture.archive.readEntry(fixture.archive.findEntry(WideView(u"b")), target));
  EXPECT_EQ(bytesOf(target), "head:");
}

TEST(ZipBrokenArchive, LocalHeaderProblemsHaveTheirOwnTexts) {
  // Offset 3 points inside the first local header; "m" has a local method that differs from its
  // central one; and "far" points beyond the file.
  ArchiveFixture fixture(buildZip({
      changed(entryA(), [](auto& e) { e.localHeaderOffset = 3; }),
      changed(entryA(), [](auto& e) {
        e.name = "m";
        e.localMethod = 0;
      }),
      changed(entryA(), [](auto& e) {
        e.name = "far";
        e.localHeaderOffset = 0x7ffffff0;
      }),
  }));
  ASSERT_EQ(fixture.archive.readDirectory(), 3);
  struct Case {
    const char16_t* name;
    const char* text;
  };
  for (const Case& c : {Case{u"a", "Wrong Local header signature."}, Case{u"m", "Compression mismatch."},
                        Case{u"far", "Local header lies outside the archive."}}) {
    EXPECT_EQ(fixture.archive.entryDataOffset(fixture.archive.findEntry(WideView(c.name))), -1);
    EXPECT_EQ(errorOf(fixture.archive.error), c.text);
  }
}

TEST(ZipBrokenArchive, AShortReadOfEntryDataFails) {
  ArchiveFixture fixture(buildZip({storedA()}));
  ASSERT_EQ(fixture.archive.readDirectory(), 1);
  // 30 header bytes, plus the 1-byte name, plus 3 of the 6 bytes of "stored": the read ends
  // halfway through the data.
  fixture.stream->dataEnd = 30 + 1 + 3;
  EXPECT_EQ(fixture.read(u"a"), "error: Could not read the entire entry.");
}

// ---- entry streams ----

// Everything the stream delivers, read `chunk` bytes at a time; "error" when
// a read fails.
std::string drain(Stream* stream, int32_t chunk) {
  // Streams here answer -1 at the end and 0 on failure, so a clean end returns everything read,
  // and any failure returns "error".
  std::string out;
  std::vector<char> buffer(static_cast<size_t>(chunk));
  for (;;) {
    int32_t got = stream->read(buffer.data(), chunk);
    if (got == -1) return out;
    if (got == 0) return "error";
    out.append(buffer.data(), static_cast<size_t>(got));
  }
}

TEST(ZipEntryStreams, InterleavedStreamsAndEntryReadsSeeTheirOwnBytes) {
  std::string big = sampleText(300000);
  std::vector<ZipFileEntry> entries = mixedEntries();
  entries.emplace_back("big.bin", big);
  entries.emplace_back("big-stored.bin", big, 0);
  ArchiveFixture fixture(buildZip(entries));
  ASSERT_EQ(fixture.archive.readDirectory(), 6);

  // Each reader writes only its own slot, so the results need no lock.
  std::string fromThreads[2];
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    // One stream is deflated and one stored, both opened before the threads start. Each reader
    // closes and drops its own stream.
    Stream* stream = fixture.archive.openEntryStream(fixture.archive.findEntry(WideView(i == 0 ? u"big.bin" : u"big-stored.bin")));
    ASSERT_NE(stream, nullptr);
    readers.emplace_back([stream, &out = fromThreads[i]] {
      out = drain(stream, 777);
      stream->closeOnce();
      stream->dropRef();
    });
  }
  // Meanwhile the main thread reads other entries under zipLock, so the streams' reads and these
  // reads share the archive's stream.
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(fixture.read(u"pkg/Main.class"), sampleText(20000));
    EXPECT_EQ(fixture.read(u"readme.txt"), "stored text");
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(fromThreads[0], big);
  EXPECT_EQ(fromThreads[1], big);
  // Closing an entry stream leaves the archive's stream open.
  EXPECT_FALSE(fixture.stream->isClosed());
  EXPECT_EQ(fixture.read(u"readme.txt"), "stored text");
}

TEST(ZipEntryStreams, AreRefusedForWhatReadEntryRefuses) {
  ArchiveFixture fixture(buildZip({
      changed(storedA(), [](auto& e) { e.method = 12; }),
      changed(entryA(), [](auto& e) {
        e.name = "b";
        e.localMethod = 0;
      }),
      changed(entryA(), [](auto& e) {
        e.name = "c";
        // 100000 bytes run past the end of this small archive.
        e.compressedSize = 100000;
      }),
      ZipFileEntry("empty", ""),
  }));
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  struct Case {
    const char16_t* name;
    const char* text;
  };
  // A refused open leaves the same texts as readEntry, without the helper's "error: " prefix.
  for (const Case& c : {Case{u"a", "Unknown Compression Method"}, Case{u"b", "Could not get start of entry."},
                        Case{u"c", "Entry data runs past the end of the archive."}}) {
    EXPECT_EQ(fixture.archive.openEntryStream(fixture.archive.findEntry(WideView(c.name))), nullptr);
    EXPECT_EQ(errorOf(fixture.archive.error), c.text);
  }
  Stream* empty = fixture.archive.openEntryStream(fixture.archive.findEntry(WideView(u"empty")));
  ASSERT_NE(empty, nullptr);
  // An empty drain means the first read already answered -1.
  EXPECT_EQ(drain(empty, 10), "");
  empty->dropRef();
}

TEST(ZipEntryStreams, FailedOpensOnSeveralThreadsShareTheArchivesErrorSafely) {
  // Entry streams are opened without the caller holding the zip lock; a
  // failed open records its text in the archive's one error slot, which a
  // failed entry read (under the zip lock) writes too.
  ArchiveFixture fixture(buildZip({changed(entryA(), [](auto& e) { e.localMethod = 0; })}));
  ASSERT_EQ(fixture.archive.readDirectory(), 1);
  ZipEntry* entry = fixture.archive.findEntry(WideView(u"a"));
  // Each open fails and writes the archive's error slot without zipLock, while the main thread's
  // failing reads write it under the lock. Both write the same text, so it must come out whole.
  auto failOpens = [&] {
    for (int i = 0; i < 3000; ++i) EXPECT_EQ(fixture.archive.openEntryStream(entry), nullptr);
  };
  std::thread opener(failOpens);
  for (int i = 0; i < 3000; ++i) EXPECT_EQ(fixture.read(u"a"), "error: Could not get start of entry.");
  opener.join();
  EXPECT_EQ(errorOf(fixture.archive.error), "Could not get start of entry.");
}

// ---- process-wide state ----

TEST(ZipSharedState, DeflatedEntriesGoThroughTheSharedRawInflater) {
  ArchiveFixture fixture(buildZip(mixedEntries()));
  ASSERT_EQ(fixture.archive.readDirectory(), 4);
  ZipEntry* entry = fixture.archive.findEntry(WideView(u"pkg/Main.class"));
  EXPECT_EQ(fixture.read(u"pkg/Main.class"), sampleText(20000));
  // total_out is the uncompressed size of the entry just read. zipCompressedBytes still holds that
  // entry's compressed input.
  EXPECT_TRUE(zipInflater().raw);
  EXPECT_EQ(zipInflater().stream.total_out, 20000u);
  EXPECT_EQ(zipCompressedBytes().length, static_cast<int32_t>(entry->compressedSize));
  // The shared inflater starts afresh for every entry, even after a failure.
  ArchiveFixture broken(buildZip({changed(storedA(), [](auto& e) {
    e.method = 8;
    e.payload = "\xff\xff\xff\xff";
  })}));
  ASSERT_EQ(broken.archive.readDirectory(), 1);
  EXPECT_EQ(broken.read(u"a"), "error: Did not inflate to the correct length.");
  // Reading a good entry straight after a failed inflate shows the shared inflater does not keep
  // the failed state.
  EXPECT_EQ(fixture.read(u"pkg/Main.class"), sampleText(20000));
}

// ---- a real jar ----

class RealJar : public ::testing::TestWithParam<bool> {};

TEST_P(RealJar, ListsAndReadsWhatTheJarToolWrote) {
  // Without a jar tool on the path, the test is skipped rather than failed.
  if (std::system("command -v jar > /dev/null 2>&1") != 0) GTEST_SKIP() << "no jar tool";
  bool stored = GetParam();
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / (stored ? "zip_test_jar0" : "zip_test_jar");
  fs::remove_all(dir);
  fs::create_directories(dir / "content" / "org" / "example");
  std::string big = sampleText(100000);
  ziptest::writeFile((dir / "content" / "org" / "example" / "Data.txt").string(), big);
  ziptest::writeFile((dir / "content" / "top.txt").string(), "top level");
  // "jar c0f" stores every file uncompressed; "jar cf" deflates them.
  std::string command = "cd '" + (dir / "content").string() + "' && jar c" + (stored ? "0" : "") + "f ../test.jar . > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string path = (dir / "test.jar").string();
  IoError* openError = nullptr;
  // Widening each char is enough only for an ASCII path.
  FileStream* file = openFileStream(WideView(std::u16string(path.begin(), path.end()).c_str()), "r", openError);
  ASSERT_NE(file, nullptr);
  {
    ZipArchive archive(file);
    // The archive holds its own reference to the file.
    file->dropRef();
    // META-INF/, the manifest, org/, org/example/ and the two files.
    EXPECT_EQ(archive.readDirectory(), 6);
    EXPECT_EQ(readNamed(archive, u"org/example/Data.txt"), big);
    EXPECT_EQ(readNamed(archive, u"top.txt"), "top level");
    EXPECT_NE(readNamed(archive, u"META-INF/MANIFEST.MF").find("Manifest-Version: 1.0"), std::string::npos);
    EXPECT_NE(archive.findEntry(WideView(u"org/example/")), nullptr);
    ZipEntry* data = archive.findEntry(WideView(u"org/example/Data.txt"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->method, stored ? ZipEntry::kStored : ZipEntry::kDeflated);
    // The jar file is closed before its directory is removed.
    archive.stream->closeOnce();
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, RealJar, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Stored" : "Deflated"; });

}  // namespace
}  // namespace ixo
