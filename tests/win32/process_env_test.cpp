#include "win32/process_env.h"

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/seams.h"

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
  EXPECT_NE(std::u16string(GetCommandLineW()).find(u"unit_tests"), std::u16string::npos);
}
