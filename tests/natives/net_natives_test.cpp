#include "natives/net_natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bundled_library_fixture.h"
#include "platform/sockets.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::view;

// The network natives called directly (no green thread: each call runs
// inline) on the bundled library's socket, packet and address classes.
class NetNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    java_ = std::make_unique<CompiledJava>(std::vector<std::pair<std::string, std::string>>{
        {"Empty.java", "package test; public class Empty {}"}});
  }
  static void TearDownTestSuite() { java_.reset(); }

  void SetUp() override { setUpLibrary(*java_); }

  // Every object a test makes stays rooted until the test ends.
  static uint32_t rooted(uint32_t handle) {
    EXPECT_TRUE(pushNativeRoot(handle));
    return handle;
  }
  static uint32_t instance(const char* className) { return rooted(newInstance(requireClass(view(className), 0))); }
  static uint32_t& field(uint32_t object, const char* name) {
    return *ObjectRef(object).fieldAddressByName(ByteView(name));
  }
  static uint32_t byteArray(int32_t n) { return rooted(newArray(kTypeByte, n)); }

  static uint32_t loopback() {
    return rooted(callStatic("java/net/InetAddress", "getLoopbackAddress", "()Ljava/net/InetAddress;", {}));
  }

  // A datagram socket object bound to a loopback port the system chose.
  uint32_t boundDatagramSocket() {
    uint32_t socket = instance("ixo/net/DatagramSocketR");
    uint32_t args[] = {socket, static_cast<uint32_t>(kDatagramBind), 0, loopback()};
    EXPECT_NE(nativeDatagramOperation(args), 0u);
    EXPECT_EQ(raised(), "");
    return socket;
  }

  // A packet with its fields set directly, so that they may be out of range.
  static uint32_t packet(uint32_t buffer, int32_t offset, int32_t length, uint32_t address, int32_t port) {
    uint32_t made = instance("java/net/DatagramPacket");
    field(made, "buffer") = buffer;
    field(made, "offset") = static_cast<uint32_t>(offset);
    field(made, "length") = static_cast<uint32_t>(length);
    field(made, "address") = address;
    field(made, "port") = static_cast<uint32_t>(port);
    return made;
  }

  static uint32_t datagram(uint32_t socket, int32_t operation, uint32_t argument) {
    uint32_t args[] = {socket, static_cast<uint32_t>(operation), 0, argument};
    return nativeDatagramOperation(args);
  }

  static uint32_t lookup(int32_t operation, uint32_t argument) {
    uint32_t args[] = {static_cast<uint32_t>(operation), argument};
    return nativeInetAddressOperation(args);
  }

  static inline std::unique_ptr<CompiledJava> java_;
};

// A send copied the packet's range without a check, putting heap bytes on
// the network; a receive took any length. Each bad range is refused before
// any I/O, so the receiver's first datagram is the good one sent after.
TEST_F(NetNativesTest, PacketRangesAreCheckedBeforeAnyIo) {
  uint32_t sender = boundDatagramSocket();
  uint32_t receiver = boundDatagramSocket();
  int32_t port = static_cast<int32_t>(field(receiver, "localPort"));
  uint32_t to = loopback();
  struct Case {
    int32_t bufferLength, offset, length;
    const char* exception;
  };
  const Case cases[] = {
      {10, 0, 100, "java/lang/ArrayIndexOutOfBoundsException"},
      {10, 8, 4, "java/lang/ArrayIndexOutOfBoundsException"},
      {10, -1, 4, "java/lang/ArrayIndexOutOfBoundsException"},
      {10, 0, -5, "java/lang/ArrayIndexOutOfBoundsException"},
      {10, 2, 0x7FFFFFFF, "java/lang/ArrayIndexOutOfBoundsException"},
      {-1, 0, 4, "java/lang/NullPointerException"},
  };
  for (const Case& c : cases) {
    uint32_t buffer = c.bufferLength < 0 ? 0 : byteArray(c.bufferLength);
    datagram(sender, kDatagramSend, packet(buffer, c.offset, c.length, to, port));
    EXPECT_EQ(raised(), c.exception) << "send " << c.offset << "+" << c.length;
    datagram(receiver, kDatagramReceive, packet(buffer, c.offset, c.length, 0, 0));
    EXPECT_EQ(raised(), c.exception) << "receive " << c.offset << "+" << c.length;
  }

  uint32_t good = byteArray(4);
  std::memcpy(arrayElements<uint8_t>(objectBody(good)), "good", 4);
  datagram(sender, kDatagramSend, packet(good, 0, 4, to, port));
  ASSERT_EQ(raised(), "");
  uint32_t room = byteArray(16);
  uint32_t received = packet(room, 3, 13, 0, 0);
  datagram(receiver, kDatagramReceive, received);
  ASSERT_EQ(raised(), "");
  EXPECT_EQ(field(received, "length"), 4u);
  EXPECT_EQ(std::memcmp(arrayElements<uint8_t>(objectBody(room)) + 3, "good", 4), 0);
  EXPECT_EQ(field(received, "port"), field(sender, "localPort"));
  datagram(sender, kSocketClose, 0);
  datagram(receiver, kSocketClose, 0);
  EXPECT_EQ(raised(), "");
}

// Ids come from the language side: a forged, stale or other kind's id is a
// null peer, never a socket of the wrong class.
TEST_F(NetNativesTest, ForgedStaleAndOtherKindsOfIdsAreNullPeers) {
  uint32_t datagramSocket = boundDatagramSocket();
  uint32_t datagramId = field(datagramSocket, "nativeObject");
  uint32_t streamSocket = instance("ixo/net/SocketR");
  auto* listening = new ServerSocket;
  uint32_t serverId = peerTable().add(listening, PeerKind::kServerSocket);
  ASSERT_NE(serverId, 0u);
  uint32_t stale = peerTable().add(new Win32Socket(INVALID_SOCKET), PeerKind::kSocket);
  ASSERT_TRUE(peerTable().release(stale, PeerKind::kSocket));

  for (uint32_t id : {datagramId, serverId, stale, 0x12345u}) {
    field(streamSocket, "peer") = id;
    uint32_t args[] = {streamSocket, static_cast<uint32_t>(kSocketInputStream)};
    nativeSocketConnect(args);
    EXPECT_EQ(raised(), "java/io/IOException") << id;
  }
  uint32_t otherDatagram = instance("ixo/net/DatagramSocketR");
  for (uint32_t id : {serverId, stale, 0x7FFFFFFFu}) {
    field(otherDatagram, "nativeObject") = id;
    datagram(otherDatagram, kDatagramReceive, packet(byteArray(4), 0, 4, 0, 0));
    EXPECT_EQ(raised(), "java/io/IOException") << id;
  }
  for (uint32_t id : {stale, 0x12345u, 0u}) {
    uint32_t args[] = {0, id, 0, 7, 1, 1};
    EXPECT_EQ(nativeSocketOption(args), 0u);
    EXPECT_EQ(raised(), "");
  }
  peerTable().release(serverId, PeerKind::kServerSocket);
  datagram(datagramSocket, kSocketClose, 0);
  EXPECT_EQ(peerTable().find(datagramId, PeerKind::kDatagramSocket), nullptr);
}

// The pooled handler serves one lookup after another: an address given
// once is not looked up again for a call that gives none, and only a
// 4-byte address is looked up.
TEST_F(NetNativesTest, ReverseLookupsTakeOnlyTheirOwnFourByteAddress) {
  uint32_t address = byteArray(4);
  const uint8_t loopbackBytes[] = {127, 0, 0, 1};
  std::memcpy(arrayElements<uint8_t>(objectBody(address)), loopbackBytes, 4);
  EXPECT_GT(javaText(lookup(kReverseLookup, address)).size(), 0u);
  ASSERT_EQ(raised(), "");

  uint32_t sixteen = byteArray(16);
  std::memcpy(arrayElements<uint8_t>(objectBody(sixteen)), loopbackBytes, 4);
  uint32_t ints = rooted(newArray(kTypeInt, 4));
  for (uint32_t argument : {0u, sixteen, byteArray(3), ints, rooted(javaString("127.0.0.1"))}) {
    lookup(kReverseLookup, argument);
    EXPECT_EQ(raised(), "java/net/UnknownHostException") << argument;
  }
}

// A name is looked up whole: one with a NUL in it names no host (cut at
// the NUL it would be "localhost").
TEST_F(NetNativesTest, NameLookupsFindWholeNamesOnly) {
  uint32_t found = lookup(kNameLookup, rooted(javaString("localhost")));
  ASSERT_EQ(raised(), "");
  ASSERT_NE(found, 0u);
  EXPECT_GE(ArrayRange(found).length(), 1);
  uint32_t withNul = rooted(javaString(std::string("localhost\0evil", 14)));
  lookup(kNameLookup, withNul);
  EXPECT_EQ(raised(), "java/net/UnknownHostException");
  lookup(kNameLookup, rooted(javaString("no-such-host.invalid")));
  EXPECT_EQ(pendingFailure().message, "no-such-host.invalid");
  EXPECT_EQ(raised(), "java/net/UnknownHostException");
}

// Lingering crosses in 16 bits; a negative value switches it off.
TEST_F(NetNativesTest, LingerIsOffForNegativeValues) {
  uint32_t datagramSocket = boundDatagramSocket();
  auto* stream = new Win32Socket(INVALID_SOCKET);
  stream->handle.store(socket(AF_INET, SOCK_STREAM, 0));
  uint32_t id = peerTable().add(stream, PeerKind::kSocket);
  struct Case {
    int32_t set, read;
  };
  for (Case c : {Case{-5, -1}, Case{3, 3}, Case{-1, -1}}) {
    uint32_t setArgs[] = {0, id, 0, 8, static_cast<uint32_t>(c.set), 1};
    EXPECT_EQ(static_cast<int32_t>(nativeSocketOption(setArgs)), c.set);
    uint32_t getArgs[] = {0, id, 0, 8, 0, 0};
    EXPECT_EQ(static_cast<int32_t>(nativeSocketOption(getArgs)), c.read);
    EXPECT_EQ(raised(), "");
  }
  peerTable().release(id, PeerKind::kSocket);
  datagram(datagramSocket, kSocketClose, 0);
}

}  // namespace
}  // namespace ixo
