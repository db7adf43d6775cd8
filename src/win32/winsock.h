// WinSock 2 of the stand-in: IPv4 stream and datagram sockets over Linux's
// BSD sockets.
//
// A SOCKET is a handle of the process-wide handle table (slot and
// generation), never a descriptor, so a closed, stale or forged SOCKET fails
// with WSAENOTSOCK. Every descriptor is close-on-exec and non-blocking from
// its creation; the stand-in blocks itself, waiting with poll() on the
// socket's descriptor together with a wake-up descriptor of its own. So
// closesocket wakes every thread blocked in recv, recvfrom, accept, send,
// sendto or connect on that socket, and each fails with WSAEINTR, as the
// calls of a socket closed under them do on WinSock. The descriptor itself is
// closed only when the last thread using it has left, so a number that
// Linux has meanwhile given to another file is never read or written.
//
// Sends never raise SIGPIPE (MSG_NOSIGNAL). A blocking send delivers all its
// bytes before it returns, unless the socket fails or is closed midway, when
// it answers the count already sent.
//
// sockaddr_in is laid out as both systems lay it out (16 bytes, family 2,
// port and address in network order), so addresses pass to Linux unchanged.
// Only AF_INET is offered. As on WinSock, a connect or sendto to the
// address 0.0.0.0 fails with WSAEADDRNOTAVAIL (Linux would take it for the
// local host).
//
// The names below are the C library's names too (socket, bind, send...): a
// file that includes this header must not include Linux's socket headers.
#pragma once
#include <atomic>
#include <cstdint>

#include "win32/types.h"

using SOCKET = uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;
constexpr int PF_INET = AF_INET;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;

constexpr uint32_t INADDR_ANY = 0;
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001u;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

constexpr int MSG_OOB = 1;
constexpr int MSG_PEEK = 2;

// Option levels and names, with WinSock's numbers.
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
// Milliseconds (a DWORD), 0 for none. The stand-in applies it to connect
// only: a connect that has not completed within it fails with WSAETIMEDOUT.
constexpr int SO_SNDTIMEO = 0x1005;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_ERROR = 0x1007;
constexpr int SO_TYPE = 0x1008;
constexpr int TCP_NODELAY = 0x0001;

struct in_addr {
  uint32_t s_addr;  // network order
};

struct sockaddr {
  uint16_t sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  int16_t sin_family;
  uint16_t sin_port;  // network order
  in_addr sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "sockaddr_in is laid out as both systems lay it out");
static_assert(sizeof(sockaddr) == sizeof(sockaddr_in));

// The lingering of a stream socket's close: two 16-bit fields, as WinSock
// has them (Linux's are ints; the stand-in converts).
struct linger {
  uint16_t l_onoff;
  uint16_t l_linger;
};

// A host entry; h_addr_list ends with a null pointer.
struct hostent {
  char* h_name;
  char** h_aliases;
  int16_t h_addrtype;
  int16_t h_length;
  char** h_addr_list;
};
using HOSTENT = hostent;

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};

// Byte order: the network's is big-endian.
constexpr uint16_t htons(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }
constexpr uint16_t ntohs(uint16_t value) { return htons(value); }
constexpr uint32_t htonl(uint32_t value) { return __builtin_bswap32(value); }
constexpr uint32_t ntohl(uint32_t value) { return htonl(value); }

// Starts the stand-in's sockets for the caller: any version from 1.0 up is
// accepted and 2.2 at most is granted. Every call needs a matching
// WSACleanup; while no start is in force the other calls fail with
// WSANOTINITIALISED. Cleaning up leaves sockets that are still open alone.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
// The calling thread's last error; the same slot as GetLastError.
int WSAGetLastError();
void WSASetLastError(int error);

// af must be AF_INET and type SOCK_STREAM or SOCK_DGRAM.
SOCKET socket(int af, int type, int protocol);
// Wakes every thread blocked on the socket (their calls fail with
// WSAEINTR) and makes the SOCKET stale at once; the connection ends when the
// last of them has left.
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
// address and addrlen may both be null.
SOCKET accept(SOCKET s, sockaddr* address, int* addrlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
// Ends one direction of a connection (SD_RECEIVE, SD_SEND or SD_BOTH); the
// peer reads the end of the stream once the sending side is shut down.
int shutdown(SOCKET s, int how);
// flags: 0, MSG_PEEK or MSG_OOB.
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromlen);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int tolen);
// The options above are known, with WinSock's value layouts (ints, and the
// 16-bit linger); others fail with WSAENOPROTOOPT. SO_REUSEADDR has Linux's
// meaning: it allows binding beside connections that are closing, not taking
// over a port in use.
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
// The machine's name; WSAEFAULT when it does not fit with its NUL. (The C
// library's gethostname takes a size_t length and is a different overload.)
int gethostname(char* name, int namelen);
// The IPv4 addresses of a host name or dotted address, resolved with
// getaddrinfo; null names the local machine. The entry belongs to the calling
// thread and is rebuilt by its next call. Null with WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, WSANO_RECOVERY or WSANO_DATA when the name does not resolve.
hostent* gethostbyname(const char* name);
// The name of an IPv4 address (type AF_INET, length 4), resolved with
// getnameinfo: an entry whose official name is the host's and whose one
// address is the one given, held as gethostbyname's is. Null with
// WSAHOST_NOT_FOUND when the address has no name, WSAEFAULT for another
// length, WSAEAFNOSUPPORT for another type.
hostent* gethostbyaddr(const char* address, int length, int type);

namespace win32 {

// Test seam: while above 0, every send and sendto hands at most this many
// bytes to Linux and answers that count, as a send cut short would.
// Production code never sets it.
std::atomic<int>& socketSendLimit();

}  // namespace win32
