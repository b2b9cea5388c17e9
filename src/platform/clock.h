// Time: a monotonic millisecond clock and plain pauses.
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed point; never goes backwards.
  virtual int64_t now_ms() = 0;
  // Waits about ms milliseconds without using the processor (a fake just advances).
  virtual void pause_ms(int ms) = 0;
};

Clock* make_system_clock();
