#include "host/line_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace evm {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr auto kHangupRetry = std::chrono::milliseconds(100);
constexpr size_t kReadChunk = 4096;

// One direction of the line: at most one byte every 10/baud seconds (start bit, 8 data
// bits, stop bit), or no limit at all.
class Pacer {
 public:
  explicit Pacer(unsigned baud)
      : byte_time_(baud == 0 ? nanoseconds(0) : nanoseconds(10'000'000'000LL / baud)) {}

  bool paced() const { return byte_time_.count() > 0; }
  bool ready(Clock::time_point now) const { return !paced() || now >= next_; }
  Clock::time_point next() const { return next_; }

  // A byte went at now. A byte sent a little late keeps the schedule, so that the wake-up
  // latency does not slow the line; after a pause the schedule starts again from now, so an
  // idle line never saves up time for a burst.
  void passed(Clock::time_point now) {
    if (!paced()) return;
    next_ = (now - next_ < byte_time_ ? next_ : now) + byte_time_;
  }

 private:
  nanoseconds byte_time_;
  Clock::time_point next_{};
};

enum class SendResult { kDone, kBlocked, kFailed };

SendResult send_output(int fd, Monitor& monitor, Pacer& pace, Clock::time_point now) {
  while (!monitor.pending_output().empty() && pace.ready(now)) {
    const std::string_view pending = monitor.pending_output();
    const ssize_t sent = write(fd, pending.data(), pace.paced() ? 1 : pending.size());
    if (sent > 0) {
      monitor.consume_output(static_cast<size_t>(sent));
      pace.passed(now);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return SendResult::kBlocked;
    return SendResult::kFailed;
  }
  return SendResult::kDone;
}

// Reads what the pace allows and hands it to the monitor; false when the line has gone.
bool receive_input(int fd, Monitor& monitor, Pacer& pace, Clock::time_point now) {
  char buffer[kReadChunk];
  const ssize_t count = read(fd, buffer, pace.paced() ? 1 : sizeof buffer);
  if (count < 0) return errno == EAGAIN || errno == EINTR;
  if (count == 0) return false;
  for (ssize_t i = 0; i < count; ++i) monitor.receive(static_cast<uint8_t>(buffer[i]), now);
  pace.passed(now);
  return true;
}

timespec time_until(Clock::time_point when, Clock::time_point now) {
  const auto wait = std::max(std::chrono::duration_cast<nanoseconds>(when - now), nanoseconds(0));
  return timespec{static_cast<time_t>(wait.count() / 1'000'000'000),
                  static_cast<long>(wait.count() % 1'000'000'000)};
}

}  // namespace

ServeEnd serve_line(int fd, bool terminal, Monitor& monitor, unsigned baud, int stop_fd) {
  constexpr Clock::time_point kNever = Clock::time_point::max();
  Pacer receive_pace(baud);
  Pacer send_pace(baud);
  bool blocked = false;               // the last write found no room: wait for POLLOUT
  Clock::time_point hung_up_until{};  // a terminal without a reader is left alone until then
  for (;;) {
    Clock::time_point now = Clock::now();
    monitor.on_time(now);
    const auto hang_up = [&](Clock::time_point at) { hung_up_until = at + kHangupRetry; };
    bool hung_up = now < hung_up_until;
    if (!hung_up && !blocked) {
      const SendResult sent = send_output(fd, monitor, send_pace, now);
      if (sent == SendResult::kFailed) {
        if (!terminal) return ServeEnd::kClosed;
        hang_up(now);
        hung_up = true;
      }
      blocked = sent == SendResult::kBlocked;
    }
    if (monitor.wants_to_run()) monitor.run_slice();

    Clock::time_point wake = kNever;
    const auto wake_by = [&wake](Clock::time_point when) { wake = std::min(wake, when); };
    short events = 0;
    if (hung_up) {
      wake_by(hung_up_until);
    } else {
      if (receive_pace.ready(now)) {
        events |= POLLIN;
      } else {
        wake_by(receive_pace.next());
      }
      if (!monitor.pending_output().empty()) {
        if (blocked) {
          events |= POLLOUT;
        } else {
          wake_by(send_pace.ready(now) ? now : send_pace.next());
        }
      }
    }
    if (const auto deadline = monitor.deadline()) wake_by(*deadline);
    if (monitor.wants_to_run()) wake_by(now);

    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {hung_up ? -1 : fd, events, 0}};
    const timespec timeout = time_until(wake, now);
    if (ppoll(fds, 2, wake == kNever ? nullptr : &timeout, nullptr) < 0 && errno != EINTR) {
      return ServeEnd::kStopped;
    }
    if (fds[0].revents != 0) return ServeEnd::kStopped;
    now = Clock::now();
    if (fds[1].revents & POLLOUT) blocked = false;
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) &&
        !receive_input(fd, monitor, receive_pace, now)) {
      if (!terminal) return ServeEnd::kClosed;
      hang_up(now);
    }
  }
}

}  // namespace evm
