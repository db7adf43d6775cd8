#include "entry/entries.h"
#include "entry/exports.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "vm/program_entry.h"

int consoleMain() {
  // This build's console is the process's descriptors, there from the
  // start: a console control routine registered later is installed at once.
  ixo::allocateConsole();
  ixo::TextBuffer tail;
  ixo::getCommandLineTail(tail);
  ixo::String* line = ixo::buildCommandLine(tail.view());
  // Finding the console window's instance by its title and registering the
  // file association arrive with the windowing and hand-off work; until
  // then the instance is 0.
  int code = IxoMain(nullptr, nullptr, line->utf8Bytes(), 0, nullptr, nullptr);
  line->dropRef();
  return code;
}
