// The front door of both deliverables: reading the raw command-line tail,
// merging the command line embedded in the executable, and the process-wide
// switches the entry sets before anything else runs.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"

namespace ixo {

// Appends the process command line without the program token. The token
// ends at a blank (U+0020) outside quotes; double and single quotes both
// quote. Always true.
bool getCommandLineTail(TextBuffer& out);
// The same for a given command line.
void appendCommandLineTail(WideView commandLine, TextBuffer& out);

// The command line the launcher parses: the tail merged with the embedded
// command line of the executable. A new String, the caller's reference.
String* buildCommandLine(WideView tail);

// The merge itself. Without embedded text the tail stands alone. A tail
// that starts with "-+" or "/+" (after blanks) puts its first group of
// tokens, up to a "--" or "/-" marker, before the embedded text and the rest
// after it; any other tail follows the embedded text.
String* mergeCommandLine(WideView tail, WideView embedded);

// The executable's embedded command line: its first resource "CommandLine"
// of type "Text", decoded from UTF-8; null when there is none or it is
// empty.
String* loadEmbeddedCommandLine();

}  // namespace ixo
