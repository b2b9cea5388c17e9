#include "host/line_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace evm {

namespace {

using std::chrono::nanoseconds;

constexpr auto kHangupRetry = std::chrono::milliseconds(100);
constexpr size_t kReadChunk = 4096;

timespec time_until(LineServer::Clock::time_point when, LineServer::Clock::time_point now) {
  const auto wait = std::max(std::chrono::duration_cast<nanoseconds>(when - now), nanoseconds(0));
  return timespec{static_cast<time_t>(wait.count() / 1'000'000'000),
                  static_cast<long>(wait.count() % 1'000'000'000)};
}

}  // namespace

// What the next ppoll waits for on the line, and until when at the latest.
struct LineServer::Wait {
  Clock::time_point wake = Clock::time_point::max();
  short events = 0;
  void by(Clock::time_point when) { wake = std::min(wake, when); }
};

LineServer::LineServer(Monitor& monitor, const Cpu05& cpu, const LineSettings& settings,
                       int stop_fd)
    : monitor_(monitor),
      cpu_(cpu),
      clock_(settings.clock_hz),
      receive_pace_(settings.baud),
      send_pace_(settings.baud),
      stop_fd_(stop_fd) {}

void LineServer::serve_terminal(int fd) {
  fd_ = fd;
  terminal_ = true;
  serve();
}

void LineServer::serve_connections(const TcpListener& listener) {
  listener_ = &listener;
  serve();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool LineServer::line_usable(Clock::time_point now) const {
  return fd_ >= 0 && now >= hung_up_until_;
}

void LineServer::serve() {
  for (;;) {
    Clock::time_point now = Clock::now();
    monitor_.on_time(now);
    feed_input(now);
    if (fd_ < 0) {
      monitor_.drop_line();  // nobody is there: what the board sends goes nowhere
    } else if (line_usable(now) && !blocked_) {
      send_output(now);
    }
    if (monitor_.wants_to_run()) monitor_.run_slice(clock_.cycle_limit(now, cpu_.cycles()));
    if (sci_ != nullptr) sci_->flush();
    if (spi_ != nullptr) spi_->flush();

    Wait wait;
    plan_line(wait, now);
    if (const auto deadline = monitor_.deadline()) wait.by(*deadline);
    // Unpaced, a part asleep with nothing to wake it waits for the line, not in a spin.
    if (monitor_.wants_to_run() && (clock_.paced() || !monitor_.sleeps_forever())) {
      wait.by(clock_.next_slice(now));
    }
    pollfd fds[7] = {{stop_fd_, POLLIN, 0},
                     {line_usable(now) ? fd_ : -1, wait.events, 0},
                     {listener_ != nullptr ? listener_->fd() : -1, POLLIN, 0},
                     {-1, 0, 0},
                     {-1, 0, 0},
                     {-1, 0, 0},
                     {-1, 0, 0}};
    if (sci_ != nullptr) sci_->plan(&fds[3], &fds[4]);
    if (spi_ != nullptr) spi_->plan(&fds[5], &fds[6]);
    const timespec timeout = time_until(wait.wake, now);
    const bool forever = wait.wake == Clock::time_point::max();
    if (ppoll(fds, 7, forever ? nullptr : &timeout, nullptr) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    now = Clock::now();
    if (fds[1].revents & POLLOUT) blocked_ = false;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) read_input(now);
    if (fds[2].revents & POLLIN) accept_connection();
    if (sci_ != nullptr) sci_->handle(fds[3], fds[4]);
    if (spi_ != nullptr) spi_->handle(fds[5], fds[6]);
  }
}

// The monitor takes what has arrived only while little of its output waits; the rest stays
// here, and nothing more is read until it has gone.
void LineServer::feed_input(Clock::time_point now) {
  size_t taken = 0;
  while (taken < input_.size() && monitor_.accepts_input()) {
    monitor_.receive(static_cast<uint8_t>(input_[taken++]), now);
  }
  input_.erase(0, taken);
}

void LineServer::send_output(Clock::time_point now) {
  while (!monitor_.pending_output().empty() && send_pace_.ready(now)) {
    const std::string_view pending = monitor_.pending_output();
    const ssize_t sent = write(fd_, pending.data(), send_pace_.paced() ? 1 : pending.size());
    if (sent > 0) {
      monitor_.consume_output(static_cast<size_t>(sent));
      send_pace_.passed(now);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      blocked_ = true;
      return;
    }
    line_failed(now);
    return;
  }
}

void LineServer::read_input(Clock::time_point now) {
  if (!input_.empty()) {
    // Readable while the monitor cannot take more: only a hang-up or an error is news.
    line_failed(now);
    return;
  }
  char buffer[kReadChunk];
  const ssize_t count = read(fd_, buffer, receive_pace_.paced() ? 1 : sizeof buffer);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) {
    line_failed(now);
    return;
  }
  input_.append(buffer, static_cast<size_t>(count));
  receive_pace_.passed(now);
}

// A terminal stays: its other side may come back. A connection is closed, and what was
// left for it goes with it.
void LineServer::line_failed(Clock::time_point now) {
  blocked_ = false;
  if (terminal_) {
    hung_up_until_ = now + kHangupRetry;
    return;
  }
  close(fd_);
  fd_ = -1;
  input_.clear();
  monitor_.drop_line();
}

void LineServer::accept_connection() {
  const int connection = listener_->accept_connection();
  if (connection < 0) return;
  if (fd_ >= 0) {
    TcpListener::turn_away(connection, kInUseLine);
    return;
  }
  fd_ = connection;
}

void LineServer::plan_line(Wait& wait, Clock::time_point now) const {
  if (fd_ < 0) return;
  if (!line_usable(now)) {
    wait.by(hung_up_until_);
    return;
  }
  if (!input_.empty() && monitor_.accepts_input()) {
    // Input held back while the output was too long waits here, not in the line: the
    // monitor takes it on the next pass, and nothing on the line would wake the server.
    wait.by(now);
  } else if (input_.empty() && monitor_.accepts_input()) {
    if (receive_pace_.ready(now)) {
      wait.events |= POLLIN;
    } else {
      wait.by(receive_pace_.next());
    }
  }
  if (!monitor_.pending_output().empty()) {
    if (blocked_) {
      wait.events |= POLLOUT;
    } else {
      wait.by(send_pace_.ready(now) ? now : send_pace_.next());
    }
  }
}

}  // namespace evm
