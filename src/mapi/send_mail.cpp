// The entry of the mail library (MAPI32.DLL): MAPISendMail writes the
// message into the outbox folder of the setting IXO_MAIL_OUTBOX, read at
// each call. Without the setting nothing can be sent (MAPI_E_FAILURE).
// There is no dialog: MAPI_DIALOG writes the message as given.
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

#include "mapi/mime_message.h"
#include "mapi/outbox.h"
#include "win32/mapi.h"

extern "C" __attribute__((visibility("default"))) ULONG MAPISendMail(LHANDLE, uintptr_t, MapiMessage* message,
                                                                     FLAGS, ULONG) {
  // The library is only called from the machine's one system thread, so
  // reading the environment here races with no writer.
  const char* folder = std::getenv("IXO_MAIL_OUTBOX");
  if (message == nullptr || folder == nullptr || *folder == 0) return MAPI_E_FAILURE;
  try {
    std::string text;
    if (ULONG result = ixo::composeMessage(*message, std::time(nullptr), text)) return result;
    return ixo::writeToOutbox(folder, text);
  } catch (const std::bad_alloc&) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  } catch (...) {
    return MAPI_E_FAILURE;
  }
}

static_assert(std::is_same_v<decltype(&MAPISendMail), LPMAPISENDMAIL>);
