/*
 * Windowed entry: builds the command line from its tail, registers the file association, runs
 * IxoMainW, then ends the process with its code.
 */
#include "entry/entries.h"
#include "entry/exports.h"
#include "platform/buffer.h"
#include "vm/start/command_handoff.h"
#include "vm/start/program_entry.h"
#include "win32/win32.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCommand) {
  ixo::TextBuffer tail;
  // Without a tail, the process ends with code 1 before running anything.
  if (!ixo::getCommandLineTail(tail)) ExitProcess(1);
  ixo::String* line = ixo::buildCommandLine(tail.view());
  ixo::registerFileAssociation(line->wideView());
  int code = IxoMainW(instance, previous, line->wideChars(), showCommand, nullptr, nullptr);
  line->dropRef();
  ExitProcess(static_cast<UINT>(code));
}
