// Simple MAPI: the message structures and the MAPISendMail entry that the
// shell services bind from the system's mail library, MAPI32.DLL. The
// library of this system (src/mapi/) writes each message as a mail file
// into the outbox folder of the setting IXO_MAIL_OUTBOX; the stand-in loads
// it only while that setting is present (libraries.h).
//
// Texts are NUL-terminated UTF-8.
#pragma once
#include "win32/types.h"

using LHANDLE = uintptr_t;
using FLAGS = ULONG;

struct MapiRecipDesc {
  ULONG ulReserved;
  // MAPI_TO, MAPI_CC or MAPI_BCC.
  ULONG ulRecipClass;
  LPSTR lpszName;
  // The mail address; an "SMTP:" prefix is accepted.
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  // 0xFFFFFFFF: the attachment has no place in the text.
  ULONG nPosition;
  LPSTR lpszPathName;
  // The name the recipient sees; null takes the last name of the path.
  LPSTR lpszFileName;
  LPVOID lpFileType;
};

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_CC = 2;
constexpr ULONG MAPI_BCC = 3;

// Lets the mail system show its dialog; there is none here, so the message
// is written as given.
constexpr FLAGS MAPI_DIALOG = 0x00000008;

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_DISK_FULL = 4;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_BAD_RECIPTYPE = 15;
constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
constexpr ULONG MAPI_E_INVALID_RECIPS = 25;

// Sends (here: writes into the outbox) one message. A header text (subject,
// recipient address, attachment name) holding a control character such as
// CR or LF is refused (MAPI_E_INVALID_MESSAGE, MAPI_E_INVALID_RECIPS), as
// is a message without recipients; nothing is written then.
using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, uintptr_t uiParam, MapiMessage* message, FLAGS flags,
                                 ULONG reserved);
