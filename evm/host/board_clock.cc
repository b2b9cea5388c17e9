#include "host/board_clock.h"

namespace evm {

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// Cycles of a clock of hz (at most 10^9) in a span: whole seconds and the rest apart, so
// that no product overflows.
uint64_t cycles_in(std::chrono::nanoseconds span, uint64_t hz) {
  const auto ns = static_cast<uint64_t>(span.count() < 0 ? 0 : span.count());
  return ns / kNanosecondsPerSecond * hz + ns % kNanosecondsPerSecond * hz / kNanosecondsPerSecond;
}

}  // namespace

uint64_t BoardClock::cycles_due(Clock::time_point now) const {
  return start_cycles_ + cycles_in(now - start_time_, hz_);
}

uint64_t BoardClock::cycle_limit(Clock::time_point now, uint64_t cycles) {
  if (hz_ == 0) return UINT64_MAX;
  if (!started_ || cycles + cycles_in(kMaxLag, hz_) < cycles_due(now)) {
    // Half a slice at once: what the core does within a slice is seen at the slice's end,
    // so events come at most half a slice early or late rather than up to a slice late.
    started_ = true;
    start_time_ = now - kSlice / 2;
    start_cycles_ = cycles;
  }
  return cycles_due(now);
}

}  // namespace evm
