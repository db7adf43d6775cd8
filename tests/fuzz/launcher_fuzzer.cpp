// libFuzzer target of the launcher's option walk: the input, read as
// modified UTF-8, is the command line of a top-level launch's reading part
// (readCommandLine) and then of a nested launch. Every launcher setting is
// put back after each, so inputs do not see each other's options.
//
// Arguments that name files (containers, class files, jars) are opened as
// a launch opens them; run the target in a directory of its own. Message
// boxes (a container that is not found) are recorded and dropped instead
// of printed. Settings the launch writes (the command of -acommand) go to a
// registry file in that directory, never to the user's registry.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <mutex>

#include "../vm/launcher_reset.h"
#include "platform/string.h"
#include "vm/start/launcher.h"
#include "win32/service_seams.h"

namespace {

using ixo::launchertest::resetLauncher;

void dropMessageBoxes() {
  win32::ServiceSeams& seams = win32::serviceSeams();
  std::lock_guard<std::mutex> guard(seams.messageBoxLock);
  seams.recordMessageBoxes = true;
  seams.messageBoxes.clear();
}

// Points the registry at a file of the current directory before the first
// launch opens it.
void useOwnRegistry() {
  static const bool set = setenv("IXO_REGISTRY", "launcher-fuzz-registry.db", 1) == 0;
  (void)set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  useOwnRegistry();
  dropMessageBoxes();
  ixo::WideText text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const WCHAR* commandLine = text.chars() != nullptr ? text.chars() : u"";
  uint8_t done = 0;
  ixo::MemorySizes sizes;
  ixo::readCommandLine(commandLine, &done, sizes);
  resetLauncher();
  ixo::launch(commandLine, &done, 1);
  resetLauncher();
  dropMessageBoxes();
  return 0;
}
