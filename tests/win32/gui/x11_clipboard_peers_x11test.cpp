// The shared clipboard between the machine and other programs on the same
// display, run beside the test as child processes: the selection tools of
// every desktop (xclip, xsel; a case skips when its tool is missing) and a
// second windowed machine. Large text goes both ways in increments, and a
// transfer refused on the way leaves its owner serving; a picture one
// machine puts comes whole to another, and one the clipboard cannot carry
// is refused when it is put.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop/clipboard.h"
#include "win32/clipboard.h"
#include "win32/unicode.h"
#include "x11_other_owner.h"
#include "x11_test_support.h"
// Xlib last: its macros must not meet the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace win32::gui;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

const std::string buildDir = IXO_BUILD_DIR;

// A program run beside the test: its standard input is a file, or (none
// named) a pipe the test holds; its standard output a pipe the test reads,
// or nowhere. When the test is done with it, one that reads the
// pipe is asked to end by the end of its input, any other by SIGTERM; one
// still there after ten seconds is killed. Always by its own id.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& inputFile, bool readOutput) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if ((inputFile.empty() && pipe2(input, O_CLOEXEC) != 0) || (readOutput && pipe2(output, O_CLOEXEC) != 0)) {
      ADD_FAILURE() << "no pipe for " << argv[0];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input[0] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY, 0);
    }
    if (output[1] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (input[0] >= 0) close(input[0]);
    if (output[1] >= 0) close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }
  ~Child() {
    if (output_ >= 0) close(output_);
    if (pid_ <= 0) return;
    if (input_ >= 0) {
      close(input_);
    } else if (!reaped_) {
      kill(pid_, SIGTERM);
    }
    if (!ended(seconds(10))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether it is still running (it has not ended on its own).
  bool running() { return pid_ > 0 && !ended(std::chrono::milliseconds(0)); }

  // The next line of its output (without the line feed); nothing when
  // the output ends or the time is up first.
  std::optional<std::string> line(Clock::duration wait) {
    Clock::time_point end = Clock::now() + wait;
    for (;;) {
      size_t feed = read_.find('\n');
      if (feed != std::string::npos) {
        std::string first = read_.substr(0, feed);
        read_.erase(0, feed + 1);
        return first;
      }
      if (!readMore(end)) return std::nullopt;
    }
  }
  // All its output up to its end; nothing when the time is up first.
  std::optional<std::string> all(Clock::duration wait) {
    Clock::time_point end = Clock::now() + wait;
    while (readMore(end)) {
    }
    if (!outputEnded_) return std::nullopt;
    return std::move(read_);
  }

 private:
  // Reads what is there, waiting until the end time; false when the
  // output ended or the time is up.
  bool readMore(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd wait{output_, POLLIN, 0};
    if (output_ < 0 || left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[1 << 16];
    ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) {
      outputEnded_ = true;
      return false;
    }
    read_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  // Whether it ended within the wait (then it is reaped).
  bool ended(Clock::duration wait) {
    Clock::time_point end = Clock::now() + wait;
    for (;;) {
      if (reaped_ || waitpid(pid_, nullptr, WNOHANG) == pid_) return reaped_ = true;
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string read_;
  bool outputEnded_ = false;
  bool reaped_ = false;
};

// Whether the program is on the path.
bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether the check holds within the wait, looked at every 10 ms.
template <typename Check>
bool within(Clock::duration wait, Check check) {
  Clock::time_point end = Clock::now() + wait;
  while (!check()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A selection tool: how it offers its input (in the foreground, so that
// the test holds its id; xclip names the file, xsel reads it as its
// standard input) and how it writes out the clipboard's text.
struct Tool {
  const char* name;
  std::vector<std::string> offer;
  bool namesFile;
  std::vector<std::string> print;
};

const Tool kTools[] = {
    {"xclip", {"xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"}, true,
     {"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}},
    {"xsel", {"xsel", "--nodetach", "--clipboard", "--input"}, false, {"xsel", "--clipboard", "--output"}},
};

class X11ClipboardPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    useX11Display();
    if (IsSkipped() || HasFatalFailure()) return;
    win32::resetClipboard();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    // Nobody holds CLIPBOARD to begin with, the program's X thread from an
    // earlier case included, so that a change of owner shows who took it.
    XSetSelectionOwner(display_, clipboard_, None, CurrentTime);
    XSync(display_, False);
  }
  void TearDown() override {
    for (const std::string& file : files_) std::remove(file.c_str());
    if (display_ == nullptr) return;
    win32::resetClipboard();
    XCloseDisplay(display_);
  }

  ::Window owner() { return XGetSelectionOwner(display_, clipboard_); }
  // The tool offering the file's text, once it holds CLIPBOARD; null when
  // it does not start or take it.
  std::unique_ptr<Child> offerWith(const Tool& tool, const std::string& file);
  // Whether CLIPBOARD passes from the window it was on to another within
  // the wait: the program that was started has taken it.
  bool taken(::Window from, Clock::duration wait) {
    return within(wait, [&] { return owner() != from && owner() != None; });
  }

  // A file of the bytes, for a tool's input; removed when the test ends.
  std::string fileOf(const std::string& bytes) {
    std::string path = testing::TempDir() + "clipboard_peers_" + std::to_string(getpid()) + "_" +
                       std::to_string(files_.size());
    files_.push_back(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }

  // The clipboard's text as the clipboard natives read it (Clipboard.getText);
  // nothing when there is none.
  static std::optional<std::u16string> readText() {
    ixo::Clipboard* clipboard = ixo::Clipboard::open(nullptr);
    if (clipboard == nullptr) return std::nullopt;
    ixo::TextBuffer text;
    std::optional<std::u16string> read;
    if (clipboard->getText(text)) read = std::u16string(text.view().text, static_cast<size_t>(text.view().length));
    clipboard->close();
    clipboard->dropRef();
    return read;
  }

  static bool putText(const std::u16string& text) {
    ixo::Clipboard* clipboard = ixo::Clipboard::open(nullptr);
    if (clipboard == nullptr) return false;
    bool put = clipboard->setText(ixo::WideView(text.c_str(), static_cast<int32_t>(text.size()), true));
    clipboard->close();
    clipboard->dropRef();
    return put;
  }

  Display* display_ = nullptr;
  Atom clipboard_ = 0;
  std::vector<std::string> files_;
};

std::unique_ptr<Child> X11ClipboardPeers::offerWith(const Tool& tool, const std::string& file) {
  ::Window before = owner();
  std::vector<std::string> argv = tool.offer;
  if (tool.namesFile) argv.push_back(file);
  auto server = std::make_unique<Child>(argv, tool.namesFile ? "/dev/null" : file, false);
  if (!server->started() || !taken(before, seconds(10))) return nullptr;
  return server;
}

// Text of the size: mostly ASCII, with a two-byte and a three-byte
// character every so often, so that decoding is checked along the way.
std::string utf8Text(size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() + 3 <= size) {
    text += text.size() % 4000 == 0 ? "\xe2\x9c\x93" : text.size() % 999 == 0 ? "\xc3\xa9" : "x";
  }
  text.append(size - text.size(), 'y');
  return text;
}

class X11ClipboardTools : public X11ClipboardPeers, public ::testing::WithParamInterface<Tool> {
 protected:
  void SetUp() override {
    if (!installed(GetParam().name)) GTEST_SKIP() << GetParam().name << " is not installed";
    X11ClipboardPeers::SetUp();
  }
};

// The tool's text of 3 and of 12 MB comes in increments, whatever size it
// announces (xclip announces none), and arrives whole; the tool then goes
// on serving.
TEST_P(X11ClipboardTools, LargeTextOfAToolArrivesWholeAndTheToolGoesOnServing) {
  for (size_t size : {size_t{3000000}, size_t{12000000}}) {
    SCOPED_TRACE(size);
    std::string text = utf8Text(size);
    std::unique_ptr<Child> server = offerWith(GetParam(), fileOf(text));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(readText(), win32::toUtf16(text));
    ASSERT_TRUE(server->running());
    Child reader(GetParam().print, "/dev/null", true);
    EXPECT_EQ(reader.all(seconds(30)), text);
  }
}

// Text over the cap is refused, and the transfer is still followed to its
// end: the tool goes on serving, here a reader of its own.
TEST_P(X11ClipboardTools, AToolsTransferRefusedOnTheWayLeavesItServing) {
  std::string text((size_t{64} << 20) + 1, 'z');
  std::unique_ptr<Child> server = offerWith(GetParam(), fileOf(text));
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(readText(), std::nullopt);
  ASSERT_TRUE(server->running());
  Child reader(GetParam().print, "/dev/null", true);
  std::optional<std::string> read = reader.all(seconds(40));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), text.size());
}

// The program's text of 3 MB goes to the tool in increments, whole.
TEST_P(X11ClipboardTools, TheToolReadsTheProgramsLargeTextWhole) {
  std::string text = utf8Text(3000000);
  ::Window before = owner();
  ASSERT_TRUE(putText(win32::toUtf16(text)));
  ASSERT_TRUE(taken(before, seconds(10)));
  Child reader(GetParam().print, "/dev/null", true);
  EXPECT_EQ(reader.all(seconds(30)), text);
}

// xsel lists no UTF-8 form but answers UTF8_STRING with its input as it
// is: UTF-8 input arrives whole, and input that is no UTF-8 (Latin-1 in a
// C locale) is read as its STRING.
TEST_F(X11ClipboardPeers, XselsTextArrivesAsItWasGiven) {
  if (!installed("xsel")) GTEST_SKIP() << "xsel is not installed";
  struct Case {
    const char* locale;
    std::string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {"LANG=C.UTF-8", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\n", u"a\u00e9\u20ac\U0001F600\n"},
      {"LANG=C", "a\xe9\n", u"a\u00e9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ::Window before = owner();
    Child server({"env", c.locale, "xsel", "--nodetach", "--clipboard", "--input"}, fileOf(c.input), false);
    ASSERT_TRUE(server.started() && taken(before, seconds(10)));
    EXPECT_EQ(readText(), c.expected);
  }
}

// Tk offers UTF8_STRING and STRING and sends a large text in many small
// increments: the text arrives whole.
TEST_F(X11ClipboardPeers, ALargeTextOfATkProgramArrivesWhole) {
  const std::string script = std::string(IXO_SOURCE_DIR) + "/tests/win32/gui/tk_clipboard_owner.py";
  if (std::system("python3 -c 'import tkinter' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 with tkinter";
  std::string text;
  for (int i = 0; i < 200000; i++) text += "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\n";
  ::Window before = owner();
  Child tk({"python3", script, fileOf(text)}, "/dev/null", true);
  ASSERT_EQ(tk.line(seconds(20)), "ready");
  ASSERT_TRUE(taken(before, seconds(10)));
  EXPECT_EQ(readText(), win32::toUtf16(text));
}

// While the machine waits for a slow owner, and for one that never ends,
// its other threads go on: a thread that ticks every 50 ms sees no gap of
// more than a second. The slow owner's text arrives whole, and the text the
// program put itself comes back at once.
TEST_F(X11ClipboardPeers, AWaitForAnotherProgramStopsNoOtherThread) {
  std::string sent(40000, 'q');
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    Pacing pacing;
    const char* watch;  // the most the ticks are watched, in ms
    std::string read;
    std::vector<std::string> put;  // the text the program puts first
  };
  const Case cases[] = {
      {"slow", {4000, false, milliseconds(300)}, "15000", "text 40000", {}},
      {"endless", {4000, false, milliseconds(50), true}, "3000", "text pending", {}},
      {"its own", {4000, false, milliseconds(50), true}, "15000", "text 4", {"mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherOwner other({{"UTF8_STRING", "UTF8_STRING", 8, sent}, {"STRING", "STRING", 8, "lossy"}}, c.pacing);
    std::vector<std::string> argv{buildDir + "/ixow", "-cp", buildDir + "/bundled-programs", "WindowClipboardTicks",
                                  c.watch};
    argv.insert(argv.end(), c.put.begin(), c.put.end());
    Child machine(argv, "", true);
    EXPECT_EQ(machine.all(seconds(40)), "ticks kept\n" + c.read + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, X11ClipboardTools, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

// ---- A second machine ----

// A picture of noise that one machine puts and another takes: its sides,
// and whether the first may put it at all.
struct Picture {
  int width;
  int height;
  bool put;
};

std::string PrintTo(const Picture& p) { return std::to_string(p.width) + "x" + std::to_string(p.height); }

class X11ClipboardMachines : public X11ClipboardPeers, public ::testing::WithParamInterface<Picture> {
 protected:
  // The windowed machine on the test program with the arguments; a heap
  // large enough for two copies of the largest picture.
  static std::vector<std::string> machine(const std::string& mode, const Picture& picture) {
    return {buildDir + "/ixow", "-Xmx", "400m", "-cp", buildDir + "/bundled-programs", "WindowClipboardPictures",
            mode, std::to_string(picture.width), std::to_string(picture.height), "7"};
  }
};

// A picture put by one machine comes whole to a second; one of more pixels
// than the clipboard carries is refused when it is put, and the clipboard
// stays where it was.
TEST_P(X11ClipboardMachines, APictureOneMachinePutsComesWholeToAnother) {
  const Picture& picture = GetParam();
  ::Window before = owner();
  Child putter(machine("put", picture), "", true);
  ASSERT_TRUE(putter.started());
  ASSERT_EQ(putter.line(seconds(40)), picture.put ? "put true" : "put false");
  if (!picture.put) {
    EXPECT_EQ(owner(), before);
    return;
  }
  ASSERT_TRUE(taken(before, seconds(10)));
  Child taker(machine("get", picture), "/dev/null", true);
  EXPECT_EQ(taker.all(seconds(40)), "formats 2\ngot whole\n");
  EXPECT_TRUE(putter.running());
}

INSTANTIATE_TEST_SUITE_P(Pictures, X11ClipboardMachines,
                         ::testing::Values(Picture{4096, 4096, true}, Picture{4000, 4000, true},
                                           Picture{1, 40000, true}, Picture{4096, 4097, false}),
                         [](const ::testing::TestParamInfo<Picture>& info) { return PrintTo(info.param); });

}  // namespace
