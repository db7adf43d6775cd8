/*
 * Tests FileStream, a seekable stream over a system file handle. It is opened either by path
 * through openFileStream or around an existing handle through wrapFileHandle, with mode text r, rw
 * or w. Most tests work in a ScratchDirectory, open through openOrFail and end through finish,
 * which closes by the close-once rule before dropping the reference. Failures come back as IoError
 * records or as the stream's error text. The tests cover what each mode allows, two readers on one
 * file, setLength and far positions, close versus release, and slices and positioned reads taken
 * from one stream.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../win32/scratch_directory.h"
#include "stream_test_support.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handle_table.h"
#include "win32/processes.h"

namespace ixo {
namespace {

std::u16string textOf(IoError* record) {
  if (record == nullptr || record->message == nullptr) return u"<none>";
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode returns the bytes unchanged.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileStreamTest : public ::testing::Test {
 protected:
  // A file of `size` bytes counting up from 0.
  std::u16string makeFile(const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    // Byte i holds i cut to a char, so a byte's value shows its offset; for example, byte 10 holds
    // 10.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
    std::ofstream(scratch.path(name), std::ios::binary) << bytes;
    return scratch.wide(name);
  }

  // Opens a stream that must open; null (and a failure) otherwise.
  FileStream* openOrFail(const std::u16string& path, const char* mode) {
    IoError* error = nullptr;
    FileStream* stream = openFileStream(WideView(path.c_str()), mode, error);
    // On failure the stream's error text goes into the message; the result is returned either way.
    EXPECT_NE(stream, nullptr) << "open failed: " << win32::toUtf8(textOf(error));
    // The error is dropped in every case, so the caller only gets the stream.
    dropRefOf(error);
    return stream;
  }

  // Closes by the close-once rule and drops the reference.
  static void finish(FileStream* stream) {
    EXPECT_TRUE(stream->closeOnce());
    stream->dropRef();
  }

  ScratchDirectory scratch;
};

TEST_F(FileStreamTest, AMissingFileOpensOnlyForWriting) {
  IoError* error = nullptr;
  std::u16string missing = scratch.wide("missing");
  EXPECT_EQ(openFileStream(WideView(missing.c_str()), "r", error), nullptr);
  // Mode "r" does not create the file: the open fails and no file is left behind.
  EXPECT_EQ(consume(error), u"The system cannot find the file specified.");
  EXPECT_FALSE(std::filesystem::exists(scratch.path("missing")));
  // A null view and an empty path both fail with some text.
  for (WideView nothing : {WideView(), WideView(u"")}) {
    EXPECT_EQ(openFileStream(nothing, "rw", error), nullptr);
    EXPECT_NE(consume(error), u"<none>");
  }

  // Modes rw and w create a missing file of size 0.
  for (const char* mode : {"rw", "w"}) {
    std::string name = std::string("new-") + mode;
    FileStream* stream = openOrFail(scratch.wide(name), mode);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::filesystem::file_size(scratch.path(name)), 0u);
    finish(stream);
  }
}

TEST_F(FileStreamTest, OpeningNeitherTruncatesNorAppends) {
  std::u16string path = makeFile("data", 100);
  // Mode "w" on an existing 100-byte file starts at position 0 and does not truncate: after 10
  // bytes are overwritten, byte 10 still holds 10 and the size stays 100.
  FileStream* stream = openOrFail(path, "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->position(), 0);
  EXPECT_TRUE(stream->write(reinterpret_cast<const uint8_t*>("ABCDEFGHIJ"), 10));
  finish(stream);
  std::string contents = contentsOf(scratch.path("data"));
  ASSERT_EQ(contents.size(), 100u);
  EXPECT_EQ(contents.substr(0, 10), "ABCDEFGHIJ");
  EXPECT_EQ(contents[10], 10);
}

TEST_F(FileStreamTest, ModesDecideWhatTheStreamMayDo) {
  std::u16string path = makeFile("data", 20);
  uint8_t buffer[8] = {};

  FileStream* reader = openOrFail(path, "r");
  ASSERT_NE(reader, nullptr);
  // A reader refuses both write and setLength with the same text.
  EXPECT_FALSE(reader->isReadWrite());
  EXPECT_EQ(reader->length(), 20);
  EXPECT_FALSE(reader->write(buffer, 1));
  EXPECT_EQ(errorText(*reader), u"Cannot write to this Stream.");
  EXPECT_FALSE(reader->setLength(5));
  EXPECT_EQ(errorText(*reader), u"Cannot write to this Stream.");
  finish(reader);

  FileStream* writer = openOrFail(path, "w");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->read(buffer, 8), 0);
  EXPECT_EQ(errorText(*writer), u"Cannot read from this Stream.");
  // The stale text shows that length on a write-only stream replaces it with the read refusal and
  // answers -1.
  writer->error.setText(u"stale", -1);
  EXPECT_EQ(writer->length(), -1);
  EXPECT_EQ(errorText(*writer), u"Cannot read from this Stream.");
  finish(writer);

  FileStream* both = openOrFail(path, "rw");
  ASSERT_NE(both, nullptr);
  EXPECT_TRUE(both->isReadWrite());
  // Reading 8 and then writing 8 leaves position 16, and the length stays 20 because the write
  // stayed inside the file.
  EXPECT_EQ(both->read(buffer, 8), 8);
  EXPECT_TRUE(both->write(buffer, 8));
  EXPECT_EQ(both->position(), 16);
  EXPECT_EQ(both->length(), 20);
  finish(both);
}

TEST_F(FileStreamTest, TwoReadersShareAFile) {
  std::u16string path = makeFile("shared", 10);
  FileStream* first = openOrFail(path, "r");
  FileStream* second = openOrFail(path, "r");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  uint8_t a[10];
  uint8_t b[10];
  // Each reader has its own position: the first gets 4, then the last 6, then -1, while the second
  // reads all 10.
  EXPECT_EQ(first->read(a, 4), 4);
  EXPECT_EQ(second->read(b, 10), 10);
  EXPECT_EQ(first->read(a + 4, 10), 6);
  EXPECT_EQ(first->read(a, 10), -1);
  EXPECT_EQ(a[5], 5);
  EXPECT_EQ(b[9], 9);
  finish(first);
  finish(second);
}

TEST_F(FileStreamTest, IllegalModeTextsAreRefused) {
  std::u16string path = makeFile("data", 1);
  // Any mode text other than r, rw or w, null included, is refused; an invalid handle still gets
  // the mode text, so the mode is checked before the handle is used.
  for (const char* mode : {"a", "R", "", "rw+", "wr", static_cast<const char*>(nullptr)}) {
    IoError* error = nullptr;
    EXPECT_EQ(openFileStream(WideView(path.c_str()), mode, error), nullptr);
    EXPECT_EQ(consume(error), u"Illegal open mode.") << (mode ? mode : "null");
    EXPECT_EQ(wrapFileHandle(INVALID_HANDLE_VALUE, mode, error), nullptr);
    EXPECT_EQ(consume(error), u"Illegal Mode") << (mode ? mode : "null");
  }
  // parseOpenMode maps r, rw and w to 0, 1 and 2.
  EXPECT_EQ(parseOpenMode("r"), 0);
  EXPECT_EQ(parseOpenMode("rw"), 1);
  EXPECT_EQ(parseOpenMode("w"), 2);
}

TEST_F(FileStreamTest, AStreamOpensOnce) {
  std::u16string path = makeFile("data", 1);
  FileStream* stream = openOrFail(path, "r");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->open(WideView(path.c_str()), "r"));
  EXPECT_EQ(errorText(*stream), u"Already opened.");
  finish(stream);

  // Closed through the flag, the stream cannot be opened again.
  Held<FileStream> flagged(new FileStream());
  // closeOnce on a stream never opened sets the flag, so open then refuses in the same way as a
  // second open.
  flagged->closeOnce();
  EXPECT_FALSE(flagged->open(WideView(path.c_str()), "r"));
  EXPECT_EQ(errorText(*flagged), u"Already opened.");
}

TEST_F(FileStreamTest, APathViewNeedNotBeTerminated) {
  makeFile("data", 3);
  std::u16string path = scratch.wide("data") + u"-and-more";
  IoError* error = nullptr;
  FileStream* stream =
      openFileStream(WideView(path.c_str(), static_cast<int32_t>(path.size() - 9), false), "r", error);
  ASSERT_NE(stream, nullptr) << win32::toUtf8(consume(error));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(stream->length(), 3);
  finish(stream);
}

struct SetLengthCase {
  int64_t newLength;
  int64_t positionAfter;
};

TEST_F(FileStreamTest, SetLengthCutsOrExtendsAndKeepsAPositionInside) {
  // From position 50, cutting to 10 pulls the position down to 10, while extending to 200 leaves
  // it at 50.
  for (SetLengthCase c : {SetLengthCase{10, 10}, SetLengthCase{200, 50}}) {
    std::u16string path = makeFile("sized", 100);
    FileStream* stream = openOrFail(path, "rw");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->seek(50));
    EXPECT_TRUE(stream->setLength(c.newLength));
    EXPECT_EQ(stream->position(), c.positionAfter) << c.newLength;
    EXPECT_EQ(stream->length(), c.newLength);
    finish(stream);
    EXPECT_EQ(std::filesystem::file_size(scratch.path("sized")), static_cast<uintmax_t>(c.newLength));
  }
}

TEST_F(FileStreamTest, PositionsBeyondFourGigabytesKeepTheirHighWord) {
  std::u16string path = makeFile("sparse", 0);
  FileStream* stream = openOrFail(path, "rw");
  ASSERT_NE(stream, nullptr);
  // far has a high word of 5 and a low word of all ones, so losing either half would change the
  // position read back; setLength(0) then shrinks the file again.
  const int64_t far = (int64_t{5} << 32) + 0xFFFFFFFF;
  EXPECT_TRUE(stream->seek(far));
  EXPECT_EQ(stream->position(), far);
  EXPECT_TRUE(stream->setLength(far + 1));
  EXPECT_EQ(stream->length(), far + 1);
  EXPECT_TRUE(stream->setLength(0));
  finish(stream);
}

TEST_F(FileStreamTest, SeekFailuresCarryTheSystemsText) {
  std::u16string path = makeFile("data", 10);
  FileStream* stream = openOrFail(path, "r");
  ASSERT_NE(stream, nullptr);
  // A seek to -1 fails with the system's text and leaves the position at 0.
  EXPECT_FALSE(stream->seek(-1));
  EXPECT_EQ(errorText(*stream), u"An attempt was made to move the file pointer before the beginning of the file.");
  EXPECT_EQ(stream->position(), 0);
  finish(stream);
}

TEST_F(FileStreamTest, CloseClosesTheHandleOnce) {
  std::u16string path = makeFile("data", 10);
  FileStream* stream = openOrFail(path, "r");
  ASSERT_NE(stream, nullptr);
  // The first close removes one handle; a second close removes none and still succeeds.
  size_t before = win32::openHandleCount();
  EXPECT_TRUE(stream->close());
  EXPECT_EQ(stream->handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::openHandleCount(), before - 1);
  EXPECT_TRUE(stream->close());
  EXPECT_EQ(win32::openHandleCount(), before - 1);

  // The handle is gone, but the flag was never set: reads reach the system.
  uint8_t buffer[4];
  // With the handle gone but the flag unset, read answers 0 and position and length answer -1,
  // each with the system's text.
  EXPECT_EQ(stream->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  EXPECT_EQ(stream->position(), -1);
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  EXPECT_EQ(stream->length(), -1);
  stream->dropRef();
}

TEST_F(FileStreamTest, AFailedCloseStillLeavesTheStreamNotOpen) {
  // 0x7777 is not a handle the system handed out, so close fails; even so the handle is reset, and
  // the second close succeeds.
  FileStream* stream = new FileStream(reinterpret_cast<HANDLE>(uintptr_t{0x7777}), SeekableStream::readOnly);
  EXPECT_FALSE(stream->close());
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  EXPECT_EQ(stream->handle, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(stream->close());
  stream->dropRef();
}

TEST_F(FileStreamTest, ReleasingWithoutClosingLeavesTheHandleOpen) {
  std::u16string path = makeFile("data", 10);
  FileStream* stream = openOrFail(path, "r");
  ASSERT_NE(stream, nullptr);
  HANDLE handle = stream->handle;
  // Dropping the last reference without closing leaves the handle usable, so the test must close
  // it itself.
  stream->dropRef();
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(handle, &size));
  EXPECT_EQ(size.QuadPart, 10);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(FileStreamTest, SystemFailuresOfFlushAndWriteCarryTheirTexts) {
  std::u16string path = makeFile("data", 10);
  // A handle opened for reading only, wrapped as writable.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  IoError* error = nullptr;
  FileStream* stream = wrapFileHandle(handle, "rw", error);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(error, nullptr);
  // Flush and write replace the stale text with the system's; setLength fails but leaves "stale"
  // in place, and a zero-byte write succeeds.
  EXPECT_FALSE(stream->flush());
  EXPECT_EQ(errorText(*stream), u"Access is denied.");
  stream->error.setText(u"stale", -1);
  EXPECT_FALSE(stream->write(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_EQ(errorText(*stream), u"Access is denied.");
  stream->error.setText(u"stale", -1);
  EXPECT_FALSE(stream->setLength(3));
  EXPECT_EQ(errorText(*stream), u"stale");
  EXPECT_TRUE(stream->write(reinterpret_cast<const uint8_t*>(""), 0));
  finish(stream);
}

TEST_F(FileStreamTest, APipeWhoseWriterHasGoneReadsAsTheEnd) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  IoError* error = nullptr;
  FileStream* reader = wrapFileHandle(readEnd, "r", error);
  // The same error pointer serves both wraps, which only set it on failure.
  FileStream* writer = wrapFileHandle(writeEnd, "w", error);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer->write(reinterpret_cast<const uint8_t*>("hello"), 5));
  // Closing the writer ends the pipe: the reader gets 5 bytes and then -1 on every read, and
  // position answers -1 with some text.
  finish(writer);
  uint8_t buffer[16];
  EXPECT_EQ(reader->read(buffer, 16), 5);
  EXPECT_EQ(reader->read(buffer, 16), -1);
  EXPECT_EQ(reader->read(buffer, 16), -1);
  EXPECT_EQ(reader->position(), -1);
  EXPECT_NE(errorText(*reader), u"<none>");
  finish(reader);
}

TEST_F(FileStreamTest, SlicesAndPositionedReadsOfOneFile) {
  std::u16string path = makeFile("data", 200);
  FileStream* stream = openOrFail(path, "r");
  ASSERT_NE(stream, nullptr);
  // Slices at offsets 100 and 20, read in turn, each keep their own place in the file; the first
  // answers -1 after its 8 bytes.
  Held<SliceStream> first(stream->openSlice(100, 8));
  Held<SliceStream> second(stream->openSlice(20, 8));
  uint8_t a[8];
  uint8_t b[8];
  for (int i = 0; i < 8; i += 2) {
    ASSERT_EQ(first->read(a + i, 2), 2);
    ASSERT_EQ(second->read(b + i, 2), 2);
  }
  EXPECT_EQ(first->read(a, 1), -1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(a[i], 100 + i);
    EXPECT_EQ(b[i], 20 + i);
  }
  uint8_t c[4];
  // Reading at 198 finds only 2 of the 200 bytes left, and a negative offset answers -1.
  EXPECT_EQ(stream->readAt(198, c, 4), 2);
  EXPECT_EQ(c[1], 199);
  EXPECT_EQ(stream->readAt(-4, c, 4), -1);

  // A slice whose parent cannot seek carries the parent's text.
  Held<SliceStream> third(stream->openSlice(0, -1));
  stream->close();
  EXPECT_EQ(third->read(b, 1), 0);
  EXPECT_EQ(errorText(*third), u"The handle is invalid.");
  // finish still passes, because close on a stream already closed succeeds.
  finish(stream);
}

}  // namespace
}  // namespace ixo
