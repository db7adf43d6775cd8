#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "natives/machine_natives.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/heap/heap.h"
#include "vm/start/bootstrap.h"
#include "vm/start/launcher.h"
#include "vm/start/vm_memory.h"
#include "vm/threads/object_monitor.h"

namespace ixo::fuzz {

void fail(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::abort();
}

namespace {

// The directory of this program, where the build leaves classlib/.
std::string programDirectory(const char* program) {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) fail(program, "cannot find the program's directory");
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/'));
}

}  // namespace

void startMachine(const char* program) {
  static bool started = false;
  if (started) return;
  started = true;
  startSettings().userClassPath = new String((programDirectory(program) + "/classlib").c_str(), -1, true);
  if (!initVmMemory(64 * 1024, 4 << 20, 16 << 20)) fail(program, "no memory for the machine");
  installMachineHooks();
  installNativeBinding(machineNativeTable(true));
  // The core classes the heap makes Strings and OutOfMemoryErrors of.
  heap().stringClass = findClass(classlib::kString, 0);
  heap().outOfMemoryClass = findClass(classlib::kOutOfMemoryError, 0);
  if (heap().stringClass == nullptr) fail(program, "java/lang/String cannot be loaded");
  // The program ends without the machine's tear-down, and the monitor
  // table's destructor would drop the only pointers to the monitors before
  // the leak checker looks: they are freed first, as the tear-down does.
  // (Making the table now orders its destructor after this.)
  monitorTableLock();
  std::atexit(releaseMonitors);
}

}  // namespace ixo::fuzz
