// The front door of both deliverables: reading the raw command-line tail,
// merging the command line embedded in the executable, and the process-wide
// switches the entry sets before anything else runs.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/buffer.h"
#include "platform/string.h"

namespace ixo {

// Appends the arguments of the process command line (GetCommandLineW, else
// GetCommandLineA) after the program, as the Win32 rules split it,
// separated by blanks, each in the form the launcher's splitter reads back
// (see appendLauncherArgument). An argument that has no such form is named
// on the console and the answer is false: the program must not start with
// its arguments changed.
bool getCommandLineTail(TextBuffer& out);
// Appends one argument as the launcher's splitter reads it back: bare when
// it is not empty, holds no blank (U+0020) and does not begin with a double
// quote, else in double quotes. False, nothing appended, when it has no such
// form: it holds a line break (the splitter ends the text there), or it
// would need quotes and holds a double quote (the splitter has no escapes).
bool appendLauncherArgument(std::u16string_view argument, TextBuffer& out);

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
