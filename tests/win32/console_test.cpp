#include "win32/console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/processes.h"

namespace {

// Polls a condition for up to ten seconds; true once it holds.
template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What the routines saw: 1 + the event's code. The handling routine puts
// the passing routine's record in its tens, so that the order shows.
std::atomic<int> seenByPassing{0};
std::atomic<int> seenByHandling{0};

BOOL passingRoutine(DWORD event) {
  seenByPassing = static_cast<int>(event) + 1;
  return FALSE;
}

BOOL handlingRoutine(DWORD event) {
  seenByHandling = seenByPassing * 10 + static_cast<int>(event) + 1;
  return TRUE;
}

TEST(ConsoleStandIn, AllocationAlwaysSucceeds) {
  EXPECT_TRUE(AllocConsole());
  EXPECT_TRUE(AllocConsole());
}

// The title is only recorded: the terminal's output is the program's own.
TEST(ConsoleStandIn, TheTitleIsRecordedAndNeverWrittenOut) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(SetConsoleTitleW(u"Ixo Console Application"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  WCHAR title[8];
  EXPECT_EQ(GetConsoleTitleW(title, 8), 23u);
  EXPECT_EQ(std::u16string(title), u"Ixo Con");
  EXPECT_TRUE(SetConsoleTitleW(nullptr));
  EXPECT_EQ(GetConsoleTitleW(title, 8), 0u);
  EXPECT_EQ(title[0], 0);
}

TEST(ConsoleStandIn, ControlEventsRunTheRoutinesLastInstalledFirst) {
  ASSERT_TRUE(SetConsoleCtrlHandler(handlingRoutine, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(passingRoutine, TRUE));

  raise(SIGINT);
  EXPECT_TRUE(eventually([] { return seenByHandling != 0; }));
  EXPECT_EQ(seenByHandling, (CTRL_C_EVENT + 1) * 10 + CTRL_C_EVENT + 1);

  seenByPassing = 0;
  seenByHandling = 0;
  raise(SIGQUIT);
  EXPECT_TRUE(eventually([] { return seenByHandling != 0; }));
  EXPECT_EQ(seenByHandling, (CTRL_BREAK_EVENT + 1) * 10 + CTRL_BREAK_EVENT + 1);

  // Removed, a routine sees no more events.
  EXPECT_TRUE(SetConsoleCtrlHandler(passingRoutine, FALSE));
  seenByPassing = 0;
  seenByHandling = 0;
  raise(SIGINT);
  EXPECT_TRUE(eventually([] { return seenByHandling != 0; }));
  EXPECT_EQ(seenByPassing, 0);

  EXPECT_FALSE(SetConsoleCtrlHandler(passingRoutine, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SetConsoleCtrlHandler(handlingRoutine, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// In a fresh process: an event that no routine handles ends the process as
// the signal does by default.
void raiseUnhandledInterrupt() {
  SetConsoleCtrlHandler(passingRoutine, TRUE);
  raise(SIGINT);
  eventually([] { return false; });
  std::_Exit(0);
}

TEST(ConsoleStandIn, AnUnhandledEventEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(raiseUnhandledInterrupt(), ::testing::KilledBySignal(SIGINT), "");
}

TEST(ConsoleStandIn, ConsoleReadsAnswerWhatThereIsAndZeroAtTheEnd) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "typed\n", 6, &count, nullptr));
  char buffer[64];
  EXPECT_TRUE(ReadConsoleA(readEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(std::string(buffer, count), "typed\n");
  EXPECT_FALSE(ReadConsoleA(writeEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writeEnd);
  EXPECT_TRUE(ReadConsoleA(readEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 0u);
  CloseHandle(readEnd);
  EXPECT_FALSE(ReadConsoleA(readEnd, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
