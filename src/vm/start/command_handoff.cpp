/*
 * Reaches outside the process at start-up in two ways. handOffCommand looks up a registered server
 * through findServer and sends the command over one TCP connection with deliver, falling back to
 * leaveInRegistry when either step fails. registerFileAssociation runs only for a blank command
 * line. It derives the windowed program's path from the running module with
 * windowedDeliverablePath, writes the class keys under HKEY_CLASSES_ROOT through setClassesValue,
 * and then registers the same type with the desktop's MIME database. Each key that openRegistryKey
 * returns here is deleted before its function returns.
 */
#include "vm/start/command_handoff.h"

#include "platform/registry_key.h"
#include "platform/sockets.h"
#include "win32/desktop_file_types.h"
#include "win32/process_env.h"

namespace ixo {

namespace {

constexpr const WCHAR* kServerKey = u"Software\\Hobrank\\IxoVM";
constexpr int32_t kLargestPort = 65535;
// GetModuleFileNameW's buffer, in units.
constexpr int32_t kModulePathUnits = 260;

// The first address of the registered server and its port; false when a
// value is missing, the port is outside 1..65535 or the name does not
// resolve.
bool findServer(SocketAddress& address, int32_t& port) {
  TextBuffer name;
  // Both values must be readable: a name without a port, or a port without a name, counts as no
  // server.
  if (!getRegistryString(WideView(kServerKey), WideView(u"ServerName"), name) ||
      !getRegistryDword(WideView(kServerKey), WideView(u"ServerPort"), port)) {
    return false;
  }
  if (port < 1 || port > kLargestPort) return false;
  RefVector addresses;
  // A lookup answering 0 finds no server; otherwise only the first address in the list is used.
  if (lookupHost(name.view(), addresses) == 0) return false;
  address.copy(*static_cast<SocketAddress*>(addresses.items()[0]));
  return true;
}

// Connects (bounded by kHandOffConnectMillis) and writes the bytes.
bool deliver(const SocketAddress& address, int32_t port, const char* bytes, int32_t count) {
  auto* socket = new Win32Socket(INVALID_SOCKET);
  ConnectRequest request;
  request.addresses.remote.copy(address);
  request.remotePort = port;
  request.timeoutMillis = kHandOffConnectMillis;
  // A failed connect skips the write, but the socket is still closed and its reference dropped
  // below.
  bool delivered = socket->connect(request);
  if (delivered) {
    Stream* output = socket->streamSource.stream();
    // Delivery counts as done only when a stream exists and the write succeeds; nothing is read
    // back.
    delivered = output != nullptr && output->write(bytes, count);
    if (output != nullptr && output->monitor.waitForFlag(0) != 1) output->flush();
    dropRefOf(output);
  }
  socket->close();
  socket->dropRef();
  return delivered;
}

bool leaveInRegistry(WideView text) {
  // The key lives under HKEY_LOCAL_MACHINE; when it cannot be opened, handOffCommand answers
  // kLost.
  RegistryKey* key = openRegistryKey(kLocalMachine, WideView(kServerKey), true, true, 0);
  if (key == nullptr) return false;
  // The wide text, line end included, becomes "ServerCommand"; the key is deleted whether or not
  // the write succeeded.
  bool written = key->setString(WideView(u"ServerCommand"), text, false);
  delete key;
  return written;
}

// Creates the key (a path under HKEY_CLASSES_ROOT) and sets its default
// value; false when the key cannot be created.
bool setClassesValue(WideView path, WideView value) {
  RegistryKey* key = openRegistryKey(kClassesRoot, path, true, true, 0);
  if (key == nullptr) return false;
  // An empty name sets the key's default value. The write's own result is not checked, so only the
  // key's creation decides the answer.
  key->setString(WideView(), value, false);
  delete key;
  return true;
}

bool onlyBlanks(WideView text) {
  // An empty text holds no non-blank unit, so it counts as blank too.
  for (int32_t i = 0; i < text.length; ++i) {
    if (text.text[i] != u' ') return false;
  }
  return true;
}

bool isConsoleBaseName(const WCHAR* name, int32_t length) {
  // Only a three-unit name can match, so "ixo.exe" is not taken as the console name.
  if (length != 3) return false;
  const char16_t wanted[] = u"ixo";
  for (int32_t i = 0; i < 3; ++i) {
    // ASCII upper case is folded by adding 32, so "IXO" and "Ixo" both match.
    WCHAR unit = name[i] >= u'A' && name[i] <= u'Z' ? static_cast<WCHAR>(name[i] + 32) : name[i];
    if (unit != wanted[i]) return false;
  }
  return true;
}

// The same association for the desktop of this platform: the shared MIME
// database learns the type, a desktop entry opens it with the windowed
// deliverable.
void registerOnDesktop(WideView windowedPath) {
  // The UTF-8 form of the windowed path becomes the desktop entry's program.
  Utf8Text program(windowedPath.text, windowedPath.length);
  win32::DesktopFileType type;
  type.mimeType = "application/x-ixo";
  type.packageName = "ixo";
  type.glob = "*.ixo";
  type.comment = "Ixo Application";
  type.program.assign(program.bytes(), static_cast<size_t>(program.length()));
  type.entryName = "ixow";
  win32::registerDesktopFileType(type);
}

}  // namespace

HandOffResult handOffCommand(WideView command) {
  TextBuffer text;
  // The text sent and the text stored both carry the CR LF line end.
  text.appendWide(command.text, command.length);
  text.appendWide(u"\r\n", 2);
  SocketAddress address;
  int32_t port = 0;
  if (findServer(address, port)) {
    // UTF-8 goes on the wire; the registry fallback keeps the wide text.
    Utf8Text bytes(text.view().text, text.view().length);
    if (deliver(address, port, bytes.bytes(), bytes.length())) return HandOffResult::kDelivered;
  }
  // Reached when no server is registered or delivery failed.
  return leaveInRegistry(text.view()) ? HandOffResult::kLeftInRegistry : HandOffResult::kLost;
}

void windowedDeliverablePath(WideView executable, TextBuffer& out) {
  out.reset(0);
  out.appendWide(executable.text, executable.length);
  int32_t start = executable.length;
  while (start > 0 && executable.text[start - 1] != u'/' && executable.text[start - 1] != u'\\') --start;
  const WCHAR* base = executable.text + start;
  if (!isConsoleBaseName(base, executable.length - start)) return;
  WCHAR last = base[2];
  // The case follows the third letter: "/opt/IXO" becomes "/opt/IXOW" and "/opt/ixo" becomes
  // "/opt/ixow".
  out.appendWide(last >= u'A' && last <= u'Z' ? u"W" : u"w", 1);
}

void registerFileAssociation(WideView commandLine) {
  if (!onlyBlanks(commandLine)) return;
  // The array is one unit larger than the size passed to the call, so the text stays
  // NUL-terminated.
  WCHAR module[kModulePathUnits + 1] = {};
  DWORD length = GetModuleFileNameW(nullptr, module, kModulePathUnits);
  // A length of zero means the call failed: with no path there is no association.
  if (length == 0 || length > kModulePathUnits) return;
  TextBuffer path;
  windowedDeliverablePath(WideView(module, static_cast<int32_t>(length), false), path);
  // The command and icon keys are written only when the class key could be created; the extension
  // key and the desktop entry are attempted regardless.
  if (setClassesValue(WideView(u"IxoFile10"), WideView(u"Ixo Application"))) {
    TextBuffer value;
    value.appendWide(u"\"", 1);
    value.appendWide(path.view().text, path.view().length);
    // The shell replaces %1 with the opened file's path; both paths are quoted so that blanks
    // survive.
    value.appendWide(u"\" \"%1\"", -1);
    setClassesValue(WideView(u"IxoFile10\\Shell\\Open\\Command"), value.view());
    value.reset(0);
    value.appendWide(path.view().text, path.view().length);
    // After the comma comes the icon's index in the module; a negative index names the icon
    // resource by its ID.
    value.appendWide(u",-50", -1);
    setClassesValue(WideView(u"IxoFile10\\DefaultIcon"), value.view());
    // The path with its last three characters replaced.
    value.reset(0);
    // For example, "/opt/ixo.exe" gives "/opt/ixo.DLL"; a path of three units or fewer keeps
    // nothing, which yields "DLL" alone.
    int32_t kept = path.view().length > 3 ? path.view().length - 3 : 0;
    value.appendWide(path.view().text, kept);
    value.appendWide(u"DLL", 3);
    setClassesValue(WideView(u"IxoFile10\\DLL"), value.view());
  }
  // Points the ".ixo" extension at the class key.
  setClassesValue(WideView(u".ixo"), WideView(u"IxoFile10"));
  registerOnDesktop(path.view());
}

}  // namespace ixo
