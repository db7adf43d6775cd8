#include "win32/cancel_io.h"

#include <gtest/gtest.h>

#include "win32/console.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/processes.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

// A thread that reads the pipe once, by ReadFile or ReadConsoleA, and
// keeps what the read answered.
struct Reader {
  HANDLE pipe = nullptr;
  bool console = false;
  BOOL succeeded = TRUE;
  DWORD error = 0;
  DWORD got = 0;
};

DWORD readOnce(LPVOID parameter) {
  auto* reader = static_cast<Reader*>(parameter);
  char byte;
  reader->succeeded = reader->console ? ReadConsoleA(reader->pipe, &byte, 1, &reader->got, nullptr)
                                      : ReadFile(reader->pipe, &byte, 1, &reader->got, nullptr);
  reader->error = GetLastError();
  return 0;
}

// Cancels until the reader's read is found waiting (it may not have begun
// yet) and waits for the thread to end.
void cancelAndJoin(HANDLE thread) {
  while (!CancelSynchronousIo(thread)) {
    ASSERT_EQ(GetLastError(), ERROR_NOT_FOUND);
    Sleep(1);
  }
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
}

TEST(CancelIo, ACancelledReadOfAPipeThatBringsNothingFailsAsAborted) {
  for (bool console : {false, true}) {
    SCOPED_TRACE(console ? "ReadConsoleA" : "ReadFile");
    HANDLE readEnd;
    HANDLE writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    Reader reader{readEnd, console};
    HANDLE thread = CreateThread(nullptr, 0, readOnce, &reader, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    cancelAndJoin(thread);
    EXPECT_FALSE(reader.succeeded);
    EXPECT_EQ(reader.error, ERROR_OPERATION_ABORTED);
    // The pipe still works.
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writeEnd, "x", 1, &written, nullptr));
    readOnce(&reader);
    EXPECT_TRUE(reader.succeeded);
    EXPECT_EQ(reader.got, 1u);
    CloseHandle(thread);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
  }
}

TEST(CancelIo, AThreadNotReadingHasNothingToCancel) {
  EXPECT_FALSE(CancelSynchronousIo(GetCurrentThread()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
  EXPECT_FALSE(CancelSynchronousIo(reinterpret_cast<HANDLE>(0x12345)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
