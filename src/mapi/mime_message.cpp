/*
 * Composes a plain-text mail, with optional file attachments, from a MAPI message structure.
 * composeMessage checks the recipients and subject, then writes To, Cc and Bcc fields, the
 * subject, a local Date and the MIME version. A text body part follows, with a transfer encoding
 * chosen from its line lengths and bytes. Each attachment is read whole, base64-encoded and placed
 * after the body in a multipart/mixed message, whose boundary is chosen so that it occurs in no
 * part. Any failing check returns its MAPI error code at once.
 */
#include "mapi/mime_message.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace ixo {

namespace {

// A mail line may hold 998 characters besides its CR LF.
constexpr size_t kMaxLineLength = 998;
// Header texts up to this length stay on one line.
constexpr size_t kMaxPlainHeader = 900;
// UTF-8 bytes per encoded word: 60 base64 characters, 72 with the frame.
constexpr size_t kEncodedWordBytes = 45;

// Tab is the only control byte allowed; CR and LF count as control bytes, so no checked text can
// start a new header line.
bool isControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

bool hasControl(const std::string& text) {
  for (unsigned char c : text) {
    if (isControl(c)) return true;
  }
  return false;
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string base64(const std::string& bytes) {
  // Each group of n bytes (1 to 3) gives n + 1 characters, padded with '=' to four; e.g. the
  // single byte 'M' becomes TQ==.
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0);
    }
    for (size_t j = 0; j < 4; ++j) out += j <= n ? alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return out;
}

// RFC 2047 encoded words of UTF-8 text, folded onto continuation lines;
// no word splits a UTF-8 sequence.
std::string encodedWords(const std::string& text) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.size(), start + kEncodedWordBytes);
    while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // Each word after the first goes on a continuation line that starts with a space.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(text.substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

std::string headerText(const std::string& text) {
  // Non-ASCII text, or text longer than 900 bytes, is encoded; shorter ASCII stays as it is.
  return isAscii(text) && text.size() <= kMaxPlainHeader ? text : encodedWords(text);
}

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The recipients of one class as a header field, or "" when it has none.
ULONG recipientField(const MapiMessage& message, ULONG recipientClass, const char* name, std::string& field) {
  std::string addresses;
  for (ULONG i = 0; i < message.nRecipCount; ++i) {
    const MapiRecipDesc& recipient = message.lpRecips[i];
    // A recipient of an unknown class fails the whole message, whichever class is being collected.
    if (recipient.ulRecipClass < MAPI_TO || recipient.ulRecipClass > MAPI_BCC) return MAPI_E_BAD_RECIPTYPE;
    if (recipient.ulRecipClass != recipientClass) continue;
    // Falls back to the display name when there is no address; an SMTP: prefix in any letter case
    // is stripped.
    std::string address = textOf(recipient.lpszAddress != nullptr ? recipient.lpszAddress : recipient.lpszName);
    if (strncasecmp(address.c_str(), "SMTP:", 5) == 0) address.erase(0, 5);
    if (address.empty() || hasControl(address) || address.size() > kMaxPlainHeader) return MAPI_E_INVALID_RECIPS;
    // Addresses after the first are folded onto continuation lines.
    addresses += (addresses.empty() ? "" : ",\r\n ") + address;
  }
  field = addresses.empty() ? "" : std::string(name) + ": " + addresses + "\r\n";
  return SUCCESS_SUCCESS;
}

std::string dateField(time_t now) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm local {};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC; e.g. -18000 becomes -300 minutes and prints as -0500.
  long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n", days[local.tm_wday],
                local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

// The text with CR LF line ends, and the transfer encoding it needs.
std::string bodyPart(const std::string& text) {
  std::string body;
  size_t line = 0;
  size_t longest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // CR, LF and CR LF each become one CR LF; line counts the characters since the last break.
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      body += "\r\n";
      line = 0;
      continue;
    }
    body += c;
    longest = std::max(longest, ++line);
  }
  std::string header = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
  // A line over 998 characters makes the whole text base64, encoded as given rather than with its
  // line ends converted.
  if (longest > kMaxLineLength) return header + "base64\r\n\r\n" + base64Lines(text);
  // Otherwise the converted body is sent as it is, labelled 7bit when it is all ASCII and 8bit
  // when not.
  return header + (isAscii(body) ? "7bit" : "8bit") + "\r\n\r\n" + body + "\r\n";
}

// The name parameter of an attachment: quoted when it is plain printable
// ASCII, else in the RFC 2231 form with UTF-8 percent-escapes.
std::string nameParameter(const char* parameter, const std::string& name) {
  bool plain = isAscii(name);
  // Plain also rules out quotes and backslashes, which would end or escape the quoted form.
  for (char c : name) plain = plain && c != '"' && c != '\\';
  if (plain) return std::string(parameter) + "=\"" + name + "\"";
  std::string out = std::string(parameter) + "*=UTF-8''";
  for (unsigned char c : name) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '-' || c == '_';
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    // Every other byte, each byte of a UTF-8 sequence included, becomes %XX; e.g. a space becomes
    // %20.
    out += safe ? std::string(1, static_cast<char>(c)) : std::string(escape);
  }
  return out;
}

ULONG attachmentPart(const MapiFileDesc& file, std::string& part) {
  if (file.lpszPathName == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
  std::string path = file.lpszPathName;
  std::string name = file.lpszFileName != nullptr && *file.lpszFileName != 0 ? file.lpszFileName
                                                                              : path.substr(path.rfind('/') + 1);
  if (hasControl(name) || name.size() > kMaxPlainHeader) return MAPI_E_INVALID_MESSAGE;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return MAPI_E_ATTACHMENT_NOT_FOUND;
  // Devices and pipes could be read for ever.
  if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_size) > kMaxAttachmentBytes) {
    return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  }
  std::ifstream in(path, std::ios::binary);
  // The buffer is sized from stat; a read that delivers fewer bytes fails the attachment.
  std::string data(static_cast<size_t>(status.st_size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (!in || static_cast<size_t>(in.gcount()) != data.size()) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  part = "Content-Type: application/octet-stream; " + nameParameter("name", name) +
         "\r\nContent-Disposition: attachment; " + nameParameter("filename", name) +
         "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(data);
  return SUCCESS_SUCCESS;
}

// A boundary that no line of the parts starts with.
std::string boundaryFor(const std::vector<std::string>& parts, time_t now) {
  // Tries serial numbers from 0 until no part contains two hyphens followed by the candidate, and
  // returns the first serial that is free.
  for (unsigned serial = 0;; ++serial) {
    std::string boundary = "=_ixo_" + std::to_string(now) + "_" + std::to_string(serial);
    bool clash = false;
    for (const std::string& part : parts) clash = clash || part.find("--" + boundary) != std::string::npos;
    if (!clash) return boundary;
  }
}

}  // namespace

std::string base64Lines(const std::string& bytes) {
  std::string encoded = base64(bytes);
  std::string out;
  // Lines of 76 characters, each ending in CR LF; empty input gives an empty string.
  for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
  return out;
}

ULONG composeMessage(const MapiMessage& message, time_t now, std::string& text) {
  // These checks run before text is cleared, so their failures leave text untouched.
  if (message.nRecipCount == 0 || message.lpRecips == nullptr) return MAPI_E_INVALID_RECIPS;
  if (message.nFileCount != 0 && message.lpFiles == nullptr) return MAPI_E_INVALID_MESSAGE;
  std::string subject = textOf(message.lpszSubject);
  if (hasControl(subject)) return MAPI_E_INVALID_MESSAGE;
  text.clear();
  const std::pair<ULONG, const char*> classes[] = {{MAPI_TO, "To"}, {MAPI_CC, "Cc"}, {MAPI_BCC, "Bcc"}};
  // To, Cc and Bcc in turn; a class with no recipients adds no field.
  for (const auto& [recipientClass, name] : classes) {
    std::string field;
    if (ULONG result = recipientField(message, recipientClass, name, field)) return result;
    text += field;
  }
  text += "Subject: " + headerText(subject) + "\r\n" + dateField(now) + "MIME-Version: 1.0\r\n";
  // The body part always comes first, even when the note text is null.
  std::vector<std::string> parts = {bodyPart(textOf(message.lpszNoteText))};
  for (ULONG i = 0; i < message.nFileCount; ++i) {
    std::string part;
    if (ULONG result = attachmentPart(message.lpFiles[i], part)) return result;
    parts.push_back(std::move(part));
  }
  // Without attachments, the body part's own headers follow the top-level headers directly.
  if (parts.size() == 1) {
    text += parts[0];
    return SUCCESS_SUCCESS;
  }
  std::string boundary = boundaryFor(parts, now);
  text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  for (const std::string& part : parts) text += "--" + boundary + "\r\n" + part;
  // The closing delimiter ends with two extra hyphens.
  text += "--" + boundary + "--\r\n";
  return SUCCESS_SUCCESS;
}

}  // namespace ixo
