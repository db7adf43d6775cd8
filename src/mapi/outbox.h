// The outbox of the mail library: the folder of the setting
// IXO_MAIL_OUTBOX, made when missing. Each message becomes one file named
// "<UTC time>-<process id>-<serial>.eml". It is written under a hidden
// temporary name (".<name>.tmp"), flushed to disk and then renamed without
// replacing anything, so a reader of the folder only ever sees whole
// messages and no message overwrites another.
#pragma once
#include <string>

#include "win32/mapi.h"

namespace ixo {

// SUCCESS_SUCCESS, MAPI_E_DISK_FULL when the disk is full, else
// MAPI_E_FAILURE (nothing is left behind then).
ULONG writeToOutbox(const std::string& folder, const std::string& message);

}  // namespace ixo
