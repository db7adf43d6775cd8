// Network natives: host-name lookups, the interface list, stream sockets,
// listening sockets, datagram sockets and socket options, over the platform
// sockets (platform/sockets.h).
//
// A language socket object keeps the peer id of its platform socket in
// field 1: kSocket for a stream socket (ixo/net/SocketR), kServerSocket for
// a listening one (ixo/net/ServerSocketR), kDatagramSocket for a datagram
// socket (ixo/net/DatagramSocketR). Ids come from the language side, so a
// stale or forged one is a null peer. Every operation that can block
// (lookups, connect, accept, send, receive, close, options) runs on a
// native-call worker; its handler holds a counted reference to the socket
// for the whole call, so a close from another green thread never frees the
// socket under the worker, and its cancel closes the socket, so that a
// stopping machine never waits for a blocked accept, receive or connect.
// The stream lookup and the address read run inline.
//
// Ranges and lengths from the language side are checked before any I/O: a
// packet's offset and length must lie within its buffer, a receive is
// capped at kMaxDatagramBytes.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// The largest datagram a receive takes; longer ones are cut to it.
constexpr int32_t kMaxDatagramBytes = 65536;

// Operation codes of the socket natives.
enum SocketOperation : int32_t {
  kSocketClose = -1,
  kSocketConnect = 1,
  kSocketInputStream = 2,
  kSocketOutputStream = 3,
  kSocketAddresses = 4,
  kSocketShutdownOutput = 5,
  kServerSocketCreate = 1,
  kServerSocketAccept = 2,
  kDatagramBind = 1,
  kDatagramReceive = 2,
  kDatagramSend = 3,
};

// Operation codes of the address native.
enum InetAddressOperation : int32_t {
  kLocalHostName = 1,
  kAnyLocalAddress = 2,
  kReverseLookup = 3,
  kNameLookup = 4,
};

NativeRows netNatives();

// (operation, argument) -> String, byte[] or java/net/InetAddress[].
uint32_t nativeInetAddressOperation(uint32_t* args);
// (ignored) -> ixo/net/NetworkInterface[].
uint32_t nativeNetworkInterfaces(uint32_t* args);
// (socket object, operation) -> peer id or 0.
uint32_t nativeSocketConnect(uint32_t* args);
// (server object, operation, port, backlog, bind address) -> peer id or 0.
uint32_t nativeServerSocketOperation(uint32_t* args);
// (ignored, socket peer id, ignored, option, value, set) -> the value.
uint32_t nativeSocketOption(uint32_t* args);
// (datagram object, operation, port, packet or bind address) -> peer id or 0.
uint32_t nativeDatagramOperation(uint32_t* args);

}  // namespace ixo
