// A window manager program of the system (twm, openbox, icewm, i3) run, with
// its arguments, on the tests' display for the length of a scope, as a user's desktop runs one. It is
// ready once it took the root's SubstructureRedirect and framed a probe
// window (reparented it and mapped it); at the end of the scope it is
// stopped (SIGTERM, SIGKILL when it does not end in time), the display
// waits until its redirect is gone, and the root properties it made are
// deleted, so that the next case finds a display without a window manager.
// Its runtime files (i3 keeps sockets and a log there) go to a directory
// of the scope's own (XDG_RUNTIME_DIR), removed at its end.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace win32::gui {

class WindowManagerProcess {
 public:
  // Whether the program is an executable file on PATH.
  static bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = std::min(dirs.find(':', start), dirs.size());
      std::string dir = dirs.substr(start, end - start);
      if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
      start = end + 1;
    }
    return false;
  }

  explicit WindowManagerProcess(const std::vector<std::string>& command) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    rootProperties_ = properties();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the program says of missing fonts and settings is no test's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::string pattern = (std::filesystem::temp_directory_path() / "ixo-wm-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) runtime_ = pattern;
    std::string runtimeSetting = "XDG_RUNTIME_DIR=" + runtime_;
    std::vector<char*> environment;
    for (char** setting = environ; *setting != nullptr; setting++) {
      if (std::string(*setting).rfind("XDG_RUNTIME_DIR=", 0) != 0) environment.push_back(*setting);
    }
    environment.push_back(runtimeSetting.data());
    environment.push_back(nullptr);
    if (runtime_.empty() || posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    ready_ = pid_ != 0 && waitUntil([&] { return redirected(); }) && frames();
  }

  ~WindowManagerProcess() {
    if (display_ == nullptr) return;
    if (pid_ != 0) stop();
    waitUntil([&] { return !redirected(); });
    std::vector<Atom> before = rootProperties_;
    for (Atom property : properties()) {
      if (std::find(before.begin(), before.end(), property) == before.end()) XDeleteProperty(display_, root_, property);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
    std::error_code ignored;
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
  }

  WindowManagerProcess(const WindowManagerProcess&) = delete;
  WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;

  // Whether it runs and frames windows.
  bool ready() const { return ready_; }

 private:
  // Waits up to the time for the check to hold; answers it.
  template <typename Check>
  static bool waitUntil(Check check, std::chrono::milliseconds time = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + time;
    while (!check()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  bool redirected() {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, root_, &attributes) &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
  }

  // Maps probe windows until the window manager puts one in a frame and
  // shows it: one may take the redirect before it handles requests
  // (openbox drops those that come while it starts). The probe says where
  // it goes, as a window without a place makes twm wait for the user to
  // place it.
  bool frames() {
    for (int tries = 0; tries < 20; tries++) {
      ::Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 10, 10, 0, 0, 0);
      XSizeHints place{};
      place.flags = USPosition | USSize;
      place.width = 10;
      place.height = 10;
      XSetWMNormalHints(display_, probe, &place);
      XMapWindow(display_, probe);
      XSync(display_, False);
      bool framed = waitUntil(
          [&] {
            ::Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, probe, &root, &parent, &children, &count)) return false;
            if (children != nullptr) XFree(children);
            XWindowAttributes attributes;
            return parent != root_ && XGetWindowAttributes(display_, probe, &attributes) &&
                   attributes.map_state == IsViewable;
          },
          std::chrono::milliseconds(500));
      XDestroyWindow(display_, probe);
      XSync(display_, False);
      if (framed) return true;
    }
    return false;
  }

  void stop() {
    kill(pid_, SIGTERM);
    int status;
    if (waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }

  std::vector<Atom> properties() {
    int count = 0;
    Atom* atoms = XListProperties(display_, root_, &count);
    std::vector<Atom> out(atoms, atoms + std::max(count, 0));
    if (atoms != nullptr) XFree(atoms);
    return out;
  }

  Display* display_;
  ::Window root_ = 0;
  pid_t pid_ = 0;
  std::string runtime_;
  bool ready_ = false;
  std::vector<Atom> rootProperties_;
};

}  // namespace win32::gui
