/*
 * Tests of the WinSock-style socket layer over Linux sockets: version negotiation, stream and
 * datagram transfer, WinSock error codes, option layouts, connect time-outs, close-on-exec
 * descriptors, host-name lookups, the send-limit seam, and closes that must wake threads blocked
 * in recv or accept. The fixture brackets each test with WSAStartup and WSACleanup and compares
 * the open-handle count before and after, so any socket a test leaves open fails it. The helpers
 * build loopback listeners and connected pairs on ports the system picks, and portOf reads those
 * ports back.
 */
#include "win32/winsock.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/sync.h"

namespace {

using namespace std::chrono_literals;

// Host-order values go through htons and htonl so the address is in network byte order; port 0
// asks bind for any free port.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Port 0 binds are only resolvable through getsockname; on failure the zeroed address yields port
// 0 and the EXPECT records the failure.
uint16_t portOf(SOCKET s) {
  sockaddr_in address{};
  int length = sizeof address;
  EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
  return ntohs(address.sin_port);
}

// Each test holds one start of the stand-in's sockets and must close every
// socket it makes.
class Win32Sockets : public ::testing::Test {
 protected:
  // The handle count is sampled before startup, so TearDown sees exactly the handles the test
  // itself opened and left open.
  void SetUp() override {
    handlesBefore = win32::openHandleCount();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 0));
  }
  // The send limit is reset before cleanup so a test that set it cannot shorten the sends of later
  // tests.
  void TearDown() override {
    win32::socketSendLimit() = 0;
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(win32::openHandleCount(), handlesBefore);
  }

  // A stream socket listening on a loopback port chosen by the system.
  SOCKET listener() {
    // Backlog 5 lets connectTo finish its handshake before anyone calls accept.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    sockaddr_in address = loopback(0);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(s, 5), 0);
    return s;
  }

  SOCKET connectTo(uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << WSAGetLastError();
    return s;
  }

  // A connected pair: client and the server's accepted end.
  void connectedPair(SOCKET& client, SOCKET& server) {
    // connect returns once the listen queue holds the handshake, so the single-threaded accept
    // that follows finds it waiting; the listener is then closed and only the pair stays open.
    SOCKET listening = listener();
    client = connectTo(portOf(listening));
    server = accept(listening, nullptr, nullptr);
    EXPECT_NE(server, INVALID_SOCKET);
    closesocket(listening);
  }

  // Open-handle count from before WSAStartup, compared again in TearDown.
  size_t handlesBefore = 0;
};

// A request for 3.1 is above the highest version and is granted as 2.2; this extra startup is
// balanced by its own WSACleanup so the fixture's count stays even. The refused 0.9 request counts
// as no startup and needs no cleanup.
TEST_F(Win32Sockets, StartupGrantsAtMostTwoTwoAndRefusesVersionZero) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
}

// The accepted peer address must be the client's bound port, while getpeername on the client gives
// the listener's port.
TEST_F(Win32Sockets, StreamPairCarriesBytesBothWaysAndKnowsItsAddresses) {
  SOCKET listening = listener();
  SOCKET client = connectTo(portOf(listening));
  sockaddr_in peer{};
  int peerLength = sizeof peer;
  SOCKET server = accept(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength);
  ASSERT_NE(server, INVALID_SOCKET);
  EXPECT_EQ(peerLength, int{sizeof peer});
  EXPECT_EQ(ntohs(peer.sin_port), portOf(client));
  EXPECT_EQ(ntohl(peer.sin_addr.s_addr), INADDR_LOOPBACK);

  sockaddr_in name{};
  int nameLength = sizeof name;
  ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&name), &nameLength), 0);
  EXPECT_EQ(ntohs(name.sin_port), portOf(listening));

  EXPECT_EQ(send(client, "ping", 4, 0), 4);
  char buffer[16] = {};
  // MSG_PEEK copies 2 bytes without consuming them, so the next recv still returns all 4.
  EXPECT_EQ(recv(server, buffer, 2, MSG_PEEK), 2);
  EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  EXPECT_EQ(send(server, "pong!", 5, 0), 5);
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(std::string(buffer, 5), "pong!");

  // The peer's close is the end of the stream: recv answers 0.
  EXPECT_EQ(closesocket(server), 0);
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);
  closesocket(client);
  closesocket(listening);
}

// Both sockets bind loopback port 0 and get distinct ports; the sender's address from recvfrom is
// reused as the reply destination.
TEST_F(Win32Sockets, DatagramsMakeTheRoundTrip) {
  SOCKET first = socket(AF_INET, SOCK_DGRAM, 0);
  SOCKET second = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any = loopback(0);
  ASSERT_EQ(bind(first, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(bind(second, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

  sockaddr_in to = loopback(portOf(second));
  EXPECT_EQ(sendto(first, "datagram", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 8);
  char buffer[32] = {};
  sockaddr_in from{};
  int fromLength = sizeof from;
  EXPECT_EQ(recvfrom(second, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 8);
  EXPECT_EQ(std::string(buffer, 8), "datagram");
  EXPECT_EQ(ntohs(from.sin_port), portOf(first));

  EXPECT_EQ(sendto(second, "back", 4, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 4);
  EXPECT_EQ(recvfrom(first, buffer, sizeof buffer, 0, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buffer, 4), "back");
  closesocket(first);
  closesocket(second);
}

// The list holds a closed socket, a literal value, INVALID_SOCKET and an event handle; the error
// is zeroed before each call so WSAENOTSOCK must come from that call.
TEST_F(Win32Sockets, StaleForgedAndForeignSocketsFailWithNotSock) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(closesocket(s), 0);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const SOCKET bad[] = {s, SOCKET{12345}, INVALID_SOCKET, reinterpret_cast<SOCKET>(event)};
  char byte = 0;
  for (SOCKET candidate : bad) {
    WSASetLastError(0);
    EXPECT_EQ(send(candidate, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK) << candidate;
    WSASetLastError(0);
    EXPECT_EQ(closesocket(candidate), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK) << candidate;
  }
  CloseHandle(event);
}

// The port comes from a listener already closed, so nothing accepts there and the connect is
// refused.
TEST_F(Win32Sockets, RefusedConnectionAndBadArgumentsReportWinSockCodes) {
  SOCKET listening = listener();
  uint16_t port = portOf(listening);
  closesocket(listening);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(port);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // An address length of 4 is shorter than a sockaddr_in, which gives WSAEFAULT.
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), 4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(s);

  EXPECT_EQ(socket(AF_INET6, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  EXPECT_EQ(socket(AF_INET, 5, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
  ASSERT_NE(win32::systemErrorText(WSAECONNREFUSED), nullptr);
  EXPECT_STREQ(win32::systemErrorText(WSAENOTSOCK), "An operation was attempted on something that is not a socket.");
}

// WinSock's linger holds two 16-bit fields, so the read-back length is 4 bytes.
TEST_F(Win32Sockets, OptionsUseWinSockNumbersAndLayouts) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  linger given = {1, 7};
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&given), sizeof given), 0);
  linger read = {};
  int length = sizeof read;
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read), &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(read.l_onoff, 1);
  EXPECT_EQ(read.l_linger, 7);

  int on = 1;
  int value = 0;
  length = sizeof value;
  ASSERT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on), sizeof on), 0);
  ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_NE(value, 0);
  // length still holds sizeof value from the TCP_NODELAY read.
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, SOCK_STREAM);

  // An unknown option number fails with WSAENOPROTOOPT; a 2-byte buffer is too short for an int
  // option and fails with WSAEFAULT.
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&value), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  length = 2;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&value), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(s);
}

// A connect that gets no answer (a listener whose queue is full drops the
// handshakes) waits no longer than the send time-out, and fails with
// WSAETIMEDOUT.
TEST_F(Win32Sockets, TheSendTimeOutBoundsAConnectThatGetsNoAnswer) {
  // A new socket's send time-out reads back as 0.
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  int value = -1;
  int length = sizeof value;
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, 0);
  closesocket(s);

  SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Backlog 0 keeps the queue small, so after a few connects the listener drops handshakes and a
  // connect gets no answer.
  ASSERT_EQ(listen(listening, 0), 0);
  address = loopback(portOf(listening));
  std::vector<SOCKET> clients;
  int error = 0;
  // Connects continue until the first one fails, at most 16; every client stays open until the end
  // so the queue stays full.
  for (int i = 0; i < 16 && error == 0; ++i) {
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    // A 200 ms send time-out bounds each connect, so the failing one ends with WSAETIMEDOUT
    // instead of waiting indefinitely.
    DWORD timeout = 200;
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&timeout), sizeof timeout), 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) error = WSAGetLastError();
    clients.push_back(client);
  }
  EXPECT_EQ(error, WSAETIMEDOUT);
  for (SOCKET client : clients) closesocket(client);
  closesocket(listening);
}

// Walks /proc/self/fd and checks FD_CLOEXEC on every socket and eventfd descriptor, which covers
// the layer's wake-up descriptors too.
TEST_F(Win32Sockets, EveryDescriptorIsCloseOnExec) {
  SOCKET client;
  SOCKET server;
  connectedPair(client, server);
  SOCKET datagram = socket(AF_INET, SOCK_DGRAM, 0);
  int checked = 0;
  DIR* directory = opendir("/proc/self/fd");
  ASSERT_NE(directory, nullptr);
  while (dirent* entry = readdir(directory)) {
    char target[256] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink does not NUL-terminate; the zeroed buffer and the size minus one keep the
    // terminator in place.
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
    std::string kind = target;
    if (kind.rfind("socket:", 0) != 0 && kind != "anon_inode:[eventfd]") continue;
    EXPECT_TRUE(fcntl(std::atoi(entry->d_name), F_GETFD) & FD_CLOEXEC) << kind;
    ++checked;
  }
  closedir(directory);
  // connectedPair has already closed its listener, so client, server and datagram are the three
  // sockets counted here.
  EXPECT_GE(checked, 6);  // three sockets, each with its wake-up descriptor
  closesocket(client);
  closesocket(server);
  closesocket(datagram);
}

// The WinSock gethostname must match Linux's, and a 1-byte buffer is too small, which gives
// WSAEFAULT.
TEST_F(Win32Sockets, HostNamesResolveToIpv4Entries) {
  char name[256];
  ASSERT_EQ(gethostname(name, int{sizeof name}), 0);
  char linuxName[256] = {};
  ::gethostname(linuxName, sizeof linuxName);
  EXPECT_STREQ(name, linuxName);
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

  // A name and a dotted literal must both give a single IPv4 loopback entry with an empty alias
  // list.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    hostent* entry = gethostbyname(host);
    ASSERT_NE(entry, nullptr) << host;
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    uint32_t address;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(address), INADDR_LOOPBACK) << host;
    EXPECT_NE(entry->h_name, nullptr);
    EXPECT_EQ(entry->h_aliases[0], nullptr);
  }
}

TEST_F(Win32Sockets, AddressesResolveBackToTheirNames) {
  const char loopbackBytes[4] = {127, 0, 0, 1};
  hostent* entry = gethostbyaddr(loopbackBytes, 4, AF_INET);
  ASSERT_NE(entry, nullptr) << WSAGetLastError();
  EXPECT_GT(std::strlen(entry->h_name), 0u);
  ASSERT_NE(entry->h_addr_list[0], nullptr);
  EXPECT_EQ(std::memcmp(entry->h_addr_list[0], loopbackBytes, 4), 0);
  EXPECT_EQ(entry->h_addr_list[1], nullptr);

  // A documentation-only address (TEST-NET-1) has no name.
  const char unnamed[4] = {static_cast<char>(192), 0, 2, 1};
  EXPECT_EQ(gethostbyaddr(unnamed, 4, AF_INET), nullptr);
  // A 16-byte address under AF_INET gives WSAEFAULT, and AF_INET6 gives WSAEAFNOSUPPORT.
  const char sixteen[16] = {};
  EXPECT_EQ(gethostbyaddr(sixteen, 16, AF_INET), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(gethostbyaddr(loopbackBytes, 4, AF_INET6), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// Linux takes 0.0.0.0 for the local host; WinSock refuses it as a
// destination, so a program cannot reach a local server through it.
TEST_F(Win32Sockets, TheAnyAddressIsNoDestination) {
  // The destination keeps the live listener's port but uses the any address, so the only cause of
  // failure is the address.
  SOCKET listening = listener();
  sockaddr_in any = loopback(portOf(listening));
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&any), sizeof any), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  closesocket(s);
  closesocket(listening);

  SOCKET datagram = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_EQ(sendto(datagram, "x", 1, 0, reinterpret_cast<sockaddr*>(&any), sizeof any), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  closesocket(datagram);
}

// With the limit at 3, a 6-byte send returns 3 and only "abc" reaches the peer; TearDown restores
// the limit.
TEST_F(Win32Sockets, SendLimitSeamCutsASendShort) {
  SOCKET client;
  SOCKET server;
  connectedPair(client, server);
  win32::socketSendLimit() = 3;
  EXPECT_EQ(send(client, "abcdef", 6, 0), 3);
  char buffer[8] = {};
  EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  closesocket(client);
  closesocket(server);
}

// Threads blocked on a socket that another thread closes.
class Win32SocketThreads : public Win32Sockets {};

// The started flag plus a short sleep lets recv block before the close; the result must be an
// error, never data.
TEST_F(Win32SocketThreads, ClosingWakesABlockedReceiveWhichNeverReadsAReusedDescriptor) {
  SOCKET client;
  SOCKET server;
  connectedPair(client, server);
  std::atomic<bool> started{false};
  auto blocked = std::async(std::launch::async, [&] {
    char buffer[8];
    started = true;
    int got = recv(server, buffer, sizeof buffer, 0);
    return std::make_pair(got, WSAGetLastError());
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // lets the receive block; the outcome is the same either way
  ASSERT_EQ(closesocket(server), 0);

  // New sockets made now must not take the blocked receive's descriptor,
  // or it could read their data.
  SOCKET otherClient;
  // This pair is made after the close, while the receive may still be waiting, and gets one byte
  // that the old receive must not see.
  SOCKET otherServer;
  connectedPair(otherClient, otherServer);
  send(otherClient, "x", 1, 0);

  // The std::async future's destructor waits for its thread, so a receive that never woke would
  // hang the test; sending on client gives it data to return.
  if (blocked.wait_for(5s) != std::future_status::ready) {
    send(client, "u", 1, 0);  // unblocks the fault's receive so the test ends
    FAIL() << "closesocket did not wake the receive";
  }
  auto [got, code] = blocked.get();
  EXPECT_EQ(got, SOCKET_ERROR);
  // Either code is accepted, depending on whether the receive woke while blocked or started after
  // the close.
  EXPECT_TRUE(code == WSAEINTR || code == WSAENOTSOCK) << code;
  char buffer[8];
  EXPECT_EQ(recv(otherServer, buffer, sizeof buffer, 0), 1);
  closesocket(client);
  closesocket(otherClient);
  closesocket(otherServer);
}

// The same check as for recv, but for a thread blocked in accept on the listener.
TEST_F(Win32SocketThreads, ClosingWakesABlockedAccept) {
  SOCKET listening = listener();
  uint16_t port = portOf(listening);
  std::atomic<bool> started{false};
  auto blocked = std::async(std::launch::async, [&] {
    started = true;
    SOCKET accepted = accept(listening, nullptr, nullptr);
    return std::make_pair(accepted, WSAGetLastError());
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(closesocket(listening), 0);
  // Connecting to the saved port gives a stuck accept a connection so the future can complete and
  // the test can end.
  if (blocked.wait_for(5s) != std::future_status::ready) {
    closesocket(connectTo(port));
    FAIL() << "closesocket did not wake the accept";
  }
  auto [accepted, code] = blocked.get();
  EXPECT_EQ(accepted, INVALID_SOCKET);
  EXPECT_TRUE(code == WSAEINTR || code == WSAENOTSOCK) << code;
}

}  // namespace
