#include "host/sci_link.h"

#include <unistd.h>

#include <cerrno>

namespace evm {

SciLink::SciLink(IoRegisters& io, Peripheral peripheral) : io_(io), peripheral_(peripheral) {
  connect(this);
}

SciLink::~SciLink() {
  connect(nullptr);
  if (tcp_ && fd_ >= 0) close(fd_);
}

void SciLink::connect(SciLine* line) {
  if (peripheral_ == Peripheral::kSci) {
    io_.connect_sci(line);
  } else {
    io_.connect_spi(line);
  }
}

void SciLink::tell_ready() {
  if (peripheral_ == Peripheral::kSci) {
    io_.sci_line_ready();
  } else {
    io_.spi_line_ready();
  }
}

bool SciLink::open_terminal(const std::string& path, std::string* error) {
  if (!terminal_.open(path, error)) return false;
  fd_ = terminal_.master_fd();
  return true;
}

bool SciLink::open_tcp(const std::string& host, uint16_t port, std::string* error) {
  if (!listener_.open(host, port, error)) return false;
  tcp_ = true;
  return true;
}

std::optional<uint8_t> SciLink::take_byte() {
  if (taken_ >= input_.size()) return std::nullopt;
  const auto byte = static_cast<uint8_t>(input_[taken_++]);
  if (taken_ == input_.size()) {
    input_.clear();
    taken_ = 0;
  }
  return byte;
}

void SciLink::put_byte(uint8_t byte) {
  if (fd_ >= 0 && output_.size() < kOutputLimit) output_ += static_cast<char>(byte);
}

void SciLink::plan(pollfd* line, pollfd* listener) const {
  short events = 0;
  if (input_.size() - taken_ < kReadChunk) events |= POLLIN;
  if (blocked_ && !output_.empty()) events |= POLLOUT;
  *line = {fd_, events, 0};
  *listener = {tcp_ ? listener_.fd() : -1, POLLIN, 0};
}

void SciLink::handle(const pollfd& line, const pollfd& listener) {
  if (line.fd >= 0 && (line.revents & POLLOUT)) blocked_ = false;
  if (line.fd >= 0 && (line.revents & (POLLIN | POLLHUP | POLLERR))) read_line();
  if (listener.fd >= 0 && (listener.revents & POLLIN)) {
    const int connection = listener_.accept_connection();
    if (connection >= 0 && fd_ >= 0) {
      TcpListener::turn_away(connection,
                             peripheral_ == Peripheral::kSci ? kInUseLine : kSpiInUseLine);
    } else if (connection >= 0) {
      fd_ = connection;
    }
  }
  flush();
}

void SciLink::read_line() {
  if (input_.size() - taken_ >= kReadChunk) {
    // Readable while the bytes here are enough: only a hang-up or an error is news.
    if (tcp_) drop_connection();
    return;
  }
  // The bytes taken make room: the receiver must find the next byte here at the end of
  // each frame, or the line would pause between chunks as no sender's line does.
  input_.erase(0, taken_);
  taken_ = 0;
  char buffer[kReadChunk];
  const ssize_t count = read(fd_, buffer, kReadChunk - input_.size());
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) {
    // A terminal whose far side closed stays for the next one; a connection goes.
    if (tcp_) drop_connection();
    return;
  }
  input_.append(buffer, static_cast<size_t>(count));
  tell_ready();
}

void SciLink::flush() {
  while (fd_ >= 0 && !output_.empty() && !blocked_) {
    const ssize_t sent = write(fd_, output_.data(), output_.size());
    if (sent > 0) {
      output_.erase(0, static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      blocked_ = true;
    } else {
      if (tcp_) drop_connection();
      output_.clear();
    }
  }
}

void SciLink::drop_connection() {
  close(fd_);
  fd_ = -1;
  blocked_ = false;
  input_.clear();
  taken_ = 0;
  output_.clear();
}

}  // namespace evm
