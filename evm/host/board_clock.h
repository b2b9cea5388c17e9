// The board's bus clock against the host's real time: how far the core may run by now, so
// that a program takes as long as on the board and a running board costs the host little.
#pragma once

#include <chrono>
#include <cstdint>

namespace evm {

class BoardClock {
 public:
  using Clock = std::chrono::steady_clock;

  // The core is given its time in slices of this length.
  static constexpr auto kSlice = std::chrono::milliseconds(4);
  // A core further behind than this (it was stopped, or the host was busy) starts a new
  // schedule from now instead of catching up in a burst.
  static constexpr auto kMaxLag = std::chrono::milliseconds(20);

  // hz at most 10^9; 0: no pacing, the core runs as fast as the host allows.
  explicit BoardClock(unsigned hz) : hz_(hz) {}

  // The cycle count the core may run up to at now, when it stands at cycles: what the
  // board's clock has given since the schedule began.
  uint64_t cycle_limit(Clock::time_point now, uint64_t cycles);
  // False for a clock of 0: the core runs as fast as the host allows.
  bool paced() const { return hz_ != 0; }
  // When the core is next due more time.
  Clock::time_point next_slice(Clock::time_point now) const {
    return hz_ == 0 ? now : now + kSlice;
  }

 private:
  uint64_t cycles_due(Clock::time_point now) const;

  unsigned hz_;
  bool started_ = false;
  Clock::time_point start_time_{};
  uint64_t start_cycles_ = 0;
};

}  // namespace evm
