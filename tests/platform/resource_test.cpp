/*
 * Tests how resources are found, from blocks appended to a program file up to getResources.
 * Appended blocks are framed at the offsets where they land, walked from the end of the file, and
 * searched by a type/name key; damaged frames, damaged directories and failed memory reservations
 * are checked along the way. A copied probe program shows module resources coming before appended
 * ones. Further tests cover resource entries that read through bytes or fresh streams, provider
 * lists that stop at the first hit, native library loading with its system error texts, and the
 * DLL suffix helper.
 */
#include "platform/resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../win32/directory_image.h"
#include "../win32/gui/icon_file.h"
#include "../win32/scratch_directory.h"
#include "win32/process_env.h"
#include "win32/seams.h"
#include "win32/service_seams.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// Copies exactly length bytes, so embedded NULs survive; a null pointer gives the marker "<null>",
// so a missing result shows up in failure output.
std::string textOf(const uint8_t* bytes, int32_t length) {
  return bytes == nullptr ? "<null>" : std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// The buffer's length counts its terminating NUL (an empty buffer has length 1), so one unit is
// dropped before conversion.
std::string wide(const TextBuffer& text) {
  return win32::toUtf8(std::u16string_view(text.text(), static_cast<size_t>(text.length - 1)));
}

// Appended blocks

// A file's contents assembled from a prefix and blocks, each block framed
// at the offset where it lands.
class AppendedFile {
 public:
  explicit AppendedFile(std::string prefix) : contents_(std::move(prefix)) {}
  // Passes the current size as the block's offset, because the payload's padding depends on where
  // in the file the block starts; a block framed for one offset misplaces its payload anywhere
  // else.
  AppendedFile& block(const std::string& payload) {
    contents_ += appendedBlock(payload, contents_.size());
    return *this;
  }
  // Appends bytes with no framing, for hand-made or broken trailers.
  AppendedFile& raw(const std::string& bytes) {
    contents_ += bytes;
    return *this;
  }
  const std::string& contents() const { return contents_; }

 private:
  std::string contents_;
};

// Each write takes a new name from files, so one test can write many files into its scratch
// directory.
class AppendedData : public ::testing::Test {
 protected:
  // A new file with the contents; the view stays valid for the test.
  WideView write(const std::string& contents) {
    std::string path = directory.path("program-" + std::to_string(files++));
    std::ofstream(path, std::ios::binary) << contents;
    // A deque does not move its elements when one is added at the back, so views returned earlier
    // stay valid as more files are written.
    return paths.emplace_back(win32::toUtf16(path)).c_str();
  }

  // The data of the entry in the block, or "<none>".
  static std::string lookUp(AppendedPayloads& payloads, const AppendedPayloads::Block& block, WideView name,
                            WideView type) {
    // find hands back a referenced resource, so the text is copied out before the reference is
    // dropped.
    AppendedResource* found = payloads.find(block, name, type);
    if (found == nullptr) return "<none>";
    std::string text = textOf(found->data(), found->size());
    found->dropRef();
    return text;
  }

  // The blocks' data for the entry, nearest the end of the file first.
  static std::vector<std::string> lookUpAll(AppendedPayloads& payloads, WideView name, WideView type) {
    std::vector<std::string> found;
    for (const AppendedPayloads::Block* block = payloads.first(); block != nullptr; block = block->next) {
      found.push_back(lookUp(payloads, *block, name, type));
    }
    return found;
  }

  ScratchDirectory directory;
  std::deque<std::u16string> paths;
  int files = 0;
};

using Found = std::vector<std::string>;

TEST_F(AppendedData, APayloadStartsAtTheFirstMultipleOfFourAfterTheLengthWord) {
  // Starts of 12 to 15 end the length word at each remainder mod 4: a start of 12 needs no padding
  // (payload at 16), while 13, 14 and 15 need 3, 2 and 1 bytes (payload at 20).
  for (size_t start : {12, 13, 14, 15}) {
    std::string file = AppendedFile(std::string(start, 'x')).block(directoryImage({{"TEXT/HELLO", "hello"}})).contents();
    AppendedPayloads payloads(write(file));
    ASSERT_TRUE(payloads.loadAll()) << start;
    EXPECT_EQ(lookUpAll(payloads, u"hello", u"text"), Found{"hello"}) << start;
  }
}

TEST_F(AppendedData, TheBlockNearestTheEndComesFirst) {
  std::string file = AppendedFile("program")
                         .block(directoryImage({{"TEXT/EARLY", "early"}, {"TEXT/SHARED", "first"}}))
                         .block(directoryImage({{"TEXT/SHARED", "second"}}))
                         .contents();
  AppendedPayloads payloads(write(file));
  ASSERT_TRUE(payloads.loadAll());
  // state() is 1 once blocks were found; the failure cases below show -1 when none were.
  EXPECT_EQ(payloads.state(), 1);
  EXPECT_EQ(lookUpAll(payloads, u"shared", u"text"), (Found{"second", "first"}));
  EXPECT_EQ(lookUpAll(payloads, u"early", u"text"), (Found{"<none>", "early"}));
}

TEST_F(AppendedData, KeysAreTypeSlashNameWithAsciiLettersUpperCased) {
  std::string file = AppendedFile("")
                         .block(directoryImage({{"IXO-CLASSES.ZIP", "bare"},
                                                {"TEXT/COMMANDLINE", "-v"},
                                                {std::string("TEXT/PADDED\0\0", 13), "after the NULs"},
                                                {"TEXT/\xc3\xa4", "small a umlaut"}}))
                         .contents();
  AppendedPayloads payloads(write(file));
  ASSERT_TRUE(payloads.loadAll());
  // All four entries share one block, so that block is searched directly.
  const AppendedPayloads::Block& block = *payloads.first();
  // Name and type match after ASCII upper-casing, so any mix of case hits the stored
  // TEXT/COMMANDLINE.
  EXPECT_EQ(lookUp(payloads, block, u"CommandLine", u"Text"), "-v");
  EXPECT_EQ(lookUp(payloads, block, u"commandline", u"TEXT"), "-v");
  // With no type the key is the bare name, matching an entry stored without a slash; asking for
  // that same name with a type misses.
  EXPECT_EQ(lookUp(payloads, block, u"ixo-classes.zip", WideView()), "bare");
  EXPECT_EQ(lookUp(payloads, block, u"ixo-classes.zip", u"zipfile"), "<none>");
  // The stored key ends in two NULs, yet the plain name finds it, so trailing NULs are not part of
  // the match.
  EXPECT_EQ(lookUp(payloads, block, u"padded", u"text"), "after the NULs");
  // Only ASCII letters are upper-cased: the stored small a umlaut matches only itself, and its
  // capital form misses.
  EXPECT_EQ(lookUp(payloads, block, u"\u00e4", u"text"), "small a umlaut");
  EXPECT_EQ(lookUp(payloads, block, u"\u00c4", u"text"), "<none>");
}

TEST_F(AppendedData, FilesWithoutAWellFramedLastBlockHaveNone) {
  // 64 is a multiple of 4, so the padding in the last two cases comes only from their leading p
  // bytes.
  const std::string program(64, 'p');
  struct Case {
    const char* what;
    std::string trailer;
  };
  // The length word counts the whole block, both words included, and is repeated at the block's
  // start: "opening word differs" closes with 12, but the word 12 bytes back from the end holds
  // other bytes. In the last two cases the block starts at 66 or 65, padding to 72 costs 2 or 3
  // bytes, and a length of 9 or 10 leaves only 1 or 2 bytes after the two words.
  const Case cases[] = {
      {"nothing appended", ""},
      {"a length of 8", bigEndian(8) + bigEndian(8)},
      {"the top bit set", bigEndian(0x80000010u)},
      {"longer than the file", bigEndian(1000)},
      {"opening word differs", bigEndian(13) + "abcde" + bigEndian(12)},
      // Lengths of 9 and 10 whose padding leaves no room for the payload.
      {"9 bytes, padding 2", std::string(2, 'p') + bigEndian(9) + "x" + bigEndian(9)},
      {"10 bytes, padding 3", std::string(1, 'p') + bigEndian(10) + "xy" + bigEndian(10)},
  };
  for (const Case& c : cases) {
    AppendedPayloads payloads(write(program + c.trailer));
    EXPECT_FALSE(payloads.loadAll()) << c.what;
    // A failed walk sets state() to -1 and leaves no block list.
    EXPECT_EQ(payloads.state(), -1) << c.what;
    EXPECT_EQ(payloads.first(), nullptr) << c.what;
  }
  // Files shorter than two length words, and a file that cannot be opened, also load nothing.
  for (std::string tiny : {"", "1234567"}) EXPECT_FALSE(AppendedPayloads(write(tiny)).loadAll());
  EXPECT_FALSE(AppendedPayloads(u"/no/such/program").loadAll());
}

TEST_F(AppendedData, ABadBlockEndsTheWalkAndKeepsTheBlocksAfterIt) {
  std::string before = directoryImage({{"TEXT/A", "before"}});
  std::string after = directoryImage({{"TEXT/A", "after"}});
  // The bad block: 9 bytes right after the first block, which ends at an
  // offset that gives it 2 bytes of padding (the payloads start on a
  // multiple of 4, and the directory is 30 bytes).
  AppendedFile file("");
  file.block(before);
  // Pins the bad block's start at remainder 2 mod 4: its length word ends at remainder 2, padding
  // takes 2 bytes, and a 9-byte block keeps only 1, as in the failing trailer case.
  ASSERT_EQ(file.contents().size() % 4, 2u);
  // The walk starts from the end, reads the "after" block, then stops at the bad frame, so
  // "before" is never reached while the load still succeeds.
  file.raw(bigEndian(9) + "x" + bigEndian(9)).block(after);
  AppendedPayloads payloads(write(file.contents()));
  ASSERT_TRUE(payloads.loadAll());
  EXPECT_EQ(lookUpAll(payloads, u"a", u"text"), Found{"after"});
}

TEST_F(AppendedData, AnEmptyPayloadIsABlockWithNoEntriesAndTheWalkGoesOn) {
  // An empty block is 9 to 11 bytes: the padding decides which, and the end
  // of the first block (its payload starts on a multiple of 4 and the
  // directory is 25 bytes plus its data) decides the padding.
  for (std::string data : {"befor", "before", "before!"}) {
    AppendedFile file("");
    file.block(directoryImage({{"TEXT/A", data}}));
    // Remainders 1, 2 and 3 make the empty block pad by 3, 2 and 1 bytes, giving the 11, 10 and 9
    // bytes of the comment above.
    ASSERT_EQ(file.contents().size() % 4, data.size() - 4);
    file.block("").block(directoryImage({{"TEXT/A", "after"}}));
    AppendedPayloads payloads(write(file.contents()));
    ASSERT_TRUE(payloads.loadAll()) << data;
    EXPECT_EQ(lookUpAll(payloads, u"a", u"text"), (Found{"after", "<none>", data})) << data;
  }
}

TEST_F(AppendedData, ADamagedDirectoryFindsLessButTheWalkGoesOn) {
  std::string tooManyEntries = directoryImage({{"TEXT/A", "lost"}});
  // Overwrites the 32-bit word at byte 4 of the directory with a huge value; that block then
  // yields nothing for A.
  putBigEndian(tooManyEntries, 4, 0xFFFFFFF0u);
  std::string badEntry = directoryImage({{"TEXT/A", "kept"}, {"TEXT/B", "damaged"}, {"TEXT/C", "kept too"}});
  // Sets the two bytes just before the TEXT/B key to 0xFFFF; B is lost, but A and C in the same
  // block are still found.
  putBigEndian(badEntry, badEntry.find("TEXT/B") - 2, 0xFFFF, 2);
  // The 5-byte "short" payload is not a directory; its block finds nothing but does not stop the
  // walk.
  std::string file = AppendedFile("")
                         .block(directoryImage({{"TEXT/A", "first"}}))
                         .block(tooManyEntries)
                         .block("short")
                         .block(badEntry)
                         .contents();
  AppendedPayloads payloads(write(file));
  ASSERT_TRUE(payloads.loadAll());
  // The results run badEntry, "short", tooManyEntries, then the first block.
  EXPECT_EQ(lookUpAll(payloads, u"a", u"text"), (Found{"kept", "<none>", "<none>", "first"}));
  EXPECT_EQ(lookUpAll(payloads, u"c", u"text"), (Found{"kept too", "<none>", "<none>", "<none>"}));
}

TEST_F(AppendedData, ABlockThatGetsNoMemoryEndsTheWalk) {
  std::string file = AppendedFile("").block(directoryImage({{"TEXT/A", "a"}})).contents();
  AppendedPayloads payloads(write(file));
  // The seam caps memory reservations at 1, so the block cannot get its memory; it is set back to
  // 0 right after the call so no other code runs under the cap.
  win32::serviceSeams().reservationLimit = 1;
  bool loaded = payloads.loadAll();
  win32::serviceSeams().reservationLimit = 0;
  EXPECT_FALSE(loaded);
  // A block that gets no memory leaves no blocks at all, unlike a bad frame, which keeps the
  // blocks already walked.
  EXPECT_EQ(payloads.first(), nullptr);
}

TEST_F(AppendedData, TheFileIsWalkedOnce) {
  WideView path = write(AppendedFile("").block(directoryImage({{"TEXT/A", "a"}})).contents());
  AppendedPayloads payloads(path);
  ASSERT_TRUE(payloads.loadAll());
  // The block added after loading is framed at offset 0, not where it lands; it is never read,
  // since the second loadAll answers from the first walk.
  std::ofstream(win32::toUtf8(path.text), std::ios::binary | std::ios::app)
      << appendedBlock(directoryImage({{"TEXT/A", "later"}}), 0);
  EXPECT_TRUE(payloads.loadAll());
  EXPECT_EQ(lookUpAll(payloads, u"a", u"text"), Found{"a"});

  AppendedPayloads none(write("no blocks"));
  EXPECT_FALSE(none.loadAll());
  // A failed walk is remembered too, so the second call answers false again.
  EXPECT_FALSE(none.loadAll());
}

// The probe program, copied with blocks appended and run: the whole path
// from the executable's own file name to getResources.
class ResourceProbe : public AppendedData {
 protected:
  // Runs the copy with the arguments and answers what it printed.
  static std::string run(const std::string& program, const std::string& arguments) {
    // Captures the probe's standard output through popen until end of file; "<cannot run>" marks a
    // process that could not start.
    std::string output;
    FILE* pipe = popen((program + " " + arguments).c_str(), "r");
    if (pipe == nullptr) return "<cannot run>";
    char chunk[256];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    pclose(pipe);
    return output;
  }

  // Copies the built probe under a fresh name and appends the bytes, which must be framed for
  // offsets starting at the probe's size.
  std::string copyWith(const std::string& appended) {
    std::string path = directory.path("probe-" + std::to_string(files++));
    std::filesystem::copy_file(std::string(IXO_BUILD_DIR) + "/resource_probe", path);
    std::ofstream(path, std::ios::binary | std::ios::app) << appended;
    return path;
  }
};

TEST_F(ResourceProbe, ModuleResourcesComeFirstThenAppendedBlocksFromTheEnd) {
  std::string probe = std::string(IXO_BUILD_DIR) + "/resource_probe";
  // The blocks are framed where they land in the copy: the first at the probe's size, the second
  // right after the first.
  size_t size = std::filesystem::file_size(probe);
  std::string first = appendedBlock(directoryImage({{"TEXT/BOTH", "first block"}, {"TEXT/SHARED", "first"}}), size);
  std::string second =
      appendedBlock(directoryImage({{"TEXT/SHARED", "second"}}), size + first.size());
  std::string program = copyWith(first + second);
  // The probe echoes each type/name pair as given, then its count and resources: module resources
  // come before appended ones, and appended ones run from the end of the file, so SHARED lists
  // second before first.
  EXPECT_EQ(run(program, "Text both text shared TEXT module-only text missing"),
            "Text/both: 2\nmodule module\nappended first block\n"
            "text/shared: 2\nappended second\nappended first\n"
            "TEXT/module-only: 1\nmodule from the module\n"
            "text/missing: 0\n");
  // A copy with nothing appended sees only the module's own resource.
  EXPECT_EQ(run(copyWith(""), "text both"), "text/both: 1\nmodule module\n");
}

TEST_F(ResourceProbe, TheModuleIconComesFromTheAppendedResources) {
  size_t size = std::filesystem::file_size(std::string(IXO_BUILD_DIR) + "/resource_probe");
  // Two images of 32 and 16 pixels, each filled with one colour; the probe reports the 16-pixel
  // one.
  std::string icons = icon_file::iconFile({{32, 0xFF00FF00}, {16, 0xFF0000FF}});
  EXPECT_EQ(run(copyWith(appendedBlock(directoryImage({{"ICON/1", icons}}), size)), "--icon"), "icon 16 ff0000ff\n");
  // Without an appended ICON/1 the probe finds no icon.
  EXPECT_EQ(run(copyWith(""), "--icon"), "no icon\n");
}

// Resource objects

TEST(ResourceData, StreamsReadTheBytesAndNoBytesGiveNoStream) {
  static const uint8_t bytes[] = "0123456789";
  // The resource covers the ten digits; the string's terminating NUL lies outside them.
  AppendedResource resource(bytes, 10);
  SeekableStream* stream = resource.openStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->length(), 10);
  char buffer[16];
  // Asking for 16 bytes returns the 10 there are.
  EXPECT_EQ(stream->readFully(buffer, 16), 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  stream->dropRef();
  // Without bytes, openStream answers null rather than an empty stream.
  EXPECT_EQ(AppendedResource(nullptr, 0).openStream(), nullptr);
}

// Serves an image as the executable's resources for the length of a test.
class ExecutableResources {
 public:
  // image_ is set before the body runs, so the pointer handed to setModuleResources stays valid
  // until the destructor clears it.
  explicit ExecutableResources(std::string image) : image_(std::move(image)) {
    win32::setModuleResources(nullptr, reinterpret_cast<const uint8_t*>(image_.data()),
                              static_cast<uint32_t>(image_.size()));
  }
  ~ExecutableResources() { win32::setModuleResources(nullptr, nullptr, 0); }

 private:
  std::string image_;
};

TEST(ModuleResources, GetResourcesFindsTheModulesOwn) {
  ExecutableResources resources(directoryImage({{"TEXT/COMMANDLINE", "-v Main"}}));
  RefVector found;
  // getResources appends what it finds to found and returns the number found by this call.
  EXPECT_EQ(getResources(u"commandLine", u"Text", GetModuleHandleW(nullptr), found), 1);
  ASSERT_EQ(found.length, 1);
  auto* resource = static_cast<ResourceData*>(found.items()[0]);
  // Module resources come back as Win32Resource objects.
  ASSERT_NE(dynamic_cast<Win32Resource*>(resource), nullptr);
  EXPECT_EQ(textOf(resource->data(), resource->size()), "-v Main");
  // The test program itself has nothing appended.
  EXPECT_EQ(appendedPayloads().state(), -1);

  // Misses, including a null name, add nothing, so found still holds the one earlier hit.
  EXPECT_EQ(getResources(u"Missing", u"Text", nullptr, found), 0);
  EXPECT_EQ(getResources(WideView(), u"Text", nullptr, found), 0);
  EXPECT_EQ(found.length, 1);

  ResourceData* first = findFirstResource(WideView(u"COMMANDLINE", 11, false), u"TEXT", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(textOf(first->data(), first->size()), "-v Main");
  // A count of 1 means the caller holds the only reference, which dropRef releases.
  EXPECT_EQ(first->count(), 1);
  first->dropRef();
  EXPECT_EQ(findFirstResource(u"Missing", u"Text", nullptr), nullptr);
}

TEST(ModuleResources, ModulePathsComeFromTheSystemWithANarrowFallBack) {
  // The expected path is the link target of /proc/self/exe.
  std::string executable = std::filesystem::read_symlink("/proc/self/exe");
  TextBuffer path;
  path.appendWide(u"> ", 2);
  // getModulePath appends to what the buffer holds, keeping the "> " prefix.
  ASSERT_TRUE(getModulePath(GetModuleHandleW(nullptr), path));
  EXPECT_EQ(wide(path), "> " + executable);

  // The seam makes the wide call report not implemented, forcing the narrow path; it is cleared
  // before the assertions.
  win32::testSeams().wideNotImplemented = true;
  TextBuffer narrow;
  bool answered = getModulePath(GetModuleHandleW(nullptr), narrow);
  win32::testSeams().wideNotImplemented = false;
  EXPECT_TRUE(answered);
  EXPECT_EQ(wide(narrow), executable);

  TextBuffer none;
  EXPECT_FALSE(getModulePath(nullptr, none));
  EXPECT_FALSE(getModulePath(reinterpret_cast<HMODULE>(uintptr_t{0x1000}), none));
  // A null or unknown handle fails and leaves the buffer empty: length 1 is its terminator alone.
  EXPECT_EQ(none.length, 1);
}

// Resource entries and providers

// An entry over fixed text, handing it out as kept memory or as a fresh
// heap block, or having no bytes at all.
class TextEntry : public ResourceEntry {
 public:
  // kept hands out text_ itself, heap a malloc copy the caller must free, and none no bytes.
  enum Kind { kept, heap, none };
  TextEntry(std::string text, Kind kind) : text_(std::move(text)), kind_(kind) {}
  int32_t size() override { return static_cast<int32_t>(text_.size()); }
  const uint8_t* bytes(int32_t& length, bool& owned) override {
    if (kind_ == none) return nullptr;
    length = size();
    // owned tells the caller whether it must free the returned block.
    owned = kind_ == heap;
    if (!owned) return reinterpret_cast<const uint8_t*>(text_.data());
    auto* block = static_cast<uint8_t*>(std::malloc(text_.size()));
    std::memcpy(block, text_.data(), text_.size());
    return block;
  }
  Stream* openStream() override { return nullptr; }

 private:
  std::string text_;
  Kind kind_;
};

TEST(ResourceEntry, DefaultReadIntoCopiesWhatFits) {
  for (TextEntry::Kind kind : {TextEntry::kept, TextEntry::heap}) {
    TextEntry entry("abcdef", kind);
    char buffer[10] = {};
    // readInto copies at most the capacity: 4 of the 6 bytes.
    EXPECT_EQ(entry.readInto(buffer, 4), 4);
    // The buffer was zero-filled, so the fifth byte ends the string.
    EXPECT_EQ(std::string(buffer), "abcd");
    EXPECT_EQ(entry.readInto(buffer, 10), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    // A negative capacity copies nothing and returns 0, while an entry with no bytes returns -1.
    EXPECT_EQ(entry.readInto(buffer, -1), 0);
  }
  char buffer[4];
  EXPECT_EQ(TextEntry("abc", TextEntry::none).readInto(buffer, 4), -1);
}

// An entry read through a memory stream that it opens afresh each time
// (keeping a reference, so the test sees how the stream was left); with
// `broken` the stream is closed before it is handed out, so reads fail.
class FileEntry : public StreamResourceEntry {
 public:
  FileEntry(const char* text, int32_t claimedSize, bool broken = false)
      : text_(text), claimedSize_(claimedSize), broken_(broken) {}
  // Releases the reference kept on the last stream.
  ~FileEntry() override { dropRefOf(lastStream); }
  int32_t size() override { return claimedSize_; }
  Stream* openStream() override {
    // Drops the stream kept from the previous call before replacing it, so lastStream always holds
    // the newest.
    dropRefOf(lastStream);
    lastStream = new MemoryStream(reinterpret_cast<const uint8_t*>(text_), static_cast<int32_t>(std::strlen(text_)));
    if (broken_) lastStream->closeOnce();
    // One reference stays with the entry in lastStream and the other goes to the caller, which
    // must drop it.
    lastStream->addRef();
    return lastStream;
  }

  Stream* lastStream = nullptr;

 private:
  const char* text_;
  int32_t claimedSize_;
  bool broken_;
};

TEST(ResourceEntry, StreamEntriesReadThroughAFreshStreamAndCloseIt) {
  FileEntry entry("stream bytes", 12);
  char buffer[32] = {};
  EXPECT_EQ(entry.readInto(buffer, 6), 6);
  EXPECT_EQ(std::string(buffer), "stream");
  // readInto closes the stream it opened and drops its reference; the remaining count of 1 is the
  // entry's own.
  EXPECT_TRUE(entry.lastStream->isClosed());
  EXPECT_EQ(entry.lastStream->count(), 1);

  // The size is only the read step: a wrong or unknown size reads it all.
  for (int32_t claimed : {12, 3, 0, -1}) {
    FileEntry sized("stream bytes", claimed);
    int32_t length = 0;
    bool owned = false;
    // bytes returns a malloc block, freed by the test, whatever the claimed size.
    const uint8_t* bytes = sized.bytes(length, owned);
    EXPECT_TRUE(owned) << claimed;
    EXPECT_EQ(textOf(bytes, length), "stream bytes") << claimed;
    std::free(const_cast<uint8_t*>(bytes));
    EXPECT_TRUE(sized.lastStream->isClosed());
  }
  FileEntry empty("", 0);
  int32_t length = -1;
  bool owned = false;
  const uint8_t* bytes = empty.bytes(length, owned);
  // An empty stream still gives a non-null block of length 0, so null remains the failure signal.
  EXPECT_NE(bytes, nullptr);
  EXPECT_EQ(length, 0);
  std::free(const_cast<uint8_t*>(bytes));
}

TEST(ResourceEntry, StreamEntriesFailWithoutAReadableStream) {
  FileEntry broken("bytes", 5, true);
  char buffer[8];
  // The already closed stream makes both reads fail, with -1 and null.
  EXPECT_EQ(broken.readInto(buffer, 8), -1);
  int32_t length = 0;
  bool owned = false;
  EXPECT_EQ(broken.bytes(length, owned), nullptr);
  // Even on failure the caller's reference was dropped, leaving only the entry's.
  EXPECT_EQ(broken.lastStream->count(), 1);

  class NoStream : public StreamResourceEntry {
    int32_t size() override { return 0; }
    Stream* openStream() override { return nullptr; }
  } none;
  // With no stream at all, both reads fail and openSeekable answers null.
  EXPECT_EQ(none.readInto(buffer, 8), -1);
  EXPECT_EQ(none.bytes(length, owned), nullptr);
  EXPECT_EQ(none.openSeekable(), nullptr);
}

// A provider that knows one name and records the types it was asked with.
class OneNameProvider : public ResourceProvider {
 public:
  OneNameProvider(std::u16string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}
  // Records every type asked, hit or miss, so the test sees which lookups reached this provider.
  ResourceEntry* find(WideView name, WideView type) override {
    types.emplace_back(type.text, type.length);
    if (std::u16string_view(name.text, name.length) != name_) return nullptr;
    // Each hit is a new entry that the caller must drop.
    return new TextEntry(text_, TextEntry::kept);
  }
  ResourceEntry* open(ByteView) override { return nullptr; }

  std::vector<std::u16string> types;

 private:
  std::u16string name_;
  std::string text_;
};

// Reads up to 64 bytes through readInto, then drops the entry's reference.
std::string entryText(ResourceEntry* entry) {
  if (entry == nullptr) return "<none>";
  char buffer[64];
  int32_t count = entry->readInto(buffer, sizeof buffer);
  entry->dropRef();
  return std::string(buffer, count);
}

TEST(ResourceProviders, TheFirstProviderInListOrderThatFindsTheNameWins) {
  auto* tail = new OneNameProvider(u"a.class", "tail");
  // The extra reference lets the test read tail's count after the list is gone.
  tail->addRef();
  {
    ResourceProviders providers;
    // Adding head with true puts it ahead of tail, which was added first: the a.class lookup stops
    // at head.
    providers.add(tail, false);
    providers.add(new OneNameProvider(u"a.class", "head"), true);
    providers.add(new OneNameProvider(u"b.class", "other"), false);
    EXPECT_EQ(entryText(providers.find(u"a.class")), "head");
    EXPECT_EQ(entryText(providers.find(u"b.class")), "other");
    EXPECT_EQ(entryText(providers.find(u"c.class")), "<none>");
    // Asked with an empty type; after the first hit nobody else is asked.
    EXPECT_EQ(tail->types, (std::vector<std::u16string>{u"", u""}));
    // tail was asked only by the b.class and c.class lookups, and it holds two references: the
    // test's and the list's.
    EXPECT_EQ(tail->count(), 2);
  }
  // The list held one reference of each.
  EXPECT_EQ(tail->count(), 1);
  tail->dropRef();
  // An empty list finds nothing.
  EXPECT_EQ(entryText(ResourceProviders().find(u"a.class")), "<none>");
}

// Libraries

const std::string libraryFile = std::string(IXO_BUILD_DIR) + "/library_probe.dll";

TEST(NativeLibrary, LoadsAFileFindsSymbolsAndResources) {
  // Forward slashes go to the system as backslashes; a trailing separator
  // is dropped.
  for (std::string name : {libraryFile, libraryFile + "/"}) {
    IoError* error = nullptr;
    // On success error stays null, and the library's module handle serves resource lookups below.
    NativeLibrary* library = loadLibraryFile(win32::toUtf16(name).c_str(), error);
    ASSERT_NE(library, nullptr) << name;
    EXPECT_EQ(error, nullptr);
    // findSymbol gives a raw address, cast to the probe's exported function type.
    auto answer = reinterpret_cast<int (*)()>(library->findSymbol(u"ixoProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library->findSymbol(u"missing"), nullptr);

    RefVector found;
    ASSERT_EQ(getResources(u"library", u"text", library->module, found), 1);
    auto* resource = static_cast<ResourceData*>(found.items()[0]);
    EXPECT_EQ(textOf(resource->data(), resource->size()), "library resource");

    // free answers whether the module was released; dropRef then releases the test's reference.
    EXPECT_TRUE(library->free());
    library->dropRef();
  }
}

TEST(NativeLibrary, FailuresCarryTheSystemText) {
  IoError* error = nullptr;
  // A failed load returns null and fills error with a referenced IoError carrying the system's
  // message, which the test must drop.
  EXPECT_EQ(loadLibraryFile(u"/no/such/library.dll", error), nullptr);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->message, nullptr);
  EXPECT_EQ(win32::toUtf8(error->message->wideChars()), "The specified module could not be found.");
  error->dropRef();
}

// The loader would take the part before the NUL: a library that exists.
TEST(NativeLibrary, ANameHoldingANulLoadsNothing) {
  std::u16string name = win32::toUtf16(libraryFile) + std::u16string(u"\0junk", 5);
  IoError* error = nullptr;
  // The view spans all of name, NUL and junk included, so the whole name reaches the check.
  EXPECT_EQ(loadLibraryFile(WideView(name.data(), static_cast<int32_t>(name.size()), true), error), nullptr);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->message, nullptr);
  EXPECT_EQ(win32::toUtf8(error->message->wideChars()),
            "The filename, directory name, or volume label syntax is incorrect.");
  error->dropRef();
}

TEST(NativeLibrary, DllSuffixIsAppendedWhateverTheName) {
  struct Case {
    const WCHAR* name;
    int32_t count;
    const char* expected;
  };
  // A count of -1 takes the name up to its NUL, a count of 1 or 0 takes that many characters, and
  // a null name adds only the suffix; .dll is added even when the name already ends in it.
  for (const Case& c : {Case{u"x.dll", -1, "> x.dll.dll"}, Case{u"abc", 1, "> a.dll"}, Case{u"abc", 0, "> .dll"},
                        Case{nullptr, 3, "> .dll"}}) {
    TextBuffer text;
    text.appendWide(u"> ", 2);
    appendDllSuffix(text, c.name, c.count);
    EXPECT_EQ(wide(text), c.expected);
  }
}

}  // namespace
}  // namespace ixo
