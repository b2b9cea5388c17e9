#include "support/board_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "support/e2e_harness.h"

BoardTap::BoardTap(VokSession& vok, const std::string& board_link) : vok_side_(vok.evm().master()) {
  board_ = ::open(board_link.c_str(), O_RDWR | O_NOCTTY);
  if (board_ < 0 || ::pipe(stop_) != 0) return;
  struct termios mode;
  if (::tcgetattr(board_, &mode) == 0) {
    ::cfmakeraw(&mode);
    ::tcsetattr(board_, TCSANOW, &mode);
  }
  vok.evm_responder = [this](VokSession&, unsigned char byte) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      to_board_.push_back(static_cast<char>(byte));
    }
    if (::write(board_, &byte, 1) != 1) return;
  };
  thread_ = std::thread([this] { pass_board_bytes(); });
}

BoardTap::~BoardTap() {
  if (thread_.joinable()) {
    char stop = 0;
    if (::write(stop_[1], &stop, 1) == 1) thread_.join();
  }
  for (int fd : {board_, stop_[0], stop_[1]})
    if (fd >= 0) ::close(fd);
}

void BoardTap::pass_board_bytes() {
  char buffer[4096];
  for (;;) {
    struct pollfd fds[2] = {{board_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    ssize_t n = ::read(board_, buffer, sizeof buffer);
    if (n <= 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      from_board_.append(buffer, static_cast<size_t>(n));
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t written = ::write(vok_side_, buffer + done, static_cast<size_t>(n - done));
      if (written <= 0) return;
      done += written;
    }
  }
}

std::string BoardTap::from_board() {
  std::lock_guard<std::mutex> lock(mutex_);
  return from_board_;
}

std::string BoardTap::to_board() {
  std::lock_guard<std::mutex> lock(mutex_);
  return to_board_;
}
