#include "natives/net_natives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/sockets.h"
#include "vm/base/exception_names.h"
#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/native_call.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {

namespace {

constexpr ByteView kInetAddress = classlib::name("java/net/InetAddress");
constexpr ByteView kNetworkInterface = classlib::name("ixo/net/NetworkInterface");
constexpr ByteView kSocketClosed = classlib::name("Socket closed.");
constexpr ByteView kSocketError = classlib::name("Socket error");
constexpr ByteView kNoPeerId = classlib::name("No room for another socket.");

// The operation of the address handler that lists the interfaces.
constexpr int32_t kListInterfaces = 1000;

// ---- Fields by name ----

// An instance field of the object's class (or a superclass), found by name.
struct NamedField {
  // Null when the object or the field is missing, or the field is static.
  uint32_t* slot = nullptr;
  ByteView descriptor;
};

NamedField namedField(uint32_t object, const char* name) {
  ObjectRef ref(object);
  ClassRecord* record = ref.classOf();
  ClassRecord* declaring = nullptr;
  const FieldRecord* field = record == nullptr ? nullptr : findFieldByName(record, ByteView(name), &declaring);
  if (field == nullptr || (field->accessFlags & kAccStatic) != 0) return {};
  return {ref.fieldAddress(field), field->owner->utf8At(field->descriptorIndex)};
}

bool isIntField(const NamedField& field) {
  return field.slot != nullptr && sameText(field.descriptor, classlib::name("I"));
}

// The int field's value; 0 when there is no such int field.
int32_t readInt(uint32_t object, const char* name) {
  NamedField field = namedField(object, name);
  return isIntField(field) ? static_cast<int32_t>(*field.slot) : 0;
}

void writeInt(uint32_t object, const char* name, int32_t value) {
  NamedField field = namedField(object, name);
  if (isIntField(field)) *field.slot = static_cast<uint32_t>(value);
}

// The reference field's value; 0 when there is no such reference field.
uint32_t readObject(uint32_t object, const char* name) {
  NamedField field = namedField(object, name);
  return field.slot != nullptr && isReferenceDescriptor(field.descriptor) ? *field.slot : 0;
}

// Stores the value only into a reference field whose type holds it.
void writeObject(uint32_t object, const char* name, uint32_t value) {
  NamedField field = namedField(object, name);
  if (field.slot != nullptr && isReferenceDescriptor(field.descriptor) && referenceFits(value, field.descriptor)) {
    *field.slot = value;
  }
}

// Reads the address object of the field into the record, which is reset
// first (a pooled record keeps nothing of an earlier call); a null field
// leaves the record unset.
void readAddressField(uint32_t object, const char* name, SocketAddress& address) {
  address.reset();
  uint32_t value = readObject(object, name);
  if (value != 0) ObjectRef(value).fillSocketAddress(address);
}

// Stores a new address object of the record into the field; false with an
// exception pending when it could not be made.
bool writeAddressField(uint32_t object, const char* name, const SocketAddress& address) {
  ObjectRef made;
  made.makeInetAddress(address);
  if (exceptionPending()) return false;
  writeObject(object, name, made.handle);
  return true;
}

// ---- Handlers ----

// The socket kinds a socket option or a handler may work on.
Socket* acquireSocket(uint32_t id, PeerKind kind) { return static_cast<Socket*>(peerTable().acquire(id, kind)); }

// What every socket handler shares: the socket the call works on, counted
// for the whole call, which a cancel closes so that a blocked accept,
// receive or connect ends when the machine stops.
class SocketCallHandler : public NativeCallHandler {
 public:
  explicit SocketCallHandler(uint32_t poolId) : NativeCallHandler(poolId) {}

  void cancel() override {
    Socket* target;
    {
      EventLockGuard guard(lock);
      target = socket_;
      addRefOf(target);
    }
    if (target != nullptr) {
      target->close();
      target->dropRef();
    }
    NativeCallHandler::cancel();
  }

  void recycle() override {
    setSocket(nullptr);
    object = 0;
    NativeCallHandler::recycle();
  }

  // Replaces the socket, taking over the caller's reference. The worker
  // sets the socket it makes while a cancel may read it: under the lock.
  void setSocket(Socket* next) {
    Socket* old;
    {
      EventLockGuard guard(lock);
      old = std::exchange(socket_, next);
    }
    dropRefOf(old);
  }
  Socket* socket() const { return socket_; }

  // Records java/io/IOException with the socket's recorded text, else the
  // fallback.
  void failWithSocketError(Socket& failed, const WCHAR* fallback) {
    IoError* record = failed.takeError();
    if (record->message == nullptr || record->message->wideView().length == 0) {
      record->dropRef();
      record = new IoError(fallback, -1);
    }
    setIOError(record);
  }

  // Closes the socket: the close operation of every socket kind.
  void closeSocket(const WCHAR* fallback) {
    if (socket_ != nullptr && !socket_->close()) failWithSocketError(*socket_, fallback);
  }

  int32_t operation = 0;
  // The language object of the call (a root of the parked thread's stack).
  uint32_t object = 0;

 private:
  Socket* socket_ = nullptr;
};

// Enters a socket the call made in the peer table under the object's field
// 1 and answers its id; the socket is closed and released when that fails
// (an exception is then pending).
uint32_t attachSocket(uint32_t object, Socket* made, PeerKind kind) {
  ObjectRef holder(object);
  if (!holder.attachPeer(made, kind)) {
    made->close();
    made->dropRef();
    raisePending(kIOException, kNoPeerId);
    return 0;
  }
  return holder.peerId();
}

// Takes a socket the call made out of the handler, with its reference.
template <typename Result>
Result* takeSocket(SocketCallHandler& handler) {
  Socket* made = handler.socket();
  addRefOf(made);
  handler.setSocket(nullptr);
  return static_cast<Result*>(made);
}

// Attaches the listening or datagram socket the call bound to the object
// and writes the address and port it is bound to; answers its id, or 0
// (the socket closed and released) when that fails.
uint32_t attachBoundSocket(SocketCallHandler& handler, uint32_t object, PeerKind kind) {
  auto* made = takeSocket<BoundSocket>(handler);
  if (!pushNativeRoot(object)) {
    made->close();
    made->dropRef();
    return 0;
  }
  SocketAddress bound;
  bound.copy(made->boundAddress);
  int32_t port = made->boundPort;
  uint32_t id = attachSocket(object, made, kind);
  if (id != 0) {
    writeInt(object, "localPort", port);
    writeAddressField(object, "localAddress", bound);
  }
  popNativeRoot();
  return id;
}

// ---- Stream sockets ----

class SocketConnectHandler : public SocketCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSocketConnectHandlerId;
  SocketConnectHandler() : SocketCallHandler(kPoolId) {}

  void work() override {
    if (operation == kSocketClose) return closeSocket(u"Could not close socket.");
    if (operation == kSocketShutdownOutput) {
      auto* connected = static_cast<Win32Socket*>(socket());
      if (!connected->shutdownOutput()) failWithSocketError(*connected, u"Could not shut down output.");
      return;
    }
    auto* made = new Win32Socket(INVALID_SOCKET);
    setSocket(made);
    if (!made->connect(request)) {
      failWithSocketError(*made, u"Could not connect.");
      setSocket(nullptr);
    }
  }

  void storeResult(uint32_t* words) override {
    words[0] = words[1] = 0;
    if (operation != kSocketConnect || socket() == nullptr) return;
    words[0] = attachSocket(object, takeSocket<Win32Socket>(*this), PeerKind::kSocket);
  }

  ConnectRequest request;
};

// Writes the connected socket's addresses and ports into the object.
void storeSocketAddresses(uint32_t object, const Win32Socket& socket) {
  if (!pushNativeRoot(object)) return;
  if (writeAddressField(object, "remoteAddress", socket.remoteAddress) &&
      writeAddressField(object, "localAddress", socket.localAddress)) {
    writeInt(object, "remotePort", socket.remotePort);
    writeInt(object, "localPort", socket.localPort);
  }
  popNativeRoot();
}

// The socket's one stream as a new stream peer id (each id holds its own
// reference); 0 after raising.
uint32_t socketStreamId(Win32Socket& socket) {
  SocketStream* stream = socket.streamSource.stream();
  if (stream == nullptr) {
    IoError* record = socket.takeError();
    String* text = record->message;
    if (text != nullptr && text->wideView().length > 0) {
      throwWithStringMessage(kIOException, text);
    } else {
      raisePending(kIOException, kSocketError);
    }
    record->dropRef();
    return 0;
  }
  uint32_t id = peerTable().add(stream, PeerKind::kStream);
  if (id == 0) {
    stream->dropRef();
    raisePending(kIOException, kNoPeerId);
  }
  return id;
}

}  // namespace

uint32_t nativeSocketConnect(uint32_t* args) {
  uint32_t object = args[0];
  auto operation = static_cast<int32_t>(args[1]);
  ObjectRef holder(object);
  auto* peer = holder.peerAs<Win32Socket>(PeerKind::kSocket);
  if (peer == nullptr && operation != kSocketConnect) {
    if (operation != kSocketClose) raisePending(kIOException, kSocketClosed);
    return 0;
  }
  switch (operation) {
    case kSocketInputStream:
    case kSocketOutputStream:
      return socketStreamId(*peer);
    case kSocketAddresses:
      storeSocketAddresses(object, *peer);
      return 0;
    case kSocketConnect:
    case kSocketClose:
    case kSocketShutdownOutput:
      break;
    default:
      return 0;
  }
  auto* handler = takeNativeCallHandler<SocketConnectHandler>();
  handler->operation = operation;
  handler->object = object;
  if (operation == kSocketConnect) {
    ConnectRequest& request = handler->request;
    readAddressField(object, "remoteAddress", request.addresses.remote);
    readAddressField(object, "localAddress", request.addresses.local);
    request.remotePort = readInt(object, "remotePort");
    request.localPort = readInt(object, "localPort");
  } else {
    peer->addRef();
    handler->setSocket(peer);
    // A closed socket's id goes now; the handler's reference keeps the
    // socket until its close has run.
    if (operation == kSocketClose) holder.releasePeer(PeerKind::kSocket);
  }
  return handler->call();
}

namespace {

// ---- Listening sockets ----

class ServerSocketHandler : public SocketCallHandler {
 public:
  static constexpr uint32_t kPoolId = kServerSocketHandlerId;
  ServerSocketHandler() : SocketCallHandler(kPoolId) {}

  void work() override {
    switch (operation) {
      case kServerSocketCreate:
        return create();
      case kServerSocketAccept:
        return accept();
      case kSocketClose:
        return closeSocket(u"Error closing ServerSocket");
      default:
        return;
    }
  }

  void storeResult(uint32_t* words) override {
    words[0] = words[1] = 0;
    if (operation == kServerSocketCreate && socket() != nullptr) {
      words[0] = attachBoundSocket(*this, object, PeerKind::kServerSocket);
    } else if (operation == kServerSocketAccept && accepted != nullptr) {
      words[0] = peerTable().add(accepted, PeerKind::kSocket);
      if (words[0] == 0) {
        accepted->close();
        accepted->dropRef();
        raisePending(kIOException, kNoPeerId);
      }
      accepted = nullptr;
    }
  }

  // An accepted connection that no result took (the call was cancelled)
  // is closed.
  void completed() override {
    if (accepted == nullptr) return;
    accepted->close();
    accepted->dropRef();
    accepted = nullptr;
  }

  SocketAddress bindAddress;
  int32_t port = 0;
  int32_t backlog = 0;
  Win32Socket* accepted = nullptr;

 private:
  void create() {
    auto* made = new ServerSocket;
    made->backlog = backlog;
    setSocket(made);
    if (!made->listen(bindAddress, port)) {
      failWithSocketError(*made, u"Could not listen.");
      setSocket(nullptr);
    }
  }

  void accept() {
    Socket& server = *socket();
    SOCKET listening = server.handle.load();
    if (listening == INVALID_SOCKET) {
      server.setError(u"Socket not created.");
      return failWithSocketError(server, u"Socket not created.");
    }
    SOCKET connection = ::accept(listening, nullptr, nullptr);
    if (connection == INVALID_SOCKET) {
      server.setSystemError(u"Could not accept connection.");
      return failWithSocketError(server, u"Could not accept connection.");
    }
    accepted = new Win32Socket(connection);
  }
};

}  // namespace

uint32_t nativeServerSocketOperation(uint32_t* args) {
  uint32_t object = args[0];
  auto operation = static_cast<int32_t>(args[1]);
  if (operation != kServerSocketCreate && operation != kServerSocketAccept && operation != kSocketClose) return 0;
  ObjectRef holder(object);
  Socket* peer = nullptr;
  if (operation != kServerSocketCreate) {
    peer = holder.peerAs<Socket>(PeerKind::kServerSocket);
    if (peer == nullptr) {
      if (operation == kServerSocketAccept) raisePending(kIOException, classlib::name("ServerSocket closed"));
      return 0;
    }
    peer->addRef();
  }
  auto* handler = takeNativeCallHandler<ServerSocketHandler>();
  handler->operation = operation;
  handler->object = object;
  handler->setSocket(peer);
  handler->port = static_cast<int32_t>(args[2]);
  handler->backlog = static_cast<int32_t>(args[3]);
  handler->bindAddress.reset();
  if (args[4] != 0) ObjectRef(args[4]).fillSocketAddress(handler->bindAddress);
  if (operation == kSocketClose) holder.releasePeer(PeerKind::kServerSocket);
  return handler->call();
}

namespace {

// ---- Options ----

class SocketOptionHandler : public SocketCallHandler {
 public:
  static constexpr uint32_t kPoolId = kSocketOptionHandlerId;
  SocketOptionHandler() : SocketCallHandler(kPoolId) {}

  void work() override {
    Socket& target = *socket();
    if (set) {
      if (!target.setOption(option, value)) failWithSocketError(target, u"Could not set parameter value.");
    } else if (!target.getOption(option, value)) {
      failWithSocketError(target, u"Could not get parameter value.");
    }
  }

  void storeResult(uint32_t* words) override {
    words[0] = static_cast<uint32_t>(value);
    words[1] = 0;
  }

  int32_t option = 0;
  int32_t value = 0;
  bool set = false;
};

// The socket of any kind behind the id, with a reference; null for an id
// that names no socket.
Socket* acquireAnySocket(uint32_t id) {
  for (PeerKind kind : {PeerKind::kSocket, PeerKind::kServerSocket, PeerKind::kDatagramSocket}) {
    if (Socket* found = acquireSocket(id, kind)) return found;
  }
  return nullptr;
}

}  // namespace

uint32_t nativeSocketOption(uint32_t* args) {
  Socket* target = acquireAnySocket(args[1]);
  if (target == nullptr) return 0;
  auto* handler = takeNativeCallHandler<SocketOptionHandler>();
  handler->setSocket(target);
  handler->option = static_cast<int32_t>(args[3]);
  handler->value = static_cast<int32_t>(args[4]);
  handler->set = args[5] != 0;
  return handler->call();
}

namespace {

// ---- Datagram sockets ----

class DatagramHandler : public SocketCallHandler {
 public:
  static constexpr uint32_t kPoolId = kDatagramHandlerId;
  DatagramHandler() : SocketCallHandler(kPoolId) {}

  void work() override {
    switch (operation) {
      case kDatagramBind:
        return bind();
      case kDatagramSend:
        return send();
      case kDatagramReceive:
        return receive();
      case kSocketClose:
        return closeSocket(u"Error closing DatagramSocket");
      default:
        return;
    }
  }

  void storeResult(uint32_t* words) override {
    words[0] = words[1] = 0;
    if (operation == kDatagramBind && socket() != nullptr) {
      words[0] = attachBoundSocket(*this, object, PeerKind::kDatagramSocket);
    } else if (operation == kDatagramReceive) {
      storeReceived();
    }
  }

  SocketAddress address;
  int32_t port = 0;
  uint32_t packet = 0;
  ByteBuffer buffer;
  int32_t length = 0;

 private:
  void bind() {
    auto* made = new DatagramSocket;
    setSocket(made);
    if (!made->bind(address, port)) {
      failWithSocketError(*made, u"Could not bind.");
      setSocket(nullptr);
    }
  }

  void send() {
    Socket& target = *socket();
    sockaddr_in to;
    if (!address.toSockaddr(to, port)) {
      target.setError(u"Cannot send to that address type.");
      return failWithSocketError(target, u"Could not send datagram");
    }
    int sent = sendto(target.handle.load(), reinterpret_cast<const char*>(buffer.bytes()), length, 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE) {
      target.setSystemError(u"Could not send datagram");
      failWithSocketError(target, u"Could not send datagram");
    }
  }

  void receive() {
    Socket& target = *socket();
    sockaddr_in from{};
    int fromLength = sizeof from;
    int got = recvfrom(target.handle.load(), reinterpret_cast<char*>(buffer.bytes()), length, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEMSGSIZE) {
        target.setSystemError(u"Could not read datagram");
        return failWithSocketError(target, u"Could not read datagram");
      }
      got = length;
    }
    address.fromSockaddr(from, port);
    length = got;
  }

  // Writes the sender and the bytes into the packet. Its range was checked
  // when the call was made; it is checked again, so no copy can leave the
  // buffer the packet holds now.
  void storeReceived() {
    if (!pushNativeRoot(packet)) return;
    if (writeAddressField(packet, "address", address)) {
      writeInt(packet, "port", port);
      ArrayRange range(readObject(packet, "buffer"), readInt(packet, "offset"), length);
      if (range.check(kTypeByte)) {
        if (length > 0) std::memcpy(range.data() + range.offset, buffer.bytes(), static_cast<size_t>(length));
        writeInt(packet, "length", length);
      }
    }
    popNativeRoot();
  }
};

// Checks the packet's range and copies what a send or receive needs into
// the handler; false after raising.
bool readPacket(DatagramHandler& handler, uint32_t packet, bool sending) {
  ArrayRange range(readObject(packet, "buffer"), readInt(packet, "offset"), readInt(packet, "length"));
  if (packet == 0) return raisePending(kNullPointerException, ByteView()), false;
  if (!range.check(kTypeByte)) return false;
  int32_t n = std::min(range.count, kMaxDatagramBytes);
  if (handler.buffer.reserve(static_cast<uint32_t>(std::max(n, 1))) == nullptr) {
    return raisePending(kOutOfMemoryError, ByteView()), false;
  }
  handler.length = n;
  handler.packet = packet;
  if (!sending) return true;
  if (n > 0) std::memcpy(handler.buffer.bytes(), range.data() + range.offset, static_cast<size_t>(n));
  readAddressField(packet, "address", handler.address);
  handler.port = readInt(packet, "port");
  return true;
}

}  // namespace

uint32_t nativeDatagramOperation(uint32_t* args) {
  uint32_t object = args[0];
  auto operation = static_cast<int32_t>(args[1]);
  if (operation < kSocketClose || operation > kDatagramSend || operation == 0) return 0;
  ObjectRef holder(object);
  Socket* peer = nullptr;
  if (operation != kDatagramBind) {
    peer = holder.peerAs<Socket>(PeerKind::kDatagramSocket);
    if (peer == nullptr) {
      if (operation != kSocketClose) raisePending(kIOException, classlib::name("DatagramSocket closed"));
      return 0;
    }
  }
  auto* handler = takeNativeCallHandler<DatagramHandler>();
  handler->operation = operation;
  handler->object = object;
  handler->address.reset();
  handler->port = static_cast<int32_t>(args[2]);
  handler->packet = 0;
  if (operation == kDatagramBind) {
    if (args[3] != 0) ObjectRef(args[3]).fillSocketAddress(handler->address);
  } else if (operation != kSocketClose && !readPacket(*handler, args[3], operation == kDatagramSend)) {
    handler->recycle();
    return 0;
  }
  addRefOf(peer);
  handler->setSocket(peer);
  if (operation == kSocketClose) holder.releasePeer(PeerKind::kDatagramSocket);
  return handler->call();
}

namespace {

// ---- Host names and interfaces ----

class HostLookupHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kHostLookupHandlerId;
  HostLookupHandler() : NativeCallHandler(kPoolId) {}

  void work() override {
    switch (operation) {
      case kLocalHostName:
        text = getLocalHostName();
        if (text == nullptr) text = new String("localhost", -1);
        return;
      case kAnyLocalAddress:
        address.reset();
        address.set = true;
        return;
      case kReverseLookup:
        return reverseLookup();
      case kNameLookup:
        return nameLookup();
      case kListInterfaces:
        return listInterfaces();
      default:
        return;
    }
  }

  void storeResult(uint32_t* words) override;

  void recycle() override {
    dropRefOf(text);
    text = nullptr;
    addresses.reset();
    interfaces.reset();
    interfaceCount = 0;
    NativeCallHandler::recycle();
  }

  int32_t operation = 0;
  TextBuffer name;
  SocketAddress address;
  String* text = nullptr;
  std::unique_ptr<RefVector> addresses;
  std::unique_ptr<NetworkInterfaceRecord[]> interfaces;
  int32_t interfaceCount = 0;

 private:
  void reverseLookup() {
    // Only an IPv4 address has a name to look up here.
    hostent* entry = address.set && address.length == 4 && startSockets()
                         ? gethostbyaddr(reinterpret_cast<const char*>(address.bytes), 4, AF_INET)
                         : nullptr;
    if (entry == nullptr) return setError(kUnknownHostException.text, ByteView());
    text = new String(entry->h_name, -1);
  }

  void nameLookup() {
    WideView host = name.view();
    addresses = std::make_unique<RefVector>();
    // A name with a NUL in it would be looked up cut short: it names no
    // host.
    if (host.holdsNul() || lookupHost(host, *addresses) == 0 || addresses->length == 0) {
      setError(kUnknownHostException.text, host.text, host.length);
    }
  }

  void listInterfaces() {
    IoError* error = nullptr;
    interfaces.reset(listNetworkInterfaces(interfaceCount, error));
    if (interfaces == nullptr) {
      if (error == nullptr) error = new IoError(u"Can't get network interfaces.", -1);
      setIOError(error);
    }
  }

  void storeAddresses(uint32_t* words);
  void storeInterfaces(uint32_t* words);
};

uint32_t newStringOf(String* text) {
  WideView wide = text->wideView();
  return newString(wide.length, nullptr, wide.text);
}

void HostLookupHandler::storeAddresses(uint32_t* words) {
  ClassRecord* element = requireClass(kInetAddress, 0);
  if (element == nullptr) return;
  int32_t count = addresses->length;
  uint32_t array = newObjectArray(element, count);
  if (array == 0 || !pushNativeRoot(array)) return;
  for (int32_t i = 0; i < count; ++i) {
    ObjectRef made;
    made.makeInetAddress(*static_cast<SocketAddress*>(addresses->items()[i]));
    if (exceptionPending()) break;
    arrayElements<uint32_t>(objectBody(array))[i] = made.handle;
  }
  popNativeRoot();
  if (!exceptionPending()) words[0] = array;
}

void HostLookupHandler::storeInterfaces(uint32_t* words) {
  ClassRecord* element = requireClass(kNetworkInterface, 0);
  if (element == nullptr) return;
  uint32_t array = newObjectArray(element, interfaceCount);
  if (array == 0 || !pushNativeRoot(array)) return;
  for (int32_t i = 0; i < interfaceCount && !exceptionPending(); ++i) {
    const NetworkInterfaceRecord& record = interfaces[i];
    uint32_t entry = newInstance(element);
    if (entry == 0) break;
    arrayElements<uint32_t>(objectBody(array))[i] = entry;
    const std::pair<const char*, String*> texts[] = {
        {"macAddress", record.hardwareAddress}, {"deviceName", record.deviceName}, {"allProperties", record.properties}};
    for (const auto& [field, value] : texts) {
      if (value == nullptr || value->wideView().length == 0) continue;
      uint32_t string = newStringOf(value);
      if (string == 0) break;
      writeObject(entry, field, string);
    }
    if (record.address.set || record.address.hostName != nullptr) {
      writeAddressField(entry, record.address.length == 16 ? "inet6Address" : "inet4Address", record.address);
    }
  }
  popNativeRoot();
  if (!exceptionPending()) words[0] = array;
}

void HostLookupHandler::storeResult(uint32_t* words) {
  words[0] = words[1] = 0;
  switch (operation) {
    case kLocalHostName:
    case kReverseLookup:
      words[0] = newStringOf(text);
      return;
    case kAnyLocalAddress: {
      uint32_t bytes = newArray(kTypeByte, 4);
      if (bytes != 0) std::memcpy(arrayElements<uint8_t>(objectBody(bytes)), address.bytes, 4);
      words[0] = bytes;
      return;
    }
    case kNameLookup:
      return storeAddresses(words);
    case kListInterfaces:
      return storeInterfaces(words);
    default:
      return;
  }
}

uint32_t startLookup(int32_t operation, uint32_t argument) {
  auto* handler = takeNativeCallHandler<HostLookupHandler>();
  handler->operation = operation;
  handler->name.reset(0);
  handler->address.reset();
  if (operation == kNameLookup) {
    appendJavaString(handler->name, argument);
  } else if (operation == kReverseLookup) {
    // At most the record's 16 bytes are taken; only 4 are looked up.
    uint32_t* body = checkedObjectBody(argument);
    if (body != nullptr && isArrayBody(body) && arrayHeader(body)->typeCode == kTypeByte) {
      int32_t length = arrayHeader(body)->length;
      int32_t n = std::min<int32_t>(length, sizeof handler->address.bytes);
      std::memcpy(handler->address.bytes, arrayElements<uint8_t>(body), static_cast<size_t>(n));
      handler->address.length = length;
      handler->address.set = true;
    }
  }
  return handler->call();
}

constexpr std::array<NativeMethodEntry, 6> kRows = {{
    {0xe754ebb6, nativeInetAddressOperation, "(ILjava/lang/Object;)Ljava/lang/Object;", kStaticNative},
    {0x5c1882f0, nativeNetworkInterfaces, "(I)[Ljava/lang/Object;", kStaticNative},
    {0x6c0f59cf, nativeSocketConnect, "(I)I", kInstanceNative},
    {0x09d5d62a, nativeServerSocketOperation, "(IIILjava/lang/Object;)I", kInstanceNative},
    {0x09d5a969, nativeSocketOption, "(IIIIZ)I", kInstanceNative},
    {0x3457ee61, nativeDatagramOperation, "(IILjava/lang/Object;)I", kInstanceNative},
}};

}  // namespace

uint32_t nativeInetAddressOperation(uint32_t* args) {
  auto operation = static_cast<int32_t>(args[0]);
  if (operation < kLocalHostName || operation > kNameLookup) return 0;
  return startLookup(operation, args[1]);
}

uint32_t nativeNetworkInterfaces(uint32_t*) { return startLookup(kListInterfaces, 0); }

NativeRows netNatives() { return kRows; }

}  // namespace ixo
