#include "entry/entries.h"
#include "entry/exports.h"
#include "platform/string.h"
#include "platform/thread.h"
#include "vm/program_entry.h"
#include "win32/win32.h"

int IxoMain(HINSTANCE, HINSTANCE, const char*, int, HMODULE, HMODULE) {
  // The splash screen, the host object (with its name "Preloaded Qel VM",
  // the module handles and the command line, which it keeps) and the
  // display's colour test arrive with the host and windowing work.
  ixo::setWordOrderFlags();
  ixo::defaultThreadAttributes.priority = 0;
  ixo::defaultThreadAttributes.stackSize = 20;
  ixo::initThreadLibrary(nullptr, nullptr, nullptr);
  // Running the program (options, containers, bootstrap and the run itself)
  // arrives with the launcher and bootstrap work; until then it ends at once
  // with exit code 0.
  return 0;
}

int IxoMainW(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand,
             HMODULE resourceModule, HMODULE mainModule) {
  ixo::Utf8Text line(commandLine, -1);
  return IxoMain(instance, previous, line.bytes(), showCommand, resourceModule, mainModule);
}

int IxoProgramEntry() {
#if IXO_CONSOLE
  return consoleMain();
#else
  WinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
#endif
}
