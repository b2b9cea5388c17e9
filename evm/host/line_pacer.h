// One direction of the serial line at its baud rate: at most one byte every 10/baud
// seconds (start bit, 8 data bits, stop bit), or no limit at all.
#pragma once

#include <chrono>

namespace evm {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePacer(unsigned baud)
      : byte_time_(baud == 0 ? std::chrono::nanoseconds(0)
                             : std::chrono::nanoseconds(10'000'000'000LL / baud)) {}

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
  std::chrono::nanoseconds byte_time_;
  Clock::time_point next_{};
};

}  // namespace evm
