// A pseudo-terminal whose slave stands in for serial port COM9 (IXO_COM9
// names it for the holder's lifetime); the test plays the far end at the
// master.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "win32/process_env.h"
#include "win32/unicode.h"

class PseudoTerminal {
 public:
  PseudoTerminal() : saved_(win32::environmentValue("IXO_COM9")) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) ptsname_r(master, name, sizeof name);
    slavePath = name;
    setPortDevice(slavePath);
  }
  ~PseudoTerminal() {
    SetEnvironmentVariableW(u"IXO_COM9", saved_.empty() ? nullptr : win32::toUtf16(saved_).c_str());
    close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  static void setPortDevice(const std::string& path) {
    SetEnvironmentVariableW(u"IXO_COM9", win32::toUtf16(path).c_str());
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What arrives at the master within five seconds, up to n bytes.
  std::string receive(size_t n) const {
    std::string got;
    while (got.size() < n) {
      pollfd entry{master, POLLIN, 0};
      if (poll(&entry, 1, 5000) != 1) break;
      char buffer[256];
      ssize_t part = read(master, buffer, std::min(sizeof buffer, n - got.size()));
      if (part <= 0) break;
      got.append(buffer, static_cast<size_t>(part));
    }
    return got;
  }

  int master = -1;
  std::string slavePath;

 private:
  std::string saved_;
};
