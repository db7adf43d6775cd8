// Sockets: IPv4 networking over WinSock 2.0. WinSock is started once;
// stream sockets connect and carry one byte stream through a SocketStream,
// listening sockets accept connections, datagram sockets bind; host names
// resolve to IPv4 addresses. Every failure leaves an IoError in the failing
// object's ErrorText (the stream's for stream reads and writes) and answers
// false; nothing here raises language exceptions.
//
// Threads: a socket is used from whichever worker runs its native while
// another may close it. Closing is made single by the closed flag (the flag
// byte of the socket's monitor), and a receive or accept blocked on the
// socket ends with an error when it is closed. The ErrorText slot of a
// socket is guarded by its monitor's critical section.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "platform/stream.h"
#include "platform/string.h"
#include "win32/winsock.h"

namespace ixo {

// One IP address with an optional host name. Only IPv4 (length 4) is ever
// produced; a length-16 address is refused wherever it is given.
class SocketAddress : public RefObject {
 public:
  SocketAddress() = default;
  ~SocketAddress() override { dropRefOf(hostName); }

  // An IPv4 sockaddr: the port in network order, the address bytes when the
  // record is set, else 0.0.0.0. False for a length-16 record.
  bool toSockaddr(sockaddr_in& out, int32_t port) const;
  // This record := the 4 address bytes (length 4, set, no host name); the
  // port comes out in host order.
  void fromSockaddr(const sockaddr_in& address, int32_t& port);
  // Copies bytes, length, the extra word and the set flag, and takes a
  // counted reference to the other's host name.
  void copy(const SocketAddress& from);
  // Replaces the host name, taking over the caller's reference (may be null).
  void setHostName(String* name);
  // Back to a new record's state: no address bytes, length 4, unset, no
  // host name.
  void reset();

  uint8_t bytes[16] = {};
  // 4 for IPv4, 16 for IPv6.
  int32_t length = 4;
  // Always 0 here; copied along.
  int32_t extra = 0;
  // True when the address bytes are valid.
  bool set = false;
  String* hostName = nullptr;
};

// The remote address first, then the local one.
struct SocketAddressPair {
  SocketAddress remote;
  SocketAddress local;
};

// What Win32Socket::connect takes: where to connect and, when the local
// address is set or named, where to bind first.
struct ConnectRequest {
  SocketAddressPair addresses;
  int32_t remotePort = 0;
  int32_t localPort = 0;
  // A bound on the connect's wait in milliseconds; 0 for none.
  int32_t timeoutMillis = 0;
};

// The base of every socket object.
class Socket : public RefObject {
 public:
  Socket() = default;
  // Closes the socket when it is still open.
  ~Socket() override;

  // Lets go of the streams made for the socket; the base has none.
  virtual bool closeStreams() { return true; }

  // Sets the closed flag; the first close lets go of the streams and closes
  // the handle, if there is one. A later close answers true at once.
  bool close();
  // False with "Socket not connected." once the closed flag is set.
  bool isConnected();
  // Reads an option by the system's option number (see the table in
  // sockets.cpp); numbers outside the table read 0.
  bool getOption(int32_t number, int32_t& value);
  // Writes an option; numbers outside the table change nothing.
  bool setOption(int32_t number, int32_t value);

  // Records a literal text (no system code).
  void setError(const WCHAR* text);
  // Records the system's text for WSAGetLastError, else the fallback.
  void setSystemError(const WCHAR* fallback);
  // Hands the recorded IoError to the caller (an empty one when none).
  IoError* takeError();

  // A closed flag test that does not wait.
  bool closedFlagSet() { return monitor.waitForFlag(0) == 1; }

  ErrorText error;
  // INVALID_SOCKET when there is none. Atomic: a thread reading or writing
  // may load it while another closes the socket (the stand-in then fails
  // the stale handle).
  std::atomic<SOCKET> handle{INVALID_SOCKET};
  // Its flag byte is the closed flag: set once, never cleared.
  Monitor monitor;
};

class SocketStream;
class Win32Socket;

// An object that makes streams.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // A new stream (count 1, the caller's); flag tells the caller whether to
  // buffer it.
  virtual Stream* openStream(bool& flag) = 0;
};

// Makes the one stream of a connected socket and caches it.
class SocketStreamSource : public StreamSource {
 public:
  explicit SocketStreamSource(Win32Socket* owner) : owner(owner) {}
  // Marks the source closed and releases the cached stream.
  ~SocketStreamSource() override { markClosed(); }

  // A new SocketStream holding a counted reference to the socket; the flag
  // comes back false.
  Stream* openStream(bool& flag) override;
  // The socket's stream with a new reference for the caller: made by the
  // first request, the same object for every later one; null once the
  // socket is closed or when the first attempt failed.
  SocketStream* stream();
  // No stream is made any more; the cached one is released.
  void markClosed();

  // Guards opened and cached; its event is unused.
  EventLock lock;
  // Set by the first stream request and by markClosed; never cleared.
  bool opened = false;
  SocketStream* cached = nullptr;
  Win32Socket* const owner;
};

// A connected stream socket.
class Win32Socket : public Socket {
 public:
  // Over an accepted handle (INVALID_SOCKET for one that connect will
  // make): reads the local address with the local host name and the remote
  // address; either may fail silently.
  explicit Win32Socket(SOCKET accepted);

  // Marks the stream source closed and releases its cached stream, which
  // breaks the cycle between the socket and its stream.
  bool closeStreams() override;
  // Makes the handle and connects it (TCP_NODELAY on); on failure the
  // socket is closed and the reason recorded (no text when WinSock cannot
  // start).
  bool connect(const ConnectRequest& request);
  // Ends the sending direction: the peer reads the end of the stream, while
  // this side may still read. False with the reason recorded.
  bool shutdownOutput();

  SocketStreamSource streamSource{this};
  SocketAddress remoteAddress;
  SocketAddress localAddress;
  int32_t remotePort = 0;
  int32_t localPort = 0;

 private:
  // Records the system's text with the fallback, closes, clears the handle.
  bool failConnect(const WCHAR* fallback);
};

// The stream of a Win32Socket, serving both directions. Closing it closes
// the whole connection.
class SocketStream : public Stream {
 public:
  // Takes a counted reference to the socket, held until destruction so
  // that a read or write under way on another thread never meets a freed
  // socket.
  explicit SocketStream(Win32Socket* socket);
  ~SocketStream() override;

  // Closes the socket (both directions).
  bool close() override;
  // One receive of at most n bytes: the count, -1 when the peer has closed,
  // 0 with the reason in this stream's ErrorText.
  int32_t readRaw(void* buffer, int32_t n) override;
  // Sends until all n bytes are out or an error comes; true only when all
  // went out.
  bool writeRaw(const void* buffer, int32_t n) override;
  bool flush() override { return true; }
  bool canRead() override { return true; }
  bool canWrite() override { return true; }

 private:
  // Moves the socket's IoError into this stream and answers the failure.
  template <typename Result>
  Result failWithSocketError(Result failure);

  Win32Socket* const socket_;
};

// A socket bound to an address: the common part of the listening and the
// datagram sockets.
class BoundSocket : public Socket {
 public:
  // Makes a stream (or datagram) socket and binds it to the address, which
  // becomes 0.0.0.0 when neither set nor named. On success the bound
  // address and port are read back (so port 0 becomes the port the system
  // chose); on failure the handle is closed without touching the closed
  // flag.
  bool bind(const SocketAddress& address, int32_t port, bool datagram);

  SocketAddress boundAddress;
  int32_t boundPort = 0;
};

// A listening stream socket.
class ServerSocket : public BoundSocket {
 public:
  // bind, then listen with the backlog (5 when it is below 1).
  bool listen(const SocketAddress& address, int32_t port);

  int32_t backlog = 5;
};

class DatagramSocket : public BoundSocket {
 public:
  bool bind(const SocketAddress& address, int32_t port) { return BoundSocket::bind(address, port, true); }
};

struct NetworkInterfaceRecord {
  NetworkInterfaceRecord() = default;
  ~NetworkInterfaceRecord();
  NetworkInterfaceRecord(const NetworkInterfaceRecord&) = delete;
  NetworkInterfaceRecord& operator=(const NetworkInterfaceRecord&) = delete;

  String* deviceName = nullptr;
  String* hardwareAddress = nullptr;
  // key=value entries.
  String* properties = nullptr;
  SocketAddress address;
};

// Starts WinSock 2.0 on the first call and caches the outcome; every later
// call answers the cached one.
bool startSockets();
// At the end of a run: WSACleanup once when a start was attempted.
void stopSockets();
// The machine's name as 8-bit text (the caller's reference), or null when
// WinSock cannot start or the name cannot be read.
String* getLocalHostName();
// Resolves a name to its IPv4 addresses, appended to `addresses` in the host
// entry's order with the official name; answers their count, 0 when
// WinSock cannot start or the name does not resolve.
int32_t lookupHost(WideView name, RefVector& addresses);
// Fills a record from the i-th address of a host entry, with the official
// name.
void hostAddressAt(const hostent& entry, int32_t i, SocketAddress& record);
// The address a socket is bound to (length 4, set, named after the local
// host) and its port; false when getsockname fails.
bool getLocalAddress(SOCKET handle, SocketAddress& record, int32_t& port);
// The machine's interfaces as the system reports them: always one record,
// "eth0", without an IPv4 address (an array to delete[]); null, count 0 and
// "Sockets could not be started." in error when WinSock cannot start.
NetworkInterfaceRecord* listNetworkInterfaces(int32_t& count, IoError*& error);

}  // namespace ixo
