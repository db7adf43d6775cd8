// Two start-up services that reach outside the process: handing a command
// to an instance of the application that is already running (the launcher
// option "acommand"), and registering the container file type with the
// shell so that opening a ".ixo" file starts the windowed program with it.
//
// The running instance is found through two registry values under
// HKEY_LOCAL_MACHINE\Software\Hobrank\IxoVM: "ServerName" (a host name or
// address) and "ServerPort" (a TCP port, 1 to 65535; any other number counts
// as missing). The command goes over one TCP connection as UTF-8 followed by
// CR LF; nothing is read back. Both run on the starting thread before any
// other thread of the machine exists.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/string.h"

namespace ixo {

enum class HandOffResult {
  kDelivered,       // the running instance has the command
  kLeftInRegistry,  // "ServerCommand" holds it for the application
  kLost,            // neither: the program starts as if nothing was asked
};

// How long a connect to the running instance may take.
constexpr int32_t kHandOffConnectMillis = 5000;

// Sends the command to the running instance; when it cannot be reached,
// writes the command with its line end into "ServerCommand" instead.
HandOffResult handOffCommand(WideView command);

// Writes the file association when the command line holds nothing but
// blanks: the registry's class keys, and for this platform's desktop the
// MIME type and a desktop entry that opens containers with the windowed
// deliverable (win32/desktop_file_types.h); otherwise does nothing. Every
// failure is silent.
void registerFileAssociation(WideView commandLine);

// The executable path the association names: the console deliverable's
// base name ("ixo", any case) gets a 'w' appended ('W' after an upper-case
// last letter), so that the windowed deliverable in the same directory is
// registered. Any other path is kept as it is.
void windowedDeliverablePath(WideView executable, TextBuffer& out);

}  // namespace ixo
