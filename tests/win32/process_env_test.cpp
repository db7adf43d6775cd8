/*
 * Checks GetModuleFileNameW/A against /proc/self/exe, the environment variable calls, argument
 * quoting and the rebuilt command line. The environment tests use IXO_TEST_VARIABLE and remove it
 * at the end; the command-line test resets the stored arguments and the wideNotImplemented seam
 * before finishing.
 */
#include "win32/process_env.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "win32/errors.h"
#include "win32/seams.h"
#include "win32/unicode.h"

namespace {

// A result of 256 or more is the size a larger buffer would need, so it gives an empty string
// instead of reading past the buffer.
std::u16string environmentValue(LPCWSTR name) {
  WCHAR buffer[256];
  DWORD length = GetEnvironmentVariableW(name, buffer, 256);
  return std::u16string(buffer, length < 256 ? length : 0);
}

TEST(Win32ModuleFileName, IsTheExecutablePathAndIsCutToTheBuffer) {
  char expected[PATH_MAX];
  ssize_t size = readlink("/proc/self/exe", expected, sizeof expected);
  // The path must be longer than 5 bytes so that the 5-unit buffer below truncates it.
  ASSERT_GT(size, 5);
  WCHAR buffer[PATH_MAX];
  DWORD length = GetModuleFileNameW(nullptr, buffer, PATH_MAX);
  EXPECT_EQ(win32::toUtf8(std::u16string(buffer, length)), std::string(expected, size));
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, PATH_MAX), length);

  // A 5-unit buffer returns 5 with ERROR_INSUFFICIENT_BUFFER and holds the first 4 characters plus
  // a NUL.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), win32::toUtf16(std::string(expected, 4)));

  char narrow[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, PATH_MAX), static_cast<DWORD>(size));
  int other = 0;
  // An address that is not a module handle gives 0 with ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(GetModuleFileNameW(&other, buffer, PATH_MAX), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Win32EnvironmentVariables, SetGetAndRemove) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_TEST_VARIABLE", u"caf\u00e9 \u4e2d"));
  EXPECT_EQ(environmentValue(u"IXO_TEST_VARIABLE"), u"caf\u00e9 \u4e2d");
  EXPECT_EQ(std::string(getenv("IXO_TEST_VARIABLE")), "caf\xc3\xa9 \xe4\xb8\xad");
  WCHAR small[4];
  // The value is six UTF-16 units, so a 4-unit buffer gets back 7, the size with the NUL.
  EXPECT_EQ(GetEnvironmentVariableW(u"IXO_TEST_VARIABLE", small, 4), 7u);

  LPWSTR block = GetEnvironmentStringsW();
  bool found = false;
  // The block holds NUL-terminated entries ended by an empty one, so each step skips an entry and
  // its NUL.
  for (LPWSTR entry = block; *entry != 0; entry += std::u16string_view(entry).size() + 1) {
    found = found || std::u16string_view(entry) == u"IXO_TEST_VARIABLE=caf\u00e9 \u4e2d";
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(FreeEnvironmentStringsW(block));

  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_TEST_VARIABLE", u""));
  WCHAR buffer[8];
  // Setting an error first shows that an empty value resets it to ERROR_SUCCESS, which tells it
  // apart from a missing variable.
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(GetEnvironmentVariableW(u"IXO_TEST_VARIABLE", buffer, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_TEST_VARIABLE", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"IXO_TEST_VARIABLE", buffer, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  // Linux keeps names as they are written.
  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_TEST_VARIABLE", u"1"));
  EXPECT_EQ(GetEnvironmentVariableW(u"ixo_test_variable", buffer, 8), 0u);
  SetEnvironmentVariableW(u"IXO_TEST_VARIABLE", nullptr);
}

TEST(Win32EnvironmentVariables, RefuseNamesLinuxCannotHold) {
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

TEST(Win32ProcessEnv, ArgumentsAreQuotedByTheWin32Rules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"a dir\\", "\"a dir\\\\\""},
      {"tab\there", "\"tab\there\""},
  };
  // Empty arguments and ones with a space or tab get quoted; inner quotes get a backslash, and
  // trailing backslashes are doubled only inside quotes, so they don't escape the closing quote.
  for (const Case& c : cases) EXPECT_EQ(win32::quoteArgument(c.in), c.out) << c.in;
}

TEST(Win32ProcessEnv, CommandLineIsRebuiltFromTheArguments) {
  win32::setProcessArguments({"/opt/my app/ixo", "-v", "Main Class", "\u00e9"});
  EXPECT_EQ(std::u16string(GetCommandLineW()), u"\"/opt/my app/ixo\" -v \"Main Class\" \u00e9");
  EXPECT_EQ(std::string(GetCommandLineA()), "\"/opt/my app/ixo\" -v \"Main Class\" \u00e9");

  win32::testSeams().wideNotImplemented = true;
  EXPECT_EQ(GetCommandLineW(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  win32::testSeams().wideNotImplemented = false;

  win32::setProcessArguments({});
  // With no arguments set, the command line comes from the running test program.
  EXPECT_NE(std::u16string(GetCommandLineW()).find(u"unit_tests"), std::u16string::npos);
}
