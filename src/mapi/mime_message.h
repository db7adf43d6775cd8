// The mail library's message text: a Simple MAPI message as an RFC 5322
// message with MIME parts.
//
// Header fields: To, Cc and Bcc from the recipients by class, Subject, Date
// (local time with its offset), MIME-Version and Content-Type; From is left
// out, for the agent that delivers the outbox to fill in. A subject that is
// not plain ASCII, or is too long for one line, goes as RFC 2047 encoded
// words (UTF-8, base64). Header texts holding a control character other
// than tab (CR and LF among them) are refused, never stripped: a stripped
// text would name another address or subject than the caller gave.
//
// Body: text/plain; charset=UTF-8 with CR LF line ends, 7bit or 8bit, or
// base64 when a line is longer than a mail line may be. With attachments
// the message is multipart/mixed: the text first, then each file as an
// application/octet-stream part in base64 with its name. An attachment must
// be a regular file of at most kMaxAttachmentBytes.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "win32/mapi.h"

namespace ixo {

constexpr uint64_t kMaxAttachmentBytes = 64u << 20;

// Builds the text of the message as of the given time into `text`;
// SUCCESS_SUCCESS, or the MAPI code of what is wrong with the message.
ULONG composeMessage(const MapiMessage& message, time_t now, std::string& text);

// Base64 of the bytes in lines of 76 characters, each ending in CR LF.
std::string base64Lines(const std::string& bytes);

}  // namespace ixo
