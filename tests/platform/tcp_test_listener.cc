#include "platform/tcp_test_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int listen_on_loopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

TcpTestListener::TcpTestListener() { fd_ = listen_on_loopback(&port_); }

TcpTestListener::~TcpTestListener() {
  hang_up();
  stop_listening();
}

bool TcpTestListener::accept_one(int timeout_ms) {
  hang_up();
  struct pollfd p = {fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) != 1) return false;
  connection_ = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return connection_ >= 0;
}

const std::string& TcpTestListener::received() {
  char buffer[4096];
  ssize_t n;
  while (connection_ >= 0 && (n = recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    received_.append(buffer, static_cast<size_t>(n));
  return received_;
}

void TcpTestListener::send(const std::string& bytes) {
  if (connection_ >= 0) ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TcpTestListener::hang_up() {
  if (connection_ >= 0) close(connection_);
  connection_ = -1;
  received_.clear();
}

void TcpTestListener::stop_listening() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int free_tcp_port() {
  int port = 0;
  close(listen_on_loopback(&port));
  return port;
}
