// The two deliverables as a user meets them: each library exports the entry
// points by name, and each executable ends with the code its entry returns.
#include <dlfcn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

const std::string buildDir = IXO_BUILD_DIR;

// A sanitizer reserves more address space than a memory limit leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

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

// The windowed build's sample application runs until its window is closed:
// the screenshot setting ends it after its first paint.
TEST(Deliverables, ExecutablesEndWithTheEntrysExitCode) {
  EXPECT_EQ(runExitCode(buildDir + "/ixo >/dev/null 2>&1"), 0);
  std::string picture = testing::TempDir() + "deliverables-scene.ppm";
  EXPECT_EQ(runExitCode("IXO_SCREENSHOT=" + picture + " " + buildDir + "/ixow >/dev/null 2>&1"), 0);
  std::remove(picture.c_str());
}

namespace {

// Runs the command and answers its exit code and what it printed.
std::pair<int, std::string> runCapturing(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

// A start that fails (a class library that lacks a core class, a main class
// that cannot be found) stops with the "Program Error" box (printed by the
// console host), naming the class, and the program ends with a failure's
// status instead of running on without it.
// The libraries that only drawing, the registry and locale data need are
// opened on first use, not at start: no deliverable names them as needed.
TEST(Deliverables, LibrariesOfLaterServicesAreNotLinked) {
  for (const char* name : {"libixo.so", "libixow.so"}) {
    auto [status, dynamic] = runCapturing("readelf -d " + buildDir + "/" + name);
    ASSERT_EQ(status, 0) << dynamic;
    for (const char* library : {"sqlite", "icu", "cairo", "freetype", "fontconfig"}) {
      EXPECT_EQ(dynamic.find(library), std::string::npos) << name << " needs " << library;
    }
  }
}

TEST(Deliverables, AFailedStartNamesTheClassAndEndsWithAFailure) {
  char pattern[] = "/tmp/ixo-start-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  ASSERT_EQ(runExitCode("cp " + buildDir + "/ixo " + buildDir + "/libixo.so " + dir), 0);
  struct Case {
    const char* library;  // classes packed into the directory's ixo.ixo; none: no container, "*": all
    const char* limit;  // run under this shell limit first
    const char* arguments;
    const char* reason;
    const char* error;
  } cases[] = {
      {nullptr, "", "", "Can't find class library class java/lang/Object", "Can't find class library"},
      {"java/lang/Object.class java/lang/Thread.class", "", "", "Can't find class library class java/lang/String",
       "Can't find class library"},
      {"*", "", " NoSuchMain", "java/lang/NoClassDefFoundError: NoSuchMain", "Can't create application class"},
      // Too little address space for the machine's memory.
      {"*", "ulimit -v 2000000; ", " Hello", "The machine's memory could not be set up", "can't allocate memory"},
  };
  for (const Case& c : cases) {
    if (kSanitized && *c.limit != 0) continue;
    SCOPED_TRACE(c.reason);
    std::string setUp = "rm -f " + dir + "/ixo.ixo";
    if (c.library != nullptr && std::string(c.library) == "*") {
      setUp += " && cp " + buildDir + "/ixo.ixo " + dir;
    } else if (c.library != nullptr) {
      setUp += " && cd " + buildDir + "/classlib && " + buildDir + "/ixo_pack -o " + dir + "/ixo.ixo " + c.library;
    }
    ASSERT_EQ(runExitCode(setUp), 0) << setUp;
    auto [code, output] = runCapturing("cd " + dir + " && (" + c.limit + "timeout 20 ./ixo" + c.arguments + ")");
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("Error: ") + c.error), std::string::npos) << output;
  }
  runExitCode("rm -rf " + dir);
}
