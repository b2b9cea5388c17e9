#include "platform/tcp_test_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

struct sockaddr_in loopback(int port) {
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Listens on the loopback port *port (0: a free one, whose number goes into *port).
int listen_on_loopback(int* port, int backlog = 4) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in a = loopback(*port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  *port = ntohs(a.sin_port);
  return fd;
}

// A connection to the loopback port that the kernel completes within a bounded wait;
// -1 (nothing left open) when it does not.
int connect_within(int port, int timeout_ms) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  struct pollfd p = {fd, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (poll(&p, 1, timeout_ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
      error == 0)
    return fd;
  close(fd);
  return -1;
}

}  // namespace

TcpTestListener::TcpTestListener() { fd_ = listen_on_loopback(&port_); }

TcpTestListener::~TcpTestListener() {
  hang_up();
  stop_listening();
  for (int fd : fillers_) close(fd);
}

void TcpTestListener::go_silent() {
  hang_up();
  stop_listening();
  fd_ = listen_on_loopback(&port_, 0);
  // Connections that nobody accepts fill the queue; once one is no longer completed the
  // queue is full and every later request is dropped unanswered.
  for (int i = 0; i < 16; ++i) {
    int filler = connect_within(port_, 300);
    if (filler < 0) break;
    fillers_.push_back(filler);
  }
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
