#include "win32/resource_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "directory_image.h"

namespace {

// Views the string's bytes as the unsigned buffer the directory calls take; the pointer stays
// valid only while image is alive and unchanged.
const uint8_t* bytesOf(const std::string& image) { return reinterpret_cast<const uint8_t*>(image.data()); }

// The entry's data as text, or "<none>" when the key is not found.
std::string lookUp(const std::string& image, std::string_view key) {
  win32::DirectoryEntry entry;
  if (!win32::findDirectoryEntry(bytesOf(image), static_cast<uint32_t>(image.size()), key, entry)) return "<none>";
  // The data is copied out as text, so the result does not depend on entry once lookUp returns.
  return std::string(reinterpret_cast<const char*>(entry.data), entry.size);
}

TEST(ResourceDirectory, FindsEveryEntryAndNothingElse) {
  std::string image = directoryImage({{"a", "1"}, {"ab", "22"}, {"b", ""}, {"c", "4444"}});
  EXPECT_EQ(lookUp(image, "a"), "1");
  EXPECT_EQ(lookUp(image, "ab"), "22");
  EXPECT_EQ(lookUp(image, "b"), "");
  EXPECT_EQ(lookUp(image, "c"), "4444");
  // The misses are the empty key, keys that fall between, before and after the stored ones, an
  // extension of "ab" and an upper-case variant, so matching is exact and case-sensitive.
  for (std::string_view missing : {"", "aa", "0", "d", "abc", "B"}) EXPECT_EQ(lookUp(image, missing), "<none>") << missing;
  EXPECT_EQ(lookUp(directoryImage({}), "a"), "<none>");
}

TEST(ResourceDirectory, NamesPaddedWithNulsAreFoundAndOrderedByTheirText) {
  // "A" is stored in a three-byte field: its data starts after the NULs,
  // and "AB", which sorts after it, is still found through it.
  std::string image = directoryImage({{"0", "zero"}, {std::string("A\0\0", 3), "padded"}, {"AB", "ab"}});
  EXPECT_EQ(lookUp(image, "A"), "padded");
  EXPECT_EQ(lookUp(image, "AB"), "ab");
  // A key that carries part of the padding is not the stored name.
  EXPECT_EQ(lookUp(image, std::string("A\0", 2)), "<none>");
  EXPECT_EQ(lookUp(image, "0"), "zero");
}

TEST(ResourceDirectory, DamagedEntriesAreLeftOutAndTheRestFound) {
  const DirectoryEntries entries = {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}, {"F", "f"}};
  const std::string sound = directoryImage(entries);
  // Reads entry i's start from its big-endian slot in the sound image's offset table, so a damage
  // can aim at the entry itself.
  auto entryStart = [&](size_t i) {
    return (uint32_t{uint8_t(sound[offsetSlot(i)])} << 24) | (uint32_t{uint8_t(sound[offsetSlot(i) + 1])} << 16) |
           (uint32_t{uint8_t(sound[offsetSlot(i) + 2])} << 8) | uint8_t(sound[offsetSlot(i) + 3]);
  };
  struct Damage {
    const char* what;
    // Damages the image around entry i and answers the entries it spoils.
    std::function<std::set<size_t>(std::string&, size_t)> apply;
  };
  const Damage damages[] = {
      {"name longer than the entry",
       [&](std::string& image, size_t i) {
         // Writes 0xFFFF into the entry's first two bytes; only this entry is expected to be lost.
         putBigEndian(image, entryStart(i), 0xFFFF, 2);
         return std::set<size_t>{i};
       }},
      {"offset past the end",
       [&](std::string& image, size_t i) {
         putBigEndian(image, offsetSlot(i), static_cast<uint32_t>(image.size()) + 100);
         // The entry before the damaged slot is expected to be lost as well: damage at slot 3
         // spoils entries 2 and 3, while damage at slot 0 spoils only entry 0.
         return i == 0 ? std::set<size_t>{0} : std::set<size_t>{i - 1, i};
       }},
      {"offset inside the offset table",
       [&](std::string& image, size_t i) {
         // Offset 4 is where the header keeps the entry count (see the count test below), so it
         // points at no entry data.
         putBigEndian(image, offsetSlot(i), 4);
         return i == 0 ? std::set<size_t>{0} : std::set<size_t>{i - 1, i};
       }},
  };
  for (const Damage& damage : damages) {
    for (size_t damaged = 0; damaged < entries.size(); ++damaged) {
      std::string image = sound;
      std::set<size_t> spoiled = damage.apply(image, damaged);
      for (size_t i = 0; i < entries.size(); ++i) {
        // Every entry outside the spoiled set must still give its original data, which shows that
        // damage stays local.
        std::string expected = spoiled.count(i) != 0 ? "<none>" : entries[i].second;
        EXPECT_EQ(lookUp(image, entries[i].first), expected) << damage.what << " at " << damaged << ", entry " << i;
      }
    }
  }
}

TEST(ResourceDirectory, ACountWhoseTableDoesNotFitGivesNoEntries) {
  std::string image = directoryImage({{"A", "a"}, {"B", "b"}});
  // The first count whose offset table runs past the image's end.
  const uint32_t justTooMany = static_cast<uint32_t>((image.size() - 12) / 4 + 1);
  // 0x40000000 slots of 4 bytes come to exactly 2^32 bytes, which wraps to 0 in 32-bit arithmetic,
  // and 0xFFFFFFFF is the largest count; each of them must still give no entries.
  for (uint32_t count : {justTooMany, 0x40000000u, 0xFFFFFFFFu}) {
    std::string damaged = image;
    putBigEndian(damaged, 4, count);
    EXPECT_EQ(win32::directoryCount(bytesOf(damaged), static_cast<uint32_t>(damaged.size())), 0u) << count;
    EXPECT_EQ(lookUp(damaged, "A"), "<none>") << count;
  }
  // Cuts of 0, 4 or 7 bytes end before the count at offset 4 is whole, and they must find nothing.
  for (size_t size : {0, 4, 7}) EXPECT_EQ(lookUp(image.substr(0, size), "A"), "<none>") << size;
}

TEST(ResourceDirectory, KeysUpperCaseAsciiLettersOnlyInModifiedUtf8) {
  // The type comes first and is joined by '/', and a null type leaves only the name; only ASCII a
  // to z are upper-cased, so ä keeps its two-byte form while z becomes Z.
  EXPECT_EQ(win32::resourceKey(u"commandLine", u"Text"), "TEXT/COMMANDLINE");
  EXPECT_EQ(win32::resourceKey(u"ixo-classes.zip", nullptr), "IXO-CLASSES.ZIP");
  EXPECT_EQ(win32::resourceKey(u"\u00e4\u00c4z", u"t"), "T/\xc3\xa4\xc3\x84Z");
  // Each UTF-16 unit is encoded by itself, surrogates included.
  EXPECT_EQ(win32::resourceKey(u"\u20ac\xd834\xdd1e", u"x"), "X/\xe2\x82\xac\xed\xa0\xb4\xed\xb4\x9e");
}

}  // namespace
