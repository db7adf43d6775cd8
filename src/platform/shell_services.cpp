#include "platform/shell_services.h"

#include <deque>
#include <string>
#include <vector>

#include "win32/libraries.h"
#include "win32/shell.h"
#include "win32/unicode.h"

namespace ixo {

namespace {

// ---- Mail ----

// Binds MAPISendMail on the first call; false with the reason afterwards.
bool bindMail(IoError** error) {
  MailBinding& binding = mailBinding();
  if (binding.sendMail != nullptr) return true;
  if (binding.attempted) return failWithText(u"Could not load MAPI on this system.", error);
  binding.attempted = 1;
  // Never freed: the entry stays bound for the life of the process.
  HMODULE library = LoadLibraryW(u"MAPI32.DLL");
  if (library == nullptr) return failWithText(u"Could not load MAPI32.DLL on this system.", error);
  // Through void*: the entry's real type is not the generic one GetProcAddress answers.
  FARPROC entry = GetProcAddress(library, "MAPISendMail");
  binding.sendMail = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(entry));
  if (binding.sendMail == nullptr) return failWithText(u"Could not locate MAPISendMail in the DLL.", error);
  return true;
}

// The message's texts in UTF-8; a deque, so that the pointers the
// descriptors keep stay valid while more texts are added.
class MailTexts {
 public:
  // The text's UTF-8, or null for a null String.
  char* add(String* text) {
    if (text == nullptr) return nullptr;
    WideView view = text->wideView();
    texts_.push_back(win32::toUtf8(std::u16string_view(view.text, static_cast<size_t>(view.length))));
    return texts_.back().data();
  }

 private:
  std::deque<std::string> texts_;
};

String* itemOf(const RefVector* list, int32_t i) { return static_cast<String*>(list->items()[i]); }

void describeRecipients(const RefVector* recipients, MailTexts& texts, std::vector<MapiRecipDesc>& out) {
  for (int32_t i = 0; recipients != nullptr && i < recipients->length; ++i) {
    if (itemOf(recipients, i) == nullptr) continue;
    MapiRecipDesc recipient{};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszAddress = texts.add(itemOf(recipients, i));
    out.push_back(recipient);
  }
}

// Whether an attachment's path holds a NUL: the mail library would attach
// the file named by the part before it.
bool attachmentPathHoldsNul(const RefVector* attachments) {
  for (int32_t i = 0; attachments != nullptr && i + 1 < attachments->length; i += 2) {
    if (itemOf(attachments, i) != nullptr && itemOf(attachments, i)->wideView().holdsNul()) return true;
  }
  return false;
}

void describeAttachments(const RefVector* attachments, MailTexts& texts, std::vector<MapiFileDesc>& out) {
  for (int32_t i = 0; attachments != nullptr && i + 1 < attachments->length; i += 2) {
    if (itemOf(attachments, i) == nullptr) continue;
    MapiFileDesc file{};
    file.nPosition = 0xFFFFFFFFu;
    file.lpszPathName = texts.add(itemOf(attachments, i));
    file.lpszFileName = texts.add(itemOf(attachments, i + 1));
    out.push_back(file);
  }
}

// ---- Shortcuts ----

bool isSeparator(WCHAR unit) { return unit == u'/' || unit == u'\\'; }

// The target's directory: the text before its last separator (the root
// keeps its '/'), the whole text without one. An explicit NUL within the
// text ends it; when the unit before that NUL was a double quote, the
// quote is put back after a directory cut at a separator.
void appendTargetDirectory(WideView target, TextBuffer& out) {
  int32_t end = 0;
  while (end < target.length && target.text[end] != 0) ++end;
  int32_t separator = end - 1;
  while (separator >= 0 && !isSeparator(target.text[separator])) --separator;
  if (separator < 0) {
    out.appendWide(target.text, end);
    return;
  }
  out.appendWide(target.text, separator == 0 ? 1 : separator);
  if (end < target.length && end > 0 && target.text[end - 1] == u'"') out.appendWide(u"\"", 1);
}

// The hot key of an option text, 0 for none: (modifiers << 8) | VK_Fn.
WORD parseHotkey(WideView text) {
  int32_t dash = 0;
  while (dash < text.length && text.text[dash] != u'-') ++dash;
  WORD modifiers = 0;
  int32_t keyStart = 0;
  if (dash < text.length) {
    for (int32_t i = 0; i < dash; ++i) {
      WCHAR unit = text.text[i] | 0x20;
      modifiers |= unit == u'a' ? HOTKEYF_ALT : unit == u'c' ? HOTKEYF_CONTROL : unit == u'e' ? HOTKEYF_EXT
                 : unit == u's' ? HOTKEYF_SHIFT : 0;
    }
    keyStart = dash + 1;
  }
  constexpr WORD firstFunctionKey = 112;  // VK_F1
  constexpr int32_t functionKeys = 24;
  int32_t keyLength = text.length - keyStart;
  if (keyLength < 2 || keyLength > 3 || (text.text[keyStart] | 0x20) != u'f') return 0;
  int32_t number = 0;
  for (int32_t i = keyStart + 1; i < text.length; ++i) {
    WCHAR digit = text.text[i];
    if (digit < u'0' || digit > u'9') return 0;
    number = number * 10 + (digit - u'0');
  }
  if (number < 1 || number > functionKeys) return 0;
  return static_cast<WORD>(modifiers << 8 | (firstFunctionKey + number - 1));
}

// Appends the option's text; false when the table has no text for it.
bool optionText(StringTable& options, const WCHAR* key, TextBuffer& value) {
  return options.getText(WideView(key), value, WideView());
}

void applyOptions(StringTable& options, IShellLinkW& link) {
  TextBuffer description;
  if (optionText(options, u"description", description)) link.SetDescription(description.text());
  TextBuffer directory;
  if (optionText(options, u"workingdirectory", directory)) link.SetWorkingDirectory(directory.text());
  TextBuffer hotkeyText;
  if (optionText(options, u"hotkey", hotkeyText)) {
    WORD hotkey = parseHotkey(hotkeyText.view());
    if (hotkey != 0) link.SetHotkey(hotkey);
  }
}

bool endsWithLnk(const WCHAR* text, int32_t length) {
  if (length < 4) return false;
  const WCHAR* suffix = text + length - 4;
  return suffix[0] == u'.' && (suffix[1] | 0x20) == u'l' && (suffix[2] | 0x20) == u'n' && (suffix[3] | 0x20) == u'k';
}

}  // namespace

MailBinding& mailBinding() {
  static MailBinding binding;
  return binding;
}

bool failWithText(const WCHAR* text, IoError** error) {
  if (error != nullptr) {
    dropRefOf(*error);
    *error = new IoError(text, -1);
  }
  return false;
}

bool sendMail(String* subject, String* text, int32_t flags, IoError** error, const RefVector* recipients,
              const RefVector* attachments) {
  if (!bindMail(error)) return false;
  if (flags & kMailTestOnly) return true;
  if (attachmentPathHoldsNul(attachments)) return failWithText(u"Could not send the e-mail message.", error);
  MailTexts texts;
  std::vector<MapiRecipDesc> recipientList;
  std::vector<MapiFileDesc> fileList;
  describeRecipients(recipients, texts, recipientList);
  describeAttachments(attachments, texts, fileList);
  MapiMessage message{};
  message.lpszSubject = texts.add(subject);
  message.lpszNoteText = texts.add(text);
  message.nRecipCount = static_cast<ULONG>(recipientList.size());
  message.lpRecips = recipientList.empty() ? nullptr : recipientList.data();
  message.nFileCount = static_cast<ULONG>(fileList.size());
  message.lpFiles = fileList.empty() ? nullptr : fileList.data();
  FLAGS sendFlags = (flags & kMailShowDialog) ? MAPI_DIALOG : 0;
  if (mailBinding().sendMail(0, 0, &message, sendFlags, 0) != SUCCESS_SUCCESS) {
    return failWithText(u"Could not send the e-mail message.", error);
  }
  return true;
}

bool shellExecuteFile(WideView file, WideView verb, WideView parameters, WideView directory, ChildProcess** process,
                      IoError** error) {
  if (process != nullptr) *process = nullptr;
  // Each text names a file, a verb or a directory, or is the command's
  // arguments: the system would take the part before a NUL.
  bool cutShort = file.holdsNul() || verb.holdsNul() || parameters.holdsNul() || directory.holdsNul();
  DWORD code = cutShort ? ERROR_INVALID_NAME : 0;
  WideText fileText(file);
  WideText verbText(verb);
  WideText parameterText(parameters);
  WideText directoryText(directory);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verbText.chars();
  info.lpFile = fileText.chars();
  info.lpParameters = parameterText.chars();
  info.lpDirectory = directoryText.chars();
  info.nShow = SW_SHOW;
  if (code != 0 || !ShellExecuteExW(&info)) {
    IoError* failure = systemFailure(code != 0 ? code : GetLastError(), u"Cannot Shell Execute the file");
    if (error == nullptr) {
      failure->dropRef();
    } else {
      dropRefOf(*error);
      *error = failure;
    }
    return false;
  }
  if (info.hProcess == nullptr) return true;
  if (process != nullptr) {
    *process = createChildProcess(info.hProcess, nullptr, nullptr, nullptr);
  } else {
    CloseHandle(info.hProcess);
  }
  return true;
}

void appendLnkSuffix(TextBuffer& buffer, int32_t flags, WideView linkPath) {
  int32_t start = buffer.length - 1;
  buffer.appendWide(linkPath.text, linkPath.length);
  if (flags & kShortcutKeepLinkPath) return;
  int32_t end = buffer.length - 1;
  if (end > start && buffer.text()[end - 1] == u'"') --end;
  if (endsWithLnk(buffer.text() + start, end - start)) return;
  WCHAR* gap = buffer.openGap(end, 4);
  if (gap == nullptr) return;
  const WCHAR suffix[] = u".lnk";
  for (int i = 0; i < 4; ++i) gap[i] = suffix[i];
}

int32_t createShortcut(WideView target, WideView arguments, WideView linkPath, StringTable* options, int32_t flags,
                       IoError** error) {
  // The link and the working directory name files and the arguments are a
  // command's: the system would take the part before a NUL. (The target
  // may hold one: it ends there, see appendTargetDirectory.)
  TextBuffer directory;
  bool directoryHoldsNul = options != nullptr && optionText(*options, u"workingdirectory", directory) &&
                           directory.view().holdsNul();
  if (arguments.holdsNul() || linkPath.holdsNul() || directoryHoldsNul) {
    failWithText(u"Could not create shortcut.", error);
    return -1;
  }
  TextBuffer linkName;
  appendLnkSuffix(linkName, flags, linkPath);
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) {
    WideText targetText(target.text != nullptr ? target : WideView(u""));
    link->SetPath(targetText.chars());
    TextBuffer directory;
    appendTargetDirectory(target, directory);
    link->SetWorkingDirectory(directory.text());
    if (arguments.text != nullptr) {
      WideText argumentText(arguments);
      link->SetArguments(argumentText.chars());
    }
    if (options != nullptr) applyOptions(*options, *link);
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
      result = file->Save(linkName.text(), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(result)) return 0;
  failWithText(u"Could not create shortcut.", error);
  return -1;
}

}  // namespace ixo
