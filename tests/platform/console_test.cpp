/*
 * Tests console output and input by pointing a standard descriptor at a pipe or a file while the
 * code under test runs. StandardDescriptorSwap does the pointing and puts the old descriptor back
 * when it is destroyed. It also closes the cached standard handle at both ends, so that handle is
 * made again on whichever descriptor is current. consoleOutputOf collects what consoleWrite sends
 * to standard output, and ConsoleInputTest fills standard input from a pipe the test writes. The
 * last test checks, in a child process, that a routine registered before any console exists is
 * installed by the first write.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "stream_test_support.h"
#include "win32/files.h"

namespace ixo {
namespace {

// Puts another descriptor in place of a standard descriptor for the life of
// the object. The standard handle that GetStdHandle keeps is closed on the
// way in and out, so that it is made again on the descriptor in place.
class StandardDescriptorSwap {
 public:
  StandardDescriptorSwap(int standard, DWORD which, int replacement) : standard_(standard), which_(which) {
    // Flushing first keeps output buffered before the swap on the old descriptor instead of
    // letting it land in the pipe.
    std::fflush(nullptr);
    // The duplicate keeps the original descriptor alive so the destructor can put it back.
    saved_ = dup(standard);
    dup2(replacement, standard);
    CloseHandle(GetStdHandle(which));
  }
  ~StandardDescriptorSwap() {
    // The descriptor is restored before the cached handle is closed, so the handle made next wraps
    // the original again.
    dup2(saved_, standard_);
    close(saved_);
    CloseHandle(GetStdHandle(which_));
  }
  StandardDescriptorSwap(const StandardDescriptorSwap&) = delete;
  StandardDescriptorSwap& operator=(const StandardDescriptorSwap&) = delete;

 private:
  int standard_;
  DWORD which_;
  int saved_;
};

std::string drain(int fd) {
  std::string bytes;
  char buffer[256];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

// Everything consoleWrite puts out while `write` runs.
template <typename Write>
std::string consoleOutputOf(Write write) {
  int ends[2];
  // The marker text makes the comparison fail instead of the test hanging.
  if (pipe(ends) != 0) return "<no pipe>";
  {
    StandardDescriptorSwap swap(STDOUT_FILENO, STD_OUTPUT_HANDLE, ends[1]);
    write();
  }
  // The swap's copy of the write end went away when the scope closed, so closing this last copy
  // lets drain reach the end.
  close(ends[1]);
  std::string output = drain(ends[0]);
  close(ends[0]);
  return output;
}

TEST(Console, WritesTextAsModifiedUtf8) {
  const WCHAR text[] = {u'h', 0x00E9, 0x20AC, 0, u'x', u'\n'};
  std::string output = consoleOutputOf([&] {
    // The count of 6 includes the embedded zero, which comes out as two bytes instead of ending
    // the text; the empty view below adds nothing.
    consoleWrite(WideView(text, 6, false));
    consoleWrite(u"second");
    consoleWrite(WideView());
  });
  EXPECT_EQ(output, "h\xC3\xA9\xE2\x82\xAC\xC0\x80x\nsecond");
  EXPECT_TRUE(consoleAllocated);
}

// Standard input from a pipe that the test writes, for one test.
class ConsoleInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    // Standard input now reads the pipe; the test's own read end is closed at once, which leaves
    // the standard descriptor as the only reader.
    swap_.emplace(STDIN_FILENO, STD_INPUT_HANDLE, ends_[0]);
    close(ends_[0]);
  }
  void TearDown() override {
    // Restores standard input first; endInput may run twice because it marks the closed end as -1.
    swap_.reset();
    endInput();
  }

  void type(const std::string& text) {
    ASSERT_EQ(write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void endInput() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

  Held<ConsoleInputStream> stream{new ConsoleInputStream()};

 private:
  int ends_[2] = {-1, -1};
  std::optional<StandardDescriptorSwap> swap_;
};

TEST_F(ConsoleInputTest, ReadsWhatWasTypedAndEndsWithMinusOne) {
  char buffer[64];
  type("first line\n");
  // The read answers the 11 bytes already in the pipe instead of waiting to fill all 64.
  EXPECT_EQ(stream->read(buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer, 11), "first line\n");
  EXPECT_TRUE(consoleAllocated);

  type("abcdefgh");
  endInput();
  // Skip consumes "abcde" and the read gets the remaining "fgh"; after that every read answers -1
  // and leaves no error text, and so does a negative length.
  EXPECT_EQ(stream->skip(5), 5);
  EXPECT_EQ(stream->read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "fgh");
  EXPECT_EQ(stream->read(buffer, sizeof buffer), -1);
  EXPECT_EQ(stream->read(buffer, sizeof buffer), -1);
  EXPECT_EQ(errorText(*stream), u"<none>");
  EXPECT_EQ(stream->read(buffer, -1), -1);
}

TEST_F(ConsoleInputTest, RefusesWritesAndHasNothingToClose) {
  const uint8_t byte = 'x';
  EXPECT_FALSE(stream->write(&byte, 1));
  EXPECT_EQ(errorText(*stream), u"Cannot write to this Stream.");
  EXPECT_FALSE(stream->writeRaw(&byte, 1));
  EXPECT_EQ(errorText(*stream), u"Can't write to this stream.");
  EXPECT_FALSE(stream->flush());
  EXPECT_EQ(stream->length(), -2);
  EXPECT_FALSE(stream->markSupported());
  // closeOnce succeeds but leaves standard input open, so a second stream can still read "ok".
  EXPECT_TRUE(stream->closeOnce());

  // The standard input stays open.
  char buffer[8];
  type("ok");
  Held<ConsoleInputStream> another(new ConsoleInputStream());
  EXPECT_EQ(another->read(buffer, sizeof buffer), 2);
}

TEST(Console, AFailedConsoleReadCarriesTheSystemsText) {
  // With standard input on a descriptor open only for writing, the console read fails: it answers
  // 0, and the stream keeps the system's text after the swap ends.
  int writeOnly = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  Held<ConsoleInputStream> stream(new ConsoleInputStream());
  {
    StandardDescriptorSwap swap(STDIN_FILENO, STD_INPUT_HANDLE, writeOnly);
    char buffer[8];
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0);
  }
  close(writeOnly);
  EXPECT_EQ(errorText(*stream), u"Access is denied.");
}

// Atomic because the routine may run on a thread other than the one that waits.
std::atomic<int> interruptsSeen{0};

BOOL countInterrupt(DWORD event) {
  if (event == CTRL_C_EVENT) ++interruptsSeen;
  return TRUE;
}

// In a fresh process: the routine registered before the console exists is
// installed by the first console write, so an interrupt reaches it (and no
// longer ends the process).
void interruptAfterFirstWrite() {
  // Exit code 2 marks a console that already existed, because then the first write could not be
  // the one that installs the routine.
  if (consoleAllocated) std::_Exit(2);
  registeredConsoleHandler = countInterrupt;
  consoleWrite(u"");
  raise(SIGINT);
  // The loop polls every millisecond for up to ten seconds, since the routine may run after raise
  // returns; exit 0 needs exactly one interrupt.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (interruptsSeen == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::_Exit(interruptsSeen == 1 ? 0 : 1);
}

TEST(Console, TheFirstAllocationInstallsTheRegisteredRoutine) {
  // The threadsafe style runs the test binary again, so the child starts with no console
  // allocated.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(interruptAfterFirstWrite(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ixo
