// The Java runtime installed on this machine, as the stand-in's registry
// answers the keys a Windows Java installation writes (win32/registry.h):
// the first `java` of the search path (PATH), its links resolved, whose
// home (the directory two levels above it, <home>/bin/java) has a
// JAVA_VERSION line in <home>/release. A `java` without that line (a
// wrapper script, say) is passed over for the next entry of the path.
#pragma once
#include <string>

namespace win32 {

struct JavaRuntime {
  // The home directory, an absolute path without links.
  std::string home;
  // JAVA_VERSION without its quotes; never empty.
  std::string version;
};

// False when the search path has no `java` with a version.
bool installedJavaRuntime(JavaRuntime& runtime);

}  // namespace win32
