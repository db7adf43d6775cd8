// How both deliverables end with a display: every way out gives the
// program's status, however far the display's thread has got when the
// machine is done (a handed-off command ends before that thread has made
// its first cursor), and a display that cannot be opened is said once,
// after which the program runs without one.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../win32/loopback_listener.h"
#include "../win32/registry_scratch.h"
#include "platform/registry_key.h"

namespace ixo {
namespace {

const std::string buildDir = IXO_BUILD_DIR;

struct Ending {
  int status = -1;  // the exit status, or -1 when a signal ended the run
  int signal = 0;
  std::string errors;  // standard error
};

// Runs a deliverable of the build directory with the arguments, in the
// environment given before it (VAR=value ...).
Ending runDeliverable(const std::string& environment, const std::string& deliverable, const std::string& arguments) {
  std::string command = "cd " + buildDir + " && " + environment + " timeout -s KILL 60 ./" + deliverable + " " +
                        arguments + " 2>&1 >/dev/null";
  Ending ending;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ending;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) ending.errors.append(buffer, n);
  int status = pclose(pipe);
  // The shell reports a command a signal ended as 128 + the signal.
  if (WIFEXITED(status) && WEXITSTATUS(status) > 128) {
    ending.signal = WEXITSTATUS(status) - 128;
  } else if (WIFEXITED(status)) {
    ending.status = WEXITSTATUS(status);
  }
  return ending;
}

// Accepts and reads every connection until it ends, as a running instance
// that takes handed-off commands does.
class HandOffListener {
 public:
  HandOffListener()
      : thread_([this] {
          while (listener_.received() != "stop") handed_++;
        }) {}
  ~HandOffListener() {
    SOCKET stop = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener_.port()));
    connect(stop, reinterpret_cast<sockaddr*>(&address), sizeof address);
    send(stop, "stop", 4, 0);
    closesocket(stop);
    thread_.join();
  }
  int port() const { return listener_.port(); }
  int handed() const { return handed_.load(); }

 private:
  LoopbackListener listener_;
  std::atomic<int> handed_{0};
  std::thread thread_;
};

void registerServer(int port) {
  std::unique_ptr<RegistryKey> key(openRegistryKey(kLocalMachine, WideView(u"Software\\Hobrank\\IxoVM"), true, true, 0));
  ASSERT_NE(key, nullptr);
  key->setString(WideView(u"ServerName"), WideView(u"127.0.0.1"), false);
  key->setDword(WideView(u"ServerPort"), port);
}

struct WayOut {
  const char* deliverable;
  const char* arguments;
  int status;
  int runs;
};

// Many runs at once, so that the machine is loaded and the display's
// thread is caught at every point of its start.
TEST(DeliverableExit, EveryWayOutEndsWithTheProgramsStatus) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) GTEST_SKIP() << "no X display";
  ScratchRegistry registry;
  HandOffListener listener;
  registerServer(listener.port());
  const WayOut ways[] = {
      {"ixo", "-acommand \"open x\" -cp programs Hello", 0, 60},
      {"ixow", "-acommand \"open x\" -cp programs Hello", 0, 10},
      {"ixo", "-cp programs Hello", 0, 10},
      {"ixo", "-cp programs SystemExit", 3, 10},
      {"ixo", "-cp programs UncaughtException", 1, 10},
      {"ixow", "-cp programs SystemExit", 3, 5},
      {"ixow", "-cp programs UncaughtException", 1, 5},
  };
  constexpr int atOnce = 6;
  int handOffs = 0;
  for (const WayOut& way : ways) {
    if (std::string(way.arguments).find("-acommand") != std::string::npos) handOffs += way.runs;
    for (int started = 0; started < way.runs; started += atOnce) {
      std::vector<std::future<Ending>> runs;
      for (int i = started; i < std::min(way.runs, started + atOnce); i++) {
        runs.push_back(std::async(std::launch::async, runDeliverable, "", way.deliverable, way.arguments));
      }
      for (auto& run : runs) {
        Ending ending = run.get();
        ASSERT_EQ(ending.signal, 0) << way.deliverable << " " << way.arguments << "\n" << ending.errors;
        ASSERT_EQ(ending.status, way.status) << way.deliverable << " " << way.arguments << "\n" << ending.errors;
      }
    }
  }
  EXPECT_EQ(listener.handed(), handOffs);
}

// A display number with no server: no socket of that name.
std::string absentDisplay() {
  for (int number = 4711;; number++) {
    struct stat info;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (stat(socket.c_str(), &info) != 0) return ":" + std::to_string(number);
  }
}

TEST(DeliverableExit, ADisplayThatCannotBeOpenedIsSaidOnceAndTheProgramRunsWithoutIt) {
  std::string display = absentDisplay();
  Ending ending = runDeliverable("DISPLAY=" + display, "ixow", "-cp programs WindowLifecycle");
  EXPECT_EQ(ending.status, 0) << ending.errors;
  std::string line = "ixo: the display " + display + " could not be opened; the windows stay off screen\n";
  EXPECT_EQ(ending.errors, line);
}

}  // namespace
}  // namespace ixo
