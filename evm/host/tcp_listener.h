// A listening TCP socket for serving the monitor over the network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace evm {

class TcpListener {
 public:
  TcpListener() = default;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  ~TcpListener();

  // Listens on host:port (port 0 picks a free one). False with error filled on failure.
  bool open(const std::string& host, uint16_t port, std::string* error);

  int fd() const { return fd_; }
  // The address actually listened on, as HOST:PORT.
  std::string local_address() const;
  // Accepts a waiting connection: a non-blocking socket with keep-alive (a client that
  // vanishes without closing is noticed within about half a minute), or -1.
  int accept_connection() const;
  // Sends line on a connection that cannot be served, and closes it: the client reads the
  // line and then the end of the stream.
  static void turn_away(int connection, std::string_view line);

 private:
  int fd_ = -1;
};

}  // namespace evm
