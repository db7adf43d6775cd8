// A TCP listener on loopback for tests, through the stand-in's sockets.
#pragma once
#include <string>

#include "win32/winsock.h"

// A listener on loopback at a port the system picks (through the stand-in's
// own sockets).
class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    int length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    closesocket(fd_);
    WSACleanup();
  }

  int port() const { return port_; }
  // Everything the next connection sends up to its end.
  std::string received() {
    SOCKET connection = accept(fd_, nullptr, nullptr);
    std::string bytes;
    char buffer[256];
    for (int n; (n = recv(connection, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    closesocket(connection);
    return bytes;
  }
  // What the next connection sent, after a marker connection of our own:
  // "marker" when nobody else connected.
  std::string receivedBeforeMarker() {
    SOCKET marker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    connect(marker, reinterpret_cast<sockaddr*>(&address), sizeof address);
    send(marker, "marker", 6, 0);
    closesocket(marker);
    std::string first = received();
    if (first != "marker") received();
    return first;
  }

 private:
  SOCKET fd_;
  int port_ = 0;
};
