/*
 * Checks how command lines are split and quoted, then starts a probe program through
 * CreateProcessW and CreateProcessA. The fixture builds the probe once for the whole suite. Each
 * fixture test starts it with a command-line tail that names a mode ("report", "echo", "exit N",
 * "block") and reads its standard output from a pipe. Report lines are then picked out by prefix
 * ("arg:", "env:", "cwd:", "fd:"). TearDown compares the open-handle count with the count taken in
 * SetUp, so every test must close each pipe end, process handle and thread handle it gets.
 */
#include "win32/processes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "process_probe.h"
#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handle_table.h"
#include "win32/paths.h"
#include "win32/process_env.h"
#include "win32/seams.h"
#include "win32/sync.h"
#include "win32/unicode.h"

namespace {

TEST(Win32CommandLine, SplitsAsTheCRuntimeDoes) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string line;
    Args arguments;
  };
  // Leading blanks give an empty first argument, because the program name ends at the first
  // whitespace. Inside the program name, \" still yields a literal quote. An empty line yields no
  // arguments at all.
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a   b ", {"", "prog", "a", "b"}},
      {"\"C:\\Program Files\\tool.exe\" -v", {"C:\\Program Files\\tool.exe", "-v"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b a\\b", {"p", "a\\\\b", "a\\b"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\"", {"p", ""}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"p\\x\\\"y", {"p\\x\"y"}},
      {"\"/d/q\\\"b lank/prog\" one two", {"/d/q\"b lank/prog", "one", "two"}},
      {"/d/q\\\"uote/prog one", {"/d/q\"uote/prog", "one"}},
      {"", {}},
  };
  // The line is streamed into the failure message so a mismatch names the case that broke.
  for (const Case& c : cases) EXPECT_EQ(win32::splitCommandLine(c.line), c.arguments) << c.line;
}

TEST(Win32CommandLine, SplittingUndoesQuoting) {
  // These cover the awkward inputs: a first argument holding a quote and a space, an empty
  // argument, a trailing backslash that must be doubled once quoted, a UNC path, an embedded tab
  // and a backslash-quote pair.
  const std::vector<std::string> arguments = {
      "/d/q\"b lank/prog", "plain", "with space", "", "quote\"inside", "trailing\\", "\\\\server\\share\\",
      "tab\there", "\\\"",
  };
  std::string line;
  // A blank goes only between arguments. A leading blank would make the split produce an extra
  // empty first argument, as the first test shows.
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + win32::quoteArgument(argument);
  EXPECT_EQ(win32::splitCommandLine(line), arguments);
}

// Builds the probe program once for the suite with the system's compiler.
class Win32Processes : public ::testing::Test {
 protected:
  // The scratch directory is on the heap because it must live across all tests of the suite;
  // TearDownTestSuite deletes it. A failed build is recorded here and reported by each test's
  // SetUp.
  static void SetUpTestSuite() {
    probeDirectory = new ScratchDirectory;
    probe = probeDirectory->path("process_probe");
    built = buildProcessProbe(probe);
  }
  static void TearDownTestSuite() { delete probeDirectory; }
  void SetUp() override {
    ASSERT_TRUE(built) << "could not build the probe program";
    // The count is taken only after the build check, so a test that stops early has not yet taken
    // a snapshot.
    handlesBefore = win32::openHandleCount();
  }
  void TearDown() override {
    // The seam is reset before the handle check, so a test that fails with it on cannot leave it
    // on for the next test.
    win32::testSeams().wideNotImplemented = false;
    EXPECT_EQ(win32::openHandleCount(), handlesBefore);
  }

  // Runs the probe with the arguments (already a command-line tail) and
  // answers what it wrote to standard output; its exit code goes to code.
  std::string run(const std::string& arguments, const void* environment = nullptr, LPCWSTR directory = nullptr,
                  DWORD* code = nullptr, DWORD flags = CREATE_UNICODE_ENVIRONMENT) {
    // The probe path is quoted so that it stays one argument even with blanks. The tail is
    // appended as given, so callers quote their own arguments.
    std::u16string line = win32::toUtf16(win32::quoteArgument(probe) + " " + arguments);
    auto start = [&](STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
      // bInheritHandles is TRUE so the pipe's write end reaches the child. The const_cast only
      // fits the non-const lpEnvironment parameter. With the default flags the block is read as
      // char16_t; a caller passes 0 to have it read as bytes.
      return CreateProcessW(win32::toUtf16(probe).c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                            const_cast<void*>(environment), directory, &startup, &process) != FALSE;
    };
    return runWithOutputPipe(start, nullptr, code);
  }

  // These are shared by every test in the suite, while scratch is fresh for each test.
  static inline ScratchDirectory* probeDirectory = nullptr;
  static inline std::string probe;
  static inline bool built = false;
  size_t handlesBefore = 0;
  ScratchDirectory scratch;
};

TEST_F(Win32Processes, ArgumentsArriveSplitByTheWin32Rules) {
  // The tail is: report "two words" a\\b \"q\" café "". So a\\b keeps both backslashes because no
  // quote follows, \"q\" gives q wrapped in literal quotes, and the final "" gives an empty
  // argument. Counting the program, that is seven entries.
  std::string output = run("report \"two words\" a\\\\b \\\"q\\\" caf\xc3\xa9 \"\"");
  std::vector<std::string> arguments = probeLines(output, "arg:");
  ASSERT_EQ(arguments.size(), 7u) << output;
  // Argument 0 comes back as the bare probe path, with the quotes added by run removed again.
  EXPECT_EQ(arguments[0], "0:" + probe);
  EXPECT_EQ(arguments[1], "1:report");
  EXPECT_EQ(arguments[2], "2:two words");
  EXPECT_EQ(arguments[3], "3:a\\\\b");
  EXPECT_EQ(arguments[4], "4:\"q\"");
  EXPECT_EQ(arguments[5], "5:caf\xc3\xa9");
  EXPECT_EQ(arguments[6], "6:");
}

TEST_F(Win32Processes, AnEnvironmentBlockIsTheWholeEnvironment) {
  // Each entry ends in NUL, and the literal's own terminator supplies the NUL that ends the block.
  // The ü arrives in the child as the UTF-8 bytes C3 BC.
  const char16_t block[] = u"FIRST=1\0SECOND=\u00fc ber\0";
  std::vector<std::string> environment = probeLines(run("report", block), "env:");
  // Exactly these two entries are expected, so nothing of the parent's environment may be mixed
  // in.
  EXPECT_EQ(environment, (std::vector<std::string>{"FIRST=1", "SECOND=\xc3\xbc ber"}));

  const char narrow[] = "ONLY=narrow\0";
  // Flags 0 drop CREATE_UNICODE_ENVIRONMENT, so this byte block is read as narrow text.
  environment = probeLines(run("report", narrow, nullptr, nullptr, 0), "env:");
  EXPECT_EQ(environment, (std::vector<std::string>{"ONLY=narrow"}));
}

TEST_F(Win32Processes, WithoutABlockTheChildInheritsTheEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_CHILD_SEES", u"yes"));
  std::vector<std::string> environment = probeLines(run("report"), "env:");
  // The variable is removed before the check, so a failing expectation cannot leave it in the test
  // process.
  SetEnvironmentVariableW(u"IXO_CHILD_SEES", nullptr);
  EXPECT_NE(std::find(environment.begin(), environment.end(), "IXO_CHILD_SEES=yes"), environment.end());
}

TEST_F(Win32Processes, TheWorkingDirectoryIsApplied) {
  std::vector<std::string> directory = probeLines(run("report", nullptr, scratch.wide().c_str()), "cwd:");
  // The directory is passed in UTF-16 and must come back as the same narrow path.
  EXPECT_EQ(directory, (std::vector<std::string>{scratch.path()}));
}

TEST_F(Win32Processes, OnlyTheThreeStandardDescriptorsReachTheChild) {
  // An inheritable handle that is not a standard handle stays behind.
  HANDLE spareRead, spareWrite;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // This pipe is inheritable but is not given as a standard handle.
  ASSERT_TRUE(CreatePipe(&spareRead, &spareWrite, &inherit, 0));
  std::vector<std::string> descriptors = probeLines(run("report"), "fd:");
  // The probe's listing order is not part of the contract, so it is sorted before comparing.
  // Descriptors 0 and 2 are expected even though run gives only standard output a handle.
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  CloseHandle(spareRead);
  CloseHandle(spareWrite);
}

TEST_F(Win32Processes, PipesCarryStandardInputOutputAndError) {
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&errRead, &errWrite, &inherit, 0));
  // The parent's ends are made non-inheritable. If the child also held inWrite, its standard input
  // would not reach end of file when the parent closes its copy.
  for (HANDLE parentEnd : {inWrite, outRead, errRead}) SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  // lpApplicationName is null, so the program is taken from the first token of the command line.
  std::u16string line = win32::toUtf16(probe + " echo");
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  // The parent closes its copies of the child's ends. Otherwise its own write ends would keep the
  // output pipes open, and drainPipe would never see end of file.
  for (HANDLE childEnd : {inRead, outWrite, errWrite}) CloseHandle(childEnd);
  DWORD written;
  ASSERT_TRUE(WriteFile(inWrite, "ping", 4, &written, nullptr));
  // Closing the only remaining write end gives the child end of file. In "echo" mode it then
  // copies what it read to standard output and writes "done" to standard error.
  CloseHandle(inWrite);
  EXPECT_EQ(drainPipe(outRead), "ping");
  EXPECT_EQ(drainPipe(errRead), "done");
  // The thread handle must be signalled once the child ends, and the thread id must equal the
  // process id.
  EXPECT_EQ(WaitForSingleObject(process.hThread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(process.dwThreadId, process.dwProcessId);
  for (HANDLE handle : {outRead, errRead, process.hProcess, process.hThread}) CloseHandle(handle);
}

TEST_F(Win32Processes, AStandardHandleThatIsNotInheritableBecomesNull) {
  HANDLE readEnd, writeEnd;
  // Null security attributes make both ends non-inheritable. So although hStdOutput names writeEnd
  // and bInheritHandles is TRUE, nothing the child writes reaches this pipe.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  std::u16string line = win32::toUtf16(probe + " report");
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(writeEnd);
  EXPECT_EQ(drainPipe(readEnd), "");
  // The wait lets the child end before its handles are closed; its result is not checked.
  WaitForSingleObject(process.hProcess, 10000);
  for (HANDLE handle : {readEnd, process.hProcess, process.hThread}) CloseHandle(handle);
}

TEST_F(Win32Processes, ExitCodesAndTermination) {
  DWORD code = 0;
  run("exit 7", nullptr, nullptr, &code);
  EXPECT_EQ(code, 7u);

  HANDLE inRead, inWrite;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // inWrite stays open in the parent until the end. The "block" child's standard input therefore
  // never reaches end of file, and it keeps running until terminated.
  ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  std::u16string line = win32::toUtf16(probe + " block");
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(inRead);
  // A zero timeout only polls; the child must still be running and report STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(process.hProcess, 0xFFFFFFFFu));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  // Once the process has ended, a second TerminateProcess fails with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(TerminateProcess(process.hProcess, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  for (HANDLE handle : {inWrite, process.hProcess, process.hThread}) CloseHandle(handle);
}

TEST_F(Win32Processes, ProgramsAreFoundOnPathOrRelativeToTheParent) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // "true" has no directory, so it must be found by searching PATH. The command line is a mutable
  // u16string because CreateProcessW takes a non-const buffer.
  std::u16string line = u"true";
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, 10000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  // A relative program is taken from the parent's directory, not the
  // child's.
  std::string saved = win32::currentDirectory();
  // The parent moves into the probe's directory, while the child's working directory is the
  // scratch directory, which holds no probe. Exit code 3 proves the program was found relative to
  // the parent.
  ASSERT_EQ(chdir(probeDirectory->path().c_str()), 0);
  line = u"process_probe exit 3";
  BOOL started = CreateProcessW(u"process_probe", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                scratch.wide().c_str(), &startup, &process);
  // The directory is restored before started is checked, so a failed start cannot leave the test
  // process in the wrong directory.
  ASSERT_EQ(chdir(saved.c_str()), 0);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, 10000);
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

// Each kind of failed start must set its own last error.
TEST_F(Win32Processes, StartFailuresSayWhy) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::u16string line = u"x";
  EXPECT_FALSE(CreateProcessW(scratch.wide("missing").c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // With no application name, "x" is looked up as a program name and is not found.
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // An executable text without an interpreter line is never handed to a shell.
  std::string script = scratch.path("script");
  // The temporary stream is destroyed at the end of the statement, so the file is complete before
  // chmod and the start.
  std::ofstream(script) << "echo hello\n";
  chmod(script.c_str(), 0755);
  EXPECT_FALSE(CreateProcessW(win32::toUtf16(script).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

  EXPECT_FALSE(CreateProcessW(win32::toUtf16(probe).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              scratch.wide("missing").c_str(), &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Only from this case on are standard handles given. An event handle is not accepted as standard
  // output.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = event;
  EXPECT_FALSE(CreateProcessW(win32::toUtf16(probe).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);

  win32::testSeams().wideNotImplemented = true;
  // These flags are still set from the case above, but with bInheritHandles FALSE the seam's error
  // is what must come back.
  EXPECT_FALSE(CreateProcessW(win32::toUtf16(probe).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

TEST_F(Win32Processes, TheNarrowFormStartsAProcessToo) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // The probe path is passed both as the application name and, quoted, as argument 0 of the narrow
  // command line.
  std::string line = win32::quoteArgument(probe) + " exit 5";
  ASSERT_TRUE(CreateProcessA(probe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

}  // namespace
