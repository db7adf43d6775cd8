#include "entry/entries.h"
#include "entry/exports.h"
#include "platform/buffer.h"
#include "vm/program_entry.h"
#include "win32/win32.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCommand) {
  ixo::TextBuffer tail;
  ixo::getCommandLineTail(tail);
  ixo::String* line = ixo::buildCommandLine(tail.view());
  // Registering the file association with the merged line arrives with the
  // command hand-off work.
  int code = IxoMainW(instance, previous, line->wideChars(), showCommand, nullptr, nullptr);
  line->dropRef();
  ExitProcess(static_cast<UINT>(code));
}
