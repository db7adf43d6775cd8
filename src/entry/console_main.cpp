#include "entry/entries.h"
#include "entry/exports.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "vm/start/command_handoff.h"
#include "vm/start/program_entry.h"
#include "win32/console.h"
#include "win32/desktop.h"
#include "win32/gui/windows.h"

namespace {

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
  return code;
}
