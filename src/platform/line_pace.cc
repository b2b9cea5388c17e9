#include "platform/line_pace.h"

#include <algorithm>

namespace {

constexpr int64_t kUnitsPerByte = 1000;
constexpr int64_t kUnitsPerMs = LinePace::kBytesPerSecond;

int64_t ceil_div(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

size_t LinePace::level(int64_t now_ms, int queued) const {
  int64_t booked = ceil_div(empty_at_ - now_ms * kUnitsPerMs, kUnitsPerByte);
  return static_cast<size_t>(std::max<int64_t>(booked, queued));
}

size_t LinePace::room(int64_t now_ms, int queued) const {
  size_t held = level(now_ms, queued);
  return held >= kFifoBytes ? 0 : kFifoBytes - held;
}

void LinePace::took(size_t bytes, int64_t now_ms) {
  empty_at_ =
      std::max(empty_at_, now_ms * kUnitsPerMs) + static_cast<int64_t>(bytes) * kUnitsPerByte;
}

int LinePace::ms_until_room(size_t wanted, int64_t now_ms, int queued) const {
  int64_t allowed = static_cast<int64_t>(kFifoBytes - std::min(wanted, kFifoBytes));
  // By the books: until the FIFO is down to `allowed` bytes.
  int64_t booked = ceil_div(empty_at_ - allowed * kUnitsPerByte, kUnitsPerMs) - now_ms;
  // By the device's count, which drains at the line's rate from now on.
  int64_t counted = ceil_div((queued - allowed) * kUnitsPerByte, kUnitsPerMs);
  return static_cast<int>(std::max<int64_t>({booked, counted, 0}));
}
