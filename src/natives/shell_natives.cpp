#include "natives/shell_natives.h"

#include <array>
#include <cstring>

#include "platform/hash_table.h"
#include "platform/shell_services.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "win32/accounts.h"
#include "win32/shell.h"
#include "win32/version.h"

namespace ixo {

namespace {

// Raises java/io/IOException with the record's text (none without one)
// and releases the record.
void raiseIoError(IoError* error) {
  ByteTextBuffer text;
  String* message = error != nullptr ? error->message : nullptr;
  if (message != nullptr) text.appendWideAsUtf8(message->wideView().text, message->wideView().length);
  dropRefOf(error);
  raisePending(kIOException, message != nullptr ? text.view() : ByteView());
}

// The String's characters; the empty text for no String.
WideView textOf(uint32_t string) {
  WideView text = javaStringView(string);
  return text.text == nullptr ? WideView(u"") : text;
}

// The String[] elements as platform Strings, null elements (and anything
// that is no String) left out; false when no memory could be had.
bool copyStrings(uint32_t array, RefVector& out) {
  uint32_t* body = checkedObjectBody(array);
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != kTypeObject) return true;
  int32_t n = arrayHeader(body)->length;
  constexpr ByteView kStringType = classlib::name("Ljava/lang/String;");
  for (int32_t i = 0; i < n; ++i) {
    uint32_t element = arrayElements<uint32_t>(body)[i];
    if (element == 0 || !referenceFits(element, kStringType)) continue;
    String* copy = javaStringToString(element);
    if (!out.add(copy)) {
      dropRefOf(copy);
      return false;
    }
  }
  return true;
}

// (target, arguments or null, link path, option string or null, flags) ->
// 0, or -1 with java/io/IOException.
uint32_t nativeCreateShortcut(uint32_t* args) {
  StringTable options;
  WideView optionText = javaStringView(args[3]);
  bool pairs = false;
  for (int32_t i = 0; i < optionText.length && !pairs; ++i) pairs = optionText.text[i] == u'=';
  if (pairs) {
    parseOptionString(optionText.text, optionText.length, options);
  } else if (optionText.text != nullptr) {
    options.putText(WideView(u"description"), optionText.text, optionText.length);
  }
  // The views are read before the call, which allocates nothing in the
  // language heap.
  IoError* error = nullptr;
  int32_t result = createShortcut(textOf(args[0]), textOf(args[1]), textOf(args[2]), &options,
                                  static_cast<int32_t>(args[4]), &error);
  if (result != 0) raiseIoError(error);
  return static_cast<uint32_t>(result);
}

uint32_t nativeShellAvailable(uint32_t*) { return 1; }

uint32_t nativeOsPlatformId(uint32_t*) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) ? info.dwPlatformId : static_cast<uint32_t>(-1);
}

// (subject, recipients String[], attachments String[], text, flags) -> 0.
uint32_t nativeSendMail(uint32_t* args) {
  RefVector recipients;
  RefVector attachments;
  if (!copyStrings(args[1], recipients) || !copyStrings(args[2], attachments)) {
    raisePending(kOutOfMemoryError, ByteView());
    return 0;
  }
  String* subject = javaStringToString(args[0]);
  String* text = javaStringToString(args[3]);
  IoError* error = nullptr;
  bool sent = sendMail(subject, text, static_cast<int32_t>(args[4]), &error, &recipients, &attachments);
  dropRefOf(subject);
  dropRefOf(text);
  if (!sent) raiseIoError(error);
  return 0;
}

// (file, verb, parameters, directory) -> the peer id of the started
// process, or 0 when the system started none.
uint32_t nativeShellExecute(uint32_t* args) {
  ChildProcess* process = nullptr;
  IoError* error = nullptr;
  if (!shellExecuteFile(textOf(args[0]), textOf(args[1]), textOf(args[2]), textOf(args[3]), &process, &error)) {
    if (error == nullptr || error->message == nullptr) {
      dropRefOf(error);
      error = new IoError(u"Cannot Shell Execute the file", -1);
    }
    raiseIoError(error);
    return 0;
  }
  dropRefOf(error);
  if (process == nullptr) return 0;
  uint32_t id = peerTable().add(process, PeerKind::kProcess);
  if (id == 0) process->dropRef();
  return id;
}

// The stand-in's folder of a code, 0 for none.
int folderOf(uint32_t code) {
  bool allUsers = (code & kFolderAllUsers) != 0;
  switch (code & ~kFolderAllUsers) {
    case kFolderPrograms:
      return allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
    case kFolderStartMenu:
      return allUsers ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
    case kFolderDesktop:
      return allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
    case kFolderApplicationData:
      return allUsers ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA;
    default:
      return 0;
  }
}

// (code) -> String, or null for an unknown code and a folder that was not
// found.
uint32_t nativeSpecialFolderPath(uint32_t* args) {
  int folder = folderOf(args[0]);
  WCHAR path[MAX_PATH];
  if (folder == 0 || !SHGetSpecialFolderPathW(nullptr, path, folder, FALSE)) return 0;
  return newString(static_cast<int32_t>(std::char_traits<WCHAR>::length(path)), nullptr, path);
}

// () -> 1 when the caller belongs to the built-in Administrators alias.
uint32_t nativeUserIsAdministrator(uint32_t*) {
  // S-1-5-32-544: revision 1, two sub-authorities, the NT authority (5),
  // the built-in domain (32) and its Administrators alias (544).
  const BYTE administrators[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
  BOOL member = FALSE;
  return CheckTokenMembership(nullptr, const_cast<BYTE*>(administrators), &member) && member ? 1 : 0;
}

// (operation, Object[] whose first element is the path String) -> 0. The
// path is read only from an object array that has a String first.
uint32_t nativeShellChangeNotify(uint32_t* args) {
  auto operation = static_cast<int32_t>(args[0]);
  if (operation == kNotifyAssociations) {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return 0;
  }
  if (operation != kNotifyDirectory) return 0;
  uint32_t* body = checkedObjectBody(args[1]);
  if (body == nullptr || !isArrayBody(body) || arrayHeader(body)->typeCode != kTypeObject ||
      arrayHeader(body)->length < 1) {
    return 0;
  }
  uint32_t path = arrayElements<uint32_t>(body)[0];
  if (path == 0 || !referenceFits(path, classlib::name("Ljava/lang/String;"))) return 0;
  TextBuffer text;
  appendJavaString(text, path);
  // A path holding a NUL names no directory.
  if (!text.view().holdsNul()) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, text.text(), nullptr);
  return 0;
}

constexpr std::array<NativeMethodEntry, 8> kRows = {{
    {0x7f994d1a, nativeCreateShortcut, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I",
     kStaticNative},
    {0x7f99d113, nativeShellAvailable, "()I", kStaticNative},
    {0x7f99e194, nativeOsPlatformId, "()I", kStaticNative},
    {0x7f99d0a0, nativeSendMail, "(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;Ljava/lang/String;I)V",
     kStaticNative},
    {0x7f995624, nativeShellExecute, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I",
     kStaticNative},
    {0x7f99ffab, nativeSpecialFolderPath, "(I)Ljava/lang/String;", kStaticNative},
    {0x7f99dbde, nativeUserIsAdministrator, "()I", kStaticNative},
    {0x7a0f3cf9, nativeShellChangeNotify, "(I[Ljava/lang/Object;)V", kStaticNative},
}};

}  // namespace

NativeRows shellNatives() { return kRows; }

}  // namespace ixo
