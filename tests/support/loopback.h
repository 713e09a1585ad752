// A listening TCP socket on 127.0.0.1, for the servers that tests and benchmarks write by hand
// (a stalled answer, a file sent as fast as the socket takes it).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nimbrel::test {

// Listens on an ephemeral port of 127.0.0.1 with room for `backlog` waiting connections;
// returns the socket and sets `port`. Throws std::runtime_error when it cannot.
inline int ListenOnLoopback(int backlog, int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
      listen(listener, backlog) ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length)) {
    const std::string reason = std::strerror(errno);
    if (listener >= 0) close(listener);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + reason);
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace nimbrel::test
