/*
 * Tests writeContainerImage and its reader: every entry written is found again and near misses are
 * not, the byte layout of a small image is checked word by word, names that could not be looked up
 * again are refused, directory trees become entries named by relative path, a damaged class pool
 * is refused without using class-arena space, and the built class library holds the classes the
 * machine needs. Images are kept in a deque and registered with the fixture's Containers table.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../win32/scratch_directory.h"
#include "tools/container_writer.h"
#include "vm/base/class_library.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"

namespace ixo::tools {
namespace {

std::string text(ImageBytes bytes) {
  return bytes.data == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

ByteView key(const std::string& name) { return ByteView(name.data(), static_cast<int32_t>(name.size()), false); }

// Reads four bytes at the offset, most significant first, as the container header and offset words
// are stored.
uint32_t bigEndian32(const std::string& image, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(image[at + i]);
  return value;
}

// Written images, registered with the machine's own container table.
class IxoPackTest : public ::testing::Test {
 protected:
  // The bytes are kept in a deque because the registered image points into them and must outlive
  // the call.
  ContainerImage* write(const std::vector<ImageEntry>& entries) {
    std::string image;
    std::string error;
    EXPECT_TRUE(writeContainerImage(entries, image, error)) << error;
    images_.push_back(image);
    return table.registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                               static_cast<int64_t>(images_.back().size()), nullptr);
  }

  ResourceProviders providers;
  Containers table{providers};

 private:
  std::deque<std::string> images_;
};

TEST_F(IxoPackTest, TheContainerReaderFindsEveryEntryWritten) {
  const struct {
    std::vector<ImageEntry> entries;
    std::vector<std::string> misses;
  } cases[] = {
      {{}, {"a", ""}},
      // Given out of order; "ab" sorts between "a" and "b", the UTF-8 name
      // (bytes above 0x7f) after every ASCII one.
      {{{"b", "B"}, {"\xc3\xa9t\xc3\xa9", "summer"}, {"ab", "AB"}, {"a", "A"}, {"empty", ""}},
       {"aa", "", "c", "abc", "\xc3\xa9"}},
      {{{"java/lang/Object.class", std::string("\xca\xfe\xba\xbe\0\0", 6)}, {"java/lang/String.class", "S"}},
       {"java/lang/Object", "java/lang/Object.class/"}},
  };
  for (const auto& c : cases) {
    ContainerImage* image = write(c.entries);
    ASSERT_NE(image, nullptr);
    // Every image written here reports format version 2.
    EXPECT_EQ(image->version, 2);
    EXPECT_EQ(image->entryCount, c.entries.size());
    for (const ImageEntry& entry : c.entries) {
      EXPECT_EQ(text(image->find(key(entry.name), nullptr)), entry.data) << entry.name;
    }
    // Prefixes, extensions and a trailing slash of real names must all miss, so a lookup compares
    // whole names and not their beginnings.
    for (const std::string& miss : c.misses) EXPECT_EQ(image->find(key(miss), nullptr).data, nullptr) << miss;
  }
}

TEST_F(IxoPackTest, OffsetsRiseToTheEndOfTheImage) {
  std::string image;
  std::string error;
  ASSERT_TRUE(writeContainerImage({{"b", "bb"}, {"a", "a"}}, image, error));
  EXPECT_EQ(image.substr(0, 4), "IXO2");
  EXPECT_EQ(bigEndian32(image, 4), 2u);
  // Header 8, offsets 12, then "a" (2 + 1 + 1) and "b" (2 + 1 + 2).
  EXPECT_EQ(bigEndian32(image, 8), 20u);
  // There are three offsets for two entries; the last equals the image size, so each entry ends
  // where the next offset begins: "b" runs from 24 to 29, which is 2 + 1 + 2 bytes.
  EXPECT_EQ(bigEndian32(image, 12), 24u);
  EXPECT_EQ(bigEndian32(image, 16), 29u);
  EXPECT_EQ(image.size(), 29u);
  // Each entry is a two-byte big-endian name length, the name, then its data, and "a" comes first
  // although it was given second.
  EXPECT_EQ(image.substr(20), std::string("\0\1aa\0\1bbb", 9));
}

TEST_F(IxoPackTest, NamesThatCannotBeFoundAgainAreRefused) {
  const struct {
    std::vector<ImageEntry> entries;
    const char* error;
  } cases[] = {
      {{{"", "x"}}, "an entry name is empty"},
      {{{std::string("a\0", 2), "x"}}, "an entry name ends in a NUL byte"},
      {{{std::string(65536, 'n'), "x"}}, "an entry name is longer than 65535 bytes"},
      {{{"same", "1"}, {"other", "2"}, {"same", "3"}}, "the entry name same is given twice"},
  };
  for (const auto& c : cases) {
    std::string image;
    std::string error;
    EXPECT_FALSE(writeContainerImage(c.entries, image, error));
    EXPECT_EQ(error, c.error);
  }
  std::string image;
  std::string error;
  // 65535 is the longest name a two-byte length can hold, so it is accepted.
  EXPECT_TRUE(writeContainerImage({{std::string(65535, 'n'), "x"}}, image, error)) << error;
}

TEST_F(IxoPackTest, DirectoryEntriesAreNamedByTheirRelativePaths) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.path("java/lang"));
  scratch.write("java/lang/Object.class", "object");
  scratch.write("top.txt", "top");
  std::vector<ImageEntry> entries;
  std::string error;
  // Entries take the path below the given directory, with '/' between parts.
  ASSERT_TRUE(addDirectoryEntries(scratch.path(), entries, error)) << error;
  ContainerImage* image = write(entries);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->entryCount, 2u);
  EXPECT_EQ(text(image->find(key("java/lang/Object.class"), nullptr)), "object");
  EXPECT_EQ(text(image->find(key("top.txt"), nullptr)), "top");

  EXPECT_FALSE(addDirectoryEntries(scratch.path("missing"), entries, error));
  EXPECT_EQ(error, scratch.path("missing") + " is not a directory");
}

TEST_F(IxoPackTest, AFileWithADamagedClassPoolIsRefusedWithoutTakingArenaSpace) {
  // A class pool too short for its header: the file is refused, and no copy
  // of it is left behind in the class arena, whose space is never given back.
  ScratchDirectory scratch;
  std::string image;
  std::string error;
  ASSERT_TRUE(writeContainerImage({{"_ClassPool_", "short"}, {"a", std::string(200000, 'a')}}, image, error));
  scratch.write("damaged.ixo", image);
  std::u16string path = scratch.wide("damaged.ixo");
  // Taken before the open, so that any arena space used by the failed open would show as a
  // difference.
  uint64_t taken = classArena().spaceTaken();
  EXPECT_EQ(table.openContainerFile(WideView(path.c_str()), nullptr), nullptr);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(classArena().spaceTaken(), taken);
}

TEST_F(IxoPackTest, TheBuiltClassLibraryHoldsTheClassesTheMachineNeeds) {
  std::u16string path = u"" IXO_BUILD_DIR "/ixo.ixo";
  // This opens the image the build produced, so the test depends on ixo.ixo having been built into
  // IXO_BUILD_DIR.
  ASSERT_NE(table.openContainerFile(WideView(path.c_str(), static_cast<int32_t>(path.size()), true), nullptr), nullptr);
  const ByteView required[] = {
      classlib::kObject,
      classlib::kThread,
      classlib::kString,
      classlib::kStringBuffer,
      classlib::kClass,
      classlib::kReference,
      classlib::kCache,
      classlib::kWrapper,
      classlib::kOutOfMemoryError,
      classlib::kFinalizerThread,
      classlib::kRunMainThread,
      classlib::kVmOptions,
      classlib::kVm,
      classlib::kThrowable,
      classlib::kBoolean,
      classlib::kByte,
      classlib::kCharacter,
      classlib::kShort,
      classlib::kInteger,
      classlib::kLong,
      classlib::kFloat,
      classlib::kDouble,
      classlib::kReflectField,
      classlib::kReflectMethod,
      classlib::kReflectConstructor,
      classlib::kReferenceQueue,
      classlib::kEventDirectionException,
      classlib::kReflect,
  };
  for (const ByteView& name : required) {
    std::string entry = std::string(name.text, name.length) + ".class";
    ImageBytes bytes = table.find(key(entry), nullptr);
    ASSERT_NE(bytes.data, nullptr) << entry;
    // Each class entry must begin with the four bytes that start every class file.
    EXPECT_EQ(text(bytes).substr(0, 4), "\xca\xfe\xba\xbe") << entry;
  }
}

}  // namespace
}  // namespace ixo::tools
