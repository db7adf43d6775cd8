/*
 * Checks the Win32 error layer: the last-error code kept per thread, the mapping from errno
 * values, and FormatMessage over the system texts with its buffer, allocation and failure rules.
 * It also scans every system text for inserts, since a stray one would reach the user unformatted.
 */
#include "win32/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

TEST(Win32Errors, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seenElsewhere = 1;
  std::thread other([&] { seenElsewhere = GetLastError(); });
  other.join();
  // A new thread starts with last error 0, and the value set here does not leak into it.
  EXPECT_EQ(seenElsewhere, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Win32Errors, ErrnoMapsToWin32Codes) {
  struct Case {
    int err;
    DWORD code;
  } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
               {EEXIST, ERROR_ALREADY_EXISTS}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},  {ENOSPC, ERROR_DISK_FULL},
               {EPIPE, ERROR_BROKEN_PIPE},     {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EHOSTDOWN, ERROR_GEN_FAILURE}};
  // setLastErrorFromErrno returns the code and also sets it. EHOSTDOWN has no mapping of its own,
  // so it falls back to ERROR_GEN_FAILURE.
  for (const Case& c : cases) {
    EXPECT_EQ(win32::setLastErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_EQ(GetLastError(), c.code) << c.err;
  }
}

TEST(Win32Errors, FormatMessageGivesTheTextWithCrLf) {
  WCHAR buffer[256];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                           0, buffer, 256, nullptr);
  // The returned count excludes the terminating NUL, which the next check finds right after the
  // text.
  EXPECT_EQ(std::u16string(buffer, n), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(buffer[n], 0);

  char narrow[256];
  // Even without FORMAT_MESSAGE_IGNORE_INSERTS, the narrow call gives the plain text.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, narrow, 256, nullptr);
  EXPECT_EQ(std::string(narrow, n), "Access is denied.\r\n");
}

// The texts are formatted without arguments, so an insert would reach the
// user as it stands.
TEST(Win32Errors, NoSystemTextHoldsAnInsert) {
  int texts = 0;
  // systemErrorText returns null for codes without a text. The scan demands more than 100 texts,
  // so an empty table cannot pass.
  for (DWORD code = 0; code < 0x20000; ++code) {
    const char* text = win32::systemErrorText(code);
    if (text == nullptr) continue;
    ++texts;
    EXPECT_EQ(std::strchr(text, '%'), nullptr) << code << ": " << text;
  }
  EXPECT_GT(texts, 100);
}

TEST(Win32Errors, FormatMessageFailures) {
  WCHAR small[8];
  // Eight WCHARs cannot hold the text and its NUL, so the call returns 0 with
  // ERROR_INSUFFICIENT_BUFFER rather than truncating.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR buffer[64];
  // A code with no text makes the call fail, leaving 317 as the last error.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEADu, 0, buffer, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), 317u);
}

TEST(Win32Errors, FormatMessageAllocatesWhenAsked) {
  WCHAR* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument receives a pointer to storage the
  // call allocates, and the size 0 is only a minimum. The caller frees the storage with LocalFree.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_INVALID_HANDLE,
                           0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, n), u"The handle is invalid.\r\n");
  LocalFree(text);
}

TEST(Win32Errors, EveryCodeOfTheFileProcessAndMemoryServicesHasAText) {
  const DWORD codes[] = {ERROR_FILE_NOT_FOUND,    ERROR_PATH_NOT_FOUND,  ERROR_ACCESS_DENIED,
                         ERROR_INVALID_HANDLE,    ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_ENVIRONMENT,
                         ERROR_NO_MORE_FILES,     ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS,
                         ERROR_INVALID_PARAMETER, ERROR_BROKEN_PIPE,     ERROR_CALL_NOT_IMPLEMENTED,
                         ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME,  ERROR_MOD_NOT_FOUND,
                         ERROR_NEGATIVE_SEEK,     ERROR_DIR_NOT_EMPTY,   ERROR_BUSY,
                         ERROR_ALREADY_EXISTS,    ERROR_BAD_EXE_FORMAT,  ERROR_ENVVAR_NOT_FOUND,
                         ERROR_NO_DATA,           ERROR_DIRECTORY,       ERROR_INVALID_ADDRESS,
                         ERROR_NOT_SUPPORTED,     ERROR_NOT_SAME_DEVICE};
  for (DWORD code : codes) {
    WCHAR text[256];
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             256, nullptr),
              0u)
        << code;
  }
  // ENOEXEC maps to ERROR_BAD_EXE_FORMAT, one of the codes listed above.
  EXPECT_EQ(win32::errorFromErrno(ENOEXEC), ERROR_BAD_EXE_FORMAT);
}
