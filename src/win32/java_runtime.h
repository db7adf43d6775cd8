// The Java runtime installed on this machine, as the stand-in's registry
// answers the keys a Windows Java installation writes (win32/registry.h):
// the `java` that the search path (PATH) finds, with its links resolved;
// its home is the directory two levels above it (<home>/bin/java), its
// version the JAVA_VERSION line of <home>/release. A runtime without that
// line has no version.
#pragma once
#include <string>

namespace win32 {

struct JavaRuntime {
  // The home directory, an absolute path without links.
  std::string home;
  // JAVA_VERSION without its quotes; "" when the release file has none.
  std::string version;
};

// False when no `java` is found on the search path.
bool installedJavaRuntime(JavaRuntime& runtime);

}  // namespace win32
