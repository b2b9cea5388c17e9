#include "host/tcp_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace evm {

TcpListener::~TcpListener() {
  if (fd_ >= 0) close(fd_);
}

bool TcpListener::open(const std::string& host, uint16_t port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status =
      getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    *error = host + ": " + gai_strerror(status);
    return false;
  }
  for (addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    fd_ =
        socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd_ < 0) continue;
    const int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd_, candidate->ai_addr, candidate->ai_addrlen) == 0 && listen(fd_, 4) == 0) break;
    error->assign(host).append(":").append(service).append(": ").append(std::strerror(errno));
    close(fd_);
    fd_ = -1;
  }
  freeaddrinfo(found);
  return fd_ >= 0;
}

std::string TcpListener::local_address() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "";
  }
  if (address.ss_family == AF_INET6)
    return std::string("[").append(host).append("]:").append(service);
  return std::string(host).append(":").append(service);
}

int TcpListener::accept_connection() const {
  const int connection = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (connection < 0) return -1;
  // Echoes are single bytes: send each at once.
  const int yes = 1;
  setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  // Probes after 10 s of silence, 5 s apart, 3 unanswered: a client that has gone without a
  // word (its machine or network down) frees the board within about 25 s.
  const int idle = 10, interval = 5, count = 3;
  setsockopt(connection, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
  setsockopt(connection, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(connection, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(connection, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  return connection;
}

void TcpListener::turn_away(int connection, std::string_view line) {
  // A fresh connection has room for one line. What the client already sent is read first:
  // closing with unread bytes would send a reset, which drops the line if it has not yet
  // left.
  [[maybe_unused]] const ssize_t sent = write(connection, line.data(), line.size());
  shutdown(connection, SHUT_WR);
  char discard[4096];
  while (read(connection, discard, sizeof discard) > 0) {
  }
  close(connection);
}

}  // namespace evm
