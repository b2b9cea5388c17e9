// One 8-bit port: the data latch, the data direction register (1 = output) and the levels
// that the world outside puts on its pins. Port D of the C8 has no direction register: it
// is input-only, and its bit 6 is not bonded and reads 0.
#pragma once

#include <cstdint>

namespace evm {

struct ParallelPort {
  bool has_direction = true;  // false for port D
  uint8_t present = 0xFF;     // the bits that have a pin
  uint8_t latch = 0;          // written by the CPU whatever the direction; 0 at power-up
  uint8_t direction = 0;      // $00 at reset: every pin an input
  uint8_t outside = 0xFF;     // levels driven from outside (the stimulus); high until set

  // The level on each pin: the latch where the pin is an output, the outside level elsewhere.
  uint8_t pins() const {
    const uint8_t driven = has_direction ? direction : 0;
    return static_cast<uint8_t>(((latch & driven) | (outside & ~driven)) & present);
  }
  // A read of the data register: an output bit's latch, an input bit's pin level.
  uint8_t read() const { return pins(); }
  void write(uint8_t value) {
    if (has_direction) latch = value;
  }
};

}  // namespace evm
