/*
 * Tests the stream classes: the base Stream's closed flag, direction checks, skip, readToEnd and
 * readFully; MemoryStream positions and mark/reset; SliceStream windows over a shared seekable
 * parent; FilterStream forwarding; and BufferedInputStream refills. Two doubles drive them.
 * ScriptedStream is a non-seekable source that serves at most `chunk` bytes per read, logs every
 * request size and can fail one chosen read or its close. TroubledMemoryStream is a MemoryStream
 * whose seek can fail or yield and whose length can be reported as unknown. Tests that hand an
 * inner stream to a wrapper first add a reference of their own, so they can inspect it after the
 * wrapper is released.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "stream_test_support.h"

namespace ixo {
namespace {

// Byte i holds i modulo 256, so a byte's value tells where it came from; for example, the byte
// after skipping 25000 is static_cast<uint8_t>(25000), which is 168.
std::vector<uint8_t> countingBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// A non-seekable stream that serves its bytes in reads of at most `chunk`
// bytes, records the size of every request, and fails (0 with a text) on
// read number failAt (counted from 1; 0 never fails).
class ScriptedStream : public Stream {
 public:
  ScriptedStream(std::vector<uint8_t> bytes, int32_t chunk) : bytes(std::move(bytes)), chunk(chunk) {}

  bool close() override {
    ++closes;
    return closeSucceeds || error.setAndReturn(u"scripted close failure", false);
  }
  int32_t readRaw(void* buffer, int32_t n) override {
    requests.push_back(n);
    // The request is logged before the failure check, and a failing read copies nothing and leaves
    // the offset alone, so the next read resumes where the data stopped.
    if (static_cast<int>(requests.size()) == failAt) return error.setAndReturn(u"scripted read failure", 0);
    // The count is the smallest of the request, the chunk and what remains. With 300 bytes, chunk
    // 100 and offset 300, it is 0 and the read reports the end.
    int32_t count = std::min<int32_t>({n, chunk, static_cast<int32_t>(bytes.size() - offset)});
    // Both the end of the data and a request of zero or fewer bytes give -1.
    if (count <= 0) return -1;
    std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(count));
    offset += static_cast<size_t>(count);
    return count;
  }
  bool writeRaw(const void* buffer, int32_t n) override {
    const auto* data = static_cast<const uint8_t*>(buffer);
    // Keeps every byte written so that forwarding through a FilterStream can be checked.
    written.insert(written.end(), data, data + n);
    return true;
  }
  bool flush() override { return true; }
  // Clearing `readable` makes the base class refuse reads before readRaw is reached.
  bool canRead() override { return readable; }
  bool canWrite() override { return true; }

  std::vector<uint8_t> bytes;
  size_t offset = 0;
  int32_t chunk;
  int failAt = 0;
  bool readable = true;
  bool closeSucceeds = true;
  int closes = 0;
  std::vector<int32_t> requests;
  std::vector<uint8_t> written;
};

// A memory stream whose seek can be made to fail, and whose length can be
// made unknown.
class TroubledMemoryStream : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  bool seek(int64_t offset) override {
    // The text set here is what the slice and skip tests expect to find copied to the caller.
    if (seekFails) return error.setAndReturn(u"scripted seek failure", false);
    bool moved = MemoryStream::seek(offset);
    // Gives another thread the chance to move the position before the
    // read that follows the seek.
    if (yieldAfterSeek) std::this_thread::yield();
    return moved;
  }
  // -2 is what the base Stream answers for length, so clearing lengthKnown makes this stream look
  // like one of unknown length.
  int64_t length() override { return lengthKnown ? MemoryStream::length() : -2; }

  bool seekFails = false;
  bool lengthKnown = true;
  bool yieldAfterSeek = false;
};

// ---- Stream basics ----

TEST(Stream, ClosedFlagRefusesReadsAndWrites) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(10), 10));
  // close alone does not set the flag: the stream still passes the check.
  EXPECT_TRUE(stream->close());
  uint8_t buffer[4];
  EXPECT_EQ(stream->read(buffer, 4), 4);

  // closeOnce sets the flag. From then on a read returns 0 with a text, not -1 as at the end.
  EXPECT_TRUE(stream->closeOnce());
  EXPECT_TRUE(stream->isClosed());
  EXPECT_EQ(stream->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*stream), u"Stream is closed.");
  // A stale text is set first to show that the refused write replaces it.
  stream->error.setText(u"stale", -1);
  EXPECT_FALSE(stream->write(buffer, 4));
  EXPECT_EQ(errorText(*stream), u"Stream is closed.");
  // The refusal happens before writeRaw, so nothing reaches the scripted bytes.
  EXPECT_TRUE(stream->written.empty());
}

TEST(Stream, CloseOnceClosesOnlyOnTheFirstCall) {
  Held<ScriptedStream> stream(new ScriptedStream({}, 1));
  // The close fails, yet the flag is still set: the second closeOnce returns true and does not
  // call close again.
  stream->closeSucceeds = false;
  EXPECT_FALSE(stream->closeOnce());
  EXPECT_EQ(errorText(*stream), u"scripted close failure");
  EXPECT_TRUE(stream->closeOnce());
  EXPECT_EQ(stream->closes, 1);
}


// The closed test takes no lock: a read goes ahead while another thread owns
// the stream's monitor (a socket reader waiting on it, say), and closeOnce
// from many threads closes once and wakes a thread waiting for the flag.
TEST(Stream, ClosedTestNeedsNoMonitorAndClosingWakesItsWaiters) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(8), 8));
  std::atomic<int> got{-2};
  // While the test thread holds the monitor, the reader's read must finish on its own. The loop
  // waits up to about 5 seconds (1000 × 5 ms), and the monitor is released afterwards, so a read
  // that needed the lock fails the expectation instead of hanging.
  stream->monitor.enter();
  std::thread reader([&] {
    uint8_t buffer[4];
    got = stream->read(buffer, 4);
  });
  for (int i = 0; i < 1000 && got == -2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(got, 4) << "the read waited for the monitor";
  stream->monitor.exit();
  reader.join();

  std::atomic<int> woken{0};
  std::thread waiter([&] { woken = stream->monitor.waitForFlag(-1); });
  std::vector<std::thread> closers;
  // Four threads race to close the stream. Each gets true, close runs once, and the waiter wakes
  // with 1.
  for (int i = 0; i < 4; ++i) closers.emplace_back([&] { EXPECT_TRUE(stream->closeOnce()); });
  for (std::thread& closer : closers) closer.join();
  waiter.join();
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(stream->closes, 1);
  EXPECT_TRUE(stream->isClosed());
}
TEST(Stream, CheckOpenNamesTheRefusedDirection) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(4), 4));
  stream->readable = false;
  uint8_t buffer[4];
  // A refused read returns 0 and never asks readRaw for bytes.
  EXPECT_EQ(stream->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*stream), u"Cannot read from this Stream.");
  EXPECT_TRUE(stream->requests.empty());

  const uint8_t data[3] = {1, 2, 3};
  // A MemoryStream built over const bytes cannot be written.
  Held<MemoryStream> memory(new MemoryStream(data, 3));
  EXPECT_FALSE(memory->write(data, 3));
  EXPECT_EQ(errorText(*memory), u"Cannot write to this Stream.");
  memory->error.setText(u"stale", -1);
  // writeRaw makes the same check itself and overwrites the stale text.
  EXPECT_FALSE(memory->writeRaw(data, 3));
  EXPECT_EQ(errorText(*memory), u"Cannot write to this Stream.");
  memory->closeOnce();
  // Once the stream is closed, the closed text takes precedence over the direction text.
  EXPECT_FALSE(memory->writeRaw(data, 3));
  EXPECT_EQ(errorText(*memory), u"Stream is closed.");
}

TEST(Stream, BaseAnswersForMarkAndLength) {
  Held<ScriptedStream> stream(new ScriptedStream({}, 1));
  EXPECT_FALSE(stream->markSupported());
  EXPECT_FALSE(stream->mark(10));
  EXPECT_FALSE(stream->reset());
  EXPECT_EQ(stream->length(), -2);
}

// ---- Stream::skip ----

TEST(StreamSkip, NothingToSkipReadsNothing) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(100), 100));
  // Zero and negative counts return 0 without issuing a read.
  EXPECT_EQ(stream->skip(0), 0);
  EXPECT_EQ(stream->skip(-3), 0);
  EXPECT_TRUE(stream->requests.empty());
}

TEST(StreamSkip, ReadsInChunksOfTheScratchSize) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(30000), 1 << 20));
  EXPECT_EQ(stream->skip(25000), 25000);
  // The chunk is large, so every request is filled. skip reads through a 10240-byte scratch: 10240
  // + 10240 + 4520 = 25000.
  EXPECT_EQ(stream->requests, (std::vector<int32_t>{10240, 10240, 4520}));
  uint8_t next;
  EXPECT_EQ(stream->read(&next, 1), 1);
  EXPECT_EQ(next, static_cast<uint8_t>(25000));
}

TEST(StreamSkip, StopsAtTheEndAndFailsOnAFailedRead) {
  Held<ScriptedStream> shortStream(new ScriptedStream(countingBytes(300), 100));
  // skip returns the bytes actually passed (300 in three reads), and 0 once nothing is left.
  EXPECT_EQ(shortStream->skip(1000), 300);
  EXPECT_EQ(shortStream->skip(5), 0);

  Held<ScriptedStream> failing(new ScriptedStream(countingBytes(300), 100));
  failing->failAt = 2;
  // The first read of 100 succeeds and the second fails. The whole skip then answers -1, not the
  // 100 already passed.
  EXPECT_EQ(failing->skip(250), -1);
  EXPECT_EQ(errorText(*failing), u"scripted read failure");
}

// ---- readToEnd and readFully ----

TEST(ReadToEnd, AppendsInStepsUntilTheEnd) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(10000), 1 << 20));
  ByteBuffer out;
  out.append("ab", 2);
  // With 0 as the second argument, the reads go in 4096-byte steps: 4096, 4096 and 1808, then a
  // fourth request finds the end. The result counts only the new bytes; "ab" stays in front.
  EXPECT_EQ(stream->readToEnd(out, 0), 10000);
  EXPECT_EQ(stream->requests, (std::vector<int32_t>{4096, 4096, 4096, 4096}));
  ASSERT_EQ(out.length, 10002);
  EXPECT_EQ(out.bytes()[0], 'a');
  EXPECT_EQ(std::memcmp(out.bytes() + 2, countingBytes(10000).data(), 10000), 0);
}

TEST(ReadToEnd, AFailedReadKeepsWhatCameBefore) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(100), 10));
  stream->failAt = 3;
  ByteBuffer out;
  // Two reads of 10 succeed and the third fails. The call answers -1, but the 20 bytes stay
  // appended.
  EXPECT_EQ(stream->readToEnd(out, 50), -1);
  EXPECT_EQ(out.length, 20);
  EXPECT_EQ(errorText(*stream), u"scripted read failure");
}

TEST(ReadFully, GathersShortReadsAndStopsAtTheEnd) {
  Held<ScriptedStream> stream(new ScriptedStream(countingBytes(30), 7));
  uint8_t buffer[100];
  EXPECT_EQ(stream->readFully(buffer, 0), 0);
  // With chunk 7 this takes 7 + 5 bytes. The next call gets the remaining 18 and returns 18 at the
  // end, not -1.
  EXPECT_EQ(stream->readFully(buffer, 12), 12);
  EXPECT_EQ(buffer[11], 11);
  EXPECT_EQ(stream->readFully(buffer, 100), 18);
  EXPECT_EQ(buffer[17], 29);

  Held<ScriptedStream> failing(new ScriptedStream(countingBytes(30), 7));
  failing->failAt = 2;
  // The first 7-byte read succeeds and the second fails, so readFully gives -1 rather than a
  // partial count.
  EXPECT_EQ(failing->readFully(buffer, 20), -1);
}

// ---- MemoryStream ----

TEST(MemoryStream, ReadsSeeksAndClampsPositions) {
  std::vector<uint8_t> data = countingBytes(10);
  Held<MemoryStream> stream(new MemoryStream(data.data(), 10));
  uint8_t buffer[4];
  EXPECT_EQ(stream->read(buffer, 4), 4);
  EXPECT_EQ(stream->read(buffer, 4), 4);
  // The last read delivers bytes 8 and 9 only, hence buffer[1] == 9.
  EXPECT_EQ(stream->read(buffer, 4), 2);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(stream->read(buffer, 4), -1);
  // Seeks outside 0..10 succeed and clamp the position to the nearest end.
  EXPECT_TRUE(stream->seek(20));
  EXPECT_EQ(stream->position(), 10);
  EXPECT_TRUE(stream->seek(-5));
  EXPECT_EQ(stream->position(), 0);
  // At position 0 a zero or negative request gives -1, whereas a SliceStream answers 0 for a zero
  // request.
  EXPECT_EQ(stream->read(buffer, 0), -1);
  EXPECT_EQ(stream->read(buffer, -1), -1);
  EXPECT_EQ(stream->length(), 10);
  // The length cannot be changed; it stays 10.
  EXPECT_FALSE(stream->setLength(3));
  EXPECT_EQ(stream->length(), 10);
  EXPECT_FALSE(stream->isReadWrite());
}

TEST(MemoryStream, ReadAtReadsFullyFromTheOffset) {
  std::vector<uint8_t> data = countingBytes(50);
  Held<TroubledMemoryStream> stream(new TroubledMemoryStream(data.data(), 50));
  uint8_t buffer[20];
  // readAt seeks to 40 and reads fully, but only 10 of the 20 bytes exist.
  EXPECT_EQ(stream->readAt(40, buffer, 20), 10);
  EXPECT_EQ(buffer[0], 40);
  stream->seekFails = true;
  EXPECT_EQ(stream->readAt(0, buffer, 20), -1);
}

// ---- SeekableStream::skip ----

struct SeekSkipCase {
  int32_t streamLength;
  int64_t start;
  int64_t skip;
  int64_t answer;
  int64_t end;
};

TEST(SeekableSkip, MovesByTheCountWithinTheData) {
  // The answer is the distance actually moved. From 90 in 95 bytes, a skip of 100 moves 5; a
  // negative count moves backwards and is returned negative.
  const SeekSkipCase cases[] = {
      {95, 90, 100, 5, 95},   // stops at the end
      {95, 95, 10, 0, 95},    // nothing left
      {95, 50, -10, -10, 40}, // a negative count moves backwards
      {95, 10, 20, 20, 30},
  };
  std::vector<uint8_t> data = countingBytes(100);
  for (const SeekSkipCase& c : cases) {
    Held<MemoryStream> stream(new MemoryStream(data.data(), c.streamLength));
    stream->seek(c.start);
    EXPECT_EQ(stream->skip(c.skip), c.answer) << c.start << " + " << c.skip;
    EXPECT_EQ(stream->position(), c.end) << c.start << " + " << c.skip;
  }
}

TEST(SeekableSkip, FailsWithoutALengthOrWhenTheSeekFails) {
  std::vector<uint8_t> data = countingBytes(20);
  Held<TroubledMemoryStream> stream(new TroubledMemoryStream(data.data(), 20));
  stream->lengthKnown = false;
  // An unknown length (-2) makes skip fail. A failed seek also fails it, leaving the seek's text.
  EXPECT_EQ(stream->skip(5), -1);
  stream->lengthKnown = true;
  stream->seekFails = true;
  EXPECT_EQ(stream->skip(5), -1);
  EXPECT_EQ(errorText(*stream), u"scripted seek failure");
}

// ---- mark and reset ----

TEST(SeekableMark, AMarkServesOneResetWithinItsLimit) {
  std::vector<uint8_t> data = countingBytes(100);
  Held<MemoryStream> stream(new MemoryStream(data.data(), 100));
  uint8_t buffer[20];
  EXPECT_TRUE(stream->markSupported());
  // reset with no mark set fails.
  EXPECT_FALSE(stream->reset());

  stream->seek(5);
  // Reading exactly the limit of 10 still allows the reset back to 5. The mark is used up, so a
  // second reset fails.
  EXPECT_TRUE(stream->mark(10));
  EXPECT_EQ(stream->read(buffer, 10), 10);
  EXPECT_TRUE(stream->reset());
  EXPECT_EQ(stream->position(), 5);
  EXPECT_FALSE(stream->reset());

  // Reading 11 past a limit of 10 voids the mark; the position stays at 5 + 11 = 16.
  EXPECT_TRUE(stream->mark(10));
  EXPECT_EQ(stream->read(buffer, 11), 11);
  EXPECT_FALSE(stream->reset());
  EXPECT_EQ(stream->position(), 16);
}

TEST(SeekableMark, TheLargestLimitAllowsAnyReset) {
  std::vector<uint8_t> data = countingBytes(100);
  Held<MemoryStream> stream(new MemoryStream(data.data(), 100));
  stream->seek(30);
  // With the largest limit, moving 70 bytes from 30 to the end still leaves the reset valid.
  EXPECT_TRUE(stream->mark(std::numeric_limits<int64_t>::max()));
  stream->seek(100);
  EXPECT_TRUE(stream->reset());
  EXPECT_EQ(stream->position(), 30);
}

// ---- SliceStream ----

class SliceStreamTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> data = countingBytes(200);
  // Each test gets a fresh 200-byte parent, held once by the fixture.
  Held<TroubledMemoryStream> parent{new TroubledMemoryStream(data.data(), 200)};
};

TEST_F(SliceStreamTest, ReadsExactlyItsWindow) {
  // The window starts at 100 and is 8 bytes long. The parent's count of 2 is the fixture's
  // reference plus the slice's.
  Held<SliceStream> slice(parent->openSlice(100, 8));
  EXPECT_EQ(parent->count(), 2);
  uint8_t buffer[20] = {};
  // A zero-byte read gives 0 here; the window's end then gives -1.
  EXPECT_EQ(slice->read(buffer, 0), 0);
  EXPECT_EQ(slice->read(buffer, 5), 5);
  EXPECT_EQ(slice->read(buffer + 5, 20), 3);
  EXPECT_EQ(slice->read(buffer, 20), -1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], 100 + i);
  EXPECT_FALSE(slice->markSupported());
  EXPECT_EQ(slice->length(), -2);
  EXPECT_FALSE(slice->canWrite());
}

TEST_F(SliceStreamTest, AnUnboundedSliceRunsToTheParentsEnd) {
  // A length of -1 leaves the window open to the parent's end, so bytes 190..199 arrive.
  Held<SliceStream> slice(parent->openSlice(190, -1));
  uint8_t buffer[20];
  EXPECT_EQ(slice->readFully(buffer, 20), 10);
  EXPECT_EQ(buffer[9], 199);
}

TEST_F(SliceStreamTest, InterleavedSlicesEachSeeTheirOwnBytes) {
  Held<SliceStream> first(parent->openSlice(10, 50));
  Held<SliceStream> second(parent->openSlice(120, 50));
  uint8_t a = 0;
  uint8_t b = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(first->read(&a, 1), 1);
    // The parent is moved between reads, so each slice must keep its own position and seek before
    // every read.
    parent->seek(0);
    ASSERT_EQ(second->read(&b, 1), 1);
    EXPECT_EQ(a, 10 + i);
    EXPECT_EQ(b, 120 + i);
  }
}

TEST_F(SliceStreamTest, SlicesReadFromSeveralThreadsAtOnce) {
  // Each read seeks the shared parent; the parent's I/O lock keeps every
  // seek together with its read.
  parent->yieldAfterSeek = true;
  // Each thread opens a 60-byte window 300 times and checks every byte. The windows 0..59 and
  // 130..189 do not overlap, and each thread writes only its own flag.
  auto reader = [this](int64_t start, bool* allRight) {
    SliceStream* slice = parent->openSlice(start, 60);
    for (int round = 0; round < 300 && *allRight; ++round) {
      uint8_t byte;
      for (int i = 0; i < 60; ++i) {
        if (slice->read(&byte, 1) != 1 || byte != start + i) *allRight = false;
      }
      slice->dropRef();
      slice = parent->openSlice(start, 60);
    }
    slice->dropRef();
  };
  bool firstRight = true;
  bool secondRight = true;
  std::thread one(reader, 0, &firstRight);
  std::thread two(reader, 130, &secondRight);
  one.join();
  two.join();
  EXPECT_TRUE(firstRight);
  EXPECT_TRUE(secondRight);
}

TEST_F(SliceStreamTest, ClosingASliceLeavesTheParentOpenAndReleasingItDropsTheParent) {
  // Closing the slice does not close the parent. Dropping the slice releases its reference,
  // leaving only the fixture's.
  SliceStream* slice = parent->openSlice(0, 10);
  EXPECT_TRUE(slice->closeOnce());
  EXPECT_FALSE(parent->isClosed());
  slice->dropRef();
  EXPECT_EQ(parent->count(), 1);
}

TEST_F(SliceStreamTest, AFailedParentSeekCarriesTheParentsText) {
  Held<SliceStream> slice(parent->openSlice(0, 10));
  parent->seekFails = true;
  uint8_t buffer[4];
  // The failed parent seek makes the slice read return 0. The text is copied into the slice's
  // error and also stays on the parent.
  EXPECT_EQ(slice->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*slice), u"scripted seek failure");
  EXPECT_EQ(errorText(*parent), u"scripted seek failure");
}

TEST_F(SliceStreamTest, AFailedParentReadCarriesTheParentsText) {
  Held<SliceStream> slice(parent->openSlice(0, 10));
  parent->closeOnce();
  uint8_t buffer[4];
  // The closed parent refuses the slice's read, and its closed text reaches the slice.
  EXPECT_EQ(slice->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*slice), u"Stream is closed.");
}

// ---- FilterStream ----

TEST(FilterStream, ForwardsAndClosesTheInnerStreamOnce) {
  auto* inner = new ScriptedStream(countingBytes(10), 4);
  inner->addRef();
  {
    Held<FilterStream> filter(new FilterStream(inner));
    uint8_t buffer[10];
    // Only one inner read of at most 4 bytes is forwarded, so 4 come back.
    EXPECT_EQ(filter->read(buffer, 10), 4);
    EXPECT_TRUE(filter->write(buffer, 3));
    EXPECT_EQ(inner->written.size(), 3u);
    EXPECT_TRUE(filter->flush());
    EXPECT_TRUE(filter->closeOnce());
    EXPECT_TRUE(filter->closeOnce());
    // Repeated closes through the filter all succeed but reach the inner stream once.
    EXPECT_TRUE(filter->close());
    EXPECT_EQ(inner->closes, 1);
    EXPECT_TRUE(inner->isClosed());
  }
  // Only the test's extra reference remains, so destroying the filter released the one it held.
  EXPECT_EQ(inner->count(), 1);
  inner->dropRef();
}

TEST(FilterStream, MovesTheInnerStreamsErrorIntoItsOwn) {
  auto* inner = new ScriptedStream(countingBytes(10), 4);
  Held<FilterStream> filter(new FilterStream(inner));
  inner->failAt = 1;
  uint8_t buffer[4];
  EXPECT_EQ(filter->read(buffer, 4), 0);
  EXPECT_EQ(errorText(*filter), u"scripted read failure");
  // The inner error is moved, not copied: the filter has the text and the inner record is null.
  EXPECT_EQ(inner->error.record, nullptr);

  inner->closeSucceeds = false;
  EXPECT_FALSE(filter->close());
  EXPECT_EQ(errorText(*filter), u"scripted close failure");

  // After the failed close, the filter's flush reports the closed text.
  EXPECT_FALSE(filter->flush());
  EXPECT_EQ(errorText(*filter), u"Stream is closed.");
}

TEST(FilterStream, AnInnerFailureWithoutARecordLeavesAnEmptyMessage) {
  class SilentWriter : public ScriptedStream {
   public:
    SilentWriter() : ScriptedStream({}, 1) {}
    // Fails without setting any text, so the filter's moved message is empty.
    bool writeRaw(const void*, int32_t) override { return false; }
  };
  Held<FilterStream> filter(new FilterStream(new SilentWriter()));
  uint8_t byte = 0;
  EXPECT_FALSE(filter->write(&byte, 1));
  EXPECT_EQ(errorText(*filter), u"");
}

// ---- BufferedInputStream ----

TEST(BufferedInputStream, FillsItsWholeBufferAndServesSmallReads) {
  auto* inner = new ScriptedStream(countingBytes(250), 7);
  inner->addRef();
  {
    Held<BufferedInputStream> buffered(new BufferedInputStream(inner, 100));
    uint8_t buffer[300];
    // The first small read fills the whole 100-byte buffer: 14 inner reads of 7 and one of 2.
    EXPECT_EQ(buffered->read(buffer, 3), 3);
    EXPECT_EQ(inner->requests.size(), 15u);  // 14 reads of 7 and one of 2
    EXPECT_EQ(inner->offset, 100u);
    EXPECT_EQ(buffered->read(buffer + 3, 97), 97);
    EXPECT_EQ(inner->requests.size(), 15u);
    // The buffer is empty, so new refills supply the remaining 150 bytes.
    EXPECT_EQ(buffered->read(buffer + 100, 200), 150);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(buffer[i], static_cast<uint8_t>(i));

    EXPECT_EQ(buffered->read(buffer, 10), -1);
    size_t readsAtEnd = inner->requests.size();
    // A read after the end returns -1 without asking the inner stream again.
    EXPECT_EQ(buffered->read(buffer, 10), -1);
    EXPECT_EQ(inner->requests.size(), readsAtEnd);
    EXPECT_EQ(buffered->read(buffer, 0), -1);
  }
  inner->dropRef();
}

TEST(BufferedInputStream, AFailedRefillKeepsTheBytesAndFailsTheNextRead) {
  auto* inner = new ScriptedStream(countingBytes(100), 7);
  inner->addRef();
  inner->failAt = 3;
  Held<BufferedInputStream> buffered(new BufferedInputStream(inner, 50));
  uint8_t buffer[40];
  // The first refill gets 14 bytes before the third inner read fails.
  EXPECT_EQ(buffered->read(buffer, 10), 10);
  EXPECT_EQ(buffered->read(buffer + 10, 30), 4);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(buffer[i], i);
  // The stored failure surfaces as 0 with the inner text on the next read. The read after that
  // refills again, from byte 14.
  EXPECT_EQ(buffered->read(buffer, 30), 0);
  EXPECT_EQ(errorText(*buffered), u"scripted read failure");
  // The inner stream goes on after its failure.
  EXPECT_EQ(buffered->read(buffer, 30), 30);
  EXPECT_EQ(buffer[0], 14);
  inner->dropRef();
}

TEST(BufferedInputStream, AFailureAfterCopiedBytesIsReportedNextTime) {
  auto* inner = new ScriptedStream(countingBytes(100), 20);
  inner->addRef();
  inner->failAt = 2;
  Held<BufferedInputStream> buffered(new BufferedInputStream(inner, 20));
  uint8_t buffer[60];
  // 20 bytes come from the first refill; the second refill fails at once.
  EXPECT_EQ(buffered->read(buffer, 60), 20);
  EXPECT_EQ(buffer[19], 19);
  EXPECT_EQ(buffered->read(buffer, 60), 0);
  EXPECT_EQ(errorText(*buffered), u"scripted read failure");
  inner->dropRef();
}

}  // namespace
}  // namespace ixo
