// Points IXO_DESKTOP at a folder of the test's own for the life of the
// object (the folder goes with it) and restores the setting afterwards.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class DesktopSetting {
 public:
  explicit DesktopSetting(const std::string& name)
      : root_(std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    const char* old = std::getenv("IXO_DESKTOP");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("IXO_DESKTOP", folder().c_str(), 1);
  }
  ~DesktopSetting() {
    if (hadOld_) {
      setenv("IXO_DESKTOP", old_.c_str(), 1);
    } else {
      unsetenv("IXO_DESKTOP");
    }
    std::filesystem::remove_all(root_);
  }
  DesktopSetting(const DesktopSetting&) = delete;
  DesktopSetting& operator=(const DesktopSetting&) = delete;

  // A scratch directory; the desktop folder is "desktop" in it.
  const std::filesystem::path& root() const { return root_; }
  std::string folder() const { return (root_ / "desktop").string(); }

 private:
  std::filesystem::path root_;
  bool hadOld_ = false;
  std::string old_;
};
