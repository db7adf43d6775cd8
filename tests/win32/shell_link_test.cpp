/*
 * Tests the writer and reader of shell link files. The fixture fills a ShellLinkData for a
 * ten-byte target in the scratch directory. One test parses the written file byte by byte with
 * small little-endian helpers. Another round-trips through encodeShellLink and readShellLink, one
 * checks that an over-long text is refused, and one feeds the reader every truncation and a few
 * damaged fields.
 */
#include "win32/shell_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_directory.h"
#include "win32/unicode.h"

namespace {

// Reads little-endian values with no bounds check, so callers must keep at and the bytes after it
// inside the buffer.
uint32_t u16At(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) { return u16At(bytes, at) | u16At(bytes, at + 2) << 16; }

// A counted string of the format at `at`; moves `at` past it.
std::u16string countedString(const std::vector<uint8_t>& bytes, size_t& at) {
  // The count is in UTF-16 units and has no terminator, so the text takes 2 + 2 * count bytes;
  // "./tool", for example, takes 14.
  size_t count = u16At(bytes, at);
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(u16At(bytes, at + 2 + 2 * i));
  at += 2 + 2 * count;
  return text;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Win32ShellLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ten bytes, so the header's size field has a known value.
    scratch.write("tool", "0123456789");
    link.target = scratch.wide("tool");
    link.workingDirectory = u"/work dir";
    link.arguments = u"-v \"two words\"";
    link.description = u"A t\u00f6ol";
    link.hotkey = 0x0674;
  }

  ScratchDirectory scratch;
  win32::ShellLinkData link;
};

// Read by hand, offset by offset, so the reader cannot share a fault with
// the writer.
TEST_F(Win32ShellLink, WritesTheDocumentedLayout) {
  // Writing into a directory that does not exist returns a nonzero error; 0 means success.
  EXPECT_NE(win32::writeShellLink(link, scratch.path("missing/a.lnk")), 0u);
  ASSERT_EQ(win32::writeShellLink(link, scratch.path("a.lnk")), 0u);
  std::vector<uint8_t> bytes = fileBytes(scratch.path("a.lnk"));
  ASSERT_GT(bytes.size(), 0x4Cu);
  // The first field, the header size, is 0x4C, and the link info begins right at that offset.
  EXPECT_EQ(u32At(bytes, 0), 0x4Cu);
  const uint8_t classId[] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(std::memcmp(bytes.data() + 4, classId, 16), 0);
  // Link info, name, relative path, working directory, arguments, Unicode.
  EXPECT_EQ(u32At(bytes, 20), 0x2u | 0x4u | 0x8u | 0x10u | 0x20u | 0x80u);
  EXPECT_EQ(u32At(bytes, 24), 0x80u) << "a plain file";
  EXPECT_EQ(u32At(bytes, 52), 10u) << "the target's size";
  EXPECT_EQ(u32At(bytes, 60), 1u) << "shown normally";
  EXPECT_EQ(u16At(bytes, 64), 0x0674u);
  // Bytes 66 up to 0x4B must all be zero.
  for (size_t at = 66; at < 0x4C; ++at) EXPECT_EQ(bytes[at], 0) << at;

  size_t info = 0x4C;
  // The info block's size is read so that the strings after the block can be found.
  uint32_t infoSize = u32At(bytes, info);
  EXPECT_EQ(u32At(bytes, info + 4), 0x24u);
  EXPECT_EQ(u32At(bytes, info + 8), 1u) << "volume and local base path";
  // Offsets inside the link info count from the start of the block.
  size_t volume = info + u32At(bytes, info + 12);
  EXPECT_EQ(u32At(bytes, volume + 4), 3u) << "a fixed drive";
  // The narrow base path is a NUL-terminated string and should equal the UTF-8 path of the target.
  std::string narrowBase(reinterpret_cast<const char*>(bytes.data() + info + u32At(bytes, info + 16)));
  EXPECT_EQ(narrowBase, scratch.path("tool"));
  EXPECT_EQ(u32At(bytes, info + 20), 0u) << "no network location";
  // The wide base path is read one unit at a time until a zero unit.
  size_t wideBase = info + u32At(bytes, info + 28);
  std::u16string base;
  for (size_t at = wideBase; u16At(bytes, at) != 0; at += 2) base += static_cast<char16_t>(u16At(bytes, at));
  EXPECT_EQ(base, link.target);

  // The strings follow the info block in a fixed order: description, relative path, working
  // directory, then arguments.
  size_t at = info + infoSize;
  EXPECT_EQ(countedString(bytes, at), link.description);
  // The link sits beside its target, so the relative path is just ./tool.
  EXPECT_EQ(countedString(bytes, at), u"./tool");
  EXPECT_EQ(countedString(bytes, at), link.workingDirectory);
  EXPECT_EQ(countedString(bytes, at), link.arguments);
  // Exactly four bytes remain after the last string.
  ASSERT_EQ(bytes.size(), at + 4);
  EXPECT_EQ(u32At(bytes, at), 0u) << "the terminal block";
}

TEST_F(Win32ShellLink, ReadsBackWhatItWrote) {
  std::vector<uint8_t> bytes;
  // The link lies two directories below the target's directory, so the relative path climbs twice,
  // to ../../tool.
  ASSERT_TRUE(win32::encodeShellLink(link, scratch.path("links/deeper/a.lnk"), bytes));
  win32::ShellLinkData read;
  ASSERT_TRUE(win32::readShellLink(bytes, read));
  EXPECT_EQ(read.target, link.target);
  EXPECT_EQ(read.relativePath, u"../../tool");
  EXPECT_EQ(read.workingDirectory, link.workingDirectory);
  EXPECT_EQ(read.arguments, link.arguments);
  EXPECT_EQ(read.description, link.description);
  EXPECT_EQ(read.hotkey, link.hotkey);

  // A link without a target or texts is a header and the terminal block.
  ASSERT_TRUE(win32::encodeShellLink(win32::ShellLinkData{}, "/a.lnk", bytes));
  // The result is only the 0x4C-byte header and the 4-byte terminal block.
  EXPECT_EQ(bytes.size(), 0x4Cu + 4);
  ASSERT_TRUE(win32::readShellLink(bytes, read));
  // With nothing to point at, only the Unicode flag is set.
  EXPECT_EQ(read.linkFlags, win32::kLinkIsUnicode);
  EXPECT_TRUE(read.target.empty());
}

TEST_F(Win32ShellLink, RefusesWhatTheFormatCannotHold) {
  // 0x10000 units is one more than a 16-bit count can hold.
  link.description.assign(0x10000, u'x');
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(win32::encodeShellLink(link, scratch.path("a.lnk"), bytes));
  EXPECT_EQ(win32::writeShellLink(link, scratch.path("a.lnk")), ERROR_INVALID_PARAMETER);
}

// Every cut of a good link and a few damaged sizes are refused, never read
// past the end.
TEST_F(Win32ShellLink, TheReaderRefusesDamagedLinks) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(win32::encodeShellLink(link, scratch.path("a.lnk"), good));
  win32::ShellLinkData read;
  // Each cut lacks at least the last five bytes, so the terminal block is never whole.
  for (size_t length = 0; length + 4 < good.size(); ++length) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(win32::readShellLink(cut, read)) << length;
  }
  for (size_t at : {size_t{0}, size_t{4}, size_t{0x4C}, size_t{0x4C + 28}}) {
    std::vector<uint8_t> damaged = good;
    // Puts 0x7F into the second byte of the field at each offset: the header size, the class id,
    // the link info size and the wide base path offset; the reader must refuse each of them.
    damaged[at + 1] = 0x7F;
    EXPECT_FALSE(win32::readShellLink(damaged, read)) << at;
  }
}

}  // namespace
