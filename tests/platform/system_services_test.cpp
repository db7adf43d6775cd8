/*
 * Tests the platform services built over the win32 layer: full paths, volumes and drives, locale
 * items, dropped files, file handles, attributes and sizes, windows, message boxes, account SIDs,
 * system parameters and process spawning. Many services append to a TextBuffer, so tests seed the
 * buffer first and check that the old contents survive. Inputs are often given as prefixes of
 * longer texts, so each service must respect the view's length instead of reading to a NUL. The
 * tests taking a width parameter run once with the wide functions and once with them refused
 * through a test seam, so the narrow fall-backs are covered too.
 */
#include "platform/system_services.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../win32/message_box_recorder.h"
#include "../win32/process_probe.h"
#include "../win32/scratch_directory.h"
#include "win32/dialogs.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/files.h"
#include "win32/handle_table.h"
#include "win32/paths.h"
#include "win32/process_env.h"
#include "win32/seams.h"
#include "win32/sync.h"
#include "win32/unicode.h"
#include "win32/volumes.h"

namespace ixo {
namespace {

// A TextBuffer's length counts its terminator (the Short window's text below gives length 6), so
// one is taken off; a buffer with nothing appended reads as empty.
std::u16string textOf(const TextBuffer& buffer) { return std::u16string(buffer.text(), buffer.length - 1); }

WideView viewOf(const std::u16string& text) { return WideView(text.c_str(), static_cast<int32_t>(text.size()), true); }

// A view of the first n units of a longer text: not terminated, so the
// wrappers must make a terminated copy.
WideView prefixOf(const std::u16string& text, size_t n) {
  // The unit at n is a real character, not a NUL, so a service that read up to a terminator would
  // pick up the rest of the text.
  return WideView(text.c_str(), static_cast<int32_t>(n), false);
}

// Runs each test with the wide functions working and with them refused, so
// the narrow fall-backs run.
class SystemServicesBothWidths : public ::testing::TestWithParam<bool> {
 protected:
  // The seam is global, so TearDown must reset it, or later tests would run with the wide
  // functions refused.
  void SetUp() override { win32::testSeams().wideNotImplemented = GetParam(); }
  void TearDown() override { win32::testSeams().wideNotImplemented = false; }
  ScratchDirectory scratch;
};

INSTANTIATE_TEST_SUITE_P(Widths, SystemServicesBothWidths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Narrow" : "Wide"; });

TEST_P(SystemServicesBothWidths, FullPathsAreAppended) {
  std::u16string relative = u"sub/../name.txt and more";
  TextBuffer out;
  out.appendWide(u"> ", -1);
  // Only the first 15 units, sub/../name.txt, are resolved; the .. cancels sub, and the result
  // lands after the existing > prefix.
  ASSERT_TRUE(getFullPath(prefixOf(relative, 15), out));
  EXPECT_EQ(textOf(out), u"> " + win32::toUtf16(win32::currentDirectory()) + u"/name.txt");
}

TEST_P(SystemServicesBothWidths, VolumeAndDrives) {
  TextBuffer fileSystem, volume;
  // The mode is cleared first, so the second call, which returns the mode then in force, shows
  // that getVolumeInfo left SEM_FAILCRITICALERRORS set.
  SetErrorMode(0);
  ASSERT_TRUE(getVolumeInfo(viewOf(u"/"), fileSystem, volume));
  EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);
  // A length above 1 means a non-empty file system name; the root's volume label is empty.
  EXPECT_GT(fileSystem.length, 1);
  EXPECT_EQ(textOf(volume), u"");

  EXPECT_FALSE(getVolumeInfo(viewOf(scratch.wide("missing")), fileSystem, volume));

  TextBuffer drives;
  ASSERT_TRUE(getLogicalDrives(drives));
  // The root is the only logical drive.
  EXPECT_EQ(textOf(drives), u"/");
}

TEST_P(SystemServicesBothWidths, LocaleItemsAreAppendedWithLanguageNamesInLowerCase) {
  struct Case {
    LCTYPE item;
    std::u16string expected;
  };
  // Language names come back in lower case while the other items keep their case;
  // LOCALE_SABBREVMONTHNAME1 + 8 is the ninth abbreviated month, Sep.
  const Case cases[] = {
      {2, u"english (united states)"}, {3, u"enu"}, {LOCALE_SCOUNTRY, u"United States"}, {LOCALE_SCURRENCY, u"$"},
      {LOCALE_SPOSITIVESIGN, u""},     {LOCALE_SABBREVMONTHNAME1 + 8, u"Sep"},
  };
  for (const Case& c : cases) {
    TextBuffer out;
    out.appendWide(u"ABC:", -1);
    ASSERT_TRUE(appendLocaleItem(LOCALE_USER_DEFAULT, c.item, out)) << c.item;
    EXPECT_EQ(textOf(out), u"ABC:" + c.expected) << c.item;
  }
  TextBuffer out;
  // A locale or an item the service rejects gives false and appends nothing, so the buffer is
  // still empty after both calls.
  EXPECT_FALSE(appendLocaleItem(0x0001, LOCALE_SCOUNTRY, out));
  EXPECT_FALSE(appendLocaleItem(LOCALE_SYSTEM_DEFAULT, 0x7777, out));
  EXPECT_EQ(textOf(out), u"");
}

TEST_P(SystemServicesBothWidths, DroppedFilesAreJoinedWithBars) {
  // A test drop at point (12, -34) with three paths, one holding non-ASCII characters and spaces.
  HDROP drop = win32::addTestDrop({{12, -34}, {u"/data/one.txt", u"/d\u00e9j\u00e0 vu/two \u4e2d.png", u"/x"}});
  int32_t x = 0, y = 0;
  TextBuffer out;
  EXPECT_TRUE(getDroppedFiles(drop, x, y, out));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -34);
  // Paths are joined with a bar, with none after the last.
  EXPECT_EQ(textOf(out), u"/data/one.txt|/d\u00e9j\u00e0 vu/two \u4e2d.png|/x");

  TextBuffer count;
  // Index 0xFFFFFFFF asks for the number of files and appends nothing; an index past the last file
  // gives 0.
  EXPECT_EQ(appendDroppedFile(drop, 0xFFFFFFFFu, count), 3u);
  EXPECT_EQ(textOf(count), u"");
  EXPECT_EQ(appendDroppedFile(drop, 3, count), 0u);

  // A drop that cannot be read gives true, nothing appended, the point
  // left alone.
  x = y = 5;
  TextBuffer none;
  EXPECT_TRUE(getDroppedFiles(reinterpret_cast<HDROP>(0x1234), x, y, none));
  EXPECT_EQ(textOf(none), u"");
  EXPECT_EQ(x, 5);
  // Cleared here, since this fixture's TearDown only resets the seam.
  win32::clearTestDesktop();
}

class SystemServices : public ::testing::Test {
 protected:
  // Windows and drops added by a test are removed after it, whatever it asserted.
  void TearDown() override { win32::clearTestDesktop(); }
  ScratchDirectory scratch;
};

TEST_F(SystemServices, OpenedHandlesKeepTheCreationAnswer) {
  std::u16string path = scratch.wide("file.txt") + u"|ignored";
  // The last 8 units, |ignored, are cut off, so the file is created under the prefix alone.
  WideView name = prefixOf(path, path.size() - 8);
  HANDLE file = openFileHandle(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  file = openFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS on an existing file succeeds with ERROR_ALREADY_EXISTS as last error, and the test
  // expects that value still in place after openFileHandle returns.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(file);

  // A missing directory, unlike a missing file, reports ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(openFileHandle(viewOf(scratch.wide("no/such")), GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(SystemServices, AttributesAndSizes) {
  scratch.write("five.txt", "12345");
  EXPECT_EQ(queryFileAttributes(viewOf(scratch.wide())) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(queryFileAttributes(viewOf(scratch.wide("missing"))), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A file's size in bytes; a directory gives 0 and a missing path -1.
  EXPECT_EQ(findFileSize(viewOf(scratch.wide("five.txt"))), 5);
  EXPECT_EQ(findFileSize(viewOf(scratch.wide())), 0);
  EXPECT_EQ(findFileSize(viewOf(scratch.wide("missing"))), -1);
}

TEST_F(SystemServices, WildcardsInAFileSizePathNameOnlyThemselves) {
  scratch.write("data.txt", "seven!!");
  scratch.write("a*b?", "333");
  scratch.write("axbz", "four");
  // A pattern names no file unless a file has that very name.
  EXPECT_EQ(findFileSize(viewOf(scratch.wide("*.txt"))), -1);
  EXPECT_EQ(findFileSize(viewOf(scratch.wide("data.tx?"))), -1);
  // The file literally named a*b? is found, not axbz, which the pattern would match.
  EXPECT_EQ(findFileSize(viewOf(scratch.wide("a*b?"))), 3);
}

TEST_F(SystemServices, WithoutWindowsThereIsNoWindowText) {
  TextBuffer out;
  // With no such window the text is empty and the call still succeeds; renaming fails with
  // ERROR_INVALID_WINDOW_HANDLE and no window is found.
  EXPECT_TRUE(appendWindowText(reinterpret_cast<HWND>(0x42), out));
  EXPECT_EQ(textOf(out), u"");
  EXPECT_FALSE(assignWindowText(viewOf(u"title"), reinterpret_cast<HWND>(0x42)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(findTopLevelWindow(viewOf(u"IXO_SPLASH"), WideView()), nullptr);
}

TEST_F(SystemServices, TopLevelWindowsAreFoundByClassAndTitle) {
  HWND splash = win32::addTestWindow({u"IXO_SPLASH", u"Starting", -1});
  HWND resident = win32::addTestWindow({u"Preloaded Qel VM", u"Preloaded Qel VM", -1});
  // The class is matched without regard to case, and an empty view for class or title leaves that
  // part unchecked.
  EXPECT_EQ(findTopLevelWindow(viewOf(u"ixo_splash"), WideView()), splash);
  EXPECT_EQ(findTopLevelWindow(viewOf(u"Preloaded Qel VM"), viewOf(u"Preloaded Qel VM")), resident);
  EXPECT_EQ(findTopLevelWindow(WideView(), viewOf(u"Starting")), splash);
  std::u16string longer = u"IXO_SPLASH_WINDOW";
  // Only the view's 10 units count, so IXO_SPLASH matches and _WINDOW is never read.
  EXPECT_EQ(findTopLevelWindow(prefixOf(longer, 10), WideView()), splash);
  // With both given, both must match.
  EXPECT_EQ(findTopLevelWindow(viewOf(u"IXO_SPLASH"), viewOf(u"Other")), nullptr);
}

TEST_F(SystemServices, WindowTextIsWhatTheWindowCopied) {
  HWND window = win32::addTestWindow({u"Gui_Window", u"Editor", -1});
  TextBuffer out;
  out.appendWide(u"[", -1);
  ASSERT_TRUE(appendWindowText(window, out));
  EXPECT_EQ(textOf(out), u"[Editor");

  std::u16string title = u"Renamed window!";
  // Only the first 7 units become the title.
  ASSERT_TRUE(assignWindowText(prefixOf(title, 7), window));
  TextBuffer renamed;
  ASSERT_TRUE(appendWindowText(window, renamed));
  EXPECT_EQ(textOf(renamed), u"Renamed");

  // The length may be reported larger than the text: only the units copied
  // are appended, nothing of the scratch space after them.
  HWND overReporting = win32::addTestWindow({u"Gui_Window", u"Short", 40});
  TextBuffer exact;
  ASSERT_TRUE(appendWindowText(overReporting, exact));
  EXPECT_EQ(textOf(exact), u"Short");
  EXPECT_EQ(exact.length, 6);

  // An empty title fails even though a length of 3 is reported, and nothing is appended.
  HWND empty = win32::addTestWindow({u"Gui_Window", u"", 3});
  TextBuffer nothing;
  EXPECT_FALSE(appendWindowText(empty, nothing));
  EXPECT_EQ(textOf(nothing), u"");
}

TEST_F(SystemServices, MessageBoxesHaveNoOwner) {
  MessageBoxRecorder recorder({IDNO});
  std::u16string text = u"Exit now? [details]";
  // The recorder answers with IDNO, which is passed back; the text is cut to its 9-unit prefix and
  // the type goes through unchanged.
  EXPECT_EQ(ownerlessMessageBox(prefixOf(text, 9), viewOf(u"Program Error"), MB_YESNO | MB_SETFOREGROUND), IDNO);
  std::vector<win32::RecordedMessageBox> boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Exit now?");
  EXPECT_EQ(boxes[0].caption, u"Program Error");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_SETFOREGROUND);
}

TEST_F(SystemServices, AccountsGetSidsMadeFromTheirIds) {
  ByteBuffer sid;
  // Old contents are cleared before the SID is stored.
  const std::vector<uint8_t> stale(24, 0xEE);
  sid.append(stale.data(), static_cast<int32_t>(stale.size()));
  TextBuffer domain;
  SID_NAME_USE use = SidTypeUnknown;
  // The return points into sid itself; use and domain are set from the kind of account found.
  const BYTE* bytes = accountSidForName(viewOf(u"root"), use, sid, domain);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes, sid.bytes());
  EXPECT_EQ(use, SidTypeUser);
  EXPECT_EQ(textOf(domain), u"Unix User");
  const std::vector<uint8_t> rootSid = {1, 2, 0, 0, 0, 0, 0, 22, 1, 0, 0, 0, 0, 0, 0, 0};
  // length reports only the SID's 16 bytes, while the buffer's next 8 bytes are checked as well.
  ASSERT_EQ(sid.length, 16);
  EXPECT_EQ(std::vector<uint8_t>(sid.bytes(), sid.bytes() + 16), rootSid);
  EXPECT_EQ(std::vector<uint8_t>(sid.bytes() + 16, sid.bytes() + 24), std::vector<uint8_t>(8, 0));

  // An unknown name gives null with ERROR_NONE_MAPPED.
  EXPECT_EQ(accountSidForName(viewOf(u"no-such-account-here"), use, sid, domain), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
}

TEST_F(SystemServices, GroupsAreFoundWithoutRegardToCase) {
  struct group* users = getgrnam("users");
  // Skipped rather than failed where the host has no such group.
  if (users == nullptr) GTEST_SKIP() << "this system has no group \"users\"";
  const uint32_t gid = users->gr_gid;
  ByteBuffer sid;
  TextBuffer domain;
  SID_NAME_USE use = SidTypeUnknown;
  // The capitalised Users finds the group users.
  ASSERT_NE(accountSidForName(viewOf(u"Users"), use, sid, domain), nullptr);
  EXPECT_EQ(use, SidTypeGroup);
  EXPECT_EQ(textOf(domain), u"Unix Group");
  ASSERT_EQ(sid.length, 16);
  EXPECT_EQ(sid.bytes()[8], 2);
  uint32_t id;
  // memcpy reads the 4 bytes at offset 12 without an aligned load, to compare them with the group
  // id.
  std::memcpy(&id, sid.bytes() + 12, 4);
  EXPECT_EQ(id, gid);
}

TEST(GetSystemParameter, KnownCodesAndTheDefault) {
  // Codes 1 to 4 have fixed answers; any other code, including 0 and negatives, gives the default
  // passed in.
  const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {2, 26}, {3, 26}, {4, 0}, {9, -77}, {0, -77}, {-1, -77}};
  for (auto [code, expected] : cases) EXPECT_EQ(getSystemParameter(code, -77), expected) << code;
}

// Starts the probe program of the stand-in's process tests, built into a
// directory whose name holds a space.
class SpawnProcess : public ::testing::TestWithParam<bool> {
 protected:
  // Built once for the suite and both widths; a failed build is kept in built and reported by each
  // test's SetUp, not here.
  static void SetUpTestSuite() {
    probeDirectory = new ScratchDirectory;
    std::filesystem::create_directory(probeDirectory->path("with space"));
    probe = probeDirectory->path("with space/process_probe");
    built = buildProcessProbe(probe);
  }
  static void TearDownTestSuite() { delete probeDirectory; }
  void SetUp() override {
    ASSERT_TRUE(built) << "could not build the probe program";
    // Every handle opened while spawning must be closed again, checked in TearDown.
    handlesBefore = win32::openHandleCount();
    win32::testSeams().wideNotImplemented = GetParam();
  }
  void TearDown() override {
    win32::testSeams().wideNotImplemented = false;
    EXPECT_EQ(win32::openHandleCount(), handlesBefore);
  }

  // Spawns the probe with its standard output on a pipe; answers what it
  // wrote there.
  std::string run(WideView arguments, const RefVector* environment, WideView directory, HANDLE standardError = nullptr) {
    std::u16string program = win32::toUtf16(probe);
    // spawnProcess must leave the startup's output handle as the caller set it.
    auto start = [&](STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
      HANDLE output = startup.hStdOutput;
      bool started = spawnProcess(viewOf(program), arguments, environment, directory, startup, process);
      EXPECT_EQ(startup.hStdOutput, output);
      return started;
    };
    return runWithOutputPipe(start, standardError);
  }

  // Static, so the probe is built once and shared by both widths.
  static inline ScratchDirectory* probeDirectory = nullptr;
  static inline std::string probe;
  static inline bool built = false;
  size_t handlesBefore = 0;
  ScratchDirectory scratch;
};

INSTANTIATE_TEST_SUITE_P(Widths, SpawnProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Narrow" : "Wide"; });

TEST_P(SpawnProcess, CommandLineEnvironmentDirectoryAndHandles) {
  RefVector environment;
  environment.add(new String(u"FIRST=1", -1));
  // The null entry is skipped: only the two strings reach the child, the second encoded as UTF-8.
  environment.add(nullptr);
  environment.add(new String(u"SECOND=\u00fc ber", -1));
  std::u16string arguments = u"report plain \"two words\"";
  std::string output = run(viewOf(arguments), &environment, viewOf(scratch.wide()));

  // The path with its space arrives whole: it was quoted.
  EXPECT_EQ(probeLines(output, "arg:"),
            (std::vector<std::string>{"0:" + probe, "1:report", "2:plain", "3:two words"}));
  EXPECT_EQ(probeLines(output, "env:"), (std::vector<std::string>{"FIRST=1", "SECOND=\xc3\xbc ber"}));
  EXPECT_EQ(probeLines(output, "cwd:"), (std::vector<std::string>{scratch.path()}));
  std::vector<std::string> descriptors = probeLines(output, "fd:");
  // Sorted so that the order the probe reports them in does not matter.
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_P(SpawnProcess, WithoutAListTheChildInheritsTheEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"IXO_SPAWN_SEES", u"yes"));
  // A null list lets the child inherit the parent's environment, and an empty directory view its
  // current directory.
  std::string output = run(viewOf(u"report"), nullptr, WideView());
  // Removed at once so the variable does not reach later tests.
  SetEnvironmentVariableW(u"IXO_SPAWN_SEES", nullptr);
  std::vector<std::string> environment = probeLines(output, "env:");
  EXPECT_NE(std::find(environment.begin(), environment.end(), "IXO_SPAWN_SEES=yes"), environment.end());
  EXPECT_EQ(probeLines(output, "cwd:"), (std::vector<std::string>{win32::currentDirectory()}));

  RefVector empty;
  // An empty list, unlike null, gives the child no variables at all.
  EXPECT_EQ(probeLines(run(viewOf(u"report"), &empty, WideView()), "env:"), std::vector<std::string>{});
}

TEST_P(SpawnProcess, AnOpenedFileNeverReachesTheChild) {
  std::u16string path = scratch.wide("log.txt");
  HANDLE file = openFileHandle(viewOf(path), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Neither among the child's descriptors, nor even when it is named as
  // the child's standard error: the child gets nothing in its place.
  std::vector<std::string> descriptors = probeLines(run(viewOf(u"report"), nullptr, WideView(), file), "fd:");
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  // The echo run also gets the file as standard error; the file is still empty afterwards.
  run(viewOf(u"echo"), nullptr, WideView(), file);
  CloseHandle(file);
  EXPECT_EQ(findFileSize(viewOf(path)), 0);
}

TEST_P(SpawnProcess, AMissingProgramFailsWithTheSystemError) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program path holds a space and does not exist; the spawn fails with ERROR_FILE_NOT_FOUND
  // as last error.
  EXPECT_FALSE(spawnProcess(viewOf(scratch.wide("no program")), viewOf(u"-v"), nullptr, WideView(), startup, process));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace ixo
