// A Java runtime planted for one test: <scratch>/jdk/bin/java (an
// executable file) with <scratch>/jdk/release holding the given text, found
// through a link <scratch>/path/java on a search path of its own (PATH is
// put back afterwards).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scratch_directory.h"

class PlantedJava {
 public:
  explicit PlantedJava(const std::string& release) {
    if (const char* old = getenv("PATH")) saved_ = old;
    std::filesystem::create_directories(scratch_.path("jdk/bin"));
    std::filesystem::create_directories(scratch_.path("path"));
    scratch_.write("jdk/bin/java", "#!/bin/sh\n");
    std::filesystem::permissions(scratch_.path("jdk/bin/java"), std::filesystem::perms::owner_all);
    scratch_.write("jdk/release", release);
    symlink("../jdk/bin/java", scratch_.path("path/java").c_str());
    setenv("PATH", scratch_.path("path").c_str(), 1);
  }
  ~PlantedJava() {
    if (saved_) {
      setenv("PATH", saved_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  PlantedJava(const PlantedJava&) = delete;
  PlantedJava& operator=(const PlantedJava&) = delete;

  // The runtime's home without links, as the machine reports it.
  std::string home() const { return std::filesystem::canonical(scratch_.path("jdk")).string(); }

 private:
  ScratchDirectory scratch_;
  std::optional<std::string> saved_;
};
