/*
 * Tests the socket layer over loopback connections. The Sockets fixture starts sockets, records
 * the count of open socket descriptors, and listens on a system-chosen loopback port. Tests
 * connect clients to it and accept the server ends through the raw handle, and TearDown checks
 * that every socket opened was closed again. Streams come from a socket's streamSource, and each
 * caller drops its own reference after closing the socket. SocketThreads reuses the fixture for
 * cases where a read, connect or write runs on another thread and must be woken or timed out.
 */
#include "platform/sockets.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "stream_test_support.h"

namespace ixo {
namespace {

using namespace std::chrono_literals;

// The caller owns the new address; the tests wrap it in Held.
SocketAddress* loopbackAddress() {
  auto* address = new SocketAddress;
  const uint8_t bytes[4] = {127, 0, 0, 1};
  std::memcpy(address->bytes, bytes, 4);
  address->set = true;
  return address;
}

std::u16string textOf(const ErrorText& slot) {
  IoError* record = slot.record;
  if (record == nullptr || record->message == nullptr) return u"<none>";
  // Uses charCount rather than stopping at a terminator.
  return std::u16string(record->message->wideChars(), record->message->charCount());
}

std::u16string textOf(String* text) { return std::u16string(text->wideChars(), text->charCount()); }

// The process's open socket descriptors.
int openSocketDescriptors() {
  // Counts the /proc/self/fd entries whose link target starts with "socket:". The "." and ".."
  // entries and the directory's own descriptor never match, and an unreadable directory counts 0.
  int count = 0;
  DIR* directory = opendir("/proc/self/fd");
  while (dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
    char target[64] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // Reading at most 63 bytes leaves a terminator in place, since readlink does not write one.
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) ++count;
  }
  if (directory != nullptr) closedir(directory);
  return count;
}

// For failure messages: the texts here are ASCII.
std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A listening socket on a loopback port of the system's choosing, and the
// client and server ends of connections to it.
class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startSockets());
    // Counted before the listener opens, so TearDown also checks that the server's socket was
    // closed.
    socketsBefore = openSocketDescriptors();
    Held<SocketAddress> address(loopbackAddress());
    // Port 0 lets the system choose; the result is read from boundPort.
    ASSERT_TRUE(server->listen(*address, 0)) << ascii(textOf(server->error));
  }
  void TearDown() override {
    // Undoes the limit set by the partial-send test, whatever the outcome.
    win32::socketSendLimit() = 0;
    server->close();
    server->dropRef();
    EXPECT_EQ(openSocketDescriptors(), socketsBefore) << "a socket was left open";
  }

  // Aims a request at the loopback port.
  static void aim(ConnectRequest& request, int32_t port) {
    Held<SocketAddress> address(loopbackAddress());
    request.addresses.remote.copy(*address);
    request.remotePort = port;
  }

  // A new connected client (count 1, the caller's).
  Win32Socket* connectClient() {
    auto* client = new Win32Socket(INVALID_SOCKET);
    ConnectRequest request;
    aim(request, server->boundPort);
    EXPECT_TRUE(client->connect(request)) << ascii(textOf(client->error));
    return client;
  }

  // The server's end of the next connection (count 1, the caller's).
  Win32Socket* acceptClient() {
    // Accepts through the listener's raw handle, and the new Win32Socket takes over the returned
    // handle.
    SOCKET accepted = accept(server->handle.load(), nullptr, nullptr);
    EXPECT_NE(accepted, INVALID_SOCKET);
    return new Win32Socket(accepted);
  }

  ServerSocket* server = new ServerSocket;
  int socketsBefore = 0;
};

// Closes a stream socket and drops the caller's references to it and its
// stream.
void closeAndDrop(Win32Socket* socket, SocketStream* stream = nullptr) {
  socket->close();
  dropRefOf(stream);
  socket->dropRef();
}

TEST_F(Sockets, ConnectedPairCarriesBytesBothWaysThroughItsStreams) {
  Win32Socket* client = connectClient();
  Win32Socket* accepted = acceptClient();
  // Each end's ports mirror the other's: the accepted end's remote port is the client's local
  // port.
  EXPECT_EQ(client->remotePort, server->boundPort);
  EXPECT_EQ(accepted->remotePort, client->localPort);
  EXPECT_EQ(accepted->localPort, server->boundPort);
  EXPECT_TRUE(accepted->remoteAddress.set);
  EXPECT_EQ(accepted->remoteAddress.bytes[0], 127);
  // The accepted end's remote address gets no host name, while the client's local address does.
  EXPECT_EQ(accepted->remoteAddress.hostName, nullptr);
  ASSERT_NE(client->localAddress.hostName, nullptr);
  int32_t nodelay = 0;
  EXPECT_TRUE(client->getOption(7, nodelay));
  // Connecting set option 7 to 1 without any setOption call.
  EXPECT_EQ(nodelay, 1);

  SocketStream* out = client->streamSource.stream();
  SocketStream* in = accepted->streamSource.stream();
  ASSERT_TRUE(out->write("request", 7));
  char buffer[16] = {};
  ASSERT_EQ(in->readFully(buffer, 7), 7);
  EXPECT_EQ(std::string(buffer, 7), "request");
  ASSERT_TRUE(in->write("answer", 6));
  ASSERT_EQ(out->readFully(buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "answer");

  // The peer's close is the end of the stream; a read of the closed socket
  // is refused.
  EXPECT_TRUE(accepted->close());
  // The peer's close shows as -1 on the client stream, while reading the closed socket's own
  // stream gives 0 and records "Socket not connected.".
  EXPECT_EQ(out->read(buffer, sizeof buffer), -1);
  EXPECT_EQ(in->read(buffer, sizeof buffer), 0);
  EXPECT_EQ(errorText(*in), u"Socket not connected.");
  EXPECT_FALSE(in->write("x", 1));
  EXPECT_EQ(errorText(*in), u"Socket not connected.");
  // closeOnce still reports success on a stream whose socket is already closed.
  EXPECT_TRUE(in->closeOnce());
  closeAndDrop(client, out);
  closeAndDrop(accepted, in);
}

TEST_F(Sockets, StreamIsMadeOnceAndNeverAfterClose) {
  Win32Socket* client = connectClient();
  SocketStream* first = client->streamSource.stream();
  SocketStream* second = client->streamSource.stream();
  EXPECT_EQ(first, second);
  // The source caches the first stream and hands out a new reference to it on each call.
  EXPECT_EQ(first->count(), 3);  // two callers and the cache
  dropRefOf(second);
  EXPECT_TRUE(client->close());
  EXPECT_EQ(first->count(), 1);  // the cache let go
  EXPECT_EQ(client->streamSource.stream(), nullptr);
  closeAndDrop(client, first);

  // A socket that never connected closes with success and never yields a stream.
  auto* unconnected = new Win32Socket(INVALID_SOCKET);
  EXPECT_TRUE(unconnected->close());
  EXPECT_EQ(unconnected->streamSource.stream(), nullptr);
  unconnected->dropRef();
}

TEST_F(Sockets, SecondCloseAnswersTrueWithoutClosingAHandle) {
  Win32Socket* client = connectClient();
  ASSERT_TRUE(client->close());
  EXPECT_EQ(client->handle.load(), INVALID_SOCKET);
  EXPECT_FALSE(client->isConnected());
  EXPECT_EQ(textOf(client->error), u"Socket not connected.");

  // Were the second close to call closesocket, it would close this live
  // handle put in the closed socket's place.
  SOCKET live = socket(AF_INET, SOCK_STREAM, 0);
  client->handle.store(live);
  EXPECT_TRUE(client->close());
  sockaddr_in name{};
  int length = sizeof name;
  // getsockname succeeding shows that the live handle is still open.
  EXPECT_EQ(getsockname(live, reinterpret_cast<sockaddr*>(&name), &length), 0);
  // Cleared before closesocket so the socket's own drop cannot reach the live handle.
  client->handle.store(INVALID_SOCKET);
  closesocket(live);
  client->dropRef();
}

TEST_F(Sockets, ConnectFailuresLeaveTheSocketClosedWithTheirText) {
  auto* client = new Win32Socket(INVALID_SOCKET);
  ConnectRequest toIpv6;
  aim(toIpv6, server->boundPort);
  // A remote length of 16 is refused before any handle is made.
  toIpv6.addresses.remote.length = 16;
  EXPECT_FALSE(client->connect(toIpv6));
  EXPECT_EQ(textOf(client->error), u"Cannot connect to that address type.");
  EXPECT_EQ(client->handle.load(), INVALID_SOCKET);
  EXPECT_FALSE(client->isConnected());
  client->dropRef();

  client = new Win32Socket(INVALID_SOCKET);
  ConnectRequest fromIpv6;
  aim(fromIpv6, server->boundPort);
  // A set local address of length 16 fails at bind, leaving no handle behind.
  fromIpv6.addresses.local.length = 16;
  fromIpv6.addresses.local.set = true;
  EXPECT_FALSE(client->connect(fromIpv6));
  EXPECT_EQ(textOf(client->error), u"Cannot bind to that address type.");
  EXPECT_EQ(client->handle.load(), INVALID_SOCKET);
  client->dropRef();

  // Nothing listens on a port whose listener has closed: the system's text.
  auto* gone = new ServerSocket;
  Held<SocketAddress> address(loopbackAddress());
  ASSERT_TRUE(gone->listen(*address, 0));
  int32_t port = gone->boundPort;
  // Closing the listener frees its port, so connecting to it is refused.
  gone->close();
  gone->dropRef();
  client = new Win32Socket(INVALID_SOCKET);
  ConnectRequest toNobody;
  aim(toNobody, port);
  EXPECT_FALSE(client->connect(toNobody));
  EXPECT_EQ(textOf(client->error), u"No connection could be made because the target machine actively refused it.");
  EXPECT_FALSE(client->isConnected());
  client->dropRef();
}

TEST_F(Sockets, ConnectBindsALocalAddressWhenOneIsGiven) {
  auto* client = new Win32Socket(INVALID_SOCKET);
  ConnectRequest request;
  aim(request, server->boundPort);
  Held<SocketAddress> local(loopbackAddress());
  request.addresses.local.copy(*local);
  ASSERT_TRUE(client->connect(request)) << ascii(textOf(client->error));
  Win32Socket* accepted = acceptClient();
  // Binding the loopback address with no port still leaves the system to pick a nonzero local
  // port.
  EXPECT_NE(client->localPort, 0);
  EXPECT_EQ(accepted->remotePort, client->localPort);
  closeAndDrop(client);
  closeAndDrop(accepted);
}

TEST_F(Sockets, BindingWithoutAnAddressReportsTheChosenPort) {
  auto* datagram = new DatagramSocket;
  SocketAddress none;
  ASSERT_TRUE(datagram->bind(none, 0)) << ascii(textOf(datagram->error));
  EXPECT_NE(datagram->boundPort, 0);
  EXPECT_TRUE(datagram->boundAddress.set);
  EXPECT_EQ(datagram->boundAddress.length, 4);
  EXPECT_EQ(std::memcmp(datagram->boundAddress.bytes, "\0\0\0\0", 4), 0);
  Held<String> hostName(getLocalHostName());
  ASSERT_NE(datagram->boundAddress.hostName, nullptr);
  EXPECT_EQ(textOf(datagram->boundAddress.hostName), textOf(hostName.get()));

  // A datagram to the chosen port arrives through the stand-in.
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  Held<SocketAddress> loopback(loopbackAddress());
  // Fills the sockaddr with the loopback address and the datagram socket's port.
  ASSERT_TRUE(loopback->toSockaddr(to, datagram->boundPort));
  EXPECT_EQ(sendto(sender, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 5);
  char buffer[8] = {};
  EXPECT_EQ(recvfrom(datagram->handle.load(), buffer, sizeof buffer, 0, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  closesocket(sender);
  datagram->close();
  datagram->dropRef();
}

TEST_F(Sockets, BindFailuresCloseTheHandleButNotTheSocket) {
  auto* taken = new ServerSocket;
  Held<SocketAddress> address(loopbackAddress());
  // The port is already taken by the fixture's listener.
  EXPECT_FALSE(taken->listen(*address, server->boundPort));
  EXPECT_EQ(textOf(taken->error),
            u"Only one usage of each socket address (protocol/network address/port) is normally permitted.");
  EXPECT_EQ(taken->handle.load(), INVALID_SOCKET);
  // The failure closes the handle but leaves the object connected, so the bind below can still be
  // attempted.
  EXPECT_TRUE(taken->isConnected());

  SocketAddress wide;
  wide.length = 16;
  wide.set = true;
  EXPECT_FALSE(taken->bind(wide, 0, false));
  EXPECT_EQ(textOf(taken->error), u"Cannot bind to that address type.");
  EXPECT_EQ(taken->handle.load(), INVALID_SOCKET);
  taken->dropRef();
}

TEST_F(Sockets, OptionsFollowTheTable) {
  Win32Socket* client = connectClient();
  struct Case {
    int32_t number;
    int32_t set;
    int32_t expected;
  };
  // By this table, option 8 reads back exactly what was set, including -1. Options 7, 4 and 9 read
  // nonzero as 1, and 5 reads -3 as 1. Options 6, 1 and 42 accept any value and read 0.
  const Case cases[] = {
      {8, -1, -1}, {8, 12, 12}, {8, 0, 0},  {7, 5, 1},  {7, 0, 0},  {4, 9, 1}, {4, 0, 0},
      {9, 1, 1},   {9, 0, 0},   {5, -3, 1}, {6, 77, 0}, {1, 5, 0},  {42, 1, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(client->setOption(c.number, c.set)) << c.number;
    int32_t value = -99;
    ASSERT_TRUE(client->getOption(c.number, value)) << c.number;
    EXPECT_EQ(value, c.expected) << "option " << c.number << " set to " << c.set;
  }
  // The buffer sizes are the system's to round; they never come out smaller.
  for (int32_t number : {2, 3}) {
    ASSERT_TRUE(client->setOption(number, 65536));
    int32_t value = 0;
    ASSERT_TRUE(client->getOption(number, value));
    EXPECT_GE(value, 65536);
  }

  client->close();
  int32_t value = 5;
  // After close, options that need the handle fail with the not-a-socket text, and setOption fails
  // too.
  EXPECT_FALSE(client->getOption(2, value));
  EXPECT_EQ(textOf(client->error), u"An operation was attempted on something that is not a socket.");
  EXPECT_FALSE(client->setOption(7, 1));
  // Option 6 is answered without the handle and still reads 0.
  EXPECT_TRUE(client->getOption(6, value));
  EXPECT_EQ(value, 0);
  client->dropRef();
}

TEST_F(Sockets, PartialSendsAreFollowedUntilAllBytesAreOut) {
  Win32Socket* client = connectClient();
  Win32Socket* accepted = acceptClient();
  SocketStream* out = client->streamSource.stream();
  SocketStream* in = accepted->streamSource.stream();
  // Each send is capped at 1000 bytes, so writing 10000 bytes takes at least ten sends, and write
  // must follow each partial one.
  win32::socketSendLimit() = 1000;
  std::vector<uint8_t> data(10000);
  // i * 7 truncated to a byte varies from byte to byte, so lost or reordered chunks show up in the
  // comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(out->write(data.data(), static_cast<int32_t>(data.size())));
  std::vector<uint8_t> received(data.size());
  EXPECT_EQ(in->readFully(received.data(), static_cast<int32_t>(received.size())), 10000);
  EXPECT_EQ(received, data);
  closeAndDrop(client, out);
  closeAndDrop(accepted, in);
}

TEST_F(Sockets, NamesAndInterfaces) {
  RefVector addresses;
  ASSERT_GE(lookupHost(u"localhost", addresses), 1);
  auto* first = static_cast<SocketAddress*>(addresses.items()[0]);
  EXPECT_TRUE(first->set);
  EXPECT_EQ(first->length, 4);
  EXPECT_EQ(std::memcmp(first->bytes, "\x7f\0\0\x01", 4), 0);
  EXPECT_NE(first->hostName, nullptr);

  Held<String> hostName(getLocalHostName());
  ASSERT_NE(hostName.get(), nullptr);
  char linuxName[256] = {};
  ::gethostname(linuxName, sizeof linuxName);
  // Must match the Linux host name byte for byte.
  EXPECT_EQ(std::string(hostName->utf8Bytes()), linuxName);

  int32_t count = -1;
  IoError* error = nullptr;
  // Returns an array that the caller frees with delete[], with its length placed in count.
  NetworkInterfaceRecord* interfaces = listNetworkInterfaces(count, error);
  // Exactly one record is expected, carrying these texts and no address.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(textOf(interfaces[0].deviceName), u"eth0");
  EXPECT_EQ(textOf(interfaces[0].hardwareAddress), u"fa:ke:ma:ca:dd:re:ss");
  EXPECT_EQ(textOf(interfaces[0].properties), u"ip4-mask=255.255.255.0");
  EXPECT_FALSE(interfaces[0].address.set);
  delete[] interfaces;
}

// stopSockets acts once in a process's life, so this holds on the first run
// in a process (ctest gives each test a process of its own). It assumes that
// no other start of the stand-in's sockets is held, as the suites here clean
// up each of theirs, and leaves one start in force for the tests after it.
TEST(SocketStart, StopCleansUpOnceAfterAStart) {
  ASSERT_TRUE(startSockets());
  stopSockets();
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);  // stands in for the start just undone
  stopSockets();
  // A working socket shows that the second stop left the restarted library running.
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(s, INVALID_SOCKET) << "a second stop cleaned up again";
  closesocket(s);
}

// Tests that start threads.
class SocketThreads : public Sockets {};

TEST_F(SocketThreads, ClosingWakesAReadBlockedOnTheStream) {
  Win32Socket* client = connectClient();
  Win32Socket* accepted = acceptClient();
  SocketStream* in = accepted->streamSource.stream();
  std::atomic<bool> started{false};
  auto blocked = std::async(std::launch::async, [&] {
    char buffer[8];
    // Set just before the read, so the main thread can tell the reader has started.
    started = true;
    return in->read(buffer, sizeof buffer);
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // lets the read block; the outcome is the same either way
  EXPECT_TRUE(accepted->close());
  // A read that is never woken is released by one byte from the client, so the future can finish.
  if (blocked.wait_for(5s) != std::future_status::ready) {
    SocketStream* out = client->streamSource.stream();
    out->write("u", 1);  // unblocks the fault's read so the test ends
    dropRefOf(out);
    FAIL() << "closing did not wake the read";
  }
  // The read gives 0 in every case. The recorded text depends on whether the read was already
  // blocked or began after the close.
  EXPECT_EQ(blocked.get(), 0);
  std::u16string text = errorText(*in);
  EXPECT_TRUE(text == u"A blocking operation was interrupted by a call to WSACancelBlockingCall." ||
              text == u"An operation was attempted on something that is not a socket." ||
              text == u"Socket not connected.")
      << ascii(text);
  closeAndDrop(client);
  closeAndDrop(accepted, in);
}

TEST_F(SocketThreads, ABacklogBelowOneAllowsFiveWaitingConnections) {
  server->close();
  server->dropRef();
  server = new ServerSocket;
  // A backlog of 0 is below one, so listen uses 5.
  server->backlog = 0;
  Held<SocketAddress> address(loopbackAddress());
  ASSERT_TRUE(server->listen(*address, 0));

  // With a backlog of 0 Linux would hold one unaccepted connection and leave
  // the second connect waiting; 5 holds all four.
  constexpr int kClients = 4;
  Win32Socket* clients[kClients];
  for (Win32Socket*& client : clients) client = new Win32Socket(INVALID_SOCKET);
  ConnectRequest request;
  aim(request, server->boundPort);
  // Connecting on another thread lets a connect stuck waiting for backlog room be timed out and
  // closed.
  auto connecting = std::async(std::launch::async, [&] {
    int connected = 0;
    for (Win32Socket* client : clients) connected += client->connect(request) ? 1 : 0;
    return connected;
  });
  bool finished = connecting.wait_for(5s) == std::future_status::ready;
  if (!finished) {
    for (Win32Socket* client : clients) client->close();  // wakes a connect left waiting
  }
  // Waits for the thread even after a timeout, once the closes have woken its connect.
  int connected = connecting.get();
  EXPECT_TRUE(finished) << "the connects waited for room in the backlog";
  if (finished) {
    EXPECT_EQ(connected, kClients);
  }
  for (Win32Socket* client : clients) closeAndDrop(client);
}

TEST_F(SocketThreads, ALargeWriteArrivesWholeAtASlowReader) {
  Win32Socket* client = connectClient();
  Win32Socket* accepted = acceptClient();
  SocketStream* out = client->streamSource.stream();
  SocketStream* in = accepted->streamSource.stream();
  // 6 << 20 is 6291456 bytes, more than the socket buffers can hold, so the send must wait for the
  // reader.
  constexpr int32_t kSize = 6 << 20;
  std::vector<uint8_t> data(kSize);
  // The XOR with i >> 13 makes repeated stretches differ, so a misplaced chunk changes the result.
  for (int32_t i = 0; i < kSize; ++i) data[i] = static_cast<uint8_t>((i * 31) ^ (i >> 13));

  auto reading = std::async(std::launch::async, [&] {
    std::vector<uint8_t> received;
    received.reserve(kSize);
    uint8_t buffer[1024];
    int reads = 0;
    for (;;) {
      int32_t got = in->read(buffer, sizeof buffer);
      // A read of 0 or less ends the loop; the closeOnce below is what brings it about.
      if (got <= 0) break;
      received.insert(received.end(), buffer, buffer + got);
      if (++reads % 512 == 0) std::this_thread::sleep_for(1ms);  // a slow reader keeps the send waiting
    }
    return received;
  });
  EXPECT_TRUE(out->write(data.data(), kSize));
  EXPECT_TRUE(out->closeOnce());
  if (reading.wait_for(30s) != std::future_status::ready) {
    // Closing the accepted socket wakes a reader that never saw the end.
    accepted->close();
    FAIL() << "the reader did not see the end";
  }
  std::vector<uint8_t> received = reading.get();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  closeAndDrop(client, out);
  closeAndDrop(accepted, in);
}

}  // namespace
}  // namespace ixo
