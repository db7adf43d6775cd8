/*
 * Exercises openMappedFile and the MappedFile it returns against real files in a scratch
 * directory. Each test writes a file through the fixture, opens it through open(), which also
 * expects no IoError back, then checks length, bytes, mapped state and sharing of the result.
 * close() empties data() and may be called twice, and an empty file is read rather than mapped. A
 * failed open returns null and leaves an IoError whose text is the system's message.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "../win32/scratch_directory.h"
#include "stream_test_support.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/find_files.h"

namespace ixo {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  std::u16string write(const std::string& name, const std::string& data) {
    // The ofstream is a temporary destroyed at the end of this statement, so the data is flushed
    // and the file closed before any test maps it.
    std::ofstream(scratch.path(name), std::ios::binary) << data;
    return scratch.wide(name);
  }
  // Opens a file that must open.
  MappedFile* open(const std::u16string& path) {
    IoError* error = nullptr;
    MappedFile* file = openMappedFile(WideView(path.c_str()), error);
    // The streamed consume(error) is only evaluated when the expectation fails, turning the error
    // into text for the failure message.
    EXPECT_EQ(error, nullptr) << win32::toUtf8(consume(error));
    return file;
  }
  HANDLE openHandle(const std::u16string& path, DWORD access, DWORD share) {
    return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  ScratchDirectory scratch;
};

TEST_F(MappedFileTest, AFileIsMappedWholeUntilClosed) {
  std::string data(70000, 'x');
  // A distinct head catches a mapping that starts at the wrong offset, which a file of only 'x'
  // would hide.
  data.replace(0, 4, "head");
  Held<MappedFile> file(open(write("f", data)));
  ASSERT_NE(file.get(), nullptr);
  EXPECT_TRUE(file->isMapped());
  EXPECT_EQ(file->length(), 70000);
  ASSERT_NE(file->data(), nullptr);
  EXPECT_EQ(std::memcmp(file->data(), data.data(), data.size()), 0);
  file->close();
  EXPECT_EQ(file->data(), nullptr);
  EXPECT_FALSE(file->isMapped());
  file->close();
}

TEST_F(MappedFileTest, TheLengthIsThatOfTheFileOpenedNotOfANameThatMatches) {
  // "a*" names one file; as a pattern it matches its siblings too. They are
  // added until a directory search for it finds one of them first.
  std::u16string path = write("a*", "abc");
  auto firstFound = [&path] {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    FindClose(find);
    return std::u16string(data.cFileName);
  };
  // Each sibling holds 100 bytes, so a length taken from whichever file a search finds first would
  // read 100 instead of 3.
  for (int i = 0; i < 200 && firstFound() == u"a*"; ++i) write("a" + std::to_string(i), std::string(100, 'a'));
  ASSERT_NE(firstFound(), u"a*");
  Held<MappedFile> file(open(path));
  ASSERT_NE(file.get(), nullptr);
  EXPECT_EQ(file->length(), 3);
  EXPECT_EQ(std::memcmp(file->data(), "abc", 3), 0);
}

TEST_F(MappedFileTest, AnEmptyFileIsReadInsteadAndHasAnEmptyBlock) {
  Held<MappedFile> file(open(write("empty", "")));
  ASSERT_NE(file.get(), nullptr);
  EXPECT_FALSE(file->isMapped());
  EXPECT_EQ(file->length(), 0);
  // data() is non-null for the empty block and only turns null once the file is closed.
  EXPECT_NE(file->data(), nullptr);
  file->close();
  EXPECT_EQ(file->data(), nullptr);
}

TEST_F(MappedFileTest, AMappedFileMayBeReadByOthersButNotWritten) {
  std::u16string path = write("f", "data");
  Held<MappedFile> file(open(path));
  ASSERT_NE(file.get(), nullptr);
  // The reader refuses write sharing, so its open succeeds only if the mapped file's own handle
  // holds no write access.
  HANDLE reader = openHandle(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // This open shares everything yet still fails, so the mapped file's handle does not share write
  // access.
  EXPECT_EQ(openHandle(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  file->close();
  HANDLE writer = openHandle(path, GENERIC_WRITE, 0);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
}

TEST_F(MappedFileTest, FailuresCarryTheSystemsText) {
  IoError* error = nullptr;
  std::u16string missing = scratch.wide("missing");
  EXPECT_EQ(openMappedFile(WideView(missing.c_str()), error), nullptr);
  EXPECT_EQ(consume(error), u"The system cannot find the file specified.");

  std::u16string path = write("busy", "data");
  HANDLE writer = openHandle(path, GENERIC_WRITE, 0);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(openMappedFile(WideView(path.c_str()), error), nullptr);
  EXPECT_EQ(consume(error), u"The process cannot access the file because it is being used by another process.");
  CloseHandle(writer);
}

}  // namespace
}  // namespace ixo
