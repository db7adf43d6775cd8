// The two deliverables as a user meets them: each library exports the entry
// points by name, and each executable ends with the code its entry returns.
#include <dlfcn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string buildDir = IXO_BUILD_DIR;

int runExitCode(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Deliverables, LibrariesExportTheEntryPoints) {
  for (const char* name : {"libixo.so", "libixow.so"}) {
    // Kept loaded after dlclose: the statics it builds are never freed by
    // design, so unloading it would only show them as leaks.
    void* library = dlopen((buildDir + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* symbol : {"IxoMain", "IxoMainW", "IxoProgramEntry"})
      EXPECT_NE(dlsym(library, symbol), nullptr) << name << " " << symbol;
    // The core's own symbols stay out of the dynamic table.
    EXPECT_EQ(dlsym(library, "GetLastError"), nullptr) << name;
    dlclose(library);
  }
}

TEST(Deliverables, ExecutablesEndWithTheEntrysExitCode) {
  for (const char* name : {"ixo", "ixow"}) {
    EXPECT_EQ(runExitCode(buildDir + "/" + name + " >/dev/null 2>&1"), 0) << name;
  }
}
