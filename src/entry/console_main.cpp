#include "entry/entries.h"

#include <unistd.h>

#include <cstdio>

#include "entry/exports.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "vm/start/command_handoff.h"
#include "vm/start/program_entry.h"
#include "win32/console.h"
#include "win32/desktop.h"
#include "win32/gui/backend.h"
#include "win32/gui/windows.h"

namespace {

// How long the end of the program waits for the display's thread.
constexpr int kBackendStopMillis = 5000;

// The instance of a console window that already carries the temporary
// title (a window system that shows consoles as windows); 0 when none does.
HINSTANCE consoleWindowInstance() {
  const WCHAR* probe = u"Ixo Console Application -";
  SetConsoleTitleW(probe);
  HWND window = FindWindowW(nullptr, probe);
  HINSTANCE instance = nullptr;
  if (window != nullptr) instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  SetConsoleTitleW(u"Ixo Console Application");
  return instance;
}

}  // namespace

int consoleMain() {
  // This build's console is the process's descriptors, there from the
  // start: a console control routine registered later is installed at once.
  ixo::allocateConsole();
  ixo::TextBuffer tail;
  if (!ixo::getCommandLineTail(tail)) return 1;
  ixo::String* line = ixo::buildCommandLine(tail.view());
  HINSTANCE instance = consoleWindowInstance();
  ixo::registerFileAssociation(line->wideView());
  int code = IxoMain(instance, nullptr, line->utf8Bytes(), 0, nullptr, nullptr);
  line->dropRef();
  // The display's thread ends before the return tears down the statics
  // and libraries it uses; one that does not end in time leaves the
  // process to end here, with buffered output flushed.
  if (!win32::gui::stopBackend(kBackendStopMillis)) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
