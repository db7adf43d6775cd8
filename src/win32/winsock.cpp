#include "win32/winsock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/handle_table.h"

namespace {

// ---- Linux's socket interface ----
//
// The stand-in's own declarations take the C library's names (socket, bind,
// sockaddr...), so Linux's socket headers cannot be included here. The few
// calls needed are declared under other names bound to the C library's
// symbols, with the numbers of the x86-64 Linux interface beside them.

extern "C" {
int linuxSocket(int domain, int type, int protocol) __asm__("socket");
int linuxBind(int fd, const void* address, uint32_t length) __asm__("bind");
int linuxListen(int fd, int backlog) __asm__("listen");
int linuxAccept4(int fd, void* address, uint32_t* length, int flags) __asm__("accept4");
int linuxConnect(int fd, const void* address, uint32_t length) __asm__("connect");
ssize_t linuxRecvfrom(int fd, void* buffer, size_t length, int flags, void* from, uint32_t* fromLength)
    __asm__("recvfrom");
ssize_t linuxSendto(int fd, const void* buffer, size_t length, int flags, const void* to, uint32_t toLength)
    __asm__("sendto");
int linuxGetsockopt(int fd, int level, int name, void* value, uint32_t* length) __asm__("getsockopt");
int linuxSetsockopt(int fd, int level, int name, const void* value, uint32_t length) __asm__("setsockopt");
int linuxGetsockname(int fd, void* address, uint32_t* length) __asm__("getsockname");
int linuxGetpeername(int fd, void* address, uint32_t* length) __asm__("getpeername");
int linuxShutdown(int fd, int how) __asm__("shutdown");
int linuxGethostname(char* name, size_t length) __asm__("gethostname");

struct LinuxAddrInfo {
  int flags;
  int family;
  int socketType;
  int protocol;
  uint32_t addressLength;
  sockaddr* address;
  char* canonicalName;
  LinuxAddrInfo* next;
};
int linuxGetaddrinfo(const char* node, const char* service, const LinuxAddrInfo* hints, LinuxAddrInfo** result)
    __asm__("getaddrinfo");
void linuxFreeaddrinfo(LinuxAddrInfo* list) __asm__("freeaddrinfo");
int linuxGetnameinfo(const void* address, uint32_t addressLength, char* host, uint32_t hostLength, char* service,
                     uint32_t serviceLength, int flags) __asm__("getnameinfo");
}

constexpr int kLinuxSockNonblock = O_NONBLOCK;
constexpr int kLinuxSockCloexec = O_CLOEXEC;
constexpr int kLinuxMsgNosignal = 0x4000;
constexpr int kLinuxSolSocket = 1;
constexpr int kLinuxAiCanonname = 0x0002;
constexpr int kLinuxNiNamereqd = 8;
// Room for any host name getnameinfo answers (Linux's NI_MAXHOST).
constexpr int kLinuxNiMaxhost = 1025;
constexpr int kLinuxEaiNoname = -2;
constexpr int kLinuxEaiAgain = -3;
constexpr int kLinuxEaiFail = -4;
constexpr int kLinuxEaiNodata = -5;
constexpr int kLinuxEaiAddrfamily = -9;

// ---- errors ----

struct ErrnoSocketCode {
  int err;
  int code;
};

constexpr ErrnoSocketCode kErrnoCodes[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // Linux says EPIPE when the peer has gone; WinSock calls that a reset.
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

// Every failing call answers through these, so the last error is always set.
template <typename Result>
Result failWith(int code, Result failure) {
  SetLastError(static_cast<DWORD>(code));
  return failure;
}

template <typename Result>
Result failWithErrno(Result failure) {
  int err = errno;
  for (const ErrnoSocketCode& entry : kErrnoCodes) {
    if (entry.err == err) return failWith(entry.code, failure);
  }
  return failWith(WSASYSCALLFAILURE, failure);
}

// ---- start count ----

std::atomic<int>& startCount() {
  static std::atomic<int> count{0};
  return count;
}

bool started() { return startCount().load(std::memory_order_acquire) > 0; }

// ---- socket objects ----

// One open socket: its descriptor and the wake-up descriptor that closing
// signals. The handle table and every call under way each hold a
// shared_ptr, so the descriptor is closed (by the destructor) only when the
// handle is gone and the last call has left. Both descriptors are fixed for
// the object's life.
class SocketObject : public win32::KernelObject {
 public:
  SocketObject(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) { assert(fd >= 0 && wakeFd >= 0); }
  ~SocketObject() override {
    ::close(fd_);
    ::close(wakeFd_);
  }
  SocketObject(const SocketObject&) = delete;
  SocketObject& operator=(const SocketObject&) = delete;

  int fd() const { return fd_; }
  bool isClosed() const { return closed_.load(std::memory_order_acquire); }

  // Marks the socket closed, then makes the wake-up descriptor readable for
  // good: a thread that polls after this returns at once, one already in
  // poll wakes, and both then find the mark.
  void markClosed() {
    closed_.store(true, std::memory_order_release);
    uint64_t one = 1;
    ssize_t written = ::write(wakeFd_, &one, sizeof one);
    (void)written;  // the counter cannot overflow from one write
  }

  // Waits until the descriptor is ready for `events` or the socket is
  // closed; false with WSAEINTR when it was closed.
  // A wait of at most timeoutMillis (-1 without a bound) fails with
  // WSAETIMEDOUT when it runs out.
  bool waitReady(short events, int timeoutMillis = -1) const {
    pollfd watched[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    uint64_t deadline = GetTickCount64() + static_cast<uint64_t>(timeoutMillis);
    while (!isClosed()) {
      int wait = -1;
      if (timeoutMillis >= 0) {
        uint64_t now = GetTickCount64();
        if (now >= deadline) return failWith(WSAETIMEDOUT, false);
        wait = static_cast<int>(deadline - now);
      }
      if (::poll(watched, 2, wait) < 0 && errno != EINTR) return failWithErrno(false);
      if (watched[0].revents != 0 && !isClosed()) return true;
    }
    return failWith(WSAEINTR, false);
  }

  // SO_SNDTIMEO in milliseconds, 0 for none: it bounds the wait of a
  // connect, as Linux's own option does.
  std::atomic<int> sendTimeoutMillis{0};

  // Runs a non-blocking call until it stops answering EAGAIN, waiting for
  // `events` between tries; a call interrupted by a signal is repeated.
  // Answers the call's result, or -1 with the last error set.
  template <typename Call>
  auto blockingCall(short events, Call call) const -> decltype(call()) {
    for (;;) {
      if (isClosed()) return failWith(WSAEINTR, decltype(call())(-1));
      auto result = call();
      if (result >= 0) return result;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return failWithErrno(decltype(call())(-1));
      if (!waitReady(events)) return decltype(call())(-1);
    }
  }

 private:
  int fd_;
  int wakeFd_;
  std::atomic<bool> closed_{false};
};

using SocketRef = std::shared_ptr<SocketObject>;

SOCKET toSocket(HANDLE handle) { return reinterpret_cast<SOCKET>(handle); }
HANDLE toHandle(SOCKET s) { return reinterpret_cast<HANDLE>(s); }

// The object of a SOCKET, held for the length of a call; null with
// WSANOTINITIALISED or WSAENOTSOCK.
SocketRef lookupSocket(SOCKET s) {
  if (!started()) return failWith(WSANOTINITIALISED, nullptr);
  auto object = std::dynamic_pointer_cast<SocketObject>(win32::lookupHandle(toHandle(s)));
  if (object == nullptr) return failWith(WSAENOTSOCK, nullptr);
  return object;
}

// Wraps a new non-blocking, close-on-exec descriptor in a socket object and
// registers it; the descriptor is closed on failure.
SOCKET registerSocket(int fd) {
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return failWithErrno(INVALID_SOCKET);
  }
  HANDLE handle = win32::registerHandle(std::make_shared<SocketObject>(fd, wakeFd));
  if (handle == nullptr) return failWith(WSAENOBUFS, INVALID_SOCKET);
  return toSocket(handle);
}

// An address argument must hold at least a sockaddr_in.
bool addressFits(const void* address, int length) { return address != nullptr && length >= int{sizeof(sockaddr_in)}; }

// Checks a destination of connect or sendto: WSAEFAULT when it does not
// fit, WSAEAFNOSUPPORT for another family, WSAEADDRNOTAVAIL for 0.0.0.0.
// 0 when it may be used.
int destinationError(const sockaddr* to, int length) {
  if (!addressFits(to, length)) return WSAEFAULT;
  if (to->sa_family != AF_INET) return WSAEAFNOSUPPORT;
  if (reinterpret_cast<const sockaddr_in*>(to)->sin_addr.s_addr == INADDR_ANY) return WSAEADDRNOTAVAIL;
  return 0;
}

// Copies an address that Linux wrote into the caller's buffer, cut to its
// size as WinSock does, and stores the full length.
int answerAddress(const sockaddr_in& address, uint32_t length, sockaddr* out, int* outLength) {
  if (out == nullptr || outLength == nullptr) return 0;
  if (*outLength < 0) return failWith(WSAEFAULT, SOCKET_ERROR);
  std::memcpy(out, &address, std::min<size_t>(std::min<uint32_t>(length, sizeof address), *outLength));
  *outLength = static_cast<int>(length);
  return 0;
}

// ---- options ----

// timeout: SO_SNDTIMEO, kept by the socket object (milliseconds, 0 none).
enum class OptionKind { integer, linger, timeout };

struct OptionRow {
  int level;
  int name;
  int linuxLevel;
  int linuxName;
  OptionKind kind;
};

constexpr OptionRow kOptions[] = {
    {SOL_SOCKET, SO_REUSEADDR, kLinuxSolSocket, 2, OptionKind::integer},
    {SOL_SOCKET, SO_TYPE, kLinuxSolSocket, 3, OptionKind::integer},
    {SOL_SOCKET, SO_ERROR, kLinuxSolSocket, 4, OptionKind::integer},
    {SOL_SOCKET, SO_BROADCAST, kLinuxSolSocket, 6, OptionKind::integer},
    {SOL_SOCKET, SO_SNDBUF, kLinuxSolSocket, 7, OptionKind::integer},
    {SOL_SOCKET, SO_RCVBUF, kLinuxSolSocket, 8, OptionKind::integer},
    {SOL_SOCKET, SO_KEEPALIVE, kLinuxSolSocket, 9, OptionKind::integer},
    {SOL_SOCKET, SO_LINGER, kLinuxSolSocket, 13, OptionKind::linger},
    {IPPROTO_TCP, TCP_NODELAY, IPPROTO_TCP, 1, OptionKind::integer},
    {SOL_SOCKET, SO_SNDTIMEO, kLinuxSolSocket, 0, OptionKind::timeout},
};

struct LinuxLinger {
  int onoff;
  int seconds;
};

const OptionRow* findOption(int level, int name) {
  for (const OptionRow& row : kOptions) {
    if (row.level == level && row.name == name) return &row;
  }
  return failWith(WSAENOPROTOOPT, nullptr);
}

// ---- host entries ----

// The calling thread's host entry and the storage it points into.
struct HostEntryStore {
  hostent entry{};
  std::string name;
  std::vector<uint32_t> addresses;
  std::vector<char*> addressList;
  char* noAliases[1] = {nullptr};

  // The entry of a forward lookup: every distinct IPv4 address of the list.
  hostent* build(const char* official, const LinuxAddrInfo* list) {
    addresses.clear();
    for (const LinuxAddrInfo* info = list; info != nullptr; info = info->next) {
      uint32_t address = reinterpret_cast<const sockaddr_in*>(info->address)->sin_addr.s_addr;
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    return finish(official);
  }

  // The entry of a reverse lookup: the one address asked about.
  hostent* build(const char* official, uint32_t address) {
    addresses.assign(1, address);
    return finish(official);
  }

 private:
  hostent* finish(const char* official) {
    name = official;
    addressList.clear();
    for (uint32_t& address : addresses) addressList.push_back(reinterpret_cast<char*>(&address));
    addressList.push_back(nullptr);
    entry = {name.data(), noAliases, AF_INET, int16_t{sizeof(uint32_t)}, addressList.data()};
    return &entry;
  }
};

// The calling thread's host entry, rebuilt by each lookup.
HostEntryStore& threadHostEntry() {
  thread_local HostEntryStore store;
  return store;
}

int resolverCode(int result) {
  switch (result) {
    case kLinuxEaiAgain:
      return WSATRY_AGAIN;
    case kLinuxEaiFail:
      return WSANO_RECOVERY;
    case kLinuxEaiNodata:
    case kLinuxEaiAddrfamily:
      return WSANO_DATA;
    case kLinuxEaiNoname:
    default:
      return WSAHOST_NOT_FOUND;
  }
}

}  // namespace

namespace win32 {

std::atomic<int>& socketSendLimit() {
  static std::atomic<int> limit{0};
  return limit;
}

}  // namespace win32

namespace {

// How many of n bytes one send may hand to Linux.
size_t sendPortion(size_t n) {
  int limit = win32::socketSendLimit().load(std::memory_order_relaxed);
  return limit > 0 ? std::min(n, static_cast<size_t>(limit)) : n;
}

// Sends until all bytes are out (a blocking send delivers everything) or a
// failure comes; after a failure with some bytes sent, their count.
int sendAll(const SocketObject& object, const char* buffer, int length, int flags, const void* to, uint32_t toLength) {
  if (length < 0 || (buffer == nullptr && length > 0)) return failWith(WSAEFAULT, SOCKET_ERROR);
  if (flags & ~MSG_OOB) return failWith(WSAEOPNOTSUPP, SOCKET_ERROR);
  int total = 0;
  do {
    size_t portion = sendPortion(static_cast<size_t>(length - total));
    ssize_t sent = object.blockingCall(POLLOUT, [&] {
      return linuxSendto(object.fd(), buffer + total, portion, flags | kLinuxMsgNosignal, to, toLength);
    });
    if (sent < 0) return total > 0 ? total : SOCKET_ERROR;
    total += static_cast<int>(sent);
    if (win32::socketSendLimit().load(std::memory_order_relaxed) > 0) break;
  } while (total < length);
  return total;
}

int receive(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (length < 0 || (buffer == nullptr && length > 0)) return failWith(WSAEFAULT, SOCKET_ERROR);
  if (flags & ~(MSG_OOB | MSG_PEEK)) return failWith(WSAEOPNOTSUPP, SOCKET_ERROR);
  sockaddr_in address{};
  uint32_t addressLength = sizeof address;
  ssize_t got = object->blockingCall(POLLIN, [&] {
    return linuxRecvfrom(object->fd(), buffer, static_cast<size_t>(length), flags, &address, &addressLength);
  });
  if (got < 0 || answerAddress(address, addressLength, from, fromLength) != 0) return SOCKET_ERROR;
  return static_cast<int>(got);
}

}  // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
  if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;
  if (data == nullptr) return WSAEFAULT;
  WORD granted = std::min<WORD>(static_cast<WORD>(((versionRequested & 0xFF) << 8) | (versionRequested >> 8)),
                                0x0202);
  *data = WSADATA{};
  data->wVersion = static_cast<WORD>((granted >> 8) | ((granted & 0xFF) << 8));
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  startCount().fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

int WSACleanup() {
  std::atomic<int>& count = startCount();
  int current = count.load(std::memory_order_acquire);
  do {
    if (current <= 0) return failWith(WSANOTINITIALISED, SOCKET_ERROR);
  } while (!count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
  return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
  if (!started()) return failWith(WSANOTINITIALISED, INVALID_SOCKET);
  if (af != AF_INET) return failWith(WSAEAFNOSUPPORT, INVALID_SOCKET);
  if (type != SOCK_STREAM && type != SOCK_DGRAM) return failWith(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
  int fd = linuxSocket(af, type | kLinuxSockNonblock | kLinuxSockCloexec, protocol);
  if (fd < 0) return failWithErrno(INVALID_SOCKET);
  return registerSocket(fd);
}

int closesocket(SOCKET s) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr || !win32::unregisterHandle(toHandle(s))) return failWith(WSAENOTSOCK, SOCKET_ERROR);
  object->markClosed();
  return 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (!addressFits(name, namelen)) return failWith(WSAEFAULT, SOCKET_ERROR);
  if (name->sa_family != AF_INET) return failWith(WSAEAFNOSUPPORT, SOCKET_ERROR);
  return linuxBind(object->fd(), name, sizeof(sockaddr_in)) == 0 ? 0 : failWithErrno(SOCKET_ERROR);
}

int listen(SOCKET s, int backlog) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  return linuxListen(object->fd(), backlog) == 0 ? 0 : failWithErrno(SOCKET_ERROR);
}

SOCKET accept(SOCKET s, sockaddr* address, int* addrlen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return INVALID_SOCKET;
  sockaddr_in peer{};
  uint32_t peerLength = sizeof peer;
  int fd = object->blockingCall(POLLIN, [&] {
    return linuxAccept4(object->fd(), &peer, &peerLength, kLinuxSockNonblock | kLinuxSockCloexec);
  });
  if (fd < 0) return INVALID_SOCKET;
  SOCKET accepted = registerSocket(fd);
  if (accepted != INVALID_SOCKET && answerAddress(peer, peerLength, address, addrlen) != 0) {
    closesocket(accepted);
    return failWith(WSAEFAULT, INVALID_SOCKET);
  }
  return accepted;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (int error = destinationError(name, namelen)) return failWith(error, SOCKET_ERROR);
  if (linuxConnect(object->fd(), name, sizeof(sockaddr_in)) == 0) return 0;
  if (errno != EINPROGRESS) return failWithErrno(SOCKET_ERROR);
  // The connection completes in the background; its outcome is the
  // socket's pending error once it is writable.
  int timeout = object->sendTimeoutMillis.load();
  if (!object->waitReady(POLLOUT, timeout > 0 ? timeout : -1)) return SOCKET_ERROR;
  int err = 0;
  uint32_t length = sizeof err;
  if (linuxGetsockopt(object->fd(), kLinuxSolSocket, 4, &err, &length) != 0) return failWithErrno(SOCKET_ERROR);
  if (err == 0) return 0;
  errno = err;
  return failWithErrno(SOCKET_ERROR);
}

int shutdown(SOCKET s, int how) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) return failWith(WSAEINVAL, SOCKET_ERROR);
  // Linux numbers the directions as WinSock does.
  if (linuxShutdown(object->fd(), how) != 0) return failWithErrno(SOCKET_ERROR);
  return 0;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  return receive(s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromlen) {
  return receive(s, buffer, length, flags, from, fromlen);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  return sendAll(*object, buffer, length, flags, nullptr, 0);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int tolen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (to == nullptr) return sendAll(*object, buffer, length, flags, nullptr, 0);
  if (int error = destinationError(to, tolen)) return failWith(error, SOCKET_ERROR);
  return sendAll(*object, buffer, length, flags, to, sizeof(sockaddr_in));
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  const OptionRow* row = findOption(level, optname);
  if (row == nullptr) return SOCKET_ERROR;
  int size = row->kind == OptionKind::linger ? int{sizeof(linger)} : int{sizeof(int)};
  if (optval == nullptr || optlen == nullptr || *optlen < size) return failWith(WSAEFAULT, SOCKET_ERROR);
  if (row->kind == OptionKind::timeout) {
    int value = object->sendTimeoutMillis.load();
    std::memcpy(optval, &value, sizeof value);
  } else if (row->kind == OptionKind::linger) {
    LinuxLinger value{};
    uint32_t length = sizeof value;
    if (linuxGetsockopt(object->fd(), row->linuxLevel, row->linuxName, &value, &length) != 0) {
      return failWithErrno(SOCKET_ERROR);
    }
    linger answer = {static_cast<uint16_t>(value.onoff != 0), static_cast<uint16_t>(value.seconds)};
    std::memcpy(optval, &answer, sizeof answer);
  } else {
    int value = 0;
    uint32_t length = sizeof value;
    if (linuxGetsockopt(object->fd(), row->linuxLevel, row->linuxName, &value, &length) != 0) {
      return failWithErrno(SOCKET_ERROR);
    }
    std::memcpy(optval, &value, sizeof value);
  }
  *optlen = size;
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  const OptionRow* row = findOption(level, optname);
  if (row == nullptr) return SOCKET_ERROR;
  int size = row->kind == OptionKind::linger ? int{sizeof(linger)} : int{sizeof(int)};
  if (optval == nullptr || optlen < size) return failWith(WSAEFAULT, SOCKET_ERROR);
  int result;
  if (row->kind == OptionKind::timeout) {
    int value;
    std::memcpy(&value, optval, sizeof value);
    object->sendTimeoutMillis.store(value > 0 ? value : 0);
    result = 0;
  } else if (row->kind == OptionKind::linger) {
    linger given;
    std::memcpy(&given, optval, sizeof given);
    LinuxLinger value = {given.l_onoff != 0, given.l_linger};
    result = linuxSetsockopt(object->fd(), row->linuxLevel, row->linuxName, &value, sizeof value);
  } else {
    int value;
    std::memcpy(&value, optval, sizeof value);
    result = linuxSetsockopt(object->fd(), row->linuxLevel, row->linuxName, &value, sizeof value);
  }
  return result == 0 ? 0 : failWithErrno(SOCKET_ERROR);
}

namespace {

// getsockname and getpeername: Linux's call, then the answer cut to the
// caller's buffer.
template <typename Call>
int readAddress(SOCKET s, sockaddr* name, int* namelen, Call call) {
  SocketRef object = lookupSocket(s);
  if (object == nullptr) return SOCKET_ERROR;
  if (name == nullptr || namelen == nullptr || *namelen < int{sizeof(sockaddr_in)}) {
    return failWith(WSAEFAULT, SOCKET_ERROR);
  }
  sockaddr_in address{};
  uint32_t length = sizeof address;
  if (call(object->fd(), &address, &length) != 0) return failWithErrno(SOCKET_ERROR);
  return answerAddress(address, length, name, namelen);
}

}  // namespace

int getsockname(SOCKET s, sockaddr* name, int* namelen) { return readAddress(s, name, namelen, linuxGetsockname); }

int getpeername(SOCKET s, sockaddr* name, int* namelen) { return readAddress(s, name, namelen, linuxGetpeername); }

int gethostname(char* name, int namelen) {
  if (!started()) return failWith(WSANOTINITIALISED, SOCKET_ERROR);
  char local[HOST_NAME_MAX + 1] = {};
  if (linuxGethostname(local, sizeof local - 1) != 0) return failWithErrno(SOCKET_ERROR);
  if (name == nullptr || namelen < 0 || std::strlen(local) >= static_cast<size_t>(namelen)) {
    return failWith(WSAEFAULT, SOCKET_ERROR);
  }
  std::strcpy(name, local);
  return 0;
}

hostent* gethostbyname(const char* name) {
  if (!started()) return failWith(WSANOTINITIALISED, nullptr);
  char local[HOST_NAME_MAX + 1] = {};
  if (name == nullptr) {
    if (linuxGethostname(local, sizeof local - 1) != 0) return failWithErrno(nullptr);
    name = local;
  }
  LinuxAddrInfo hints{};
  hints.flags = kLinuxAiCanonname;
  hints.family = AF_INET;
  hints.socketType = SOCK_STREAM;
  LinuxAddrInfo* list = nullptr;
  int result = linuxGetaddrinfo(name, nullptr, &hints, &list);
  if (result != 0) return failWith(resolverCode(result), nullptr);
  const char* official = list->canonicalName != nullptr ? list->canonicalName : name;
  hostent* entry = threadHostEntry().build(official, list);
  linuxFreeaddrinfo(list);
  return entry;
}

hostent* gethostbyaddr(const char* address, int length, int type) {
  if (!started()) return failWith(WSANOTINITIALISED, nullptr);
  if (type != AF_INET) return failWith(WSAEAFNOSUPPORT, nullptr);
  if (address == nullptr || length != 4) return failWith(WSAEFAULT, nullptr);
  sockaddr_in name{};
  name.sin_family = AF_INET;
  std::memcpy(&name.sin_addr, address, sizeof name.sin_addr);
  char host[kLinuxNiMaxhost] = {};
  int result = linuxGetnameinfo(&name, sizeof name, host, sizeof host, nullptr, 0, kLinuxNiNamereqd);
  if (result != 0) return failWith(resolverCode(result), nullptr);
  return threadHostEntry().build(host, name.sin_addr.s_addr);
}
