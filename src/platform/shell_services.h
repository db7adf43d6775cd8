// Shell services for the shell natives: sending mail through Simple MAPI,
// opening a document or program, and writing a shortcut (.lnk) file. Each
// reports a failure as an IoError in the caller's slot (when one is given)
// and runs on the calling thread, which is always the machine's one system
// thread: the mail binding is not locked.
//
// Texts go to the mail library as standard UTF-8 (supplementary characters
// as four-byte forms), which is what its messages declare.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/child_process.h"
#include "platform/error_text.h"
#include "platform/hash_table.h"
#include "platform/string.h"
#include "win32/mapi.h"

namespace ixo {

// The process-wide binding of the mail library: set once, never reset
// (tests put it back to its start).
struct MailBinding {
  // Null until bound.
  LPMAPISENDMAIL sendMail = nullptr;
  // A load was attempted; after a failed one every call fails at once.
  uint8_t attempted = 0;
};
MailBinding& mailBinding();

constexpr int32_t kMailShowDialog = 1;
constexpr int32_t kMailTestOnly = 2;
constexpr int32_t kShortcutKeepLinkPath = 1;

// Sends one message to the recipients (Strings, all as To), with the
// attachments given as Strings path, name, path, name, ... (a last single
// path is ignored; null entries are left out). kMailShowDialog lets the
// mail system show its dialog; kMailTestOnly only binds the mail library
// and sends nothing. Either list may be null. An attachment path holding a
// NUL names no file: nothing is sent.
bool sendMail(String* subject, String* text, int32_t flags, IoError** error, const RefVector* recipients,
              const RefVector* attachments);

// Opens the file with the verb (null: the default), passing the parameters,
// in the directory; any text may have a null pointer. When the system
// started a process and a process slot is given, a ChildProcess without
// pipes over it goes there (the caller's reference), else null. A text
// holding a NUL fails with ERROR_INVALID_NAME's text: nothing is opened.
bool shellExecuteFile(WideView file, WideView verb, WideView parameters, WideView directory, ChildProcess** process,
                      IoError** error);

// Writes a shortcut to the target at the link path (see appendLnkSuffix),
// with the target's directory as working directory. Options by exact key:
// "description", "workingdirectory" (replaces the target's directory) and
// "hotkey": modifiers before the first '-' (A/a Alt, C/c Ctrl, E/e extended,
// S/s Shift, others ignored), then the key, which must be F1 to F24 (F in
// either case, then decimal digits only); any other key sets no hot key.
// 0, or -1 with "Could not create shortcut." (also, with nothing written,
// when the arguments, the link path or the working directory holds a NUL;
// a NUL ends the target).
int32_t createShortcut(WideView target, WideView arguments, WideView linkPath, StringTable* options, int32_t flags,
                       IoError** error);

// Appends the link path and, unless kShortcutKeepLinkPath is set, ".lnk"
// when the path does not already end in it (any case). A double quote at
// the end is ignored for the test and stays after the suffix.
void appendLnkSuffix(TextBuffer& buffer, int32_t flags, WideView linkPath);

// Stores a new IoError of the NUL-terminated text (code 0) in the slot when
// one is given; always false.
bool failWithText(const WCHAR* text, IoError** error);

}  // namespace ixo
