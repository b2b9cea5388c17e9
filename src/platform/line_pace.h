// The pace of the serial line: what a device may be handed so that it holds no more than a
// UART's transmit FIFO, 32 bytes, beyond the kit's own transmit ring. The line carries 960
// bytes a second (9600 baud, 8N1: ten bits a byte); the FIFO the pace keeps in its books
// drains at that rate, and a device that can tell its own transmit queue is held to that
// figure as well, whichever is larger. An idle line takes a burst of a FIFO's worth at
// once, so a typed key never waits.
#pragma once

#include <cstddef>
#include <cstdint>

class LinePace {
 public:
  static constexpr int64_t kBytesPerSecond = 960;
  static constexpr size_t kFifoBytes = 32;
  // What a device that cannot tell its queue reports.
  static constexpr int kNotMeasured = -1;

  // Bytes the device may take at now_ms; queued is the device's own count of bytes not yet
  // on the line, or kNotMeasured.
  size_t room(int64_t now_ms, int queued) const;
  // The device took `bytes` at now_ms.
  void took(size_t bytes, int64_t now_ms);
  // Milliseconds from now_ms until `wanted` bytes (1 to kFifoBytes) fit; 0 when they fit now.
  int ms_until_room(size_t wanted, int64_t now_ms, int queued) const;
  // Milliseconds from now_ms until everything the device took has left the line.
  int ms_until_empty(int64_t now_ms, int queued) const {
    return ms_until_room(kFifoBytes, now_ms, queued);
  }

 private:
  // Bytes still in the FIFO at now_ms, by the books or by the device's count.
  size_t level(int64_t now_ms, int queued) const;

  // When the FIFO of the books runs empty, in units of 1/(960 * 1000) s: a byte is 1000
  // units, a millisecond 960, so the pace keeps exact time with whole numbers.
  int64_t empty_at_ = 0;
};
