#include "natives/stream_natives.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bundled_library_fixture.h"
#include "platform/file_stream.h"
#include "platform/stream.h"
#include "vm/base/word_orders.h"
#include "vm/classes/native_binding.h"
#include "vm/heap/heap.h"
#include "vm/heap/peer_table.h"
#include "vm/start/program_entry.h"
#include "win32/files.h"

namespace ixo {
namespace {

using classtest::CompiledJava;

const std::vector<std::pair<std::string, std::string>> kJavaSources = {
    {"Empty.java", "package test; public class Empty {}"},
};

// The stream natives called directly (no green thread: each call runs
// inline) on platform streams entered in the peer table.
class StreamNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() { java_ = new CompiledJava(kJavaSources); }
  static void TearDownTestSuite() {
    delete java_;
    java_ = nullptr;
  }

  void SetUp() override {
    setUpLibrary(*java_);
    char pattern[] = "/tmp/ixo-streams-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }

  void TearDown() override {
    std::system(("rm -rf " + directory_).c_str());
    BundledLibraryTest::TearDown();
  }

  // A file of the bytes, opened in the mode, as a new peer id.
  uint32_t openFile(const std::string& bytes, const char* mode) {
    std::string path = directory_ + "/data";
    std::ofstream(path, std::ios::binary) << bytes;
    IoError* error = nullptr;
    std::u16string wide(path.begin(), path.end());
    FileStream* stream = openFileStream(WideView(wide.c_str(), static_cast<int32_t>(wide.size()), true), mode, error);
    EXPECT_NE(stream, nullptr);
    dropRefOf(error);
    return peerTable().add(stream, PeerKind::kStream);
  }

  std::string fileBytes() {
    std::ifstream in(directory_ + "/data", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The stream operation with its long result; `raised` gets the class of
  // the exception it raised, "" for none.
  int64_t operate(uint32_t id, int32_t code, uint32_t array, int32_t offset, int64_t count) {
    std::vector<uint32_t> args = {id, static_cast<uint32_t>(code), array, static_cast<uint32_t>(offset), 0, 0};
    splitWords(static_cast<uint64_t>(count), wordOrders().longWord, args.data() + 4);
    NativeResult::words[0] = NativeResult::words[1] = 0xDEAD;
    nativeStreamOperation(args.data());
    lastRaised = raised();
    return static_cast<int64_t>(joinWords(NativeResult::words, wordOrders().longWord));
  }

  static uint32_t byteArray(int32_t n) { return newArray(kTypeByte, n); }
  static uint8_t* bytesOf(uint32_t array) { return arrayElements<uint8_t>(objectBody(array)); }

  std::string lastRaised;
  std::string directory_;
  static inline CompiledJava* java_ = nullptr;
};

TEST_F(StreamNativesTest, ReadsAnswerCountsBytesAndTheEnd) {
  uint32_t id = openFile(std::string("\xFF") + std::string(29, 'x'), "r");
  // Without an array, one byte: 0xFF reads as 255, not as the end.
  EXPECT_EQ(operate(id, kStreamRead, 0, 0, 1), 255);
  EXPECT_EQ(lastRaised, "");
  uint32_t array = byteArray(110);
  EXPECT_EQ(operate(id, kStreamRead, array, 10, 100), 29);
  EXPECT_EQ(bytesOf(array)[10], 'x');
  EXPECT_EQ(bytesOf(array)[38], 'x');
  EXPECT_EQ(bytesOf(array)[39], 0);
  EXPECT_EQ(operate(id, kStreamRead, array, 0, 100), -1);
  EXPECT_EQ(operate(id, kStreamRead, 0, 0, 1), -1);
  EXPECT_EQ(lastRaised, "");
}

// A range outside the array raises before anything is read, so no byte of
// the stream is lost: the next good read gets them all.
TEST_F(StreamNativesTest, ARangeOutsideTheArrayRaisesAndReadsNothing) {
  uint32_t id = openFile("abcdef", "r");
  uint32_t array = byteArray(4);
  struct Case {
    int32_t offset;
    int64_t count;
  } cases[] = {{2, 3}, {-1, 2}, {0, -1}, {5, 0}, {0, int64_t{1} << 32}};
  for (const Case& c : cases) {
    for (int32_t code : {kStreamRead, kStreamWrite}) {
      operate(id, code, array, c.offset, c.count);
      EXPECT_EQ(lastRaised, "java/lang/ArrayIndexOutOfBoundsException") << c.offset << " " << c.count;
    }
  }
  EXPECT_EQ(operate(id, kStreamRead, array, 0, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytesOf(array)), 4), "abcd");
}

// Ranges count bytes, so only a byte array takes them: any other array,
// wider or narrower, is refused before anything is read or written.
TEST_F(StreamNativesTest, ARangeInAnArrayOfAnotherElementTypeRaisesAndMovesNothing) {
  uint32_t id = openFile("abcdef", "r");
  for (uint32_t typeCode : {kTypeBoolean, kTypeChar, kTypeInt, kTypeLong, kTypeObject}) {
    uint32_t array = newArray(typeCode, 6);
    for (int32_t code : {kStreamRead, kStreamWrite}) {
      operate(id, code, array, 0, 6);
      EXPECT_EQ(lastRaised, "java/lang/IllegalArgumentException") << typeCode << " " << code;
    }
  }
  uint32_t array = byteArray(6);
  EXPECT_EQ(operate(id, kStreamRead, array, 0, 6), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytesOf(array)), 6), "abcdef");
}

TEST_F(StreamNativesTest, WritesSeeksAndLengths) {
  uint32_t id = openFile("0123456789", "rw");
  uint32_t array = byteArray(4);
  std::memcpy(bytesOf(array), "WXYZ", 4);
  EXPECT_EQ(operate(id, kStreamWrite, array, 1, 2), 2);
  // Without an array the low byte of the count is written.
  EXPECT_EQ(operate(id, kStreamWrite, 0, 0, 0x141), 1);
  EXPECT_EQ(operate(id, kStreamPosition, 0, 0, 0), 3);
  EXPECT_EQ(operate(id, kStreamSeek, 0, 0, 8), 8);
  EXPECT_EQ(operate(id, kStreamSkip, 0, 0, 100), 2);
  EXPECT_EQ(operate(id, kStreamLength, 0, 0, 0), 10);
  EXPECT_EQ(operate(id, kStreamSetLength, 0, 0, 6), 6);
  EXPECT_EQ(operate(id, kStreamFlush, 0, 0, 7), 7);
  EXPECT_EQ(lastRaised, "");
  EXPECT_EQ(fileBytes(), "XYA345");
}

TEST_F(StreamNativesTest, FailuresRaiseIOException) {
  uint32_t id = openFile("abc", "r");
  operate(id, 5, 0, 0, 0);
  EXPECT_EQ(lastRaised, "java/io/IOException");
  operate(id, kStreamWrite, 0, 0, 1);
  EXPECT_EQ(lastRaised, "java/io/IOException");
  // Standard input is not seekable and does not know its length.
  uint32_t input = nativeGetStandardStream(std::vector<uint32_t>{0}.data());
  for (int32_t code : {kStreamLength, kStreamPosition, kStreamSeek}) {
    operate(input, code, 0, 0, 0);
    EXPECT_EQ(lastRaised, "java/io/IOException") << code;
  }
  EXPECT_TRUE(peerTable().release(input, PeerKind::kStream));
  // An id that names no stream.
  operate(0x7654321, kStreamRead, 0, 0, 1);
  EXPECT_EQ(lastRaised, "java/io/IOException");
}

// Close releases the id; a second close does nothing and raises nothing,
// and every other operation finds the stream closed.
TEST_F(StreamNativesTest, CloseReleasesTheIdOnce) {
  uint32_t id = openFile("abc", "r");
  auto* stream = peerTable().findAs<Stream>(id, PeerKind::kStream);
  stream->addRef();
  EXPECT_EQ(operate(id, kStreamClose, 0, 0, 9), 9);
  EXPECT_EQ(lastRaised, "");
  EXPECT_TRUE(stream->isClosed());
  EXPECT_EQ(stream->count(), 1);
  stream->dropRef();
  EXPECT_EQ(operate(id, kStreamClose, 0, 0, 4), 4);
  EXPECT_EQ(lastRaised, "");
  operate(id, kStreamRead, 0, 0, 1);
  EXPECT_EQ(lastRaised, "java/io/IOException");
}

// Each hand-out of standard input holds a reference of its own, so closing
// (releasing) one leaves the others' stream alive; the closed flag is the
// stream's, so they then read "Stream is closed.".
TEST_F(StreamNativesTest, EveryStandardInputHandOutHoldsItsOwnReference) {
  uint32_t args[] = {0};
  Stream* input = standardInputStream();
  int32_t before = input->count();
  uint32_t first = nativeGetStandardStream(args);
  uint32_t second = nativeGetStandardStream(args);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  EXPECT_EQ(input->count(), before + 2);
  EXPECT_TRUE(peerTable().release(first, PeerKind::kStream));
  EXPECT_EQ(peerTable().find(second, PeerKind::kStream), input);
  EXPECT_EQ(input->count(), before + 1);
  EXPECT_TRUE(peerTable().release(second, PeerKind::kStream));
  EXPECT_EQ(input->count(), before);
  args[0] = 1;
  EXPECT_EQ(nativeGetStandardStream(args), 0u);
}

// The console build: each call makes a stream of its own over the standard
// handle, whose bytes go out unchanged. Closing one closes standard output
// for every stream over it and for the print native, yet the descriptor's
// number stays taken: a file opened afterwards never becomes the process's
// standard output.
TEST_F(StreamNativesTest, ConsoleStandardStreamsShareTheHandleAndClosingKeepsTheNumberTaken) {
  int saved = dup(1);
  ASSERT_GE(saved, 0);
  std::string outputPath = directory_ + "/stdout";
  int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(dup2(output, 1), 1);
  close(output);
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));

  uint32_t args[] = {1};
  uint32_t first = nativeConsoleGetStandardStream(args);
  uint32_t second = nativeConsoleGetStandardStream(args);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  EXPECT_NE(peerTable().find(first, PeerKind::kStream), peerTable().find(second, PeerKind::kStream));
  uint32_t bytes = byteArray(2);
  bytesOf(bytes)[0] = 0xC3;
  bytesOf(bytes)[1] = 0xA9;
  EXPECT_EQ(operate(first, kStreamWrite, bytes, 0, 2), 2);
  EXPECT_EQ(operate(second, kStreamWrite, bytes, 1, 1), 1);
  EXPECT_EQ(lastRaised, "");
  operate(first, kStreamClose, 0, 0, 0);
  EXPECT_EQ(lastRaised, "");
  operate(second, kStreamWrite, bytes, 0, 2);
  EXPECT_EQ(lastRaised, "java/io/IOException");
  int later = open(outputPath.c_str(), O_RDONLY);
  EXPECT_NE(later, 1);
  EXPECT_NE(later, -1);
  close(later);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &written, nullptr));
  EXPECT_EQ(write(1, "x", 1), -1);
  operate(second, kStreamClose, 0, 0, 0);
  EXPECT_EQ(lastRaised, "");

  dup2(saved, 1);
  close(saved);
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  std::ifstream in(outputPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\xC3\xA9\xA9");
  // Standard input and error have streams of the same kind.
  for (uint32_t selector : {0u, 2u, 7u}) {
    args[0] = selector;
    uint32_t id = nativeConsoleGetStandardStream(args);
    EXPECT_NE(id, 0u) << selector;
    EXPECT_TRUE(peerTable().release(id, PeerKind::kStream));
  }
}

// The machine itself: one green thread blocks reading standard input, a
// FIFO that this test writes only after it has seen the other green thread
// tick three times; the read happens on a worker, so the ticks go on.
TEST(StreamNativesProgram, OtherGreenThreadsRunWhileOneBlocksInARead) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"FifoRead.java",
       "import java.io.*;\n"
       "public class FifoRead {\n"
       "  static volatile boolean done;\n"
       "  public static void main(String[] args) throws Exception {\n"
       "    Thread ticker = new Thread() {\n"
       "      public void run() {\n"
       "        for (int i = 1; !done && i < 1000; i++) {\n"
       "          System.out.println(\"tick \" + i);\n"
       "          try { Thread.sleep(20); } catch (InterruptedException e) { return; }\n"
       "        }\n"
       "      }\n"
       "    };\n"
       "    ticker.start();\n"
       "    String line = new BufferedReader(new InputStreamReader(System.in)).readLine();\n"
       "    done = true;\n"
       "    ticker.join();\n"
       "    System.out.println(\"read \" + line);\n"
       "  }\n"
       "}\n"},
  };
  CompiledJava java(sources);
  ASSERT_TRUE(java.compiled());
  std::string fifo = java.path("input.fifo");
  std::string output = java.path("output.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, so the shell's open does not wait for
  // this test's writer.
  std::string command = "cd " + java.directory() + " && timeout 60 " + IXO_BUILD_DIR + "/ixo -cp " +
                        java.directory() + " FifoRead 0<>" + fifo + " >" + output + " 2>&1";
  std::thread machine([&] { std::system(command.c_str()); });
  auto printed = [&] {
    std::ifstream in(output);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  bool ticked = false;
  for (int i = 0; i < 600 && !ticked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ticked = printed().find("tick 3\n") != std::string::npos;
  }
  EXPECT_TRUE(ticked) << printed();
  int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const char line[] = "late line\n";
  EXPECT_EQ(write(writer, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
  close(writer);
  machine.join();
  std::string text = printed();
  EXPECT_NE(text.find("read late line\n"), std::string::npos) << text;
  EXPECT_LT(text.find("tick 3\n"), text.find("read late line")) << text;
}

}  // namespace
}  // namespace ixo
