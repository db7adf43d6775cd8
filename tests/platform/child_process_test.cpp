/*
 * Starts a separately built probe program as a child through execProcess and checks what the child
 * receives and what the ChildProcess object reports. The probe's arguments choose its mode:
 * echoing input, blocking until its input closes, exiting with a code, or reporting its arguments,
 * working directory and environment as prefixed lines that probeLines picks out. Most tests follow
 * one order: start, close the input, drain the output, close the pipes, wait, then dropRef. The
 * tests use Win32-style calls for handles, exit codes and the environment, and POSIX calls such as
 * waitpid, kill and /proc to inspect the same process. Refusals are checked for their error
 * message and for not leaving open handles behind.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../win32/process_probe.h"
#include "../win32/scratch_directory.h"
#include "thread_test_support.h"
#include "win32/paths.h"
#include "win32/process_env.h"

namespace ixo {
namespace {

// The probe program lives under a path with blanks, so every start here
// also checks that the program is quoted on the command line.
class ChildProcessTest : public ::testing::Test {
 protected:
  // Builds the probe once for the whole suite, under a folder and a file name that both contain a
  // blank.
  static void SetUpTestSuite() {
    directory = new ScratchDirectory;
    mkdir(directory->path("with blank").c_str(), 0755);
    probe = directory->path("with blank/process probe");
    built = buildProcessProbe(probe);
  }
  static void TearDownTestSuite() { delete directory; }
  // A failed build makes every test fail at this point with a clear message, instead of failing
  // later at start.
  void SetUp() override { ASSERT_TRUE(built) << "could not build the probe program"; }

  // Starts the probe with the arguments after the program.
  static ChildProcess* start(const std::vector<const char16_t*>& arguments, const RefVector* environment = nullptr,
                             String* workingDirectory = nullptr) {
    // Element 0 is the program path; each null argument is stored as a null element and not as an
    // empty String.
    RefVector list;
    list.add(new String(win32::toUtf16(probe).c_str(), -1));
    for (const char16_t* argument : arguments) list.add(argument == nullptr ? nullptr : new String(argument, -1));
    ExecRequest request;
    request.arguments = &list;
    request.environment = environment;
    request.directory = workingDirectory;
    IoError* error = nullptr;
    // The error is expected to stay null on success; it is released either way so a stray error
    // does not leak.
    ChildProcess* child = execProcess(request, error);
    EXPECT_EQ(error, nullptr);
    dropRefOf(error);
    return child;
  }

  // Closes the child's input and collects its output until it ends.
  static std::string finish(ChildProcess* child, int32_t* code = nullptr) {
    // Closing the input first lets the probe's blocking and echo modes reach end of input and
    // exit.
    CloseHandle(child->pipeHandle(0));
    // Standard output is read to its end before waiting, so the child cannot stall on a full pipe
    // while the test waits for it.
    std::string output = drainPipe(child->pipeHandle(1));
    CloseHandle(child->pipeHandle(1));
    CloseHandle(child->pipeHandle(2));
    // -2 and true are values that waitFor must overwrite for the checks to pass.
    int32_t exitCode = -2;
    bool interrupted = true;
    EXPECT_TRUE(child->waitFor(10000, exitCode, interrupted));
    EXPECT_FALSE(interrupted);
    if (code != nullptr) *code = exitCode;
    return output;
  }

  static ScratchDirectory* directory;
  static std::string probe;
  static bool built;
};

ScratchDirectory* ChildProcessTest::directory = nullptr;
std::string ChildProcessTest::probe;
bool ChildProcessTest::built = false;

TEST_F(ChildProcessTest, EchoesItsInputThroughTheThreePipes) {
  ChildProcess* child = start({u"echo"});
  ASSERT_NE(child, nullptr);
  // Only indexes 0 to 2 name pipes; any other index gives INVALID_HANDLE_VALUE.
  EXPECT_EQ(child->pipeHandle(3), INVALID_HANDLE_VALUE);
  EXPECT_EQ(child->pipeHandle(-1), INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(child->pipeHandle(0), "hello\n", 6, &wrote, nullptr));
  CloseHandle(child->pipeHandle(0));
  EXPECT_EQ(drainPipe(child->pipeHandle(1)), "hello\n");
  // The probe writes "done" to its error stream after echoing.
  EXPECT_EQ(drainPipe(child->pipeHandle(2)), "done");
  CloseHandle(child->pipeHandle(1));
  CloseHandle(child->pipeHandle(2));
  int32_t code = -2;
  bool interrupted = true;
  // A timeout of -1 waits with no limit.
  EXPECT_TRUE(child->waitFor(-1, code, interrupted));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(interrupted);
  child->dropRef();
}

TEST_F(ChildProcessTest, ReportsTheExitCodeOnlyOnceEnded) {
  ChildProcess* child = start({u"block"});
  ASSERT_NE(child, nullptr);
  int32_t code = -2;
  bool interrupted = true;
  // While the child runs, exitStatus reports no code, and a zero timeout returns false at once
  // without counting as an interruption.
  EXPECT_FALSE(child->exitStatus(code));
  EXPECT_FALSE(child->waitFor(0, code, interrupted));
  EXPECT_FALSE(interrupted);
  finish(child, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(child->exitStatus(code));
  EXPECT_EQ(code, 0);
  child->dropRef();

  child = start({u"exit", u"7"});
  ASSERT_NE(child, nullptr);
  finish(child, &code);
  EXPECT_EQ(code, 7);
  child->dropRef();
}

TEST_F(ChildProcessTest, KillEndsTheChildWithMinusOne) {
  ChildProcess* child = start({u"block"});
  ASSERT_NE(child, nullptr);
  child->kill();
  int32_t code = 0;
  finish(child, &code);
  // The test expects a killed child to report -1 as its exit code.
  EXPECT_EQ(code, -1);
  child->dropRef();
}

TEST_F(ChildProcessTest, TheStillActiveCodeIsReportedAsZero) {
  ChildProcess* child = start({u"block"});
  ASSERT_NE(child, nullptr);
  // Only a termination can give a Linux child this code.
  ASSERT_TRUE(TerminateProcess(child->process, STILL_ACTIVE));
  int32_t code = -2;
  finish(child, &code);
  // A code equal to STILL_ACTIVE could not be told apart from a running child, so it is reported
  // as 0.
  EXPECT_EQ(code, 0);
  child->dropRef();
}

TEST_F(ChildProcessTest, AnEndedChildLeavesNoZombie) {
  ChildProcess* child = start({u"exit", u"3"});
  ASSERT_NE(child, nullptr);
  pid_t pid = static_cast<pid_t>(GetProcessId(child->process));
  ASSERT_GT(pid, 0);
  finish(child);
  // ECHILD means the child has already been reaped, so no zombie remains.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  struct stat status;
  EXPECT_NE(stat(("/proc/" + std::to_string(pid)).c_str(), &status), 0);
  child->dropRef();
}

// Each element arrives as one argument, whatever it holds (a null element
// counts as empty), and shell syntax stays plain text.
TEST_F(ChildProcessTest, ArgumentsArriveAsGivenAndNeverReachAShell) {
  String* workingDirectory = new String(win32::toUtf16(directory->path()).c_str(), -1);
  ChildProcess* child = start({u"report", u"two words", nullptr, u"", u"x\"y z\"w", u"-c", u"exit 3", u"a\\b\\",
                               u"\\\"", u"tab\there", u"trailing\\ \\", u"$(touch made)", u";", u"`touch made`"},
                              nullptr, workingDirectory);
  workingDirectory->dropRef();
  ASSERT_NE(child, nullptr);
  std::string output = finish(child);
  child->dropRef();
  std::vector<std::string> expected = {
      "0:" + probe, "1:report",    "2:two words",   "3:",      "4:",           "5:x\"y z\"w",     "6:-c",
      "7:exit 3",   "8:a\\b\\",    "9:\\\"",         "10:tab\there", "11:trailing\\ \\", "12:$(touch made)", "13:;",
      "14:`touch made`"};
  // Index 3 is the null element and index 4 the empty one; both arrive as empty arguments.
  EXPECT_EQ(probeLines(output, "arg:"), expected);
  EXPECT_EQ(probeLines(output, "cwd:"), std::vector<std::string>{directory->path()});
  struct stat status;
  // The file "made" is missing, which shows that the substitutions and the separator were never
  // run by a shell.
  EXPECT_NE(stat(directory->path("made").c_str(), &status), 0);
}

// A NUL anywhere, or an environment entry that names no variable, is
// refused before anything starts: no pipe is made and no child runs.
TEST_F(ChildProcessTest, RefusesWhatCannotPassUnchanged) {
  const std::u16string nul(1, u'\0');
  struct Case {
    std::u16string argument;
    std::vector<std::u16string> environment;
    const char16_t* message;
    std::u16string directory = u"";
  } cases[] = {
      {u"report" + nul + u"x", {}, u"Command holds a NUL character."},
      {u"report", {u"SAFE=x" + nul + u"LD_PRELOAD=/tmp/evil.so"}, u"Environment entry holds a NUL character."},
      {u"report", {u"A=1", u"", u"B=2"}, u"Environment entry is not name=value."},
      {u"report", {u"NOVALUE"}, u"Environment entry is not name=value."},
      {u"report", {}, u"Working directory holds a NUL character.", win32::toUtf16(directory->path()) + nul + u"/x"},
  };
  for (const Case& c : cases) {
    RefVector arguments;
    arguments.add(new String(win32::toUtf16(probe).c_str(), -1));
    arguments.add(new String(c.argument.data(), static_cast<int32_t>(c.argument.size())));
    RefVector environment;
    for (const std::u16string& entry : c.environment) {
      environment.add(new String(entry.data(), static_cast<int32_t>(entry.size())));
    }
    ExecRequest request;
    request.arguments = &arguments;
    // Cases with no entries pass no environment, so only the argument or the directory can cause
    // the refusal.
    request.environment = c.environment.empty() ? nullptr : &environment;
    String* workingDirectory =
        c.directory.empty() ? nullptr : new String(c.directory.data(), static_cast<int32_t>(c.directory.size()));
    request.directory = workingDirectory;
    size_t handles = win32::openHandleCount();
    IoError* error = nullptr;
    EXPECT_EQ(execProcess(request, error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(std::u16string(error->message->wideChars()), c.message);
    // The open-handle count must not grow, which shows that no pipe was created before the
    // refusal.
    EXPECT_LE(win32::openHandleCount(), handles);
    error->dropRef();
    dropRefOf(workingDirectory);
  }
  // A NUL in the program itself.
  RefVector program;
  // The program path keeps a NUL at its end, and that alone must cause the refusal.
  program.add(new String((win32::toUtf16(probe) + nul).data(), static_cast<int32_t>(probe.size() + 1)));
  ExecRequest request;
  request.arguments = &program;
  IoError* error = nullptr;
  EXPECT_EQ(execProcess(request, error), nullptr);
  ASSERT_NE(error, nullptr);
  error->dropRef();
}

// Each byte becomes two lowercase hex digits, so "A" (0x41) gives "41"; the probe's output in this
// mode is compared against hex, so newlines and tabs inside arguments cannot break the line-based
// parsing.
std::string hexOf(const std::string& text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// Seeded random argument lists of blanks, tabs, quotes, backslashes,
// non-ASCII text and empty elements reach the child unchanged, started as
// programs and in working directories whose paths hold quotes and blanks.
TEST_F(ChildProcessTest, RandomArgumentListsAndQuotedPathsArriveUnchanged) {
  // The folders mix quotes, blanks, a tab and non-ASCII text, so both the program path and the
  // working directory need quoting.
  const char* const folders[] = {"q\"uote", "q\"b lank", "\"", "\"a b\"", "tab\t\"\u00e9", "x\" \"y"};
  std::vector<std::string> places = {win32::currentDirectory()};
  for (const char* folder : folders) {
    places.push_back(directory->path(folder));
    ASSERT_EQ(mkdir(places.back().c_str(), 0755), 0);
    // Each folder gets a hard link to the probe named "prog", so the same program can be started
    // from a path that needs quoting.
    ASSERT_EQ(link(probe.c_str(), (places.back() + "/prog").c_str()), 0) << folder;
  }
  const std::u16string pieces[] = {u" ", u"\t", u"\"", u"\\", u"a", u"Z", u"'", u"$", u"\n", u"\u00e9", u"\u4e2d", u"\U0001F600"};
  // A fixed seed makes every round repeat exactly, so a failing round number can be reproduced.
  std::mt19937 random(20261216);
  auto below = [&random](size_t limit) { return static_cast<size_t>(random() % limit); };
  // Stops at the first failure so one fault does not produce 500 reports.
  for (int round = 0; round < 500 && !HasFailure(); ++round) {
    // Place 0 is the current directory: the program is the probe itself and
    // the working directory the parent's (none given).
    size_t program = below(places.size());
    size_t place = below(places.size());
    RefVector list;
    std::string programPath = program == 0 ? probe : places[program] + "/prog";
    list.add(new String(win32::toUtf16(programPath).c_str(), -1));
    list.add(new String(u"hex", -1));
    std::vector<std::string> expected = {"0:" + hexOf(programPath), "1:" + hexOf("hex")};
    // Each round adds 0 to 5 random arguments after "hex", at indexes 2 and up.
    for (size_t i = 2, count = 2 + below(6); i < count; ++i) {
      std::u16string argument;
      // The emoji piece is two UTF-16 units, so an argument can end one unit past its drawn
      // length.
      for (size_t length = below(8); argument.size() < length;) argument += pieces[below(std::size(pieces))];
      list.add(new String(argument.data(), static_cast<int32_t>(argument.size())));
      expected.push_back(std::to_string(i) + ":" + hexOf(win32::toUtf8(argument)));
    }
    // Place 0 passes no directory, so the child inherits the parent's, and the expected cwd is
    // then the current directory.
    String* workingDirectory = place == 0 ? nullptr : new String(win32::toUtf16(places[place]).c_str(), -1);
    ExecRequest request;
    request.arguments = &list;
    request.directory = workingDirectory;
    IoError* error = nullptr;
    ChildProcess* child = execProcess(request, error);
    dropRefOf(workingDirectory);
    dropRefOf(error);
    ASSERT_NE(child, nullptr) << "round " << round;
    std::string output = finish(child);
    child->dropRef();
    EXPECT_EQ(probeLines(output, "arg:"), expected) << "round " << round;
    EXPECT_EQ(probeLines(output, "cwd:"), std::vector<std::string>{hexOf(places[place])}) << "round " << round;
  }
}

TEST_F(ChildProcessTest, TheEnvironmentIsInheritedOrReplaced) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_CHILD_TEST", u"inherited"));
  ChildProcess* child = start({u"report"});
  ASSERT_NE(child, nullptr);
  // A null environment lets the child inherit the parent's variables, including the one just set.
  std::vector<std::string> inherited = probeLines(finish(child), "env:");
  child->dropRef();
  EXPECT_NE(std::find(inherited.begin(), inherited.end(), "IXO_CHILD_TEST=inherited"), inherited.end());

  RefVector environment;
  environment.add(new String(u"ONLY=this", -1));
  child = start({u"report"}, &environment);
  ASSERT_NE(child, nullptr);
  // A given list replaces the environment completely, so the child sees nothing but this entry.
  EXPECT_EQ(probeLines(finish(child), "env:"), std::vector<std::string>{"ONLY=this"});
  child->dropRef();
  // Removes the variable again so that later tests see the environment as it was.
  SetEnvironmentVariableW(u"IXO_CHILD_TEST", nullptr);
}

// Destruction neither waits for the child nor ends it: the child here
// blocks until its input is closed, which happens only afterwards.
TEST_F(ChildProcessTest, DestroyingTheObjectLeavesTheChildRunning) {
  ChildProcess* child = start({u"block"});
  ASSERT_NE(child, nullptr);
  pid_t pid = static_cast<pid_t>(GetProcessId(child->process));
  // The input handle is saved before dropRef, because the object is gone afterwards.
  HANDLE input = child->pipeHandle(0);
  CloseHandle(child->pipeHandle(1));
  CloseHandle(child->pipeHandle(2));
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    child->dropRef();
    destroyed = true;
  });
  bool returned = eventually([&] { return destroyed.load(); });
  EXPECT_TRUE(returned) << "destruction waited for the child";
  // Signal 0 only checks that the process exists, so success means the child is still alive.
  EXPECT_EQ(::kill(pid, 0), 0) << "the child was ended";
  // Closing the input lets the blocked child exit, and the later /proc check shows it is reaped
  // without the object.
  CloseHandle(input);
  destroyer.join();
  std::string proc = "/proc/" + std::to_string(pid);
  struct stat status;
  EXPECT_TRUE(eventually([&] { return stat(proc.c_str(), &status) != 0; })) << "the ended child was not reaped";
}

TEST_F(ChildProcessTest, AnInterruptedWaitSaysSo) {
  ChildProcess* child = start({u"block"});
  ASSERT_NE(child, nullptr);
  std::atomic<bool> waited{false};
  bool result = true;
  bool interrupted = false;
  auto* waiter = new FunctionThread([&] {
    int32_t code;
    result = child->waitFor(-1, code, interrupted);
    waited = true;
  });
  ASSERT_TRUE(waiter->start(false));
  // Interrupts until the wait has been left: the first may come before it began.
  EXPECT_TRUE(eventually([&] {
    waiter->interrupt();
    return waited.load();
  }));
  join(*waiter);
  waiter->dropRef();
  // An interrupted wait returns false and sets the interrupted flag; finish then ends the child
  // normally.
  EXPECT_FALSE(result);
  EXPECT_TRUE(interrupted);
  finish(child);
  child->dropRef();
}

TEST_F(ChildProcessTest, FailuresLeaveAnError) {
  RefVector empty;
  ExecRequest request;
  request.arguments = &empty;
  IoError* error = nullptr;
  EXPECT_EQ(execProcess(request, error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error->message->wideChars()), u"No command given!");
  // A refusal made before any system call carries code 0, while the missing program below carries
  // the system error code.
  EXPECT_EQ(error->code, 0);
  error->dropRef();

  RefVector missing;
  missing.add(new String(win32::toUtf16(directory->path("no such program")).c_str(), -1));
  request.arguments = &missing;
  size_t handles = win32::openHandleCount();
  EXPECT_EQ(execProcess(request, error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error->message->wideChars()), u"The system cannot find the file specified.");
  EXPECT_EQ(error->code, static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  // Watchers of earlier tests may still be closing their events.
  EXPECT_LE(win32::openHandleCount(), handles) << "the pipes were not all closed";
  error->dropRef();
}

}  // namespace
}  // namespace ixo
