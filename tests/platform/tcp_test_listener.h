// A listening socket on a free loopback port that stands in for a serial server: it
// takes one connection at a time and hands the test the bytes that arrive on it.
#pragma once

#include <string>
#include <vector>

class TcpTestListener {
 public:
  TcpTestListener();
  ~TcpTestListener();
  TcpTestListener(const TcpTestListener&) = delete;
  TcpTestListener& operator=(const TcpTestListener&) = delete;

  int port() const { return port_; }
  // The port's name for VOK_COM1: tcp:127.0.0.1:PORT.
  std::string name() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // Waits up to timeout_ms for the next connection; false when none came.
  bool accept_one(int timeout_ms = 5000);
  int connection() const { return connection_; }
  // Everything received on the current connection so far (reads what waits, never
  // blocks).
  const std::string& received();
  bool has_received(const std::string& bytes) {
    return received().find(bytes) != std::string::npos;
  }
  void send(const std::string& bytes);
  // Closes the current connection, as a server that is stopped does.
  void hang_up();
  // Closes the listening socket: connections are refused from then on.
  void stop_listening();
  // Hangs up and goes on listening on the same port without ever answering, as a server
  // that hangs does: its queue of connections is full, so the kernel drops every new
  // connection request (a connect waits until its own time limit).
  void go_silent();

 private:
  int fd_ = -1;
  int connection_ = -1;
  int port_ = 0;
  std::string received_;
  std::vector<int> fillers_;  // connections that fill the queue of a silent listener
};

// A loopback port that nothing listens on at the moment of the call.
int free_tcp_port();
