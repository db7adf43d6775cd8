/*
 * Serial natives: each native takes a pooled SerialHandler, sets its operation and copies its
 * arguments in (the device or port name into a text buffer, the open settings into the request,
 * the port acquired from the peer table), then call() runs work() on a worker. storeResult() turns
 * what the work left into result words: a new String, a peer id, a boolean or a count. recycle()
 * drops whatever counted references no peer took and restores every field, so the next takeHandler
 * starts from defaults.
 */
#include "natives/serial_natives.h"

#include <array>

#include "platform/serial_port.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"

namespace ixo {

namespace {

// Used both when a name is refused and as the fallback when the platform gives no error text of
// its own.
constexpr WCHAR kOpenFailed[] = u"Can't open serial port!";

// kMaxPorts is also the default operation: its work does nothing and storeResult answers
// kSerialMaxPorts.
enum class SerialOperation : uint8_t { kList, kOpen, kClose, kTest, kStream, kFlowControl, kPurge, kMaxPorts, kName };

// One handler for every serial native: the native sets the operation and
// copies what it needs, the work runs on a worker, and the result is
// stored by the operation.
class SerialHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSerialHandlerId;
  SerialHandler() : NativeCallHandler(kPoolId) {}

  void work() override;
  void storeResult(uint32_t* words) override;
  // A port or stream still held here was never taken by the peer table (failed open, failed add,
  // or an acquired port), so its reference ends here.
  void recycle() override {
    dropRefOf(port);
    port = nullptr;
    dropRefOf(stream);
    stream = nullptr;
    text.reset(0);
    resetRequest();
    flag = false;
    argument = 0;
    NativeCallHandler::recycle();
  }

  SerialOperation operation = SerialOperation::kMaxPorts;
  // The device name, the port list or the port name.
  TextBuffer text;
  SerialOpenRequest request;
  // The port acted on (a counted reference), or the port opened.
  SerialPort* port = nullptr;
  // The stream handed out (a counted reference until the result takes it).
  SerialStream* stream = nullptr;
  // The answer of kTest and kFlowControl, stored as 1 or 0.
  bool flag = false;
  // The port number, the purge flags or the flow flags.
  int32_t argument = 0;

 private:
  void open();
  void list();
  // Back to the open request's defaults.
  void resetRequest() {
    // A default-built request supplies each default, so these follow whatever SerialOpenRequest
    // declares; the name buffer is emptied separately.
    const SerialOpenRequest defaults;
    request.deviceName.reset(0);
    request.baudRate = defaults.baudRate;
    request.parity = defaults.parity;
    request.dataBits = defaults.dataBits;
    request.stopBits = defaults.stopBits;
    request.flowFlags = defaults.flowFlags;
    request.purge = defaults.purge;
  }
};

void SerialHandler::work() {
  switch (operation) {
    case SerialOperation::kList:
      return list();
    case SerialOperation::kOpen:
      return open();
    case SerialOperation::kClose:
      if (port != nullptr) port->close();
      return;
    case SerialOperation::kTest:
      // The name is checked first, so a text that is no port name is never probed.
      flag = isSerialPortName(text.view()) && probeDevice(text.view());
      return;
    case SerialOperation::kStream:
      // No port was acquired (field 1 held no serial port peer): stream stays null and the result
      // is 0.
      if (port == nullptr) return;
      stream = port->openStream();
      // The port's own error text is raised when it has one, otherwise the fixed text.
      if (stream == nullptr) setIOError(port->error.take(u"Port not connected."));
      return;
    case SerialOperation::kFlowControl:
      // False without a port, the same answer as a refused configuration.
      flag = port != nullptr && port->configure(argument);
      return;
    case SerialOperation::kPurge:
      if (port != nullptr) port->purge(static_cast<DWORD>(argument));
      return;
    case SerialOperation::kName:
      serialPortName(argument, text);
      return;
    case SerialOperation::kMaxPorts:
      return;
  }
}

// Probes each port number from 1 to kSerialMaxPorts and joins the names that answer with ";", the
// separator going only before a name once text already holds one; ports 1 and 3 present give
// name1;name3, none present gives the empty String.
void SerialHandler::list() {
  TextBuffer name;
  for (int32_t n = 1; n <= kSerialMaxPorts; ++n) {
    name.reset(0);
    serialPortName(n, name);
    if (!probeDevice(name.view())) continue;
    if (text.length > 1) text.appendWide(u";", 1);
    WideView found = name.view();
    text.appendWide(found.text, found.length);
  }
}

void SerialHandler::open() {
  // Refused before any SerialPort is made, so the platform never opens a path that is not a port
  // name.
  if (!isSerialPortName(request.deviceName.view())) return setError(kIOException.text, kOpenFailed, -1);
  port = new SerialPort();
  // On failure the port's error text (or kOpenFailed) is raised and the only reference of the new
  // port is dropped.
  if (!port->open(request)) {
    setIOError(port->error.take(kOpenFailed));
    port->dropRef();
    port = nullptr;
  }
}

void SerialHandler::storeResult(uint32_t* words) {
  // Zeroed first, so every failure path answers 0: a null String, no peer id or false.
  words[0] = words[1] = 0;
  switch (operation) {
    case SerialOperation::kList:
    case SerialOperation::kName: {
      WideView result = text.view();
      words[0] = newString(result.length, nullptr, result.text);
      return;
    }
    case SerialOperation::kOpen:
      // The table takes the port's reference; without an id the port is
      // closed and released by recycle.
      if (port != nullptr && (words[0] = peerTable().add(port, PeerKind::kSerialPort)) != 0) port = nullptr;
      if (port != nullptr) port->close();
      return;
    case SerialOperation::kStream:
      // Every call adds a new stream peer; if the add gives no id, stream stays set and recycle
      // drops it.
      if (stream != nullptr && (words[0] = peerTable().add(stream, PeerKind::kStream)) != 0) stream = nullptr;
      return;
    case SerialOperation::kTest:
    case SerialOperation::kFlowControl:
      words[0] = flag ? 1 : 0;
      return;
    case SerialOperation::kMaxPorts:
      words[0] = kSerialMaxPorts;
      return;
    case SerialOperation::kClose:
    case SerialOperation::kPurge:
      return;
  }
}

// The pooled handler is expected to be in its recycled state, so only the operation needs setting.
SerialHandler* takeHandler(SerialOperation operation) {
  auto* handler = takeNativeCallHandler<SerialHandler>();
  handler->operation = operation;
  return handler;
}

// A handler for an operation on the port object's port (none when field 1
// holds no port), with the int argument.
SerialHandler* takePortHandler(SerialOperation operation, uint32_t object, int32_t argument) {
  SerialHandler* handler = takeHandler(operation);
  // acquire answers a counted reference, or null when the id names no serial port peer; recycle
  // drops that reference.
  handler->port = static_cast<SerialPort*>(peerTable().acquire(ObjectRef(object).peerId(), PeerKind::kSerialPort));
  handler->argument = argument;
  return handler;
}

uint32_t nativeSerialListPorts(uint32_t*) { return takeHandler(SerialOperation::kList)->call(); }

// (name, baud, data bits, parity, stop bits, flow flags, purge) -> port id.
uint32_t nativeSerialOpen(uint32_t* args) {
  SerialHandler* handler = takeHandler(SerialOperation::kOpen);
  SerialOpenRequest& request = handler->request;
  // The String is copied on the machine's thread, before the work runs on a worker.
  appendJavaString(request.deviceName, args[0]);
  request.baudRate = static_cast<int32_t>(args[1]);
  request.dataBits = static_cast<int32_t>(args[2]);
  request.parity = static_cast<int32_t>(args[3]);
  request.stopBits = static_cast<int32_t>(args[4]);
  request.flowFlags = static_cast<int32_t>(args[5]);
  // Any nonzero word counts as true.
  request.purge = args[6] != 0;
  return handler->call();
}

uint32_t nativeSerialClose(uint32_t* args) { return takePortHandler(SerialOperation::kClose, args[0], 0)->call(); }

uint32_t nativeSerialTestPort(uint32_t* args) {
  SerialHandler* handler = takeHandler(SerialOperation::kTest);
  appendJavaString(handler->text, args[0]);
  return handler->call();
}

uint32_t nativeSerialGetStream(uint32_t* args) { return takePortHandler(SerialOperation::kStream, args[0], 0)->call(); }

uint32_t nativeSerialSetFlowControl(uint32_t* args) {
  return takePortHandler(SerialOperation::kFlowControl, args[0], static_cast<int32_t>(args[1]))->call();
}

uint32_t nativeSerialPurge(uint32_t* args) {
  return takePortHandler(SerialOperation::kPurge, args[0], static_cast<int32_t>(args[1]))->call();
}

uint32_t nativeSerialMaxPorts(uint32_t*) { return takeHandler(SerialOperation::kMaxPorts)->call(); }

uint32_t nativeSerialPortName(uint32_t* args) {
  SerialHandler* handler = takeHandler(SerialOperation::kName);
  handler->argument = static_cast<int32_t>(args[0]);
  return handler->call();
}

// Each row binds a hash and descriptor to its native; instance natives receive the port object in
// args[0], which takePortHandler reads field 1 of.
constexpr std::array<NativeMethodEntry, 9> kRows = {{
    {0x9ed172a5, nativeSerialListPorts, "()Ljava/lang/String;", kStaticNative},
    {0x9ed1dd61, nativeSerialOpen, "(Ljava/lang/String;IIIIIZ)I", kStaticNative},
    {0x9ed1dc0a, nativeSerialClose, "()V", kInstanceNative},
    {0x9ed183dc, nativeSerialTestPort, "(Ljava/lang/String;)Z", kStaticNative},
    {0x9ed1280d, nativeSerialGetStream, "(Z)I", kInstanceNative},
    {0x9ed1ae52, nativeSerialSetFlowControl, "(I)Z", kInstanceNative},
    {0x9ed1c4c9, nativeSerialPurge, "(I)V", kInstanceNative},
    {0x9ed1c393, nativeSerialMaxPorts, "()I", kStaticNative},
    {0x9ed16b25, nativeSerialPortName, "(I)Ljava/lang/String;", kStaticNative},
}};

}  // namespace

NativeRows serialNatives() { return kRows; }

// "com12:" passes: c, o and m match after lowering, '1' is a digit from 1, the trailing ':' is
// cut, leaving '2' to check. "COM0", "COM:" and "COM1x" fail.
bool isSerialPortName(WideView name) {
  // Lowers ASCII capitals only; every other unit is compared as it stands.
  auto lower = [](WCHAR unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit - u'A' + u'a') : unit; };
  if (name.text == nullptr || name.length < 4 || lower(name.text[0]) != u'c' || lower(name.text[1]) != u'o' ||
      lower(name.text[2]) != u'm' || name.text[3] < u'1' || name.text[3] > u'9') {
    return false;
  }
  // The colon is only cut when the name is longer than four units, so it never stands in for the
  // first digit.
  int32_t end = name.length > 4 && name.text[name.length - 1] == u':' ? name.length - 1 : name.length;
  for (int32_t i = 4; i < end; ++i) {
    if (name.text[i] < u'0' || name.text[i] > u'9') return false;
  }
  return true;
}

}  // namespace ixo
