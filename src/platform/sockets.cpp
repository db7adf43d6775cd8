/*
 * Starts WinSock once per process, looks up host names, maps the caller's option numbers to socket
 * options, and implements IPv4 stream sockets, bound sockets and listening sockets with their byte
 * streams. Socket keeps its handle in an atomic and its closed flag in its monitor, and it changes
 * its error record under the monitor's event lock; a failing SocketStream moves that record into
 * its own error. SocketStreamSource makes at most one SocketStream and hands out references to it.
 * Each stream holds a reference on its socket, and closing the socket drops the cached stream.
 */
#include "platform/sockets.h"

#include <algorithm>
#include <cstring>

#include "win32/files.h"

namespace ixo {

namespace {

// ---- starting WinSock ----

// 0 before the first start, then 1 (started) or -1 (failed) for good.
std::atomic<int>& startState() {
  // The state is atomic so that the unlocked fast path in startSockets can read a finished start
  // without taking startLock.
  static std::atomic<int> state{0};
  return state;
}

// Serialises the first start. Built on first use, never destroyed.
EventLock& startLock() {
  static EventLock* const lock = new EventLock;
  return *lock;
}

// ---- options ----

enum class OptionValue {
  plain,   // the int as it is
  flag,    // 1 when non-zero, else 0
  linger,  // seconds when lingering, -1 when not
};

struct SocketOption {
  int32_t number;
  int level;
  int name;
  OptionValue value;
};

// The system's option numbers; any other number reads 0 and sets nothing.
constexpr SocketOption kSocketOptions[] = {
    {2, SOL_SOCKET, SO_RCVBUF, OptionValue::plain},   {3, SOL_SOCKET, SO_SNDBUF, OptionValue::plain},
    {4, SOL_SOCKET, SO_REUSEADDR, OptionValue::flag}, {5, SOL_SOCKET, SO_BROADCAST, OptionValue::flag},
    {7, IPPROTO_TCP, TCP_NODELAY, OptionValue::flag}, {8, SOL_SOCKET, SO_LINGER, OptionValue::linger},
    {9, SOL_SOCKET, SO_KEEPALIVE, OptionValue::flag},
};

// A linear search over the seven rows; it returns null for any number not in the table.
const SocketOption* findOption(int32_t number) {
  for (const SocketOption& option : kSocketOptions) {
    if (option.number == number) return &option;
  }
  return nullptr;
}

// Every option value crosses as 4 bytes: an int, or the two 16-bit fields
// of the linger structure.
union OptionBytes {
  int integer;
  linger lingering;
};
// This 4-byte size is the option length that getOption and setOption pass, for the int and for the
// linger structure alike.
static_assert(sizeof(OptionBytes) == 4);

OptionBytes encodeOption(OptionValue kind, int32_t value) {
  OptionBytes bytes{};
  switch (kind) {
    case OptionValue::plain:
      bytes.integer = value;
      break;
    case OptionValue::flag:
      bytes.integer = value != 0 ? 1 : 0;
      break;
    case OptionValue::linger:
      // Example: 30 gives lingering on for 30 seconds, while -1 or any other negative value gives
      // lingering off.
      bytes.lingering = value >= 0 ? linger{1, static_cast<uint16_t>(value)} : linger{0, 0};
      break;
  }
  return bytes;
}

int32_t decodeOption(OptionValue kind, const OptionBytes& bytes) {
  switch (kind) {
    case OptionValue::flag:
      return bytes.integer != 0 ? 1 : 0;
    case OptionValue::linger:
      return bytes.lingering.l_onoff != 0 ? bytes.lingering.l_linger : -1;
    case OptionValue::plain:
      break;
  }
  return bytes.integer;
}

HANDLE asHandle(SOCKET s) { return reinterpret_cast<HANDLE>(s); }

}  // namespace

// ---- WinSock start and host names ----

bool startSockets() {
  std::atomic<int>& state = startState();
  // The acquire load pairs with the release store below, so a thread that sees 1 also sees that
  // WinSock's start has completed.
  int known = state.load(std::memory_order_acquire);
  if (known != 0) return known > 0;
  EventLockGuard guard(startLock());
  // The state is checked again under the lock, because another thread may have finished the start
  // while this one waited.
  if (state.load(std::memory_order_relaxed) == 0) {
    WSADATA data;
    // Version 2.0 is asked for; a failed start is stored as -1 and is never retried.
    state.store(WSAStartup(MAKEWORD(2, 0), &data) == 0 ? 1 : -1, std::memory_order_release);
  }
  return state.load(std::memory_order_relaxed) > 0;
}

void stopSockets() {
  static std::atomic<bool> stopped{false};
  // The exchange lets only the first call clean up, and nothing is cleaned up if no start was
  // attempted.
  if (startState().load(std::memory_order_acquire) != 0 && !stopped.exchange(true)) WSACleanup();
}

String* getLocalHostName() {
  if (!startSockets()) return nullptr;
  char name[256];
  if (gethostname(name, int{sizeof name}) != 0) return nullptr;
  return new String(name, -1);
}

void hostAddressAt(const hostent& entry, int32_t i, SocketAddress& record) {
  int32_t length = entry.h_length;
  // At most sizeof bytes are copied, but length keeps the size the system reported; an IPv4 entry
  // gives 4.
  std::memcpy(record.bytes, entry.h_addr_list[i], std::min<size_t>(static_cast<size_t>(length), sizeof record.bytes));
  record.length = length;
  record.set = true;
  record.setHostName(new String(entry.h_name, -1));
}

int32_t lookupHost(WideView name, RefVector& addresses) {
  if (!startSockets()) return 0;
  Utf8Text utf8(name.text, name.length);
  hostent* entry = gethostbyname(utf8.bytes());
  if (entry == nullptr) return 0;
  int32_t count = 0;
  // count ends at the number of records added: if the third add fails, that record is dropped and
  // 2 is returned.
  for (; entry->h_addr_list[count] != nullptr; ++count) {
    auto* record = new SocketAddress;
    hostAddressAt(*entry, count, *record);
    if (!addresses.add(record)) {
      record->dropRef();
      break;
    }
  }
  return count;
}

bool getLocalAddress(SOCKET handle, SocketAddress& record, int32_t& port) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  // fromSockaddr clears the host name, so the local host name, which may be null, is set after it.
  record.fromSockaddr(address, port);
  record.setHostName(getLocalHostName());
  return true;
}

NetworkInterfaceRecord::~NetworkInterfaceRecord() {
  dropRefOf(deviceName);
  dropRefOf(hardwareAddress);
  dropRefOf(properties);
}

NetworkInterfaceRecord* listNetworkInterfaces(int32_t& count, IoError*& error) {
  count = 0;
  error = nullptr;
  if (!startSockets()) {
    error = new IoError(u"Sockets could not be started.", -1);
    return nullptr;
  }
  // The machine's adapters are not enumerated: one fixed entry serves.
  auto* records = new NetworkInterfaceRecord[1];
  records[0].deviceName = new String("eth0", -1);
  records[0].hardwareAddress = new String("fa:ke:ma:ca:dd:re:ss", -1);
  records[0].properties = new String("ip4-mask=255.255.255.0", -1);
  count = 1;
  return records;
}

// ---- SocketAddress ----

bool SocketAddress::toSockaddr(sockaddr_in& out, int32_t port) const {
  // A length of 16, the IPv6 size, is refused; any other length is written as IPv4.
  if (length == 16) return false;
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  // An unset address leaves sin_addr at zero, which is the IPv4 any-address.
  if (set) std::memcpy(&out.sin_addr, bytes, sizeof out.sin_addr);
  return true;
}

void SocketAddress::fromSockaddr(const sockaddr_in& address, int32_t& port) {
  std::memcpy(bytes, &address.sin_addr, sizeof address.sin_addr);
  length = 4;
  set = true;
  setHostName(nullptr);
  port = ntohs(address.sin_port);
}

void SocketAddress::copy(const SocketAddress& from) {
  std::memcpy(bytes, from.bytes, sizeof bytes);
  length = from.length;
  extra = from.extra;
  set = from.set;
  // The new reference is taken before setHostName drops the old one, so copying an address onto
  // itself keeps its name alive.
  addRefOf(from.hostName);
  setHostName(from.hostName);
}

void SocketAddress::reset() {
  std::memset(bytes, 0, sizeof bytes);
  length = 4;
  extra = 0;
  set = false;
  setHostName(nullptr);
}

// The caller's reference is taken over without adding one, and the new name is stored before the
// old one is dropped.
void SocketAddress::setHostName(String* name) {
  String* old = hostName;
  hostName = name;
  dropRefOf(old);
}

// ---- Socket ----

Socket::~Socket() {
  // Whatever the closed flag says, a handle still held is closed: a close
  // that raced with the making of the handle may have missed it.
  SOCKET left = handle.exchange(INVALID_SOCKET);
  if (left != INVALID_SOCKET) closesocket(left);
}

bool Socket::close() {
  if (monitor.setFlag(1) == 0) return true;
  // The streams are closed before the handle, and isConnected already fails for any stream call
  // that starts after the flag was set.
  closeStreams();
  SOCKET current = handle.load();
  if (current == INVALID_SOCKET) return true;
  // When closesocket fails, the handle stays stored and the error record is set; the destructor
  // later closes whatever handle is left.
  if (closesocket(current) == 0) {
    handle.store(INVALID_SOCKET);
    return true;
  }
  setSystemError(u"Could not close socket.");
  return false;
}

bool Socket::isConnected() {
  // Connected means only that the closed flag is clear; the handle itself may still be
  // INVALID_SOCKET.
  if (!closedFlagSet()) return true;
  setError(u"Socket not connected.");
  return false;
}

bool Socket::getOption(int32_t number, int32_t& value) {
  const SocketOption* option = findOption(number);
  value = 0;
  // A number not in the table reads 0 and still counts as success.
  if (option == nullptr) return true;
  OptionBytes bytes{};
  int length = sizeof bytes;
  if (getsockopt(handle.load(), option->level, option->name, reinterpret_cast<char*>(&bytes), &length) != 0) {
    setSystemError(u"Could not get parameter value.");
    return false;
  }
  value = decodeOption(option->value, bytes);
  return true;
}

bool Socket::setOption(int32_t number, int32_t value) {
  const SocketOption* option = findOption(number);
  if (option == nullptr) return true;
  OptionBytes bytes = encodeOption(option->value, value);
  if (setsockopt(handle.load(), option->level, option->name, reinterpret_cast<const char*>(&bytes), sizeof bytes) !=
      0) {
    setSystemError(u"Could not set parameter value.");
    return false;
  }
  return true;
}

void Socket::setError(const WCHAR* text) {
  EventLockGuard guard(monitor.eventLock);
  error.setText(text, -1);
}

void Socket::setSystemError(const WCHAR* fallback) {
  // The code is read before the lock is taken, while it still belongs to the call that failed.
  String* text = systemErrorText(static_cast<DWORD>(WSAGetLastError()), fallback, -1);
  EventLockGuard guard(monitor.eventLock);
  error.setString(text);
}

IoError* Socket::takeError() {
  EventLockGuard guard(monitor.eventLock);
  return error.take(u"");
}

// ---- Win32Socket ----

Win32Socket::Win32Socket(SOCKET accepted) {
  if (accepted == INVALID_SOCKET) return;
  handle.store(accepted);
  getLocalAddress(accepted, localAddress, localPort);
  sockaddr_in peer{};
  int length = sizeof peer;
  // When getpeername fails, the remote address and port keep their defaults.
  if (getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    remoteAddress.fromSockaddr(peer, remotePort);
  }
}

bool Win32Socket::closeStreams() {
  streamSource.markClosed();
  return true;
}

bool Win32Socket::failConnect(const WCHAR* fallback) {
  if (fallback != nullptr) setSystemError(fallback);
  close();
  // close has set the flag and closed the stored handle; this exchange closes any handle close
  // left behind, for example when the flag was already set.
  SOCKET left = handle.exchange(INVALID_SOCKET);
  if (left != INVALID_SOCKET) closesocket(left);
  return false;
}

bool Win32Socket::connect(const ConnectRequest& request) {
  if (!startSockets()) return failConnect(nullptr);
  SOCKET made = socket(AF_INET, SOCK_STREAM, 0);
  if (made == INVALID_SOCKET) return failConnect(u"Could not create socket.");
  // The handle is stored before the closed flag is read, so a racing close either finds the handle
  // and closes it, or has set the flag that the check below sees.
  handle.store(made);
  // The handle is not inherited, so a child process started later does not hold the connection
  // open.
  SetHandleInformation(asHandle(made), HANDLE_FLAG_INHERIT, 0);
  // A close that came before the handle was stored could not close it.
  if (closedFlagSet()) {
    setError(u"Socket not connected.");
    return failConnect(nullptr);
  }
  const SocketAddress& remote = request.addresses.remote;
  const SocketAddress& local = request.addresses.local;
  // A 16-byte remote is refused here, which is why the remote toSockaddr call below needs no
  // check.
  if (remote.length == 16) {
    setError(u"Cannot connect to that address type.");
    return failConnect(nullptr);
  }
  // A local address is bound only when a set address or a host name was given; otherwise connect
  // picks the local address and port.
  if (local.set || local.hostName != nullptr) {
    sockaddr_in localName;
    if (!local.toSockaddr(localName, request.localPort)) {
      setError(u"Cannot bind to that address type.");
      return failConnect(nullptr);
    }
    if (::bind(made, reinterpret_cast<sockaddr*>(&localName), sizeof localName) != 0) {
      return failConnect(u"Cannot bind to requested address.");
    }
  }
  if (request.timeoutMillis > 0) {
    DWORD timeout = static_cast<DWORD>(request.timeoutMillis);
    setsockopt(made, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  }
  sockaddr_in remoteName;
  remote.toSockaddr(remoteName, request.remotePort);
  if (::connect(made, reinterpret_cast<sockaddr*>(&remoteName), sizeof remoteName) != 0) {
    return failConnect(u"Cannot connect to the destination.");
  }
  int on = 1;
  // Nagle's algorithm is turned off, so small writes go out at once.
  setsockopt(made, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  remoteAddress.copy(remote);
  remotePort = request.remotePort;
  getLocalAddress(made, localAddress, localPort);
  return true;
}

bool Win32Socket::shutdownOutput() {
  if (!isConnected()) return false;
  // SD_SEND ends only the sending side: the peer reads end of stream, while this side can still
  // receive.
  if (shutdown(handle.load(), SD_SEND) == 0) return true;
  setSystemError(u"Could not shut down output.");
  return false;
}

// ---- SocketStreamSource ----

Stream* SocketStreamSource::openStream(bool& flag) {
  flag = false;
  return new SocketStream(owner);
}

SocketStream* SocketStreamSource::stream() {
  EventLockGuard guard(lock);
  // The first call makes the stream, and later calls add a reference to the same one; after
  // markClosed, cached is null and opened stays true, so no new stream is made.
  if (!opened) {
    bool flag;
    cached = static_cast<SocketStream*>(openStream(flag));
    opened = true;
  }
  addRefOf(cached);
  return cached;
}

void SocketStreamSource::markClosed() {
  SocketStream* doomed;
  {
    EventLockGuard guard(lock);
    // opened is set even when no stream was ever made, so stream() never makes one after the
    // socket has closed.
    opened = true;
    doomed = cached;
    cached = nullptr;
  }
  // Outside the lock: the stream's destruction releases the socket.
  dropRefOf(doomed);
}

// ---- SocketStream ----

SocketStream::SocketStream(Win32Socket* socket) : socket_(socket) { socket_->addRef(); }

SocketStream::~SocketStream() { socket_->dropRef(); }

template <typename Result>
Result SocketStream::failWithSocketError(Result failure) {
  // Under the socket's lock, so a reader and a writer failing at once each
  // move a whole record.
  EventLockGuard guard(socket_->monitor.eventLock);
  error.setRecord(socket_->takeError());
  return failure;
}

bool SocketStream::close() { return socket_->close(); }

int32_t SocketStream::readRaw(void* buffer, int32_t n) {
  if (!socket_->isConnected()) return failWithSocketError(0);
  int got = recv(socket_->handle.load(), static_cast<char*>(buffer), n, 0);
  // A return of 0 means the peer has closed its sending side, which is reported as end of stream
  // (-1).
  if (got == 0) return -1;
  if (got == SOCKET_ERROR) {
    socket_->setSystemError(u"Error reading from socket.");
    return failWithSocketError(0);
  }
  return got;
}

bool SocketStream::writeRaw(const void* buffer, int32_t n) {
  if (!socket_->isConnected()) return failWithSocketError(false);
  const char* bytes = static_cast<const char*>(buffer);
  // A send may take fewer bytes than it was given; the rest goes in further
  // sends.
  while (n > 0) {
    int sent = send(socket_->handle.load(), bytes, n, 0);
    if (sent == SOCKET_ERROR) {
      socket_->setSystemError(u"Error writing to socket.");
      return failWithSocketError(false);
    }
    // Example: with n = 1000 and sent = 600, the next send starts at byte 600 with the remaining
    // 400.
    bytes += sent;
    n -= sent;
  }
  return true;
}

// ---- BoundSocket and ServerSocket ----

namespace {

// Closes a socket's handle without touching its closed flag.
bool dropHandle(Socket& socket) {
  SOCKET left = socket.handle.exchange(INVALID_SOCKET);
  if (left != INVALID_SOCKET) closesocket(left);
  // dropHandle returns false so that bind and listen can fail in one expression; the closed flag
  // is left as it was.
  return false;
}

}  // namespace

bool BoundSocket::bind(const SocketAddress& address, int32_t port, bool datagram) {
  if (!startSockets()) return false;
  SOCKET made = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
  if (made == INVALID_SOCKET) {
    setSystemError(u"Could not create socket.");
    return false;
  }
  handle.store(made);
  SetHandleInformation(asHandle(made), HANDLE_FLAG_INHERIT, 0);
  boundAddress.copy(address);
  if (!boundAddress.set && boundAddress.hostName == nullptr) {
    std::memset(boundAddress.bytes, 0, sizeof boundAddress.bytes);
    boundAddress.length = 4;
    boundAddress.set = true;
  }
  boundPort = port;
  sockaddr_in name;
  if (!boundAddress.toSockaddr(name, port)) {
    setError(u"Cannot bind to that address type.");
    return dropHandle(*this);
  }
  if (::bind(made, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0) {
    setSystemError(u"Cannot bind to requested address.");
    return dropHandle(*this);
  }
  // The address and port are read back from the system, so a requested port 0 becomes the port the
  // system picked.
  getLocalAddress(made, boundAddress, boundPort);
  return true;
}

bool ServerSocket::listen(const SocketAddress& address, int32_t port) {
  if (!bind(address, port, false)) return false;
  // A backlog below 1 becomes 5.
  if (::listen(handle.load(), backlog < 1 ? 5 : backlog) != 0) {
    setSystemError(u"Cannot listen on port.");
    return dropHandle(*this);
  }
  return true;
}

}  // namespace ixo
