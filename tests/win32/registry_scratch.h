// A registry database of its own for one test: while the object lives,
// IXO_REGISTRY names a file in a fresh scratch directory (in a folder that
// does not exist yet), and the process's connection is closed at both ends
// so that the stand-in reads the setting again.
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>

#include "scratch_directory.h"
#include "win32/registry.h"

class ScratchRegistry {
 public:
  ScratchRegistry() {
    if (const char* old = getenv("IXO_REGISTRY")) saved_ = old;
    setenv("IXO_REGISTRY", path().c_str(), 1);
    win32::closeRegistryDatabase();
  }
  ~ScratchRegistry() {
    win32::closeRegistryDatabase();
    if (saved_) {
      setenv("IXO_REGISTRY", saved_->c_str(), 1);
    } else {
      unsetenv("IXO_REGISTRY");
    }
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  std::string path() const { return directory_.path("store/registry.db"); }
  const ScratchDirectory& directory() const { return directory_; }

 private:
  ScratchDirectory directory_;
  std::optional<std::string> saved_;
};
