#include "win32/java_runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "win32/process_env.h"

namespace win32 {

namespace {

// The release file is a few lines; more is not read.
constexpr std::streamsize kReleaseBytes = 64 * 1024;

bool isExecutableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The directory above the path's last component ("/" stays "/").
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// JAVA_VERSION of the release file, its quotes taken off; "" without one.
std::string releaseVersion(const std::string& home) {
  std::ifstream release(home + "/release");
  std::string line;
  std::streamsize read = 0;
  const std::string key = "JAVA_VERSION=";
  while (read < kReleaseBytes && std::getline(release, line)) {
    read += static_cast<std::streamsize>(line.size()) + 1;
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

// The runtime of a `java` in the directory: its home and version, the home
// empty when there is no such file.
JavaRuntime runtimeIn(const std::string& directory) {
  std::string candidate = directory + "/java";
  if (!isExecutableFile(candidate)) return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(candidate.c_str(), nullptr), std::free);
  if (resolved == nullptr) return {};
  std::string home = parentOf(parentOf(resolved.get()));
  return {home, releaseVersion(home)};
}

}  // namespace

bool installedJavaRuntime(JavaRuntime& runtime) {
  std::string path = environmentValue("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string directory = path.substr(start, end - start);
    start = end + 1;
    // Empty and relative entries lie in the current directory: what
    // happens to be there is no installation.
    if (directory.empty() || directory[0] != '/') continue;
    // A `java` without a version (a wrapper script, a launcher of another
    // kind) is not the runtime: the search goes on.
    JavaRuntime found = runtimeIn(directory);
    if (found.version.empty()) continue;
    runtime = found;
    return true;
  }
  return false;
}

}  // namespace win32
